// The arctangent two lanes at a time, and the sum of arctangents two at a time, with SSE2,
// the x86 baseline (also on 32-bit x86, built with -msse2); and ARCTANGENTSUM, which picks
// the path.
#include <emmintrin.h>

#include <cstdint>

#include "arctangent/arctangent_sse2.h"
#include "elementary.h"

extern "C" void ARCTANGENTSSSE2(double* y, const double* x)
{
    int passed;
    const __m128d v = _mm_loadu_pd(x);
    const __m128d result = qfcdf::sse2::arctangent_pair(v, passed);
    if (passed != 3) {
        double in[2];
        _mm_storeu_pd(in, v);
        _mm_storeu_pd(y, result);
        for (int k = 0; k < 2; ++k) {
            if ((passed & (1 << k)) == 0) {
                ARCTANGENT(y + k, in + k);
            }
        }
        return;
    }
    _mm_storeu_pd(y, result);
}

namespace {

// A + y[0] + y[1], with the lanes of y that did not pass redone by ARCTANGENT from x. Out
// of line, and A passed in and out, so that the sum's loop keeps A in a register.
__attribute__((noinline)) double add_redone(double A, __m128d y, const double* x, int passed)
{
    double lanes[2];
    _mm_storeu_pd(lanes, y);
    for (int k = 0; k < 2; ++k) {
        if ((passed & (1 << k)) == 0) {
            ARCTANGENT(lanes + k, x + k);
        }
        A = A + lanes[k];
    }
    return A;
}

}  // namespace

extern "C" void ARCTANGENTSUMSSE2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    std::int32_t j = 0;
    for (; n - j >= 2; j += 2) {
        int passed;
        const __m128d y = qfcdf::sse2::arctangent_pair(_mm_loadu_pd(t + j), passed);
        if (passed == 3) {
            A = A + _mm_cvtsd_f64(y);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
        } else {
            A = add_redone(A, y, t + j, passed);
        }
    }
    if (j < n) {
        double y;
        ARCTANGENT(&y, t + j);
        A = A + y;
    }
    *sum = A;
}

// One arctangent goes to ARCTANGENT straight away (0 + y, so that atan(-0) adds up to +0
// as in the sum), and two to the SSE2 pair, which is quicker than half a quad; the bits
// are the same whichever path is taken.
extern "C" void ARCTANGENTSUM(double* sum, const double* t, const std::int32_t* m,
                              const std::int32_t* wide)
{
    if (*m == 1) {
        double y;
        ARCTANGENT(&y, t);
        *sum = 0.0 + y;
    } else if (*wide != 0 && *m != 2) {
        ARCTANGENTSUMAVX2(sum, t, m);
    } else {
        ARCTANGENTSUMSSE2(sum, t, m);
    }
}
