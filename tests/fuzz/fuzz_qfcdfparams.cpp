// A libFuzzer target for qfcdfparams' MEXFUNCTION: each fuzz input is decoded into a call
// [h, N, bound] = qfcdfparams(...) with any number of inputs (0 to 5) and outputs (0 to 4) of
// any class, shape and content (fuzz_inputs.h; the weights may be unbacked, any input a
// text), made through the stand-in libmex as the host makes it. Built with AddressSanitizer
// and UndefinedBehaviorSanitizer, so a read past an array, a use after free or undefined
// arithmetic ends the run; every call must also end in one of two ways, or the harness
// aborts:
//
//   - an answer: output slots 1 to max(nlhs, 1) hold real full 1-by-1 doubles whose bits
//     are those of QFCDFPARAMS called directly on the x, weights and tol the inputs hold,
//     and there was nothing the gateway or the routine should have refused;
//   - a qfcdfparams: error that the inputs call for, with a message that leaves the
//     function's name to the host, and no output left.
//
// Either way the inputs are unchanged, bit for bit, nothing leaks (LeakSanitizer), and the
// warning qfcdfparams:rowVector was raised exactly when the weights are a 1-by-k row with
// k > 1 and the call got past the reading of its inputs.
//
// Input encoding: a byte for the number of inputs (byte % 6), one for the number of
// outputs asked for (byte % 5), then each input as fuzz_inputs.h describes, at most 4096
// elements each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_inputs.h"
#include "mexfunction.h"
#include "qfcdfparams.h"
#include "standin.h"

extern const char* const FUZZER = "fuzz_qfcdfparams";

namespace {

using fuzz::columnsOf;
using fuzz::rowsOf;

// The errors the reading of the inputs calls for; empty when they can be read.
std::set<std::string> reading_errors(std::int32_t nlhs, const std::vector<mxArray*>& inputs)
{
    std::set<std::string> ids;
    if (inputs.size() < 3) {
        ids.insert("qfcdfparams:nargin");
    }
    if (nlhs > 3) {
        ids.insert("qfcdfparams:nargout");
    }
    for (std::size_t i = 0; i < inputs.size() && i < 3; ++i) {
        const mxArray* array = inputs[i];
        if (mxsClassOf(array) != MXS_DOUBLE || mxsIsSparse(array)) {
            ids.insert("qfcdfparams:notDouble");
        }
        if (rowsOf(array) * columnsOf(array) == 0) {
            ids.insert("qfcdfparams:empty");
        }
        if (i == 1 && rowsOf(array) > INT32_MAX) {
            ids.insert("qfcdfparams:tooManyWeights");
        }
    }
    return ids;
}

const char* refusal(std::int32_t status)
{
    switch (status) {
    case QFCDFPARAMS_TOL_RANGE: return "qfcdfparams:tol";
    case QFCDFPARAMS_NOT_FINITE: return "qfcdfparams:notFinite";
    case QFCDFPARAMS_NO_WEIGHTS: return "qfcdfparams:noWeights";
    case QFCDFPARAMS_TOL_TOO_SMALL: return "qfcdfparams:tolTooSmall";
    case QFCDFPARAMS_TOO_MANY_NODES: return "qfcdfparams:tooManyNodes";
    default: return "";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Reader in(data, size);
    const std::int32_t nrhs = in.byte() % 6;
    const std::int32_t nlhs = in.byte() % 5;

    std::vector<mxArray*> inputs;
    for (std::int32_t i = 0; i < nrhs; ++i) {
        fuzz::Decoding decoding;
        decoding.unbacked = i == 1;
        decoding.texts = true;
        decoding.elementCap = 4096;
        inputs.push_back(fuzz::decodeArray(in, decoding));
        CHECK(inputs.back() != nullptr, "the stand-in could not make input %d", i + 1);
    }

    const std::set<std::string> reading = reading_errors(nlhs, inputs);
    // What the routine makes of the inputs, when they can be read.
    double h = 0.0, N = 0.0, bound = 0.0;
    std::int32_t status = QFCDFPARAMS_OK;
    bool row = false;
    if (reading.empty()) {
        const double x = *static_cast<const double*>(mxsRealData(inputs[0]));
        const double tol = *static_cast<const double*>(mxsRealData(inputs[2]));
        const double* lambda = static_cast<const double*>(mxsRealData(inputs[1]));
        const std::int32_t m = static_cast<std::int32_t>(rowsOf(inputs[1]));
        QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda, &m, &tol);
        row = mxsNumberOfDimensions(inputs[1]) == 2 && rowsOf(inputs[1]) == 1 &&
              columnsOf(inputs[1]) > 1;
    }

    const fuzz::Call call(MEXFUNCTION, nlhs, inputs);
    mexsError warning;
    const std::int32_t warnings = mexsWarnings(&warning);
    if (call.answered()) {
        CHECK(reading.empty(), "answered a call that should raise %s", reading.begin()->c_str());
        CHECK(status == QFCDFPARAMS_OK, "answered where QFCDFPARAMS refuses (status %d)",
              static_cast<int>(status));
        const double expected[3] = {h, N, bound};
        for (std::int32_t i = 0; i < call.slots(); ++i) {
            const mxArray* p = call.output(i);
            CHECK(p != nullptr, "answered without output %d", i + 1);
            CHECK(mxsClassOf(p) == MXS_DOUBLE && !mxsIsComplex(p) && !mxsIsSparse(p) &&
                      mxsNumberOfDimensions(p) == 2 && rowsOf(p) == 1 && columnsOf(p) == 1,
                  "output %d is not a real full 1-by-1 double", i + 1);
            const double got = *static_cast<const double*>(mxsRealData(p));
            CHECK(fuzz::sameBits(got, expected[i]), "output %d is %.17g, QFCDFPARAMS gives %.17g",
                  i + 1, got, expected[i]);
        }
    } else {
        const std::string id = call.error().id;
        const bool called_for = reading.empty() ? id == refusal(status) : reading.count(id) == 1;
        CHECK(called_for, "raised \"%s\" (%s)", call.error().id, call.error().message);
        CHECK(call.error().message[0] != '\0' &&
                  std::strncmp(call.error().message, "qfcdfparams", 11) != 0,
              "the message of %s is \"%s\"", call.error().id, call.error().message);
    }
    CHECK(warnings == (row ? 1 : 0), "%d warnings for %s weights", static_cast<int>(warnings),
          row ? "a row of" : "no row of");
    if (warnings > 0) {
        CHECK(std::strcmp(warning.id, "qfcdfparams:rowVector") == 0, "the warning %s",
              warning.id);
    }
    for (mxArray* input : inputs) {
        mxsDestroyArray(input);
    }
    return 0;
}
