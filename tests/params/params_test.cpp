// QFCDFPARAMS against values that owe nothing to its bounds: exact laws evaluated with
// MPFR (random problems), and general weights whose references were computed once by
// quadrature in high precision (general_references.txt). On every problem the kernel at the
// returned (h, N) must be within the returned bound, and the bound within tol.
#include "qfcdfparams.h"
#include "bounded.h"
#include "bounds.h"
#include "imhofcdf.h"
#include "partial_answers.h"
#include "real.h"
#include "splitmix64.h"
#include "weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qfcdf_test::Real;

struct Choice {
    double h = 0.0, N = 0.0, bound = 0.0;
    std::int32_t status = -1;
};

Choice choose(double x, const std::vector<double>& lambda, double tol)
{
    Choice c;
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    QFCDFPARAMS(&c.h, &c.N, &c.bound, &c.status, &x, lambda.data(), &m, &tol);
    return c;
}

double kernel(double x, const std::vector<double>& lambda, double h, double N)
{
    const std::int32_t n = static_cast<std::int32_t>(N) + 1;
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double p = std::numeric_limits<double>::quiet_NaN();
    IMHOFCDF(&p, &x, lambda.data(), &h, &n, &m);
    return p;
}

// Q = sum_j c_j E_j with E_j independent standard exponentials and distinct c_j of either
// sign: the form in which every weight lambda_j = c_j / 2 is taken twice. By partial
// fractions of its moment generating function prod_j 1 / (1 - c_j t),
//   P(Q > x) = sum_j w_j P(c_j E > x),  w_j = prod_{i != j} c_j / (c_j - c_i),
// with P(c E > x) = exp(-x / c) (c > 0, x >= 0), 1 (c > 0, x < 0), 0 (c < 0, x >= 0) and
// 1 - exp(x / |c|) (c < 0, x < 0). Evaluated in 128-bit MPFR, which keeps the cancellation
// between the w_j harmless for the spacings drawn below.
double exponential_sum_cdf(const std::vector<double>& c, double x)
{
    const Real zero(0.0), one(1.0), point(x);
    Real upper;
    for (std::size_t j = 0; j < c.size(); ++j) {
        Real w(1.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (i != j) {
                w = w * (Real(c[j]) / (Real(c[j]) - Real(c[i])));
            }
        }
        Real tail;
        if (c[j] > 0.0) {
            tail = x >= 0.0 ? exp(zero - point / Real(c[j])) : one;
        } else {
            tail = x >= 0.0 ? zero : one - exp(point / Real(-c[j]));
        }
        upper = upper + w * tail;
    }
    return (one - upper).to_double();
}

// Q = c chi-square(k): P(Q <= x) from the regularized incomplete gamma function
// Gamma(k/2, x/(2c)) / Gamma(k/2), for either sign of c.
double chi_square_cdf(double c, int k, double x)
{
    const Real a(0.5 * k);
    const double y = x / (2.0 * c);
    if (y <= 0.0) {
        return c > 0.0 ? 0.0 : 1.0;  // x outside the support
    }
    const Real upper = gamma_inc(a, Real(y)) / gamma(a);
    return c > 0.0 ? (Real(1.0) - upper).to_double() : upper.to_double();
}

struct Outcome {
    int answered = 0, refused = 0;
    double worst_error_over_bound = 0.0;
    std::string worst;
};

// One problem: the rule's choice either meets |p - P| <= bound <= tol or is refused for a
// reason that the outputs bear out.
void check(const std::string& what, double x, const std::vector<double>& lambda, double tol,
           double P, Outcome* outcome)
{
    const Choice c = choose(x, lambda, tol);
    if (c.status == QFCDFPARAMS_TOL_TOO_SMALL) {
        EXPECT_GT(c.bound, tol) << what;
        ++outcome->refused;
        return;
    }
    if (c.status == QFCDFPARAMS_TOO_MANY_NODES) {
        EXPECT_GT(c.N, 2147483646.0) << what;
        ++outcome->refused;
        return;
    }
    ASSERT_EQ(c.status, QFCDFPARAMS_OK) << what;
    ASSERT_GT(c.h, 0.0) << what;
    ASSERT_GE(c.N, 0.0) << what;
    EXPECT_LE(c.bound, tol) << what;
    const double error = std::fabs(kernel(x, lambda, c.h, c.N) - P);
    EXPECT_LE(error, c.bound) << what << " h = " << c.h << " N = " << c.N;
    ++outcome->answered;
    if (error / c.bound > outcome->worst_error_over_bound) {
        outcome->worst_error_over_bound = error / c.bound;
        outcome->worst = what;
    }
}

