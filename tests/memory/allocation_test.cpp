// Large and failing work arrays, through the stand-in host against a loadable MEX library:
//
//   allocation_test MEXFILE
//
// - A million weights and a few nodes: the answer is bit for bit that of IMHOFCDF called
//   directly.
// - On 32-bit Windows, the same call with the process's address space used up, after the
//   weights exist: no free range is left that could hold the work array of a million
//   doubles, so the kernel's request for it fails and the call raises qfcdf:outOfMemory with
//   no output. Once the address space is given back, the next calls are answered as before.
//
// Not on 64-bit Windows: its address space (128 TiB under Wine) cannot be used up, as Wine
// keeps a byte for every reserved page and runs out of memory long before. The native
// library's refused work array is a case of the gateway table, which lowers the process's
// address-space limit instead.
//
// Prints one line per failed case and last "N passed, N failed"; exits nonzero on any failure.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "imhofcdf.h"
#include "mexhost.h"
#include "standin.h"
#include "tally.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double direct(double x, const double* lambda, std::int32_t m, double h, std::int32_t n)
{
    double p = 0.0;
    IMHOFCDF(&p, &x, lambda, &h, &n, &m);
    return p;
}

// The call's answer against expected: "" when it is a real 1-by-1 double of those bits.
std::string answerProblems(const mexhost::CallResult& result, double expected)
{
    if (!result.ok) {
        return "raised " + result.id + " (" + result.message + ")";
    }
    const mxArray* p = result.outputs[0].get();
    if (p == nullptr || mxsClassOf(p) != MXS_DOUBLE || mxsIsComplex(p) || mxsIsSparse(p) ||
        standin::dimensions(p) != std::vector<std::int64_t>{1, 1}) {
        return "the output is not a real 1-by-1 double";
    }
    const double got = *static_cast<const double*>(mxsRealData(p));
    if (!sameBits(got, expected)) {
        char text[128];
        std::snprintf(text, sizeof text, "answered %.17g, the kernel gives %.17g", got, expected);
        return text;
    }
    return "";
}

// The inputs of p = qfcdf(1, lambda, 0.1, 3): four nodes over a million weights.
struct MillionWeights {
    static constexpr std::int64_t count = 1000000;
    standin::Array x = standin::scalar(1.0);
    standin::Array lambda = standin::full(MXS_DOUBLE, {count, 1});
    standin::Array h = standin::scalar(0.1);
    standin::Array N = standin::scalar(3.0);

    MillionWeights()
    {
        // Small weights of both signs, so that the product over a million factors stays finite
        // and the answer depends on every one of them.
        double* values = static_cast<double*>(mxsRealData(lambda.get()));
        for (std::int64_t j = 0; j < count; ++j) {
            values[j] = 1e-3 * std::sin(static_cast<double>(j) + 1.0);
        }
    }
    std::vector<mxArray*> inputs() const { return {x.get(), lambda.get(), h.get(), N.get()}; }
    double expected() const
    {
        return direct(1.0, static_cast<const double*>(mxsRealData(lambda.get())),
                      static_cast<std::int32_t>(count), 0.1, 4);
    }
};

#if defined(_WIN32) && !defined(_WIN64)
// Reserves every free range of the address space of at least `smallest` bytes, for as long
// as it lives: allocations that need a larger range then fail, smaller ones may still be
// served from what the heaps already hold.
class AddressSpaceUsedUp {
public:
    explicit AddressSpaceUsedUp(std::size_t smallest)
    {
        std::size_t size = std::size_t{1} << 30;
        while (size >= smallest) {
            void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (range != nullptr) {
                ranges_.push_back(range);
            } else {
                size /= 2;
            }
        }
    }
    ~AddressSpaceUsedUp()
    {
        for (void* range : ranges_) {
            VirtualFree(range, 0, MEM_RELEASE);
        }
    }
    AddressSpaceUsedUp(const AddressSpaceUsedUp&) = delete;
    AddressSpaceUsedUp& operator=(const AddressSpaceUsedUp&) = delete;

private:
    std::vector<void*> ranges_;
};
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: allocation_test MEXFILE\n");
        return 2;
    }
    Tally tally;
    try {
        const mexhost::MexFile mex(argv[1]);
        const MillionWeights million;
        const double expected = million.expected();
        tally.record("a million weights, four nodes", answerProblems(mex.call(1, million.inputs()),
                                                               expected));

#if defined(_WIN32) && !defined(_WIN64)
        const standin::Array x = standin::scalar(3.84);
        const standin::Array one = standin::scalar(1.0);
        const standin::Array h = standin::scalar(0.1);
        const standin::Array N = standin::scalar(499.0);
        const std::vector<mxArray*> typical = {x.get(), one.get(), h.get(), N.get()};
        const double lambda = 1.0;
        const double typicalExpected = direct(3.84, &lambda, 1, 0.1, 500);
        {
            std::string problems;
            {
                // The work array takes 8 MB; no free range of 1 MiB or more is left.
                const AddressSpaceUsedUp usedUp(std::size_t{1} << 20);
                const mexhost::CallResult result = mex.call(1, million.inputs());
                if (result.ok) {
                    problems += "answered with no address space left for the work array; ";
                } else if (result.id != "qfcdf:outOfMemory") {
                    problems += "raised " + result.id + " (" + result.message + "); ";
                } else if (!result.outputs.empty()) {
                    problems += "an output survives the error; ";
                }
                const std::string small = answerProblems(mex.call(1, typical), typicalExpected);
                if (!small.empty()) {
                    problems += "the typical call with the address space used up: " + small + "; ";
                }
            }
            const std::string after = answerProblems(mex.call(1, million.inputs()), expected);
            if (!after.empty()) {
                problems += "the million weights once the address space is back: " + after;
            }
            tally.record("a million weights with the address space used up: qfcdf:outOfMemory",
                   problems);
        }
#endif
    } catch (const std::exception& e) {
        tally.record("the test", std::string("stopped: ") + e.what());
    }
    return tally.finish();
}
