// TEMPORARY, to be removed when math/elementary.h declares these routines (branch
// elementary): the logarithm, the exponential and log(1 + x) with the signatures math/
// gives them. Until then pending_math.cpp defines them with the C++
// library's functions.
#ifndef QFCDF_PARAMS_PENDING_MATH_H
#define QFCDF_PARAMS_PENDING_MATH_H

extern "C" void LOGARITHM(double* y, const double* x);
extern "C" void EXPONENTIAL(double* y, const double* x);
extern "C" void LOGARITHM1P(double* y, const double* x);

#endif
