// GCHI2CDF against laws known exactly (exact_laws.txt): at the default tolerances every
// answer meets |p - P| <= 1e-12 P (for P from the smallest normal double up), every log
// answer |log p - log P| <= 1e-12 max(1, |log P|), and err bounds the error made each time.
// The differences are taken in MPFR from the reference's 25 digits.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "call.h"

namespace {

using gchi2_test::cdf;
using gchi2_test::Law;

struct Case {
    Law law;
    double x;
    bool upper;
    std::string log_p;  // the reference's natural log, decimal
    std::string line;
};

std::vector<Case> read_cases()
{
    std::vector<Case> cases;
    std::ifstream in(GCHI2_EXACT_LAWS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Case c;
        long m;
        fields >> m;
        const long terms = m < 0 ? 1 : m;
        for (long j = 0; j < terms; ++j) {
            double w, k, lambda;
            fields >> w >> k >> lambda;
            c.law.w.push_back(w);
            c.law.k.push_back(k);
            c.law.lambda.push_back(lambda);
        }
        if (m < 0) {  // -n: n copies of the one term
            c.law.w.assign(static_cast<std::size_t>(-m), c.law.w[0]);
            c.law.k.resize(1);
            c.law.lambda.resize(1);
        }
        if (c.law.k.empty()) {
            c.law.k.push_back(1.0);
            c.law.lambda.push_back(0.0);
        }
        std::string tail;
        fields >> c.law.s >> c.law.offset >> c.x >> tail >> c.log_p;
        c.upper = tail == "upper";
        c.line = line;
        cases.push_back(c);
    }
    return cases;
}

// |a - b| for the double a and the decimal b (or exp of it), in MPFR at 200 bits.
double difference(double a, const std::string& b, bool exponentiate)
{
    mpfr_t r, d;
    mpfr_inits2(200, r, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(r, b.c_str(), 10, MPFR_RNDN);
    if (exponentiate) {
        mpfr_exp(r, r, MPFR_RNDN);
    }
    mpfr_set_d(d, a, MPFR_RNDN);
    mpfr_sub(d, d, r, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    const double result = mpfr_get_d(d, MPFR_RNDU);
    mpfr_clears(r, d, static_cast<mpfr_ptr>(nullptr));
    return result;
}

TEST(ExactLaws, MeetTheToleranceAndBoundTheirError)
{
    const std::vector<Case> cases = read_cases();
    ASSERT_GT(cases.size(), 800u);
    double worst_relative = 0.0, worst_log = 0.0, worst_ratio = 0.0;
    for (const Case& c : cases) {
        const double log_p = std::stod(c.log_p);
        const std::int32_t tail = c.upper ? GCHI2_UPPER : 0;
        if (log_p > -708.0) {
            const gchi2_test::Answer a = cdf(c.law, c.x, tail);
            const double P = std::exp(log_p);
            const double error = difference(a.p, c.log_p, true);
            EXPECT_LE(error, 1e-12 * P) << c.line << "\n p = " << a.p;
            EXPECT_GE(a.err, error) << c.line;
            EXPECT_EQ(a.status, GCHI2_OK) << c.line;
            EXPECT_TRUE(a.p >= 0.0 && a.p <= 1.0) << c.line;
            worst_relative = std::max(worst_relative, error / P);
            if (error > 0.0) {
                worst_ratio = std::max(worst_ratio, error / a.err);
            }
        }
        const gchi2_test::Answer a = cdf(c.law, c.x, tail | GCHI2_LOG);
        const double error = difference(a.p, c.log_p, false);
        EXPECT_LE(error, 1e-12 * std::max(1.0, std::fabs(log_p))) << c.line << "\n log p = " << a.p;
        EXPECT_GE(a.err, error) << c.line;
        EXPECT_EQ(a.status, GCHI2_OK) << c.line;
        EXPECT_LE(a.p, 0.0) << c.line;
        worst_log = std::max(worst_log, error / std::max(1.0, std::fabs(log_p)));
    }
    std::printf("worst |p - P| / P %.3g, worst |log p - log P| / max(1, |log P|) %.3g, "
                "worst |p - P| / err %.3g\n",
                worst_relative, worst_log, worst_ratio);
}

}  // namespace
