// The sum of arctangents four at a time with AVX2, for CPUs that have it (CPUHASAVX2).
// Only this file is compiled for AVX2, by the target attribute of its routines; FMA is
// not enabled, and each lane does exactly the operations of arctangent_fast, so the bits
// are those of the scalar and SSE2 paths.
//
// 64-bit Windows keeps the stack aligned to 16 bytes only, so a 256-bit vector spilled to a
// stack slot taken to be aligned to 32 would fault (GCC bug 54412): the routines keep
// their vectors in registers, and tests/arctangent/check_avx2_stack.py checks the code
// as built for both Windows targets.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "arctangent.h"
#include "kernelmath.h"

#define QFCDF_AVX2 __attribute__((target("avx2")))

namespace qfcdf {
namespace {

QFCDF_AVX2 inline __m256d bits_pd(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return _mm256_set1_pd(d);
}

// The error-free transformations of arctangent.h and doubledouble.h, lane by lane, with
// the same operations.
QFCDF_AVX2 inline void split(__m256d a, __m256d& hi, __m256d& lo)
{
    const __m256d c = _mm256_mul_pd(_mm256_set1_pd(134217729.0), a);
    hi = _mm256_sub_pd(c, _mm256_sub_pd(c, a));
    lo = _mm256_sub_pd(a, hi);
}

QFCDF_AVX2 inline void two_product(__m256d a, __m256d b, __m256d& p, __m256d& e)
{
    p = _mm256_mul_pd(a, b);
    __m256d ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    e = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, bh), p), _mm256_mul_pd(ah, bl)),
                      _mm256_mul_pd(al, bh)),
        _mm256_mul_pd(al, bl));
}

QFCDF_AVX2 inline void two_product_short(__m256d a, __m256d c, __m256d& p, __m256d& e)
{
    p = _mm256_mul_pd(a, c);
    __m256d ah, al;
    split(a, ah, al);
    e = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, c), p), _mm256_mul_pd(al, c));
}

QFCDF_AVX2 inline void two_sum(__m256d a, __m256d b, __m256d& s, __m256d& e)
{
    s = _mm256_add_pd(a, b);
    const __m256d bb = _mm256_sub_pd(s, a);
    const __m256d aa = _mm256_sub_pd(s, bb);
    e = _mm256_add_pd(_mm256_sub_pd(a, aa), _mm256_sub_pd(b, bb));
}

// mask ? yes : no, lane by lane.
QFCDF_AVX2 inline __m256d select(__m256d mask, __m256d yes, __m256d no)
{
    return _mm256_blendv_pd(no, yes, mask);
}

// The pair of arctangent_sse2.cpp on four lanes; see there.
QFCDF_AVX2 inline __m256d quad(__m256d v, int& passed)
{
    const __m256d signmask = _mm256_set1_pd(-0.0);
    const __m256d a = _mm256_andnot_pd(signmask, v);

    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(a, _mm256_set1_pd(arctangent_below_small)),
                      _mm256_set1_pd(arctangent_large));
    const __m256i index = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(clamped), 47),
                                           _mm256_set1_epi64x(arctangent_index_base));
    const __m128i index01 = _mm256_castsi256_si128(index);
    const __m128i index23 = _mm256_extracti128_si256(index, 1);
    const __m128d entry0 = _mm_load_pd(arctangent_table[_mm_cvtsi128_si32(index01)]);
    const __m128d entry1 = _mm_load_pd(arctangent_table[_mm_extract_epi32(index01, 2)]);
    const __m128d entry2 = _mm_load_pd(arctangent_table[_mm_cvtsi128_si32(index23)]);
    const __m128d entry3 = _mm_load_pd(arctangent_table[_mm_extract_epi32(index23, 2)]);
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
    __m256d p, e, t, dh;
    two_product_short(a, c, p, e);
    two_sum(_mm256_set1_pd(1.0), p, dh, t);
    __m256d dl = _mm256_add_pd(t, e);
    num = select(large, _mm256_set1_pd(-1.0), num);
    dh = select(large, a, dh);
    dl = _mm256_andnot_pd(large, dl);

    const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1.0), dh);
    const __m256d rh = _mm256_mul_pd(num, inv);
    __m256d ph, pl;
    two_product(rh, dh, ph, pl);
    const __m256d rem =
        _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(num, ph), pl), _mm256_mul_pd(rh, dl));
    const __m256d rl = _mm256_mul_pd(rem, inv);

    const __m256d z = _mm256_mul_pd(rh, rh);
    __m256d q = _mm256_mul_pd(z, _mm256_set1_pd(arctangent_c9));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c7), q));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c5), q));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c3), q));

    const __m256d sh = _mm256_add_pd(thi, rh);
    const __m256d sl = _mm256_sub_pd(rh, _mm256_sub_pd(sh, thi));
    const __m256d lo =
        _mm256_add_pd(sl, _mm256_add_pd(tmid, _mm256_add_pd(rl, _mm256_mul_pd(rh, q))));

    const __m256d err = _mm256_mul_pd(_mm256_set1_pd(arctangent_error), sh);
    const __m256d up = _mm256_add_pd(sh, _mm256_add_pd(lo, err));
    const __m256d down = _mm256_add_pd(sh, _mm256_sub_pd(lo, err));
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(up, down, _CMP_EQ_OQ),
                                     _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_huge), _CMP_LE_OQ));
    passed = _mm256_movemask_pd(ok);
    return _mm256_or_pd(up, _mm256_and_pd(signmask, v));
}

// y = quad of x's first `count` lanes (1 to 4; the others read as 0), with the lanes that
// did not pass redone by ARCTANGENT.
QFCDF_AVX2 inline void quad_of(const double* x, std::int32_t count, double* y)
{
    __m256d v;
    if (count == 4) {
        v = _mm256_loadu_pd(x);
    } else {
        const __m256i lanes = _mm256_set_epi64x(3, 2, 1, 0);
        v = _mm256_maskload_pd(x, _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), lanes));
    }
    int passed;
    _mm256_storeu_pd(y, quad(v, passed));
    if (passed != 15) {
        for (std::int32_t k = 0; k < count; ++k) {
            if ((passed & (1 << k)) == 0) {
                ARCTANGENT(y + k, x + k);
            }
        }
    }
}

}  // namespace

QFCDF_AVX2 void arctangent_quad_avx2(const double* x, double* y)
{
    quad_of(x, 4, y);
}

}  // namespace qfcdf

extern "C" QFCDF_AVX2 void ARCTANGENTSUMAVX2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    double y[4];
    std::int32_t j = 0;
    for (; n - j >= 4; j += 4) {
        qfcdf::quad_of(t + j, 4, y);
        A = A + y[0];
        A = A + y[1];
        A = A + y[2];
        A = A + y[3];
    }
    if (n - j == 1) {
        ARCTANGENT(y, t + j);
        A = A + y[0];
    } else if (j < n) {
        const std::int32_t left = n - j;
        qfcdf::quad_of(t + j, left, y);
        for (std::int32_t k = 0; k < left; ++k) {
            A = A + y[k];
        }
    }
    *sum = A;
}
