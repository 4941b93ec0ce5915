// The accuracy guide's claims, checked against values from outside the midpoint sum:
// the exact shape of the aliasing error, the truncation bounds, and the rule for h and N.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "problems.h"
#include "rule.h"

namespace {

using accuracy::Problem;

const std::vector<Problem>& problems()
{
    static const std::vector<Problem> all = accuracy::read_problems(QFCDF_ACCURACY_REFERENCES);
    return all;
}

TEST(AccuracyReferences, AreTheGuidesThreeProblemsAndAgreeAcrossMethods)
{
    ASSERT_EQ(problems().size(), 3u);
    for (const Problem& p : problems()) {
        EXPECT_LT(p.spread, 1e-25) << p.name;
    }
    // The first is the chi-square distribution with one degree of freedom at 3.84.
    EXPECT_DOUBLE_EQ(problems()[0].reference, std::erf(std::sqrt(3.84 / 2.0)));
}

// With n large enough that truncation is far below it, the midpoint sum equals the
// alternating fold of the exact distribution with shift L = 2 pi / h:
//   F(x) + sum_{i>=1} [S(x + (2i-1)L) - S(x + 2iL)] - sum_{i>=1} [F(x - (2i-1)L) - F(x - 2iL)],
// S = 1 - F. The steps are coarse so that the fold moves the answer by far more than the
// tolerance; a shift of pi / h, or a fold without alternating signs, misses by 1e-3 or more.
struct FoldCase {
    const char* name;
    std::vector<double> weights;
    double x, h, N;
    std::function<double(double)> cdf, survival;
};

double fold(const FoldCase& c)
{
    const double L = 2.0 * accuracy::pi / c.h;
    double p = c.cdf(c.x);
    for (int i = 1; i < 1000; ++i) {
        p += c.survival(c.x + (2 * i - 1) * L) - c.survival(c.x + 2 * i * L);
        p -= c.cdf(c.x - (2 * i - 1) * L) - c.cdf(c.x - 2 * i * L);
    }
    return p;
}

TEST(AccuracyAliasing, MidpointSumIsTheAlternatingFoldOfTheDistribution)
{
    // chi-square with one and with two degrees of freedom, and its mirror image.
    const auto chi1 = [](double q) { return q <= 0.0 ? 0.0 : std::erf(std::sqrt(q / 2.0)); };
    const auto chi1_upper = [](double q) { return q <= 0.0 ? 1.0 : std::erfc(std::sqrt(q / 2.0)); };
    const auto chi2 = [](double q) { return q <= 0.0 ? 0.0 : -std::expm1(-q / 2.0); };
    const auto chi2_upper = [](double q) { return q <= 0.0 ? 1.0 : std::exp(-q / 2.0); };
    const auto neg2 = [&](double q) { return chi2_upper(-q); };
    const auto neg2_upper = [&](double q) { return chi2(-q); };

    const std::vector<FoldCase> cases = {
        {"chi2_1", {1.0}, 3.84, 1.0, 9999999, chi1, chi1_upper},
        {"chi2_2", {1.0, 1.0}, 2.0, 1.5, 99999, chi2, chi2_upper},
        {"minus chi2_2", {-1.0, -1.0}, -3.0, 1.5, 99999, neg2, neg2_upper},
    };
    for (const FoldCase& c : cases) {
        Problem p{c.name, c.x, 0.0, 0.0, c.weights};
        const double folded = fold(c);
        const double computed = accuracy::midpoint(p, c.h, c.N);
        EXPECT_GT(std::fabs(folded - c.cdf(c.x)), 1e-3) << c.name << ": the fold must matter";
        EXPECT_NEAR(computed, folded, 1e-9) << c.name;
        EXPECT_LE(std::fabs(folded - c.cdf(c.x)), accuracy::aliasing_bound(c.weights, c.x, c.h))
            << c.name;
    }
}

// On the guide's grid of steps and node counts, the error against the reference stays
// within the aliasing bound plus the truncation bound.
TEST(AccuracyBounds, HoldOnTheGuidesGrid)
{
    for (const Problem& p : problems()) {
        for (double h : {0.2, 0.1, 0.05, 0.02}) {
            for (double N : {0.0, 9.0, 99.0, 999.0, 9999.0, 99999.0, 999999.0}) {
                const double error = std::fabs(accuracy::midpoint(p, h, N) - p.reference);
                const double bound = accuracy::aliasing_bound(p.weights, p.x, h)
                                     + accuracy::truncation_bound(p.weights, p.x, h, N + 1.0);
                EXPECT_LE(error, bound + 1e-15) << p.name << " h = " << h << " N = " << N;
            }
        }
    }
}

// The rule's choices meet the wanted error on every problem: the guide's three, and
// chi-square cases with exact values far out in either tail, where the step is set by the
// distance to the other tail or by the phase cap pi / |x|.
TEST(AccuracyRule, ChoicesMeetTheWantedError)
{
    std::vector<Problem> cases = problems();
    cases.push_back({"chi2_2 near 0", 0.05, -std::expm1(-0.025), 0.0, {1.0, 1.0}});
    cases.push_back({"chi2_1 upper tail", 20.0, std::erf(std::sqrt(10.0)), 0.0, {1.0}});
    cases.push_back({"chi2_2 upper tail", 30.0, -std::expm1(-15.0), 0.0, {1.0, 1.0}});
    cases.push_back({"minus chi2_2 lower tail", -30.0, std::exp(-15.0), 0.0, {-1.0, -1.0}});
    for (const Problem& p : cases) {
        for (double eps : {1e-3, 1e-6, 1e-9}) {
            const accuracy::Choice c = accuracy::choose(p.weights, p.x, eps);
            ASSERT_GT(c.h, 0.0);
            ASSERT_GE(c.N, 0.0);
            ASSERT_LT(c.N, 2e7) << p.name << " eps = " << eps;
            const double error = std::fabs(accuracy::midpoint(p, c.h, c.N) - p.reference);
            EXPECT_LE(error, eps) << p.name << " eps = " << eps << " h = " << c.h
                                  << " N = " << c.N;
        }
    }
}

}  // namespace
