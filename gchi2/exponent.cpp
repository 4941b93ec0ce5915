// The integrand's exponent at a node of the contour, shared by the distribution function and
// the density (which differ only in the factor 1/z).
#include <cmath>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "elementary.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

// With z = c + zeta, zeta = mu phi, each factor of the characteristic function divided by its
// value at the vertex is a function of u_j phi alone, u_j = mu / h_j, h_j = b_j - c:
//
//   1 - 2 w_j z = g_j (1 - u_j phi),   g_j = 1 - 2 w_j c,
//   lambda_j w_j [z / (1 - 2 w_j z) - c / g_j] = v_j u_j phi / (1 - u_j phi),
//   v_j = (lambda_j / 2) / g_j = (lambda_j / 2) b_j / h_j;
//
// so that, with the normal term and the point,
//
//   D = K(z) - K(c) - zeta y = sum_j [ -(k_j/2) log(1 - u_j phi) + v_j u_j phi / (1 - u_j phi) ]
//       + s^2 c mu phi + (s mu)^2 phi^2 / 2 - y mu phi.
void prepare_terms(const TailLaw& law, const Hyperbola& contour)
{
    for (std::int64_t j = 0; j < law.m; ++j) {
        const double h = branch_distance(law, contour.vertex, j);
        law.u[j] = contour.mu / h;
        const double wc = 2.0 * law.w[j] * contour.vertex.c;
        const double inverse_g = (wc <= 0.5 && wc >= -0.5) ? 1.0 / (1.0 - wc) : law.b[j] / h;
        law.v[j] = law.half_lambda[j] * inverse_g;
    }
}

// y[j] = atan(y[j]) or log(y[j]) for j < n, by the lanes where there are enough.
static void arctangents(double* y, std::int64_t n, std::int32_t wide)
{
    std::int64_t j = 0;
    if (wide != 0) {
        for (; j + 4 <= n; j += 4) {
            ARCTANGENTSAVX2(y + j, y + j);
        }
    }
    for (; j + 2 <= n; j += 2) {
        ARCTANGENTSSSE2(y + j, y + j);
    }
    for (; j < n; ++j) {
        ARCTANGENT(y + j, y + j);
    }
}

static void logarithms(double* y, std::int64_t n, std::int32_t wide)
{
    std::int64_t j = 0;
    if (wide != 0) {
        for (; j + 4 <= n; j += 4) {
            LOGARITHMSAVX2(y + j, y + j);
        }
    }
    for (; j + 2 <= n; j += 2) {
        LOGARITHMSSSE2(y + j, y + j);
    }
    for (; j < n; ++j) {
        LOGARITHM(y + j, y + j);
    }
}

