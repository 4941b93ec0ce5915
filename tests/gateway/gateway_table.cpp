// The gateway table: p = qfcdf(x, lambda, h, N) called through the stand-in host against a
// loadable MEX library, as MATLAB calls it.
//
//   gateway_table MEXFILE
//
// Each answer is compared bit for bit with IMHOFCDF called directly with the weight count
// and node count the gateway should derive from its inputs, so the table checks what the
// gateway reads and derives, not the arithmetic. Every call also checks that the output is
// a real 1-by-1 double and that no input changed, bit for bit. Every error case checks the
// identifier, that no output survives, and that the next call is answered.
//
// Prints one line per failed case and last "N passed, N failed"; exits nonzero on any
// failure. A plain program, so that it runs wherever the MEX library does (under Wine too).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "entrypoints.h"
#include "imhofcdf.h"
#include "mexhost.h"
#include "standin.h"
#include "tally.h"
#if defined(__linux__)
#include "address_space_limit.h"
#endif


namespace {

using standin::Array;
using Inputs = std::vector<Array>;

std::string show(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", value,
                  static_cast<unsigned long long>(bits));
    return text;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// IMHOFCDF with n nodes and the given weights, called directly.
double direct(double x, const std::vector<double>& lambda, double h, std::int32_t n)
{
    const double none = 0.0;
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double p = 0.0;
    IMHOFCDF(&p, &x, lambda.empty() ? &none : lambda.data(), &h, &n, &m);
    return p;
}

// Array builders. Dimensions come first, values are column-major.
Array num(double value) { return standin::scalar(value); }
Array column(const std::vector<double>& values)
{
    return standin::doubles({static_cast<std::int64_t>(values.size()), 1}, values);
}
Array dense(const std::vector<std::int64_t>& dims, const std::vector<double>& values)
{
    return standin::doubles(dims, values);
}
Array complexArray(const std::vector<std::int64_t>& dims, const std::vector<double>& real,
                   const std::vector<double>& imag)
{
    return standin::doubles(dims, real, imag);
}
Array empty(const std::vector<std::int64_t>& dims) { return standin::full(MXS_DOUBLE, dims); }

Inputs list(Array a, Array b, Array c, Array d)
{
    Inputs inputs;
    inputs.push_back(std::move(a));
    inputs.push_back(std::move(b));
    inputs.push_back(std::move(c));
    inputs.push_back(std::move(d));
    return inputs;
}

// The typical call, qfcdf(3.84, 1, 0.1, 499).
Inputs typical() { return list(num(3.84), num(1.0), num(0.1), num(499.0)); }
double typicalAnswer() { return direct(3.84, {1.0}, 0.1, 500); }

// Everything about an array that a MEX function could change.
struct Snapshot {
    std::int32_t classId;
    std::int32_t complex;
    std::int32_t sparse;
    std::vector<std::int64_t> dims;
    std::vector<unsigned char> real;
    std::vector<unsigned char> imag;
    bool operator==(const Snapshot& o) const
    {
        return classId == o.classId && complex == o.complex && sparse == o.sparse &&
               dims == o.dims && real == o.real && imag == o.imag;
    }
};

Snapshot snapshot(const mxArray* array)
{
    Snapshot s{mxsClassOf(array), mxsIsComplex(array), mxsIsSparse(array),
               standin::dimensions(array), {}, {}};
    const std::size_t bytes = static_cast<std::size_t>(mxsDataBytes(array));
    if (bytes > 0) {
        const auto* real = static_cast<const unsigned char*>(mxsRealData(array));
        s.real.assign(real, real + bytes);
        if (const auto* imag = static_cast<const unsigned char*>(mxsImagData(array))) {
            s.imag.assign(imag, imag + bytes);
        }
    }
    return s;
}

// Calls the MEX function and checks what every call must satisfy: the inputs unchanged.
mexhost::CallResult callChecked(const mexhost::MexFile& mex, std::int32_t nlhs,
                                const Inputs& inputs, std::string* problems)
{
    std::vector<mxArray*> handles;
    std::vector<Snapshot> before;
    for (const Array& input : inputs) {
        handles.push_back(input.get());
        before.push_back(snapshot(input.get()));
    }
    mexhost::CallResult result = mex.call(nlhs, handles);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!(snapshot(inputs[i].get()) == before[i])) {
            *problems += "input " + std::to_string(i + 1) + " changed; ";
        }
    }
    return result;
}

