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
//
// h_j within 1.02 eps and 1 / g_j within 1.5 eps of themselves come from the factors g_j in
// double-double (term_at_vertex), so that u_j is within 1.52 eps and v_j within 2 eps.
void prepare_terms(const TailLaw& law, const Hyperbola& contour)
{
    double c_hi, c_lo;
    exact_vertex(law, contour.vertex, c_hi, c_lo);
    for (std::int64_t j = 0; j < law.m; ++j) {
        double h, inverse_g;
        term_at_vertex(law, contour.vertex, c_hi, c_lo, j, h, inverse_g);
        law.u[j] = contour.mu / h;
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
// Rounding. Three kinds of error, for w = u_j phi (ur + i ui), 1 - w = a + i b, W = |ur| + |ui|,
// q = a^2 + b^2 and A = (|a| + |b|) / q >= 1 / |1 - w|:
//   - phi's own, within 7.3 eps of its real part and 4.4 eps of its imaginary part (the
//     caller's, tail.cpp): the node itself is displaced, by dphi, and D with it, by at most
//     1.42 |dD/dphi| (7.3 eps |Re phi| + 4.4 eps |Im phi|) (the 1.42 for both parts), with
//       dD/dphi = sum_j u_j [k_j/2 + v_j / (1 - w)] / (1 - w) + s^2 c mu - y mu + (s mu)^2 phi
//     summed here along with D (to within 4 eps of the sum of its parts' sizes, taken into
//     the bound): near the saddle point the terms and the point cancel in it as they do in D;
//   - the terms' inputs: u_j within 1.52 eps (prepare_terms), v_j within 2 eps, so that ur and
//     ui are within 2.02 eps of w's parts (with the product's rounding): the term moves by at
//     most 1.42 (2.02 eps W) ((k_j/2) A + |v_j| / q), its derivative times |dw|;
//   - the formation from ur and ui: r = ur (ur - 2) + ui^2 within 1.5 eps (|ur| |ur - 2| +
//     ui^2) (near 1; the correction of q is exact) or q within 2 eps; LOGARITHM within 1.018
//     eps of its value and the arctangent of b/a (or -a/b, within eps) within 2 eps of its;
//     the products and sums of the term half a unit each: in all, (k_j/2) [1.3 eps |log| + 3.5
//     eps |arg| + 1.5 eps (|ur| |ur - 2| + ui^2) + 2 eps^2] near 1 (1.1 eps in place of the
//     last two elsewhere), and 14 eps |v_j| W A for the non-central part, w / (1 - w) within
//     W A.
// The normal term and the point: each product within 3.5 eps of itself (its coefficient's
// roundings, c within 1.5 eps near R), the square of phi within 6 eps of (|Re phi| + |Im phi|)^2
// times its coefficient. The double-double sums are exact but for their n errors added in a
// double, (n eps)^2 of the sizes added; re and im are rounded once more (half a unit each).
// bound is 1.01 times the sum.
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
    double rounding = 0.0, sizes = 0.0;
    double slope_re = 0.0, slope_im = 0.0, slope_size = 0.0;  // dD/dphi, the sizes of its parts
    for (std::int64_t j = 0; j < m; ++j) {
        const double ur = law.u[j] * phi_re;
        const double ui = law.u[j] * phi_im;
        const double a = 1.0 - ur;
        const double b = -ui;
        const double r = ur * (ur - 2.0) + ui * ui;
        const bool near_one = r <= 0.5 && r >= -0.5;
        double log_q = square[j];
        double formation;
        if (near_one) {
            const double q = 1.0 + r;
            log_q = log_q + (r - (q - 1.0)) / q;
            formation = 1.5 * eps * (std::fabs(ur) * std::fabs(ur - 2.0) + ui * ui) +
                        2.0 * eps * eps;
        } else {
            formation = 1.1 * eps;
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
        // u_j [k_j/2 + v_j z] z, z = 1 / (1 - w) = (a - i b) / q.
        const double z_re = a * inverse_q, z_im = -b * inverse_q;
        const double f_re = hk + vj * z_re, f_im = vj * z_im;
        const double uj = law.u[j];
        slope_re = slope_re + uj * (f_re * z_re - f_im * z_im);
        slope_im = slope_im + uj * (f_re * z_im + f_im * z_re);
        const double z_size = std::fabs(z_re) + std::fabs(z_im);
        slope_size = slope_size + std::fabs(uj) * (std::fabs(f_re) + std::fabs(f_im)) * z_size;

        const double W = std::fabs(ur) + std::fabs(ui);
        const double A = (std::fabs(a) + std::fabs(b)) * inverse_q;
        const double dw = 1.42 * 2.02 * eps * W;
        const double av = std::fabs(vj);
        rounding = rounding +
                   hk * (1.3 * eps * std::fabs(log_q) + 3.5 * eps * std::fabs(arg) + formation +
                         dw * A) +
                   av * (dw * inverse_q + 14.0 * eps * W * A);
        sizes = sizes + std::fabs(re_term) + std::fabs(im_term);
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
        sizes = sizes + std::fabs(re_terms[i]) + std::fabs(im_terms[i]);
        if (i < 3) {
            rounding = rounding + 3.5 * eps * (std::fabs(re_terms[i]) + std::fabs(im_terms[i]));
            slope_re = slope_re + linear[i];
            slope_size = slope_size + std::fabs(linear[i]);
        }
    }
    const double phi_size = std::fabs(phi_re) + std::fabs(phi_im);
    rounding = rounding + 6.0 * eps * quadratic * phi_size * phi_size;
    slope_re = slope_re + 2.0 * quadratic * phi_re;
    slope_im = slope_im + 2.0 * quadratic * phi_im;
    slope_size = slope_size + 2.0 * quadratic * phi_size;
    const double slope = std::fabs(slope_re) + std::fabs(slope_im) + 4.0 * eps * slope_size;
    rounding = rounding +
               1.42 * slope * (7.3 * eps * std::fabs(phi_re) + 4.4 * eps * std::fabs(phi_im));
    re = re_sum + re_error;
    im = im_sum + im_error;
    const double n = static_cast<double>(m) + 4.0;
    bound = 1.01 * (rounding + n * n * eps * eps * sizes +
                    0.5 * eps * (std::fabs(re) + std::fabs(im)));
}

}  // namespace gchi2
}  // namespace qfcdf
