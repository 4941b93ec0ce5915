// TEMPORARY, to be removed with pending_math.h when math/ defines these routines.
#include "pending_math.h"

#include <cmath>

extern "C" void LOGARITHM(double* y, const double* x) { *y = std::log(*x); }
extern "C" void EXPONENTIAL(double* y, const double* x) { *y = std::exp(*x); }
extern "C" void LOGARITHM1P(double* y, const double* x) { *y = std::log1p(*x); }
