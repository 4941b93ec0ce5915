// What the gateways of our functions beyond qfcdf share: raising an error or a warning
// under the function's identifier prefix, checking that an input is a full real double
// array, reading an option's name, and making an output of an input's size. Every text
// follows one style: it names the input, says what it was (its class or value) and what is
// needed, and leaves the function's name to the host.
//
// Errors leave through mexErrMsgIdAndTxt, which does not return: nothing with a destructor
// may be alive in a frame that calls these routines.
#ifndef QFCDF_MEX_INPUTS_H
#define QFCDF_MEX_INPUTS_H

#include <cstdint>

#include "mexentries.h"

// Raises the error "<function>:<id>" with the message formatted from fmt.
[[noreturn]] void MEXERROR(const char* function, const char* id, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Issues the warning "<function>:<id>" with the message formatted from fmt.
void MEXWARNING(const char* function, const char* id, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// A value as the messages show it, the same in every build: NaN, Inf, -Inf, or its 15
// significant digits (enough to tell which of the values a user types it is).
void MEXVALUE(char* text, const std::int32_t* size, const double* value);

// The number of elements of the array.
MXSIZE MEXELEMENTS(mxArray* const* input);

// Requires a full real double array as input *position, called name in the messages:
// raises <function>:notDouble (another class, or sparse) or <function>:complex.
void MEXREQUIREDOUBLE(const char* function, const std::int32_t* position, const char* name,
                      mxArray* const* input);

// The text of a char array of at most *size - 1 characters, in lower case, in text;
// 1 when the input is such an array, else 0 (text is then empty).
std::int32_t MEXOPTIONNAME(char* text, const std::int32_t* size, mxArray* const* input);

// A new real double array of the input's dimensions, zero-filled; raises
// <function>:outOfMemory when it cannot be had.
mxArray* MEXCREATESIZEOF(const char* function, mxArray* const* input);

#endif
