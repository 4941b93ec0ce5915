// The kernel's nodes two at a time with SSE2, the x86 baseline (imhofnodes.h).
#include <emmintrin.h>

#include <cstdint>

#include "arctangent_sse2.h"
#include "imhofnodes.h"
#include "kernelmath.h"

namespace {

// The lanes of y whose arctangent did not pass the rounding test, redone by ARCTANGENT.
// Out of line: it is rare, and the node loop keeps its registers.
__attribute__((noinline)) __m128d redo_arctangents(__m128d y, __m128d t, int passed)
{
    double lanes[2], arguments[2];
    _mm_storeu_pd(lanes, y);
    _mm_storeu_pd(arguments, t);
    for (int l = 0; l < 2; ++l) {
        if ((passed & (1 << l)) == 0) {
            ARCTANGENT(lanes + l, arguments + l);
        }
    }
    return _mm_loadu_pd(lanes);
}

}  // namespace

void qfcdf::imhof_nodes_sse2(double* s, double* rho, const double* u, const double* lambda,
                             std::int32_t m, double x)
{
    const __m128d uk = _mm_loadu_pd(u);
    const __m128d w = _mm_add_pd(uk, uk);
    const __m128d one = _mm_set1_pd(1.0);
    __m128d A = _mm_setzero_pd();
    __m128d B = one;
    for (std::int32_t j = 0; j < m; ++j) {
        const __m128d t = _mm_mul_pd(_mm_set1_pd(lambda[j]), w);
        B = _mm_mul_pd(B, _mm_add_pd(_mm_mul_pd(t, t), one));
        int passed;
        __m128d y = sse2::arctangent_pair(t, passed);
        if (passed != 3) {
            y = redo_arctangents(y, t, passed);
        }
        A = _mm_add_pd(A, y);
    }
    const __m128d theta =
        _mm_sub_pd(_mm_mul_pd(A, _mm_set1_pd(0.5)), _mm_mul_pd(uk, _mm_set1_pd(x)));
    double products[2], angles[2];
    _mm_storeu_pd(products, B);
    _mm_storeu_pd(angles, theta);
    FOURTHROOTSSSE2(rho, products);
    SINESSSE2(s, angles);
}
