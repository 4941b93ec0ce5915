// The square root of a double, correctly rounded as IEEE 754 requires, by the SSE2
// instruction itself (sqrtsd): never a call into the C runtime, whose sqrt a compiler
// calls for negative arguments to set errno. sqrt(-0) = -0, sqrt(x < 0) = NaN,
// sqrt(+Inf) = +Inf, sqrt(NaN) = NaN.
#ifndef QFCDF_MATH_SQUAREROOT_H
#define QFCDF_MATH_SQUAREROOT_H

#include <emmintrin.h>

namespace qfcdf {

inline double square_root(double x)
{
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
}

}  // namespace qfcdf

#endif
