// FOURTHROOTSSSE2 and FOURTHROOTSAVX2: the fourth roots of two or four doubles side by side,
// bit for bit those of FOURTHROOT. Each lane takes exactly FOURTHROOT's operations on
// [1, 2^900): the two square roots (the SSE2 and AVX instructions, correctly rounded as
// IEEE 754 requires), the residual, the Newton step and its rounding test (fourthroot.cpp
// gives the error analysis); the lanes whose test cannot decide (about one in 2^46), and
// those outside [1, 2^900) (huge, +Inf, NaN, below 1), are redone by FOURTHROOT.
//
// The AVX2 routine has the target attribute; FMA is never enabled (lanes_avx2.h).
#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

#include "elementary.h"
#include "common/lanes_avx2.h"
#include "common/lanes_sse2.h"

namespace {

constexpr double fourthroot_lane_top = 0x1p900;

}  // namespace

extern "C" void FOURTHROOTSSSE2(double* y, const double* b)
{
    using namespace qfcdf::sse2;
    const __m128d a = _mm_loadu_pd(b);
    const __m128d y0 = _mm_sqrt_pd(_mm_sqrt_pd(a));
    __m128d p, e, q, f;
    two_square(y0, p, e);
    two_square(p, q, f);
    const __m128d residual =
        _mm_add_pd(_mm_add_pd(_mm_sub_pd(q, a), f), _mm_mul_pd(_mm_set1_pd(2.0), _mm_mul_pd(p, e)));
    const __m128d reciprocal =
        _mm_div_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(4.0), _mm_mul_pd(p, y0)));
    const __m128d correction = _mm_mul_pd(_mm_xor_pd(residual, _mm_set1_pd(-0.0)), reciprocal);
    const __m128d margin = _mm_mul_pd(y0, _mm_set1_pd(0x1p-100));
    const __m128d low = _mm_add_pd(y0, _mm_sub_pd(correction, margin));
    const __m128d high = _mm_add_pd(y0, _mm_add_pd(correction, margin));
    const __m128d in_range = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(1.0)),
                                        _mm_cmplt_pd(a, _mm_set1_pd(fourthroot_lane_top)));
    const int passed = _mm_movemask_pd(_mm_and_pd(in_range, _mm_cmpeq_pd(low, high)));
    if (passed != 3) {
        double in[2];
        _mm_storeu_pd(in, a);
        _mm_storeu_pd(y, low);
        for (int k = 0; k < 2; ++k) {
            if ((passed & (1 << k)) == 0) {
                FOURTHROOT(y + k, in + k);
            }
        }
        return;
    }
    _mm_storeu_pd(y, low);
}

extern "C" QFCDF_AVX2 void FOURTHROOTSAVX2(double* y, const double* b)
{
    using namespace qfcdf::avx2;
    const __m256d a = _mm256_loadu_pd(b);
    const __m256d y0 = _mm256_sqrt_pd(_mm256_sqrt_pd(a));
    __m256d p, e, q, f;
    two_square(y0, p, e);
    two_square(p, q, f);
    const __m256d residual = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(q, a), f),
                                           _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_mul_pd(p, e)));
    const __m256d reciprocal = _mm256_div_pd(
        _mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_set1_pd(4.0), _mm256_mul_pd(p, y0)));
    const __m256d correction =
        _mm256_mul_pd(_mm256_xor_pd(residual, _mm256_set1_pd(-0.0)), reciprocal);
    const __m256d margin = _mm256_mul_pd(y0, _mm256_set1_pd(0x1p-100));
    const __m256d low = _mm256_add_pd(y0, _mm256_sub_pd(correction, margin));
    const __m256d high = _mm256_add_pd(y0, _mm256_add_pd(correction, margin));
    const __m256d in_range =
        _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(1.0), _CMP_GE_OQ),
                      _mm256_cmp_pd(a, _mm256_set1_pd(fourthroot_lane_top), _CMP_LT_OQ));
    const int passed =
        _mm256_movemask_pd(_mm256_and_pd(in_range, _mm256_cmp_pd(low, high, _CMP_EQ_OQ)));
    if (passed != 15) {
        double in[4];
        _mm256_storeu_pd(in, a);
        _mm256_storeu_pd(y, low);
        for (int k = 0; k < 4; ++k) {
            if ((passed & (1 << k)) == 0) {
                FOURTHROOT(y + k, in + k);
            }
        }
        return;
    }
    _mm256_storeu_pd(y, low);
}
