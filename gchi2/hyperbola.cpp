// The contour: a hyperbola through the vertex, and the step of the trapezoidal rule on it.
#include <cmath>
#include <initializer_list>

#include "common/binary64.h"
#include "common/squareroot.h"
#include "elementary.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

namespace {

// asin x = atan(x / sqrt((1 - x)(1 + x))), for |x| < 1.
double arcsine(double x)
{
    const double t = x / qfcdf::square_root((1.0 - x) * (1.0 + x));
    double a;
    ARCTANGENT(&a, &t);
    return a;
}

double sine_of(double x)
{
    double y;
    SINE(&y, &x);
    return y;
}

double log1p_of(double x)
{
    double y;
    LOGARITHM1P(&y, &x);
    return y;
}

// A family of hyperbolas: the angle alpha of the contour itself and the largest beta of
// its strip (below).
struct Family {
    double alpha, sin_alpha, cos_alpha, cos_2alpha;
    double beta_high;
    bool flat;
};
// Arms at 44 degrees from the axis, the strip reaching the degenerate hyperbolas beta = 0
// and pi/2 alike; and arms at 67 degrees, the strip's hyperbolas all steeper than 45. A
// later attempt (tail.cpp) asks for arms nearer the vertical line, at pi/2 - alpha for a
// given alpha, the strip up to beta = 2 alpha.
const Family flat_family = {0.8, 0.71735609089952279, 0.69670670934716539,
                            -0.029199522301288815, half_pi, true};
const Family steep_family = {0.4, 0.38941834230865052, 0.92106099400288510,
                             0.69670670934716539, 0.78539816339744831, false};


// The family of arms at pi/2 - alpha, its strip up to beta = 2 alpha.
Family family_of(double alpha)
{
    double cosine;
    COSINE(&cosine, &alpha);
    const double sine = sine_of(alpha);
    return Family{alpha, sine, cosine, (cosine - sine) * (cosine + sine), 2.0 * alpha, false};
}

// The margin of the strip used in the error estimate: the rule's error is judged on the
// lines Im u = +-theta d, inside the strip where the integrand stays finite.
const double theta = 0.85;

// Where the nearest singularities lie from the vertex, on the arms' side ("ahead") and
// behind: of the integrand (a branch point or the pole at 0) and of K alone (a branch
// point); +Inf where there is none.
struct Distances {
    double ahead, behind;                // the integrand's
    double ahead_branch, behind_branch;  // K's
    bool pole;                           // the integrand has the pole at 0 (1/z)
    bool pole_ahead;                     // the pole at 0 is the nearest singularity ahead
};

// The growth of the integrand's log modulus at the vertex c + delta sigma of a hyperbola
// of the strip (sigma > 0 ahead), from its value at c: D(delta sigma) + log(c / |c + delta
// sigma|), D on the real axis (law.h). The model of D used to compare contours:
//   D ~ slope delta sigma + K'' A^2 (-log(1 - sigma/A) - sigma/A)
// with A the distance to K's nearest branch point on that side (the exact D of one term
// with K''(c) A^2 = k/2 there, above the Gaussian K'' sigma^2 / 2 and infinite at the
// branch point), K'' sigma^2 / 2 without one.
double model_growth(const Distances& at, double slope_delta, double curvature, double c,
                    double sigma)
{
    const double A = sigma > 0.0 ? at.ahead_branch : at.behind_branch;
    const double size = std::fabs(sigma);
    double D = slope_delta * sigma;
    if (A < HUGE_VAL) {
        const double x = size / A;
        if (!(x < 1.0)) {
            return HUGE_VAL;
        }
        D = D + curvature * A * A * (-log1p_of(-x) - x);
    } else {
        D = D + 0.5 * curvature * size * size;
    }
    if (!at.pole) {
        return D;
    }
    const bool toward_pole = (sigma > 0.0) == at.pole_ahead;
    return D - log1p_of(toward_pole ? -size / c : size / c);
}

// The same growth with D computed (axis_exponent), for the chosen contour.
double axis_growth(const TailLaw& law, const Vertex& vertex, const Distances& at,
                   double delta, double sigma)
{
    const double size = std::fabs(sigma);
    const bool toward_pole = (sigma > 0.0) == at.pole_ahead;
    const double D = axis_exponent(law, vertex, delta * sigma);
    if (!at.pole) {
        return D;
    }
    return D - log1p_of(toward_pole ? -size / vertex.c : size / vertex.c);
}

// |F(x + i b)|, F = exp(D) phi' / (1 + q phi) (q = 0 for the density's, which has no pole), on
// the line Im u = b of the strip: the hyperbola of angle beta = alpha - b
// (direction delta), its vertex moved by delta (sin(beta) - sin(alpha)) in phi,
//   phi(x + i b)  = delta sin(beta) (cosh x - 1) + delta (sin(beta) - sin(alpha))
//                   + i cos(beta) sinh x,
//   phi'(x + i b) = delta sin(beta) sinh x + i cos(beta) cosh x.
double line_size(const TailLaw& law, const Hyperbola& contour, double q, double x,
                 double sin_beta, double cos_beta, double shift, std::int32_t wide)
{
    double e;
    EXPONENTIAL(&e, &x);
    const ContourPoint point = contour_point(e - 1.0, e, contour.direction * sin_beta, cos_beta);
    const double phi_re = point.phi_re + shift, phi_im = point.phi_im;
    const double dphi_re = point.dphi_re, dphi_im = point.dphi_im;
    const double re = node_exponent_real(law, contour, phi_re, phi_im, wide);
    double size;
    EXPONENTIAL(&size, &re);
    const double den_re = 1.0 + q * phi_re, den_im = q * phi_im;
    const double den = den_re * den_re + den_im * den_im;
    const double dphi = dphi_re * dphi_re + dphi_im * dphi_im;
    return size * qfcdf::square_root(dphi / den);
}

// N = Int_0^Inf |F(x + i b)| dx on the line Im u = b, estimated from the nodes x = n H: where
// |F| falls along the line (on the strip of a steep family it is largest at the line's vertex
// on the real axis, x = 0), N is below the left sum H sum_{n >= 0} |F(n H)|; where it first
// rises, to a peak p, then falls (unimodal), N is below H sum_{n >= 1} |F(n H)| + H |F(p)|,
// the nodes' largest |F| standing in for |F(p)|: that growth is allowed up to twice |F(0)|,
// where |F| is smooth on the scale H (the peak a broad swell). The sum runs to the first node
// past the end of the rule's range whose |F| times the tail estimate rho / (1 - rho) (rho the
// ratio of the last two nodes) is below 10^-3 of the sum, that estimate added. Returns +Inf
// where the nodes are not so (no ground for the sums), or after most nodes.
double line_mass(const TailLaw& law, const Hyperbola& contour, double q, double b, double H,
                 double end, std::int64_t most, std::int64_t& count, std::int32_t wide)
{
    double sin_b, cos_b;
    SINE(&sin_b, &b);
    COSINE(&cos_b, &b);
    const double sin_beta = contour.sin_alpha * cos_b - contour.cos_alpha * sin_b;
    const double cos_beta = contour.cos_alpha * cos_b + contour.sin_alpha * sin_b;
    const double shift = contour.direction * (sin_beta - contour.sin_alpha);
    const double first = line_size(law, contour, q, 0.0, sin_beta, cos_beta, shift, wide);
    count = count + 1;
    double sum = first, last = first, largest = first;
    bool falling = false;
    for (std::int64_t n = 1; n < most; ++n) {
        const double x = static_cast<double>(n) * H;
        const double size = line_size(law, contour, q, x, sin_beta, cos_beta, shift, wide);
        count = count + 1;
        if (!(size <= last)) {
            if (falling || !(size <= 2.0 * first)) {
                return HUGE_VAL;
            }
            largest = size;
        } else {
            falling = true;
        }
        sum = sum + size;
        const double ratio = size / last;
        last = size;
        if (falling && x > end) {
            const double tail = size * (ratio / (1.0 - ratio));
            if (tail <= 1e-3 * sum) {
                return H * (sum + tail + (largest > first ? largest : 0.0));
            }
        }
    }
    return HUGE_VAL;
}

}  // namespace

