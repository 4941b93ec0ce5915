// node_exponent (gchi2/exponent.cpp) at nodes of hyperbolas of random laws: its D against D
// in MPFR from the same inputs (u_j, v_j, k_j/2, phi, the normal term and the point, taken as
// exact), with |re - Re D| + |im - Im D| <= bound; and the SSE2 and AVX2 paths (the latter
// where the CPU has it) give the same bits, as does node_exponent_real for re, and so do the
// nodes side by side (node_exponents). The laws' sizes cover every rest of the blocks of
// four (m mod 4 = 0 ... 3), from one term to a thousand; the nodes reach from the vertex (every
// factor near 1) to far along the arms (factors whose real part is negative).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "elementary.h"
#include "law.h"

namespace {

using qfcdf::gchi2::Hyperbola;
using qfcdf::gchi2::node_exponent;
using qfcdf::gchi2::node_exponent_real;
using qfcdf::gchi2::TailLaw;

// A law's arrays, as prepare_terms leaves them for a hyperbola of vertex c and scale mu.
struct Law {
    std::vector<double> half_k, half_lambda, u, v, scratch;
    TailLaw tail;
    Hyperbola contour;
};

Law random_law(std::mt19937_64& random, int m, double s)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Law law;
    // Weights in [-1, 1] with the largest 1: R = 1/2, the vertex c inside (0, R).
    std::vector<double> w(static_cast<std::size_t>(m));
    for (double& wj : w) {
        wj = 2.0 * unit(random) - 1.0;
    }
    w[0] = 1.0;
    const double c = 0.5 * (0.05 + 0.9 * unit(random));
    const double mu = 0.5 - c;
    for (int j = 0; j < m; ++j) {
        const double b = 0.5 / w[static_cast<std::size_t>(j)];
        const double half_k = 0.5 * std::floor(1.0 + 10.0 * unit(random));
        const double half_lambda = unit(random) < 0.5 ? 0.0 : 5.0 * unit(random);
        law.half_k.push_back(half_k);
        law.half_lambda.push_back(half_lambda);
        law.u.push_back(mu / (b - c));
        law.v.push_back(half_lambda * b / (b - c));
    }
    law.scratch.assign(2 * static_cast<std::size_t>(m), 0.0);
    law.tail = TailLaw{};
    law.tail.m = m;
    law.tail.half_k = law.half_k.data();
    law.tail.half_lambda = law.half_lambda.data();
    law.tail.u = law.u.data();
    law.tail.v = law.v.data();
    law.tail.scratch = law.scratch.data();
    law.tail.s = s;
    law.tail.y = 3.0 * static_cast<double>(m) * unit(random);
    law.tail.y_low = law.tail.y * 0x1p-60;
    law.contour = Hyperbola{};
    law.contour.vertex.c = c;
    law.contour.mu = mu;
    return law;
}

