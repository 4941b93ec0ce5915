// IMHOFCDF called from many threads at once, each call with its own output, must give every
// caller the bits the same call gives when made alone: the kernel keeps nothing between calls
// and shares nothing between threads. Built with ThreadSanitizer, which also fails the run
// on any data race it sees.
//
// Every thread runs every case of the table many times, each thread starting at a different
// case so that different cases overlap in time. The outputs are neighbouring elements of one
// array, so that a write through the wrong address would land in another thread's result.
//
// Prints one line per failed case and last "N passed, N failed"; exits nonzero on any failure.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "imhofcdf.h"

namespace {

struct Case {
    std::string name;
    double x;
    std::vector<double> weights;
    double h;
    std::int32_t n;
};

std::vector<Case> cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> many;
    for (int j = 0; j < 64; ++j) {
        many.push_back(std::sin(1.0 + j) * 3.0);  // weights of both signs
    }
    return {
        {"one weight, typical call", 3.84, {1.0}, 0.1, 500},
        {"two weights", 2.0, {1.0, 1.0}, 0.1, 500},
        {"64 weights of both signs", 0.5, many, 0.05, 400},
        {"weights overflowing the product", 1.0, std::vector<double>(40, 1e10), 0.2, 300},
        {"no weights", -1.0, {}, 0.1, 500},
        {"no nodes", 3.84, {1.0, 2.0}, 0.1, 0},
        {"negative step", 3.84, {1.0, -0.5}, -0.1, 450},
        {"NaN weight", 3.84, {1.0, nan}, 0.1, 100},
    };
}

double callOnce(const Case& c, double* output)
{
    const std::int32_t m = static_cast<std::int32_t>(c.weights.size());
    const double none = 0.0;
    IMHOFCDF(output, &c.x, m > 0 ? c.weights.data() : &none, &c.h, &c.n, &m);
    return *output;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

int main()
{
    const std::vector<Case> table = cases();
    const std::size_t caseCount = table.size();

    std::vector<double> alone(caseCount);
    for (std::size_t i = 0; i < caseCount; ++i) {
        double p = 0.0;
        alone[i] = callOnce(table[i], &p);
    }

    const unsigned threads = 8;
    const int rounds = 40;
    // results[(t * rounds + r) * caseCount + i]: thread t, round r, case i.
    std::vector<double> results(threads * rounds * caseCount, -1.0);

    std::atomic<unsigned> ready{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) {
                std::this_thread::yield();
            }
            for (int r = 0; r < rounds; ++r) {
                for (std::size_t k = 0; k < caseCount; ++k) {
                    const std::size_t i = (k + t) % caseCount;
                    callOnce(table[i], &results[(t * rounds + static_cast<unsigned>(r)) *
                                                    caseCount + i]);
                }
            }
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }

    int passed = 0;
    int failed = 0;
    for (std::size_t i = 0; i < caseCount; ++i) {
        int wrong = 0;
        for (std::size_t call = 0; call < threads * rounds; ++call) {
            const double p = results[call * caseCount + i];
            if (!sameBits(p, alone[i])) {
                if (wrong == 0) {
                    std::printf("FAILED %s: thread %zu gave %.17g, alone %.17g\n",
                                table[i].name.c_str(), call / rounds, p, alone[i]);
                }
                ++wrong;
            }
        }
        wrong == 0 ? ++passed : ++failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
