// The rounding bound of QFCDFPARAMS against the kernel's actual rounding error (the same
// sum evaluated in MPFR at the same h and n, exact_sum.h), where that error is largest:
// many equal weights, whose arctangent sums round the same way at every addition; many
// nodes; a far point, where u x is large; weights of both signs and of many magnitudes.
// And the floor the rule names: accepted, near the measured error, growing no faster than
// m^(3/2).
#include "bounds.h"
#include "exact_sum.h"
#include "floor.h"
#include "imhofcdf.h"
#include "qfcdfparams.h"
#include "weights.h"

#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<double> equal(std::size_t m)
{
    return std::vector<double>(m, 1.0);
}

// Log-uniform from 1 down to low, largest first.
std::vector<double> spread(std::size_t m, double low)
{
    std::vector<double> lambda(m, 1.0);
    for (std::size_t j = 1; j < m; ++j) {
        lambda[j] = std::pow(low, static_cast<double>(j) / static_cast<double>(m - 1));
    }
    return lambda;
}

double mean(const std::vector<double>& lambda)
{
    double sum = 0.0;
    for (double l : lambda) {
        sum += l;
    }
    return sum;
}

double sd(const std::vector<double>& lambda)
{
    double sum = 0.0;
    for (double l : lambda) {
        sum += 2.0 * l * l;
    }
    return std::sqrt(sum);
}

double kernel(double x, const std::vector<double>& lambda, double h, std::int32_t n)
{
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double p = std::nan("");
    IMHOFCDF(&p, &x, lambda.data(), &h, &n, &m);
    return p;
}

double rounding_bound(double x, const std::vector<double>& lambda, double h, std::int32_t n)
{
    qfcdf_params::Weights w;
    qfcdf_params::summarize(&w, x, lambda.data(), static_cast<std::int32_t>(lambda.size()));
    return qfcdf_params::rounding(w, h * w.scale, static_cast<double>(n));
}

// At a given step and node count: the measured rounding error within the bound R.
TEST(ParamsRounding, BoundHoldsAtGivenSteps)
{
    struct Case {
        const char* name;
        double x;
        std::vector<double> lambda;
        double h;
        std::int32_t n;
    };
    std::vector<double> alternating(1000);
    for (std::size_t j = 0; j < alternating.size(); ++j) {
        alternating[j] = (j % 2 == 0 ? 1.0 : -1.0) * (1.0 + static_cast<double>(j) / 1000.0);
    }
    std::vector<double> decades(200);
    for (std::size_t j = 0; j < decades.size(); ++j) {
        decades[j] = std::pow(10.0, -6.0 + 12.0 * static_cast<double>(j) / 199.0);
    }
    const std::vector<Case> cases = {
        {"one weight, 10^5 nodes", 3.84, {1.0}, 0x1p-3, 100000},
        {"one weight, far point", 1e4, {1.0}, 0x1p-14, 20000},
        {"ten equal weights at the mean", 10.0, equal(10), 0x1p-3, 2000},
        {"1000 weights of alternating sign", 0.0, alternating, 0x1p-6, 40},
        {"200 weights over twelve decades", mean(decades), decades, 0x1p-22, 3000},
    };
    for (const Case& c : cases) {
        const double p = kernel(c.x, c.lambda, c.h, c.n);
        const double measured = qfcdf_test::rounding_error(p, c.x, c.lambda, c.h, c.n);
        const double bound = rounding_bound(c.x, c.lambda, c.h, c.n);
        EXPECT_LE(measured, bound) << c.name;
        std::printf("%-34s rounding error %.3g, bound %.3g\n", c.name, measured, bound);
    }
}

