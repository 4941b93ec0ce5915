// params_time [ROUNDS [LARGEST_M]]
//
// The cost of QFCDFPARAMS in node-times of IMHOFCDF with the same weights: for m = 1, 10,
// ..., 10^6 weights, equal (all 1) and spread (log-uniform from 1 down to 0.01), at
// x = E Q + sd(Q) and tol = 1e-6 and 1e-9, the time of one call of the rule over the time
// per node of the kernel on a sum of at least 8 nodes and about 2 10^5 node-weights (so
// that the kernel's one question to the CPU per call is spread thin). The two are timed in
// alternation, one batch of each a round, and the figure is the median over the rounds
// (default 15) of each round's ratio: load from elsewhere slows both alike and cancels.
// LARGEST_M (default 10^6) ends the list of m early.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imhofcdf.h"
#include "qfcdfparams.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per call of f over a batch of calls long enough to time (about 20 ms).
template <class F>
double seconds_per_call(F f, long* calls)
{
    if (*calls == 0) {
        f();
        const Clock::time_point start = Clock::now();
        f();
        const double once = std::chrono::duration<double>(Clock::now() - start).count();
        *calls = std::max(1L, static_cast<long>(0.02 / std::max(once, 1e-9)));
    }
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < *calls; ++i) {
        f();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds / static_cast<double>(*calls);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const long largest_m = argc > 2 ? std::atol(argv[2]) : 1000000;
    std::printf("%9s %7s %6s %12s %12s %10s %16s\n", "m", "weights", "tol", "rule us",
                "node us", "node-times", "over the rounds");
    for (std::int32_t m = 1; m <= largest_m; m *= 10) {
        for (int spread = 0; spread < 2; ++spread) {
            std::vector<double> lambda(static_cast<std::size_t>(m), 1.0);
            double mean = 0.0, variance = 0.0;
            for (std::int32_t j = 0; j < m; ++j) {
                double& l = lambda[static_cast<std::size_t>(j)];
                if (spread != 0 && m > 1) {
                    l = std::pow(0.01, j / (m - 1.0));
                }
                mean += l;
                variance += 2.0 * l * l;
            }
            const double x = mean + std::sqrt(variance);
            for (double tol : {1e-6, 1e-9}) {
                double h, N, bound;
                std::int32_t status;
                QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda.data(), &m, &tol);
                if (status != QFCDFPARAMS_OK) {
                    std::printf("%9d %7s %6.0e  refused (status %d)\n", m,
                                spread != 0 ? "spread" : "equal", tol, static_cast<int>(status));
                    continue;
                }
                const std::int32_t n = std::max(8, static_cast<std::int32_t>(2e5 / m));
                volatile double sink = 0.0;
                auto rule = [&] {
                    double hh, NN, bb;
                    std::int32_t ss;
                    QFCDFPARAMS(&hh, &NN, &bb, &ss, &x, lambda.data(), &m, &tol);
                    sink = hh;
                };
                auto kernel = [&] {
                    double p;
                    IMHOFCDF(&p, &x, lambda.data(), &h, &n, &m);
                    sink = p;
                };
                long rule_calls = 0, kernel_calls = 0;
                std::vector<double> ratios, rule_times, node_times;
                for (int r = 0; r < rounds; ++r) {
                    const double t_rule = seconds_per_call(rule, &rule_calls);
                    const double t_node = seconds_per_call(kernel, &kernel_calls) / n;
                    ratios.push_back(t_rule / t_node);
                    rule_times.push_back(t_rule);
                    node_times.push_back(t_node);
                }
                std::sort(ratios.begin(), ratios.end());
                std::sort(rule_times.begin(), rule_times.end());
                std::sort(node_times.begin(), node_times.end());
                const std::size_t middle = ratios.size() / 2;
                std::printf("%9d %7s %6.0e %12.3f %12.4f %10.1f %7.1f - %6.1f\n", m,
                            spread != 0 ? "spread" : "equal", tol, 1e6 * rule_times[middle],
                            1e6 * node_times[middle], ratios[middle], ratios.front(),
                            ratios.back());
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
