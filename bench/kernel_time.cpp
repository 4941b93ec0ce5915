// kernel_time [milliseconds]
//
// The kernel's time per node on the benchmark's problems (floor.h) with m = 1, 4, 16 and
// 64 weights: for each m the fastest of seven batches of calls, each batch about the
// given milliseconds long (default 40). A plain program, built natively and in the
// Windows builds, so that bench/run-bench can compare the same kernel natively and under
// Wine in one run. Prints "m ns-per-node" a line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "floor.h"
#include "imhofcdf.h"

int main(int argc, char** argv)
{
    using Clock = std::chrono::steady_clock;
    const double batch_seconds = (argc > 1 ? std::atof(argv[1]) : 40.0) / 1000.0;
    for (const std::int32_t m : {1, 4, 16, 64}) {
        const Problem problem = MakeProblem(m);
        double p = 0.0;
        auto evaluate = [&] {
            IMHOFCDF(&p, &problem.x, problem.lambda.data(), &problem.h, &problem.n, &problem.m);
            asm volatile("" : : "m"(p) : "memory");
        };
        // Calls per batch, from one timed call after a warm-up.
        evaluate();
        const Clock::time_point start = Clock::now();
        evaluate();
        const double once = std::chrono::duration<double>(Clock::now() - start).count();
        const long calls = std::max(1L, static_cast<long>(batch_seconds / std::max(once, 1e-9)));

        double best = 1e30;
        for (int batch = 0; batch < 7; ++batch) {
            const Clock::time_point begin = Clock::now();
            for (long i = 0; i < calls; ++i) {
                evaluate();
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            best = std::min(best, seconds / static_cast<double>(calls));
        }
        std::printf("%d %.2f\n", m, best * 1e9 / problem.n);
    }
    return 0;
}
