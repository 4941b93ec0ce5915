// IMHOFCDF: the distribution function of a quadratic form in normal variables.
//
//   p = P(Q <= x),  Q = lambda_1 Z_1^2 + ... + lambda_m Z_m^2,  Z_j independent N(0, 1),
//
// by Imhof's inversion of the characteristic function with a midpoint sum of n nodes
// of step 2h. All arguments are passed by address; the result is written through p.
// When the work array of m doubles cannot be obtained, the routine returns without
// writing p. It throws nothing, so it may be called from C.
#ifndef QFCDF_KERNEL_IMHOFCDF_H
#define QFCDF_KERNEL_IMHOFCDF_H

#include <cstdint>

extern "C" void IMHOFCDF(double* p, const double* x, const double* lambda, const double* h,
                         const std::int32_t* n, const std::int32_t* m);

#endif
