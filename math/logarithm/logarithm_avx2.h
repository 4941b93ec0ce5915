// The logarithm four lanes at a time with AVX2: logarithm_pair of logarithm_sse2.h on four
// lanes, with the same operations, for LOGARITHMSAVX2 and callers that keep their vectors in
// registers across it. Only for AVX2 routines (lanes_avx2.h).
#ifndef QFCDF_MATH_LOGARITHM_AVX2_H
#define QFCDF_MATH_LOGARITHM_AVX2_H

#include <immintrin.h>

#include <cstdint>

#include "common/lanes_avx2.h"
#include "logarithm/logarithm.h"

namespace qfcdf {
namespace avx2 {

// log of the four lanes of x, and in passed a bit for each lane whose result is
// LOGARITHM's: those with x a positive normal double (see logarithm_pair).
QFCDF_AVX2 static inline __m256d logarithm_quad(__m256d x, int& passed)
{
    const __m256i b = _mm256_castpd_si256(x);
    const __m256i rounded =
        _mm256_add_epi64(b, _mm256_set1_epi64x(static_cast<long long>(logarithm_half_step)));
    const __m256i biased = _mm256_srli_epi64(rounded, 52);
    const __m256d e = _mm256_sub_pd(
        _mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_set1_epi64x(0x4330000000000000))),
        _mm256_set1_pd(0x1p52 + 1023.0));
    const __m256d m = _mm256_castsi256_pd(_mm256_add_epi64(
        _mm256_sub_epi64(b, _mm256_slli_epi64(biased, 52)), _mm256_set1_epi64x(0x3FF0000000000000)));
    const __m256i j = _mm256_and_si256(_mm256_srli_epi64(rounded, 45), _mm256_set1_epi64x(127));
    const __m128i j01 = _mm256_castsi256_si128(j);
    const __m128i j23 = _mm256_extracti128_si256(j, 1);
    const double* const row0 = LOGARITHM_TABLE[_mm_cvtsi128_si32(j01)];
    const double* const row1 = LOGARITHM_TABLE[_mm_extract_epi32(j01, 2)];
    const double* const row2 = LOGARITHM_TABLE[_mm_cvtsi128_si32(j23)];
    const double* const row3 = LOGARITHM_TABLE[_mm_extract_epi32(j23, 2)];
    // {invc0, Lhi0, invc2, Lhi2} and {invc1, Lhi1, invc3, Lhi3}, interleaved to invc and Lhi.
    const __m256d entries02 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(row0)), _mm_loadu_pd(row2), 1);
    const __m256d entries13 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(row1)), _mm_loadu_pd(row3), 1);
    const __m256d invc = _mm256_unpacklo_pd(entries02, entries13);
    const __m256d lhi = _mm256_unpackhi_pd(entries02, entries13);
    const __m256d llo =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadh_pd(_mm_load_sd(row0 + 2), row1 + 2)),
                             _mm_loadh_pd(_mm_load_sd(row2 + 2), row3 + 2), 1);

    const __m256d mh = _mm256_and_pd(m, bits_pd(0xFFFFFFFFF8000000u));
    const __m256d ml = _mm256_sub_pd(m, mh);
    const __m256d t = _mm256_sub_pd(_mm256_mul_pd(mh, invc), _mm256_set1_pd(1.0));
    const __m256d p = _mm256_mul_pd(ml, invc);
    const __m256d rh = _mm256_add_pd(t, p);
    const __m256d correction = _mm256_sub_pd(p, _mm256_sub_pd(rh, t));  // rl

    const __m256d hi = _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(LOGARITHM_LN2_HI)), lhi);
    const __m256d c = _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(LOGARITHM_LN2_LO)), llo);
    const __m256d s = _mm256_add_pd(hi, rh);
    const __m256d serr = _mm256_sub_pd(rh, _mm256_sub_pd(s, hi));
    const __m256d z = _mm256_mul_pd(rh, rh);
    const __m256d inner = _mm256_add_pd(
        _mm256_add_pd(_mm256_set1_pd(LOGARITHM_C5), _mm256_mul_pd(rh, _mm256_set1_pd(LOGARITHM_C6))),
        _mm256_mul_pd(z, _mm256_set1_pd(LOGARITHM_C7)));
    const __m256d outer = _mm256_add_pd(
        _mm256_add_pd(_mm256_set1_pd(LOGARITHM_C3), _mm256_mul_pd(rh, _mm256_set1_pd(LOGARITHM_C4))),
        _mm256_mul_pd(z, inner));
    const __m256d q = _mm256_mul_pd(rh, outer);
    const __m256d d = _mm256_add_pd(_mm256_mul_pd(z, _mm256_set1_pd(-0.5)),
                                    _mm256_add_pd(_mm256_mul_pd(z, q), correction));
    const __m256d y = _mm256_add_pd(s, _mm256_add_pd(_mm256_add_pd(c, serr), d));

    const __m256d normal =
        _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(0x1p-1022), _CMP_GE_OQ),
                      _mm256_cmp_pd(x, bits_pd(0x7FF0000000000000u), _CMP_LT_OQ));
    passed = _mm256_movemask_pd(normal);
    return y;
}

}  // namespace avx2
}  // namespace qfcdf

#endif
