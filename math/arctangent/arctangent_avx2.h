// The arctangent four lanes at a time with AVX2: arctangent_pair of arctangent_sse2.h on
// four lanes, with the same operations, for ARCTANGENTSAVX2, ARCTANGENTSUMAVX2 and
// callers that keep their vectors in registers across it. Only for AVX2 routines (lanes_avx2.h).
#ifndef QFCDF_MATH_ARCTANGENT_AVX2_H
#define QFCDF_MATH_ARCTANGENT_AVX2_H

#include <immintrin.h>

#include "arctangent/arctangent.h"
#include "common/lanes_avx2.h"

namespace qfcdf {
namespace avx2 {

// {hi, mid} of the table entry at the given byte offset (16 times the entry's number).
QFCDF_AVX2 static inline __m128d arctangent_entry(int offset)
{
    const char* const table = reinterpret_cast<const char*>(arctangent_table);
    return _mm_load_pd(reinterpret_cast<const double*>(table + static_cast<unsigned>(offset)));
}

// atan of the four lanes of v, sign included, and in passed a bit for each lane that
// passed the rounding test; the other lanes are for ARCTANGENT (see arctangent_pair).
QFCDF_AVX2 static inline __m256d arctangent_quad(__m256d v, int& passed)
{
    const __m256d signmask = _mm256_set1_pd(-0.0);
    const __m256d a = _mm256_andnot_pd(signmask, v);

    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(a, _mm256_set1_pd(arctangent_below_small)),
                      _mm256_set1_pd(arctangent_large));
    const __m256i offset = _mm256_slli_epi64(
        _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(clamped), 47),
                         _mm256_set1_epi64x(arctangent_index_base)),
        4);
    const __m128i offset01 = _mm256_castsi256_si128(offset);
    const __m128i offset23 = _mm256_extracti128_si256(offset, 1);
    const __m128d entry0 = arctangent_entry(_mm_cvtsi128_si32(offset01));
    const __m128d entry1 = arctangent_entry(_mm_extract_epi32(offset01, 2));
    const __m128d entry2 = arctangent_entry(_mm_cvtsi128_si32(offset23));
    const __m128d entry3 = arctangent_entry(_mm_extract_epi32(offset23, 2));
    // {hi0, mid0, hi2, mid2} and {hi1, mid1, hi3, mid3}, interleaved to hi and mid.
    const __m256d entries02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(entry0), entry2, 1);
    const __m256d entries13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(entry1), entry3, 1);
    const __m256d thi = _mm256_unpacklo_pd(entries02, entries13);
    const __m256d tmid = _mm256_unpackhi_pd(entries02, entries13);

    const __m256d small = _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_small), _CMP_LT_OQ);
    const __m256d large = _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_large), _CMP_GE_OQ);
    const __m256d point = _mm256_or_pd(_mm256_and_pd(a, bits_pd(arctangent_point_mask)),
                                       bits_pd(arctangent_point_middle));
    const __m256d c = _mm256_andnot_pd(small, point);
    __m256d num = _mm256_sub_pd(a, c);
    // p + e = a c (two_product_short), c cleared before the product (see arctangent_pair).
    const __m256d p = _mm256_mul_pd(a, c);
    const __m256d ah = _mm256_and_pd(a, bits_pd(arctangent_split_mask));
    const __m256d e = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, c), p),
                                    _mm256_mul_pd(_mm256_sub_pd(a, ah), c));
    __m256d t, dh;
    two_sum(_mm256_set1_pd(1.0), p, dh, t);
    __m256d dl = _mm256_add_pd(t, e);
    num = select(large, _mm256_set1_pd(-1.0), num);
    dh = select(large, a, dh);
    dl = _mm256_andnot_pd(large, dl);

    const __m256d rh = _mm256_div_pd(num, dh);
    const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1.0), dh);
    __m256d ph, pl;
    product_and_error(rh, dh, ph, pl);
    const __m256d rem =
        _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(num, ph), _mm256_mul_pd(rh, dl)), pl);
    const __m256d rl = _mm256_mul_pd(rem, inv);

    const __m256d z = _mm256_mul_pd(rh, rh);
    __m256d q = _mm256_mul_pd(z, _mm256_set1_pd(arctangent_c9));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c7), q));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c5), q));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c3), q));

    const __m256d sh = _mm256_add_pd(thi, rh);
    const __m256d sl = _mm256_sub_pd(rh, _mm256_sub_pd(sh, thi));
    const __m256d lo =
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(sl, tmid), _mm256_mul_pd(rh, q)), rl);

    const __m256d err = _mm256_mul_pd(_mm256_set1_pd(arctangent_error), sh);
    const __m256d up = _mm256_add_pd(sh, _mm256_add_pd(lo, err));
    const __m256d down = _mm256_add_pd(sh, _mm256_sub_pd(lo, err));
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(up, down, _CMP_EQ_OQ),
                                     _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_huge), _CMP_LE_OQ));
    passed = _mm256_movemask_pd(ok);
    return _mm256_or_pd(up, _mm256_and_pd(signmask, v));
}

}  // namespace avx2
}  // namespace qfcdf

#endif