// The answer in output slot 0: a real full 1-by-1 double, bit-equal to expected.
std::string checkAnswer(const mexhost::CallResult& result, double expected)
{
    if (!result.ok) {
        return "error " + result.id + " (" + result.message + ")";
    }
    const mxArray* p = result.outputs.empty() ? nullptr : result.outputs[0].get();
    if (p == nullptr) {
        return "no output in slot 0";
    }
    if (mxsClassOf(p) != MXS_DOUBLE || mxsIsComplex(p) || mxsIsSparse(p) ||
        standin::dimensions(p) != std::vector<std::int64_t>{1, 1}) {
        return "output is not a real 1-by-1 double";
    }
    const double value = *static_cast<const double*>(mxsRealData(p));
    if (!sameBits(value, expected)) {
        return "got " + show(value) + ", expected " + show(expected);
    }
    return "";
}

void expectValue(Tally& table, const std::string& name, const mexhost::MexFile& mex,
                 const Inputs& inputs, double expected, std::int32_t nlhs = 1)
{
    std::string problems;
    const mexhost::CallResult result = callChecked(mex, nlhs, inputs, &problems);
    problems += checkAnswer(result, expected);
    table.record(name, problems);
}

// The call raises the error id, whose message names input `position` when that is not 0
// and leaves the function's name to the host (which shows "Error using qfcdf" or
// "error: qfcdf: " itself); no output survives, and the next call is answered.
void expectError(Tally& table, const std::string& name, const mexhost::MexFile& mex,
                 const Inputs& inputs, const std::string& id, int position)
{
    std::string problems;
    const mexhost::CallResult result = callChecked(mex, 1, inputs, &problems);
    if (result.ok) {
        problems += "answered instead of raising " + id;
    } else {
        if (result.id != id) {
            problems += "raised " + result.id + " instead of " + id + "; ";
        }
        const std::string naming = "input " + std::to_string(position) + " (";
        if (position != 0 && result.message.find(naming) == std::string::npos) {
            problems += "message does not name input " + std::to_string(position) + ": \"" +
                        result.message + "\"; ";
        }
        if (result.message.empty() || result.message.rfind("qfcdf", 0) == 0) {
            problems += "message \"" + result.message + "\" is empty or names the function; ";
        }
        if (!result.outputs.empty()) {
            problems += "outputs survive the error; ";
        }
        std::string after;
        const mexhost::CallResult next = callChecked(mex, 1, typical(), &after);
        after += checkAnswer(next, typicalAnswer());
        if (!after.empty()) {
            problems += "the next call fails: " + after;
        }
    }
    table.record(name, problems);
}

void nodeCounts(Tally& table, const mexhost::MexFile& mex)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // N, and the node count N rounded half away from zero plus 1; counts of 0 or less, and
    // rounded values outside the 32-bit range or at its top, mean no nodes.
    const struct {
        double N;
        std::int32_t n;
    } cases[] = {
        {0.0, 1},
        {0.5, 2},
        {-0.5, 0},
        {1.5, 3},
        {2.5, 4},
        {2.49, 3},
        {0.49999999999999994, 1},  // below one half: 0, though N + 0.5 rounds up to 1
        {-0.49999999999999994, 1},
        {-1.0, 0},
        {-1.5, -1},
        {499.0, 500},
        {-2147483648.0, -2147483647},
        {-2147483648.5, 0},  // rounds to -2^31 - 1: outside the range
        {2147483647.0, 0},   // its successor would pass 2^31 - 1
        {2147483646.5, 0},   // rounds to 2^31 - 1
        {4503599627370497.0, 0},
        {1e300, 0},
        {-1e300, 0},
        {inf, 0},
        {-inf, 0},
        {nan, 0},
    };
    const std::vector<double> lambda = {1.0, -0.5};
    for (const auto& c : cases) {
        const double expected = direct(3.84, lambda, 0.1, c.n);
        const std::string name = "N = " + show(c.N);
        // The weights and point tell n from its neighbours, so a wrong count shows.
        if (c.n > 0 && (sameBits(expected, direct(3.84, lambda, 0.1, c.n - 1)) ||
                        sameBits(expected, direct(3.84, lambda, 0.1, c.n + 1)))) {
            table.record(name, "the fixture does not tell n from n - 1 or n + 1");
            continue;
        }
        if (c.n <= 0 && !sameBits(expected, 0.5)) {
            table.record(name, "no nodes should give exactly 0.5, got " + show(expected));
            continue;
        }
        expectValue(table, name, mex, list(num(3.84), column(lambda), num(0.1), num(c.N)),
                    expected);
    }
}