// The sum of the node weights a_k = 1 / ((k - 1/2) rho(v_k)) over n nodes, in MPFR, against
// the bound the rounding bound takes for it: where many weights make rho grow fast, the bound
// from the point c where rho has grown, with c below, near and above the first node, one and
// two nodes, weights of both signs and over many decades, just past 16 weights (below which
// it is not worked out).
TEST(ParamsRounding, NodeWeightSumIsBounded)
{
    struct Case {
        const char* name;
        std::vector<double> lambda;
        double h;
        double n;
    };
    std::vector<double> signs(400);
    for (std::size_t j = 0; j < signs.size(); ++j) {
        signs[j] = (j % 3 == 0 ? -1.0 : 1.0) * std::pow(10.0, -3.0 * static_cast<double>(j) / 399.0);
    }
    std::vector<double> decades(300);
    for (std::size_t j = 0; j < decades.size(); ++j) {
        decades[j] = 1e5 * std::pow(10.0, -12.0 * static_cast<double>(j) / 299.0);
    }
    const std::vector<Case> cases = {
        {"17 equal, steps around c", equal(17), 0x1p-2, 400.0},
        {"17 equal, fine step", equal(17), 0x1p-9, 3000.0},
        {"1000 equal, one node", equal(1000), 0x1p-6, 1.0},
        {"1000 equal, two nodes", equal(1000), 0x1p-6, 2.0},
        {"1000 equal, c below the first node", equal(1000), 0x1p-2, 50.0},
        {"1000 equal, c near the first node", equal(1000), 0x1.2p-4, 50.0},
        {"1000 equal, many nodes", equal(1000), 0x1p-10, 5000.0},
        {"400 of both signs over three decades", signs, 0x1p-7, 800.0},
        {"300 over twelve decades, scaled by 1e5", decades, 0x1p-24, 1000.0},
        {"1000 spread, the floor's step", spread(1000, 0.01), 0x1.de3p-7, 41.0},
    };
    mpfr_t v, a, sum, term, t;
    mpfr_inits2(128, v, a, sum, term, t, static_cast<mpfr_ptr>(nullptr));
    for (const Case& c : cases) {
        qfcdf_params::Weights w;
        const std::int32_t m = static_cast<std::int32_t>(c.lambda.size());
        qfcdf_params::summarize(&w, 0.0, c.lambda.data(), m);
        const double bound = qfcdf_params::node_weight_sum(w, c.h * w.scale, c.n);
        // sum_k exp(-1/4 sum_j ln(1 + (lambda_j v_k)^2)) / (k - 1/2), equal weights taken
        // together.
        mpfr_set_zero(sum, 1);
        for (double k = 1.0; k <= c.n; k = k + 1.0) {
            mpfr_set_d(v, 2.0 * c.h * (k - 0.5), MPFR_RNDN);  // exact: h has few bits
            mpfr_set_zero(a, 1);
            for (std::size_t j = 0; j < c.lambda.size();) {
                std::size_t same = j + 1;
                while (same < c.lambda.size() && c.lambda[same] == c.lambda[j]) {
                    ++same;
                }
                mpfr_mul_d(t, v, c.lambda[j], MPFR_RNDN);
                mpfr_sqr(t, t, MPFR_RNDN);
                mpfr_log1p(t, t, MPFR_RNDN);
                mpfr_mul_ui(t, t, static_cast<unsigned long>(same - j), MPFR_RNDN);
                mpfr_add(a, a, t, MPFR_RNDN);
                j = same;
            }
            mpfr_div_si(a, a, -4, MPFR_RNDN);
            mpfr_exp(term, a, MPFR_RNDN);
            mpfr_div_d(term, term, k - 0.5, MPFR_RNDN);
            mpfr_add(sum, sum, term, MPFR_RNDN);
        }
        const double exact = mpfr_get_d(sum, MPFR_RNDU);
        EXPECT_LE(exact, bound) << c.name;
        std::printf("%-40s sum %.4g, bound %.4g, 2 + ln(2n - 1) = %.4g\n", c.name, exact, bound,
                    2.0 + std::log(2.0 * c.n - 1.0));
    }
    mpfr_clears(v, a, sum, term, t, static_cast<mpfr_ptr>(nullptr));
}

