// The table of qfcdfparams' MEX library: [h, N, bound] = qfcdfparams(x, lambda, tol) called
// through the stand-in host, as MATLAB calls it.
//
//   params_table MEXFILE
//
// Each answer is compared bit for bit with QFCDFPARAMS called directly with the x, weights
// and tol the gateway should read from its inputs, so the table checks what the gateway
// reads and derives, not the rule. Every call also checks that the outputs are real 1-by-1
// doubles, that there are as many as asked (one when none is), and that no input changed.
// Every error case checks the identifier, that the text names the input and not the
// function, that no output survives and that the next call is answered; the row of weights
// checks its warning. Last, the library is loaded, called and freed 1000 times.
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

#include "mexhost.h"
#include "qfcdfparams.h"
#include "standin.h"
#include "tally.h"

namespace {

using standin::Array;
using Inputs = std::vector<Array>;

// Infinity and NaN serve as refused inputs in errors(); nan is also what output() returns for a
// slot it cannot read.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Compares representations, not values: 0.0 and -0.0 count as different, and two NaNs with the
// same bits count as equal, neither of which == would give.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Array num(double value) { return standin::scalar(value); }
// The weights go in as an m-by-1 array, so four values make a 4-by-1 input.
Array column(const std::vector<double>& values)
{
    return standin::doubles({static_cast<std::int64_t>(values.size()), 1}, values);
}
// Values are in column-major order: dims {3, 2} with {1.0, -0.6, 2.0, 9.0, 9.0, 9.0} has 1.0,
// -0.6, 2.0 as its first column.
Array dense(const std::vector<std::int64_t>& dims, const std::vector<double>& values)
{
    return standin::doubles(dims, values);
}
Array empty(const std::vector<std::int64_t>& dims) { return standin::full(MXS_DOUBLE, dims); }

// Builds the inputs by moving each argument into the vector; a braced vector initializer would
// copy its elements instead. The comma fold runs left to right, so the arguments keep their
// positions as inputs 1, 2, 3, and list() with no arguments gives a call with no inputs.
template <class... Arrays>
Inputs list(Arrays... arrays)
{
    Inputs inputs;
    (inputs.push_back(std::move(arrays)), ...);
    return inputs;
}

// The reference results, in the order in which the MEX function returns its outputs.
struct Expected {
    double h, N, bound;
};

// Gets the reference by calling the routine in this process, past the gateway. The status is not
// handed on, so callers compare the three doubles alone.
Expected direct(double x, const std::vector<double>& lambda, double tol)
{
    Expected e;
    std::int32_t status;
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    QFCDFPARAMS(&e.h, &e.N, &e.bound, &status, &x, lambda.data(), &m, &tol);
    return e;
}

// Everything about an array that a MEX function could change.
std::vector<unsigned char> snapshot(const mxArray* array)
{
    std::vector<unsigned char> s;
    // Dimensions go in first, so a reshape that leaves the data alone still shows. For a
    // two-dimensional array they take 16 bytes and the three flags after them 3, so the data
    // starts at byte 19.
    const std::vector<std::int64_t> dims = standin::dimensions(array);
    const auto* d = reinterpret_cast<const unsigned char*>(dims.data());
    s.insert(s.end(), d, d + dims.size() * sizeof(std::int64_t));
    s.push_back(static_cast<unsigned char>(mxsClassOf(array)));
    s.push_back(static_cast<unsigned char>(mxsIsComplex(array)));
    s.push_back(static_cast<unsigned char>(mxsIsSparse(array)));
    const std::size_t bytes = static_cast<std::size_t>(mxsDataBytes(array));
    // An array without data bytes is described by its dimensions and flags alone, and its data
    // pointers are not touched.
    if (bytes > 0) {
        const auto* real = static_cast<const unsigned char*>(mxsRealData(array));
        s.insert(s.end(), real, real + bytes);
        // A null imaginary pointer means there is no such part to copy; otherwise it has as many
        // bytes as the real part.
        if (const auto* imag = static_cast<const unsigned char*>(mxsImagData(array))) {
            s.insert(s.end(), imag, imag + bytes);
        }
    }
    return s;
}

// Calls the MEX function; the inputs must come back unchanged, and the warnings raised
// during the call are counted.
mexhost::CallResult call(const mexhost::MexFile& mex, std::int32_t nlhs, const Inputs& inputs,
                         std::string* problems, std::int32_t* warnings, mexsError* warning)
{
    // The handles are borrowed: the Arrays in inputs keep ownership and must outlive the call.
    // Each snapshot has to be taken before the call, while the input is still as the case built
    // it.
    std::vector<mxArray*> handles;
    std::vector<std::vector<unsigned char>> before;
    for (const Array& input : inputs) {
        handles.push_back(input.get());
        before.push_back(snapshot(input.get()));
    }
    mexhost::CallResult result = mex.call(nlhs, handles);
    *warnings = mexsWarnings(warning);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (snapshot(inputs[i].get()) != before[i]) {
            *problems += "input " + std::to_string(i + 1) + " changed; ";
        }
    }
    return result;
}