void elementsRead(Tally& table, const mexhost::MexFile& mex)
{
    expectValue(table, "typical call", mex, typical(), typicalAnswer());
    expectValue(table, "weights 1-by-3 row: its first element", mex,
                list(num(3.84), dense({1, 3}, {2.0, 5.0, 7.0}), num(0.1), num(49.0)),
                direct(3.84, {2.0}, 0.1, 50));
    expectValue(table, "weights 3-by-2 matrix: its first column", mex,
                list(num(3.84), dense({3, 2}, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}), num(0.1), num(49.0)),
                direct(3.84, {1.0, 2.0, 3.0}, 0.1, 50));
    expectValue(table, "weights 2-by-2-by-2: its first column", mex,
                list(num(3.84), dense({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), num(0.1), num(49.0)),
                direct(3.84, {1.0, 2.0}, 0.1, 50));
    expectValue(table, "x, h and N arrays: their first elements", mex,
                list(dense({1, 3}, {3.84, 100.0, -100.0}), column({1.0, 0.25}),
                     dense({2, 1}, {0.1, 5.0}), dense({1, 1, 2}, {4.0, 1000.0})),
                direct(3.84, {1.0, 0.25}, 0.1, 5));
    expectValue(table, "x 2-by-2 matrix: its first element", mex,
                list(dense({2, 2}, {-1.5, 9.0, 9.0, 9.0}), column({-2.0, 1.0}), num(0.2), num(20.0)),
                direct(-1.5, {-2.0, 1.0}, 0.2, 21));
}

void emptyWeights(Tally& table, const mexhost::MexFile& mex)
{
    const double expected = direct(3.84, {}, 0.1, 500);
    const struct {
        const char* name;
        std::vector<std::int64_t> dims;
    } cases[] = {
        {"weights [] (0-by-0): no weights", {0, 0}},
        {"weights 0-by-3: no weights", {0, 3}},
        {"weights 0-by-2-by-2: no weights", {0, 2, 2}},
    };
    for (const auto& c : cases) {
        expectValue(table, c.name, mex, list(num(3.84), empty(c.dims), num(0.1), num(499.0)),
                    expected);
    }
    expectValue(table, "weights complex 0-by-0: no weights", mex,
                list(num(3.84), standin::full(MXS_DOUBLE, {0, 0}, true), num(0.1), num(499.0)),
                expected);
}

void complexInputs(Tally& table, const mexhost::MexFile& mex)
{
    expectValue(table, "complex inputs: real parts only", mex,
                list(complexArray({1, 1}, {3.84}, {7.0}),
                     complexArray({2, 1}, {1.0, 0.5}, {2.0, -1.0}),
                     complexArray({1, 1}, {0.1}, {3.0}), complexArray({1, 1}, {4.0}, {100.0})),
                direct(3.84, {1.0, 0.5}, 0.1, 5));
    expectValue(table, "complex weights matrix: real first column", mex,
                list(num(2.0), complexArray({2, 2}, {1.0, 3.0, 5.0, 7.0}, {1.0, 1.0, 1.0, 1.0}),
                     num(0.1), num(99.0)),
                direct(2.0, {1.0, 3.0}, 0.1, 100));
}