// Random problems with exact laws, half of each family: every weight taken twice (one to
// five distinct values, either sign, at least 5 % apart), and k equal weights (k = 1 ... 12)
// of either sign. Magnitudes from 0.01 to 30; x from ten standard deviations below the mean
// to ten above, so in both tails and the bulk (also outside the support, where P is 0 or
// 1); tol from 1e-10 to 1e-3, uniform in its logarithm. Problems are drawn until the wanted
// number is answered; refusals (tol below the rounding of the sum, or more than 2^31 - 1
// nodes) must be rare and must say so through their outputs.
TEST(ParamsSafety, BoundHoldsOnRandomExactLaws)
{
    const char* size = std::getenv("QFCDF_SAFETY_PROBLEMS");
    const int wanted = size != nullptr ? std::atoi(size) : 1000;
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto magnitude = [&] { return 0.01 * std::pow(3000.0, unit(random)); };
    const auto sign = [&] { return unit(random) < 0.4 ? -1.0 : 1.0; };

    Outcome outcome;
    int drawn = 0;
    while (outcome.answered < wanted && !::testing::Test::HasFailure()) {
        ++drawn;
        std::vector<double> lambda;
        double P = 0.0;
        std::ostringstream what;
        const double z = -10.0 + 20.0 * unit(random);
        const double tol = std::pow(10.0, -3.0 - 7.0 * unit(random));
        double mean = 0.0, variance = 0.0;
        if (drawn % 2 == 1) {
            std::vector<double> c;
            const int distinct = 1 + static_cast<int>(5.0 * unit(random));
            while (static_cast<int>(c.size()) < distinct) {
                const double candidate = sign() * magnitude();
                bool apart = true;
                for (double other : c) {
                    apart = apart && std::fabs(candidate - other) > 0.05 * std::fabs(other);
                }
                if (apart) {
                    c.push_back(candidate);
                }
            }
            for (double cj : c) {
                lambda.push_back(0.5 * cj);
                lambda.push_back(0.5 * cj);
                mean += cj;
                variance += cj * cj;
            }
            const double x = mean + z * std::sqrt(variance);
            P = exponential_sum_cdf(c, x);
            what << "exponentials x = " << x << " tol = " << tol << " c =";
            for (double cj : c) {
                what << ' ' << cj;
            }
            check(what.str(), x, lambda, tol, P, &outcome);
        } else {
            const int k = 1 + static_cast<int>(12.0 * unit(random));
            const double c = sign() * magnitude();
            lambda.assign(static_cast<std::size_t>(k), c);
            mean = k * c;
            variance = 2.0 * k * c * c;
            const double x = mean + z * std::sqrt(variance);
            P = chi_square_cdf(c, k, x);
            what << "chi-square k = " << k << " c = " << c << " x = " << x << " tol = " << tol;
            check(what.str(), x, lambda, tol, P, &outcome);
        }
    }
    std::printf("%d answered, %d refused of %d drawn; largest error / bound %.3g (%s)\n",
                outcome.answered, outcome.refused, drawn, outcome.worst_error_over_bound,
                outcome.worst.c_str());
    EXPECT_LE(outcome.refused, drawn / 20);
}

