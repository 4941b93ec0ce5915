// The lane routines against their scalar routines, bit for bit on every lane: the SSE2
// pairs and, where the CPU has it, the AVX2 quads of the arctangent, the sine and the
// fourth root, against ARCTANGENT, SINE and FOURTHROOT. The scalar routines are held to MPFR by their own suites; here every
// lane must give exactly their bits, whatever the other lanes hold.
//
//   lanes_test [--count N] ATAN_HARDCASES SIN_HARDCASES
//
// The arguments of each function: N with uniformly random bits (every binade of both signs,
// subnormals, Inf and NaN now and then), N log-uniform over the range where the lanes do
// the work themselves and a little beyond, the published hard cases with either sign
// (which send the lanes to the scalar routine's precise path; for the fourth root, the
// table of tests/fourthroot), the ends of the ranges with
// their neighbours, and the special values. They are checked in every window of
// consecutive arguments, so that each argument meets every lane and every kind of
// neighbour; the hard cases are also interleaved with easy arguments, so that lanes that
// pass meet lanes that are redone. A plain program: the Windows builds run it under Wine.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bits.h"
#include "hard_cases.h"
#include "kernelmath.h"
#include "splitmix64.h"
#include "tally.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

// Each argument followed by its negative.
std::vector<double> with_either_sign(const std::vector<double>& arguments)
{
    std::vector<double> both;
    for (const double x : arguments) {
        both.push_back(x);
        both.push_back(-x);
    }
    return both;
}

std::string show(double d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016" PRIx64 ")", d, bits_of(d));
    return text;
}

// The same bits, NaNs included: the lanes hand every NaN argument to the scalar routine.
bool same(double a, double b)
{
    return bits_of(a) == bits_of(b);
}

// FOURTHROOT's hard cases, {b, b^(1/4) correctly rounded} as bits (tests/fourthroot).
struct FourthRootCase {
    std::uint64_t b, root;
};
const FourthRootCase fourthroot_hard_cases[] = {
#include "hard_cases.inc"
};

using Scalar = void (*)(double*, const double*);

struct Path {
    const char* name;
    int lanes;
    Scalar routine;  // lanes in, lanes out
};

struct Function {
    const char* name;
    Scalar scalar;
    std::vector<Path> paths;
};

// Every window of `lanes` consecutive arguments through the path, each lane against the
// scalar routine's bits on its argument; then the same in place (y = x). Returns the
// number of differences, printing the first few.
std::uint64_t check_windows(const Function& f, const Path& path, const std::vector<double>& xs,
                            const std::vector<double>& want, const char* what)
{
    std::uint64_t wrong = 0;
    const std::size_t lanes = static_cast<std::size_t>(path.lanes);
    for (std::size_t k = 0; k + lanes <= xs.size(); ++k) {
        double y[4], in_place[4];
        path.routine(y, &xs[k]);
        std::memcpy(in_place, &xs[k], lanes * sizeof(double));
        path.routine(in_place, in_place);
        for (std::size_t l = 0; l < lanes; ++l) {
            for (const double got : {y[l], in_place[l]}) {
                if (!same(got, want[k + l]) && ++wrong <= 10) {
                    std::printf("  %s, %s lane %zu: %s(%s) = %s, want %s\n", what, path.name, l,
                                f.name, show(xs[k + l]).c_str(), show(got).c_str(),
                                show(want[k + l]).c_str());
                }
            }
        }
    }
    return wrong;
}

std::string check(const Function& f, const std::vector<double>& xs, const char* what)
{
    std::vector<double> want(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        f.scalar(&want[k], &xs[k]);
    }
    std::string problems;
    for (const Path& path : f.paths) {
        const std::uint64_t wrong = check_windows(f, path, xs, want, what);
        if (wrong != 0) {
            problems += std::string(path.name) + ": " + std::to_string(wrong) + " of " +
                        std::to_string(xs.size()) + " " + what + " wrong; ";
        }
    }
    return problems;
}

// n arguments with uniformly random bits, and n log-uniform over [2^low, 2^high) with
// either sign.
std::vector<double> random_arguments(std::uint64_t n, int low, int high, SplitMix64& random)
{
    std::vector<double> xs;
    for (std::uint64_t k = 0; k < n; ++k) {
        xs.push_back(double_of(random.next()));
        const std::uint64_t span = static_cast<std::uint64_t>(high - low);
        const std::uint64_t exponent =
            static_cast<std::uint64_t>(1023 + low) + random.next() % span;
        xs.push_back(double_of((random.next() & 0x800FFFFFFFFFFFFFu) | (exponent << 52)));
    }
    return xs;
}

