// MEXFUNCTION: the entry point MATLAB calls for p = qfcdf(x, lambda, h, N).
#ifndef QFCDF_GATEWAY_MEXFUNCTION_H
#define QFCDF_GATEWAY_MEXFUNCTION_H

#include <cstdint>

struct mxArray;

#if defined(_WIN32)
#define QFCDF_EXPORT __declspec(dllexport)
#else
#define QFCDF_EXPORT __attribute__((visibility("default")))
#endif

// 32-bit Windows hosts guarantee the entry point only 4-byte stack alignment.
#if defined(_WIN32) && defined(__i386__)
#define QFCDF_ENTRY __attribute__((force_align_arg_pointer))
#else
#define QFCDF_ENTRY
#endif

extern "C" QFCDF_EXPORT QFCDF_ENTRY void MEXFUNCTION(const std::int32_t* nlhs, mxArray** plhs,
                                                     const std::int32_t* nrhs, mxArray** prhs);

#endif
