// The kernel's sine against the C library's std::sin on the same arguments, in one run:
// time per call of each (best of 21 passes over 4096 arguments) and their ratio.
//
//   sine_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "elementary.h"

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

// Time per call of one pass of f over x, 16 times over.
template <typename F>
double pass_nanoseconds(const std::vector<double>& x, F f)
{
    const auto start = std::chrono::steady_clock::now();
    double sum = 0.0;
    for (int repeat = 0; repeat < 16; ++repeat) {
        for (double v : x) {
            sum += f(v);
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    volatile double sink = sum;
    (void)sink;
    return std::chrono::duration<double, std::nano>(stop - start).count() /
           (16.0 * static_cast<double>(x.size()));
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
        // The two alternate pass by pass, so that a change of clock speed touches both.
        double own = 1e300, library = 1e300;
        for (int pass = 0; pass < 21; ++pass) {
            const double a = pass_nanoseconds(x, [](double v) {
                double y;
                SINE(&y, &v);
                return y;
            });
            const double b = pass_nanoseconds(x, [](double v) { return std::sin(v); });
            own = a < own ? a : own;
            library = b < library ? b : library;
        }
        std::printf("%-22s %12.2f %12.2f %8.2f\n", range.name, own, library, own / library);
    }
    return 0;
}