// The same on general weights, against references computed once by two quadratures in
// 30-digit arithmetic (tests/params/general_references.py), at four tolerances each.
TEST(ParamsSafety, BoundHoldsOnGeneralWeights)
{
    std::ifstream in(QFCDF_GENERAL_REFERENCES);
    ASSERT_TRUE(in) << QFCDF_GENERAL_REFERENCES;
    Outcome outcome;
    int problems = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        double x, reference, spread;
        fields >> name >> x >> reference >> spread;
        std::vector<double> lambda;
        for (double w; fields >> w;) {
            lambda.push_back(w);
        }
        ASSERT_FALSE(lambda.empty()) << line;
        EXPECT_LT(spread, 1e-20) << name;
        ++problems;
        for (double tol : {1e-3, 1e-5, 1e-7, 1e-9}) {
            check(name + " tol = " + std::to_string(tol), x, lambda, tol, reference, &outcome);
        }
    }
    EXPECT_GE(problems, 20);
    EXPECT_LE(outcome.refused, 4);
}

TEST(ParamsErrors, StatusForEachReason)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double x;
        std::vector<double> lambda;
        double tol;
        std::int32_t status;
    };
    const std::vector<Case> cases = {
        {"tol 0", 1.0, {1.0}, 0.0, QFCDFPARAMS_TOL_RANGE},
        {"tol 1", 1.0, {1.0}, 1.0, QFCDFPARAMS_TOL_RANGE},
        {"tol negative", 1.0, {1.0}, -1e-6, QFCDFPARAMS_TOL_RANGE},
        {"tol NaN", 1.0, {1.0}, nan, QFCDFPARAMS_TOL_RANGE},
        {"x Inf", inf, {1.0}, 1e-6, QFCDFPARAMS_NOT_FINITE},
        {"x NaN", nan, {1.0}, 1e-6, QFCDFPARAMS_NOT_FINITE},
        {"weight -Inf", 1.0, {1.0, -inf}, 1e-6, QFCDFPARAMS_NOT_FINITE},
        {"weight NaN after zeros", 1.0, {0.0, 0.0, nan}, 1e-6, QFCDFPARAMS_NOT_FINITE},
        {"no weights", 1.0, {}, 1e-6, QFCDFPARAMS_NO_WEIGHTS},
        {"only zeros", -1.0, {0.0, -0.0}, 1e-6, QFCDFPARAMS_NO_WEIGHTS},
        {"below the rounding, ten weights", 5.5,
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 1e-15, QFCDFPARAMS_TOL_TOO_SMALL},
        {"below the rounding, one weight", 3.84, {1.0}, 1e-12, QFCDFPARAMS_TOL_TOO_SMALL},
        {"x = 0, one weight", 0.0, {1.0}, 1e-6, QFCDFPARAMS_TOO_MANY_NODES},
    };
    for (const Case& c : cases) {
        const Choice r = choose(c.x, c.lambda, c.tol);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_TRUE(std::isnan(r.h)) << c.name;
        if (c.status == QFCDFPARAMS_TOL_TOO_SMALL) {
            EXPECT_GT(r.bound, c.tol) << c.name;
            EXPECT_LT(r.bound, 1e-6) << c.name;
        }
        if (c.status == QFCDFPARAMS_TOO_MANY_NODES) {
            EXPECT_GT(r.N, 2147483646.0) << c.name;
        }
    }
    // A negative count means no weights, as for the kernel.
    const double x = 1.0, lambda = 1.0, tol = 1e-6;
    const std::int32_t m = -3;
    Choice r;
    QFCDFPARAMS(&r.h, &r.N, &r.bound, &r.status, &x, &lambda, &m, &tol);
    EXPECT_EQ(r.status, QFCDFPARAMS_NO_WEIGHTS);
}

