// GCHI2CDF at its edges: NaN and infinite points, the degenerate laws (one-sign weights on
// the far side of the offset among them), the dropped zero weights, several points in one
// call, answers always in [0, 1], points far beyond the weights, a normal term far above them,
// laws beyond one frame, an integrand too slow to end, and a tolerance the arithmetic cannot
// meet. The edges with values known in closed form (near the median,
// branch points an ulp apart, k < 2 near the offset, few degrees of freedom in all, s alone,
// 10^5 terms) are in edge_laws.txt, checked by references_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "call.h"

namespace {

using gchi2_test::cdf;
using gchi2_test::Law;

const double inf = std::numeric_limits<double>::infinity();

TEST(EdgeCases, NanAndInfinitePoints)
{
    const Law law{{2, -1}, {1}, {0.5}, 0.3, 1.0};
    for (const std::int32_t options : {0, 1, 2, 3}) {
        const bool upper = (options & GCHI2_UPPER) != 0;
        const bool log = (options & GCHI2_LOG) != 0;
        const gchi2_test::Answer nan = cdf(law, std::nan(""), options);
        EXPECT_TRUE(std::isnan(nan.p));
        for (const double x : {-inf, inf}) {
            const gchi2_test::Answer a = cdf(law, x, options);
            const double P = (x > 0) != upper ? 1.0 : 0.0;
            EXPECT_EQ(a.p, log ? std::log(P) : P);
            EXPECT_EQ(a.err, 0.0);
            EXPECT_EQ(a.status, GCHI2_OK);
        }
    }
}

TEST(EdgeCases, DegenerateLawsAreExact)
{
    // No weight (or zero weights only) and s = 0: a point mass at the offset.
    for (const Law& point : {Law{{}, {1}, {0}, 0.0, 2.5}, Law{{0, 0}, {1}, {0}, 0.0, 2.5}}) {
        EXPECT_EQ(cdf(point, 2.4999, 0).p, 0.0);
        EXPECT_EQ(cdf(point, 2.5, 0).p, 1.0);
        EXPECT_EQ(cdf(point, 2.5, GCHI2_UPPER).p, 0.0);
        EXPECT_EQ(cdf(point, 2.5, GCHI2_LOG).p, 0.0);
        EXPECT_EQ(cdf(point, 2.4, GCHI2_LOG).p, -inf);
    }
    // All weights of one sign: nothing on the far side of the offset, and at the offset
    // itself the limit from the right.
    const Law positive{{1, 0.5}, {0.7}, {0, 2}, 0.0, -3.0};
    for (const double x : {-1e300, -3.5, -3.0}) {
        EXPECT_EQ(cdf(positive, x, 0).p, 0.0);
        EXPECT_EQ(cdf(positive, x, GCHI2_UPPER).p, 1.0);
        EXPECT_EQ(cdf(positive, x, GCHI2_UPPER | GCHI2_LOG).p, 0.0);
    }
    EXPECT_GT(cdf(positive, std::nextafter(-3.0, 0.0), 0).p, 0.0);
    const Law negative{{-1, -0.5}, {0.7}, {0, 2}, 0.0, -3.0};
    for (const double x : {1e300, -2.5, -3.0}) {
        EXPECT_EQ(cdf(negative, x, 0).p, 1.0);
        EXPECT_EQ(cdf(negative, x, GCHI2_UPPER).p, 0.0);
        EXPECT_EQ(cdf(negative, x, GCHI2_UPPER | GCHI2_LOG).p, -inf);
    }
    EXPECT_LT(cdf(negative, std::nextafter(-3.0, -4.0), 0).p, 1.0);
}

TEST(EdgeCases, ZeroWeightsAreDroppedAndCountsBroadcast)
{
    const Law law{{3, -0.5, 1}, {1.5, 1.5, 1.5}, {2, 2, 2}, 0.2, 0.1};
    const Law with_zeros{{0, 3, 0, -0.5, 1, 0}, {9, 1.5, 9, 1.5, 1.5, 9}, {7, 2, 7, 2, 2, 7},
                         0.2, 0.1};
    const Law broadcast{{3, -0.5, 1}, {1.5}, {2}, 0.2, 0.1};
    for (const double x : {-3.0, 0.5, 4.0, 40.0}) {
        for (const std::int32_t options : {0, 1, 2, 3}) {
            const gchi2_test::Answer a = cdf(law, x, options);
            const gchi2_test::Answer b = cdf(with_zeros, x, options);
            const gchi2_test::Answer c = cdf(broadcast, x, options);
            EXPECT_EQ(a.p, b.p);
            EXPECT_EQ(a.err, b.err);
            EXPECT_EQ(a.p, c.p);
            EXPECT_EQ(a.err, c.err);
        }
    }
}

TEST(EdgeCases, SeveralPointsInOneCallAreThePointsOneByOne)
{
    const Law law{{1, -2, 0.25}, {1, 3, 0.5}, {0, 1, 4}, 0.5, -1.0};
    const std::vector<double> x = {-100, -3, -1, 0, std::nan(""), 1, 2, 10, inf, 200};
    std::vector<double> p(x.size()), err(x.size());
    std::int32_t status = -1;
    const std::int64_t count = static_cast<std::int64_t>(x.size());
    const std::int32_t m = 3, kcount = 3, lambdacount = 3, options = 0;
    const double reltol = 1e-12, abstol = 0.0;
    GCHI2CDF(p.data(), err.data(), &status, x.data(), &count, law.w.data(), &m, law.k.data(),
             &kcount, law.lambda.data(), &lambdacount, &law.s, &law.offset, &options, &reltol,
             &abstol);
    EXPECT_EQ(status, GCHI2_OK);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const gchi2_test::Answer a = cdf(law, x[i], 0);
        if (std::isnan(x[i])) {
            EXPECT_TRUE(std::isnan(p[i]));
            continue;
        }
        EXPECT_EQ(p[i], a.p) << x[i];
        EXPECT_EQ(err[i], a.err) << x[i];
    }
}

