// A libFuzzer target for gchi2cdf's MEXFUNCTION: each fuzz input is decoded into a call
// [p, err] = gchi2cdf(...) with any number of inputs of any class, shape and content, texts
// among them, made through the stand-in libmex (mexsCall) as the host makes it. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer, so a read past an array, a use after free
// or undefined arithmetic ends the run; every call must also end in one of two ways, or the
// harness aborts:
//
//   - an answer, to a call the inputs allow: p (and err, when two outputs are asked for) in
//     its slot, a real full double array of x's dimensions, holding the bits that GCHI2CDF
//     called directly gives for the law and options the inputs describe (defaults for what
//     is left out or given as [], a scalar k or lambda for every term); no other slot
//     filled; the warning gchi2cdf:accuracy once exactly when GCHI2CDF says a tolerance is
//     unmet and err is not asked for, and no warning otherwise; p is in [0, 1] (at most 0
//     with 'log') and err is at least 0, both NaN exactly where x is NaN;
//   - a gchi2cdf: error: its identifier is one the inputs call for (or gchi2cdf:outOfMemory
//     exactly when GCHI2CDF called directly says so), its message is a text that leaves the
//     function's name to the host (it does not begin with "gchi2cdf"), and no output
//     survives.
//
// Either way the inputs are unchanged, bit for bit, and nothing leaks (LeakSanitizer).
//
// What the inputs call for is read from gchi2cdf's help (matlab/gchi2cdf.m), not from the
// gateway: the errors of every input that breaks a rule, in any order, since which of them
// the gateway raises first is its own affair; options read from the first text on (or the
// seventh input), left to right, up to the first one that cannot be read.
//
// Input encoding (the arrays as fuzz_inputs.h decodes them). Bytes are read in order; past
// the end every byte reads as 0.
//
//   byte      number of inputs (nrhs) = byte % 13
//   byte      number of outputs asked for (nlhs) = byte % 4
//   then each input, an array of at most ELEMENT_CAP elements, or a text; the unbacked
//   flag anywhere but in x, where the gateway must refuse the array from its size alone
//   (the weights, k, lambda, s and offset cannot have 2^31 elements, nor can a tolerance
//   be such an array). In x the flag is ignored: the gateway reads every element of x.
//   An input of more than WORK_CAP points times weights is rejected before any call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_inputs.h"
#include "gchi2cdf.h"
#include "mexfunction.h"
#include "standin.h"

const char* const FUZZER = "fuzz_gchi2cdf";

