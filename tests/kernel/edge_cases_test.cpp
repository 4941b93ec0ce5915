// The kernel at the edges of its inputs: no nodes, a zero or negative step, no weights,
// zero weights, an overflowing product, NaN inputs and a single node.
#include "call.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using qfcdf_test::bits;
using qfcdf_test::imhof;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

struct Call {
    double x;
    std::vector<double> weights;
    double h;
    std::int32_t n;
};

std::vector<double> negated(std::vector<double> v)
{
    for (double& d : v) {
        d = -d;
    }
    return v;
}

TEST(KernelEdge, NoNodesGiveExactlyOneHalfWhateverTheInputs)
{
    const struct {
        double x;
        std::vector<double> weights;
        double h;
    } inputs[] = {
        {nan, {nan, nan, nan}, nan},
        {3.84, {1.0}, 0.1},
        {-inf, {inf, -inf}, inf},
        {1.0, {}, 0.1},
    };
    for (const auto& c : inputs) {
        for (const std::int32_t n : {0, -1, -500, int32_min}) {
            EXPECT_EQ(bits(imhof(c.x, c.weights, c.h, n)), bits(0.5))
                << "x = " << c.x << ", m = " << c.weights.size() << ", n = " << n;
        }
    }
}

TEST(KernelEdge, ZeroStepGivesExactlyOneHalf)
{
    // Every node sits at u = 0: the angle and its sine vanish, so every term is zero.
    const std::vector<std::vector<double>> weight_sets = {{}, {1.0}, {3.0, -2.0, 0.5}, {1e300}};
    for (const double h : {0.0, -0.0}) {
        for (const auto& weights : weight_sets) {
            for (const double x : {3.84, -1e300, 0.0}) {
                for (const std::int32_t n : {1, 7, 1000}) {
                    EXPECT_EQ(bits(imhof(x, weights, h, n)), bits(0.5))
                        << "h = " << h << ", x = " << x << ", m = " << weights.size()
                        << ", n = " << n;
                }
            }
        }
    }
}

TEST(KernelEdge, NegativeStepMirrorsTheResultAboutOneHalf)
{
    const std::vector<Call> calls = {
        {3.84, {1.0}, 0.1, 500},
        {-2.5, {1.5, -0.7, 0.3}, 0.05, 800},
        {0.7, {}, 0.2, 37},
        {10.0, {2.0, 2.0, -1.0, -1.0}, 0.3, 1},
        {1.0, {0.25, 4.0}, 1.7, 60},
    };
    for (const Call& c : calls) {
        const double forward = imhof(c.x, c.weights, c.h, c.n);
        const double mirrored = imhof(c.x, c.weights, -c.h, c.n);
        // Negating h negates u and every scaled weight t exactly, which is exactly what
        // negating x and all weights does: the two calls agree to the bit.
        EXPECT_EQ(bits(mirrored), bits(imhof(-c.x, negated(c.weights), c.h, c.n)));
        // Every term changes sign, so the two results are 0.5 - q and 0.5 + q for the same
        // q = S / pi, each rounded once: they mirror about 0.5 up to that last rounding.
        EXPECT_NEAR((forward - 0.5) + (mirrored - 0.5), 0.0, DBL_EPSILON)
            << "forward " << forward << ", mirrored " << mirrored;
        EXPECT_GT(std::fabs(forward - 0.5), 1e-3);  // the fixture is not trivially 0.5
    }
}

TEST(KernelEdge, DocumentedValues)
{
    // The typical call, two unit weights against 1 - exp(-1), and no weights at x = +-1.
    const struct {
        Call call;
        double expected;
    } cases[] = {
        {{3.84, {1.0}, 0.1, 500}, 0.950},
        {{2.0, {1.0, 1.0}, 0.1, 500}, 0.632},
        {{1.0, {}, 0.1, 500}, 0.994},
        {{-1.0, {}, 0.1, 500}, 0.006},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(imhof(c.call.x, c.call.weights, c.call.h, c.call.n), c.expected, 5e-4)
            << "x = " << c.call.x << ", m = " << c.call.weights.size();
    }
}

TEST(KernelEdge, NoWeightsAndNegativeCountsReadNoWeights)
{
    // The weight address is null: any read of it would crash.
    for (const double x : {1.0, -1.0, 7.5}) {
        const double none = imhof(x, {}, 0.1, 500, 0);
        for (const std::int32_t m : {-1, -7, int32_min}) {
            EXPECT_EQ(bits(imhof(x, {}, 0.1, 500, m)), bits(none)) << "m = " << m;
        }
    }
}

