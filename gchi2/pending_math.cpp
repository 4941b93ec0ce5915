// TEMPORARY, to be removed with pending_math.h: stand-ins on the C++ library for the
// routines being written in math/, so that gchi2 builds and is tested in the meantime.
#include "pending_math.h"

#include <cmath>

extern "C" void LOGARITHM(double* y, const double* x) { *y = std::log(*x); }
extern "C" void LOGARITHM1P(double* y, const double* x) { *y = std::log1p(*x); }
extern "C" void EXPONENTIAL(double* y, const double* x) { *y = std::exp(*x); }
extern "C" void COSINE(double* y, const double* x) { *y = std::cos(*x); }
extern "C" void LOGARITHMSSSE2(double* y, const double* x)
{
    for (int k = 0; k < 2; ++k) {
        y[k] = std::log(x[k]);
    }
}
extern "C" void LOGARITHMSAVX2(double* y, const double* x)
{
    for (int k = 0; k < 4; ++k) {
        y[k] = std::log(x[k]);
    }
}
