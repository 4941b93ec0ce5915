// The libmx entry points the gateway calls, on top of Octave's C MEX API. Octave's array
// handles are the gateway's handles: each routine passes the handle at the given address
// straight to Octave.
#include <cstdint>

#include "octavemex.h"

extern "C" double* MXGETPR(mxArray* const* pm)
{
    return mxGetPr(*pm);
}

extern "C" mxArray* MXCREATEDOUBLESCALAR(const double* value)
{
    return static_cast<mxArray*>(mxCreateDoubleScalar(*value));
}

extern "C" std::int32_t MXISDOUBLE(mxArray* const* pm)
{
    return mxIsDouble(*pm) ? 1 : 0;
}

extern "C" std::int32_t MXISSPARSE(mxArray* const* pm)
{
    return mxIsSparse(*pm) ? 1 : 0;
}

extern "C" const char* MXGETCLASSNAME(mxArray* const* pm)
{
    return mxGetClassName(*pm);
}

extern "C" std::int64_t MXGETM730(mxArray* const* pm)
{
    return static_cast<std::int64_t>(mxGetM(*pm));
}

// Octave's mxGetN, like MATLAB's, is the product of the dimensions after the first.
extern "C" std::int64_t MXGETN730(mxArray* const* pm)
{
    return static_cast<std::int64_t>(mxGetN(*pm));
}

// Octave's C API has no mxCopyPtrToReal8 (a Fortran routine in MATLAB): copy *n doubles
// from *px to y here. A count below 1 copies nothing.
extern "C" void MXCOPYPTRTOREAL8730(double* const* px, double* y, const std::int64_t* n)
{
    const double* const source = *px;
    for (std::int64_t i = 0; i < *n; ++i) {
        y[i] = source[i];
    }
}
