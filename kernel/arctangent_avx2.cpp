// The sum of arctangents four at a time with AVX2, for CPUs that have it (CPUHASAVX2).
// Only this file is compiled for AVX2, by the target attribute of its routines; FMA is
// not enabled, and each lane does exactly the operations of arctangent_fast, so the bits
// are those of the scalar and SSE2 paths.
//
// 64-bit Windows does not keep the stack aligned to 32 bytes and its compiler cannot
// realign it, so a 256-bit vector spilled to the stack would fault: the routine keeps its
// vectors in registers (tests/arctangent/check_avx2_stack.py checks the built code).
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

// The error-free transformations of doubledouble.h, lane by lane, with the same operations.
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

QFCDF_AVX2 inline void two_sum(__m256d a, __m256d b, __m256d& s, __m256d& e)
{
    s = _mm256_add_pd(a, b);
    const __m256d bb = _mm256_sub_pd(s, a);
    const __m256d aa = _mm256_sub_pd(s, bb);
    e = _mm256_add_pd(_mm256_sub_pd(a, aa), _mm256_sub_pd(b, bb));
}

QFCDF_AVX2 inline __m256d select(__m256d mask, __m256d yes, __m256d no)
{
    return _mm256_blendv_pd(no, yes, mask);
}

}  // namespace

// arctangent_pair_sse2 on four lanes; see there.
QFCDF_AVX2 void arctangent_quad_avx2(const double* x, double* y)
{
    std::int32_t i[4];
    for (int k = 0; k < 4; ++k) {
        std::uint64_t bits;
        std::memcpy(&bits, x + k, sizeof bits);
        i[k] = arctangent_index(bits & 0x7FFFFFFFFFFFFFFFu);
    }

    const __m256d signmask = _mm256_set1_pd(-0.0);
    const __m256d v = _mm256_loadu_pd(x);
    const __m256d a = _mm256_andnot_pd(signmask, v);
    const __m256d small = _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_small), _CMP_LT_OQ);
    const __m256d large = _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_large), _CMP_GE_OQ);

    const __m256d point = _mm256_or_pd(_mm256_and_pd(a, bits_pd(arctangent_point_mask)),
                                       bits_pd(arctangent_point_middle));
    const __m256d c = _mm256_andnot_pd(small, point);
    __m256d num = _mm256_sub_pd(a, c);
    __m256d p, e, t, dh;
    two_product(a, c, p, e);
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

    const __m256d thi = _mm256_set_pd(arctangent_table_hi[i[3]], arctangent_table_hi[i[2]],
                                      arctangent_table_hi[i[1]], arctangent_table_hi[i[0]]);
    const __m256d tmid = _mm256_set_pd(arctangent_table_mid[i[3]], arctangent_table_mid[i[2]],
                                       arctangent_table_mid[i[1]], arctangent_table_mid[i[0]]);
    const __m256d sh = _mm256_add_pd(thi, rh);
    const __m256d sl = _mm256_sub_pd(rh, _mm256_sub_pd(sh, thi));
    const __m256d lo =
        _mm256_add_pd(sl, _mm256_add_pd(tmid, _mm256_add_pd(rl, _mm256_mul_pd(rh, q))));

    const __m256d err = _mm256_mul_pd(_mm256_set1_pd(arctangent_error), sh);
    const __m256d up = _mm256_add_pd(sh, _mm256_add_pd(lo, err));
    const __m256d down = _mm256_add_pd(sh, _mm256_sub_pd(lo, err));
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(up, down, _CMP_EQ_OQ),
                                     _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_huge), _CMP_LE_OQ));
    _mm256_storeu_pd(y, _mm256_or_pd(up, _mm256_and_pd(signmask, v)));

    const int passed = _mm256_movemask_pd(ok);
    if (passed != 15) {
        for (int k = 0; k < 4; ++k) {
            if ((passed & (1 << k)) == 0) {
                ARCTANGENT(y + k, x + k);
            }
        }
    }
}

}  // namespace qfcdf

extern "C" QFCDF_AVX2 void ARCTANGENTSUMAVX2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    double y[4];
    std::int32_t j = 0;
    for (; n - j >= 4; j += 4) {
        qfcdf::arctangent_quad_avx2(t + j, y);
        A = A + y[0];
        A = A + y[1];
        A = A + y[2];
        A = A + y[3];
    }
    if (j < n) {
        double last[4] = {0.0, 0.0, 0.0, 0.0};
        const std::int32_t left = n - j;
        for (std::int32_t k = 0; k < left; ++k) {
            last[k] = t[j + k];
        }
        qfcdf::arctangent_quad_avx2(last, y);
        for (std::int32_t k = 0; k < left; ++k) {
            A = A + y[k];
        }
    }
    *sum = A;
}
