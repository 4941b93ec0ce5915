// GCHI2INV against exact chi-square quantiles (inv_chi2.txt, from inv_chi2.py: either tail,
// down to p = 1e-300 and, given as log p, 1e-400 and e^-2000, and the smallest p a positive
// double reaches in the lower tail of fewer than 1.2 degrees of freedom); consistency with
// GCHI2CDF on the random problems of general-1000.txt (general-long.txt in the long run);
// monotone in p; and its edges.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "problems.h"
#include "routines.h"

namespace {

using gchi2_routines::cdf;
using gchi2_routines::difference;
using gchi2_routines::inv;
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

// The distance from x to the next double away from 0 (the spacing of doubles at x).
double spacing(double x)
{
    return std::fabs(std::nextafter(x, x < 0.0 ? -inf : inf) - x);
}

// Each line: w k tail log_p x* log(f(x*)/p). The probability at the x returned is measured to
// first order, |P(x) - p| / p = |x - x*| f(x*) / p; it must be within 1e-12 (a thousandth more
// for the first order), or x within one double of x*; and err must bound it.
TEST(InvChi2, ExactQuantiles)
{
    std::ifstream in(GCHI2_TESTS "/inv_chi2.txt");
    std::string line;
    int cases = 0, by_spacing = 0;
    double worst = 0.0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        double w, k;
        std::string tail, log_p, quantile, hazard;
        fields >> w >> k >> tail >> log_p >> quantile >> hazard;
        const Law l = law({w}, {k}, {0});
        const std::int32_t upper = tail == "upper" ? GCHI2_UPPER : 0;
        const double lp = std::strtod(log_p.c_str(), nullptr);
        const double x_star = std::strtod(quantile.c_str(), nullptr);
        std::vector<gchi2_routines::Answer> answers;
        answers.push_back(inv(l, lp, upper | GCHI2_LOG));
        if (lp > -708.0) {
            answers.push_back(inv(l, std::exp(lp), upper));  // p itself, one rounding from e^lp
        }
        for (const gchi2_routines::Answer& a : answers) {
            const double distance = difference(a.value, quantile, false);
            const double log_hazard = std::strtod(hazard.c_str(), nullptr);
            const double miss =
                distance > 0.0 ? std::exp(std::log(distance) + log_hazard) : 0.0;
            const bool near = distance <= spacing(x_star);
            // p = exp(lp) carries its own rounding, an eps relative, in the second call; and
            // beyond |log p| = 1000, GCHI2CDF's own error in log P is about 1e-12 (below).
            const double allowed = std::fabs(lp) < 1000.0 ? 1.001e-12 + 2.3e-16 : 2e-12;
            EXPECT_TRUE(miss <= allowed || near)
                << line << "\n x = " << a.value << " miss " << miss;
            if (miss < 1e-6) {
                EXPECT_GE(a.err * 1.001 + 2.3e-16, miss) << line << "\n x = " << a.value;
            }
            // Beyond |log p| = 1000 GCHI2CDF's bound on log P, a few units of eps |log P| from
            // its roundings, is itself about 1e-12: the tolerance cannot be shown met there.
            if (std::fabs(lp) < 1000.0) {
                EXPECT_EQ(a.status, GCHI2_OK) << line << "\n x = " << a.value;
            } else {
                EXPECT_LE(a.err, 2e-12) << line;
            }
            if (x_star > 0.0) {
                EXPECT_GT(a.value, 0.0) << line;  // a positive double, down to the smallest
            }
            by_spacing += miss > 1.001e-12 ? 1 : 0;
            worst = std::max(worst, miss);
            ++cases;
        }
    }
    EXPECT_GT(cases, 600);
    std::printf("%d quantiles: %d within a double where no double meets 1e-12; worst miss "
                "%.3g\n", cases, by_spacing, worst);
}

