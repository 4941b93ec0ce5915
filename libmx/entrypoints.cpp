// libmx's entry points for MEX libraries, over the stand-in's array.
#include "entrypoints.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mxarray.h"
#include "standin.h"

extern "C" double* MXGETPR(mxArray* const* pm) { return static_cast<double*>((*pm)->real); }

extern "C" std::int64_t MXGETM730(mxArray* const* pm) { return (*pm)->dims[0]; }

extern "C" std::int64_t MXGETN730(mxArray* const* pm)
{
    const mxArray* array = *pm;
    // Starting from 1 and from the second dimension, a 2-by-3-by-4 array gives 12 columns, and a
    // zero among the later dimensions gives 0.
    std::int64_t columns = 1;
    for (std::int64_t i = 1; i < array->ndims; ++i) {
        columns *= array->dims[i];  // cannot overflow: the array was made with this product
    }
    return columns;
}

extern "C" std::int32_t MXGETM700(mxArray* const* pm)
{
    // The unsigned step takes the count modulo 2^32: 2^32 + 5 rows give 5, and a low half of 2^31
    // or more reads as negative.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(MXGETM730(pm)));
}

extern "C" std::int32_t MXGETN700(mxArray* const* pm)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(MXGETN730(pm)));
}

extern "C" void MXCOPYPTRTOREAL8730(double* const* px, double* y, const std::int64_t* n)
{
    // px is the address of a variable that holds the data pointer. That pointer may be null when
    // *n <= 0, since the loop then reads nothing through it.
    const double* source = *px;
    for (std::int64_t i = 0; i < *n; ++i) {
        y[i] = source[i];
    }
}

extern "C" void MXCOPYPTRTOREAL8700(double* const* px, double* y, const std::int32_t* n)
{
    // Widening keeps the sign, so a negative count still copies nothing.
    const std::int64_t count = *n;
    MXCOPYPTRTOREAL8730(px, y, &count);
}

extern "C" mxArray* MXCREATEDOUBLESCALAR(const double* value)
{
    const std::int64_t dims[2] = {1, 1};
    mxArray* array = mxsCreateFull(MXS_DOUBLE, 2, dims, 0);
    // The caller never sees null from here: failure ends the process, unlike in
    // MXCREATENUMERICARRAY730, which passes null back.
    if (array == nullptr) {
        // MATLAB would raise its own out-of-memory error; the stand-in has no use for one.
        std::fputs("libmx: out of memory for a 1-by-1 array\n", stderr);
        std::abort();
    }
    *static_cast<double*>(array->real) = *value;
    return array;
}

extern "C" std::int32_t MXISDOUBLE(mxArray* const* pm) { return (*pm)->classId == MXS_DOUBLE ? 1 : 0; }

extern "C" std::int32_t MXISSPARSE(mxArray* const* pm) { return (*pm)->sparse ? 1 : 0; }

extern "C" const char* MXGETCLASSNAME(mxArray* const* pm)
{
    // The names are string literals: they outlive the array, and the caller must not free them.
    switch ((*pm)->classId) {
    case MXS_DOUBLE: return "double";
    case MXS_SINGLE: return "single";
    case MXS_INT8: return "int8";
    case MXS_UINT8: return "uint8";
    case MXS_INT16: return "int16";
    case MXS_UINT16: return "uint16";
    case MXS_INT32: return "int32";
    case MXS_UINT32: return "uint32";
    case MXS_INT64: return "int64";
    case MXS_UINT64: return "uint64";
    case MXS_LOGICAL: return "logical";
    case MXS_CHAR: return "char";
    default: return "unknown";
    }
}

extern "C" std::int32_t MXISCHAR(mxArray* const* pm) { return (*pm)->classId == MXS_CHAR ? 1 : 0; }

extern "C" std::int32_t MXISCOMPLEX(mxArray* const* pm) { return (*pm)->complex ? 1 : 0; }

extern "C" std::int64_t MXGETNUMBEROFDIMENSIONS730(mxArray* const* pm) { return (*pm)->ndims; }

extern "C" std::int32_t MXGETNUMBEROFDIMENSIONS700(mxArray* const* pm)
{
    return static_cast<std::int32_t>((*pm)->ndims);
}

extern "C" const std::int64_t* MXGETDIMENSIONS730(mxArray* const* pm) { return (*pm)->dims; }

// 64-bit dimensions cannot be read through a 32-bit pointer, so the array holds a second list,
// dims32. Code that changes dims must change it too, or the two interfaces disagree.
extern "C" const std::int32_t* MXGETDIMENSIONS700(mxArray* const* pm) { return (*pm)->dims32; }

extern "C" std::int32_t MXGETSTRING730(mxArray* const* pm, char* str, const std::int64_t* strlen)
{
    const mxArray* array = *pm;
    // Below 1 there is no room even for the terminator, so str is left untouched.
    if (*strlen < 1) {
        return 1;
    }
    // Terminated before the class is tested, so that a refused array leaves an empty string rather
    // than the buffer's old contents.
    str[0] = '\0';
    if (array->classId != MXS_CHAR || array->unbacked) {
        return 1;
    }
    const std::uint16_t* units = static_cast<const std::uint16_t*>(array->real);
    const std::int64_t count = array->stored;
    // One place is kept for the terminator. Five characters with *strlen = 4 copy three and return
    // 1; with *strlen = 6 all five fit and the result is 0.
    const std::int64_t copied = count < *strlen - 1 ? count : *strlen - 1;
    for (std::int64_t i = 0; i < copied; ++i) {
        // Each 16-bit unit gives exactly one byte, so a surrogate pair becomes two '?'. Such
        // replacement does not count as a cut and leaves the return value alone.
        str[i] = units[i] < 128 ? static_cast<char>(units[i]) : '?';
    }
    str[copied] = '\0';
    return copied == count ? 0 : 1;
}

extern "C" std::int32_t MXGETSTRING700(mxArray* const* pm, char* str, const std::int32_t* strlen)
{
    const std::int64_t length = *strlen;
    return MXGETSTRING730(pm, str, &length);
}

extern "C" mxArray* MXCREATENUMERICARRAY730(const std::int64_t* ndim, const std::int64_t* dims,
                                            const std::int32_t* classid,
                                            const std::int32_t* complexity)
{
    const std::int32_t mxDOUBLE_CLASS = 6;
    if (*classid != mxDOUBLE_CLASS) {
        return nullptr;
    }
    return mxsCreateFull(MXS_DOUBLE, *ndim, dims, *complexity);
}

// The stand-in's 32-bit variant takes at most 64 dimensions, more than any gateway asks for.
extern "C" mxArray* MXCREATENUMERICARRAY700(const std::int32_t* ndim, const std::int32_t* dims,
                                            const std::int32_t* classid,
                                            const std::int32_t* complexity)
{
    std::int64_t wide[64];
    const std::int64_t count = *ndim;
    // Checked before the copy, which would otherwise run past the end of wide. A count of 0 passes
    // and goes on with nothing copied.
    if (count < 0 || count > 64) {
        return nullptr;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // The sign survives the widening, so a negative dimension reaches the 64-bit variant as
        // the same negative number.
        wide[i] = dims[i];
    }
    return MXCREATENUMERICARRAY730(&count, wide, classid, complexity);
}