// Reads one output after checking its kind. A missing slot, a null array or a wrong class,
// complexity, storage or shape adds a problem and gives nan, so the caller can go on to the next
// slot. The null test comes first because the later ones use the pointer.
double output(const mexhost::CallResult& result, std::size_t slot, std::string* problems)
{
    const mxArray* p = slot < result.outputs.size() ? result.outputs[slot].get() : nullptr;
    if (p == nullptr || mxsClassOf(p) != MXS_DOUBLE || mxsIsComplex(p) != 0 ||
        mxsIsSparse(p) != 0 || standin::dimensions(p) != std::vector<std::int64_t>{1, 1}) {
        *problems += "output " + std::to_string(slot + 1) + " is not a real 1-by-1 double; ";
        return nan;
    }
    return *static_cast<const double*>(mxsRealData(p));
}

// The call answers with outputs bit for bit those of QFCDFPARAMS on what it should read,
// as many as asked, with `warnings` rowVector warnings.
void expect_answer(Tally& table, const std::string& name, const mexhost::MexFile& mex,
                   std::int32_t nlhs, const Inputs& inputs, double x,
                   const std::vector<double>& lambda, double tol, std::int32_t warned = 0)
{
    std::string problems;
    std::int32_t warnings;
    mexsError warning;
    const mexhost::CallResult result = call(mex, nlhs, inputs, &problems, &warnings, &warning);
    // After an error there are no outputs to compare, so the case is recorded here with the
    // identifier and text as its problem.
    if (!result.ok) {
        table.record(name, "error " + result.id + " (" + result.message + ")");
        return;
    }
    // The reference comes from the separate x, lambda and tol, not from inputs; that is how a case
    // states which elements the gateway should pick.
    const Expected e = direct(x, lambda, tol);
    const double expected[3] = {e.h, e.N, e.bound};
    // As in MATLAB, a call that asks for nothing still yields one answer: nlhs 0 and 1 both expect
    // one slot, nlhs 3 expects three.
    const std::size_t slots = nlhs > 1 ? static_cast<std::size_t>(nlhs) : 1;
    if (result.outputs.size() != slots) {
        problems += std::to_string(result.outputs.size()) + " output slots; ";
    }
    // The bound of 3 keeps the index inside expected. Too few slots are handled by output(), which
    // reports the missing one.
    for (std::size_t i = 0; i < slots && i < 3; ++i) {
        const double value = output(result, i, &problems);
        if (!same_bits(value, expected[i])) {
            problems += "output " + std::to_string(i + 1) + " differs from QFCDFPARAMS; ";
        }
    }
    if (warnings != warned) {
        problems += std::to_string(warnings) + " warnings; ";
    }
    // The identifier is looked at only when the case expects a warning; otherwise the count above
    // is the whole check.
    if (warned > 0 && std::string(warning.id) != "qfcdfparams:rowVector") {
        problems += std::string("warning ") + warning.id + "; ";
    }
    table.record(name, problems);
}