// The given points and their neighbours within 3 units in the last place, either sign,
// and the special values.
std::vector<double> edges(std::vector<double> points)
{
    for (int e = -1074; e <= 1023; e += 1) {
        points.push_back(std::ldexp(1.0, e));
    }
    std::vector<double> xs;
    for (const double c : points) {
        for (int d = -3; d <= 3; ++d) {
            const double x = double_of(bits_of(c) + static_cast<std::uint64_t>(
                                                        static_cast<std::int64_t>(d)));
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    const double inf = double_of(0x7FF0000000000000u);
    for (const double s : {0.0, -0.0, inf, -inf, double_of(0x7FF8000000000000u),
                           double_of(0xFFF8000000000000u), double_of(0x7FF4000000000001u),
                           double_of(0x0000000000000001u), double_of(0x800FFFFFFFFFFFFFu),
                           double_of(0x7FEFFFFFFFFFFFFFu), double_of(0xFFEFFFFFFFFFFFFFu)}) {
        xs.push_back(s);
    }
    return xs;
}

// The hard cases, each between two easy arguments: the lanes that are redone and those
// that are not, side by side in every arrangement the windows give.
std::vector<double> interleaved(const std::vector<double>& hard, const std::vector<double>& easy)
{
    std::vector<double> xs;
    for (std::size_t k = 0; k < hard.size(); ++k) {
        xs.push_back(hard[k]);
        xs.push_back(easy[(2 * k + 1) % easy.size()]);
        if (k % 3 == 0) {
            xs.push_back(easy[(2 * k + 3) % easy.size()]);
        }
    }
    return xs;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t count = 200000;
    std::vector<const char*> files;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--count" && k + 1 < argc) {
            count = std::strtoull(argv[++k], nullptr, 10);
        } else {
            files.push_back(argv[k]);
        }
    }
    if (files.size() != 2) {
        std::printf("usage: lanes_test [--count N] ATAN_HARDCASES SIN_HARDCASES\n");
        return 2;
    }

    Tally tally;
    std::int32_t avx2 = 0;
    CPUHASAVX2(&avx2);
    if (avx2 == 0) {
        std::printf("This CPU has no AVX2: the AVX2 lanes are not checked.\n");
    }
    auto paths = [&](Path sse2, Path wide) {
        std::vector<Path> p{sse2};
        if (avx2 != 0) {
            p.push_back(wide);
        }
        return p;
    };
    const Function arctangent{"atan", ARCTANGENT,
                              paths({"ARCTANGENTSSSE2", 2, ARCTANGENTSSSE2},
                                    {"ARCTANGENTSAVX2", 4, ARCTANGENTSAVX2})};
    const Function sine{"sin", SINE,
                        paths({"SINESSSE2", 2, SINESSSE2}, {"SINESAVX2", 4, SINESAVX2})};
    const Function fourthroot{"fourth root", FOURTHROOT,
                              paths({"FOURTHROOTSSSE2", 2, FOURTHROOTSSSE2},
                                    {"FOURTHROOTSAVX2", 4, FOURTHROOTSAVX2})};
    SplitMix64 random{20261222};

    // The arctangent: the lanes' own range is [2^-27, 2^53]; its table's pieces are
    // 2^-7 to 2^7.
    {
        const std::vector<double> hard = with_either_sign(read_hard_cases(files[0]));
        const std::vector<double> easy = random_arguments(count, -30, 56, random);
        std::string problems = hard.size() != 2 * 55193 ? "atan hard-case file missing or short; " : "";
        problems += check(arctangent, easy, "random arguments");
        problems += check(arctangent, hard, "hard cases");
        problems += check(arctangent, interleaved(hard, easy), "interleaved hard cases");
        problems += check(arctangent,
                          edges({0x1p-27, 0x1p-7, 0x1p7, 0x1p53, 1.0, 0x1.8p0, 0x1.04p-7}),
                          "edges");
        tally.record("arctangent lanes", problems);
    }

    // The sine: the lanes' own range is [2^-26, 2^23); the hard cases reach the largest
    // exponents, which go to SINE's Payne-Hanek reduction.
    {
        const std::vector<double> hard = with_either_sign(read_hard_cases(files[1]));
        std::vector<double> easy = random_arguments(count, -28, 25, random);
        // The doubles nearest to multiples of pi/2 and of pi/512, where the reduced
        // argument is tiny.
        for (int k = 1; k < 2000; ++k) {
            easy.push_back(std::nearbyint(k * 1.5707963267948966 * 64.0) / 64.0);
            easy.push_back(k * 1.5707963267948966);
            easy.push_back(static_cast<double>(k) * 0.006135923151542565 * 777.0);
        }
        std::string problems = hard.size() != 2 * 41061 ? "sin hard-case file missing or short; " : "";
        problems += check(sine, easy, "random arguments");
        problems += check(sine, hard, "hard cases");
        problems += check(sine, interleaved(hard, easy), "interleaved hard cases");
        problems += check(sine, edges({0x1p-26, 0x1p23, 1.5707963267948966, 3.141592653589793,
                                       0x1.921fb54442d18p+1023}),
                          "edges");
        tally.record("sine lanes", problems);
    }

    // The fourth root, on what the kernel gives it ([1, +Inf] and NaN) and beyond: the
    // lanes' own range is [1, 2^900). The hard cases are those whose rounding the Newton
    // step leaves closest to undecided; exact fourth powers (k^4 and their neighbours)
    // have roots on or next to a double.
    {
        std::vector<double> hard;
        for (const FourthRootCase& c : fourthroot_hard_cases) {
            hard.push_back(double_of(c.b));
        }
        std::vector<double> easy = random_arguments(count, 0, 1023, random);
        for (double& b : easy) {
            b = b < 0.0 ? -b : b;
        }
        for (std::uint64_t k = 1; k < 20000; k += 7) {
            const double d = static_cast<double>(k);
            easy.push_back(d * d * d * d);
        }
        std::string problems = check(fourthroot, easy, "random arguments");
        problems += check(fourthroot, hard, "hard cases");
        problems += check(fourthroot, interleaved(hard, easy), "interleaved hard cases");
        problems += check(fourthroot, edges({1.0, 0x1p900, 16.0, 0x1p1023}), "edges");
        tally.record("fourth root lanes", problems);
    }

    return tally.finish();
}
