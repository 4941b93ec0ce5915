// The two paths of SINE and of COSINE, callable one by one so that the tests can hold each
// to the correctly rounded value on its own. SINE (elementary.h) is the fast path followed,
// when the fast path cannot decide the rounding, by the precise one.
#ifndef QFCDF_MATH_SINE_H
#define QFCDF_MATH_SINE_H

#include <cstdint>

// The fast path: decided = 1 and y = sin(x) correctly rounded, or decided = 0 and y
// untouched when its error bound straddles a rounding boundary.
extern "C" void SINEFAST(double* y, std::int32_t* decided, const double* x);

// The precise path: y = sin(x) correctly rounded, for every double x, from an evaluation
// with relative error below 2^-150 (argument reduction and series in fixed point).
extern "C" void SINEPRECISE(double* y, const double* x);

// The same two paths of COSINE (cosine.cpp): the sine's with the quadrant one further.
extern "C" void COSINEFAST(double* y, std::int32_t* decided, const double* x);
extern "C" void COSINEPRECISE(double* y, const double* x);

#endif