namespace {

using namespace fuzz;

// At most this many elements in an input, so that a call stays fast.
constexpr std::int64_t ELEMENT_CAP = 300;

// At most this many points times weights (an input of the weights refused from its size
// alone counts as one): GCHI2CDF may take up to 20000 nodes a point, so that a call of 300
// points of 300 terms each could run for minutes under the sanitizers. Such inputs are
// rejected (left out of the corpus); a point's work is the same alone as among others.
constexpr std::int64_t WORK_CAP = 600;

// The longest option name a call may give ('upper', 'RelTol' ...) is far shorter; a text
// longer than this is refused as a whole.
constexpr std::int64_t LONGEST_OPTION = 15;

bool finite(double v) { return v - v == 0.0; }

std::int64_t elementsOf(const mxArray* a) { return rowsOf(a) * columnsOf(a); }

const double* dataOf(const mxArray* a) { return static_cast<const double*>(mxsRealData(a)); }

// A full real double array; otherwise the error it calls for, and false.
bool realDouble(const mxArray* a, std::set<std::string>& errors)
{
    if (mxsClassOf(a) != MXS_DOUBLE || mxsIsSparse(a) != 0) {
        errors.insert("gchi2cdf:notDouble");
        return false;
    }
    if (mxsIsComplex(a) != 0) {
        errors.insert("gchi2cdf:complex");
        return false;
    }
    return true;
}

// A row, a column or empty.
bool vectorShape(const mxArray* a)
{
    return rowsOf(a) == 1 || columnsOf(a) == 1 || elementsOf(a) == 0;
}

// The text of a char array as an option name: its characters in order (column-major), in
// lower case; characters outside 7-bit ASCII, and NUL, match no letter of a name.
std::string optionText(const mxArray* a)
{
    std::string text;
    const auto* units = static_cast<const std::uint16_t*>(mxsRealData(a));
    for (std::int64_t i = 0; i < elementsOf(a); ++i) {
        const std::uint16_t u = units[i];
        text += u >= 'A' && u <= 'Z' ? static_cast<char>(u - 'A' + 'a')
                                     : u > 0 && u < 128 ? static_cast<char>(u) : '?';
    }
    return text;
}

// What the inputs call for: the errors, and when there are none the law and options as
// GCHI2CDF takes them.
struct Reading {
    std::set<std::string> errors;
    const double* x = nullptr;
    std::int64_t count = 0;
    std::vector<double> w, k{1.0}, lambda{0.0};
    double s = 0.0, offset = 0.0;
    std::int32_t options = 0;
    double reltol = 1e-12, abstol = 0.0;
};

// Input index + 1 among the positional ones (k, lambda, s or offset) when it is given, not
// [], and a full real double array; null when it is left out or [] (its default stands) or
// refused for its class.
const mxArray* given(const std::vector<mxArray*>& inputs, std::size_t index,
                     std::size_t positional, std::set<std::string>& errors)
{
    if (index >= positional) {
        return nullptr;
    }
    const mxArray* a = inputs[index];
    if (mxsClassOf(a) == MXS_DOUBLE && elementsOf(a) == 0) {
        return nullptr;
    }
    return realDouble(a, errors) ? a : nullptr;
}

// k or lambda (input index + 1): left out or [] (the default stays in values), or a vector of
// one element or of one per weight (m of them, when the weights could be read), every
// element finite and allowed by the rule.
void perTerm(const std::vector<mxArray*>& inputs, std::size_t index, std::size_t positional,
             bool weightsRead, std::size_t m, const char* rule, bool (*allowed)(double),
             std::vector<double>& values, std::set<std::string>& errors)
{
    const mxArray* a = given(inputs, index, positional, errors);
    if (a == nullptr) {
        return;
    }
    if (!vectorShape(a)) {
        errors.insert("gchi2cdf:notVector");
        return;
    }
    const std::int64_t n = elementsOf(a);
    if (weightsRead && n != 1 && n != static_cast<std::int64_t>(m)) {
        errors.insert("gchi2cdf:lengthMismatch");
        return;
    }
    if (mxsIsUnbacked(a) != 0) {
        return;  // as long as the weights, which were refused
    }
    values.assign(dataOf(a), dataOf(a) + n);
    for (const double v : values) {
        if (!finite(v)) {
            errors.insert("gchi2cdf:notFinite");
        } else if (!allowed(v)) {
            errors.insert(rule);
        }
    }
}

// s or offset (input index + 1): left out, [], or a finite scalar.
void scalarInput(const std::vector<mxArray*>& inputs, std::size_t index, std::size_t positional,
                 double& value, std::set<std::string>& errors)
{
    const mxArray* a = given(inputs, index, positional, errors);
    if (a == nullptr) {
        return;
    }
    if (elementsOf(a) != 1) {
        errors.insert("gchi2cdf:notScalar");
        return;
    }
    value = dataOf(a)[0];
    if (!finite(value)) {
        errors.insert("gchi2cdf:notFinite");
    }
}

Reading read(const std::vector<mxArray*>& inputs, std::int32_t nlhs)
{
    Reading r;
    std::set<std::string>& errors = r.errors;
    if (nlhs > 2) {
        errors.insert("gchi2cdf:nargout");
    }
    const std::size_t nrhs = inputs.size();
    if (nrhs < 2) {
        errors.insert("gchi2cdf:nargin");
        return r;
    }
    // The inputs before the first text, at most six, are x, w, k, lambda, s and offset.
    std::size_t positional = 0;
    while (positional < nrhs && positional < 6 && mxsClassOf(inputs[positional]) != MXS_CHAR) {
        ++positional;
    }
    if (positional < 2) {
        errors.insert("gchi2cdf:notDouble");  // x or w is a text
        return r;
    }

    if (realDouble(inputs[0], errors)) {
        r.x = dataOf(inputs[0]);
        r.count = elementsOf(inputs[0]);
    }

    bool weightsRead = false;
    const mxArray* w = inputs[1];
    if (realDouble(w, errors)) {
        if (!vectorShape(w)) {
            errors.insert("gchi2cdf:notVector");
        } else if (elementsOf(w) > INT32_MAX) {
            errors.insert("gchi2cdf:tooManyTerms");
        } else {
            r.w.assign(dataOf(w), dataOf(w) + elementsOf(w));
            weightsRead = true;
            for (const double v : r.w) {
                if (!finite(v)) {
                    errors.insert("gchi2cdf:notFinite");
                }
            }
        }
    }

    perTerm(inputs, 2, positional, weightsRead, r.w.size(), "gchi2cdf:degreesOfFreedom",
            [](double v) { return v > 0.0 && v <= 1e280; }, r.k, errors);
    perTerm(inputs, 3, positional, weightsRead, r.w.size(), "gchi2cdf:nonCentrality",
            [](double v) { return v >= 0.0 && v <= 1e280; }, r.lambda, errors);
    scalarInput(inputs, 4, positional, r.s, errors);
    if (r.s < 0.0) {
        errors.insert("gchi2cdf:scale");
    }
    scalarInput(inputs, 5, positional, r.offset, errors);

    // The options, left to right, up to the first that cannot be read.
    bool upper = false, logarithm = false;
    for (std::size_t i = positional; i < nrhs; ++i) {
        const mxArray* a = inputs[i];
        if (mxsClassOf(a) != MXS_CHAR || elementsOf(a) > LONGEST_OPTION) {
            errors.insert("gchi2cdf:option");
            return r;
        }
        const std::string name = optionText(a);
        if (name == "upper") {
            upper = true;
        } else if (name == "log") {
            logarithm = true;
        } else if (name == "reltol" || name == "abstol") {
            if (i + 1 >= nrhs) {
                errors.insert("gchi2cdf:option");
                return r;
            }
            const mxArray* value = inputs[++i];
            if (!realDouble(value, errors)) {
                return r;
            }
            const double v = elementsOf(value) == 1 ? dataOf(value)[0] : nan;
            if (!(v >= 0.0 && v < 1.0)) {
                errors.insert("gchi2cdf:tolerance");
                return r;
            }
            (name == "reltol" ? r.reltol : r.abstol) = v;
        } else {
            errors.insert("gchi2cdf:option");
            return r;
        }
    }
    if (logarithm ? r.reltol == 0.0 : r.reltol == 0.0 && r.abstol == 0.0) {
        errors.insert("gchi2cdf:tolerance");
    }
    r.options = (upper ? GCHI2_UPPER : 0) + (logarithm ? GCHI2_LOG : 0);
    return r;
}

// GCHI2CDF called directly on what the inputs describe.
struct Direct {
    std::vector<double> p, err;
    std::int32_t status = GCHI2_OK;
};

Direct direct(const Reading& r)
{
    Direct d;
    d.p.assign(static_cast<std::size_t>(r.count), 0.0);
    d.err.assign(static_cast<std::size_t>(r.count), 0.0);
    const std::int32_t m = static_cast<std::int32_t>(r.w.size());
    const std::int32_t kcount = static_cast<std::int32_t>(r.k.size());
    const std::int32_t lambdacount = static_cast<std::int32_t>(r.lambda.size());
    GCHI2CDF(d.p.data(), d.err.data(), &d.status, r.x, &r.count, r.w.data(), &m, r.k.data(),
             &kcount, r.lambda.data(), &lambdacount, &r.s, &r.offset, &r.options, &r.reltol,
             &r.abstol);
    return d;
}

// An output of the call: a real full double array of x's dimensions with the given bits.
void checkOutput(const mxArray* out, const mxArray* x, const std::vector<double>& want,
                 const char* name)
{
    CHECK(out != nullptr, "answered without %s", name);
    CHECK(mxsClassOf(out) == MXS_DOUBLE && mxsIsComplex(out) == 0 && mxsIsSparse(out) == 0 &&
              standin::dimensions(out) == standin::dimensions(x),
          "%s is not a real full double array of x's dimensions", name);
    const double* got = dataOf(out);
    for (std::size_t i = 0; i < want.size(); ++i) {
        CHECK(sameBits(got[i], want[i]), "%s(%zu) is %.17g, GCHI2CDF gives %.17g", name, i + 1,
              got[i], want[i]);
    }
}

// A message in the style of every text: something to say, and not the function's name
// first.
void checkMessage(const mexsError& e)
{
    CHECK(e.message[0] != '\0' && std::strncmp(e.message, "gchi2cdf", 8) != 0,
          "the message of %s is \"%s\"", e.id, e.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    const std::int32_t nrhs = in.byte() % 13;
    const std::int32_t nlhs = in.byte() % 4;

    std::vector<mxArray*> inputs;
    for (std::int32_t i = 0; i < nrhs; ++i) {
        Decoding decoding;
        decoding.unbacked = i > 0;
        decoding.texts = true;
        decoding.elementCap = ELEMENT_CAP;
        inputs.push_back(decodeArray(in, decoding));
        CHECK(inputs.back() != nullptr, "the stand-in could not make input %d", i + 1);
    }

    if (nrhs >= 2) {
        const std::int64_t weights = elementsOf(inputs[1]);
        if (elementsOf(inputs[0]) * (weights > 1 && weights <= ELEMENT_CAP ? weights : 1) >
            WORK_CAP) {
            for (mxArray* input : inputs) {
                mxsDestroyArray(input);
            }
            return -1;
        }
    }

    const Reading reading = read(inputs, nlhs);
    const bool allowed = reading.errors.empty();
    Direct want;
    if (allowed && reading.count > 0) {
        want = direct(reading);
    }
    {
        const Call call(MEXFUNCTION, nlhs, inputs);
        mexsError warning;
        const std::int32_t warnings = mexsWarnings(&warning);
        if (call.answered()) {
            CHECK(allowed, "answered a call that should raise %s", reading.errors.begin()->c_str());
            CHECK(want.status != GCHI2_NO_MEMORY, "answered where GCHI2CDF had no memory");
            checkOutput(call.output(0), inputs[0], want.p, "p");
            if (nlhs == 2) {
                checkOutput(call.output(1), inputs[0], want.err, "err");
            }
            for (std::int32_t i = nlhs > 1 ? nlhs : 1; i < call.slots(); ++i) {
                CHECK(call.output(i) == nullptr, "output slot %d was filled", i);
            }
            const std::int32_t warned = want.status == GCHI2_TOLERANCE_UNMET && nlhs < 2 ? 1 : 0;
            CHECK(warnings == warned, "%d warnings (the last %s), want %d", warnings, warning.id,
                  warned);
            if (warnings > 0) {
                CHECK(std::strcmp(warning.id, "gchi2cdf:accuracy") == 0, "warned %s", warning.id);
                checkMessage(warning);
            }
            const bool logarithm = (reading.options & GCHI2_LOG) != 0;
            for (std::size_t i = 0; i < want.p.size(); ++i) {
                const double p = want.p[i];
                const bool nan_x = reading.x[i] != reading.x[i];
                CHECK(nan_x ? p != p : (logarithm ? p <= 0.0 : p >= 0.0 && p <= 1.0),
                      "p(%zu) = %.17g at x = %.17g", i + 1, p, reading.x[i]);
                CHECK(nan_x ? want.err[i] != want.err[i] : want.err[i] >= 0.0,
                      "err(%zu) = %.17g at x = %.17g", i + 1, want.err[i], reading.x[i]);
            }
        } else {
            const mexsError& error = call.error();
            const bool noMemory = want.status == GCHI2_NO_MEMORY &&
                                  std::strcmp(error.id, "gchi2cdf:outOfMemory") == 0;
            CHECK(reading.errors.count(error.id) == 1 || noMemory, "raised \"%s\" (%s)",
                  error.id, error.message);
            checkMessage(error);
        }
    }

    for (mxArray* input : inputs) {
        mxsDestroyArray(input);
    }
    return 0;
}