// The rule's error from the strip (Trefethen and Weideman 2014, Thm 5.1). F (the tail's
// integrand, tail.cpp, or the density's, density.cpp) is analytic on the strip |Im u| < d and
// F(-conj w) = -conj F(w) (K real on the real axis), so that Int_0^Inf Im F = (1/2i) Int_R F and
// the rule T_h = h [Im F(0) / 2 + sum_{n >= 1} Im F(n h)] = (1/2i) h sum_{n in Z} F(n h); the
// theorem, applied to the two lines Im u = +-a (a < d) separately, gives
//   |T_h - Int_0^Inf Im F| <= (N_+ + N_-) / (exp(2 pi a / h) - 1),
//   N_+- = Int_0^Inf |F(x +- i a)| dx
// (each line's Int_R |F| is 2 N_+-, by the same symmetry): proven, given N_+-. The masses N_+-
// are estimated (line_mass) at a = 0.95 d, by sums at the step H = 12 h over the rule's range
// and on, that lie above the integrals where |F| falls along the lines (or first swells by at
// most a factor 2, then falls), which the nodes must show, or the mass is +Inf. On a steep
// family's strip |F| is largest at the lines' vertices on the real axis, x = 0, where the
// singularities on the strip's edges lie; the flat family's lines pass close to the branch
// points ahead, where |F| has narrow peaks that such sums miss: the callers take the bound
// on steep families alone. The masses do not depend on the rule's step, so that one pair of
// lines bounds the rule at h / 2^l for every l.
double strip_mass(const TailLaw& law, const Hyperbola& contour, double q, double end,
                  std::int64_t budget, std::int64_t& count, std::int32_t wide)
{
    const double a = 0.95 * contour.strip;
    const double H = 12.0 * contour.step;
    const std::int64_t most = budget / 2;
    if (most < 2) {
        return HUGE_VAL;
    }
    const double upper = line_mass(law, contour, q, a, H, end, most, count, wide);
    if (!(upper < HUGE_VAL)) {
        return HUGE_VAL;
    }
    return upper + line_mass(law, contour, q, -a, H, end, most, count, wide);
}

