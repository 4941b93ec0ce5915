// The kernel's arctangent against the C library's, per arctangent, on arguments like the
// kernel's t_j = 2 u lambda_j (magnitudes 1e-3 to 1e4, either sign), summed over each
// node's m arguments as the kernel sums them, for m = 1 to 4, 16 and 64:
//   std::atan (the reference of every ratio), ARCTANGENT one at a time, and
//   ARCTANGENTSUMSSE2 and ARCTANGENTSUMAVX2.
// Each figure is the best of REPEATS passes over the same arguments, all measured in one
// run, in turns, so that the ratios hold on a loaded machine.
//
//   arctangent_bench [REPEATS]     (default 15)
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "elementary.h"

namespace {

// The nodes' arguments, m a node. As in the kernel: t_j = 2 u lambda_j with weights of
// magnitude 10^-2 to 10^2 (log-uniform, random signs) and u = h (k - 1/2) for h = 0.1 over
// 500 nodes in turn, so |t_j| runs from 1e-3 to 1e4 and each t_j grows from node to node.
// Or, with shuffled = true, the same magnitudes drawn afresh for every argument, which
// leaves nothing for branch prediction.
std::vector<double> arguments(std::int32_t m, std::int32_t nodes, bool shuffled)
{
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    auto weight = [&next] {
        const double magnitude = std::pow(10.0, -2.0 + 4.0 * next());
        return next() < 0.5 ? -magnitude : magnitude;
    };
    std::vector<double> lambda(static_cast<std::size_t>(m));
    for (double& l : lambda) {
        l = weight();
    }
    std::vector<double> t;
    t.reserve(static_cast<std::size_t>(m) * static_cast<std::size_t>(nodes));
    for (std::int32_t k = 0; k < nodes; ++k) {
        const double u = 0.1 * ((k % 500) + 0.5);
        for (std::int32_t j = 0; j < m; ++j) {
            t.push_back(2.0 * u * (shuffled ? weight() : lambda[static_cast<std::size_t>(j)]));
        }
    }
    return t;
}

using Clock = std::chrono::steady_clock;

enum Path { library, scalar, sse2, avx2 };

// Seconds for one pass: the sum of every node, each node's arctangents added in order.
double one_pass(Path path, const std::vector<double>& t, std::int32_t m, double& sink)
{
    const std::size_t nodes = t.size() / static_cast<std::size_t>(m);
    const auto start = Clock::now();
    double total = 0.0;
    for (std::size_t k = 0; k < nodes; ++k) {
        const double* node = t.data() + k * static_cast<std::size_t>(m);
        double A = 0.0;
        switch (path) {
        case library:
            for (std::int32_t j = 0; j < m; ++j) {
                A = A + std::atan(node[j]);
            }
            break;
        case scalar:
            for (std::int32_t j = 0; j < m; ++j) {
                double y;
                ARCTANGENT(&y, node + j);
                A = A + y;
            }
            break;
        case sse2:
            ARCTANGENTSUMSSE2(&A, node, &m);
            break;
        case avx2:
            ARCTANGENTSUMAVX2(&A, node, &m);
            break;
        }
        total = total + A;
    }
    const auto stop = Clock::now();
    sink = sink + total;
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 15;
    std::int32_t has_avx2 = 0;
    CPUHASAVX2(&has_avx2);
    const std::int32_t sizes[] = {1, 2, 3, 4, 16, 64};
    const char* const names[] = {"std::atan", "ARCTANGENT", "SSE2 sum", "AVX2 sum"};
    double sink = 0.0;

    for (const bool shuffled : {false, true}) {
    std::printf("%s\nns per arctangent, best of %d passes; ratio to std::atan in brackets%s\n",
                shuffled ? "Arguments drawn at random:" : "Arguments of the kernel's nodes:",
                repeats, has_avx2 ? "" : " (no AVX2 on this CPU)");
    std::printf("%4s %18s %18s %18s %18s\n", "m", names[0], names[1], names[2], names[3]);
    for (const std::int32_t m : sizes) {
        const std::int32_t nodes = 65536 / m;
        const std::vector<double> t = arguments(m, nodes, shuffled);
        const int paths = has_avx2 ? 4 : 3;
        double best[4] = {1e30, 1e30, 1e30, 1e30};
        for (int r = 0; r < repeats; ++r) {
            for (int p = 0; p < paths; ++p) {
                const double s = one_pass(static_cast<Path>(p), t, m, sink);
                best[p] = s < best[p] ? s : best[p];
            }
        }
        const double per = 1e9 / static_cast<double>(t.size());
        std::printf("%4d", m);
        for (int p = 0; p < paths; ++p) {
            std::printf("   %6.2f [%5.3f]  ", best[p] * per, best[p] / best[0]);
        }
        std::printf("\n");
    }
    }
    std::printf("(checksum %.17g)\n", sink);
    return 0;
}