TEST(EdgeCases, AnswersStayInTheUnitInterval)
{
    const std::vector<Law> laws = {
        {{1}, {0.3}, {0}},
        {{1, -1}, {1}, {0}},
        {{5, -0.01, 0.2}, {0.5, 20, 2}, {0, 50, 3}, 2.0, 1.0},
        {{}, {1}, {0}, 1.5, 0.0},
    };
    for (const Law& law : laws) {
        for (double x = -200.0; x <= 400.0; x += 0.37) {
            for (const std::int32_t options : {0, 1}) {
                const gchi2_test::Answer a = cdf(law, x, options);
                EXPECT_TRUE(a.p >= 0.0 && a.p <= 1.0) << x;
                EXPECT_GE(a.err, 0.0) << x;
                const gchi2_test::Answer l = cdf(law, x, options | GCHI2_LOG);
                EXPECT_LE(l.p, 0.0) << x;
            }
        }
    }
}

// Points 10^323 times the weights away, where c y overflows at the saddle point and the far
// tail is exp(-10^323): the ends, from Chernoff's bound, not NaN; and 10^600 times away,
// where the weights fall below the smallest double in the frame that keeps y in range.
TEST(EdgeCases, PointsFarBeyondTheWeightsAreTheEnds)
{
    struct Row {
        Law law;
        double x;
    };
    for (const Row& row : {Row{{{3.1e-322}, {1}, {0}}, 30.0},
                           Row{{{-1e-310, 1e-315}, {1}, {0}}, 30.0},
                           Row{{{1e-300}, {1}, {0}}, 1e300},
                           Row{{{1e-300, -2e-300}, {3}, {1}}, 1e300}}) {
        const gchi2_test::Answer lower = cdf(row.law, row.x, 0);
        const gchi2_test::Answer upper = cdf(row.law, row.x, GCHI2_UPPER);
        EXPECT_EQ(lower.p, 1.0) << row.x;
        EXPECT_LE(lower.err, 0x1p-52) << row.x;
        EXPECT_EQ(upper.p, 0.0) << row.x;
        EXPECT_LE(upper.err, 0x1p-1072) << row.x;
        EXPECT_EQ(cdf(row.law, row.x, GCHI2_LOG).p, 0.0) << row.x;
    }
}

