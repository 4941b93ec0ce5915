// mexFunction, the entry point Octave resolves in a MEX file, for the functions beyond
// qfcdf: every input and output slot handed to their MEXFUNCTION as it is.
//
// Octave passes the counts by value and the handles as arrays of pointers to its own array
// type; MEXFUNCTION takes everything by address and names the handles mxArray*. The
// handles are copied into arrays of the gateway's type, of room for more inputs and outputs
// than any of the functions takes; a call with more is refused before MEXFUNCTION runs.
#include <cstdint>

#include "octavemex.h"

#if !defined(QFCDF_MEX_NAME)
#error "QFCDF_MEX_NAME, the function's name, must be defined"
#endif

extern "C" void mexFunction(int nlhs, OctaveMxArray* plhs[], int nrhs, const OctaveMxArray* prhs[])
{
    constexpr int most_inputs = 32;
    constexpr int most_outputs = 8;
    if (nrhs > most_inputs) {
        mexErrMsgIdAndTxt(QFCDF_MEX_NAME ":nargin", "at most %d inputs are taken; there were %d.",
                          most_inputs, nrhs);
    }
    if (nlhs > most_outputs) {
        mexErrMsgIdAndTxt(QFCDF_MEX_NAME ":nargout", "at most %d outputs are given; %d were asked for.",
                          most_outputs, nlhs);
    }
    mxArray* inputs[most_inputs] = {};
    for (int i = 0; i < nrhs; ++i) {
        inputs[i] = static_cast<mxArray*>(const_cast<OctaveMxArray*>(prhs[i]));
    }
    mxArray* outputs[most_outputs] = {};

    const std::int32_t outputcount = nlhs;
    const std::int32_t inputcount = nrhs;
    MEXFUNCTION(&outputcount, outputs, &inputcount, inputs);

    const int slots = nlhs > 1 ? nlhs : 1;
    for (int i = 0; i < slots; ++i) {
        plhs[i] = outputs[i];
    }
}
