// EXPONENTIAL against MPFR: the error of every result held to the bound of exponential.cpp,
// 0.507 ulp where e^x is normal and 0.504 units of 2^-1074 where it is subnormal; overflow
// and underflow held to the same measure (ulp_check.h gives the modes and the measure).
//
//   exponential_test [--count N] [--seed S] [--worst FILE] [--table FILE]
//   exponential_test --write-table FILE [--worst FILE]
//   exponential_test --search N
//
// The arguments: random bits over every binade of both signs (most of the large ones give
// +Inf, 0 or 1); x uniform over (-746, 710), where results are finite and nonzero; the
// doubles nearest to multiples of ln2/128 (r near 0) and to odd multiples of ln2/256 (|r|
// largest); and the ends: the overflow threshold, the normal and subnormal boundaries of
// the result, the smallest subnormal, the paths' limits 708, 710 and 746.
#include <cmath>
#include <cstdio>
#include <vector>

#include "elementary.h"
#include "ulp_check.h"

namespace {

using ulp_check::bits_of;
using ulp_check::double_of;

double uniform(SplitMix64& random, double low, double high)
{
    return low + (high - low) * (static_cast<double>(random.next() >> 11) * 0x1p-53);
}

std::vector<double> arguments(std::uint64_t count, SplitMix64& random)
{
    std::vector<double> xs;
    for (std::uint64_t k = 0; k < count / 4; ++k) {
        xs.push_back(ulp_check::random_in_binade(random, k % 2047, (k / 2047) % 2 == 1));
    }
    for (std::uint64_t k = 0; k < count / 4; ++k) {
        xs.push_back(uniform(random, -746.0, 710.0));
    }
    const double step = 0.0054152123481245725;  // ln2/128
    for (std::uint64_t k = 0; k < count / 4; ++k) {
        const double n = std::floor(uniform(random, -137800.0, 131100.0));
        const double half = (random.next() & 1) != 0 ? 0.5 : 0.0;
        xs.push_back((n + half) * step);
    }
    const double ends[] = {709.782712893384, 709.0895657128241, -708.3964185322641,
                           -744.4400719213812, -745.1332191019411, 708.0, 710.0, -708.0,
                           -746.0};
    while (xs.size() < count) {
        const double e = ends[random.next() % 9];
        const std::int64_t d = static_cast<std::int64_t>(random.next() % 2001) - 1000;
        xs.push_back(double_of(bits_of(e) + static_cast<std::uint64_t>(d)));
    }
    return xs;
}

}  // namespace

int main(int argc, char** argv)
{
    static const ulp_check::Function exp_function{"exp", EXPONENTIAL, mpfr_exp, 0.507, false, nullptr};
    return ulp_check::run(argc, argv, exp_function, arguments);
}
