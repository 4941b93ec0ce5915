/*
 * Formats messages and identifiers for the gateways, checks their inputs and allocates outputs.
 * The input check and the output allocation report failure through MEXERROR, which hands control
 * to the host and does not come back, so their callers need no status to test. MEXOPTIONNAME
 * instead returns 0 and leaves the decision to its caller.
 */
#include "inputs.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {

// "<function>:<id>", cut to the buffer.
void identifier(char* text, std::size_t size, const char* function, const char* id)
{
    std::snprintf(text, size, "%s:%s", function, id);
}

}  // namespace

void MEXERROR(const char* function, const char* id, const char* fmt, ...)
{
    char name[96];
    identifier(name, sizeof name, function, id);
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a second
    // format. It was cut to 511 characters above.
    mexErrMsgIdAndTxt(name, "%s", message);
}

void MEXWARNING(const char* function, const char* id, const char* fmt, ...)
{
    char name[96];
    identifier(name, sizeof name, function, id);
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    mexWarnMsgIdAndTxt(name, "%s", message);
}

void MEXVALUE(char* text, const std::int32_t* size, const double* value)
{
    const double v = *value;
    const std::size_t room = *size > 0 ? static_cast<std::size_t>(*size) : 0;
    // NaN has to be tested first: NaN - NaN also compares unequal to 0, and the next branch would
    // then print "-Inf".
    if (v != v) {
        std::snprintf(text, room, "NaN");
    } else if (v - v != 0.0) {
        std::snprintf(text, room, v > 0.0 ? "Inf" : "-Inf");
    } else {
        std::snprintf(text, room, "%.15g", v);
    }
}

MXSIZE MEXELEMENTS(mxArray* const* input)
{
    // The column count is the product of the dimensions after the first, so a 2x3x4 array gives 2
    // * 12 = 24.
    return MXGETM(input) * MXGETN(input);
}

void MEXREQUIREDOUBLE(const char* function, const std::int32_t* position, const char* name,
                      mxArray* const* input)
{
    if (MXISDOUBLE(input) != 1) {
        MEXERROR(function, "notDouble", "input %d (%s) is of class %s; it must be a double array.",
                 static_cast<int>(*position), name, MXGETCLASSNAME(input));
    }
    if (MXISSPARSE(input) != 0) {
        MEXERROR(function, "notDouble", "input %d (%s) is sparse; it must be a full double array.",
                 static_cast<int>(*position), name);
    }
    if (MXISCOMPLEX(input) != 0) {
        MEXERROR(function, "complex", "input %d (%s) is complex; it must be real.",
                 static_cast<int>(*position), name);
    }
}

std::int32_t MEXOPTIONNAME(char* text, const std::int32_t* size, mxArray* const* input)
{
    text[0] = '\0';
    if (*size < 1 || MXISCHAR(input) != 1) {
        return 0;
    }
    const MXSIZE length = *size;
    // A text that does not fit counts as no option name: with *size = 4, "abcd" returns 0 and
    // leaves no "abc" behind.
    if (MXGETSTRING(input, text, &length) != 0) {
        text[0] = '\0';
        return 0;
    }
    for (char* c = text; *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            *c = static_cast<char>(*c - 'A' + 'a');
        }
    }
    return 1;
}

mxArray* MEXCREATESIZEOF(const char* function, mxArray* const* input)
{
    const MXSIZE ndim = MXGETNUMBEROFDIMENSIONS(input);
    mxArray* const array =
        MXCREATENUMERICARRAY(&ndim, MXGETDIMENSIONS(input), &MX_DOUBLE_CLASS, &MX_REAL);
    if (array == nullptr) {
        // The count is passed as a double, so one format serves either width of MXSIZE.
        MEXERROR(function, "outOfMemory", "out of memory for an output of %.17g elements.",
                 static_cast<double>(MEXELEMENTS(input)));
    }
    return array;
}
