// The project's answers are defined to the last bit by binary64 arithmetic in the order
// its sources write it. Included by the sources that compute them, this refuses to build them
// under flags that would change a rounding.
#ifndef QFCDF_MATH_BINARY64_H
#define QFCDF_MATH_BINARY64_H

#include <cfloat>

#if defined(__FAST_MATH__)
#error "qfcdf's routines must not be compiled with -ffast-math or -Ofast"
#endif
#if FLT_EVAL_METHOD != 0
#error "qfcdf's routines need binary64 arithmetic (on 32-bit x86: -msse2 -mfpmath=sse)"
#endif

#endif