// At the floor: for equal and spread weights at E Q and E Q - 2 sd, the rule accepts the
// floor it names, and its rounding bound there covers the measured error. For m = 10^3 to
// 10^5 equal weights the floor is within 100 times the largest error measured, and within
// 200 at 10^6, where it is reached with about 1300 nodes whose rounding errors partly
// cancel. The floor grows no faster than m^(3/2).
TEST(ParamsRounding, FloorFollowsTheSum)
{
    struct Family {
        const char* name;
        std::function<std::vector<double>(std::size_t)> make;
        double largest_m;
    };
    const std::vector<Family> families = {
        {"equal", equal, 1e6},
        {"spread", [](std::size_t m) { return spread(m, 0.01); }, 1e3},
    };
    for (const Family& family : families) {
        double first_floor = 0.0;
        for (double m = 1e3; m <= family.largest_m; m *= 10.0) {
            const std::vector<double> lambda = family.make(static_cast<std::size_t>(m));
            double worst = 0.0, floor_at_mean = 0.0;
            for (double z : {0.0, -2.0}) {
                const double x = mean(lambda) + z * sd(lambda);
                const qfcdf_test::Floor f = qfcdf_test::measure_floor(x, lambda);
                ASSERT_TRUE(f.h > 0.0) << family.name << " m = " << m << " z = " << z;
                EXPECT_LE(f.bound, f.floor) << family.name << " m = " << m;
                EXPECT_LE(f.measured, f.rounding) << family.name << " m = " << m << " z = " << z;
                worst = std::fmax(worst, f.measured);
                if (z == 0.0) {
                    floor_at_mean = f.floor;
                }
            }
            std::printf("%-6s m = %-8.0f floor %.2g, largest error measured %.2g, ratio %.0f\n",
                        family.name, m, floor_at_mean, worst, floor_at_mean / worst);
            if (family.name == std::string("equal")) {
                EXPECT_LE(floor_at_mean, (m < 1e6 ? 100.0 : 200.0) * worst) << "m = " << m;
            }
            if (m == 1e3) {
                first_floor = floor_at_mean;
            } else {
                EXPECT_LE(floor_at_mean, first_floor * std::pow(m / 1e3, 1.5))
                    << family.name << " m = " << m;
            }
        }
    }
}

// Q = chi-square with 10^6 degrees of freedom at two standard deviations above its mean:
// 5e-8 is accepted, and the kernel at the choice is within the bound of the exact value
// (the regularized incomplete gamma function in MPFR).
TEST(ParamsRounding, MillionWeightsAtFiveTimesTenToTheMinusEight)
{
    const std::vector<double> lambda = equal(1000000);
    const double x = 1e6 + 2.0 * std::sqrt(2e6);
    const double tol = 5e-8;
    const std::int32_t m = 1000000;
    double h, N, bound;
    std::int32_t status;
    QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda.data(), &m, &tol);
    ASSERT_EQ(status, QFCDFPARAMS_OK);
    EXPECT_LE(bound, tol);
    mpfr_t a, y, upper, gamma;
    mpfr_inits2(128, a, y, upper, gamma, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, 5e5, MPFR_RNDN);
    mpfr_set_d(y, 0.5 * x, MPFR_RNDN);
    mpfr_gamma_inc(upper, a, y, MPFR_RNDN);
    mpfr_gamma(gamma, a, MPFR_RNDN);
    mpfr_div(upper, upper, gamma, MPFR_RNDN);
    const double exact = 1.0 - mpfr_get_d(upper, MPFR_RNDN);
    mpfr_clears(a, y, upper, gamma, static_cast<mpfr_ptr>(nullptr));
    const double p = kernel(x, lambda, h, static_cast<std::int32_t>(N) + 1);
    EXPECT_LE(std::fabs(p - exact), bound) << "p = " << p << " exact " << exact;
    std::printf("h = %.6g, N = %.0f, bound %.3g, error %.3g\n", h, N, bound, std::fabs(p - exact));
}

// The floor named on refusal is accepted as tol, and reads back from two digits.
TEST(ParamsFloor, NamedFloorIsAccepted)
{
    struct Case {
        const char* name;
        double x;
        std::vector<double> lambda;
        double tol;
    };
    const std::vector<Case> cases = {
        {"one weight", 3.84, {1.0}, 1e-12},
        {"one weight, far tail", 40.0, {1.0}, 1e-13},
        {"ten weights", 5.5, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 1e-15},
        {"mixed", 0.5, {1.0, -0.6, 0.3, 2.0}, 1e-15},
        {"1000 weights", 1000.0, equal(1000), 1e-15},
        {"1000 spread weights", 30.0, spread(1000, 0.001), 1e-16},
    };
    for (const Case& c : cases) {
        const std::int32_t m = static_cast<std::int32_t>(c.lambda.size());
        double h, N, bound;
        std::int32_t status;
        QFCDFPARAMS(&h, &N, &bound, &status, &c.x, c.lambda.data(), &m, &c.tol);
        ASSERT_EQ(status, QFCDFPARAMS_TOL_TOO_SMALL) << c.name;
        char text[32];
        std::snprintf(text, sizeof text, "%.2g", bound);
        EXPECT_EQ(std::strtod(text, nullptr), bound) << c.name << ": " << text;
        const double floor = bound;
        QFCDFPARAMS(&h, &N, &bound, &status, &c.x, c.lambda.data(), &m, &floor);
        EXPECT_EQ(status, QFCDFPARAMS_OK) << c.name << ": the floor " << text << " is refused";
        EXPECT_LE(bound, floor) << c.name;
    }
}

}  // namespace
