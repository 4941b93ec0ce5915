// The kernel, nodes side by side, against a straightforward loop over the nodes one at a
// time with the same routines (ARCTANGENT, FOURTHROOT and SINE, called once for each
// argument, the sums in the order of the formula): p must be the same to the bit, on each
// path (two nodes at a time with SSE2, four with AVX2 where the CPU has it) and through
// IMHOFCDF, which chooses the path itself.
//
//   nodes_test
//
// The problems: every count of weights that matters to the lanes (none, one, a few, a
// block and one more, many) and every count of nodes up to 9, so that every length of the
// tail left after the blocks occurs, and a few longer sums; weights of both signs from
// tiny to huge (so that products overflow and the fourth root sees +Inf), zero weights;
// x and h zero, negative, NaN and infinite. A plain program: the Windows builds run it
// under Wine.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imhofcdf.h"
#include "common/bits.h"
#include "elementary.h"
#include "splitmix64.h"
#include "tally.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

// Uniform in [0, 1).
double unit(SplitMix64& random)
{
    return static_cast<double>(random.next() >> 11) * 0x1p-53;
}

// Either sign, magnitude 2^e with e uniform in [low, high].
double scaled(SplitMix64& random, int low, int high)
{
    const int e =
        low + static_cast<int>(random.next() % static_cast<std::uint64_t>(high - low + 1));
    const double magnitude =
        (1.0 + unit(random)) * double_of(static_cast<std::uint64_t>(1023 + e) << 52);
    return (random.next() & 1) != 0 ? -magnitude : magnitude;
}

// The node loop as the formula has it, one node and one call at a time.
double per_node(double x, const std::vector<double>& lambda, double h, std::int32_t n)
{
    const double pi = 3.141592653589793;
    double u = h * 0.5;
    double S = 0.0;
    for (std::int64_t k = 1; k <= n; ++k) {
        const double w = u + u;
        double A = 0.0;
        double B = 1.0;
        for (const double l : lambda) {
            const double t = l * w;
            B = B * (t * t + 1.0);
            double a;
            ARCTANGENT(&a, &t);
            A = A + a;
        }
        double rho, s;
        FOURTHROOT(&rho, &B);
        const double theta = A * 0.5 - u * x;
        SINE(&s, &theta);
        S = S + s / ((static_cast<double>(k) - 0.5) * rho);
        u = u + h;
    }
    return 0.5 - S / pi;
}

struct Problem {
    double x;
    std::vector<double> lambda;
    double h;
    std::int32_t n;
};

std::string describe(const Problem& q)
{
    char text[160];
    std::snprintf(text, sizeof text, "x = %a, h = %a, n = %d, m = %zu, lambda[0] = %a", q.x, q.h,
                  q.n, q.lambda.size(), q.lambda.empty() ? 0.0 : q.lambda[0]);
    return text;
}

}  // namespace

int main()
{
    Tally tally;
    std::int32_t avx2 = 0;
    CPUHASAVX2(&avx2);
    if (avx2 == 0) {
        std::printf("This CPU has no AVX2: the AVX2 path is not checked.\n");
    }
    const double inf = double_of(0x7FF0000000000000u);
    const double nan = double_of(0x7FF8000000000000u);

    // The problems. For each count of weights and of nodes, random ones of three kinds:
    // ordinary (weights around 1/m, h around 0.1, x near the mean), wide (weights and x
    // over many binades, so that products overflow and angles are large), and with special
    // values in x, h or one weight.
    std::vector<Problem> problems;
    SplitMix64 random{20261222};
    const std::int32_t weight_counts[] = {0, 1, 2, 3, 4, 5, 7, 16, 64};
    std::vector<std::int32_t> node_counts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 38, 500};
    for (const std::int32_t m : weight_counts) {
        for (const std::int32_t n : node_counts) {
            for (int kind = 0; kind < 6; ++kind) {
                Problem q;
                q.n = n;
                double mean = 0.0;
                for (std::int32_t j = 0; j < m; ++j) {
                    const double l = kind < 2 ? scaled(random, -1, 1) / m : scaled(random, -40, 40);
                    q.lambda.push_back(l);
                    mean += l;
                }
                q.h = kind < 2 ? 0.05 + 0.1 * unit(random) : scaled(random, -20, 10);
                q.x = kind < 2 ? mean + scaled(random, -4, 1) : scaled(random, -30, 60);
                if (kind == 4 && m > 0) {
                    q.lambda[static_cast<std::size_t>(random.next() %
                                                      static_cast<std::uint64_t>(m))] = 0.0;
                }
                if (kind == 5) {
                    const double specials[] = {0.0, -0.0, inf, -inf, nan};
                    const double v = specials[random.next() % 5];
                    switch (random.next() % 3) {
                    case 0: q.x = v; break;
                    case 1: q.h = v; break;
                    default:
                        if (m > 0) {
                            q.lambda[static_cast<std::size_t>(
                                random.next() % static_cast<std::uint64_t>(m))] = v;
                        } else {
                            q.h = v;
                        }
                    }
                }
                problems.push_back(q);
            }
        }
    }
    // h = 0 (every node at u = 0) and h < 0, with ordinary weights.
    for (const double h : {0.0, -0.0, -0.1, -3.5}) {
        for (const std::int32_t n : {1, 4, 7, 9, 100}) {
            problems.push_back({1.5, {0.7, -0.2, 0.4}, h, n});
            problems.push_back({0.5, {1.0}, h, n});
        }
    }

    std::uint64_t wrong = 0;
    for (const Problem& q : problems) {
        const double want = per_node(q.x, q.lambda, q.h, q.n);
        const std::int32_t m = static_cast<std::int32_t>(q.lambda.size());
        const double* lambda = q.lambda.data();
        double got[3] = {1.0, 1.0, 1.0};
        const std::int32_t narrow = 0, wide = 1;
        IMHOFCDF(&got[0], &q.x, lambda, &q.h, &q.n, &m);
        IMHOFCDFPATH(&got[1], &q.x, lambda, &q.h, &q.n, &m, &narrow);
        if (avx2 != 0) {
            IMHOFCDFPATH(&got[2], &q.x, lambda, &q.h, &q.n, &m, &wide);
        } else {
            got[2] = want;
        }
        static const char* const names[] = {"IMHOFCDF", "SSE2 nodes", "AVX2 nodes"};
        for (int path = 0; path < 3; ++path) {
            if (bits_of(got[path]) != bits_of(want) && ++wrong <= 10) {
                std::printf("  %s: p = %a (0x%016" PRIx64 "), node by node %a (0x%016" PRIx64
                            "), for %s\n",
                            names[path], got[path], bits_of(got[path]), want, bits_of(want),
                            describe(q).c_str());
            }
        }
    }
    std::printf("%zu problems\n", problems.size());
    tally.record("kernel against the nodes one at a time",
                 wrong == 0 ? "" : std::to_string(wrong) + " results differ");
    return tally.finish();
}
