// The kernel's sine against the C library's std::sin on the same arguments, in one run:
// time per call of each (best of 21 passes over 4096 arguments) and their ratio.
//
//   sine_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "kernelmath.h"

namespace {

struct Range {
    const char* name;
    double low;   // |x| in [low, high), log-uniform when log is set, else uniform
    double high;
    bool log;
};

std::vector<double> make_arguments(const Range& range, std::mt19937_64& rng)
{
    std::vector<double> x(4096);
    for (double& v : x) {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        v = range.log ? range.low * std::pow(range.high / range.low, u)
                      : range.low + (range.high - range.low) * u;
        if (rng() & 1) {
            v = -v;
        }
    }
    return x;
}

template <typename F>
double nanoseconds_per_call(const std::vector<double>& x, F f)
{
    double best = 1e300;
    volatile double sink = 0.0;
    for (int pass = 0; pass < 21; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        double sum = 0.0;
        for (int repeat = 0; repeat < 16; ++repeat) {
            for (double v : x) {
                sum += f(v);
            }
        }
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + sum;
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count() /
                          (16.0 * static_cast<double>(x.size()));
        best = ns < best ? ns : best;
    }
    return best;
}

}  // namespace

int main()
{
    const Range ranges[] = {
        {"|x| < pi", 0.0, 3.14159, false},
        {"|x| < 1e4", 0.0, 1e4, false},
        {"|x| < 1e6", 0.0, 1e6, false},
        {"1e7 <= |x| < 1e15", 1e7, 1e15, true},
        {"1e15 <= |x| < 1e300", 1e15, 1e300, true},
    };
    std::mt19937_64 rng(7);
    std::printf("%-22s %12s %12s %8s\n", "arguments", "SINE ns", "std::sin ns", "ratio");
    for (const Range& range : ranges) {
        const std::vector<double> x = make_arguments(range, rng);
        const double own = nanoseconds_per_call(x, [](double v) {
            double y;
            SINE(&y, &v);
            return y;
        });
        const double library = nanoseconds_per_call(x, [](double v) { return std::sin(v); });
        std::printf("%-22s %12.2f %12.2f %8.2f\n", range.name, own, library, own / library);
    }
    return 0;
}