// Zero weights change nothing; the mirror image (-x, -lambda), whose answer is 1 - P up to
// the point x itself, gets the same step and nodes; and h has at most 21 significant bits,
// so that the kernel's nodes u_k = (2k - 1) h / 2 are exact for every N it allows.
TEST(ParamsChoice, ZeroWeightsMirrorImageAndExactNodes)
{
    const std::vector<double> lambda = {1.0, -0.6, 0.3, 2.0};
    const std::vector<double> padded = {0.0, 1.0, -0.6, 0.0, 0.3, 2.0, -0.0};
    const std::vector<double> mirrored = {-1.0, 0.6, -0.3, -2.0};
    for (double tol : {1e-4, 1e-8}) {
        const Choice c = choose(0.5, lambda, tol);
        ASSERT_EQ(c.status, QFCDFPARAMS_OK);
        const Choice p = choose(0.5, padded, tol);
        EXPECT_EQ(p.h, c.h);
        EXPECT_EQ(p.N, c.N);
        EXPECT_EQ(p.bound, c.bound);
        const Choice r = choose(-0.5, mirrored, tol);
        EXPECT_EQ(r.h, c.h);
        EXPECT_EQ(r.N, c.N);
        EXPECT_EQ(r.bound, c.bound);
        int exponent;
        const double fraction = std::frexp(c.h, &exponent);
        const double significand = std::ldexp(fraction, 21);
        EXPECT_EQ(significand, std::floor(significand)) << c.h;
    }
}

// The rule's N + 1 against the fewest nodes that reach tol at its h (the smallest n from
// which the error stays within tol up to the rule's n): at most twice, on the guide's
// problems and chi-square cases in the bulk and either tail. The one known exception,
// chi-square(3) at x = 0.05 and 1e-4 (2.94, docs/accuracy.md says why), has its own limit.
TEST(ParamsChoice, NodesAtMostTwiceTheFewest)
{
    const double pi = 3.141592653589793;
    struct Case {
        const char* name;
        std::vector<double> lambda;
        double x, P;
        double limit_at_1e4;
    };
    const std::vector<Case> cases = {
        {"chi2_1 at 3.84", {1.0}, 3.84, 0.9499564787512949, 2.0},
        {"ten at 5.5", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 5.5,
         0.5736979095318788, 2.0},
        {"mixed at 0.5", {1.0, -0.6, 0.3, 2.0}, 0.5, 0.2288870376782885, 2.0},
        {"chi2_2 near 0", {1.0, 1.0}, 0.05, -std::expm1(-0.025), 2.0},
        {"chi2_4 bulk", {1.0, 1.0, 1.0, 1.0}, 4.0, 1.0 - 3.0 * std::exp(-2.0), 2.0},
        {"chi2_1 upper tail", {1.0}, 20.0, std::erf(std::sqrt(10.0)), 2.0},
        {"chi2_2 upper tail", {1.0, 1.0}, 30.0, -std::expm1(-15.0), 2.0},
        {"minus chi2_2 lower tail", {-1.0, -1.0}, -30.0, std::exp(-15.0), 2.0},
        {"chi2_3 lower tail", {1.0, 1.0, 1.0}, 0.05,
         std::erf(std::sqrt(0.025)) - std::sqrt(0.1 / pi) * std::exp(-0.025), 3.0},
    };
    for (const Case& c : cases) {
        for (double tol : {1e-4, 1e-6, 1e-8}) {
            const Choice r = choose(c.x, c.lambda, tol);
            ASSERT_EQ(r.status, QFCDFPARAMS_OK) << c.name;
            const std::int64_t n = static_cast<std::int64_t>(r.N) + 1;
            const std::vector<double> p = partial_answers(c.x, c.lambda, r.h, n);
            // The same sum as the kernel's, with the standard library's sin, atan and pow.
            ASSERT_NEAR(p.back(), kernel(c.x, c.lambda, r.h, r.N), 1e-12) << c.name;
            const std::int64_t fewest = fewest_nodes(p, c.P, tol);
            const double limit = tol == 1e-4 ? c.limit_at_1e4 : 2.0;
            EXPECT_LE(static_cast<double>(n), limit * static_cast<double>(fewest))
                << c.name << " tol = " << tol << ": " << n << " nodes, fewest " << fewest;
        }
    }
}

// The bound A + T + R at step h (in the units of x) and n nodes, from bounds.h.
double bound_at(double x, const std::vector<double>& lambda, double h, double n)
{
    qfcdf_params::Weights w;
    qfcdf_params::summarize(&w, x, lambda.data(), static_cast<std::int32_t>(lambda.size()));
    const double scaled = h * w.scale;
    double slope, beta_n, beta_h;
    const double A = qfcdf_params::aliasing(w, scaled, &slope);
    const qfcdf_params::Step step = qfcdf_params::make_step(w, scaled);
    const double T = qfcdf_params::truncation(w, step, n, &beta_n, &beta_h);
    return qfcdf_params::upper(A + T + qfcdf_params::rounding(w, scaled, n), 2.0);
}