// (N_+ + N_-) / (exp(2 pi a / step) - 1), 1.01 times for its roundings; +Inf for mass +Inf.
double strip_bound(const Hyperbola& contour, double mass, double step)
{
    if (!(mass < HUGE_VAL)) {
        return HUGE_VAL;
    }
    const double decay = -(2.0 * pi * (0.95 * contour.strip) / step);
    double r;
    EXPONENTIAL(&r, &decay);
    return 1.01 * mass * (r / (1.0 - r));
}

// The hyperbola (Weideman and Trefethen 2007, turned to open towards +-infinity):
//
//   z(u) = c + mu phi(u),   phi(u) = delta [sin(alpha + i delta u) - sin(alpha)]
//        = c + mu [delta sin(alpha) (cosh u - 1) + i cos(alpha) sinh u],
//
// vertical at its vertex c, its arms at the angle pi/2 - alpha from the axis on the side
// delta, the side where exp(-z y) decays (delta = sign y). The line Im u = v of the u-plane
// maps to the hyperbola of the same form with beta = alpha - delta v in place of alpha,
// whose vertex lies at sigma = mu (sin(beta) - sin(alpha)) from c (towards the arms for
// sigma > 0). The integrand is analytic on the strip |Im u| < d whose hyperbolas keep their
// vertices short of the nearest singularities ahead (distance A: a branch point, or the pole
// at 0 when delta = -1) and behind (B), with beta in (0, pi/2) (the arms carry the decay of
// exp(-z y)); with a normal term also beta < pi/4 (Re z^2 -> -Inf along the arms):
//   sin(alpha + d) < sin(alpha) + A / mu,   sin(alpha - d) > sin(alpha) - B / mu.
// (The singularities all lie on the real axis, which these hyperbolas meet only at their
// vertices.) The trapezoidal rule of step h then errs by about M exp(-2 pi theta d / h)
// relative to the integral (Trefethen and Weideman 2014, Thm 5.1), M the integrand's growth
// on the lines Im u = +-theta d over its size at the vertex, so that
//   h = 2 pi theta d / (digits + 2 + G),   G = log M,
// and the rule needs about u_end / h nodes, u_end the end of the integrand (below).
//
// The growth G. On the hyperbolas whose arms are steeper than 45 degrees (beta <= pi/4),
// the integrand is largest at their vertices, on the real axis (for a law near Gaussian
// about c, Re D ~ K'' Re(zeta^2) / 2 falls along such arms), where it is exp(D) c / |z|:
// G is its log at the two edges' vertices, computed (axis_exponent). Arms flatter than 45
// degrees pass close to the branch points ahead and let a law near Gaussian grow along them;
// for one term with k degrees of freedom the growth on the edge beta = alpha + theta d of the
// flat family is measured at about k/2 = K''(c) A^2, so for the flat family G adds
// K''(c) A_K^2, A_K the distance to K's nearest branch point ahead (+Inf without one, which
// leaves the flat family out).
//
// The end. Along the contour, the exponent's real part falls like -a X - b X^2 with
// X = cosh u - 1,
//   a = |y| mu sin(alpha) + (s mu)^2 cos^2(alpha) - s^2 c mu delta sin(alpha),
//   b = (s mu)^2 cos(2 alpha) / 2,
// (with s^2 = K''(c) for the steep family without a normal term, a law near Gaussian), so the
// integrand is below exp(-digits) of its size at the vertex from about u_end = acosh(1 + X),
// a X + b X^2 = digits on.
//
// The choice: for both families (the flat one only without a normal term), or the one of the
// given alpha, and 13 values of mu a factor sqrt(2) apart around the natural scale
// 1/|y| (kept within a factor 4 of the law's width 1/sqrt(K'')), the cost
// u_end (digits + 2 + G) / d with G from the model of D (model_growth), taken at the 7 even
// values and then at the two odd neighbours of the family's cheapest (the cheapest of all 13
// where the cost is unimodal in mu; every answer of the references is the same as with all
// 13); the cheapest is kept, and its h is set from G computed.
Hyperbola choose_hyperbola(const TailLaw& law, const Vertex& vertex, double curvature,
                           double digits, double steep_alpha)
{
    const Family given = family_of(steep_alpha);
    const double c = vertex.c;
    const double width = 1.0 / qfcdf::square_root(curvature);
    // The arms go where exp(-z y) decays, delta = sign y; unless it decays too slowly to
    // matter on the contour and the law's factors alone end the integrand long before exp(-z y)
    // grows the other way: |F| falls like |z|^(-sum k_j / 2), e^(-u sum k_j / 2), while
    // |y z| < 1, up to u ~ log(1 / (|y| width)). Then the arms go to the side of fewer degrees
    // of freedom, whose factors grow less as the arms pass them.
    double delta = law.y < 0.0 ? -1.0 : 1.0;
    double positive = 0.0, negative = 0.0;
    if (std::fabs(law.y) * width <= 1e-3) {
        for (std::int64_t j = 0; j < law.m; ++j) {
            const double dof = law.half_k[j] + law.half_lambda[j];
            if (law.w[j] > 0.0) {
                positive = positive + dof;
            } else {
                negative = negative + dof;
            }
        }
        double reach = HUGE_VAL;  // log(1 / (|y| width))
        if (law.y != 0.0) {
            const double yw = std::fabs(law.y) * width;
            LOGARITHM(&reach, &yw);
            reach = -reach;
        }
        double half_k = 0.0;
        for (std::int64_t j = 0; j < law.m; ++j) {
            half_k = half_k + law.half_k[j];
        }
        const bool fewer = delta > 0.0 ? positive > 2.0 * negative : negative > 2.0 * positive;
        if (fewer && law.s == 0.0 && half_k * reach >= 2.0 * (digits + 5.0)) {
            delta = -delta;
        }
    }
    const double to_right = law.R < HUGE_VAL ? (vertex.near ? vertex.t : law.R - c) : HUGE_VAL;
    const double to_left_branch = law.L > -HUGE_VAL ? c - law.L : HUGE_VAL;
    Distances at;
    // The density's integrand has no pole at 0 (law.left, law.h): its nearest singularity
    // on the left is then K's branch point.
    at.pole = law.left == 0.0;
    const double to_left = at.pole ? c : to_left_branch;
    at.pole_ahead = at.pole && delta < 0.0;
    at.ahead = delta > 0.0 ? to_right : to_left;
    at.behind = delta > 0.0 ? to_left : to_right;
    at.ahead_branch = delta > 0.0 ? to_right : to_left_branch;
    at.behind_branch = delta > 0.0 ? to_left_branch : to_right;
    double slope, curvature_at_c;
    cumulant_derivatives(law, vertex, slope, curvature_at_c);
    const double slope_delta = slope * delta;

    double scale = std::fabs(law.y) > 0.0 ? 1.0 / std::fabs(law.y) : HUGE_VAL;
    if (!(scale <= 4.0 * width)) {
        scale = 4.0 * width;
    }
    if (scale < 0.25 * width) {
        scale = 0.25 * width;
    }

    bool central = true;
    for (std::int64_t j = 0; j < law.m; ++j) {
        central = central && law.half_lambda[j] == 0.0;
    }
    Hyperbola best;
    best.vertex = vertex;
    best.direction = delta;
    double best_cost = HUGE_VAL;
    const Family* best_family = steep_alpha > 0.0 ? &given : &steep_family;
    best.mu = scale;
    best.strip = 0.05;
    for (const Family* family : {&flat_family, &steep_family, &given}) {
        if ((family == &given) != (steep_alpha > 0.0) || (family->flat && law.s > 0.0)) {
            continue;
        }
        const double alpha = family->alpha;
        const double sin_alpha = family->sin_alpha;
        const double s2_model = law.s > 0.0 ? law.s * law.s : (family->flat ? 0.0 : curvature);
        const double s_model = qfcdf::square_root(s2_model);
        // The widest strip the family allows: d_up <= beta_high - alpha, d_down <= alpha.
        const double d_most =
            family->beta_high - alpha < alpha ? family->beta_high - alpha : alpha;
        const double sin_up_most = sine_of(alpha + theta * d_most);
        const double sin_down_most = sine_of(alpha - theta * d_most);
        // mu_i = (scale / 8) 2^(i/2), i = 0 ... 12: first the even i, then the two odd
        // neighbours of the family's best even one (where the cost is unimodal in i, as it is
        // on the references, the family's best of all 13), against the family's own best. The
        // even i go from the largest mu down: u_end falls as mu grows, so that the cheap early
        // contours let the bounds below pass by more of the rest.
        double mus[13];
        mus[0] = scale * 0.125;
        for (int i = 1; i < 13; ++i) {
            mus[i] = mus[i - 1] * 1.4142135623730951;
        }
        double family_cost = HUGE_VAL, family_strip = 0.05;
        int family_best = -1;
        int order[9] = {12, 10, 8, 6, 4, 2, 0, -1, -1};
        for (int k = 0; k < 9; ++k) {
            if (k == 7 && family_best >= 0) {
                order[7] = family_best - 1;
                order[8] = family_best + 1;
            }
            const int i = order[k];
            if (i < 0 || i > 12) {
                continue;
            }
            const double mu = mus[i];
            const double sm = s_model * mu;
            const double a = std::fabs(law.y) * mu * sin_alpha +
                             sm * sm * family->cos_alpha * family->cos_alpha -
                             law.s * law.s * c * mu * delta * sin_alpha;
            const double b = 0.5 * sm * sm * family->cos_2alpha;
            double X;
            if (b > 0.0) {
                X = 2.0 * digits / (a + qfcdf::square_root(a * a + 4.0 * b * digits));
            } else if (a > 0.0) {
                X = digits / a;
            } else {
                X = HUGE_VAL;
            }
            // Without a normal term the law is near Gaussian only while |zeta| = mu |phi| stays
            // below the distance A to its nearest branch point, beyond which its factors grow
            // like logarithms: the Gaussian part of the decay stops where
            // |phi|^2 = X^2 + 2 cos^2(alpha) X = (A / mu)^2, at X_q, and only the point's,
            // |y| mu sin(alpha) X, goes on. (Only for central laws: this sends laws of few
            // degrees of freedom to the flat family, whose growth G counts k_j/2 alone, not the
            // larger growth of non-central terms along its arms.)
            const double reach = at.ahead_branch < at.behind_branch ? at.ahead_branch
                                                                     : at.behind_branch;
            if (central && law.s == 0.0 && s2_model > 0.0 && reach < HUGE_VAL) {
                const double r = reach / mu;
                const double c2 = family->cos_alpha * family->cos_alpha;
                const double Xq = r * r / (c2 + qfcdf::square_root(c2 * c2 + r * r));
                const double point = std::fabs(law.y) * mu * sin_alpha;
                const double rest = digits - (a * Xq + b * Xq * Xq);
                if (rest > 0.0) {
                    X = point > 0.0 ? Xq + rest / point : HUGE_VAL;
                }
            }
            double u_end = 60.0;  // the weights' algebraic decay alone; the sums find the end
            if (X < 0x1p60) {
                u_end = log1p_of(X + qfcdf::square_root(X * (X + 2.0)));
            }
            // G >= 0 and d <= d_most: a contour that cannot beat the best so far even with G = 0
            // and the widest strip is passed by before its strip's arcsines, and one that
            // cannot with its strip before its growth's sines and logarithms (the same choice).
            if (!(u_end * (digits + 2.0) / d_most < family_cost)) {
                continue;
            }
            const double up_sin = sin_alpha + at.ahead / mu;
            double d_up = (up_sin >= 1.0 ? half_pi : arcsine(up_sin)) - alpha;
            if (d_up > family->beta_high - alpha) {
                d_up = family->beta_high - alpha;
            }
            const double down_sin = sin_alpha - at.behind / mu;
            const double beta_low = down_sin <= 0.0 ? 0.0 : arcsine(down_sin);
            const double d_down = alpha - beta_low;
            const double d = d_up < d_down ? d_up : d_down;
            if (!(d > 0.02)) {
                continue;
            }
            if (!(u_end * (digits + 2.0) / d < family_cost)) {
                continue;
            }
            // Most strips are the widest (limited by beta_high and by beta >= 0, not by a
            // singularity): their edges' sines are the family's.
            const bool widest = d == d_most;
            const double sin_up = widest ? sin_up_most : sine_of(alpha + theta * d);
            const double sin_down = widest ? sin_down_most : sine_of(alpha - theta * d);
            const double sigma_up = mu * (sin_up - sin_alpha);
            const double sigma_down = mu * (sin_alpha - sin_down);
            double G = model_growth(at, slope_delta, curvature, c, sigma_up);
            const double G_down = model_growth(at, slope_delta, curvature, c, -sigma_down);
            if (G_down > G) {
                G = G_down;
            }
            if (family->flat) {
                G = G + curvature * at.ahead_branch * at.ahead_branch;
            }
            if (!(G >= 0.0)) {
                G = G < HUGE_VAL ? 0.0 : HUGE_VAL;
            }
            const double cost = u_end * (digits + 2.0 + G) / d;
            if (cost < family_cost) {
                family_cost = cost;
                family_strip = d;
                family_best = i;
            }
        }
        if (family_cost < best_cost) {
            best_cost = family_cost;
            best.mu = mus[family_best];
            best.strip = family_strip;
            best_family = family;
        }
    }
    best.sin_alpha = best_family->sin_alpha;
    best.cos_alpha = best_family->cos_alpha;
    best.flat = best_family->flat;

    // G of the chosen contour, with D computed at its edges' vertices.
    const double alpha = best_family->alpha;
    const double d = best.strip;
    const double sigma_up = best.mu * (sine_of(alpha + theta * d) - best_family->sin_alpha);
    const double sigma_down = best.mu * (best_family->sin_alpha - sine_of(alpha - theta * d));
    double G = axis_growth(law, vertex, at, delta, sigma_up);
    const double G_down = axis_growth(law, vertex, at, delta, -sigma_down);
    if (G_down > G) {
        G = G_down;
    }
    if (best_family->flat) {
        G = G + curvature * at.ahead_branch * at.ahead_branch;
    }
    if (!(G >= 0.0)) {
        G = 0.0;
    }
    best.growth = G;
    // The step rounded to 30 significant bits (Veltkamp's splitting), so that the nodes
    // n h / 2^l of the rules (tail.cpp) are exact.
    const double step = 2.0 * pi * theta * d / (digits + 2.0 + G);
    const double big = step * 8388609.0;  // 2^23 + 1
    best.step = big - (big - step);
    return best;
}

}  // namespace gchi2
}  // namespace qfcdf
