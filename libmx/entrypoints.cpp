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
    std::int64_t columns = 1;
    for (std::int64_t i = 1; i < array->ndims; ++i) {
        columns *= array->dims[i];  // cannot overflow: the array was made with this product
    }
    return columns;
}

extern "C" std::int32_t MXGETM700(mxArray* const* pm)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(MXGETM730(pm)));
}

extern "C" std::int32_t MXGETN700(mxArray* const* pm)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(MXGETN730(pm)));
}

extern "C" void MXCOPYPTRTOREAL8730(double* const* px, double* y, const std::int64_t* n)
{
    const double* source = *px;
    for (std::int64_t i = 0; i < *n; ++i) {
        y[i] = source[i];
    }
}

extern "C" void MXCOPYPTRTOREAL8700(double* const* px, double* y, const std::int32_t* n)
{
    const std::int64_t count = *n;
    MXCOPYPTRTOREAL8730(px, y, &count);
}

extern "C" mxArray* MXCREATEDOUBLESCALAR(const double* value)
{
    const std::int64_t dims[2] = {1, 1};
    mxArray* array = mxsCreateFull(MXS_DOUBLE, 2, dims, 0);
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