// The search for N: at the rule's step, its N + 1 nodes meet tol by the bound A + T + R and
// N nodes do not, on random problems of every kind (one to a thousand weights, equal, spread
// over up to nine decades, of both signs; x from three standard deviations below the mean to
// five above; tol from 1e-2 to 1e-13), which take every path to N: stepping from a few nodes,
// the secant in ln n, its evaluations at whole numbers and the check of the node below.
TEST(ParamsChoice, NodesAreTheFewestForTheBound)
{
    SplitMix64 random{18};
    const auto uniform = [&random] { return static_cast<double>(random.next() >> 11) * 0x1p-53; };
    const int sizes[] = {1, 1, 2, 3, 5, 10, 16, 17, 30, 100, 1000};
    int checked = 0;
    for (int i = 0; i < 600; ++i) {
        const int m = sizes[static_cast<int>(uniform() * 11.0)];
        const int kind = static_cast<int>(uniform() * 4.0);
        std::vector<double> lambda(static_cast<std::size_t>(m));
        double mean = 0.0, variance = 0.0;
        for (double& l : lambda) {
            const double u = uniform();
            l = kind == 0 ? 1.0
                : kind == 1 ? std::pow(10.0, -3.0 * u)
                : kind == 2 ? (uniform() < 0.3 ? -1.0 : 1.0) * std::pow(10.0, -2.0 * u)
                            : std::pow(10.0, -9.0 * u);
            mean += l;
            variance += 2.0 * l * l;
        }
        const double x = mean + (8.0 * uniform() - 3.0) * std::sqrt(variance);
        const double tol = std::pow(10.0, -2.0 - 11.0 * uniform());
        const Choice c = choose(x, lambda, tol);
        if (c.status != QFCDFPARAMS_OK || c.N < 1.0) {
            continue;
        }
        EXPECT_EQ(bound_at(x, lambda, c.h, c.N + 1.0), c.bound)
            << i << ": m = " << m << ", tol = " << tol;
        EXPECT_GT(bound_at(x, lambda, c.h, c.N), tol)
            << i << ": m = " << m << ", tol = " << tol << ", N = " << c.N;
        ++checked;
    }
    EXPECT_GT(checked, 400);
}

// The search for the step on problems where a Newton step in h lands on a step whose
// aliasing takes most of tol (in the far upper tail, where the lower tail's aliasing sets in
// beyond the step, and for weights spread over decades, whose first guess at n lies far
// from the root): it ends at a step whose N + 1 nodes meet tol by the bound, with N + 1
// within a factor 1.2 of that at tol 2 % above and below. (A search that halved such a step
// and began again went round a cycle until its iterations ran out, and its N, taken from
// wherever the cycle stood, moved by factors up to 2 between these tols.)
TEST(ParamsChoice, StepSearchSettlesWhereAStepIsOverLong)
{
    struct Case {
        int m;
        double decades;  // lambda_j = 10^(-decades j / (m - 1)), j = 0 ... m - 1
        double z;        // x = E Q + z sd
        double tol;
    };
    const std::vector<Case> cases = {
        {30, 0.0, 5.0, 1e-10},
        {300, 9.0, 3.0, 1e-3},
        {1000, 2.0, 4.0, 1e-8},
        {1000, 9.0, 5.0, 1e-9},
    };
    for (const Case& c : cases) {
        std::vector<double> lambda(static_cast<std::size_t>(c.m));
        double mean = 0.0, variance = 0.0;
        for (std::size_t j = 0; j < lambda.size(); ++j) {
            lambda[j] = std::pow(10.0, -c.decades * static_cast<double>(j) / (c.m - 1));
            mean += lambda[j];
            variance += 2.0 * lambda[j] * lambda[j];
        }
        const double x = mean + c.z * std::sqrt(variance);
        const Choice at = choose(x, lambda, c.tol);
        ASSERT_EQ(at.status, QFCDFPARAMS_OK) << "m = " << c.m;
        EXPECT_LE(at.bound, c.tol) << "m = " << c.m;
        EXPECT_EQ(bound_at(x, lambda, at.h, at.N + 1.0), at.bound) << "m = " << c.m;
        for (double nearby : {0.98 * c.tol, 1.02 * c.tol}) {
            const Choice near = choose(x, lambda, nearby);
            ASSERT_EQ(near.status, QFCDFPARAMS_OK) << "m = " << c.m;
            const double ratio = (near.N + 1.0) / (at.N + 1.0);
            EXPECT_TRUE(ratio <= 1.2 && ratio >= 1.0 / 1.2)
                << "m = " << c.m << ", tol = " << c.tol << ": N = " << at.N << ", at " << nearby
                << " N = " << near.N;
        }
    }
}

