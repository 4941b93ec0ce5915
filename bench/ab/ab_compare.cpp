// A/B comparison: IMHOFCDF against IMHOFCDFREFERENCE, the kernel as first written, on
// random cases. Built with QFCDF_SYSTEM_MATH, where both call the C++ library's sin, atan
// and pow, the two must agree to the bit on every case whose answer is a number, and both
// must give NaN where either does. With the kernel's own correctly rounded routines the
// answers may differ where the library's functions round otherwise (glibc's do on about
// one argument in a thousand): then the program counts the answers that agree to the bit,
// tallies the others by their distance in units of 2^-53 (the last place of answers in
// [0.5, 1)), and fails when one lies farther than the tolerance, or is NaN in one kernel
// only. Which NaN comes out when two NaNs meet (say a NaN
// weight and the NaN that inf - inf makes, which is negative on x86) is not part of the
// answer: IEEE 754 leaves it open and the hardware takes it from whichever operand the
// compiler placed first. So the sign of a NaN is counted, not judged.
//
//   ab_compare [cases [seed [tolerance]]]   (defaults: 1000000 cases, seed 1, 8 units)
//
// The cases mix weight counts from none (and negative) to a few hundred, node counts from
// none (and negative) to a few thousand, weights of both signs over the whole double range,
// and special values in every input: signed zeros, subnormals, the largest double,
// infinities and NaNs. Exits 1 and prints the first cases that differ.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "imhofcdf.h"
#include "imhofcdf_reference.h"

namespace {

class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }

    double Uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    std::int32_t Integer(std::int32_t low, std::int32_t high)
    {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
    }

    // log-uniform over [1, high]
    std::int32_t Count(std::int32_t high)
    {
        return static_cast<std::int32_t>(std::exp(Uniform(0.0, std::log(high + 1.0))));
    }

    double Special()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double specials[] = {0.0,
                                   -0.0,
                                   std::numeric_limits<double>::denorm_min(),
                                   -1e-310,
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(),
                                   inf,
                                   -inf,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   -std::numeric_limits<double>::quiet_NaN(),
                                   1.0,
                                   -1.0,
                                   0.5};
        return specials[Integer(0, static_cast<std::int32_t>(std::size(specials)) - 1)];
    }

    // Mostly ordinary sizes 1e-3 .. 1e3, sometimes anything from 1e-300 to 1e300, of either
    // sign; rarely a special value.
    double Value(double special_chance)
    {
        if (Chance(special_chance)) {
            return Special();
        }
        const double exponent = Chance(0.9) ? Uniform(-3.0, 3.0) : Uniform(-300.0, 300.0);
        const double size = std::pow(10.0, exponent);
        return Chance(0.5) ? size : -size;
    }

    std::int32_t NodeCount()
    {
        if (Chance(0.03)) {
            return Integer(-3, 0);
        }
        return Count(3000);
    }

    std::int32_t WeightCount(std::int32_t nodes)
    {
        if (Chance(0.03)) {
            return Integer(-3, 0);
        }
        // keep the work of a case near 20000 terms at most, so a million cases take a minute
        const std::int32_t most = nodes > 0 ? std::max(1, std::min(300, 20000 / nodes)) : 300;
        return Count(most);
    }

private:
    std::mt19937_64 random_;
};

struct Case {
    double x = 0.0;
    double h = 0.0;
    std::int32_t n = 0;
    std::int32_t m = 0;
    std::vector<double> lambda;
};

Case MakeCase(CaseMaker& make)
{
    Case c;
    c.n = make.NodeCount();
    c.m = make.WeightCount(c.n);
    const std::size_t weights = c.m > 0 ? static_cast<std::size_t>(c.m) : 0;
    const bool repeated = make.Chance(0.05);  // one weight many times over
    const double special_chance = make.Chance(0.2) ? 0.05 : 0.0;
    double total = 0.0;
    for (std::size_t j = 0; j < weights; ++j) {
        const double weight = (repeated && j > 0) ? c.lambda[0] : make.Value(special_chance);
        c.lambda.push_back(weight);
        total += weight;
    }
    // x near the mean of Q, where the answer is far from 0 and 1, or anywhere
    c.x = make.Chance(0.5) ? total * make.Uniform(0.5, 1.5) : make.Value(0.03);
    c.h = make.Chance(0.8) ? std::pow(10.0, make.Uniform(-3.0, 0.5)) : make.Value(0.15);
    if (make.Chance(0.1)) {
        c.h = -c.h;
    }
    return c;
}

