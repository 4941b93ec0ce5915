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

// IMHOFCDF on the vector path the caller chooses rather than the one the kernel would:
// *wide = 1 evaluates the nodes four at a time with AVX2 (only where CPUHASAVX2 says so),
// 0 two at a time with SSE2. The bits are the same on both; for the tests and the
// benchmarks, which run every path. (Built with QFCDF_SYSTEM_MATH, *wide is ignored.)
extern "C" void IMHOFCDFPATH(double* p, const double* x, const double* lambda, const double* h,
                             const std::int32_t* n, const std::int32_t* m,
                             const std::int32_t* wide);

#endif
