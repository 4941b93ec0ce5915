// LOGARITHMSSSE2 and LOGARITHMSAVX2: the logarithms of two or four doubles side by side, bit
// for bit those of LOGARITHM. Each lane with x a positive normal double takes exactly
// logarithm_normal's operations (logarithm_sse2.h, logarithm_avx2.h); the others (zeros,
// subnormals, negative numbers, Inf and NaN) are redone by LOGARITHM.
//
// The AVX2 routine has the target attribute; FMA is never enabled (lanes_avx2.h).
#include <emmintrin.h>
#include <immintrin.h>

#include "elementary.h"
#include "logarithm/logarithm_avx2.h"
#include "logarithm/logarithm_sse2.h"

extern "C" void LOGARITHMSSSE2(double* y, const double* x)
{
    int passed;
    const __m128d v = _mm_loadu_pd(x);
    const __m128d result = qfcdf::sse2::logarithm_pair(v, passed);
    if (passed != 3) {
        double in[2];
        _mm_storeu_pd(in, v);
        _mm_storeu_pd(y, result);
        for (int k = 0; k < 2; ++k) {
            if ((passed & (1 << k)) == 0) {
                LOGARITHM(y + k, in + k);
            }
        }
        return;
    }
    _mm_storeu_pd(y, result);
}

extern "C" QFCDF_AVX2 void LOGARITHMSAVX2(double* y, const double* x)
{
    int passed;
    const __m256d v = _mm256_loadu_pd(x);
    const __m256d result = qfcdf::avx2::logarithm_quad(v, passed);
    if (passed != 15) {
        double in[4];
        _mm256_storeu_pd(in, v);
        _mm256_storeu_pd(y, result);
        for (int k = 0; k < 4; ++k) {
            if ((passed & (1 << k)) == 0) {
                LOGARITHM(y + k, in + k);
            }
        }
        return;
    }
    _mm256_storeu_pd(y, result);
}
