// The entry points of MATLAB's array library (libmx) and mex library (libmex) that the
// gateway calls: undecorated names, C calling convention, every array handle by address.
//
// The size interface is chosen from the target's pointer width: the 32-bit deliverable
// speaks the 700 variants (32-bit sizes), the 64-bit deliverable the 730 variants
// (64-bit sizes). MXSIZE, MXGETM, MXGETN and MXCOPYPTRTOREAL8 name the chosen ones.
#ifndef QFCDF_GATEWAY_MEXAPI_H
#define QFCDF_GATEWAY_MEXAPI_H

#include <cstdint>

// MATLAB's array; only libmx looks inside.
struct mxArray;

extern "C" {

// Address of the array's real double data (its first element).
double* MXGETPR(mxArray* const* pm);

// A new 1-by-1 real double array holding *value.
mxArray* MXCREATEDOUBLESCALAR(const double* value);

// 1 when the array is of class double (complex included), else 0.
std::int32_t MXISDOUBLE(mxArray* const* pm);

// 1 when the array is sparse, else 0.
std::int32_t MXISSPARSE(mxArray* const* pm);

// The array's class as MATLAB names it: "double", "char", "cell", "int8", ...
const char* MXGETCLASSNAME(mxArray* const* pm);

#if UINTPTR_MAX > 0xFFFFFFFFu
// Row count; product of the dimensions after the first.
std::int64_t MXGETM730(mxArray* const* pm);
std::int64_t MXGETN730(mxArray* const* pm);
// Copies *n doubles from *px to y.
void MXCOPYPTRTOREAL8730(double* const* px, double* y, const std::int64_t* n);
#else
std::int32_t MXGETM700(mxArray* const* pm);
std::int32_t MXGETN700(mxArray* const* pm);
void MXCOPYPTRTOREAL8700(double* const* px, double* y, const std::int32_t* n);
#endif

// Raises a MATLAB error with the identifier id; does not return.
[[noreturn]] void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);

}  // extern "C"

#if UINTPTR_MAX > 0xFFFFFFFFu
typedef std::int64_t MXSIZE;
#define MXGETM MXGETM730
#define MXGETN MXGETN730
#define MXCOPYPTRTOREAL8 MXCOPYPTRTOREAL8730
#else
typedef std::int32_t MXSIZE;
#define MXGETM MXGETM700
#define MXGETN MXGETN700
#define MXCOPYPTRTOREAL8 MXCOPYPTRTOREAL8700
#endif

#endif