// D in MPFR at phi, 300 bits, and rounded to the nearest doubles.
void exact_exponent(const Law& law, double phi_re, double phi_im, double& re, double& im)
{
    mpfr_t wr, wi, a, b, q, t, x, sum_re, sum_im;
    mpfr_inits2(300, wr, wi, a, b, q, t, x, sum_re, sum_im, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_zero(sum_re, 1);
    mpfr_set_zero(sum_im, 1);
    for (std::int64_t j = 0; j < law.tail.m; ++j) {
        const double uj = law.u[static_cast<std::size_t>(j)];
        const double vj = law.v[static_cast<std::size_t>(j)];
        const double hk = law.half_k[static_cast<std::size_t>(j)];
        mpfr_set_d(wr, uj, MPFR_RNDN);
        mpfr_mul_d(wr, wr, phi_re, MPFR_RNDN);
        mpfr_set_d(wi, uj, MPFR_RNDN);
        mpfr_mul_d(wi, wi, phi_im, MPFR_RNDN);
        mpfr_d_sub(a, 1.0, wr, MPFR_RNDN);  // 1 - w = a + i b
        mpfr_neg(b, wi, MPFR_RNDN);
        mpfr_sqr(q, a, MPFR_RNDN);
        mpfr_sqr(t, b, MPFR_RNDN);
        mpfr_add(q, q, t, MPFR_RNDN);
        // -(k/2) log(1 - w): -(k/2) (log q / 2 + i atan2(b, a)).
        mpfr_log(t, q, MPFR_RNDN);
        mpfr_mul_d(t, t, -0.5 * hk, MPFR_RNDN);
        mpfr_add(sum_re, sum_re, t, MPFR_RNDN);
        mpfr_atan2(t, b, a, MPFR_RNDN);
        mpfr_mul_d(t, t, -hk, MPFR_RNDN);
        mpfr_add(sum_im, sum_im, t, MPFR_RNDN);
        // v w / (1 - w) = v (wr + i wi)(a - i b) / q.
        mpfr_mul(t, wr, a, MPFR_RNDN);
        mpfr_mul(x, wi, b, MPFR_RNDN);
        mpfr_add(t, t, x, MPFR_RNDN);
        mpfr_div(t, t, q, MPFR_RNDN);
        mpfr_mul_d(t, t, vj, MPFR_RNDN);
        mpfr_add(sum_re, sum_re, t, MPFR_RNDN);
        mpfr_mul(t, wi, a, MPFR_RNDN);
        mpfr_mul(x, wr, b, MPFR_RNDN);
        mpfr_sub(t, t, x, MPFR_RNDN);
        mpfr_div(t, t, q, MPFR_RNDN);
        mpfr_mul_d(t, t, vj, MPFR_RNDN);
        mpfr_add(sum_im, sum_im, t, MPFR_RNDN);
    }
    // (s^2 c - y - y_low) mu phi + (s mu)^2 phi^2 / 2.
    mpfr_set_d(x, law.tail.s, MPFR_RNDN);
    mpfr_sqr(x, x, MPFR_RNDN);
    mpfr_mul_d(x, x, law.contour.vertex.c, MPFR_RNDN);
    mpfr_sub_d(x, x, law.tail.y, MPFR_RNDN);
    mpfr_sub_d(x, x, law.tail.y_low, MPFR_RNDN);
    mpfr_mul_d(x, x, law.contour.mu, MPFR_RNDN);
    mpfr_mul_d(t, x, phi_re, MPFR_RNDN);
    mpfr_add(sum_re, sum_re, t, MPFR_RNDN);
    mpfr_mul_d(t, x, phi_im, MPFR_RNDN);
    mpfr_add(sum_im, sum_im, t, MPFR_RNDN);
    mpfr_set_d(x, law.tail.s, MPFR_RNDN);
    mpfr_mul_d(x, x, law.contour.mu, MPFR_RNDN);
    mpfr_sqr(x, x, MPFR_RNDN);
    mpfr_mul_d(x, x, 0.5, MPFR_RNDN);
    mpfr_set_d(t, phi_re, MPFR_RNDN);
    mpfr_sqr(t, t, MPFR_RNDN);
    mpfr_set_d(q, phi_im, MPFR_RNDN);
    mpfr_sqr(q, q, MPFR_RNDN);
    mpfr_sub(t, t, q, MPFR_RNDN);
    mpfr_mul(t, t, x, MPFR_RNDN);
    mpfr_add(sum_re, sum_re, t, MPFR_RNDN);
    mpfr_set_d(t, phi_re, MPFR_RNDN);
    mpfr_mul_d(t, t, 2.0 * phi_im, MPFR_RNDN);  // 2 phi_im exact
    mpfr_mul(t, t, x, MPFR_RNDN);
    mpfr_add(sum_im, sum_im, t, MPFR_RNDN);
    re = mpfr_get_d(sum_re, MPFR_RNDN);
    im = mpfr_get_d(sum_im, MPFR_RNDN);
    mpfr_clears(wr, wi, a, b, q, t, x, sum_re, sum_im, static_cast<mpfr_ptr>(nullptr));
}

std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(Exponent, WithinBoundOfMpfrAndSameBitsOnBothPaths)
{
    std::int32_t has_avx2 = 0;
    CPUHASAVX2(&has_avx2);
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // m: every rest of four, a few blocks, many; s: without and with a normal term.
    const struct {
        int m;
        double s;
    } laws[] = {{1, 0.0}, {2, 0.0}, {3, 0.5}, {4, 0.0}, {5, 0.0}, {6, 1.0}, {7, 0.0},
                {8, 0.0}, {13, 0.3}, {64, 0.0}, {255, 0.0}, {1000, 2.0}};
    int checked = 0, far_arms = 0;
    for (const auto& l : laws) {
        for (int trial = 0; trial < 4; ++trial) {
            Law law = random_law(random, l.m, l.s);
            const double alpha = 0.2 + 1.2 * unit(random);
            for (double t : {0.0, 0.01, 0.3, 1.0, 2.5, 5.0}) {
                const double phi_re = std::sin(alpha) * (std::cosh(t) - 1.0);
                const double phi_im = std::cos(alpha) * std::sinh(t) + (t == 0.0 ? 1e-3 : 0.0);
                double re, im, bound;
                node_exponent(law.tail, law.contour, phi_re, phi_im, 0, re, im, bound);
                double exact_re, exact_im;
                exact_exponent(law, phi_re, phi_im, exact_re, exact_im);
                const double error = std::fabs(re - exact_re) + std::fabs(im - exact_im);
                EXPECT_LE(error, bound) << "m = " << l.m << ", t = " << t << ": D = " << re
                                        << " + " << im << " i, exact " << exact_re << " + "
                                        << exact_im << " i";
                // the lines' real part alone: the same bits as re
                EXPECT_EQ(bits(node_exponent_real(law.tail, law.contour, phi_re, phi_im, 0)),
                          bits(re)) << "m = " << l.m << ", t = " << t;
                ++checked;
                for (double uj : law.u) {
                    far_arms += 1.0 - uj * phi_re <= 0.0 ? 1 : 0;
                }
                if (has_avx2 != 0) {
                    double re_wide, im_wide, bound_wide;
                    node_exponent(law.tail, law.contour, phi_re, phi_im, 1, re_wide, im_wide,
                                  bound_wide);
                    EXPECT_EQ(bits(re), bits(re_wide)) << "m = " << l.m << ", t = " << t;
                    EXPECT_EQ(bits(im), bits(im_wide)) << "m = " << l.m << ", t = " << t;
                    EXPECT_EQ(bits(bound), bits(bound_wide)) << "m = " << l.m << ", t = " << t;
                    EXPECT_EQ(bits(node_exponent_real(law.tail, law.contour, phi_re, phi_im, 1)),
                              bits(re)) << "m = " << l.m << ", t = " << t;
                }
            }
        }
    }
    EXPECT_GT(far_arms, 0);  // the branch a <= 0 was taken
    EXPECT_EQ(checked, 12 * 4 * 6);
    if (has_avx2 == 0) {
        GTEST_SKIP() << "no AVX2 here: the bound checked on the SSE2 path alone";
    }
}

// node_exponents, the nodes side by side for laws of fewer than four terms (one by one for
// more), gives each node the bits node_exponent gives it alone, on both paths, in batches of
// four and of fewer (the lanes past the batch idle).
TEST(Exponent, NodesSideBySideAreTheNodesOneByOne)
{
    std::int32_t has_avx2 = 0;
    CPUHASAVX2(&has_avx2);
    std::mt19937_64 random(20261225);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const int m : {1, 2, 3, 5, 6, 7, 13}) {
        for (int trial = 0; trial < 8; ++trial) {
            Law law = random_law(random, m, trial % 2 == 0 ? 0.0 : 0.7);
            const double alpha = 0.2 + 1.2 * unit(random);
            double phi_re[7], phi_im[7];
            for (int n = 0; n < 7; ++n) {
                const double t = 0.8 * n * unit(random) + (n == 0 ? 0.0 : 0.01);
                phi_re[n] = std::sin(alpha) * (std::cosh(t) - 1.0);
                phi_im[n] = std::cos(alpha) * std::sinh(t);
            }
            for (std::int32_t wide = 0; wide <= has_avx2; ++wide) {
                for (const int first : {0, 4}) {
                    const int count = first == 0 ? 4 : 3;
                    double re[4], im[4], bound[4];
                    qfcdf::gchi2::node_exponents(law.tail, law.contour, phi_re + first,
                                                 phi_im + first, count, wide, re, im, bound);
                    for (int l = 0; l < count; ++l) {
                        double one_re, one_im, one_bound;
                        node_exponent(law.tail, law.contour, phi_re[first + l],
                                      phi_im[first + l], wide, one_re, one_im, one_bound);
                        const int n = first + l;
                        EXPECT_EQ(bits(re[l]), bits(one_re)) << "m = " << m << ", node " << n;
                        EXPECT_EQ(bits(im[l]), bits(one_im)) << "m = " << m << ", node " << n;
                        EXPECT_EQ(bits(bound[l]), bits(one_bound)) << "m = " << m << ", node " << n;
                    }
                }
            }
        }
    }
}

}  // namespace
