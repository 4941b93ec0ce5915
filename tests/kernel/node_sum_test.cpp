// The kernel's node sum against the same sum evaluated at high precision: agreement within
// the rounding bound of the binary64 evaluation, over random weights, points, steps and
// node counts, and over fixtures that expose the node rule and the product.
#include "call.h"
#include "node_sum_reference.h"
#include "real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qfcdf_test::imhof;
using qfcdf_test::node_sum_reference;
using qfcdf_test::NodeSum;

struct Case {
    double x;
    std::vector<double> weights;
    double h;
    std::int32_t n;
};

std::string describe(const Case& c)
{
    std::ostringstream out;
    out.precision(17);
    out << "x = " << c.x << ", h = " << c.h << ", n = " << c.n << ", weights = {";
    for (const double w : c.weights) {
        out << ' ' << w;
    }
    out << " }";
    return out.str();
}

// Random cases from a fixed seed, drawn from the raw 64-bit outputs so that they are the
// same with every standard library: 0 to 8 weights of either sign and magnitudes from 1e-2
// to 1e2, some of them zero; x in [-20, 20]; h from 1e-3 to 2; n from 1 to 1000.
std::vector<Case> random_cases(int count)
{
    std::mt19937_64 bits(0x51f15eedu);
    const auto unit = [&] { return static_cast<double>(bits() >> 11) * 0x1p-53; };
    const auto log_uniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit()); };
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        Case c;
        const auto m = bits() % 9;
        for (std::uint64_t j = 0; j < m; ++j) {
            const double sign = (bits() & 1) != 0 ? 1.0 : -1.0;
            c.weights.push_back(bits() % 8 == 0 ? 0.0 : sign * log_uniform(1e-2, 1e2));
        }
        c.x = -20.0 + 40.0 * unit();
        c.h = log_uniform(1e-3, 2.0);
        c.n = static_cast<std::int32_t>(std::lround(log_uniform(1.0, 1000.0)));
        cases.push_back(c);
    }
    return cases;
}

void expect_agreement(const Case& c)
{
    const NodeSum reference = node_sum_reference(c.x, c.weights, c.h, c.n);
    const double p = imhof(c.x, c.weights, c.h, c.n);
    EXPECT_NEAR(p, reference.p, reference.tolerance) << describe(c);
}

TEST(KernelNodeSum, AgreesWithHighPrecisionOnRandomCases)
{
    for (const Case& c : random_cases(48)) {
        expect_agreement(c);
    }
}

TEST(KernelNodeSum, AgreesWithHighPrecisionOnChosenCases)
{
    const std::vector<Case> cases = {
        // No weights and x a power of two: u x and theta = -u x are exact, so the phase is
        // as sharp as the nodes themselves and shows any other rounding of u_k.
        {0x1p40, {}, 0.1, 300},
        {-0x1p33, {}, 0.37, 1000},
        // One node, several weights.
        {-5.0, {0.5, -0.25, 2.0, 0.0, 1.5}, 0.3, 1},
        // t^2 overflows at every node for the first weight: every term is dropped.
        {3.0, {1e160, 1.0, -2.0}, 0.1, 50},
        // The typical call.
        {3.84, {1.0}, 0.1, 500},
    };
    for (const Case& c : cases) {
        expect_agreement(c);
    }
}

TEST(KernelNodeSum, ManyFactorsNearOneAccumulateInTheProduct)
{
    // 4096 weights 2^-26, h = 1, one node at u = 1/2: t = 2^-26, t^2 = 2^-52, each factor is
    // 1 + 2^-52 and the product 1 + j 2^-52 after j factors, all exact in binary64 (the
    // dropped cross terms are below 2^-80). So rho = (1 + 2^-40)^(1/4) to within pow's ulp,
    // and the only other roundings are the arctangent sum (of size 2^-14), the angle, its
    // sine, the quotient and the last subtraction: a dozen roundings of at most 2^-53 each.
    // Fourth roots taken factor by factor round every (1 + 2^-52)^(1/4) to 1 and lose
    // 2^-42 of rho, which moves p by 7e-14, twenty times the tolerance.
    const std::vector<double> weights(4096, 0x1p-26);
    const double x = -1.0;
    const double exact = node_sum_reference(x, weights, 1.0, 1).p;
    EXPECT_NEAR(imhof(x, weights, 1.0, 1), exact, 32 * 0x1p-53);
}

}  // namespace
