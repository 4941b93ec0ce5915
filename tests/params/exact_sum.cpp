/*
 * Recomputes the midpoint sum node by node and returns how far p lies from the result. The weights
 * are filtered, sorted and grouped once. Each node then rebuilds its angle and product over those
 * groups, and only the sum S carries over from one node to the next.
 */
#include "exact_sum.h"

#include <mpfr.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <utility>

namespace qfcdf_test {

namespace {

constexpr mpfr_prec_t bits = 160;

// An MPFR number of the precision above, rounded to nearest at every step.
struct Number {
    mpfr_t v;
    Number() { mpfr_init2(v, bits); mpfr_set_zero(v, 1); }
    explicit Number(double d) { mpfr_init2(v, bits); mpfr_set_d(v, d, MPFR_RNDN); }
    // An mpfr_t points to its own digits, so a member-wise copy would have them freed twice.
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    ~Number() { mpfr_clear(v); }
};

}  // namespace

double rounding_error(double p, double x, const std::vector<double>& lambda, double h,
                      std::int32_t n)
{
    // The distinct non-zero weights and how often each occurs.
    std::vector<double> sorted;
    for (double l : lambda) {
        // A zero weight adds atan(0) = 0 to the angle and a factor of 1 to the product.
        if (l != 0.0) {
            sorted.push_back(l);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<double, unsigned long>> groups;
    // Sorting made equal weights adjacent, so comparing with the last group is enough: 2, 1, 2
    // becomes (1, 1), (2, 2).
    for (double l : sorted) {
        if (!groups.empty() && groups.back().first == l) {
            ++groups.back().second;
        } else {
            groups.emplace_back(l, 1ul);
        }
    }

    // S relies on the constructor's zero, as the loop never resets it; with n = 0 the result is |p
    // - 1/2|.
    Number numbers[9];
    mpfr_ptr S = numbers[0].v, v = numbers[1].v, t = numbers[2].v, a = numbers[3].v,
             angle = numbers[4].v, product = numbers[5].v, factor = numbers[6].v,
             term = numbers[7].v, scratch = numbers[8].v;
    const Number point(x), step(h);
    for (std::int32_t k = 1; k <= n; ++k) {
        // v = 2h (k - 1/2), exact.
        mpfr_set_d(v, static_cast<double>(k) - 0.5, MPFR_RNDN);
        // k - 1/2 takes at most 32 bits and h 53, so the product fits in 85 of the 160.
        mpfr_mul(v, v, step.v, MPFR_RNDN);
        mpfr_mul_2ui(v, v, 1, MPFR_RNDN);
        mpfr_set_zero(angle, 1);
        mpfr_set_ui(product, 1, MPFR_RNDN);
        for (const auto& [l, count] : groups) {
            mpfr_mul_d(t, v, l, MPFR_RNDN);
            mpfr_atan(a, t, MPFR_RNDN);
            mpfr_mul_ui(a, a, count, MPFR_RNDN);
            mpfr_add(angle, angle, a, MPFR_RNDN);
            mpfr_sqr(factor, t, MPFR_RNDN);
            mpfr_add_ui(factor, factor, 1, MPFR_RNDN);
            mpfr_pow_ui(factor, factor, count, MPFR_RNDN);
            mpfr_mul(product, product, factor, MPFR_RNDN);
        }
        // theta = A / 2 - x v / 2; term = sin(theta) / ((k - 1/2) B^(1/4)).
        mpfr_mul(scratch, point.v, v, MPFR_RNDN);
        // With x = 1, h = 0.5, k = 1 and one weight 1: v = 0.5, the angle is (0.4636 - 0.5) / 2 =
        // -0.0182, the divisor 0.5 * 1.25^(1/4) = 0.5287, the term -0.0344.
        mpfr_sub(angle, angle, scratch, MPFR_RNDN);
        mpfr_div_2ui(angle, angle, 1, MPFR_RNDN);
        mpfr_sin(term, angle, MPFR_RNDN);
        mpfr_rootn_ui(product, product, 4, MPFR_RNDN);
        mpfr_mul_d(product, product, static_cast<double>(k) - 0.5, MPFR_RNDN);
        mpfr_div(term, term, product, MPFR_RNDN);
        mpfr_add(S, S, term, MPFR_RNDN);
    }
    // p_exact = 1/2 - S / pi; the error p - p_exact.
    mpfr_const_pi(scratch, MPFR_RNDN);
    mpfr_div(S, S, scratch, MPFR_RNDN);
    Number difference(p);
    // Rounding to double waits until after the cancellation, which would otherwise swamp a tiny
    // error.
    mpfr_sub_d(difference.v, difference.v, 0.5, MPFR_RNDN);
    mpfr_add(difference.v, difference.v, S, MPFR_RNDN);
    return std::fabs(mpfr_get_d(difference.v, MPFR_RNDN));
}

}  // namespace qfcdf_test
