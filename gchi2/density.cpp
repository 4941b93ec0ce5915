// The density of the generalized chi-square law by the trapezoidal rule on the hyperbola.
#include "density.h"

#include <cmath>
#include <cstdint>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "elementary.h"
#include "law.h"
#include "terms.h"

namespace qfcdf {
namespace gchi2 {

namespace {

// log 2 as a double-double.
const double ln2_hi = 0x1.62e42fefa39efp-1;
const double ln2_lo = 0x1.abc9e3b39803fp-56;

// One node: Im G(u), |G(u)| and, for the slope, Im[G(u) (c + mu phi(u))], for
//   G(u) = exp(D(u)) phi'(u),
// with phi and phi' from e^u - 1 as in the tail's nodes (tail.cpp: phi within 7.3 eps of its
// real part and 4.4 eps of its imaginary part, as node_exponent takes it, phi' within 4.4 eps
// and 2.6 eps of its parts); extra is added to D's real part. rounding bounds
// |Im G computed - Im G| / |G|: D within bound and its sum with extra half a unit of it;
// EXPONENTIAL within 1.014 eps, SINECOSINE within eps; phi' 1.42 (4.4 eps); the products
// and the sum 2.5 eps.
struct Node {
    double im;
    double size;
    double slope_im;
    double rounding;
};

// sum + low += value, in double-double.
void add_node(double& sum, double& low, double value)
{
    double s, e;
    two_sum(sum, value, s, e);
    sum = s;
    low = low + e;
}

Node node(const TailLaw& law, const Hyperbola& contour, double u, double extra,
          std::int32_t wide)
{
    double e_minus_1, e;
    EXPONENTIALMINUS1(&e_minus_1, &e, &u);
    const ContourPoint point =
        contour_point(e_minus_1, e, contour.direction * contour.sin_alpha, contour.cos_alpha);
    const double phi_re = point.phi_re, phi_im = point.phi_im;
    const double dphi_re = point.dphi_re, dphi_im = point.dphi_im;

    double re, im, bound;
    node_exponent(law, contour, phi_re, phi_im, wide, re, im, bound);
    const double exponent = re + extra;
    double size;
    EXPONENTIAL(&size, &exponent);
    double sine, cosine;
    SINECOSINE(&sine, &cosine, &im);

    const double g_re = size * (cosine * dphi_re - sine * dphi_im);
    const double g_im = size * (sine * dphi_re + cosine * dphi_im);
    Node n;
    n.im = g_im;
    n.size = size * (std::fabs(dphi_re) + std::fabs(dphi_im));
    const double z_re = contour.vertex.c + contour.mu * phi_re;
    const double z_im = contour.mu * phi_im;
    n.slope_im = g_re * z_im + g_im * z_re;
    n.rounding = 1.01 * (bound + 0.5 * eps * std::fabs(exponent)) + 1.014 * eps + eps +
                 1.42 * 4.4 * eps + 2.5 * eps;
    return n;
}

}  // namespace

// f(y) = (1/2 pi i) Int_{c - i Inf}^{c + i Inf} exp(K(z) - z y) dz for any c in (left, R):
// the tail's integrand without 1/z, so without the pole at 0 (law.left is the nearest
// singularity left of c). On the hyperbola z = c + mu phi(u), dz = mu phi'(u) du, and the
// integrand at -u is minus the conjugate of that at u (phi(-u) is the conjugate of phi(u),
// phi'(-u) minus that of phi'(u)), so that
//   f(y) = (mu / pi) exp(E) Int_0^Inf Im G(u) du,   G = exp(D) phi',   E = K(c) - c y,
// and likewise
//   f'(y) = -(1/2 pi i) Int z exp(K(z) - z y) dz
//         = -(mu / pi) exp(E) Int_0^Inf Im[G(u) (c + mu phi(u))] du.
// The rules are those of the tail (tail.cpp): the trapezoidal rule at the hyperbola's step h,
// whose first pass finds the end of the range (the first node u > 1 after which two
// consecutive nodes have |G| times the tail estimate below 10^-3 goal |T| each), then h/2,
// h/4, h/8 on that range as far as needed, each adding the midpoints of the one before;
// err = the discretisation + the roundings + the truncation, 2 h |G| rho / (1 - rho) at the
// last node (at least 2 h |G|; rho the ratio of the last two nodes' |G|), and the relative
// error bound of exp(E) on top. The discretisation is, on a steep family's strip, the bound
// from the strip (strip_bound, hyperbola.cpp, the tail's, G having no pole), checked as the
// tail's (tail.cpp) against the difference of two rules where a finer one is taken; otherwise
// |T_{h/2^l} - T_{h/2^(l-1)}|. The rules stop at the first whose error, without the last
// (which no rule reduces), meets goal, or whose bound is below the rounding bound, or whose
// difference no longer falls. The slope's rule is the density's, at the same nodes; it
// serves a Newton step and needs no bound.
DensityValue density_integral(const TailLaw& law, const Vertex& vertex, double curvature,
                              double goal, bool with_slope, std::int32_t wide)
{
    double E, E_low, E_bound;
    vertex_exponent(law, vertex, E, E_low, E_bound);

    // A goal below 2^-60 (a reltol of 0) is taken as 2^-60, as the tail's: no rule does
    // better than binary64 does, and the step stays finite.
    if (!(goal >= 0x1p-60)) {
        goal = 0x1p-60;
    }
    double digits;
    LOGARITHM(&digits, &goal);
    digits = -digits;
    if (digits < 8.0) {
        digits = 8.0;
    }
    const Hyperbola contour = choose_hyperbola(law, vertex, curvature, digits, 0.0);
    prepare_terms(law, contour);

    const double h = contour.step;
    const std::int64_t most = 16384;

    const Node first = node(law, contour, 0.0, E_low, wide);
    // The density's sum in double-double (sum + sum_low: each addition's error kept exactly,
    // only their sum rounds), so that n nodes' sum is within (n eps)^2 sum |G| of theirs.
    double sum = 0.5 * first.im;
    double sum_low = 0.0;
    double slope_sum = 0.5 * first.slope_im;
    double size_sum = 0.5 * first.size;
    double rounding_sum = 0.5 * first.size * first.rounding;
    std::int64_t count = 1;
    std::int64_t last = 0;
    double last_size = first.size;
    double tail = HUGE_VAL;  // the estimate of sum_{n > last} |G(n h)| / |G(last h)|
    int small = 0;
    bool beyond = false;  // a node out of the range of doubles (|u_j phi| past 1e154)
    for (std::int64_t n = 1; n <= most; ++n) {
        const double u = static_cast<double>(n) * h;
        const Node g = node(law, contour, u, E_low, wide);
        if (!(std::fabs(g.im) < HUGE_VAL && g.size < HUGE_VAL && std::fabs(g.slope_im) < HUGE_VAL)) {
            beyond = true;
            break;
        }
        add_node(sum, sum_low, g.im);
        slope_sum = slope_sum + g.slope_im;
        size_sum = size_sum + g.size;
        rounding_sum = rounding_sum + g.size * g.rounding;
        ++count;
        const double ratio = g.size / last_size;
        tail = ratio < 1.0 ? ratio / (1.0 - ratio) : HUGE_VAL;
        if (tail < 1.0) {
            tail = 1.0;
        }
        last = n;
        last_size = g.size;
        if (u > 1.0 && g.size * tail <= 1e-3 * goal * std::fabs(sum)) {
            if (++small == 2) {
                break;
            }
        } else {
            small = 0;
        }
    }
    const double end = static_cast<double>(last) * h;
    // Without an end in sight within the nodes, or before the nodes leave the range of doubles
    // (a law of about two degrees of freedom whose point lies far nearer its mean than its
    // width, where the integrand falls like 1/|z| until exp(-z y) takes over, at |z| ~ 1/y),
    // the truncation is not bounded.
    const double truncation = small == 2 && !beyond ? 2.0 * h * last_size * tail : HUGE_VAL;

    // The bound from the strip, on a steep family's strip (hyperbola.cpp; the integrand has
    // no pole, q = 0).
    std::int64_t line_nodes = 0;
    double mass = HUGE_VAL;
    if (!contour.flat && truncation < HUGE_VAL) {
        mass = strip_mass(law, contour, 0.0, end, most, line_nodes, wide);
    }

    double step = h;
    double rule = h * (sum + sum_low);
    double previous = 0.0;
    double previous_bound = HUGE_VAL, previous_rounding = 0.0;
    double estimate = HUGE_VAL;
    double error = HUGE_VAL;
    for (int level = 0; level <= 3; ++level) {
        if (level > 0) {
            step = 0.5 * step;
            for (double u = step; u <= end; u = u + 2.0 * step) {
                const Node g = node(law, contour, u, E_low, wide);
                add_node(sum, sum_low, g.im);
                slope_sum = slope_sum + g.slope_im;
                size_sum = size_sum + g.size;
                rounding_sum = rounding_sum + g.size * g.rounding;
                ++count;
            }
            previous = rule;
            rule = step * (sum + sum_low);
        }
        const double rounding =
            step * (rounding_sum + static_cast<double>(count) * static_cast<double>(count) *
                               eps * eps * size_sum) +
            1.5 * eps * std::fabs(rule);
        const double difference = level > 0 ? std::fabs(rule - previous) : HUGE_VAL;
        const double bound = checked_strip_bound(contour, mass, step, level, difference,
                                                 previous_bound, previous_rounding, rounding);
        error = (bound < HUGE_VAL ? bound : difference) + rounding + truncation;
        if (error <= goal * std::fabs(rule)) {
            break;
        }
        if (bound < HUGE_VAL) {
            if (bound <= rounding) {
                break;  // a finer rule would not help
            }
        } else if (level > 0 && !(difference < 0.5 * estimate)) {
            break;
        }
        if (level > 0) {
            estimate = difference;
        }
        previous_bound = bound;
        previous_rounding = rounding;
    }
    error = error + std::fabs(rule) * 1.01 * E_bound;

    DensityValue result;
    result.log_scale = E;
    result.value = contour.mu * rule / pi;
    result.error = contour.mu * error / pi;
    result.slope = with_slope && sum != 0.0 ? -slope_sum / sum : 0.0;
    result.nodes = count + line_nodes;
    return result;
}

namespace {

PointDensity exactly(double f)
{
    PointDensity d;
    d.f = f;
    d.f_error = f == f ? 0.0 : f;
    if (f > 0.0) {
        LOGARITHM(&d.log_f, &f);
    } else {
        d.log_f = f == 0.0 ? -HUGE_VAL : f;
    }
    d.log_error = d.f_error;
    d.slope = 0.0;
    d.nodes = 0;
    return d;
}

// The density at the end of the support, y = 0+, of a law of one sign without a normal term
// and two degrees of freedom in all: f(0+) = exp(-sum_j (k_j/2) log(2 |w_j|) - sum_j lambda_j/2)
// (the density of sum_j |w_j| chi2(k_j, lambda_j) is y^(K/2 - 1) / (Gamma(K/2)
// prod_j (2 |w_j|)^(k_j/2)) exp(-sum_j lambda_j / 2) (1 + O(y)) near 0, and Gamma(1) = 1).
// Each logarithm within an ulp, each product and sum within an ulp of its magnitude.
PointDensity end_of_two_degrees(const Terms& terms)
{
    double log_f = 0.0, magnitude = 0.0;
    for (std::int64_t j = 0; j < terms.m; ++j) {
        const double twice = 2.0 * std::fabs(terms.w[j]);
        double log_w;
        LOGARITHM(&log_w, &twice);
        const double term = -terms.half_k[j] * log_w - terms.half_lambda[j];
        log_f = log_f + term;
        magnitude = magnitude + terms.half_k[j] * std::fabs(log_w) + terms.half_lambda[j];
    }
    PointDensity d;
    d.log_f = log_f;
    d.log_error = 3.0 * eps * magnitude * static_cast<double>(terms.m + 1);
    EXPONENTIAL(&d.f, &log_f);
    d.f_error = d.f * (1.01 * d.log_error + eps);
    d.slope = 0.0;
    d.nodes = 0;
    return d;
}

}  // namespace

// The law is mirrored as GCHI2CDF mirrors it, so that the saddle point lies at c >= 0
// (saddle.cpp), and scaled by 2^-e, which multiplies the density by 2^e: f(x) =
// f_frame(y') 2^-e, y' = sign (x - offset) 2^-e, and d log f / dx = sign 2^-e f'/f in the
// frame. The vertex is the saddle point itself, wherever it lies: nothing of the integrand
// is singular there.
//
// log f = E + log(value) - e log 2 (e log 2 as an exact product of log 2's double-double),
// within r / (1 - r), r = error / value, and the roundings of the logarithm and the sum
// (2 eps of the magnitudes); f = value exp(E) 2^-e (the power of two applied exactly, in two
// factors) within error exp(E) 2^-e and 3 eps f, or exp(log f) where exp(E) would leave the
// range of doubles, within f (exp(1.01 log error) - 1) + eps f.
PointDensity density_at(const Terms& terms, double* work, double s, double offset, double x,
                        double reltol, bool with_slope, std::int32_t wide)
{
    if (x != x) {
        return exactly(x);
    }
    if (s == 0.0 && terms.m == 0) {
        return exactly(std::nan(""));  // a point mass: no density
    }
    if (x == -HUGE_VAL || x == HUGE_VAL) {
        return exactly(0.0);
    }
    double y, y_low;
    two_sum(x, -offset, y, y_low);
    if (!(std::fabs(y) < HUGE_VAL)) {
        return exactly(0.0);
    }
    if (s == 0.0) {
        const bool one_sign = !terms.any_negative || !terms.any_positive;
        // y + y_low is x - offset exactly; y is 0 only when x = offset (a difference of two
        // doubles that rounds to 0 is 0).
        const double outward = terms.any_negative ? -y : y;  // along the support from its end
        if (one_sign && outward < 0.0) {
            return exactly(0.0);
        }
        if (y == 0.0) {
            if (terms.dof < 2.0) {
                return exactly(HUGE_VAL);
            }
            if (one_sign) {
                return terms.dof == 2.0 ? end_of_two_degrees(terms) : exactly(0.0);
            }
            if (terms.dof == 2.0) {
                return exactly(HUGE_VAL);  // both signs: a logarithmic singularity
            }
        }
    }

    // Where the density is smooth at the offset (a normal term, or weights of both signs and
    // more than two degrees of freedom) and the point lies within 2^-900 of the law's scale
    // from it, f(x) is f(offset) to within |y| max |f'| / f, far below a unit of roundoff;
    // it is taken there, which spares the frame a scale beyond the range of doubles.
    if (y != 0.0 && exponent_of(y) < scale_exponent(terms, s) - 900 &&
        (s > 0.0 || (terms.any_positive && terms.any_negative && terms.dof > 2.0))) {
        y = 0.0;
        y_low = 0.0;
    }
    const double sign = (y > terms.mean || (y == terms.mean && y_low >= 0.0)) ? 1.0 : -1.0;
    const int e = frame_exponent(terms, s, y);
    const TailLaw law = frame_law(terms, work, sign, e, s, y, y_low, Integrand::density);
    if (law.wmax == 0.0 && law.wmin == 0.0 && law.s == 0.0) {
        // Every weight and s scaled below the smallest double: y lies more than 2^1000 times
        // the largest beyond them (frame_exponent), where the density is below exp(-2^900):
        // 0 within 2^-1073, its log below the range (-Inf, with no bound).
        PointDensity d = exactly(0.0);
        d.f_error = 0x1p-1073;
        d.log_error = HUGE_VAL;
        return d;
    }
    double curvature;
    const Vertex vertex = saddle_point(law, curvature);
    const DensityValue v = density_integral(law, vertex, curvature, reltol, with_slope, wide);

    PointDensity d;
    d.nodes = v.nodes;
    if (v.value != v.value || v.error != v.error) {
        // The integral left the range of doubles (a point within a subnormal distance of the
        // logarithmic or power singularity at the offset of a law of both signs and at most
        // two degrees of freedom): no value, and no bound.
        d.f = std::nan("");
        d.log_f = d.f;
        d.f_error = HUGE_VAL;
        d.log_error = HUGE_VAL;
        d.slope = 0.0;
        return d;
    }
    const double value = v.value > 0.0 ? v.value : 0.0;
    const double relative = value > 0.0 ? v.error / value : HUGE_VAL;
    const double e_double = static_cast<double>(e);
    double shift, shift_low;
    two_product(e_double, ln2_hi, shift, shift_low);
    shift_low = shift_low + e_double * ln2_lo;
    if (value > 0.0) {
        double lv;
        LOGARITHM(&lv, &value);
        double sum, sum_low;
        two_sum(v.log_scale, -shift, sum, sum_low);
        d.log_f = sum + (lv + (sum_low - shift_low));
        d.log_error = (relative < 1.0 ? relative / (1.0 - relative) : HUGE_VAL) +
                      2.0 * eps * (std::fabs(lv) + std::fabs(v.log_scale) + std::fabs(shift));
    } else {
        d.log_f = -HUGE_VAL;
        d.log_error = HUGE_VAL;
    }
    if (v.log_scale > -700.0 && v.log_scale < 700.0) {
        double scale;
        EXPONENTIAL(&scale, &v.log_scale);
        const double down1 = power_of_two(-(e / 2));
        const double down2 = power_of_two(-(e - e / 2));
        d.f = value * scale * down1 * down2;
        d.f_error = v.error * scale * down1 * down2 + 3.0 * eps * d.f;
        if (d.f < 0x1p-1022) {
            d.f_error = d.f_error + 0x1p-1074;  // a subnormal f, rounded once in absolute terms
        }
    } else if (value > 0.0) {
        EXPONENTIAL(&d.f, &d.log_f);
        const double log_bound = 1.01 * d.log_error;
        if (d.f < 0x1p-1022) {
            // f subnormal or 0: within exp of the largest log f can be, and EXPONENTIAL's
            // absolute rounding there (0.504 units of 2^-1074); 2^-1073 where that largest
            // is below the range too (exp(1.01 log error) may overflow where f is 0).
            const double top = d.log_f + log_bound;
            d.f_error = HUGE_VAL;
            if (top < -744.5) {
                d.f_error = 0x1p-1073;
            } else if (top < 709.0) {
                EXPONENTIAL(&d.f_error, &top);
                d.f_error = 1.01 * d.f_error + 0x1p-1073;
            }
        } else {
            double grown;
            EXPONENTIAL(&grown, &log_bound);
            d.f_error = d.f * (grown - 1.0) + eps * d.f;
        }
    } else {
        d.f = 0.0;
        d.f_error = HUGE_VAL;
    }
    d.slope = 0.0;
    if (with_slope && value > 0.0) {
        d.slope = sign * (v.slope * power_of_two(-(e / 2))) * power_of_two(-(e - e / 2));
    }
    return d;
}

}  // namespace gchi2
}  // namespace qfcdf
