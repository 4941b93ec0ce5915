// LOGARITHM and LOGARITHM1P against MPFR: the error in ulps of every result held to the
// bound of logarithm.h, 0.509 ulp (ulp_check.h gives the modes and the measure).
//
//   logarithm_test log|log1p [--count N] [--seed S] [--worst FILE] [--table FILE]
//   logarithm_test log|log1p --write-table FILE [--worst FILE]
//   logarithm_test log|log1p --search N
//
// The arguments: random significands over every binade (subnormals included; for log1p
// both signs, the negative ones above -1), random arguments near 1 (log) and near 0 and -1
// (log1p), where the result is small; the edges of the table's buckets (the midpoints
// c_j +- 2^-8 between its points, where |r| is largest, with their neighbours); and the
// ends of LOGARITHM1P's paths.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "elementary.h"
#include "ulp_check.h"

namespace {

using ulp_check::double_of;
using ulp_check::random_in_binade;

// The edges of the buckets in every binade from 2^-1022 to 2^1023: 2^E (1 + (2j + 1)/256),
// with three neighbours on either side.
void bucket_edges(std::vector<double>& xs, SplitMix64& random, std::uint64_t count)
{
    for (std::uint64_t k = 0; k < count; ++k) {
        const int E = static_cast<int>(random.next() % 2046) - 1022;
        const int j = static_cast<int>(random.next() % 128);
        const double edge = std::ldexp(1.0 + (2 * j + 1) / 256.0, E);
        const int d = static_cast<int>(random.next() % 7) - 3;
        xs.push_back(double_of(ulp_check::bits_of(edge) +
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(d))));
    }
}

std::vector<double> log_arguments(std::uint64_t count, SplitMix64& random)
{
    std::vector<double> xs;
    for (std::uint64_t k = 0; k < count / 2; ++k) {
        xs.push_back(random_in_binade(random, k % 2047, false));
    }
    // Near 1: 1 + d with |d| < 2^-7 log-uniform, both sides.
    for (std::uint64_t k = 0; k < count / 4; ++k) {
        const double d = std::ldexp(1.0 + static_cast<double>(random.next() >> 12) * 0x1p-52,
                                    -7 - static_cast<int>(random.next() % 47));
        xs.push_back(random.next() & 1 ? 1.0 + d : 1.0 - d);
    }
    bucket_edges(xs, random, count - xs.size());
    return xs;
}

std::vector<double> log1p_arguments(std::uint64_t count, SplitMix64& random)
{
    std::vector<double> xs;
    // Every binade of x > 0, and of x in (-1, 0).
    for (std::uint64_t k = 0; k < count / 2; ++k) {
        const double x = random_in_binade(random, k % 2047, (k / 2047) % 2 == 1);
        xs.push_back(x > -1.0 ? x : -1.0 / (2.0 - x));
    }
    // Near -1: -1 + d, d log-uniform in [2^-53, 1/2); and edges of buckets less one.
    for (std::uint64_t k = 0; k < count / 8; ++k) {
        const double d = std::ldexp(1.0 + static_cast<double>(random.next() >> 12) * 0x1p-52,
                                    -2 - static_cast<int>(random.next() % 51));
        xs.push_back(-1.0 + d);
    }
    std::vector<double> edges;
    bucket_edges(edges, random, count / 8);
    for (const double e : edges) {
        xs.push_back(e - 1.0);
    }
    // The ends of the paths, 2^-54 and 2^-9, either sign, with neighbours; and |x| < 2^-5.
    for (const double edge : {0x1p-54, 0x1p-9}) {
        for (int d = -40; d <= 40; ++d) {
            const double x = double_of(ulp_check::bits_of(edge) +
                                       static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    while (xs.size() < count) {
        const double d = std::ldexp(1.0 + static_cast<double>(random.next() >> 12) * 0x1p-52,
                                    -5 - static_cast<int>(random.next() % 60));
        xs.push_back(random.next() & 1 ? d : -d);
    }
    return xs;
}

}  // namespace

int main(int argc, char** argv)
{
    static const ulp_check::Function log_function{"log", LOGARITHM, mpfr_log, 0.509, false, nullptr};
    static const ulp_check::Function log1p_function{"log1p", LOGARITHM1P, mpfr_log1p, 0.509, false, nullptr};
    if (argc >= 2 && std::strcmp(argv[1], "log") == 0) {
        return ulp_check::run(argc - 1, argv + 1, log_function, log_arguments);
    }
    if (argc >= 2 && std::strcmp(argv[1], "log1p") == 0) {
        return ulp_check::run(argc - 1, argv + 1, log1p_function, log1p_arguments);
    }
    std::printf("usage: logarithm_test log|log1p [options] (see the source)\n");
    return 2;
}
