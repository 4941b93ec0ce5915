// The logarithm two lanes at a time with SSE2: logarithm_normal of logarithm.h on each
// lane, with the same operations, for LOGARITHMSSSE2 and callers that keep their vectors in
// registers across it.
#ifndef QFCDF_MATH_LOGARITHM_SSE2_H
#define QFCDF_MATH_LOGARITHM_SSE2_H

#include <emmintrin.h>

#include <cstdint>

#include "common/lanes_sse2.h"
#include "logarithm/logarithm.h"

namespace qfcdf {
namespace sse2 {

// log of the two lanes of x, and in passed a bit for each lane whose result is LOGARITHM's
// (bit k for lane k): those with x a positive normal double. The other lanes (zeros,
// subnormals, negative numbers, Inf and NaN) are for LOGARITHM; their table index is still
// within the table, so every load is safe.
//
// Each step is logarithm_normal's: the exponent e comes as the double (2^52 + biased) -
// (2^52 + 1023), the same exact integer as the scalar conversion.
static inline __m128d logarithm_pair(__m128d x, int& passed)
{
    const __m128i b = _mm_castpd_si128(x);
    const __m128i rounded = _mm_add_epi64(b, _mm_set1_epi64x(logarithm_half_step));
    const __m128i biased = _mm_srli_epi64(rounded, 52);
    const __m128d e = _mm_sub_pd(
        _mm_castsi128_pd(_mm_or_si128(biased, _mm_set1_epi64x(0x4330000000000000))),
        _mm_set1_pd(0x1p52 + 1023.0));
    const __m128d m = _mm_castsi128_pd(_mm_add_epi64(_mm_sub_epi64(b, _mm_slli_epi64(biased, 52)),
                                                     _mm_set1_epi64x(0x3FF0000000000000)));
    const __m128i j = _mm_and_si128(_mm_srli_epi64(rounded, 45), _mm_set1_epi64x(127));
    const double* const row0 = LOGARITHM_TABLE[_mm_cvtsi128_si32(j)];
    const double* const row1 = LOGARITHM_TABLE[_mm_cvtsi128_si32(_mm_srli_si128(j, 8))];
    const __m128d entry0 = _mm_loadu_pd(row0);  // {invc, Lhi}
    const __m128d entry1 = _mm_loadu_pd(row1);
    const __m128d invc = _mm_unpacklo_pd(entry0, entry1);
    const __m128d lhi = _mm_unpackhi_pd(entry0, entry1);
    const __m128d llo = _mm_loadh_pd(_mm_load_sd(row0 + 2), row1 + 2);

    // r = rh + rl (logarithm_reduced_argument).
    const __m128d mh = _mm_and_pd(m, bits_pd(0xFFFFFFFFF8000000u));
    const __m128d ml = _mm_sub_pd(m, mh);
    const __m128d t = _mm_sub_pd(_mm_mul_pd(mh, invc), _mm_set1_pd(1.0));
    const __m128d p = _mm_mul_pd(ml, invc);
    const __m128d rh = _mm_add_pd(t, p);
    const __m128d correction = _mm_sub_pd(p, _mm_sub_pd(rh, t));  // rl

    // logarithm_combine.
    const __m128d hi = _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(LOGARITHM_LN2_HI)), lhi);
    const __m128d c = _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(LOGARITHM_LN2_LO)), llo);
    const __m128d s = _mm_add_pd(hi, rh);
    const __m128d serr = _mm_sub_pd(rh, _mm_sub_pd(s, hi));
    const __m128d z = _mm_mul_pd(rh, rh);
    const __m128d inner =
        _mm_add_pd(_mm_add_pd(_mm_set1_pd(LOGARITHM_C5), _mm_mul_pd(rh, _mm_set1_pd(LOGARITHM_C6))),
                   _mm_mul_pd(z, _mm_set1_pd(LOGARITHM_C7)));
    const __m128d outer =
        _mm_add_pd(_mm_add_pd(_mm_set1_pd(LOGARITHM_C3), _mm_mul_pd(rh, _mm_set1_pd(LOGARITHM_C4))),
                   _mm_mul_pd(z, inner));
    const __m128d q = _mm_mul_pd(rh, outer);
    const __m128d d =
        _mm_add_pd(_mm_mul_pd(z, _mm_set1_pd(-0.5)), _mm_add_pd(_mm_mul_pd(z, q), correction));
    const __m128d y = _mm_add_pd(s, _mm_add_pd(_mm_add_pd(c, serr), d));

    const __m128d normal = _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(0x1p-1022)),
                                      _mm_cmplt_pd(x, bits_pd(0x7FF0000000000000u)));
    passed = _mm_movemask_pd(normal);
    return y;
}

}  // namespace sse2
}  // namespace qfcdf

#endif
