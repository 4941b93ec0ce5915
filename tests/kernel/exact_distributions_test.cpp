// The kernel against distributions known in closed form, with a step and a node count fine
// enough that the error of the midpoint sum is below a bound worked out for each case.
#include "call.h"
#include "real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qfcdf_test::imhof;
using qfcdf_test::Real;

const double pi = 3.141592653589793;
const double e = 0x1p-53;  // unit roundoff

// h = 1/16 makes every node u_k = (2k - 1) / 32 exact, so the nodes carry no rounding.
const double step = 0x1p-4;

// The chi-square distribution function with k degrees of freedom, the regularized lower
// incomplete gamma function P(k/2, x/2) = 1 - Gamma(k/2, x/2) / Gamma(k/2).
double chi_square_cdf(int k, double x)
{
    if (x <= 0.0) {
        return 0.0;
    }
    const Real a(k / 2.0);
    return (Real(1.0) - gamma_inc(a, Real(x / 2.0)) / gamma(a)).to_double();
}

// Q = a E1 - b E2 with E1, E2 independent standard exponentials (a, b > 0), the form with
// weights (a/2, a/2, -b/2, -b/2): P(Q <= x) = 1 - a/(a+b) exp(-x/a) for x >= 0 and
// b/(a+b) exp(x/b) for x < 0.
double exponential_difference_cdf(double a, double b, double x)
{
    return x >= 0.0 ? 1.0 - a / (a + b) * std::exp(-x / a) : b / (a + b) * std::exp(x / b);
}

// A bound on |kernel - F(x)| for the sum with step h and n nodes, the sum of three parts.
//
// Aliasing. By Poisson summation the midpoint sum over all n >= 1 nodes equals
//   F(x) + sum_{j >= 1} (-1)^(j+1) [(1 - F(x + 2 pi j / h)) - F(x - 2 pi j / h)],
// two alternating series of decreasing terms, each bounded by its first term.
//
// Truncation, the nodes past n. The terms are sin(theta_k) g_k with g_k = 1/((k - 1/2) rho_k)
// decreasing, so their sum is at most the integral of 1/(t rho(t)) from T = h (n - 1/2) on,
// and rho(t) >= prod_j (2 |lambda_j| t)^(1/2) gives 2 / (m (2T)^(m/2) prod_j |lambda_j|^(1/2)).
// With all weights positive the phase steps theta_{k+1} - theta_k lie in [-h x, -h x + c],
// c = sum_j lambda_j h / (1 + 4 lambda_j^2 t_{n+1}^2), and shrink monotonically; when that
// interval, divided by 2 pi, stays at a distance mu from the integers, the Kusmin-Landau
// inequality bounds every partial sum of sin(theta_k) by cot(pi mu / 2), and Abel summation
// bounds the tail by g_{n+1} cot(pi mu / 2).
//
// Rounding, from the running bound of the kernel's binary64 steps with |theta_k| <= m pi / 4
// + u_k |x|, sum_k g_k <= sum_k 1/(k - 1/2) <= 2 + ln 2n and |S_k| <= 2 + ln 2n, doubled for
// second-order terms.
double error_bound(const std::vector<double>& weights, const std::function<double(double)>& F,
                   double x, double h, std::int32_t n)
{
    const double m = static_cast<double>(weights.size());
    const double nodes = static_cast<double>(n);

    const double shift = 2.0 * pi / h;
    const double aliasing = (1.0 - F(x + shift)) + F(x - shift);

    const double T = h * (nodes - 0.5);
    double root_of_weights = 1.0;
    bool all_positive = true;
    for (const double lambda : weights) {
        root_of_weights *= std::sqrt(std::fabs(lambda));
        all_positive = all_positive && lambda > 0.0;
    }
    double tail = 2.0 / (m * std::pow(2.0 * T, m / 2.0) * root_of_weights);
    if (all_positive) {
        const double t_next = h * (nodes + 0.5);
        double rho = 1.0;
        double c = 0.0;
        for (const double lambda : weights) {
            const double s = 4.0 * lambda * lambda * t_next * t_next;
            rho *= std::pow(1.0 + s, 0.25);
            c += lambda * h / (1.0 + s);
        }
        const double g_next = 1.0 / ((nodes + 0.5) * rho);
        const double lo = -h * x / (2.0 * pi);
        const double hi = (-h * x + c) / (2.0 * pi);
        if (std::floor(lo) == std::floor(hi)) {
            const double mu = std::min(lo - std::floor(lo), std::floor(lo) + 1.0 - hi);
            if (mu > 0.0) {
                tail = std::min(tail, g_next / std::tan(pi * mu / 2.0));
            }
        }
    }
    tail /= pi;

    const double log_n = 2.0 + std::log(2.0 * nodes);
    const double sum_error =
        e * (nodes * log_n + 2.0 * std::fabs(x) * h * nodes
             + log_n * ((m + 2.0) * m * pi / 4.0 + 1.5 * m + 6.0));
    const double rounding = 2.0 * (sum_error / pi + e * log_n / pi + e);

    return aliasing + tail + rounding;
}

