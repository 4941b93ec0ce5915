// The kernel's nodes four at a time with AVX2, for CPUs that have it (imhofnodes.h). The
// routines have the target attribute; FMA is never enabled, and the stack is kept free of
// aligned 256-bit accesses as lanes_avx2.h says.
#include <immintrin.h>

#include <cstdint>

#include "arctangent_avx2.h"
#include "imhofnodes.h"
#include "kernelmath.h"

namespace {

// The lanes of y whose arctangent did not pass the rounding test, redone by ARCTANGENT.
// Out of line: it is rare, and the node loop keeps its registers. Through memory, in
// unaligned stores and loads, both ways.
QFCDF_AVX2 __attribute__((noinline)) void redo_arctangents(double* y, const double* t,
                                                            int passed)
{
    for (int l = 0; l < 4; ++l) {
        if ((passed & (1 << l)) == 0) {
            ARCTANGENT(y + l, t + l);
        }
    }
}

}  // namespace

QFCDF_AVX2 void qfcdf::imhof_nodes_avx2(double* s, double* rho, const double* u,
                                        const double* lambda, std::int32_t m, double x)
{
    const __m256d uk = _mm256_loadu_pd(u);
    const __m256d w = _mm256_add_pd(uk, uk);
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d A = _mm256_setzero_pd();
    __m256d B = one;
    for (std::int32_t j = 0; j < m; ++j) {
        const __m256d t = _mm256_mul_pd(_mm256_set1_pd(lambda[j]), w);
        B = _mm256_mul_pd(B, _mm256_add_pd(_mm256_mul_pd(t, t), one));
        int passed;
        __m256d y = avx2::arctangent_quad(t, passed);
        if (passed != 15) {
            double lanes[4], arguments[4];
            _mm256_storeu_pd(lanes, y);
            _mm256_storeu_pd(arguments, t);
            redo_arctangents(lanes, arguments, passed);
            y = _mm256_loadu_pd(lanes);
        }
        A = _mm256_add_pd(A, y);
    }
    const __m256d theta = _mm256_sub_pd(_mm256_mul_pd(A, _mm256_set1_pd(0.5)),
                                        _mm256_mul_pd(uk, _mm256_set1_pd(x)));
    double products[4], angles[4];
    _mm256_storeu_pd(products, B);
    _mm256_storeu_pd(angles, theta);
    FOURTHROOTSAVX2(rho, products);
    SINESAVX2(s, angles);
}
