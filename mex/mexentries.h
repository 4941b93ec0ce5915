// The entry points of MATLAB's libmx and libmex that the gateways of our functions beyond
// qfcdf call: those of qfcdf's gateway (mexapi.h), and the ones that reading options,
// naming an input's class, making an output of an input's size and warning need.
// Undecorated names, C calling convention, every array handle by address.
//
// The size interface is chosen from the target's pointer width, as in mexapi.h: the
// 32-bit deliverables speak the 700 variants, the 64-bit ones the 730 variants, and the
// names without a number below name the chosen ones.
#ifndef QFCDF_MEX_MEXENTRIES_H
#define QFCDF_MEX_MEXENTRIES_H

#include <cstdint>

#include "mexapi.h"

extern "C" {

// The array's class as MATLAB names it: "double", "char", "cell", "int8", ...
const char* MXGETCLASSNAME(mxArray* const* pm);

// 1 for class char, else 0.
std::int32_t MXISCHAR(mxArray* const* pm);

// 1 for an array with imaginary data, else 0.
std::int32_t MXISCOMPLEX(mxArray* const* pm);

#if UINTPTR_MAX > 0xFFFFFFFFu
std::int64_t MXGETNUMBEROFDIMENSIONS730(mxArray* const* pm);
const std::int64_t* MXGETDIMENSIONS730(mxArray* const* pm);
// Copies a char array into str as a C string of at most *strlen - 1 characters; 0 when
// the whole text fitted, 1 when it was cut or the array is not char.
std::int32_t MXGETSTRING730(mxArray* const* pm, char* str, const std::int64_t* strlen);
// A new zero-filled array of *ndim dimensions dims, class *classid, complexity *complexity.
mxArray* MXCREATENUMERICARRAY730(const std::int64_t* ndim, const std::int64_t* dims,
                                 const std::int32_t* classid, const std::int32_t* complexity);
#else
std::int32_t MXGETNUMBEROFDIMENSIONS700(mxArray* const* pm);
const std::int32_t* MXGETDIMENSIONS700(mxArray* const* pm);
std::int32_t MXGETSTRING700(mxArray* const* pm, char* str, const std::int32_t* strlen);
mxArray* MXCREATENUMERICARRAY700(const std::int32_t* ndim, const std::int32_t* dims,
                                 const std::int32_t* classid, const std::int32_t* complexity);
#endif

// Issues a MATLAB warning with the identifier id and returns.
void mexWarnMsgIdAndTxt(const char* id, const char* fmt, ...);

}  // extern "C"

// MATLAB's class number of double arrays and its flag of real data.
constexpr std::int32_t MX_DOUBLE_CLASS = 6;
constexpr std::int32_t MX_REAL = 0;

#if UINTPTR_MAX > 0xFFFFFFFFu
#define MXGETNUMBEROFDIMENSIONS MXGETNUMBEROFDIMENSIONS730
#define MXGETDIMENSIONS MXGETDIMENSIONS730
#define MXGETSTRING MXGETSTRING730
#define MXCREATENUMERICARRAY MXCREATENUMERICARRAY730
#else
#define MXGETNUMBEROFDIMENSIONS MXGETNUMBEROFDIMENSIONS700
#define MXGETDIMENSIONS MXGETDIMENSIONS700
#define MXGETSTRING MXGETSTRING700
#define MXCREATENUMERICARRAY MXCREATENUMERICARRAY700
#endif

#endif
