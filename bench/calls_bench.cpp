// The kernel's own calls against glibc's on the same arguments: for the benchmark's
// problems with m = 1, 4, 16 and 64 weights (floor.h), the arguments the kernel passes are
// recorded once, then each of its routines and the library function it replaces is timed
// on them, in alternating passes, per node: SINE against std::sin, FOURTHROOT against
// std::pow(B, 0.25), and the arctangents as the kernel takes them (ARCTANGENT for one
// weight, ARCTANGENTSUM on its path for more) against m calls of std::atan. Prints the
// medians of 41 passes and the median ratio of each pair.
//
//   calls_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "floor.h"
#include "elementary.h"

namespace {

double Median(std::vector<double> values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    return values[middle];
}

// Keeps a result alive without a store the optimiser could drop.
inline void Keep(double value) { asm volatile("" : : "x"(value)); }

struct Pair {
    double own_ns;
    double library_ns;
    double ratio;
};

// Times own() and library(), each one pass over a problem's n nodes, alternately.
template <typename Own, typename Library>
Pair Time(std::int32_t n, Own own, Library library)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> own_times, library_times, ratios;
    for (int pass = 0; pass < 41; ++pass) {
        const Clock::time_point start = Clock::now();
        own();
        const Clock::time_point middle = Clock::now();
        library();
        const Clock::time_point end = Clock::now();
        const double a = std::chrono::duration<double>(middle - start).count();
        const double b = std::chrono::duration<double>(end - middle).count();
        own_times.push_back(a);
        library_times.push_back(b);
        ratios.push_back(a / b);
    }
    const double scale = 1e9 / n;
    return {Median(own_times) * scale, Median(library_times) * scale, Median(ratios)};
}

}  // namespace

int main()
{
    std::printf("%4s %26s %26s %32s\n", "m", "SINE / sin ns", "FOURTHROOT / pow ns",
                "ARCTANGENTSUM / m atan ns");
    for (const std::int32_t m : {1, 4, 16, 64}) {
        const Problem problem = MakeProblem(m);
        const LibraryArguments recorded = RecordArguments(problem);
        const std::int32_t n = problem.n;
        // The path the kernel takes on this problem: it asks the CPU on calls of a
        // thousand arctangents or more, and takes one weight's by ARCTANGENT.
        std::int32_t wide = 0;
        if (m >= 2 && static_cast<std::int64_t>(n) * m >= 1024) {
            CPUHASAVX2(&wide);
        }

        const Pair sine = Time(
            n,
            [&] {
                for (const double theta : recorded.sin) {
                    double s;
                    SINE(&s, &theta);
                    Keep(s);
                }
            },
            [&] {
                for (const double theta : recorded.sin) {
                    Keep(std::sin(theta));
                }
            });
        const Pair root = Time(
            n,
            [&] {
                for (const double B : recorded.pow) {
                    double rho;
                    FOURTHROOT(&rho, &B);
                    Keep(rho);
                }
            },
            [&] {
                for (const double B : recorded.pow) {
                    Keep(std::pow(B, 0.25));
                }
            });
        const Pair atan = Time(
            n,
            [&] {
                for (std::int32_t k = 0; k < n; ++k) {
                    const double* t = recorded.atan.data() + static_cast<std::ptrdiff_t>(k) * m;
                    double A;
                    if (m == 1) {
                        ARCTANGENT(&A, t);
                    } else {
                        ARCTANGENTSUM(&A, t, &m, &wide);
                    }
                    Keep(A);
                }
            },
            [&] {
                for (const double t : recorded.atan) {
                    Keep(std::atan(t));
                }
            });
        std::printf("%4d %8.1f / %5.1f = %5.2f %10.1f / %5.1f = %5.2f %12.1f / %6.1f = %5.2f%s\n",
                    m, sine.own_ns, sine.library_ns, sine.ratio, root.own_ns, root.library_ns,
                    root.ratio, atan.own_ns, atan.library_ns, atan.ratio,
                    m == 1 ? " (ARCTANGENT)" : wide != 0 ? " (AVX2)" : " (SSE2)");
    }
    return 0;
}
