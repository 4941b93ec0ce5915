// The upper tail P(Q > y) by the trapezoidal rule on the hyperbola.
#include <cmath>

#include "common/binary64.h"
#include "elementary.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

namespace {

// One node: Im F(u) and |F(u)| for
//   F(u) = exp(D(u)) phi'(u) / (c/mu + phi(u)),
// with e = exp(u): cosh u - 1 = (e - 1)^2 / (2e), sinh u = (e - 1/e)/2, so that the vertex's
// neighbourhood loses nothing to cancellation. extra is added to D's real part (the low part
// of the vertex's exponent). rounding bounds |Im F computed - Im F| / |F|.
struct Node {
    double im;
    double size;
    double rounding;
};

Node node(const TailLaw& law, const Hyperbola& contour, double u, double extra,
          std::int32_t wide)
{
    double e;
    EXPONENTIAL(&e, &u);
    const double inverse_e = 1.0 / e;
    const double cosh_minus_1 = 0.5 * ((e - 1.0) * (e - 1.0)) * inverse_e;
    const double sinh_u = 0.5 * (e - inverse_e);
    const double cosh_u = 0.5 * (e + inverse_e);
    const double sa = contour.direction * contour.sin_alpha;
    const double phi_re = sa * cosh_minus_1;
    const double phi_im = contour.cos_alpha * sinh_u;
    const double dphi_re = sa * sinh_u;
    const double dphi_im = contour.cos_alpha * cosh_u;

    double re, im, bound;
    node_exponent(law, contour, phi_re, phi_im, wide, re, im, bound);
    const double exponent = re + extra;
    double size;
    EXPONENTIAL(&size, &exponent);
    double sine, cosine;
    SINE(&sine, &im);
    COSINE(&cosine, &im);

    // g = phi' / (c/mu + phi).
    const double den_re = contour.vertex.c / contour.mu + phi_re;
    const double den_im = phi_im;
    const double inverse = 1.0 / (den_re * den_re + den_im * den_im);
    const double g_re = (dphi_re * den_re + dphi_im * den_im) * inverse;
    const double g_im = (dphi_im * den_re - dphi_re * den_im) * inverse;

    Node n;
    n.im = size * (sine * g_re + cosine * g_im);
    n.size = size * (std::fabs(g_re) + std::fabs(g_im));
    // exp(D) within an ulp of exp of D's computed value, which is within bound of D; the
    // sine and cosine within eps each; g within 6 eps; the sum 2 eps.
    n.rounding = 1.01 * bound + 12.0 * eps;
    return n;
}

}  // namespace

// P(Q > y) = (1/pi) Int_0^Inf Im F(u) du exp(E), E = K(c) - c y, by the trapezoidal rule
//   T_h = h [ Im F(0) / 2 + sum_{n >= 1} Im F(n h) ],
// first at the step h of the hyperbola (the first pass also finds where the sum ends: at the
// first node u > 1 after which two consecutive nodes have |F| below 10^-3 goal |T| each),
// then at h/2, h/4, h/8 on the same range, each rule adding the midpoints of the one before.
// The error of T_{h/2} is about the square (relative to T) of that of T_h, so
// |T_{h/2} - T_h| bounds it with a wide margin wherever the rule has begun to converge; the
// rules stop at the first whose estimate, with the rounding and truncation bounds, meets
// goal, or whose estimate no longer falls (the arithmetic's limit).
//
// Rounding: each node's Im F is within rounding |F| (node()), the sums of at most n nodes
// add (n eps) sum |F|, and exp(E) carries E's error bound, relative. Truncation: the nodes
// past the end decay at least geometrically, by far more than a factor 2 a step, so that
// 2 h |F| at the last node bounds them.
TailValue upper_tail(const TailLaw& law, const Vertex& vertex, double curvature, double reltol,
                     bool log_form, std::int32_t wide)
{
    double E, E_low, E_bound;
    vertex_exponent(law, vertex, E, E_low, E_bound);
    // P <= exp(E) (Chernoff's bound, E being K - c y at c > 0), so |log P| >= -E.
    double goal = reltol;
    if (log_form && -E > 1.0) {
        goal = 0.5 * reltol * -E;
    }

    double digits;
    LOGARITHM(&digits, &goal);
    digits = -digits;
    if (digits < 8.0) {
        digits = 8.0;
    }
    const Hyperbola contour = choose_hyperbola(law, vertex, curvature, digits);
    prepare_terms(law, contour);

    const double h = contour.step;
    const std::int64_t most = 4096;

    // The first rule, and the end of the range.
    const Node first = node(law, contour, 0.0, E_low, wide);
    double sum = 0.5 * first.im;
    double size_sum = 0.5 * first.size;
    double rounding_sum = 0.5 * first.size * first.rounding;
    std::int64_t count = 1;
    std::int64_t last = 0;
    double last_size = first.size;
    int small = 0;
    for (std::int64_t n = 1; n <= most; ++n) {
        const double u = static_cast<double>(n) * h;
        const Node f = node(law, contour, u, E_low, wide);
        sum = sum + f.im;
        size_sum = size_sum + f.size;
        rounding_sum = rounding_sum + f.size * f.rounding;
        ++count;
        last = n;
        last_size = f.size;
        if (u > 1.0 && f.size <= 1e-3 * goal * std::fabs(sum)) {
            if (++small == 2) {
                break;
            }
        } else {
            small = 0;
        }
    }
    const double end = static_cast<double>(last) * h;
    const double truncation = 2.0 * h * last_size;

    double step = h;
    double rule = h * sum;
    double estimate = HUGE_VAL;
    double error = HUGE_VAL;
    for (int level = 1; level <= 3; ++level) {
        step = 0.5 * step;
        for (double u = step; u <= end; u = u + 2.0 * step) {
            const Node f = node(law, contour, u, E_low, wide);
            sum = sum + f.im;
            size_sum = size_sum + f.size;
            rounding_sum = rounding_sum + f.size * f.rounding;
            ++count;
        }
        const double previous = rule;
        rule = step * sum;
        const double new_estimate = std::fabs(rule - previous);
        const double rounding = step * (rounding_sum + static_cast<double>(count) * eps * size_sum) +
                                std::fabs(rule) * 1.01 * E_bound;
        error = new_estimate + rounding + truncation;
        if (error <= goal * std::fabs(rule) || !(new_estimate < 0.5 * estimate)) {
            break;
        }
        estimate = new_estimate;
    }

    TailValue result;
    result.log_scale = E;
    result.value = rule / pi;
    result.error = error / pi;
    result.nodes = count;
    return result;
}

}  // namespace gchi2
}  // namespace qfcdf
