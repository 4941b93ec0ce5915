// TEMPORARY, to be removed when the project's own logarithm, exponential and cosine land in
// math/elementary.h: their declarations, exactly as they will be there, so that gchi2 is
// written against them now.
#ifndef QFCDF_GCHI2_PENDING_MATH_H
#define QFCDF_GCHI2_PENDING_MATH_H

#include "elementary.h"

extern "C" void LOGARITHM(double* y, const double* x);
extern "C" void LOGARITHM1P(double* y, const double* x);
extern "C" void EXPONENTIAL(double* y, const double* x);
extern "C" void COSINE(double* y, const double* x);
extern "C" void LOGARITHMSSSE2(double* y, const double* x);
extern "C" void LOGARITHMSAVX2(double* y, const double* x);

#endif
