// The MATLAB entry points this stand-in provides, as a MEX library calls them: undecorated
// names, C calling convention, every array handle by address. libmx offers both size
// interfaces in every build: the 700 variants (32-bit sizes) and the 730 variants (64-bit
// sizes). mexErrMsgIdAndTxt is libmex's.
#ifndef QFCDF_LIBMX_ENTRYPOINTS_H
#define QFCDF_LIBMX_ENTRYPOINTS_H

#include <cstdint>

#include "standin_export.h"

struct mxArray;

extern "C" {

// The address of the real data's first element; null for an array with no elements.
// Like MATLAB's own, it answers for any class: the data is then not doubles.
QFCDF_LIBMX_API double* MXGETPR(mxArray* const* pm);

// Row count; product of the dimensions after the first. The 700 variants keep the low
// 32 bits.
QFCDF_LIBMX_API std::int64_t MXGETM730(mxArray* const* pm);
QFCDF_LIBMX_API std::int64_t MXGETN730(mxArray* const* pm);
QFCDF_LIBMX_API std::int32_t MXGETM700(mxArray* const* pm);
QFCDF_LIBMX_API std::int32_t MXGETN700(mxArray* const* pm);

// Copies *n doubles from *px to y; nothing for *n <= 0.
QFCDF_LIBMX_API void MXCOPYPTRTOREAL8730(double* const* px, double* y, const std::int64_t* n);
QFCDF_LIBMX_API void MXCOPYPTRTOREAL8700(double* const* px, double* y, const std::int32_t* n);

// A new 1-by-1 real double array holding *value.
QFCDF_LIBMX_API mxArray* MXCREATEDOUBLESCALAR(const double* value);

// 1 for class double (complex and sparse included), else 0.
QFCDF_LIBMX_API std::int32_t MXISDOUBLE(mxArray* const* pm);

// 1 for a sparse array, else 0.
QFCDF_LIBMX_API std::int32_t MXISSPARSE(mxArray* const* pm);

// Raises a MATLAB error: records the identifier and the message formatted from fmt and
// leaves the MEX library for the host's frame. Does not return.
[[noreturn]] QFCDF_LIBMEX_API void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);

}  // extern "C"

#endif