struct Row {
    std::string name;
    std::vector<double> weights;
    std::function<double(double)> F;
    double x;
    std::int32_t n;
};

std::vector<Row> rows()
{
    const auto chi_square = [](int k) {
        return [k](double x) { return chi_square_cdf(k, x); };
    };
    const auto difference = [](double a, double b) {
        return [a, b](double x) { return exponential_difference_cdf(a, b, x); };
    };
    const auto ones = [](int k) { return std::vector<double>(static_cast<std::size_t>(k), 1.0); };
    const auto pairs = [](double a, double b) {
        return std::vector<double>{a / 2.0, a / 2.0, -b / 2.0, -b / 2.0};
    };
    const auto exponential = [](double x) { return x > 0.0 ? 1.0 - std::exp(-x / 2.0) : 0.0; };
    return {
        {"chi-square 1", ones(1), chi_square(1), 1.0, 1 << 20},
        {"chi-square 1", ones(1), chi_square(1), 3.84, 1 << 20},
        {"chi-square 2", ones(2), chi_square(2), 2.0, 1 << 18},
        {"chi-square 2", ones(2), chi_square(2), 6.0, 1 << 16},
        {"chi-square 3", ones(3), chi_square(3), -1.0, 1 << 16},
        {"chi-square 3", ones(3), chi_square(3), 1.5, 1 << 16},
        {"chi-square 3", ones(3), chi_square(3), 7.8, 1 << 16},
        {"chi-square 4", ones(4), chi_square(4), 2.0, 1 << 14},
        {"chi-square 4", ones(4), chi_square(4), 9.5, 1 << 14},
        {"chi-square 7", ones(7), chi_square(7), 3.0, 1 << 13},
        {"chi-square 7", ones(7), chi_square(7), 14.0, 1 << 13},
        {"chi-square 10", ones(10), chi_square(10), 4.0, 1 << 12},
        {"chi-square 10", ones(10), chi_square(10), 18.3, 1 << 12},
        {"chi-square 10", ones(10), chi_square(10), 30.0, 1 << 12},
        {"1 - exp(-x/2)", ones(2), exponential, 0.3, 1 << 18},
        {"1 - exp(-x/2)", ones(2), exponential, 2.0, 1 << 16},
        {"1 - exp(-x/2)", ones(2), exponential, 9.0, 1 << 16},
        {"2 E1 - 2 E2", pairs(2.0, 2.0), difference(2.0, 2.0), -3.0, 1 << 16},
        {"2 E1 - 2 E2", pairs(2.0, 2.0), difference(2.0, 2.0), 1.0, 1 << 16},
        {"4 E1 - 2 E2", pairs(4.0, 2.0), difference(4.0, 2.0), -0.5, 1 << 16},
        {"4 E1 - 2 E2", pairs(4.0, 2.0), difference(4.0, 2.0), 5.0, 1 << 16},
        {"1 E1 - 3 E2", pairs(1.0, 3.0), difference(1.0, 3.0), -4.0, 1 << 16},
        {"1 E1 - 3 E2", pairs(1.0, 3.0), difference(1.0, 3.0), 0.8, 1 << 16},
    };
}

TEST(KernelExact, AgreesWithExactDistributions)
{
    for (const Row& r : rows()) {
        const double bound = error_bound(r.weights, r.F, r.x, step, r.n);
        ASSERT_LT(bound, 1e-6) << r.name << " at x = " << r.x << ": the bound says nothing";
        EXPECT_NEAR(imhof(r.x, r.weights, step, r.n), r.F(r.x), bound)
            << r.name << " at x = " << r.x << ", n = " << r.n;
    }
}

TEST(KernelExact, NegatedWeightsReflectTheDistribution)
{
    // P(Q <= x | -lambda) = 1 - P(Q <= -x | lambda). In the sum, negating the weights and x
    // negates every t_j and every angle and keeps every product, so S changes sign exactly
    // (atan and sin are odd): the two sides differ by the rounding of 0.5 -+ S / pi alone.
    const std::vector<std::vector<double>> weight_sets = {
        {1.5, -0.7, 0.3, -2.2},
        {1.0, -1.0},
        {3.0, -0.5, -0.5},
    };
    for (const auto& weights : weight_sets) {
        std::vector<double> negated = weights;
        for (double& w : negated) {
            w = -w;
        }
        for (const double x : {-4.0, -0.3, 0.9, 6.0}) {
            const double left = imhof(x, negated, 0.05, 4000);
            const double right = imhof(-x, weights, 0.05, 4000);
            EXPECT_NEAR(left, 1.0 - right, DBL_EPSILON)
                << "x = " << x << ", m = " << weights.size();
        }
    }
}

}  // namespace
