// The MATLAB entry points this stand-in provides, as a MEX library calls them: undecorated
// names, C calling convention, every array handle by address. libmx offers both size
// interfaces in every build: the 700 variants (32-bit sizes) and the 730 variants (64-bit
// sizes). mexErrMsgIdAndTxt and mexWarnMsgIdAndTxt are libmex's.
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

// The array's class as MATLAB names it ("double", "char", "int8", "logical", ...).
QFCDF_LIBMX_API const char* MXGETCLASSNAME(mxArray* const* pm);

// 1 for class char, else 0; 1 for an array with imaginary data, else 0.
QFCDF_LIBMX_API std::int32_t MXISCHAR(mxArray* const* pm);
QFCDF_LIBMX_API std::int32_t MXISCOMPLEX(mxArray* const* pm);

// The number of dimensions (at least 2) and the dimensions. The 700 variants give each
// dimension's low 32 bits.
QFCDF_LIBMX_API std::int64_t MXGETNUMBEROFDIMENSIONS730(mxArray* const* pm);
QFCDF_LIBMX_API std::int32_t MXGETNUMBEROFDIMENSIONS700(mxArray* const* pm);
QFCDF_LIBMX_API const std::int64_t* MXGETDIMENSIONS730(mxArray* const* pm);
QFCDF_LIBMX_API const std::int32_t* MXGETDIMENSIONS700(mxArray* const* pm);

// Copies a char array into str as a C string of at most *strlen - 1 characters (characters
// beyond 7-bit ASCII become '?'). Returns 0 when the whole text fitted, 1 when it was cut
// or the array is not of class char (str then holds what fitted, or nothing).
QFCDF_LIBMX_API std::int32_t MXGETSTRING730(mxArray* const* pm, char* str,
                                            const std::int64_t* strlen);
QFCDF_LIBMX_API std::int32_t MXGETSTRING700(mxArray* const* pm, char* str,
                                            const std::int32_t* strlen);

// A new zero-filled array of *ndim dimensions dims, of MATLAB's class number *classid
// (mxDOUBLE_CLASS = 6; the stand-in makes double arrays only) and complexity (mxREAL = 0,
// mxCOMPLEX = 1). Null when it cannot be made: MATLAB would raise its own out-of-memory
// error instead, so a gateway that checks for null works under both.
QFCDF_LIBMX_API mxArray* MXCREATENUMERICARRAY730(const std::int64_t* ndim,
                                                 const std::int64_t* dims,
                                                 const std::int32_t* classid,
                                                 const std::int32_t* complexity);
QFCDF_LIBMX_API mxArray* MXCREATENUMERICARRAY700(const std::int32_t* ndim,
                                                 const std::int32_t* dims,
                                                 const std::int32_t* classid,
                                                 const std::int32_t* complexity);

// Raises a MATLAB error: records the identifier and the message formatted from fmt and
// leaves the MEX library for the host's frame. Does not return.
[[noreturn]] QFCDF_LIBMEX_API void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);

// Issues a MATLAB warning with an identifier and the message formatted from fmt, and
// returns. The host reads the warnings of a call with mexsWarnings (standin.h).
QFCDF_LIBMEX_API void mexWarnMsgIdAndTxt(const char* id, const char* fmt, ...);

}  // extern "C"

#endif
