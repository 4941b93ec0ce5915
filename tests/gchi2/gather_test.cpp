// Terms of equal weight gathered into one (gchi2/gather.cpp): GCHI2CDF on a law with repeated
// weights gives the bits of the law written with one term a weight; sums of k/2 or lambda/2
// that would round are not formed; the terms left keep their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "call.h"
#include "gather.h"

namespace {

using gchi2_test::cdf;
using gchi2_test::Law;

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Terms, RepeatedWeightsAreTheirGatheredTerm)
{
    // 2 chi2(1) + 2 chi2(0.5, 2) + 2 chi2(1.5) = 2 chi2(3, 2); -1 chi2(2, 1) - chi2(3, 0.5) =
    // -1 chi2(5, 1.5).
    const Law repeated{{2, -1, 2, 2, -1}, {1, 2, 0.5, 1.5, 3}, {0, 1, 2, 0, 0.5}, 0.25, 0.5};
    const Law gathered{{2, -1}, {3, 5}, {2, 1.5}, 0.25, 0.5};
    for (const double x : {-30.0, -2.0, 0.0, 1.0, 4.0, 12.0, 60.0, 400.0}) {
        for (const std::int32_t options : {0, 1, 2, 3}) {
            const gchi2_test::Answer a = cdf(repeated, x, options);
            const gchi2_test::Answer b = cdf(gathered, x, options);
            EXPECT_TRUE(same_bits(a.p, b.p)) << "x = " << x << ", options " << options;
            EXPECT_TRUE(same_bits(a.err, b.err)) << "x = " << x << ", options " << options;
            EXPECT_EQ(a.status, b.status);
        }
    }
}

TEST(Terms, OnlyExactSumsAreFormed)
{
    // The first two terms of weight 1/2 do not add exactly (k/2: 1 + 2^-60), so the second
    // starts a term of its own, which the later ones of that weight join; the 3 is alone.
    std::vector<double> w = {0.5, 0.5, 0.5, 3.0, 0.5};
    std::vector<double> half_k = {1.0, 0x1p-60, 0x1p-60, 2.0, 0x1p-59};
    std::vector<double> half_lambda = {0.0, 0.0, 0.5, 1.0, 0.75};
    std::vector<double> table(4 * w.size());
    const std::int64_t m =
        qfcdf::gchi2::gather_equal_weights(w.data(), half_k.data(), half_lambda.data(),
                                           static_cast<std::int64_t>(w.size()), table.data());
    ASSERT_EQ(m, 3);
    EXPECT_EQ(w[0], 0.5);
    EXPECT_EQ(half_k[0], 1.0);
    EXPECT_EQ(half_lambda[0], 0.0);
    EXPECT_EQ(w[1], 0.5);
    EXPECT_EQ(half_k[1], 0x1p-58);
    EXPECT_EQ(half_lambda[1], 1.25);
    EXPECT_EQ(w[2], 3.0);
    EXPECT_EQ(half_k[2], 2.0);
    EXPECT_EQ(half_lambda[2], 1.0);
}

TEST(Terms, DistinctWeightsAreLeftAsTheyAre)
{
    std::vector<double> w, half_k, half_lambda;
    for (int j = 0; j < 1000; ++j) {
        w.push_back(1.0 / (1.0 + j) * (j % 3 == 0 ? -1.0 : 1.0));
        half_k.push_back(0.5 + j);
        half_lambda.push_back(0.25 * j);
    }
    const std::vector<double> w0 = w, k0 = half_k, l0 = half_lambda;
    std::vector<double> table(4 * w.size());
    const std::int64_t m =
        qfcdf::gchi2::gather_equal_weights(w.data(), half_k.data(), half_lambda.data(),
                                           static_cast<std::int64_t>(w.size()), table.data());
    EXPECT_EQ(m, 1000);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(half_k, k0);
    EXPECT_EQ(half_lambda, l0);
}

}  // namespace
