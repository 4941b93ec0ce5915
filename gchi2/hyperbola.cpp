// The contour: a hyperbola through the vertex, and the step of the trapezoidal rule on it.
#include <cmath>

#include "common/binary64.h"
#include "law.h"
#include "pending_math.h"

namespace qfcdf {
namespace gchi2 {

// asin x = atan(x / sqrt((1 - x)(1 + x))), for |x| <= 1.
static double arcsine(double x)
{
    const double t = x / std::sqrt((1.0 - x) * (1.0 + x));
    double a;
    ARCTANGENT(&a, &t);
    return a;
}

// The hyperbola (Weideman and Trefethen 2007, turned to open towards +-infinity):
//
//   z(u) = c + mu phi(u),   phi(u) = delta [sin(alpha + i delta u) - sin(alpha)]
//        = c + mu [delta sin(alpha) (cosh u - 1) + i cos(alpha) sinh u],
//
// vertical at its vertex c, its arms at the angle pi/2 - alpha from the axis on the side
// delta, the side where exp(-z y) decays (delta = sign y). The line Im u = v of the u-plane
// maps to the hyperbola of the same form with alpha - delta v in place of alpha, whose
// vertex lies at mu (sin(alpha - delta v) - sin(alpha)) from c; so the strip |Im u| < d where
// the integrand is analytic and decays is that in which, for beta in (alpha - d, alpha + d):
//   - the vertex does not reach the nearest singularity on the arms' side, at distance A
//     from c (a branch point R, or the pole at 0 when delta = -1): sin(beta) < sin(alpha) +
//     A / mu, or beta < pi/2;
//   - nor that behind the vertex, at distance B (the pole at 0 when delta = +1):
//     sin(beta) > sin(alpha) - B / mu;
//   - the arms still carry the decay: beta > 0 (exp(-z y) decays along them), and with a
//     normal term beta < pi/4 (so that Re z^2 -> -Inf along them).
// (The singularities all lie on the real axis, which the hyperbola of parameter beta meets
// only at its vertex while |beta| < pi/2.) The rule's error is then about
// exp(-2 pi d / h) times the integrand's scale (Trefethen and Weideman 2014, Thm 5.1).
//
// Along the contour, the exponent's real part falls like -a X - b X^2 with X = cosh u - 1,
//   a = |y| mu sin(alpha) + (s mu)^2 cos^2(alpha) - s^2 c mu delta sin(alpha),
//   b = (s mu)^2 cos(2 alpha) / 2,
// so the integrand is below exp(-digits) of its size at the vertex from about
// u_end = acosh(1 + X), a X + b X^2 = digits on. The rule needs u_end / h nodes, h
// proportional to d: mu is chosen among 13 values, a factor sqrt(2) apart around the
// natural scale 1/|y| (kept within a factor 4 of the law's width 1/sqrt(K'')), to make
// u_end / d least; alpha is fixed, 0.8 without a normal term (the arms' strip then reaches
// the degenerate hyperbolas beta = 0 and pi/2 alike) and 0.4 with it. The step is
// h = 2 pi d theta / (digits + 2) with theta = 0.85, which keeps clear of the strip's edge
// where the integrand's size on it grows without bound; the tail's sums then check it by
// halving it (tail.cpp).
Hyperbola choose_hyperbola(const TailLaw& law, const Vertex& vertex, double curvature,
                           double digits)
{
    const double delta = law.y < 0.0 ? -1.0 : 1.0;
    const double to_right_ = law.R < HUGE_VAL ? (vertex.near ? vertex.t : law.R - vertex.c)
                                              : HUGE_VAL;
    const double ahead_ = delta > 0.0 ? to_right_ : vertex.c - law.left;
    // Gaussian: a normal term, or a law that behaves like one (K(c + zeta) - K(c) about
    // K''(c) zeta^2 / 2) far beyond its width before the nearest singularity ahead: there the
    // arms must also be steeper than 45 degrees, or the integrand would grow along them.
    const bool gaussian = law.s > 0.0 || !(curvature * ahead_ * ahead_ <= 4.0 * digits);
    const double s2_model = law.s > 0.0 ? law.s * law.s : (gaussian ? curvature : 0.0);
    const bool normal = gaussian;
    const double alpha = normal ? 0.4 : 0.8;
    const double sin_alpha = normal ? 0.38941834230865052 : 0.71735609089952279;
    const double cos_alpha = normal ? 0.92106099400288510 : 0.69670670934716539;
    const double cos_2alpha = normal ? 0.69670670934716539 : -0.029199522301288815;
    const double beta_high = normal ? 0.78539816339744831 : half_pi;

    const double to_right = law.R < HUGE_VAL ? (vertex.near ? vertex.t : law.R - vertex.c)
                                             : HUGE_VAL;
    const double to_left = vertex.c - law.left;  // the pole at 0 (law.left), or a branch point
    const double ahead = delta > 0.0 ? to_right : to_left;
    const double behind = delta > 0.0 ? to_left : to_right;

    const double width = 1.0 / std::sqrt(curvature);
    double scale = std::fabs(law.y) > 0.0 ? 1.0 / std::fabs(law.y) : HUGE_VAL;
    if (!(scale <= 4.0 * width)) {
        scale = 4.0 * width;
    }
    if (scale < 0.25 * width) {
        scale = 0.25 * width;
    }


    const double s_model = std::sqrt(s2_model);
    double best_cost = HUGE_VAL, best_mu = scale, best_d = 0.05;
    double mu = scale * 0.125;
    for (int i = 0; i < 13; ++i, mu = mu * 1.4142135623730951) {
        const double up_sin = sin_alpha + ahead / mu;
        double d_up = (up_sin >= 1.0 ? half_pi : arcsine(up_sin)) - alpha;
        if (d_up > beta_high - alpha) {
            d_up = beta_high - alpha;
        }
        const double down_sin = sin_alpha - behind / mu;
        const double beta_low = down_sin <= 0.0 ? 0.0 : arcsine(down_sin);
        const double d_down = alpha - beta_low;
        const double d = d_up < d_down ? d_up : d_down;
        if (!(d > 0.02)) {
            continue;
        }
        const double sm = s_model * mu;
        const double a = std::fabs(law.y) * mu * sin_alpha + sm * sm * cos_alpha * cos_alpha -
                         law.s * law.s * vertex.c * mu * delta * sin_alpha;
        const double b = 0.5 * sm * sm * cos_2alpha;
        double X;
        if (b > 0.0) {
            X = 2.0 * digits / (a + std::sqrt(a * a + 4.0 * b * digits));
        } else if (a > 0.0) {
            X = digits / a;
        } else {
            X = HUGE_VAL;
        }
        double u_end;
        if (X < 0x1p60) {
            const double arg = X + std::sqrt(X * (X + 2.0));
            LOGARITHM1P(&u_end, &arg);
        } else {
            u_end = 60.0;  // the weights' algebraic decay alone; the sums find the end
        }
        const double cost = u_end / d;
        if (cost < best_cost) {
            best_cost = cost;
            best_mu = mu;
            best_d = d;
        }
    }
    Hyperbola contour;
    contour.vertex = vertex;
    contour.mu = best_mu;
    contour.direction = delta;
    contour.sin_alpha = sin_alpha;
    contour.cos_alpha = cos_alpha;
    contour.strip = best_d;
    contour.step = 2.0 * pi * best_d * 0.85 / (digits + 2.0);
    return contour;
}

}  // namespace gchi2
}  // namespace qfcdf