void outputsAndExtraInputs(Tally& table, const mexhost::MexFile& mex)
{
    expectValue(table, "no output requested: the output is still made", mex, typical(),
                typicalAnswer(), 0);

    Inputs five = typical();
    five.push_back(standin::full(MXS_CHAR, {1, 5}));
    expectValue(table, "a fifth input is ignored", mex, five, typicalAnswer());

    Inputs seven = typical();
    seven.push_back(standin::sparse(2, 2, {0.0, 1.0, 0.0, 0.0}));
    seven.push_back(standin::full(MXS_INT32, {1, 1}));
    seven.push_back(empty({0, 0}));
    expectValue(table, "inputs 5 to 7 of other classes are ignored", mex, seven, typicalAnswer());
}

void errors(Tally& table, const mexhost::MexFile& mex)
{
    for (std::size_t count = 0; count < 4; ++count) {
        Inputs inputs = typical();
        inputs.resize(count);
        expectError(table, std::to_string(count) + " inputs", mex, inputs, "qfcdf:nargin", 0);
    }

    const char* const positionNames[4] = {"x", "lambda", "h", "N"};
    const struct {
        const char* name;
        mxsClass classId;
    } classes[] = {
        {"single", MXS_SINGLE}, {"int32", MXS_INT32}, {"int64", MXS_INT64},
        {"uint8", MXS_UINT8},   {"logical", MXS_LOGICAL}, {"char", MXS_CHAR},
    };
    for (int position = 1; position <= 4; ++position) {
        const std::string where = std::string(" as input ") + std::to_string(position) + " (" +
                                  positionNames[position - 1] + ")";
        for (const auto& c : classes) {
            Inputs inputs = typical();
            inputs[static_cast<std::size_t>(position - 1)] = standin::full(c.classId, {1, 1});
            expectError(table, c.name + where, mex, inputs, "qfcdf:notDouble", position);
        }
        Inputs inputs = typical();
        inputs[static_cast<std::size_t>(position - 1)] = standin::sparse(1, 1, {1.0});
        expectError(table, "sparse double" + where, mex, inputs, "qfcdf:notDouble", position);
    }

    const struct {
        int position;
        std::vector<std::int64_t> dims;
    } empties[] = {
        {1, {0, 0}}, {1, {1, 0}}, {1, {0, 1}},
        {2, {3, 0}}, {2, {1, 0}}, {2, {2, 0, 5}},
#if UINTPTR_MAX > 0xFFFFFFFFu
        {2, {2147483648LL, 0}},
#endif
        {3, {0, 0}}, {3, {1, 0}}, {3, {0, 1}},
        {4, {0, 0}}, {4, {1, 0}}, {4, {0, 1}}, {4, {1, 1, 0}},
    };
    for (const auto& c : empties) {
        std::string dims;
        for (const std::int64_t d : c.dims) {
            dims += (dims.empty() ? "" : "-by-") + std::to_string(d);
        }
        Inputs inputs = typical();
        inputs[static_cast<std::size_t>(c.position - 1)] = empty(c.dims);
        expectError(table, "input " + std::to_string(c.position) + " " + dims, mex, inputs,
                    "qfcdf:empty", c.position);
    }

#if UINTPTR_MAX > 0xFFFFFFFFu
    // Row counts past the 32-bit weight count. The weights claim their rows over an address
    // range that faults on any read, so the gateway must decide from the row count alone.
    for (const std::int64_t rows : {2147483648LL, 4294967296LL, 4294967297LL}) {
        expectError(table, "weights " + std::to_string(rows) + "-by-1", mex,
                    list(num(3.84), standin::unbacked(rows, 1), num(0.1), num(-1.0)),
                    "qfcdf:tooManyWeights", 2);
    }
    // The largest count that fits goes to the kernel, whose work array of 2^31 - 1 doubles
    // (16 GiB) is then the first thing to fail when memory is short.
    Inputs largest = list(num(3.84), standin::unbacked(2147483647, 1), num(0.1), num(-1.0));
#if defined(__linux__)
    // Leave the process 1 GiB more address space than it has: the work array is refused.
    {
        AddressSpaceLimit limit(1LL << 30);
        if (limit.set()) {
            expectError(table, "weights 2147483647-by-1, work array refused", mex, largest,
                        "qfcdf:outOfMemory", 0);
        } else {
            table.record("weights 2147483647-by-1, work array refused",
                         "cannot limit the address space");
        }
    }
#endif
    // With room for it, no nodes and so no weight read, the answer is 0.5; a machine may
    // still refuse 16 GiB, untouched as they are.
    {
        std::string problems;
        const mexhost::CallResult result = callChecked(mex, 1, largest, &problems);
        if (!result.ok && result.id != "qfcdf:outOfMemory") {
            problems += "raised " + result.id + " (" + result.message + ")";
        } else if (result.ok) {
            problems += checkAnswer(result, 0.5);
        }
        table.record("weights 2147483647-by-1 are accepted", problems);
    }
#endif
}

