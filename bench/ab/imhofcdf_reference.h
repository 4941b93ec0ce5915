// IMHOFCDFREFERENCE: the first version of IMHOFCDF, same arguments, same answers to the bit.
#ifndef QFCDF_BENCH_IMHOFCDF_REFERENCE_H
#define QFCDF_BENCH_IMHOFCDF_REFERENCE_H

#include <cstdint>

extern "C" void IMHOFCDFREFERENCE(double* p, const double* x, const double* lambda,
                                  const double* h, const std::int32_t* n,
                                  const std::int32_t* m);

#endif
