// The further libmx and libmex entry points of the gateways beyond qfcdf's
// (mex/mexentries.h), on top of Octave's C MEX API, beside libmx.cpp's. Octave's array
// handles are the gateways' handles; its mwSize is a 64-bit signed integer, the 730
// variants' size.
#include <cstdint>

#include "mexentries.h"
#include "octavemex.h"

static_assert(sizeof(mwSize) == sizeof(std::int64_t), "Octave's mwSize is the 730 size");

extern "C" const char* MXGETCLASSNAME(mxArray* const* pm)
{
    return mxGetClassName(*pm);
}

extern "C" std::int32_t MXISCHAR(mxArray* const* pm)
{
    return mxIsChar(*pm) ? 1 : 0;
}

extern "C" std::int32_t MXISCOMPLEX(mxArray* const* pm)
{
    return mxIsComplex(*pm) ? 1 : 0;
}

extern "C" std::int64_t MXGETNUMBEROFDIMENSIONS730(mxArray* const* pm)
{
    return static_cast<std::int64_t>(mxGetNumberOfDimensions(*pm));
}

extern "C" const std::int64_t* MXGETDIMENSIONS730(mxArray* const* pm)
{
    return reinterpret_cast<const std::int64_t*>(mxGetDimensions(*pm));
}

// Octave's mxGetString returns 1 when the text was cut or the array is not char, as
// MATLAB's does; a length outside int's range is cut to it.
extern "C" std::int32_t MXGETSTRING730(mxArray* const* pm, char* str, const std::int64_t* strlen)
{
    const std::int64_t length = *strlen < 0 ? 0 : (*strlen > INT32_MAX ? INT32_MAX : *strlen);
    return mxGetString(*pm, str, static_cast<mwSize>(length)) == 0 ? 0 : 1;
}

// Double arrays only, as the gateways make; null otherwise.
extern "C" mxArray* MXCREATENUMERICARRAY730(const std::int64_t* ndim, const std::int64_t* dims,
                                            const std::int32_t* classid,
                                            const std::int32_t* complexity)
{
    if (*classid != MX_DOUBLE_CLASS) {
        return nullptr;
    }
    return static_cast<mxArray*>(
        mxCreateNumericArray(static_cast<mwSize>(*ndim), reinterpret_cast<const mwSize*>(dims),
                             mxDOUBLE_CLASS, *complexity == MX_REAL ? mxREAL : mxCOMPLEX));
}