// The call raises the error id, whose text names input `position` (when not 0) and holds
// `part` (when not empty), does not begin with the function's name, and leaves no output;
// the typical call is answered after it.
void expect_error(Tally& table, const std::string& name, const mexhost::MexFile& mex,
                  std::int32_t nlhs, const Inputs& inputs, const std::string& id, int position,
                  const std::string& part = "")
{
    std::string problems;
    std::int32_t warnings;
    mexsError warning;
    const mexhost::CallResult result = call(mex, nlhs, inputs, &problems, &warnings, &warning);
    if (result.ok) {
        table.record(name, "no error, expected " + id);
        return;
    }
    // A wrong identifier does not end the case: the text, the outputs and the next call are still
    // checked, so one line reports everything wrong.
    if (result.id != id) {
        problems += "raised " + result.id + " (" + result.message + "), expected " + id + "; ";
    }
    // The space and parenthesis after the number end the match, so "input 1 (" is not found in a
    // text that says "input 12 (".
    if (position != 0 &&
        result.message.find("input " + std::to_string(position) + " (") == std::string::npos) {
        problems += "text does not name input " + std::to_string(position) + ": \"" +
                    result.message + "\"; ";
    }
    if (!part.empty() && result.message.find(part) == std::string::npos) {
        problems += "text \"" + result.message + "\" lacks \"" + part + "\"; ";
    }
    // rfind from position 0 can match only at the very start, so the name may still occur later in
    // the text.
    if (result.message.empty() || result.message.rfind("qfcdfparams", 0) == 0) {
        problems += "text \"" + result.message + "\" is empty or names the function; ";
    }
    if (!result.outputs.empty()) {
        problems += "outputs survive the error; ";
    }
    // The temporary arrays live until the end of the full expression, so the pointers from get()
    // stay valid throughout the call.
    const mexhost::CallResult after =
        mex.call(1, {num(3.84).get(), num(1.0).get(), num(1e-6).get()});
    if (!after.ok) {
        problems += "the next call fails: " + after.id + "; ";
    }
    table.record(name, problems);
}

// Cases that must be answered. Each gives the inputs first, then the x, weights and tol that the
// gateway should take from them.
void answers(Tally& table, const mexhost::MexFile& mex)
{
    for (std::int32_t nlhs = 0; nlhs <= 3; ++nlhs) {
        expect_answer(table, "typical, nlhs " + std::to_string(nlhs), mex, nlhs,
                      list(num(3.84), num(1.0), num(1e-6)), 3.84, {1.0}, 1e-6);
    }
    // The extra elements 7.0 and 0.1 differ from the first ones, so reading the wrong element
    // would change the reference.
    expect_answer(table, "first elements of x and tol", mex, 3,
                  list(dense({1, 2}, {0.5, 7.0}), column({1.0, -0.6, 0.3, 2.0}),
                       dense({2, 1}, {1e-6, 0.1})),
                  0.5, {1.0, -0.6, 0.3, 2.0}, 1e-6);
    expect_answer(table, "real parts", mex, 3,
                  list(standin::doubles({1, 1}, {0.5}, {2.0}),
                       standin::doubles({2, 1}, {1.0, 2.0}, {5.0, 6.0}),
                       standin::doubles({1, 1}, {1e-6}, {-3.0})),
                  0.5, {1.0, 2.0}, 1e-6);
    expect_answer(table, "first column", mex, 3,
                  list(num(0.5), dense({3, 2}, {1.0, -0.6, 2.0, 9.0, 9.0, 9.0}), num(1e-6)),
                  0.5, {1.0, -0.6, 2.0}, 1e-6);
    // A third dimension adds no weights: three rows give m = 3, although the array holds six
    // values.
    expect_answer(table, "3-by-1-by-2 weights: the first column", mex, 3,
                  list(num(0.5), dense({3, 1, 2}, {1.0, -0.6, 2.0, 9.0, 9.0, 9.0}), num(1e-6)),
                  0.5, {1.0, -0.6, 2.0}, 1e-6);
    // Zeros of both signs stay in the reference list too, so both sides start from the same six
    // weights.
    expect_answer(table, "zero weights", mex, 3,
                  list(num(0.5), column({0.0, 1.0, -0.0, -0.6, 0.3, 0.0}), num(1e-6)), 0.5,
                  {0.0, 1.0, -0.0, -0.6, 0.3, 0.0}, 1e-6);
    expect_answer(table, "inputs after the third", mex, 3,
                  list(num(3.84), num(1.0), num(1e-6), standin::text("more"), empty({0, 0})),
                  3.84, {1.0}, 1e-6);
    // The first column of a 1-by-3 array is the single value 1.0, so m is 1, and the call must
    // raise one warning.
    expect_answer(table, "a row of weights: its first, and a warning", mex, 3,
                  list(num(3.84), dense({1, 3}, {1.0, 2.0, 3.0}), num(1e-6)), 3.84, {1.0},
                  1e-6, 1);
    // Also one weight out of three values, but the second dimension is 1, so this is not a row and
    // no warning is expected.
    expect_answer(table, "a 1-by-1-by-3 array: no warning", mex, 3,
                  list(num(3.84), dense({1, 1, 3}, {1.0, 2.0, 3.0}), num(1e-6)), 3.84, {1.0},
                  1e-6);
    expect_answer(table, "many weights", mex, 3,
                  list(num(1100.0), column(std::vector<double>(1000, 1.0)), num(1e-9)), 1100.0,
                  std::vector<double>(1000, 1.0), 1e-9);
}

