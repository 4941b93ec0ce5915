// IMHOFCDF: the distribution function of a quadratic form in normal variables.
//
//   p = P(Q <= x),  Q = lambda_1 Z_1^2 + ... + lambda_m Z_m^2,  Z_j independent N(0, 1),
//
// by Imhof's inversion of the characteristic function with a midpoint sum of n nodes
// of step 2h. All arguments are passed by address; the result is written through p.
// Throws std::bad_alloc, without writing p, when the work array cannot be obtained.
#ifndef QFCDF_KERNEL_IMHOFCDF_H
#define QFCDF_KERNEL_IMHOFCDF_H

#include <cstdint>

extern "C" void IMHOFCDF(double* p, const double* x, const double* lambda, const double* h,
                         const std::int32_t* n, const std::int32_t* m);

#endif
