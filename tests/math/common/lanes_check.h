// The lane routines against their scalar routine, bit for bit on every lane: the SSE2
// pairs and, where the CPU has it, the AVX2 quads of a function against its scalar routine.
// The scalar routines are held to MPFR by their own suites; here every lane must give
// exactly their bits, whatever the other lanes hold.
//
// The arguments of each function: N with uniformly random bits (every binade of both signs,
// subnormals, Inf and NaN now and then), N log-uniform over the range where the lanes do
// the work themselves and a little beyond, the hard cases (which send the lanes to the
// scalar routine's precise path), the ends of the ranges with their neighbours, and the
// special values. They are checked in every window of consecutive arguments, so that each
// argument meets every lane and every kind of neighbour; the hard cases are also
// interleaved with easy arguments, so that lanes that pass meet lanes that are redone.
// Plain programs: the Windows builds run them under Wine.
#ifndef QFCDF_TESTS_MATH_LANES_CHECK_H
#define QFCDF_TESTS_MATH_LANES_CHECK_H

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bits.h"
#include "elementary.h"
#include "splitmix64.h"

namespace lanes_check {

using qfcdf::bits_of;
using qfcdf::double_of;

// Each argument followed by its negative.
inline std::vector<double> with_either_sign(const std::vector<double>& arguments)
{
    std::vector<double> both;
    for (const double x : arguments) {
        both.push_back(x);
        both.push_back(-x);
    }
    return both;
}

inline std::string show(double d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016" PRIx64 ")", d, bits_of(d));
    return text;
}

// The same bits, NaNs included: the lanes hand every NaN argument to the scalar routine.
inline bool same(double a, double b)
{
    return bits_of(a) == bits_of(b);
}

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
inline std::uint64_t check_windows(const Function& f, const Path& path, const std::vector<double>& xs,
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

inline std::string check(const Function& f, const std::vector<double>& xs, const char* what)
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
inline std::vector<double> random_arguments(std::uint64_t n, int low, int high, SplitMix64& random)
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
inline std::vector<double> edges(std::vector<double> points)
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
inline std::vector<double> interleaved(const std::vector<double>& hard, const std::vector<double>& easy)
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

// The paths of a function: SSE2 always, AVX2 where the CPU has it.
inline std::vector<Path> paths(Path sse2, Path avx2)
{
    std::int32_t wide = 0;
    CPUHASAVX2(&wide);
    if (wide == 0) {
        std::printf("This CPU has no AVX2: the AVX2 lanes are not checked.\n");
        return {sse2};
    }
    return {sse2, avx2};
}

// The random arguments of the functions come from one stream, each function from a stretch
// of its own (random_arguments draws three numbers an argument pair): the arctangent's
// first, then the sine's, the fourth root's and the logarithm's.
inline SplitMix64 stream(int function, std::uint64_t count)
{
    return SplitMix64{20261222u + static_cast<std::uint64_t>(function) * 3u * count *
                                      0x9E3779B97F4A7C15u};
}

// The count of random arguments: --count N, else 200000; the other arguments are files.
inline std::uint64_t parse_arguments(int argc, char** argv, std::vector<const char*>& files)
{
    std::uint64_t count = 200000;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--count" && k + 1 < argc) {
            count = std::strtoull(argv[++k], nullptr, 10);
        } else {
            files.push_back(argv[k]);
        }
    }
    return count;
}

}  // namespace lanes_check

#endif