// MEX functions of the table's own, for what the host promises whatever the library does:
// an error frees the outputs already made, its message is formatted, and calls nest.
extern "C" void RAISESAFTEROUTPUT(const std::int32_t*, mxArray** plhs, const std::int32_t*,
                                  mxArray**)
{
    const double one = 1.0;
    plhs[0] = MXCREATEDOUBLESCALAR(&one);
    mexErrMsgIdAndTxt("table:raised", "raised after %d output, %s", 1, "as asked");
}

// Answers 1 when the nested call's error came back to it as promised, else 0; with a nonzero
// first input it raises an error of its own after that.
extern "C" void NESTSACALL(const std::int32_t*, mxArray** plhs, const std::int32_t* nrhs,
                           mxArray** prhs)
{
    mexsError inner;
    mxArray* slots[1] = {nullptr};
    const std::int32_t answered = mexsCall(RAISESAFTEROUTPUT, 1, slots, 0, nullptr, &inner);
    const bool promised = answered == 0 && std::strcmp(inner.id, "table:raised") == 0 &&
                          slots[0] == nullptr;
    if (*nrhs > 0 && *MXGETPR(&prhs[0]) != 0.0) {
        mexErrMsgIdAndTxt("table:outer", "the outer error");
    }
    const double value = promised ? 1.0 : 0.0;
    plhs[0] = MXCREATEDOUBLESCALAR(&value);
}

void standInHost(Tally& table)
{
    {
        std::string problems;
        mexsError error;
        mxArray* slots[2] = {nullptr, nullptr};
        if (mexsCall(RAISESAFTEROUTPUT, 2, slots, 0, nullptr, &error) != 0) {
            problems += "the error did not come back; ";
        }
        if (std::string(error.id) != "table:raised" ||
            std::string(error.message) != "raised after 1 output, as asked") {
            problems += std::string("recorded ") + error.id + ": " + error.message + "; ";
        }
        if (slots[0] != nullptr) {
            problems += "the output made before the error was not freed";
        }
        table.record("host: an error frees the outputs made before it", problems);
    }
    for (const double raise : {0.0, 1.0}) {
        std::string problems;
        mexsError error;
        Array flag = num(raise);
        mxArray* inputs[1] = {flag.get()};
        mxArray* slots[1] = {nullptr};
        const std::int32_t answered = mexsCall(NESTSACALL, 1, slots, 1, inputs, &error);
        const Array output(slots[0]);
        if (raise == 0.0) {
            if (answered != 1 || !output || *MXGETPR(&slots[0]) != 1.0) {
                problems = "the nested error did not end the nested call alone";
            }
        } else if (answered != 0 || std::string(error.id) != "table:outer" || output) {
            problems = "the error after a nested one did not end the outer call";
        }
        table.record(raise == 0.0 ? "host: an error in a nested call"
                                  : "host: an error after a nested call",
                     problems);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gateway_table MEXFILE\n");
        return 2;
    }
    Tally table;
    standInHost(table);
    try {
        const mexhost::MexFile mex(argv[1]);
        nodeCounts(table, mex);
        elementsRead(table, mex);
        emptyWeights(table, mex);
        complexInputs(table, mex);
        outputsAndExtraInputs(table, mex);
        errors(table, mex);
    } catch (const std::exception& e) {
        table.record("the table", std::string("stopped: ") + e.what());
    }
    return table.finish();
}
