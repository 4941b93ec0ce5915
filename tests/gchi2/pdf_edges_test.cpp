// GCHI2PDF at its edges: the infinite density at the end of a law of fewer than two degrees of
// freedom, the limit there with two, zero outside the support, below the range far beyond the
// weights, NaN for a point mass and a NaN x, the ends at -Inf and +Inf, 'upper' ignored, zero weights dropped, several points in one
// call, and a law and its mirror image giving the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "routines.h"

namespace {

using gchi2_routines::pdf;
using Law = gchi2refs::Problem;

const double inf = std::numeric_limits<double>::infinity();

Law law(std::vector<double> w, std::vector<double> k, std::vector<double> lambda, double s = 0.0,
        double offset = 0.0)
{
    Law l;
    l.w = w;
    l.k = k;
    l.lambda = lambda;
    l.s = s;
    l.offset = offset;
    return l;
}

TEST(PdfEdges, InfiniteAtTheEndOfFewerThanTwoDegrees)
{
    const std::vector<Law> laws = {
        law({1}, {1}, {0}), law({2.5}, {0.5}, {3}, 0.0, -4.0), law({1, 3}, {0.5, 1}, {0, 1}),
        law({-1}, {1.9}, {0}, 0.0, 7.0),
        law({1, -1}, {1}, {0}),                  // both signs, two degrees: a logarithmic peak
        law({1, -2}, {0.5, 1.2}, {1, 0}, 0.0, 1.5)};
    for (const Law& l : laws) {
        for (const std::int32_t options : {0, GCHI2_LOG}) {
            const gchi2_routines::Answer a = pdf(l, l.offset, options);
            EXPECT_EQ(a.value, inf) << "offset " << l.offset;
            EXPECT_EQ(a.err, 0.0);
            EXPECT_EQ(a.status, GCHI2_OK);
        }
        // Finite, and large, just inside the support (the next double, or 1e-120 from 0).
        const double direction = l.w[0] > 0 ? 1.0 : -1.0;
        const double inside = l.offset == 0.0 ? 1e-120 * direction
                                              : std::nextafter(l.offset, direction * inf);
        const gchi2_routines::Answer a = pdf(l, inside, 0);
        EXPECT_GT(a.value, 1.0) << inside;
        EXPECT_LT(a.value, inf) << inside;
        EXPECT_EQ(a.status, GCHI2_OK) << inside;
    }
}

TEST(PdfEdges, TheEndOfTwoDegreesAndMore)
{
    // w chi2(2, lambda) at 0: exp(-lambda/2) / (2 w); 2 chi2(1) + 2 chi2(1) = 2 chi2(2): 1/4.
    const struct {
        Law l;
        double f;
    } limits[] = {{law({1}, {2}, {0}), 0.5},
                  {law({1}, {2}, {3}), 0.5 * std::exp(-1.5)},
                  {law({2, 2}, {1}, {0}, 0.0, 3.0), 0.25},
                  {law({-0.5}, {2}, {0}, 0.0, -1.0), 1.0}};
    for (const auto& c : limits) {
        const gchi2_routines::Answer a = pdf(c.l, c.l.offset, 0);
        EXPECT_LE(std::fabs(a.value - c.f), 4e-16 * c.f) << c.f;
        EXPECT_GE(a.err, std::fabs(a.value - c.f));
        EXPECT_EQ(a.status, GCHI2_OK);
        const gchi2_routines::Answer l = pdf(c.l, c.l.offset, GCHI2_LOG);
        EXPECT_LE(std::fabs(l.value - std::log(c.f)), 1e-15);
    }
    // More than two degrees of freedom, one sign: 0 at the end; both signs: finite there.
    EXPECT_EQ(pdf(law({1}, {3}, {0}), 0.0, 0).value, 0.0);
    EXPECT_EQ(pdf(law({1}, {3}, {0}), 0.0, GCHI2_LOG).value, -inf);
    // a chi2(2) - b chi2(2) at 0: 1 / (2 (a + b)).
    const gchi2_routines::Answer both = pdf(law({1, -1}, {2}, {0}), 0.0, 0);
    EXPECT_LE(std::fabs(both.value - 0.25), 1e-12 * 0.25);
    EXPECT_GE(both.err, std::fabs(both.value - 0.25));
}

TEST(PdfEdges, ZeroOutsideTheSupport)
{
    const Law positive = law({1, 0.5}, {0.7}, {0, 2}, 0.0, -3.0);
    const Law negative = law({-1, -0.5}, {0.7}, {0, 2}, 0.0, -3.0);
    for (const double x : {-1e300, -3.5, std::nextafter(-3.0, -inf)}) {
        EXPECT_EQ(pdf(positive, x, 0).value, 0.0);
        EXPECT_EQ(pdf(positive, x, 0).err, 0.0);
        EXPECT_EQ(pdf(positive, x, GCHI2_LOG).value, -inf);
        EXPECT_EQ(pdf(negative, -6.0 - x, 0).value, 0.0);
    }
}

// Points far beyond the weights, where the density is below the smallest double: 10^600
// times the weight away (the weight below the smallest double in the frame), 0 within
// 2^-1073; and 10^300 times, where log f = -5e299 and the bound of f, from that of log f,
// is not NaN (0 times an overflowed exponential).
TEST(PdfEdges, BelowTheRangeFarBeyondTheWeights)
{
    const gchi2_routines::Answer far = pdf(law({1e-300}, {1}, {0}), 1e300, 0);
    EXPECT_EQ(far.value, 0.0);
    EXPECT_LE(far.err, 0x1p-1072);
    const gchi2_routines::Answer a = pdf(law({1}, {1}, {0}), 1e300, 0);
    EXPECT_EQ(a.value, 0.0);
    EXPECT_GE(a.err, 0.0);
    EXPECT_LT(pdf(law({1}, {1}, {0}), 1e300, GCHI2_LOG).value, -1e299);
}

TEST(PdfEdges, NoDensityForAPointMassNorAtNaN)
{
    for (const Law& point : {law({}, {1}, {0}, 0.0, 2.5), law({0, 0}, {1}, {0}, 0.0, 2.5)}) {
        for (const double x : {2.5, 1.0, inf}) {
            for (const std::int32_t options : {0, GCHI2_LOG}) {
                const gchi2_routines::Answer a = pdf(point, x, options);
                EXPECT_TRUE(std::isnan(a.value)) << x;
                EXPECT_TRUE(std::isnan(a.err)) << x;
                EXPECT_EQ(a.status, GCHI2_OK);
            }
        }
    }
    const gchi2_routines::Answer nan = pdf(law({1}, {1}, {0}), std::nan(""), 0);
    EXPECT_TRUE(std::isnan(nan.value));
    EXPECT_EQ(nan.status, GCHI2_OK);
}

TEST(PdfEdges, InfinitePointsAndUpperIgnored)
{
    const Law l = law({2, -1}, {1}, {0.5}, 0.3, 1.0);
    for (const double x : {-inf, inf}) {
        EXPECT_EQ(pdf(l, x, 0).value, 0.0);
        EXPECT_EQ(pdf(l, x, 0).err, 0.0);
        EXPECT_EQ(pdf(l, x, GCHI2_LOG).value, -inf);
    }
    for (const double x : {-3.0, 0.5, 1.0, 4.0, 40.0}) {
        for (const std::int32_t options : {0, GCHI2_LOG}) {
            const gchi2_routines::Answer a = pdf(l, x, options);
            const gchi2_routines::Answer b = pdf(l, x, options | GCHI2_UPPER);
            EXPECT_EQ(a.value, b.value);
            EXPECT_EQ(a.err, b.err);
        }
    }
}

TEST(PdfEdges, ZeroWeightsManyPointsAndTheMirror)
{
    const Law l = law({3, -0.5, 1}, {1.5, 1.5, 1.5}, {2, 2, 2}, 0.2, 0.1);
    const Law zeros = law({0, 3, 0, -0.5, 1, 0}, {9, 1.5, 9, 1.5, 1.5, 9}, {7, 2, 7, 2, 2, 7},
                          0.2, 0.1);
    const Law broadcast = law({3, -0.5, 1}, {1.5}, {2}, 0.2, 0.1);
    const Law mirror = law({-3, 0.5, -1}, {1.5}, {2}, 0.2, -0.1);
    const std::vector<double> xs = {-3.0, 0.5, 4.0, 40.0, 300.0};
    std::vector<double> f(xs.size()), err(xs.size());
    const std::int64_t count = static_cast<std::int64_t>(xs.size());
    const std::int32_t m = 3, kcount = 3, lambdacount = 3, options = 0;
    const double reltol = 1e-12, abstol = 0.0;
    std::int32_t status;
    GCHI2PDF(f.data(), err.data(), &status, xs.data(), &count, l.w.data(), &m, l.k.data(), &kcount,
             l.lambda.data(), &lambdacount, &l.s, &l.offset, &options, &reltol, &abstol);
    EXPECT_EQ(status, GCHI2_OK);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const gchi2_routines::Answer a = pdf(l, xs[i], 0);
        EXPECT_EQ(a.value, f[i]);
        EXPECT_EQ(a.err, err[i]);
        EXPECT_EQ(pdf(zeros, xs[i], 0).value, a.value);
        EXPECT_EQ(pdf(broadcast, xs[i], 0).value, a.value);
        EXPECT_EQ(pdf(mirror, -xs[i], 0).value, a.value);
        EXPECT_EQ(pdf(mirror, -xs[i], 0).err, a.err);
    }
}

}  // namespace