// Cases that must be refused, each with its identifier, the number of the input to blame (0 for
// none) and a piece of the text.
void errors(Tally& table, const mexhost::MexFile& mex)
{
    expect_error(table, "no inputs", mex, 1, list(), "qfcdfparams:nargin", 0, "there were 0");
    expect_error(table, "two inputs", mex, 1, list(num(3.84), num(1.0)), "qfcdfparams:nargin", 0,
                 "there were 2");
    expect_error(table, "four outputs", mex, 4, list(num(3.84), num(1.0), num(1e-6)),
                 "qfcdfparams:nargout", 0, "4 were asked for");
    const char* const names[3] = {"x", "lambda", "tol"};
    // Values that are accepted together, so that in the loop below the replaced input is the only
    // reason for an error.
    const double values[3] = {3.84, 1.0, 1e-6};
    for (int position = 1; position <= 3; ++position) {
        const std::string at = std::string(" as ") + names[position - 1];
        // Builds the three inputs with the one at position replaced. The index equals position
        // once per call, so replacement is moved from only once.
        auto with = [&](Array replacement) {
            Inputs inputs;
            for (int i = 1; i <= 3; ++i) {
                inputs.push_back(i == position ? std::move(replacement) : num(values[i - 1]));
            }
            return inputs;
        };
        expect_error(table, "single" + at, mex, 1, with(standin::full(MXS_SINGLE, {1, 1})),
                     "qfcdfparams:notDouble", position, "of class single");
        expect_error(table, "int32" + at, mex, 1, with(standin::full(MXS_INT32, {1, 1})),
                     "qfcdfparams:notDouble", position, "of class int32");
        expect_error(table, "logical" + at, mex, 1, with(standin::full(MXS_LOGICAL, {1, 1})),
                     "qfcdfparams:notDouble", position, "of class logical");
        expect_error(table, "char" + at, mex, 1, with(standin::text("1")),
                     "qfcdfparams:notDouble", position, "of class char");
        // A sparse array is refused under the same identifier as a wrong class, so the text is
        // what tells the two apart.
        expect_error(table, "sparse" + at, mex, 1, with(standin::sparse(1, 1, {1.0})),
                     "qfcdfparams:notDouble", position, "is sparse");
        expect_error(table, "0-by-0" + at, mex, 1, with(empty({0, 0})), "qfcdfparams:empty",
                     position, "is empty");
        expect_error(table, "1-by-0" + at, mex, 1, with(empty({1, 0})), "qfcdfparams:empty",
                     position, "is empty");
    }
#if UINTPTR_MAX > 0xFFFFFFFFu
    // 2147483648 is one more than the largest std::int32_t, the type in which the routine takes
    // the number of weights. The case is built only where pointers are wider than 32 bits.
    expect_error(table, "2^31 rows of weights", mex, 1,
                 list(num(3.84), standin::unbacked(2147483648LL, 1), num(1e-6)),
                 "qfcdfparams:tooManyWeights", 2, "2147483648 rows");
#endif
    // Both ends of the interval are refused, so 0.0 and 1.0 are cases themselves. NaN compares
    // false with either end, so it tests that the range check does not let unordered values
    // through.
    for (double tol : {0.0, 1.0, -1e-6, nan, inf}) {
        expect_error(table, "tol " + std::to_string(tol), mex, 1,
                     list(num(3.84), num(1.0), num(tol)), "qfcdfparams:tol", 3,
                     "it must lie between 0 and 1");
    }
    expect_error(table, "x Inf", mex, 1, list(num(inf), num(1.0), num(1e-6)),
                 "qfcdfparams:notFinite", 1, "is Inf");
    expect_error(table, "x NaN", mex, 1, list(num(nan), num(1.0), num(1e-6)),
                 "qfcdfparams:notFinite", 1, "is NaN");
    // The text counts from 1 as MATLAB does: the NaN at index 2 is reported as lambda(3).
    expect_error(table, "a weight NaN", mex, 1, list(num(3.84), column({1.0, 0.0, nan}), num(1e-6)),
                 "qfcdfparams:notFinite", 2, "lambda(3) = NaN");
    expect_error(table, "a weight -Inf", mex, 1, list(num(3.84), column({-inf}), num(1e-6)),
                 "qfcdfparams:notFinite", 2, "lambda(1) = -Inf");
    // Weights that are all zero, of either sign, count as none. The sum is then the constant 0, so
    // the probability of being at most x is 1 for x = 3.84 and 0 for x = -1.0 in the next case.
    expect_error(table, "no weights, x >= 0", mex, 1, list(num(3.84), column({0.0, -0.0}), num(1e-6)),
                 "qfcdfparams:noWeights", 2, "exactly 1");
    expect_error(table, "no weights, x < 0", mex, 1, list(num(-1.0), num(0.0), num(1e-6)),
                 "qfcdfparams:noWeights", 2, "exactly 0");
    // 1e-15 lies between 0 and 1, so it passes the range check and must be refused by the later
    // one, under another identifier.
    expect_error(table, "below the floor", mex, 1,
                 list(num(5.5), column({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}),
                      num(1e-15)),
                 "qfcdfparams:tolTooSmall", 3, "it must be at least");
    // Same weight and tol as the typical call; only x = 0.0 instead of 3.84 makes the node count
    // too large.
    expect_error(table, "too many nodes", mex, 1, list(num(0.0), num(1.0), num(1e-6)),
                 "qfcdfparams:tooManyNodes", 3, "nodes (N = ");
}

