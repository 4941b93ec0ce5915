// FOURTHROOT against MPFR's correctly rounded fourth root, on every kind of argument the
// kernel can give it: b in [1, DBL_MAX] over every binade, +Inf and NaN; exact fourth
// powers; and the hardest cases to round, b the doubles nearest to the fourth powers of
// midpoints between consecutive doubles, with their neighbours. Every result must be
// MPFR's to the bit.
//
//   fourthroot_mpfr [count [seed]]     (defaults: 1000000 random arguments, seed 1)
//
// count random arguments spread evenly over the binades of [1, DBL_MAX], and count / 4
// random midpoints spread over the binades of the root, each giving three arguments. The
// fixed cases come on top. The table of hard cases that the Windows builds check
// (hard_cases.inc) is checked against MPFR here too. Prints the failures (the first 20),
// how close to a midpoint the hardest argument's root came, and "N passed, N failed".
#include <mpfr.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "common/bits.h"
#include "fourthroot/fourthroot_midpoint.h"
#include "elementary.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

struct TableCase {
    std::uint64_t b;
    std::uint64_t root;
};

const TableCase kTable[] = {
#include "hard_cases.inc"
};

class Checker {
public:
    Checker()
    {
        mpfr_init2(root_, 53);
        mpfr_init2(argument_, 53);
        mpfr_init2(wide_, 256);
        mpfr_init2(midpoint_, 256);
    }
    ~Checker()
    {
        mpfr_clears(root_, argument_, wide_, midpoint_, static_cast<mpfr_ptr>(nullptr));
    }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // MPFR's fourth root of b rounded to nearest.
    double reference(double b)
    {
        mpfr_set_d(argument_, b, MPFR_RNDN);
        mpfr_rootn_ui(root_, argument_, 4, MPFR_RNDN);
        return mpfr_get_d(root_, MPFR_RNDN);
    }

    // Checks one argument; returns false on a difference.
    bool check(double b, const char* kind)
    {
        double y = -1.0;
        FOURTHROOT(&y, &b);
        const double expected = reference(b);
        const bool same = (std::isnan(expected) && std::isnan(y)) || bits_of(y) == bits_of(expected);
        if (same) {
            ++passed_;
            track_hardness(b, y);
        } else {
            if (++failed_ <= 20) {
                std::printf("FAILED %s: FOURTHROOT(%a) = %a, correctly rounded %a\n", kind, b, y,
                            expected);
            }
        }
        return same;
    }

    // The double nearest to the fourth power of the midpoint between y and its successor.
    double nearest_to_midpoint_power(double y)
    {
        mpfr_set_d(midpoint_, y, MPFR_RNDN);
        mpfr_set_d(wide_, std::nextafter(y, DBL_MAX), MPFR_RNDN);
        mpfr_add(midpoint_, midpoint_, wide_, MPFR_RNDN);  // exact: 54 bits
        mpfr_div_2ui(midpoint_, midpoint_, 1, MPFR_RNDN);
        mpfr_pow_ui(wide_, midpoint_, 4, MPFR_RNDN);  // exact: 216 bits
        return mpfr_get_d(wide_, MPFR_RNDN);
    }

    // The exact decision FOURTHROOT takes when its error bound cannot decide: whether the
    // midpoint between y and its successor lies below the root of b, against MPFR's exact
    // comparison of b with the midpoint's fourth power.
    void check_midpoint(double y, double b)
    {
        mpfr_set_d(midpoint_, y, MPFR_RNDN);
        mpfr_set_d(wide_, std::nextafter(y, DBL_MAX), MPFR_RNDN);
        mpfr_add(midpoint_, midpoint_, wide_, MPFR_RNDN);
        mpfr_div_2ui(midpoint_, midpoint_, 1, MPFR_RNDN);
        mpfr_pow_ui(wide_, midpoint_, 4, MPFR_RNDN);
        const bool expected = mpfr_cmp_d(wide_, b) < 0;
        if (qfcdf::midpoint_below_fourth_root(y, b) == expected) {
            ++passed_;
        } else if (++failed_ <= 20) {
            std::printf("FAILED midpoint decision: y = %a, b = %a: the midpoint's fourth power is "
                        "%s b\n", y, b, expected ? "below" : "above");
        }
    }

