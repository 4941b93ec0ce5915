// time_to_accuracy REFERENCES
//
// qfcdfparams' choices against the fewest nodes that reach the same error, and the time
// to an answer of a given accuracy.
//
// Table 1, the goal ratio: for the guide's three problems and chi-square cases in the bulk
// and in either tail, at tol = 1e-4, 1e-6 and 1e-8, the rule's node count N + 1 against the
// fewest nodes that reach tol at the same h: the smallest n from which the error stays
// within tol up to the rule's n. The errors of every n come from one pass of the kernel's
// sum (the partial sums in the kernel's order and operations, with the standard library's
// sin, atan and pow), checked against the kernel at the rule's n to 1e-12.
//
// Table 2, time to accuracy: the guide's problems at tol = 1e-4, 1e-6 and 1e-9: h, N, the
// bound, the actual error, the fewest nodes, and the time per call of QFCDFPARAMS, of the
// kernel at its N, and of both, natively (median of batches of alternating calls).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imhofcdf.h"
#include "partial_answers.h"
#include "problems.h"
#include "qfcdfparams.h"

namespace {

struct Case {
    std::string name;
    std::vector<double> weights;
    double x, P;
};

struct Choice {
    double h, N, bound;
    std::int32_t status;
};

Choice choose(const Case& c, double tol)
{
    Choice r;
    const std::int32_t m = static_cast<std::int32_t>(c.weights.size());
    QFCDFPARAMS(&r.h, &r.N, &r.bound, &r.status, &c.x, c.weights.data(), &m, &tol);
    return r;
}

double kernel(const Case& c, double h, double N)
{
    const std::int32_t n = static_cast<std::int32_t>(N) + 1;
    const std::int32_t m = static_cast<std::int32_t>(c.weights.size());
    double p = 0.0;
    IMHOFCDF(&p, &c.x, c.weights.data(), &h, &n, &m);
    return p;
}

// The fewest nodes from which the error stays within tol up to n.
std::int64_t fewest(const Case& c, double h, std::int64_t n, double tol, double* check)
{
    const std::vector<double> p = partial_answers(c.x, c.weights, h, n);
    *check = p[static_cast<std::size_t>(n)];
    return fewest_nodes(p, c.P, tol);
}

// Median time per call in microseconds of f, over batches long enough to be timed.
template <class F>
double microseconds(F f)
{
    using clock = std::chrono::steady_clock;
    int calls = 1;
    for (;;) {
        const auto start = clock::now();
        for (int i = 0; i < calls; ++i) {
            f();
        }
        const double seconds = std::chrono::duration<double>(clock::now() - start).count();
        if (seconds > 0.02 || calls > (1 << 24)) {
            break;
        }
        calls *= 2;
    }
    std::vector<double> times;
    for (int b = 0; b < 9; ++b) {
        const auto start = clock::now();
        for (int i = 0; i < calls; ++i) {
            f();
        }
        times.push_back(std::chrono::duration<double>(clock::now() - start).count() / calls);
    }
    std::sort(times.begin(), times.end());
    return 1e6 * times[times.size() / 2];
}

std::string label(const Case& c)
{
    std::string s = c.name + ", x = ";
    char text[32];
    std::snprintf(text, sizeof text, "%g", c.x);
    return s + text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: time_to_accuracy docs/accuracy/references.txt\n");
        return 2;
    }
    std::vector<Case> guide;
    for (const accuracy::Problem& p : accuracy::read_problems(argv[1])) {
        guide.push_back({p.name, p.weights, p.x, p.reference});
    }
    std::vector<Case> goal = guide;
    goal.push_back({"chi2_2 near 0", {1.0, 1.0}, 0.05, -std::expm1(-0.025)});
    goal.push_back({"chi2_4 bulk", {1.0, 1.0, 1.0, 1.0}, 4.0, 1.0 - 3.0 * std::exp(-2.0)});
    goal.push_back({"chi2_1 upper tail", {1.0}, 20.0, std::erf(std::sqrt(10.0))});
    goal.push_back({"chi2_2 upper tail", {1.0, 1.0}, 30.0, -std::expm1(-15.0)});
    goal.push_back({"minus chi2_2 lower tail", {-1.0, -1.0}, -30.0, std::exp(-15.0)});
    goal.push_back({"chi2_3 lower tail", {1.0, 1.0, 1.0}, 0.05,
                    std::erf(std::sqrt(0.025)) - std::sqrt(0.1 / 3.141592653589793) * std::exp(-0.025)});

    int status = 0;
    std::printf("\nThe rule's nodes against the fewest that reach tol at the same h:\n");
    std::printf("%-30s %6s %9s %9s %7s\n", "problem", "tol", "N + 1", "fewest", "ratio");
    double worst = 0.0;
    for (const Case& c : goal) {
        for (double tol : {1e-4, 1e-6, 1e-8}) {
            const Choice r = choose(c, tol);
            if (r.status != QFCDFPARAMS_OK) {
                std::printf("%-30s %6.0e  refused (status %d)\n", label(c).c_str(), tol, r.status);
                status = 1;
                continue;
            }
            const std::int64_t n = static_cast<std::int64_t>(r.N) + 1;
            double last;
            const std::int64_t k = fewest(c, r.h, n, tol, &last);
            if (std::fabs(last - kernel(c, r.h, r.N)) > 1e-12 || std::fabs(last - c.P) > tol) {
                std::printf("%-30s: the sum disagrees with the kernel or misses tol\n",
                            label(c).c_str());
                status = 1;
            }
            const double ratio = static_cast<double>(n) / static_cast<double>(k);
            worst = std::max(worst, ratio);
            std::printf("%-30s %6.0e %9lld %9lld %7.2f\n", label(c).c_str(), tol,
                        static_cast<long long>(n), static_cast<long long>(k), ratio);
        }
    }
    std::printf("largest ratio %.2f\n", worst);

    std::printf("\nTime to accuracy, natively (us per call, median of 9 batches):\n");
    std::printf("%-22s %6s %9s %8s %9s %9s %8s %10s %10s %10s\n", "problem", "tol", "h", "N",
                "bound", "error", "fewest", "params us", "kernel us", "both us");
    for (const Case& c : guide) {
        for (double tol : {1e-4, 1e-6, 1e-9}) {
            const Choice r = choose(c, tol);
            if (r.status != QFCDFPARAMS_OK) {
                std::printf("%-22s %6.0e  refused (status %d)\n", label(c).c_str(), tol, r.status);
                status = 1;
                continue;
            }
            const std::int64_t n = static_cast<std::int64_t>(r.N) + 1;
            double last;
            const std::int64_t k = fewest(c, r.h, n, tol, &last);
            const double error = std::fabs(kernel(c, r.h, r.N) - c.P);
            volatile double sink = 0.0;
            const double t_params = microseconds([&] { sink = choose(c, tol).h; });
            const double t_kernel = microseconds([&] { sink = kernel(c, r.h, r.N); });
            const double t_both = microseconds([&] {
                const Choice q = choose(c, tol);
                sink = kernel(c, q.h, q.N);
            });
            std::printf("%-22s %6.0e %9.6f %8.0f %9.2e %9.2e %8lld %10.1f %10.1f %10.1f\n",
                        label(c).c_str(), tol, r.h, r.N, r.bound, error,
                        static_cast<long long>(k - 1), t_params, t_kernel, t_both);
        }
    }
    return status;
}