// Loaded, called and freed again and again in one process.
void cycles(Tally& table, const char* path)
{
    std::string problems;
    // Computed once, since every pass makes the same call.
    const Expected e = direct(3.84, {1.0}, 1e-6);
    // Stops at the first pass that reports a problem, so the record names one cycle, not up to
    // 1000.
    for (int i = 0; i < 1000 && problems.empty(); ++i) {
        // Declared inside the loop so that each pass loads and frees the library. result is
        // declared after mex and is therefore destroyed first, while the library is still loaded.
        const mexhost::MexFile mex(path);
        const mexhost::CallResult result =
            mex.call(1, {num(3.84).get(), num(1.0).get(), num(1e-6).get()});
        // The output is read only when the call succeeded, because || stops at the first true
        // operand.
        if (!result.ok || !same_bits(output(result, 0, &problems), e.h)) {
            problems += "cycle " + std::to_string(i) + " failed; ";
        }
    }
    table.record("1000 loads, calls and frees", problems);
}

}  // namespace

// Exits with 2 when the arguments are wrong or an exception stops the table, otherwise with what
// the tally returns.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: params_table MEXFILE\n");
        return 2;
    }
    Tally table;
    try {
        // The scope of the try block frees this library before cycles() runs; if it stayed loaded,
        // the frees there would not really unload it.
        const mexhost::MexFile mex(argv[1]);
        answers(table, mex);
        errors(table, mex);
    } catch (const std::exception& e) {
        std::printf("params_table: %s\n", e.what());
        return 2;
    }
    cycles(table, argv[1]);
    return table.finish();
}
