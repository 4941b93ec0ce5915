// The arctangent four lanes at a time, and the sum of arctangents four at a time, with
// AVX2, for CPUs that have it (CPUHASAVX2). The routines have the target attribute; FMA is
// not enabled, and each lane does exactly the operations of arctangent_fast
// (arctangent_avx2.h), so the bits are those of the scalar and SSE2 paths. The stack is
// kept free of aligned 256-bit accesses as lanes_avx2.h says.
#include <immintrin.h>

#include <cstdint>

#include "arctangent/arctangent_avx2.h"
#include "elementary.h"

namespace qfcdf {
namespace {

// A + y[0] + ... + y[count - 1], y = {y01, y23}, with the lanes of y that did not pass
// redone by ARCTANGENT from x. Out of line, and A passed in and out, so that the sum's loop
// keeps A in a register and needs no memory of its own. (y comes in two halves: a routine
// that takes a 256-bit argument in a register returns without clearing the upper halves,
// and the SSE code after it would then run slowly.)
QFCDF_AVX2 __attribute__((noinline)) double add_redone(double A, __m128d y01, __m128d y23,
                                                        const double* x, int passed,
                                                        std::int32_t count)
{
    double y[4];
    _mm_storeu_pd(y, y01);
    _mm_storeu_pd(y + 2, y23);
    for (std::int32_t k = 0; k < count; ++k) {
        if ((passed & (1 << k)) == 0) {
            ARCTANGENT(y + k, x + k);
        }
        A = A + y[k];
    }
    return A;
}

// The first two or three doubles of x, the other lanes 0. (Not a masked load: those are
// slow on some CPUs.)
QFCDF_AVX2 inline __m256d load_first(const double* x, std::int32_t count)
{
    const __m128d high = count == 3 ? _mm_load_sd(x + 2) : _mm_setzero_pd();
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(x)), high, 1);
}

}  // namespace
}  // namespace qfcdf

extern "C" QFCDF_AVX2 void ARCTANGENTSAVX2(double* y, const double* x)
{
    int passed;
    const __m256d v = _mm256_loadu_pd(x);
    const __m256d result = qfcdf::avx2::arctangent_quad(v, passed);
    if (passed != 15) {
        double in[4];
        _mm256_storeu_pd(in, v);
        _mm256_storeu_pd(y, result);
        for (int k = 0; k < 4; ++k) {
            if ((passed & (1 << k)) == 0) {
                ARCTANGENT(y + k, in + k);
            }
        }
        return;
    }
    _mm256_storeu_pd(y, result);
}

extern "C" QFCDF_AVX2 void ARCTANGENTSUMAVX2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    std::int32_t j = 0;
    for (; n - j >= 4; j += 4) {
        int passed;
        const __m256d y = qfcdf::avx2::arctangent_quad(_mm256_loadu_pd(t + j), passed);
        if (passed == 15) {
            const __m128d y01 = _mm256_castpd256_pd128(y);
            const __m128d y23 = _mm256_extractf128_pd(y, 1);
            A = A + _mm_cvtsd_f64(y01);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y01, y01));
            A = A + _mm_cvtsd_f64(y23);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y23, y23));
        } else {
            A = qfcdf::add_redone(A, _mm256_castpd256_pd128(y), _mm256_extractf128_pd(y, 1),
                                  t + j, passed, 4);
        }
    }
    const std::int32_t left = n - j;
    if (left == 1) {
        double y;
        ARCTANGENT(&y, t + j);
        A = A + y;
    } else if (left > 1) {
        int passed;
        const __m256d y = qfcdf::avx2::arctangent_quad(qfcdf::load_first(t + j, left), passed);
        const int all = (1 << left) - 1;
        if ((passed & all) == all) {
            const __m128d y01 = _mm256_castpd256_pd128(y);
            A = A + _mm_cvtsd_f64(y01);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y01, y01));
            if (left == 3) {
                A = A + _mm_cvtsd_f64(_mm256_extractf128_pd(y, 1));
            }
        } else {
            A = qfcdf::add_redone(A, _mm256_castpd256_pd128(y), _mm256_extractf128_pd(y, 1),
                                  t + j, passed, left);
        }
    }
    *sum = A;
}