// A weight too small to matter changes N by as little as it changes the answer: within 10 %
// of N without it.
TEST(ParamsChoice, NegligibleWeightChangesNodesLittle)
{
    struct Case {
        const char* name;
        double x;
        std::vector<double> lambda;
        double tiny;
    };
    const std::vector<Case> cases = {
        {"one weight", 3.84, {1.0}, 1e-9},
        {"one weight, negative tiny", 3.84, {1.0}, -1e-9},
        {"two weights", 2.0, {1.0, 0.5}, 1e-8},
        {"mixed", 0.5, {1.0, -0.6, 0.3, 2.0}, 1e-8},
        {"ten weights", 5.5, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 1e-10},
    };
    for (const Case& c : cases) {
        std::vector<double> with = c.lambda;
        with.push_back(c.tiny);
        for (double tol : {1e-4, 1e-6, 1e-8}) {
            const Choice without = choose(c.x, c.lambda, tol);
            const Choice more = choose(c.x, with, tol);
            ASSERT_EQ(without.status, QFCDFPARAMS_OK) << c.name;
            ASSERT_EQ(more.status, QFCDFPARAMS_OK) << c.name;
            EXPECT_LE(std::fabs(more.N - without.N), 0.1 * without.N)
                << c.name << " tol = " << tol << ": N = " << more.N << " against " << without.N;
        }
    }
}

// The rational bounds on the logarithm that the bounds take in place of a call: below ln y
// by at most 0.0037 (log_below) and above it by at most 0.007 (log_above), against MPFR, on
// powers of two and their neighbours, the edges sqrt(2) and sqrt(1/2) of the reduction, and
// random arguments over the whole range.
TEST(ParamsBounds, LogarithmsFromBelowAndAbove)
{
    std::vector<double> ys;
    for (int k = -1022; k < 1023; k += 7) {
        const double p = std::ldexp(1.0, k);
        for (double f : {1.0, 1.0000000000000002, 1.4142135623730950, 1.4142135623730951,
                         1.4142135623730954, 1.9999999999999998, 1.5, 1.25, 1.75}) {
            ys.push_back(p * f);
        }
    }
    std::mt19937_64 random(18);
    std::uniform_real_distribution<double> unit(-1021.0, 1022.0);
    for (int i = 0; i < 100000; ++i) {
        ys.push_back(std::exp2(unit(random)));
    }
    for (double y : ys) {
        const Real exact = Real(y);
        Real ln;
        mpfr_log(ln.get(), exact.get(), MPFR_RNDN);
        const Real below = Real(qfcdf_params::log_below(y));
        ASSERT_LE(mpfr_cmp(below.get(), ln.get()), 0) << y;
        ASSERT_LE((ln - below).to_double(), 0.0037) << y;
        if (y >= 1.0) {
            const Real above = Real(qfcdf_params::log_above(y));
            ASSERT_GE(mpfr_cmp(above.get(), ln.get()), 0) << y;
            ASSERT_LE((above - ln).to_double(), 0.007) << y;
        }
    }
}

}  // namespace