    // The argument, its predecessor and its successor.
    void check_with_neighbours(double b, const char* kind)
    {
        check(b, kind);
        if (b > 1.0) {
            check(std::nextafter(b, 0.0), kind);
        }
        if (b < DBL_MAX) {
            check(std::nextafter(b, DBL_MAX), kind);
        }
    }

    void fail(const char* what, double b)
    {
        if (++failed_ <= 20) {
            std::printf("FAILED %s: %a\n", what, b);
        }
    }

    int finish() const
    {
        std::printf("hardest argument: %a, its root %.3g ulp from a midpoint\n", hardest_b_,
                    hardest_distance_);
        std::printf("%lld passed, %lld failed\n", passed_, failed_);
        return failed_ == 0 ? 0 : 1;
    }

private:
    // The distance of the exact root from the midpoint nearest to it, in ulps of y.
    void track_hardness(double b, double y)
    {
        if (!(y >= 1.0 && y < std::numeric_limits<double>::infinity())) {
            return;
        }
        const double up = std::nextafter(y, DBL_MAX);
        const double down = std::nextafter(y, 0.0);
        mpfr_set_d(argument_, b, MPFR_RNDN);
        mpfr_rootn_ui(wide_, argument_, 4, MPFR_RNDN);  // the root to 256 bits
        mpfr_sub_d(wide_, wide_, y, MPFR_RNDN);          // root - y, exact
        const bool above = mpfr_sgn(wide_) > 0;
        mpfr_abs(wide_, wide_, MPFR_RNDN);
        mpfr_set_d(midpoint_, above ? (up - y) / 2.0 : (y - down) / 2.0, MPFR_RNDN);
        mpfr_sub(wide_, midpoint_, wide_, MPFR_RNDN);  // half the gap - |root - y|
        const double distance = mpfr_get_d(wide_, MPFR_RNDN) / (up - y);
        if (distance < hardest_distance_) {
            hardest_distance_ = distance;
            hardest_b_ = b;
        }
    }

    mpfr_t root_;
    mpfr_t argument_;
    mpfr_t wide_;
    mpfr_t midpoint_;
    long long passed_ = 0;
    long long failed_ = 0;
    double hardest_distance_ = 1.0;
    double hardest_b_ = 0.0;
};

