// The gateway's libmx/libmex entry points next to Octave's C MEX API, in one translation unit.
//
// Both name their array type mxArray: the gateway declares an opaque struct, Octave's mex.h
// a typedef of void. Octave's header is read with its name changed to OctaveMxArray, so
// that both sets of declarations stand side by side. The gateway's header comes first:
// its mexErrMsgIdAndTxt is the first declaration and carries [[noreturn]]; Octave's must
// then declare the same parameters, or the build fails, and the call resolves to Octave's
// definition.
#ifndef QFCDF_OCTAVE_OCTAVEMEX_H
#define QFCDF_OCTAVE_OCTAVEMEX_H

#include "mexapi.h"
#include "mexfunction.h"

#define mxArray OctaveMxArray
#include <mex.h>
#undef mxArray

#endif
