// The gchi2cdf gateway table: [p, err] = gchi2cdf(...) called through the stand-in host
// against a loadable MEX library, as MATLAB calls it.
//
//   gchi2cdf_table MEXFILE
//
// Each answer is compared bit for bit with GCHI2CDF called directly on the parameters the
// gateway should read (defaults, scalars applied to every term, options in any case and
// order), so the table checks what the gateway reads, not the arithmetic; the outputs must
// have x's dimensions. Every error case checks the identifier, a part of the message (what
// the input was), that no output survives and that the next call is answered. The warning
// gchi2cdf:accuracy must come once, and only without a second output.
//
// Prints one line per failed case and last "N passed, N failed". A plain program, so that it
// runs under Wine against the Windows deliverables too.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "gchi2cdf.h"
#include "mexhost.h"
#include "standin.h"
#include "tally.h"

namespace {

using standin::Array;

// The law and the options as GCHI2CDF takes them.
struct Law {
    // A law left at its defaults has one k of 1 and one lambda of 0, each passed with a count of 1
    // however many weights there are. w has no default, so each law below sets it.
    std::vector<double> w, k{1.0}, lambda{0.0};
    double s = 0.0, offset = 0.0;
    std::int32_t options = 0;
    // These have to equal the gateway's own defaults: rows such as 'two inputs' pass no tolerance,
    // and their answers are still compared by bits with a direct call that uses these values.
    double reltol = 1e-12, abstol = 0.0;
};

// One p and one err for each element of x, in the order of x's storage. The status goes with them
// but answered() does not compare it; an unmet tolerance is checked there through the number of
// warnings.
struct Direct {
    std::vector<double> p, err;
    std::int32_t status;
};

Direct direct(const std::vector<double>& x, const Law& law)
{
    // GCHI2CDF writes through bare pointers, so both results need their full length before the
    // call. For an empty x both have length 0 and count is 0.
    Direct d{std::vector<double>(x.size()), std::vector<double>(x.size()), GCHI2_OK};
    const std::int64_t count = static_cast<std::int64_t>(x.size());
    // GCHI2CDF takes its arguments by address, so each size needs a named variable of the exact
    // width: 64 bits for the number of points, 32 bits for the three numbers of terms.
    const std::int32_t m = static_cast<std::int32_t>(law.w.size());
    const std::int32_t kcount = static_cast<std::int32_t>(law.k.size());
    const std::int32_t lambdacount = static_cast<std::int32_t>(law.lambda.size());
    // kcount and lambdacount are passed apart from m because they may be 1 while m is larger: the
    // law 'scalars' gives m = 3 with both counts 1, while 'general' gives 2 for all three.
    GCHI2CDF(d.p.data(), d.err.data(), &d.status, x.data(), &count, law.w.data(), &m,
             law.k.data(), &kcount, law.lambda.data(), &lambdacount, &law.s, &law.offset,
             &law.options, &law.reltol, &law.abstol);
    return d;
}

// The shape matters as well as the values: as x, a row must come back as 1-by-n, since answered()
// compares dimensions; as w, k or lambda, either a row or a column has to be accepted.
Array row(const std::vector<double>& v)
{
    return standin::doubles({1, static_cast<std::int64_t>(v.size())}, v);
}
Array column(const std::vector<double>& v)
{
    return standin::doubles({static_cast<std::int64_t>(v.size()), 1}, v);
}
Array num(double v) { return standin::scalar(v); }
// A 0-by-0 double is MATLAB's []. It holds an argument's place and leaves the default in force: in
// the row 'Upper' after [] defaults, four of these stand for k, lambda, s and offset, and the law
// keeps its defaults there.
Array none() { return standin::full(MXS_DOUBLE, {0, 0}); }
Array text(const char* t) { return standin::text(t); }

// 'log' followed by a NUL character: not the option 'log'.
Array nul_log()
{
    // standin::text takes a C string, which would end at an embedded NUL, so a fourth character is
    // put in first and then overwritten. The array keeps length 4, which is what sets it apart
    // from 'log'.
    Array a = standin::text("log?");
    // MATLAB characters are 16-bit units, hence the cast; index 3 is the '?'. The refusal expects
    // the message to show the NUL as '?', so its text reads 'log?' again.
    static_cast<std::uint16_t*>(mxsRealData(a.get()))[3] = 0;
    return a;
}

// Copies the elements in storage order, column by column for a matrix. The data are read as
// doubles without a check, so the caller must know that the array is a real double; answered()
// tests this before it passes an output.
std::vector<double> values(const mxArray* a)
{
    const std::vector<std::int64_t> dims = standin::dimensions(a);
    const std::int64_t n = standin::numberOfElements(dims);
    const double* data = static_cast<const double*>(mxsRealData(a));
    return std::vector<double>(data, data + n);
}

bool same(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Holds the input arrays for as long as the call needs them. nlhs is the number of outputs the
// caller asks for, and 0 is a valid value.
struct Call {
    std::vector<Array> inputs;
    std::int32_t nlhs;
};

// The pointers are borrowed: the vector of Arrays still owns the mxArrays and has to outlive the
// mex.call that receives them.
std::vector<mxArray*> handles(const std::vector<Array>& inputs)
{
    std::vector<mxArray*> h;
    for (const Array& a : inputs) {
        h.push_back(a.get());
    }
    return h;
}

// An answered call: both outputs (when asked) of x's dimensions, with GCHI2CDF's bits; the
// warnings the call should raise (0 or 1).
std::string answered(const mexhost::MexFile& mex, const Call& call, const Law& law,
                     std::int32_t warnings)
{
    // Problems are gathered in one string, so a failing row reports all that differs; an empty
    // string means that the row passed. Only an error from the gateway returns at once, since
    // there are then no outputs to compare.
    const mexhost::CallResult r = mex.call(call.nlhs, handles(call.inputs));
    if (!r.ok) {
        return "error " + r.id + ": " + r.message;
    }
    mexsError last;
    // Read straight after the call, so that the count belongs to this row's call and to nothing
    // run later.
    const std::int32_t raised = mexsWarnings(&last);
    std::string problems;
    if (raised != warnings) {
        problems += std::to_string(raised) + " warnings (last " + last.id + "), want " +
                    std::to_string(warnings) + "; ";
    }
    // The identifier is looked at only when a warning is wanted. If none is wanted, the count
    // alone shows the failure.
    if (warnings > 0 && std::string(last.id) != "gchi2cdf:accuracy") {
        problems += std::string("warning ") + last.id + ", want gchi2cdf:accuracy; ";
    }
    const mxArray* x = call.inputs[0].get();
    // The expected answer is computed from the very array the gateway was given, so x is written
    // once in each row and the two sides cannot drift apart.
    const Direct want = direct(values(x), law);
    // With nlhs 0 MATLAB still takes one output, for ans, so 0 and 1 both check one output and 2
    // checks two.
    const std::int32_t outputs = call.nlhs > 1 ? call.nlhs : 1;
    for (std::int32_t i = 0; i < outputs; ++i) {
        const mxArray* out = r.outputs[static_cast<std::size_t>(i)].get();
        // The order counts: the null test must come before the queries on the array, and the class
        // and size tests before values(), which would read another class's storage as doubles. A
        // failure here skips the comparison of bits.
        if (out == nullptr || mxsClassOf(out) != MXS_DOUBLE || mxsIsComplex(out) != 0 ||
            standin::dimensions(out) != standin::dimensions(x)) {
            problems += "output " + std::to_string(i + 1) + " is not a real double of x's size; ";
            continue;
        }
        if (!same(values(out), i == 0 ? want.p : want.err)) {
            problems += "output " + std::to_string(i + 1) + " differs from GCHI2CDF's; ";
        }
    }
    return problems;
}

// A refused call: the identifier, a part of the message, no output left; then an ordinary
// call is answered.
std::string refused(const mexhost::MexFile& mex, const Call& call, const std::string& id,
                    const std::string& part)
{
    const mexhost::CallResult r = mex.call(call.nlhs, handles(call.inputs));
    std::string problems;
    // An answered call has no identifier or message to compare, so this returns before the checks
    // below.
    if (r.ok) {
        return "answered, want " + id;
    }
    if (r.id != id) {
        problems += "identifier " + r.id + " (" + r.message + "), want " + id + "; ";
    }
    if (r.message.find(part) == std::string::npos) {
        problems += "message '" + r.message + "' does not say '" + part + "'; ";
    }
    // rfind with position 0 can match only at the start, so this is a test for a prefix. MATLAB
    // already heads an error from a MEX function with the function's name, which would then appear
    // twice.
    if (r.message.rfind("gchi2cdf", 0) == 0) {
        problems += "message starts with the function's name; ";
    }
    std::vector<Array> next;
    next.push_back(num(1.0));
    next.push_back(num(1.0));
    // Made on the same loaded library straight after the error, so anything the refusal left
    // behind in the gateway would meet this call.
    const mexhost::CallResult after = mex.call(1, handles(next));
    if (!after.ok) {
        problems += "the next call failed: " + after.id + "; ";
    }
    return problems;
}

// Moves each array into the vector, where an initializer list would have to copy it. The fold runs
// from left to right, so the order written is the order of the inputs: args(num(3.84), num(1.0))
// gives x, then w.
template <typename... A>
std::vector<Array> args(A... a)
{
    std::vector<Array> v;
    (v.push_back(std::move(a)), ...);
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: gchi2cdf_table MEXFILE\n");
        return 2;
    }
    Tally tally;
    try {
        // One loaded library serves both tables, so state kept from one row would reach the next.
        // An exception here or in a row goes to the catch at the end, and the rows after it are
        // not run.
        const mexhost::MexFile mex(argv[1]);
        const double inf = HUGE_VAL;
        const double nan = std::nan("");
        const std::vector<double> special{nan, -inf, inf, 0.0, -0.0};
        Law chi2;
        chi2.w = {1.0};
        Law three;
        three.w = {6.0, 3.0, 1.0};
        // Derived laws copy another and change only what their row passes. A law and its row state
        // the same parameters twice, so a change to one needs the same change to the other.
        Law upper = three;
        upper.options = GCHI2_UPPER;
        Law logarithm = chi2;
        logarithm.options = GCHI2_UPPER + GCHI2_LOG;
        // Each parameter differs from its default, so one that the gateway dropped or read from
        // the wrong place would change the bits of the answer.
        Law general;
        general.w = {1.0, -2.0};
        general.k = {1.0, 4.5};
        general.lambda = {0.5, 2.0};
        general.s = 0.5;
        general.offset = -1.0;
        Law loose = three;
        loose.reltol = 1e-6;
        loose.abstol = 1e-9;
        Law scalars = three;
        scalars.k = {2.0};
        scalars.lambda = {1.5};
        // 5e-320 is below the smallest normal double, about 2.2e-308, yet above 0. The tolerances
        // are therefore not both 0, which would be refused, but the one that is left cannot be
        // met.
        Law absolute = chi2;
        absolute.reltol = 0.0;
        absolute.abstol = 5e-320;
        Law demanding = chi2;
        demanding.reltol = 1e-300;

        // call is a function, so a row's arrays are built only when the row runs and belong to
        // that row alone. The law beside it is the gateway's expected reading of those arrays.
        struct Answered {
            const char* name;
            std::function<Call()> call;
            Law law;
            std::int32_t warnings;
        };
        // The unmet-tolerance rows use three points to show that the warning is counted per call,
        // not per point. The same inputs appear with nlhs 1 and 2, wanting 1 warning and 0.
        const std::vector<Answered> answers = {
            {"two inputs", [] { return Call{args(num(3.84), num(1.0)), 1}; }, chi2, 0},
            {"no output asked (ans)", [] { return Call{args(num(3.84), num(1.0)), 0}; }, chi2, 0},
            {"x a 2-by-3 array, w a row",
             [] { return Call{args(standin::doubles({2, 3}, {1, 7, 20, 0, -1, 400}),
                                   row({6, 3, 1})), 2}; }, three, 0},
            {"x 3-dimensional, w a column",
             [] { return Call{args(standin::doubles({1, 2, 2}, {1, 7, 20, 60}),
                                   column({6, 3, 1})), 1}; }, three, 0},
            {"x empty", [] { return Call{args(standin::doubles({0, 3}, {}), num(1.0)), 2}; },
             chi2, 0},
            {"x special values",
             [=] { return Call{args(row(special), num(1.0)), 2}; }, chi2, 0},
            {"'upper'", [] { return Call{args(num(400.0), row({6, 3, 1}), text("upper")), 2}; },
             upper, 0},
            {"'Upper' after [] defaults",
             [] { return Call{args(num(400.0), row({6, 3, 1}), none(), none(), none(), none(),
                                   text("Upper")), 1}; }, upper, 0},
            {"'upper' and 'log'",
             [] { return Call{args(num(3000.0), num(1.0), text("upper"), text("LOG")), 2}; },
             logarithm, 0},
            {"every parameter",
             [] { return Call{args(row({-3, 0, 2, 9}), row({1, -2}), column({1, 4.5}),
                                   row({0.5, 2}), num(0.5), num(-1.0)), 2}; }, general, 0},
            {"k and lambda scalars",
             [] { return Call{args(num(20.0), row({6, 3, 1}), num(2.0), num(1.5)), 1}; },
             scalars, 0},
            {"'RelTol' and 'AbsTol'",
             [] { return Call{args(num(20.0), row({6, 3, 1}), text("AbsTol"), num(1e-9),
                                   text("reltol"), num(1e-6)), 2}; }, loose, 0},
            // RelTol 1e-300 cannot be met.
            {"an unmet tolerance warns once without err",
             [=] { return Call{args(row({1.0, 2e300, 3.0}), num(1.0), text("RelTol"),
                                    num(1e-300)), 1}; }, demanding, 1},
            {"RelTol 0 and a subnormal AbsTol: an answer, unmet, not an endless rule",
             [] { return Call{args(num(3.84), num(1.0), text("RelTol"), num(0.0), text("AbsTol"),
                                   num(5e-320)), 1}; }, absolute, 1},
            {"an unmet tolerance does not warn with err",
             [=] { return Call{args(row({1.0, 2e300, 3.0}), num(1.0), text("RelTol"),
                                    num(1e-300)), 2}; }, demanding, 0},
        };
        for (const Answered& a : answers) {
            // The Call is a temporary that lives until this statement ends, which keeps the
            // borrowed handles valid throughout answered().
            tally.record(a.name, answered(mex, a.call(), a.law, a.warnings));
        }

        struct Refused {
            const char* name;
            std::function<Call()> call;
            const char* id;
            const char* part;
        };
        // Input numbers in the messages count from 1 over all arguments, options included: after x
        // and w, 'RelTol' is input 3 and its value input 4. Near misses pin down the rule:
        // 2147483648 elements is one more than a 32-bit count can hold, and 'log' with RelTol 0
        // also sets AbsTol to 1e-3, so that it is not refused for both being 0.
        const std::vector<Refused> refusals = {
            {"no input", [] { return Call{{}, 1}; }, "gchi2cdf:nargin", "there were 0"},
            {"one input", [] { return Call{args(num(1.0)), 1}; }, "gchi2cdf:nargin", "there was 1"},
            {"three outputs", [] { return Call{args(num(1.0), num(1.0)), 3}; },
             "gchi2cdf:nargout", "3"},
            {"x of class single", [] { return Call{args(standin::full(MXS_SINGLE, {1, 1}),
                                                         num(1.0)), 1}; },
             "gchi2cdf:notDouble", "input 1 (x) is of class single"},
            {"x char", [] { return Call{args(text("x"), num(1.0)), 1}; },
             "gchi2cdf:notDouble", "input 1 (x) is of class char"},
            {"w char", [] { return Call{args(num(1.0), text("upper")), 1}; },
             "gchi2cdf:notDouble", "input 2 (w) is of class char"},
            {"w sparse", [] { return Call{args(num(1.0), standin::sparse(2, 1, {1.0, 2.0})), 1}; },
             "gchi2cdf:notDouble", "input 2 (w) is sparse"},
            {"k int32", [] { return Call{args(num(1.0), num(1.0), standin::full(MXS_INT32, {1, 1})),
                                         1}; },
             "gchi2cdf:notDouble", "input 3 (k) is of class int32"},
            {"x complex", [] { return Call{args(standin::doubles({1, 1}, {1.0}, {1.0}), num(1.0)),
                                            1}; },
             "gchi2cdf:complex", "input 1 (x) is complex"},
            {"w a matrix", [] { return Call{args(num(1.0), standin::doubles({2, 2}, {1, 2, 3, 4})),
                                            1}; },
             "gchi2cdf:notVector", "input 2 (w) is a 2-by-2 array"},
            {"k 3-dimensional",
             [] { return Call{args(num(1.0), row({1, 2}), standin::doubles({2, 1, 2}, {1, 2, 3, 4})),
                                   1}; },
             "gchi2cdf:notVector", "input 3 (k) is a 2-by-1-by-2 array"},
#if UINTPTR_MAX > 0xFFFFFFFFu
            // Over an address range that faults on any read: refused from its size alone.
            {"w of 2^31 elements",
             [] { return Call{args(num(1.0), standin::unbacked(2147483648LL, 1)), 1}; },
             "gchi2cdf:tooManyTerms", "input 2 (w) has 2147483648 elements"},
#endif
            {"w NaN", [=] { return Call{args(num(1.0), row({1.0, nan})), 1}; },
             "gchi2cdf:notFinite", "element 2 equal to NaN"},
            {"k of another length", [] { return Call{args(num(1.0), row({1, 2}), row({1, 2, 3})),
                                                     1}; },
             "gchi2cdf:lengthMismatch", "input 3 (k) has 3 elements and w has 2"},
            {"lambda of another length",
             [] { return Call{args(num(1.0), row({1, 2}), none(), row({1, 2, 3})), 1}; },
             "gchi2cdf:lengthMismatch", "input 4 (lambda) has 3 elements"},
            {"k zero", [] { return Call{args(num(1.0), row({1, 2}), row({1, 0})), 1}; },
             "gchi2cdf:degreesOfFreedom", "element 2 equal to 0"},
            {"k Inf", [=] { return Call{args(num(1.0), num(1.0), num(inf)), 1}; },
             "gchi2cdf:notFinite", "equal to Inf"},
            {"lambda negative", [] { return Call{args(num(1.0), num(1.0), num(1.0), num(-0.5)),
                                                 1}; },
             "gchi2cdf:nonCentrality", "equal to -0.5"},
            {"lambda above 1e280",
             [] { return Call{args(num(1.0), num(1.0), num(1.0), num(1e300)), 1}; },
             "gchi2cdf:nonCentrality", "equal to 1e+300; non-centralities must be from 0 to 1e280"},
            {"s negative", [] { return Call{args(num(1.0), num(1.0), none(), none(), num(-1.0)),
                                            1}; },
             "gchi2cdf:scale", "input 5 (s) is -1"},
            {"s a vector", [] { return Call{args(num(1.0), num(1.0), none(), none(), row({1, 2})),
                                            1}; },
             "gchi2cdf:notScalar", "input 5 (s) has 2 elements"},
            {"offset a matrix",
             [] { return Call{args(num(1.0), num(1.0), none(), none(), none(),
                                   standin::doubles({2, 2}, {1, 2, 3, 4})), 1}; },
             "gchi2cdf:notScalar", "input 6 (offset) has 4 elements"},
            {"offset NaN", [=] { return Call{args(num(1.0), num(1.0), none(), none(), none(),
                                                  num(nan)), 1}; },
             "gchi2cdf:notFinite", "input 6 (offset) is NaN"},
            {"an unknown option", [] { return Call{args(num(1.0), num(1.0), text("lower")), 1}; },
             "gchi2cdf:option", "input 3 is 'lower'"},
            {"an option with a NUL", [] { return Call{args(num(1.0), num(1.0), nul_log()), 1}; },
             "gchi2cdf:option", "input 3 is 'log?'"},
            {"a number among the options",
             [] { return Call{args(num(1.0), num(1.0), text("upper"), num(2.0)), 1}; },
             "gchi2cdf:option", "input 4 is of class double"},
            {"'RelTol' without its value",
             [] { return Call{args(num(1.0), num(1.0), text("RelTol")), 1}; },
             "gchi2cdf:option", "must be followed by its value"},
            {"'RelTol' 1", [] { return Call{args(num(1.0), num(1.0), text("RelTol"), num(1.0)),
                                            1}; },
             "gchi2cdf:tolerance", "RelTol (input 4) is 1"},
            {"'AbsTol' negative",
             [] { return Call{args(num(1.0), num(1.0), text("AbsTol"), num(-1e-3)), 1}; },
             "gchi2cdf:tolerance", "AbsTol (input 4) is -0.001"},
            {"both tolerances 0",
             [] { return Call{args(num(1.0), num(1.0), text("RelTol"), num(0.0)), 1}; },
             "gchi2cdf:tolerance", "both 0"},
            {"'log' with RelTol 0",
             [] { return Call{args(num(1.0), num(1.0), text("log"), text("RelTol"), num(0.0),
                                   text("AbsTol"), num(1e-3)), 1}; },
             "gchi2cdf:tolerance", "with 'log'"},
        };
        for (const Refused& r : refusals) {
            tally.record(r.name, refused(mex, r.call(), r.id, r.part));
        }
    } catch (const std::exception& e) {
        // The exception's text is recorded as a failed case, so the totals are still printed and
        // the failure is counted.
        tally.record("loading the library", e.what());
    }
    return tally.finish();
}