// Writes hard_cases.inc: +Inf, NaN, the ends of the range and the scaling threshold; in
// every binade of the root the doubles nearest to the fourth powers of the midpoints
// nearest to its ends (j = 0, 1, 2 and 7 below); and in every binade of b one such
// double near a random root.
int write_table(Checker& checker)
{
    std::printf("// FOURTHROOT's hard cases, {b, correctly rounded b^(1/4)} as bits, from MPFR.\n"
                "// Written by `fourthroot_mpfr --table`; checked against MPFR by it.\n");
    auto row = [&](double b) {
        std::printf("{0x%016" PRIx64 ", 0x%016" PRIx64 "},\n", bits_of(b),
                    bits_of(checker.reference(b)));
    };
    for (const double b : {std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 1.0, DBL_MAX,
                           std::nextafter(0x1p900, 0.0), 0x1p900}) {
        row(b);
    }
    for (int E = 0; E < 256; ++E) {
        const double step = std::ldexp(1.0, E - 52);
        for (const int j : {0, 1, 2, 7}) {
            row(checker.nearest_to_midpoint_power(std::ldexp(1.0, E) + j * step));
            row(checker.nearest_to_midpoint_power(std::ldexp(1.0, E + 1) - (j + 1) * step));
        }
    }
    std::mt19937_64 random(2);
    for (std::uint64_t exponent = 0; exponent < 1024; ++exponent) {
        const double b = double_of(((exponent + 1023) << 52) | (random() >> 12));
        row(checker.nearest_to_midpoint_power(checker.reference(b)));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--table") == 0) {
        Checker checker;
        return write_table(checker);
    }
    const long long count = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::mt19937_64 random(seed);
    Checker checker;

    // Special values and the ends of the range.
    const double inf = std::numeric_limits<double>::infinity();
    for (const double b : {inf, std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(), 1.0, DBL_MAX}) {
        checker.check(b, "special");
    }
    // Around 2^900, where the routine starts to scale its argument, and the powers of two.
    checker.check_with_neighbours(0x1p900, "scaling threshold");
    for (int k = 0; k <= 1023; ++k) {
        checker.check_with_neighbours(std::ldexp(1.0, k), "power of two");
    }
    // Exact fourth powers: n^4 for every n below 2^13 (exact in binary64), at every scale
    // 2^(4k) that keeps them finite.
    for (int n = 1; n < 8192; ++n) {
        const double power = static_cast<double>(n) * n * n * n;
        for (int k = 0; 4 * k + 53 < 1024; k += 37) {
            checker.check(std::ldexp(power, 4 * k), "exact fourth power");
        }
    }

    // The hardest to round: roots just beside the midpoints next to a power of two. For
    // m = 2^E (1 + (2j + 1) 2^-53), m^4 = 2^4E (1 + (2j + 1) 2^-51 + 6 (2j + 1)^2 2^-106
    // + ...), so the double 2^4E (1 + (2j + 1) 2^-51) has a root within about
    // 1.5 (2j + 1)^2 2^-106 2^E of m, as near as 2^-105 m; likewise below 2^(E+1). In
    // every binade of the root, and for j from 0 (nearest) to 2^20 (far enough to be easy).
    for (int E = 0; E < 256; ++E) {
        const double bottom = std::ldexp(1.0, E);
        const double top = std::ldexp(1.0, E + 1);
        for (std::int64_t j = 0; j < (std::int64_t{1} << 20); j = j < 16 ? j + 1 : j * 2) {
            const double step = std::ldexp(1.0, E - 52);
            const double above = bottom + static_cast<double>(j) * step;
            const double below = top - static_cast<double>(j + 1) * step;
            checker.check_with_neighbours(checker.nearest_to_midpoint_power(above),
                                          "midpoint above a power of two");
            checker.check_with_neighbours(checker.nearest_to_midpoint_power(below),
                                          "midpoint below a power of two");
        }
    }

    // The table the Windows builds check.
    for (const TableCase& c : kTable) {
        const double b = double_of(c.b);
        if (bits_of(checker.reference(b)) != c.root) {
            checker.fail("hard_cases.inc holds a wrong root for", b);
        }
        checker.check(b, "table");
    }

    // Random midpoints between consecutive doubles y in every binade of the root (the
    // binade uniformly, then y uniformly within it, so that b covers every binade of its
    // own), each giving the nearest double to its fourth power and the two beside it.
    std::uniform_int_distribution<std::uint64_t> fraction(0, (std::uint64_t{1} << 52) - 1);
    for (long long i = 0; i < count / 4; ++i) {
        const int E = static_cast<int>(random() % 256);
        const double y =
            double_of((static_cast<std::uint64_t>(E + 1023) << 52) | fraction(random));
        checker.check_with_neighbours(checker.nearest_to_midpoint_power(y), "random midpoint");
    }

    // The exact decision on its own, on both sides: random y in every binade of the root,
    // and b the double nearest to the fourth power of the midpoint after y and the doubles
    // up to three places on either side of it.
    for (long long i = 0; i < count / 16; ++i) {
        const int E = static_cast<int>(random() % 256);
        const double y =
            double_of((static_cast<std::uint64_t>(E + 1023) << 52) | fraction(random));
        const double nearest = checker.nearest_to_midpoint_power(y);
        double b = nearest;
        for (int step = 0; step < 3 && b > 1.0; ++step) {
            b = std::nextafter(b, 0.0);
        }
        for (int step = 0; step < 7 && b <= DBL_MAX; ++step) {
            checker.check_midpoint(y, b);
            b = std::nextafter(b, std::numeric_limits<double>::infinity());
        }
    }

    // Random arguments over [1, DBL_MAX]: the binade uniformly, the significand uniformly.
    for (long long i = 0; i < count; ++i) {
        const std::uint64_t exponent = random() % 1024;
        checker.check(double_of(((exponent + 1023) << 52) | fraction(random)), "random");
    }

    return checker.finish();
}