// Each factor 1 - u_j phi = a + i b, a = 1 - u_j Re phi, b = -u_j Im phi, gives
//   log(1 - u_j phi) = log(a^2 + b^2) / 2 + i arg(a + i b).
// Where a^2 + b^2 = 1 + r is near 1 (|r| <= 1/2, most terms of a law of many small weights),
// r = ur (ur - 2) + ui^2 (ur = u_j Re phi, ui = u_j Im phi) is formed first, accurate
// relative to its own size, and log(1 + r) is taken as log(q) + (r - (q - 1)) / q with
// q = fl(1 + r): q - 1 is exact, so the rounding of q costs nothing, and the term's error
// scales with the term rather than with its k_j/2.
// Along the upper half of the contour Im phi > 0, so b keeps one sign (that of -u_j) and
// a + i b stays in one open half-plane, where the argument is continuous and equal to
//   atan(b / a)                       for a > 0,
//   sign(b) pi/2 + atan(-a / b)       for a <= 0,
// each in (-pi, pi): no branch jump anywhere on the contour (at its vertex, a = 1, b = 0).
// The terms are formed in three passes over j, so that the arctangents and the logarithms
// of all the terms go through the lanes together; then both parts of D are added in
// double-double in ascending j, and the normal term and the point after them.
//
// Rounding. The arctangent and the logarithm are taken within an ulp, a^2 + b^2 with a
// relative error of at most 2 eps (|u_j Re phi| |a| + 2 (a^2 + b^2)) / (a^2 + b^2) (or, near
// 1, r within 2 eps (|ur| |ur - 2| + ui^2)), and the products by k_j/2 and by v_j add a unit
// each; so term j is within
//   2 eps (k_j/2) [ |log|/2 + |arg| + e_q ] + 4 eps |v_j| |r_j|,
// e_q = |u_j Re phi| |a| / (a^2 + b^2) + 2, or 2 (|ur| |ur - 2| + ui^2) near 1,
// of its exact value, r_j = u_j phi / (1 - u_j phi) bounded by (|u_j Re phi| + |u_j Im phi|)
// (|a| + |b|) / (a^2 + b^2), and the double-double sums add m eps^2 of the sum of the
// magnitudes. bound is twice the sum of these and of 4 eps times the last terms' size.
void node_exponent(const TailLaw& law, const Hyperbola& contour, double phi_re, double phi_im,
                   std::int32_t wide, double& re, double& im, double& bound)
{
    const std::int64_t m = law.m;
    double* const angle = law.scratch;
    double* const square = law.scratch + m;
    for (std::int64_t j = 0; j < m; ++j) {
        const double ur = law.u[j] * phi_re;
        const double ui = law.u[j] * phi_im;
        const double a = 1.0 - ur;
        const double b = -ui;
        const double r = ur * (ur - 2.0) + ui * ui;
        square[j] = (r <= 0.5 && r >= -0.5) ? 1.0 + r : a * a + b * b;
        angle[j] = a > 0.0 ? b / a : -a / b;
    }
    arctangents(angle, m, wide);
    logarithms(square, m, wide);

    double re_sum = 0.0, re_error = 0.0, im_sum = 0.0, im_error = 0.0;
    double magnitude = 0.0;
    for (std::int64_t j = 0; j < m; ++j) {
        const double ur = law.u[j] * phi_re;
        const double ui = law.u[j] * phi_im;
        const double a = 1.0 - ur;
        const double b = -ui;
        const double r = ur * (ur - 2.0) + ui * ui;
        const bool near_one = r <= 0.5 && r >= -0.5;
        double log_q = square[j];
        double q_error;
        if (near_one) {
            const double q = 1.0 + r;
            log_q = log_q + (r - (q - 1.0)) / q;
            q_error = 2.0 * (std::fabs(ur) * std::fabs(ur - 2.0) + ui * ui);
        } else {
            q_error = std::fabs(ur) * std::fabs(a) / (a * a + b * b) + 2.0;
        }
        const double inverse_q = 1.0 / (a * a + b * b);
        const double turn = a > 0.0 ? 0.0 : (b > 0.0 ? half_pi : -half_pi);
        const double arg = turn + angle[j];
        const double hk = law.half_k[j];
        const double vj = law.v[j];
        const double re_term = -(0.5 * hk) * log_q + vj * ((ur * a + ui * b) * inverse_q);
        const double im_term = -hk * arg + vj * ((ui * a - ur * b) * inverse_q);
        double s, e;
        two_sum(re_sum, re_term, s, e);
        re_sum = s;
        re_error = re_error + e;
        two_sum(im_sum, im_term, s, e);
        im_sum = s;
        im_error = im_error + e;
        magnitude = magnitude +
                    hk * (0.5 * std::fabs(log_q) + std::fabs(arg) + q_error) +
                    2.0 * std::fabs(vj) * (std::fabs(ur) + std::fabs(ui)) *
                        (std::fabs(a) + std::fabs(b)) * inverse_q;
    }

    // The normal term and the point: (s^2 c mu - y mu) phi + (s mu)^2 phi^2 / 2, each product
    // added on its own so that none is lost in a difference.
    const double mu = contour.mu;
    const double c = contour.vertex.c;
    const double linear[3] = {law.s * law.s * c * mu, -(law.y * mu), -(law.y_low * mu)};
    const double quadratic = 0.5 * (law.s * mu) * (law.s * mu);
    const double re_terms[4] = {linear[0] * phi_re, linear[1] * phi_re, linear[2] * phi_re,
                                quadratic * ((phi_re - phi_im) * (phi_re + phi_im))};
    const double im_terms[4] = {linear[0] * phi_im, linear[1] * phi_im, linear[2] * phi_im,
                                quadratic * (2.0 * phi_re * phi_im)};
    for (int i = 0; i < 4; ++i) {
        double s, e;
        two_sum(re_sum, re_terms[i], s, e);
        re_sum = s;
        re_error = re_error + e;
        two_sum(im_sum, im_terms[i], s, e);
        im_sum = s;
        im_error = im_error + e;
        magnitude = magnitude + 2.0 * (std::fabs(re_terms[i]) + std::fabs(im_terms[i]));
    }
    re = re_sum + re_error;
    im = im_sum + im_error;
    bound = 4.0 * eps * magnitude;
}

}  // namespace gchi2
}  // namespace qfcdf
