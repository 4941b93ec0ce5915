// mexFunction, the entry point Octave resolves in a MEX file, for p = qfcdf(x, lambda, h, N).
#include <cstdint>

#include "octavemex.h"

// Octave passes the counts by value and the handles as arrays of pointers to its own array
// type; MEXFUNCTION takes everything by address and names the handles mxArray*. The
// handles are copied into arrays of the gateway's type: the inputs MEXFUNCTION can read
// (it reads the first four and ignores the rest, so at most four are passed on, with
// their count) and the single output slot it writes, which Octave always provides.
extern "C" void mexFunction(int nlhs, OctaveMxArray* plhs[], int nrhs, const OctaveMxArray* prhs[])
{
    mxArray* inputs[4] = {nullptr, nullptr, nullptr, nullptr};
    const int passed = nrhs < 4 ? nrhs : 4;
    for (int i = 0; i < passed; ++i) {
        inputs[i] = static_cast<mxArray*>(const_cast<OctaveMxArray*>(prhs[i]));
    }
    mxArray* outputs[1] = {nullptr};

    const std::int32_t outputcount = nlhs;
    const std::int32_t inputcount = passed;
    MEXFUNCTION(&outputcount, outputs, &inputcount, inputs);

    plhs[0] = outputs[0];
}