// Three targets a problem: the reference's own P at its point (log P spread over -299 ... -1
// in either tail), a p drawn log-uniform over 1e-8 ... 1e-1, and one over 0.01 ... 0.99 (the
// other tail's complement beyond 1/2); the tail that of the reference. GCHI2CDF at the x
// returned must lie within 2e-12 p of p when the status is OK (or, where no double meets
// it, the next double towards the root must lie on its other side), and within err p (with
// GCHI2CDF's own err) always; the tolerance unmet only where GCHI2CDF itself cannot give the
// tail there to 1e-12 (its status at x unmet, or err above 3e-13 P), a few in a hundred.
void consistency(const std::vector<gchi2refs::Reference>& references)
{
    int count = 0, unmet = 0, steep = 0, unexplained = 0;
    for (const gchi2refs::Reference& r : references) {
        const std::uint64_t index = std::stoull(r.name);
        const double targets[3] = {
            r.P, std::pow(10.0, -1.0 - 7.0 * static_cast<double>((index * 7919) % 1000) / 1000.0),
            0.01 + 0.98 * static_cast<double>((index * 104729) % 1000) / 1000.0};
        const std::int32_t tail = r.upper ? GCHI2_UPPER : 0;
        for (const double p : targets) {
            if (!(p > 0.0)) {
                continue;
            }
            ++count;
            const gchi2_routines::Answer a = inv(r.problem, p, tail);
            const gchi2_routines::Answer P = cdf(r.problem, a.value, tail);
            const double miss = std::fabs(P.value - p);
            EXPECT_LE(miss, a.err * p * (1.0 + 1e-9) + P.err) << r.name << " p " << p;
            if (a.status != GCHI2_OK) {
                ++unmet;
                const bool cdf_short = P.status != GCHI2_OK || P.err > 3e-13 * P.value;
                unexplained += cdf_short ? 0 : 1;
                continue;
            }
            if (miss <= 2e-12 * p) {
                continue;
            }
            // Steep: the next double towards the root lies beyond it.
            ++steep;
            const bool below = (P.value < p) != r.upper;  // x below the quantile
            const double next = std::nextafter(a.value, below ? inf : -inf);
            const gchi2_routines::Answer Q = cdf(r.problem, next, tail);
            EXPECT_TRUE((P.value - p) * (Q.value - p) <= 0.0)
                << r.name << " p " << p << " x " << a.value << " P " << P.value << " next "
                << Q.value;
        }
    }
    std::printf("%d quantiles: %d unmet (%d where GCHI2CDF at x meets 3e-13), %d within a "
                "double\n", count, unmet, unexplained, steep);
    EXPECT_LE(unmet, count / 25);
    EXPECT_LE(unexplained, count / 1000 + 2);
}

TEST(InvConsistency, RandomProblems)
{
    consistency(gchi2refs::read_general(GCHI2_REFERENCES "/general-1000.txt").references);
}

TEST(InvLong, RandomProblems)
{
    consistency(gchi2refs::read_general(GCHI2_REFERENCES "/general-long.txt").references);
}

// On a grid of p a factor 1.25 apart (far coarser than GCHI2CDF's noise of 1e-12), x rises
// with p in the lower tail and falls in the upper, strictly.
TEST(InvMonotone, InP)
{
    const std::vector<Law> laws = {law({1}, {1}, {0}), law({6, 3, 1}, {1}, {0}),
                                   law({3, -0.5, 1}, {1.5}, {2}, 0.2, 0.1),
                                   law({-1, -0.2}, {0.7}, {0, 3}, 0.0, 0.0)};
    for (const Law& l : laws) {
        for (const std::int32_t tail : {0, GCHI2_UPPER}) {
            double previous = tail == 0 ? -inf : inf;
            // p from 1e-30 by factors 1.25 to 0.9, then 1 - p by factors 0.8 down to 1e-12.
            for (double p = 1e-30; p < 1.0 - 1e-12; p = p < 0.9 ? p * 1.25 : 1.0 - (1.0 - p) * 0.8) {
                const double x = inv(l, p, tail).value;
                if (tail == 0) {
                    EXPECT_GT(x, previous) << "p " << p;
                } else {
                    EXPECT_LT(x, previous) << "p " << p;
                }
                previous = x;
            }
        }
    }
}

