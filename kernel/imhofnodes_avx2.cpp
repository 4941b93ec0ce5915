// The kernel's nodes eight at a time with AVX2, for CPUs that have it (imhofnodes.h). The
// routines have the target attribute; FMA is never enabled, and the stack is kept free of
// aligned 256-bit accesses as lanes_avx2.h says.
#include <immintrin.h>

#include <cstdint>

#include "arctangent/arctangent_avx2.h"
#include "imhofnodes.h"
#include "elementary.h"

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

#if defined(__i386__)
// A and B of one vector of four nodes with w = u + u (imhofnodes.h). On 32-bit x86 there
// are eight vector registers, too few for two vectors' arctangents at once without
// spilling: there the two vectors take the weights one after the other.
// Inlined, so that no vector passes through the stack on the way in or out.
QFCDF_AVX2 inline __attribute__((always_inline)) void sum_and_product(
    __m256d& A, __m256d& B, __m256d w, const double* lambda, std::int32_t m)
{
    const __m256d one = _mm256_set1_pd(1.0);
    A = _mm256_setzero_pd();
    B = one;
    for (std::int32_t j = 0; j < m; ++j) {
        const __m256d t = _mm256_mul_pd(_mm256_set1_pd(lambda[j]), w);
        B = _mm256_mul_pd(B, _mm256_add_pd(_mm256_mul_pd(t, t), one));
        int passed;
        __m256d y = qfcdf::avx2::arctangent_quad(t, passed);
        if (passed != 15) {
            double lanes[4], arguments[4];
            _mm256_storeu_pd(lanes, y);
            _mm256_storeu_pd(arguments, t);
            redo_arctangents(lanes, arguments, passed);
            y = _mm256_loadu_pd(lanes);
        }
        A = _mm256_add_pd(A, y);
    }
}
#endif

}  // namespace

QFCDF_AVX2 void qfcdf::imhof_nodes_avx2(double* s, double* rho, const double* u,
                                        const double* lambda, std::int32_t m, double x)
{
    const __m256d u0 = _mm256_loadu_pd(u);
    const __m256d u1 = _mm256_loadu_pd(u + 4);
    const __m256d w0 = _mm256_add_pd(u0, u0);
    const __m256d w1 = _mm256_add_pd(u1, u1);
#if defined(__i386__)
    __m256d A0, B0, A1, B1;
    sum_and_product(A0, B0, w0, lambda, m);
    sum_and_product(A1, B1, w1, lambda, m);
#else
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d A0 = _mm256_setzero_pd();
    __m256d A1 = _mm256_setzero_pd();
    __m256d B0 = one;
    __m256d B1 = one;
    for (std::int32_t j = 0; j < m; ++j) {
        const __m256d l = _mm256_set1_pd(lambda[j]);
        const __m256d t0 = _mm256_mul_pd(l, w0);
        const __m256d t1 = _mm256_mul_pd(l, w1);
        B0 = _mm256_mul_pd(B0, _mm256_add_pd(_mm256_mul_pd(t0, t0), one));
        B1 = _mm256_mul_pd(B1, _mm256_add_pd(_mm256_mul_pd(t1, t1), one));
        int passed0, passed1;
        __m256d y0 = avx2::arctangent_quad(t0, passed0);
        __m256d y1 = avx2::arctangent_quad(t1, passed1);
        if ((passed0 & passed1) != 15) {
            double lanes[8], arguments[8];
            _mm256_storeu_pd(lanes, y0);
            _mm256_storeu_pd(lanes + 4, y1);
            _mm256_storeu_pd(arguments, t0);
            _mm256_storeu_pd(arguments + 4, t1);
            redo_arctangents(lanes, arguments, passed0);
            redo_arctangents(lanes + 4, arguments + 4, passed1);
            y0 = _mm256_loadu_pd(lanes);
            y1 = _mm256_loadu_pd(lanes + 4);
        }
        A0 = _mm256_add_pd(A0, y0);
        A1 = _mm256_add_pd(A1, y1);
    }
#endif
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d xs = _mm256_set1_pd(x);
    double products[8], angles[8];
    _mm256_storeu_pd(products, B0);
    _mm256_storeu_pd(products + 4, B1);
    _mm256_storeu_pd(angles, _mm256_sub_pd(_mm256_mul_pd(A0, half), _mm256_mul_pd(u0, xs)));
    _mm256_storeu_pd(angles + 4, _mm256_sub_pd(_mm256_mul_pd(A1, half), _mm256_mul_pd(u1, xs)));
    FOURTHROOTSAVX2(rho, products);
    FOURTHROOTSAVX2(rho + 4, products + 4);
    SINESAVX2(s, angles);
    SINESAVX2(s + 4, angles + 4);
}
