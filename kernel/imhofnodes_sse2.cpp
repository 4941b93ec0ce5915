// The kernel's nodes four at a time with SSE2, the x86 baseline (imhofnodes.h).
#include <emmintrin.h>

#include <cstdint>

#include "arctangent/arctangent_sse2.h"
#include "imhofnodes.h"
#include "elementary.h"

namespace {

// The lanes of y whose arctangent did not pass the rounding test, redone by ARCTANGENT.
// Out of line: it is rare, and the node loop keeps its registers.
__attribute__((noinline)) __m128d redo_arctangents(__m128d y, __m128d t, int passed)
{
    // The scalar routine takes addresses of single doubles, so the lanes pass through memory. The
    // unaligned stores and load make no demand on where the arrays lie.
    double lanes[2], arguments[2];
    _mm_storeu_pd(lanes, y);
    _mm_storeu_pd(arguments, t);
    for (int l = 0; l < 2; ++l) {
        // Bit l of passed belongs to lane l: with passed = 1 only lane 1 is redone, and lane 0
        // keeps its vector result.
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
    const __m128d u0 = _mm_loadu_pd(u);
    const __m128d u1 = _mm_loadu_pd(u + 2);
    const __m128d w0 = _mm_add_pd(u0, u0);
    const __m128d w1 = _mm_add_pd(u1, u1);
    const __m128d one = _mm_set1_pd(1.0);
    // With m = 0 the loop is skipped and these starting values stand: the angle is then -u x and
    // the product 1.
    __m128d A0 = _mm_setzero_pd();
    __m128d A1 = _mm_setzero_pd();
    __m128d B0 = one;
    __m128d B1 = one;
    for (std::int32_t j = 0; j < m; ++j) {
        const __m128d l = _mm_set1_pd(lambda[j]);
        const __m128d t0 = _mm_mul_pd(l, w0);
        const __m128d t1 = _mm_mul_pd(l, w1);
        // The product and the sum are rounded separately; a fused multiply-add would round once
        // and could change the last bit.
        B0 = _mm_mul_pd(B0, _mm_add_pd(_mm_mul_pd(t0, t0), one));
        B1 = _mm_mul_pd(B1, _mm_add_pd(_mm_mul_pd(t1, t1), one));
        int passed0, passed1;
        __m128d y0 = sse2::arctangent_pair(t0, passed0);
        __m128d y1 = sse2::arctangent_pair(t1, passed1);
        // 3 means both lanes passed. Each vector has its own test, so a failure in one does not
        // send the other through memory.
        if (passed0 != 3) {
            y0 = redo_arctangents(y0, t0, passed0);
        }
        if (passed1 != 3) {
            y1 = redo_arctangents(y1, t1, passed1);
        }
        // Added only after the redo, so that the sum takes the final lanes.
        A0 = _mm_add_pd(A0, y0);
        A1 = _mm_add_pd(A1, y1);
    }
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d xs = _mm_set1_pd(x);
    double products[4], angles[4];
    _mm_storeu_pd(products, B0);
    _mm_storeu_pd(products + 2, B1);
    // The angle takes u, not the doubled w. For lambda = {1}, u = 0.5, x = 1: w = 1, t = 1, A =
    // pi/4, B = 2, and the angle is pi/8 - 0.5.
    _mm_storeu_pd(angles, _mm_sub_pd(_mm_mul_pd(A0, half), _mm_mul_pd(u0, xs)));
    _mm_storeu_pd(angles + 2, _mm_sub_pd(_mm_mul_pd(A1, half), _mm_mul_pd(u1, xs)));
    FOURTHROOTSSSE2(rho, products);
    FOURTHROOTSSSE2(rho + 2, products + 2);
    SINESSSE2(s, angles);
    SINESSSE2(s + 2, angles + 2);
}
