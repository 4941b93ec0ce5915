// A libFuzzer target for MEXFUNCTION: each fuzz input is decoded into a call
// p = qfcdf(...) with any number of inputs of any class, shape and content, made through the
// stand-in libmex (mexsCall) as the host makes it. Built with AddressSanitizer and
// UndefinedBehaviorSanitizer, so a read past an array, a use after free or undefined
// arithmetic ends the run; every call must also end in one of two ways, or the harness aborts:
//
//   - an answer: output slot 0 holds a real full 1-by-1 double whose bits are those of
//     IMHOFCDF called directly with the weight and node counts the inputs call for, no
//     other slot is filled, and there was nothing the gateway should have refused;
//   - a qfcdf: error: its identifier is one the inputs call for, its message is a text
//     that leaves the function's name to the host (it does not begin with "qfcdf"), and
//     no output survives.
//
// Either way the inputs are unchanged, bit for bit, and nothing leaks (LeakSanitizer).
//
// Input encoding (the arrays as fuzz_inputs.h decodes them). Bytes are read in order; past
// the end every byte reads as 0.
//
//   byte      number of inputs (nrhs) = byte % 8
//   byte      number of outputs asked for (nlhs) = byte % 3
//   then each input, an array; the unbacked flag only in the second input (the weights),
//   which the gateway must refuse from its row count alone (2^31 rows or more cannot be
//   allocated here). At other positions the gateway may read the first element, which
//   such an array does not have, so the flag is ignored there. No texts, no element cap.
//
// The one thing the harness changes in what it decodes: a fourth input whose first element
// would give more than NODE_CAP nodes is given NODE_CAP nodes instead, so that a call stays
// well under a millisecond. Values that give no nodes (2^31 - 1 and above, infinities, NaN)
// are left as they are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "entrypoints.h"
#include "fuzz_inputs.h"
#include "imhofcdf.h"
#include "mexfunction.h"
#include "standin.h"

const char* const FUZZER = "fuzz_mexfunction";

namespace {

using namespace fuzz;

constexpr std::int32_t NODE_CAP = 500;

bool readableDouble(const mxArray* array)
{
    return mxsClassOf(array) == MXS_DOUBLE && !mxsIsSparse(array) &&
           rowsOf(array) * columnsOf(array) > 0;
}

// The node count a fourth input's first element calls for: that value rounded to the nearest
// whole number, halves away from zero, plus 1, when the rounded value lies in
// [-2^31, 2^31 - 2]; none otherwise.
std::int32_t nodeCount(double N)
{
    const double rounded = std::round(N);
    if (rounded >= -2147483648.0 && rounded <= 2147483646.0) {
        return static_cast<std::int32_t>(rounded) + 1;
    }
    return 0;
}

// The errors the inputs call for; empty when the call must be answered.
std::set<std::string> expectedErrors(const std::vector<mxArray*>& inputs)
{
    std::set<std::string> ids;
    if (inputs.size() < 4) {
        ids.insert("qfcdf:nargin");
    }
    for (std::size_t i = 0; i < inputs.size() && i < 4; ++i) {
        const mxArray* array = inputs[i];
        if (mxsClassOf(array) != MXS_DOUBLE || mxsIsSparse(array)) {
            ids.insert("qfcdf:notDouble");
        }
        const std::int64_t rows = rowsOf(array);
        const std::int64_t columns = columnsOf(array);
        if (i == 1 ? (rows > 0 && columns == 0) : (rows == 0 || columns == 0)) {
            ids.insert("qfcdf:empty");
        }
        if (i == 1 && rows > INT32_MAX) {
            ids.insert("qfcdf:tooManyWeights");
        }
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    const std::int32_t nrhs = in.byte() % 8;
    const std::int32_t nlhs = in.byte() % 3;

    std::vector<mxArray*> inputs;
    for (std::int32_t i = 0; i < nrhs; ++i) {
        Decoding decoding;
        decoding.unbacked = i == 1;
        inputs.push_back(decodeArray(in, decoding));
        CHECK(inputs.back() != nullptr, "the stand-in could not make input %d", i + 1);
    }

    // The node cap, applied to the value the gateway reads.
    if (nrhs >= 4 && readableDouble(inputs[3])) {
        double* N = static_cast<double*>(mxsRealData(inputs[3]));
        if (*N > NODE_CAP && *N < 2147483646.5) {
            *N = NODE_CAP;
        }
    }

    const std::set<std::string> errors = expectedErrors(inputs);
    {
        const Call call(MEXFUNCTION, nlhs, inputs);
        if (call.answered()) {
            CHECK(errors.empty(), "answered a call that should raise %s", errors.begin()->c_str());
            const mxArray* p = call.output(0);
            CHECK(p != nullptr, "answered without an output in slot 0");
            CHECK(mxsClassOf(p) == MXS_DOUBLE && !mxsIsComplex(p) && !mxsIsSparse(p) &&
                      mxsNumberOfDimensions(p) == 2 && rowsOf(p) == 1 && columnsOf(p) == 1 &&
                      mxsRealData(p) != nullptr,
                  "the output is not a real full 1-by-1 double");
            for (std::int32_t i = 1; i < call.slots(); ++i) {
                CHECK(call.output(i) == nullptr, "output slot %d was filled", i);
            }

            const double x = *static_cast<const double*>(mxsRealData(inputs[0]));
            const double h = *static_cast<const double*>(mxsRealData(inputs[2]));
            const double N = *static_cast<const double*>(mxsRealData(inputs[3]));
            const std::int32_t n = nodeCount(N);
            const std::int32_t m = static_cast<std::int32_t>(rowsOf(inputs[1]));
            const double none = 0.0;
            const double* lambda =
                m > 0 ? static_cast<const double*>(mxsRealData(inputs[1])) : &none;
            double expected = 0.0;
            IMHOFCDF(&expected, &x, lambda, &h, &n, &m);
            const double got = *static_cast<const double*>(mxsRealData(p));
            CHECK(sameBits(got, expected),
                  "answered %.17g, the kernel gives %.17g (m = %d, n = %d)", got, expected, m, n);
        } else {
            const mexsError& error = call.error();
            CHECK(errors.count(error.id) == 1, "raised \"%s\" (%s)", error.id, error.message);
            CHECK(error.message[0] != '\0' && std::strncmp(error.message, "qfcdf", 5) != 0,
                  "the message of %s is \"%s\"", error.id, error.message);
        }
    }

    for (mxArray* input : inputs) {
        mxsDestroyArray(input);
    }
    return 0;
}