std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void Print(const Case& c, double p, double reference)
{
    std::printf("  x=%a h=%a n=%" PRId32 " m=%" PRId32 "\n  lambda=", c.x, c.h, c.n, c.m);
    for (double weight : c.lambda) {
        std::printf(" %a", weight);
    }
    std::printf("\n  IMHOFCDF          %a (%016" PRIx64 ")\n  IMHOFCDFREFERENCE %a (%016" PRIx64
                ")\n",
                p, Bits(p), reference, Bits(reference));
}

}  // namespace

int main(int argc, char** argv)
{
    const long long cases = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    CaseMaker make(seed);
#if QFCDF_SYSTEM_MATH
    const double tolerance = 0.0;  // the same functions: the same bits
#else
    const double tolerance = (argc > 3 ? std::atof(argv[3]) : 8.0) * 0x1p-53;
#endif
    // Answers that are numbers in both and differ, by distance in units of 2^-53: at most
    // 1, 2, 4, 16, and more.
    const double bounds[] = {1.0, 2.0, 4.0, 16.0};
    long long by_distance[5] = {};
    double largest = 0.0;

    long long differ = 0;
    long long failed = 0;
    long long nan = 0;
    long long nan_bits_differ = 0;
    long long ordinary = 0;  // answers strictly between 0 and 1
    long long terms = 0;
    for (long long i = 0; i < cases; ++i) {
        const Case c = MakeCase(make);
        const double sentinel = 12345.0;  // both must overwrite it
        double p = sentinel;
        double reference = sentinel;
        IMHOFCDF(&p, &c.x, c.lambda.data(), &c.h, &c.n, &c.m);
        IMHOFCDFREFERENCE(&reference, &c.x, c.lambda.data(), &c.h, &c.n, &c.m);
        const bool both_nan = std::isnan(p) && std::isnan(reference);
        nan_bits_differ += (both_nan && Bits(p) != Bits(reference)) ? 1 : 0;
        const bool one_nan = std::isnan(p) != std::isnan(reference);
        const double distance = std::fabs(p - reference);
        if (!both_nan && !one_nan && Bits(p) != Bits(reference)) {
            ++differ;
            int bin = 0;
            while (bin < 4 && distance > bounds[bin] * 0x1p-53) {
                ++bin;
            }
            ++by_distance[bin];
            largest = std::max(largest, distance);
        }
        if (one_nan || distance > tolerance || p == sentinel || reference == sentinel) {
            if (++failed <= 5) {
                std::printf("case %lld differs:\n", i);
                Print(c, p, reference);
            }
        }
        nan += std::isnan(p) ? 1 : 0;
        ordinary += (p > 0.0 && p < 1.0) ? 1 : 0;
        terms += static_cast<long long>(c.n > 0 ? c.n : 0) * (c.m > 0 ? c.m : 0);
    }

    std::printf("%lld cases (seed %" PRIu64 ", %lld node-weight terms; %lld answers in (0, 1), "
                "%lld NaN, of which %lld with the other NaN's sign): %lld differ\n",
                cases, seed, terms, ordinary, nan, nan_bits_differ, differ);
#if !QFCDF_SYSTEM_MATH
    std::printf("own sin, atan and fourth root against the C++ library's: %lld of %lld answers "
                "identical; the others differ by at most 1, 2, 4, 16, more units of 2^-53: "
                "%lld, %lld, %lld, %lld, %lld; largest %g units; %lld beyond the tolerance of "
                "%g\n",
                cases - differ, cases, by_distance[0], by_distance[1], by_distance[2],
                by_distance[3], by_distance[4], largest / 0x1p-53, failed, tolerance / 0x1p-53);
#endif
    return failed == 0 ? 0 : 1;
}
