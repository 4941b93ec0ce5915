// The arctangent two lanes at a time with SSE2: arctangent_fast and the rounding test of
// ARCTANGENT on each lane, with the same operations (arctangent.h), for ARCTANGENTSSSE2,
// ARCTANGENTSUMSSE2 and callers that keep their vectors in registers across it.
#ifndef QFCDF_MATH_ARCTANGENT_SSE2_H
#define QFCDF_MATH_ARCTANGENT_SSE2_H

#include <emmintrin.h>

#include "arctangent/arctangent.h"
#include "common/lanes_sse2.h"

namespace qfcdf {
namespace sse2 {

// {hi, mid} of the table entry at the given byte offset (16 times the entry's number).
static inline __m128d arctangent_entry(int offset)
{
    const char* const table = reinterpret_cast<const char*>(arctangent_table);
    return _mm_load_pd(reinterpret_cast<const double*>(table + static_cast<unsigned>(offset)));
}

// atan of the two lanes of v, sign included, and in passed a bit for each lane that passed
// the rounding test (bit k for lane k): those lanes are atan correctly rounded. The other
// lanes (those whose rounding test fails, and those above 2^53, Inf and NaN) are for
// ARCTANGENT. Lanes below 2^-27 (zeros and subnormals too) pass and come out as a itself,
// as in ARCTANGENT: c = 0, r = a exactly, and |lo| + err < 2^-55 a.
static inline __m128d arctangent_pair(__m128d v, int& passed)
{
    const __m128d signmask = _mm_set1_pd(-0.0);
    const __m128d a = _mm_andnot_pd(signmask, v);

    // The table entries (arctangent.h): a clamped to the ends, so that NaN too finds one.
    const __m128d clamped = _mm_min_pd(_mm_max_pd(a, _mm_set1_pd(arctangent_below_small)),
                                       _mm_set1_pd(arctangent_large));
    const __m128i offset = _mm_slli_epi64(
        _mm_sub_epi64(_mm_srli_epi64(_mm_castpd_si128(clamped), 47),
                      _mm_set1_epi64x(arctangent_index_base)),
        4);
    const __m128d entry0 = arctangent_entry(_mm_cvtsi128_si32(offset));
    const __m128d entry1 = arctangent_entry(_mm_cvtsi128_si32(_mm_srli_si128(offset, 8)));
    const __m128d thi = _mm_unpacklo_pd(entry0, entry1);
    const __m128d tmid = _mm_unpackhi_pd(entry0, entry1);

    const __m128d small = _mm_cmplt_pd(a, _mm_set1_pd(arctangent_small));
    const __m128d large = _mm_cmpge_pd(a, _mm_set1_pd(arctangent_large));
    const __m128d point = _mm_or_pd(_mm_and_pd(a, bits_pd(arctangent_point_mask)),
                                    bits_pd(arctangent_point_middle));
    const __m128d c = _mm_andnot_pd(small, point);
    __m128d num = _mm_sub_pd(a, c);
    // p + e = a c (two_product_short). c is cleared before the product, not the product
    // after it: for a = 0, the lanes that pad a short sum, the point is subnormal, and
    // products with subnormals are slow on some CPUs.
    const __m128d p = _mm_mul_pd(a, c);
    const __m128d ah = _mm_and_pd(a, bits_pd(arctangent_split_mask));
    const __m128d e = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, c), p),
                               _mm_mul_pd(_mm_sub_pd(a, ah), c));
    __m128d t, dh;
    two_sum(_mm_set1_pd(1.0), p, dh, t);
    __m128d dl = _mm_add_pd(t, e);
    num = select(large, _mm_set1_pd(-1.0), num);
    dh = select(large, a, dh);
    dl = _mm_andnot_pd(large, dl);

    const __m128d rh = _mm_div_pd(num, dh);
    const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), dh);
    __m128d ph, pl;
    product_and_error(rh, dh, ph, pl);
    const __m128d rem = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(num, ph), _mm_mul_pd(rh, dl)), pl);
    const __m128d rl = _mm_mul_pd(rem, inv);

    const __m128d z = _mm_mul_pd(rh, rh);
    __m128d q = _mm_mul_pd(z, _mm_set1_pd(arctangent_c9));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c7), q));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c5), q));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c3), q));

    const __m128d sh = _mm_add_pd(thi, rh);
    const __m128d sl = _mm_sub_pd(rh, _mm_sub_pd(sh, thi));
    const __m128d lo = _mm_add_pd(_mm_add_pd(_mm_add_pd(sl, tmid), _mm_mul_pd(rh, q)), rl);

    const __m128d err = _mm_mul_pd(_mm_set1_pd(arctangent_error), sh);
    const __m128d up = _mm_add_pd(sh, _mm_add_pd(lo, err));
    const __m128d down = _mm_add_pd(sh, _mm_sub_pd(lo, err));
    const __m128d ok = _mm_and_pd(_mm_cmpeq_pd(up, down),
                                  _mm_cmple_pd(a, _mm_set1_pd(arctangent_huge)));
    passed = _mm_movemask_pd(ok);
    return _mm_or_pd(up, _mm_and_pd(signmask, v));
}

}  // namespace sse2
}  // namespace qfcdf

#endif