TEST(InvEdges, EndsNanAndPointMass)
{
    const Law positive = law({1, 0.5}, {0.7}, {0, 2}, 0.0, -3.0);
    const Law negative = law({-1, -0.5}, {0.7}, {0, 2}, 0.0, -3.0);
    const Law both = law({1, -0.5}, {0.7}, {0, 2}, 0.0, -3.0);
    const Law normal = law({1}, {0.7}, {0}, 0.5, -3.0);
    struct End {
        const Law& l;
        double lower0, lower1;  // p = 0 and p = 1 in the lower tail
    } ends[] = {{positive, -3.0, inf}, {negative, -inf, -3.0}, {both, -inf, inf},
                {normal, -inf, inf}};
    for (const End& e : ends) {
        for (const std::int32_t log : {0, GCHI2_LOG}) {
            const double zero = log != 0 ? -inf : 0.0, one = log != 0 ? 0.0 : 1.0;
            EXPECT_EQ(inv(e.l, zero, log).value, e.lower0);
            EXPECT_EQ(inv(e.l, one, log).value, e.lower1);
            EXPECT_EQ(inv(e.l, zero, log | GCHI2_UPPER).value, e.lower1);
            EXPECT_EQ(inv(e.l, one, log | GCHI2_UPPER).value, e.lower0);
            EXPECT_EQ(inv(e.l, zero, log).err, 0.0);
            for (const double bad : {std::nan(""), log != 0 ? 1e-300 : -1e-300, 1.5, inf}) {
                const gchi2_routines::Answer a = inv(e.l, bad, log);
                EXPECT_TRUE(std::isnan(a.value)) << bad;
                EXPECT_TRUE(std::isnan(a.err)) << bad;
                EXPECT_EQ(a.status, GCHI2_OK);
            }
        }
    }
    const Law point = law({}, {1}, {0}, 0.0, 2.5);
    for (const double p : {0.0, 0.3, 1.0}) {
        EXPECT_EQ(inv(point, p, 0).value, 2.5);
        EXPECT_EQ(inv(point, p, GCHI2_UPPER).value, 2.5);
    }
}

TEST(InvEdges, TinyTailsAndSeveralPoints)
{
    // P(chi2(1) > x) = 1e-300 and, given as log p, e^-921.03 = 1e-400.
    const Law chi1 = law({1}, {1}, {0});
    const gchi2_routines::Answer a = inv(chi1, 1e-300, GCHI2_UPPER);
    EXPECT_EQ(a.status, GCHI2_OK);
    const gchi2_routines::Answer back = cdf(chi1, a.value, GCHI2_UPPER);
    EXPECT_LE(std::fabs(back.value - 1e-300), 2e-12 * 1e-300);
    const gchi2_routines::Answer b = inv(chi1, -921.0340371976183, GCHI2_UPPER | GCHI2_LOG);
    EXPECT_EQ(b.status, GCHI2_OK);
    const gchi2_routines::Answer log_back = cdf(chi1, b.value, GCHI2_UPPER | GCHI2_LOG);
    EXPECT_LE(std::fabs(log_back.value + 921.0340371976183), 2e-12);
    // Several points in one call give the bits of one at a time.
    const Law l = law({3, -0.5, 1}, {1.5}, {2}, 0.2, 0.1);
    const std::vector<double> ps = {1e-200, 1e-5, 0.3, 0.5, 0.9, 1 - 1e-9};
    std::vector<double> x(ps.size()), err(ps.size());
    const std::int64_t count = static_cast<std::int64_t>(ps.size());
    const std::int32_t m = 3, one = 1, options = 0;
    const double reltol = 1e-12, abstol = 0.0;
    std::int32_t status;
    GCHI2INV(x.data(), err.data(), &status, ps.data(), &count, l.w.data(), &m, l.k.data(), &one,
             l.lambda.data(), &one, &l.s, &l.offset, &options, &reltol, &abstol);
    EXPECT_EQ(status, GCHI2_OK);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(inv(l, ps[i], 0).value, x[i]);
        EXPECT_EQ(inv(l, ps[i], 0).err, err[i]);
    }
}

}  // namespace