TEST(KernelEdge, OnlyTheFirstMWeightsAreRead)
{
    // A NaN just past the m weights must not reach the result.
    const double p = imhof(3.84, {1.0, nan}, 0.1, 500, 1);
    EXPECT_EQ(bits(p), bits(imhof(3.84, {1.0}, 0.1, 500)));
}

TEST(KernelEdge, ZeroWeightsChangeNothing)
{
    // atan 0 = 0 and the factor of a zero weight is exactly 1, so zeros anywhere among the
    // weights leave every partial sum and product, and the result, bit-identical.
    const struct {
        std::vector<double> weights;
        std::vector<double> with_zeros;
    } cases[] = {
        {{}, {0.0}},
        {{}, {0.0, -0.0, 0.0}},
        {{1.0}, {0.0, 1.0, 0.0}},
        {{0.7, -1.3, 2.5}, {0.7, 0.0, -1.3, -0.0, 2.5, 0.0}},
    };
    for (const auto& c : cases) {
        for (const double h : {0.1, -0.1, 0.013}) {
            for (const double x : {3.84, -2.0}) {
                EXPECT_EQ(bits(imhof(x, c.with_zeros, h, 300)), bits(imhof(x, c.weights, h, 300)))
                    << "m = " << c.weights.size() << " with zeros, h = " << h << ", x = " << x;
            }
        }
    }
}

TEST(KernelEdge, OverflowingProductLeavesAFiniteResult)
{
    // 1000 unit weights with h = 0.01: the product (1 + t^2)^1000 is about 1.1 at the first
    // node and overflows from node 52 on (t = 1.03), where the term becomes zero.
    const std::vector<double> many(1000, 1.0);
    const double through_overflow = imhof(1000.0, many, 0.01, 60);
    EXPECT_TRUE(std::isfinite(through_overflow));
    EXPECT_NE(through_overflow, imhof(1000.0, many, 0.01, 1));
    // The nodes after the overflow add exact zeros: the sum goes on unchanged.
    EXPECT_EQ(bits(imhof(1000.0, many, 0.01, 200)), bits(through_overflow));

    // t^2 overflows at every node: every term is zero and the result exactly 0.5.
    EXPECT_EQ(bits(imhof(1.0, {1e200, 1e200}, 0.1, 500)), bits(0.5));
}

TEST(KernelEdge, NaNInputsGiveNaNWhenNodesRun)
{
    const struct {
        double x;
        std::vector<double> weights;
        double h;
    } inputs[] = {
        {nan, {1.0}, 0.1},
        {nan, {}, 0.1},
        {nan, {1.0, 2.0}, 0.0},  // even where u = 0
        {3.84, {1.0}, nan},
        {3.84, {}, nan},
        {3.84, {nan, 1.0, 2.0}, 0.1},
        {3.84, {1.0, nan, 2.0}, 0.1},
        {3.84, {1.0, 2.0, nan}, 0.1},
    };
    for (const auto& c : inputs) {
        for (const std::int32_t n : {1, 100}) {
            EXPECT_TRUE(std::isnan(imhof(c.x, c.weights, c.h, n)))
                << "x = " << c.x << ", h = " << c.h << ", m = " << c.weights.size()
                << ", n = " << n;
        }
    }
}

TEST(KernelEdge, OneNodeIsTheTermAtHalfTheStep)
{
    // With n = 1 the only node is u = h/2, where t_j = lambda_j h:
    //   p = 1/2 - (1/pi) sin(1/2 sum_j atan(lambda_j h) - x h / 2) / (1/2 prod_j (1 + lambda_j^2 h^2)^(1/4)).
    const std::vector<Call> calls = {
        {3.84, {1.0}, 0.1, 1},
        {-2.0, {1.5, -0.7, 3.0}, 0.8, 1},
        {5.0, {}, 2.0, 1},
        {0.3, {0.2, 0.2, 0.2, 0.2}, 11.0, 1},
    };
    const double pi = 3.141592653589793;
    for (const Call& c : calls) {
        double angle = 0.0;
        double root = 1.0;
        for (const double lambda : c.weights) {
            angle += std::atan(lambda * c.h);
            root *= std::pow(1.0 + lambda * lambda * c.h * c.h, 0.25);
        }
        const double term = std::sin(angle / 2.0 - c.x * c.h / 2.0) / (0.5 * root);
        EXPECT_NEAR(imhof(c.x, c.weights, c.h, 1), 0.5 - term / pi, 1e-14)
            << "x = " << c.x << ", h = " << c.h << ", m = " << c.weights.size();
    }
}

}  // namespace