// A normal term 10^300 times the weight: the frame follows s, so that K'' stays in range,
// and P(Q <= 1) is 1/2 to within 10^-300.
TEST(EdgeCases, ANormalTermFarAboveTheWeightsIsFramed)
{
    const Law law{{1}, {1}, {0}, 1e300};
    for (const std::int32_t options : {0, GCHI2_UPPER}) {
        const gchi2_test::Answer a = cdf(law, 1.0, options);
        EXPECT_EQ(a.status, GCHI2_OK);
        EXPECT_LE(std::fabs(a.p - 0.5), a.err);
        EXPECT_LE(a.err, 1e-13);
    }
}

// Laws whose scales lie too far apart for one frame (weights 10^600 apart with the point at
// the small one): the answer is what is known without the rule, p = 1/2 within 1/2 (log p
// within +Inf), the tolerance unmet; never NaN. P lies in [0, 1e-290] for these.
TEST(EdgeCases, LawsBeyondOneFrameAreReportedUnmet)
{
    struct Row {
        Law law;
        double x;
    };
    for (const Row& row : {Row{{{1e300, 1e-300}, {1}, {0}}, 1e-300},
                           Row{{{-1e300, 1e-300}, {1}, {0}}, -1e-310}}) {
        const gchi2_test::Answer a = cdf(row.law, row.x, 0);
        EXPECT_EQ(a.status, GCHI2_TOLERANCE_UNMET);
        EXPECT_GE(a.err, std::fabs(a.p - 0.0));
        EXPECT_GE(a.err, std::fabs(a.p - 1e-290));
        const gchi2_test::Answer l = cdf(row.law, row.x, GCHI2_LOG);
        EXPECT_EQ(l.status, GCHI2_TOLERANCE_UNMET);
        EXPECT_LE(l.p, 0.0);
        EXPECT_EQ(l.err, inf);
    }
}

// chi2(k) - chi2(k) at 10^-300 from its centre, P(Q > x) = 1/2 - O(10^-300 k): the integrand
// falls like |z|^-k along the contour, too slowly for the rule to reach its end; the status
// says so and err still bounds the error. With k = 0.1 the rule ends at u = 300; with k = 0.01
// the nodes one x may take run out first (the attempts on steeper arms cut short).
TEST(EdgeCases, AnIntegrandTooSlowToEndIsReportedUnmet)
{
    struct Row {
        double k;
        double err_limit;
    };
    for (const Row row : {Row{0.1, 1e-10}, Row{0.01, HUGE_VAL}}) {
        const Law law{{1, -1}, {row.k}, {0}};
        for (const std::int32_t options : {GCHI2_UPPER, 0}) {
            const gchi2_test::Answer a = cdf(law, 1e-300, options);
            EXPECT_EQ(a.status, GCHI2_TOLERANCE_UNMET) << row.k;
            EXPECT_GE(a.err, std::fabs(a.p - 0.5)) << row.k;
            EXPECT_LE(a.err, row.err_limit) << row.k;
        }
    }
}

TEST(EdgeCases, AToleranceBeyondTheArithmeticIsReportedUnmet)
{
    const Law law{{6, 3, 1}, {1}, {0}};
    const double P = 0.49356176653018679;
    const gchi2_test::Answer a = cdf(law, 7.0, 0, 1e-19);
    EXPECT_EQ(a.status, GCHI2_TOLERANCE_UNMET);
    EXPECT_GE(a.err, std::fabs(a.p - P));
    EXPECT_LE(std::fabs(a.p - P), 1e-15);
}

}  // namespace
