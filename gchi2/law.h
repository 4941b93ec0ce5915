// The pieces of GCHI2CDF (gchi2cdf.cpp), in the order a call uses them; the mathematics of
// each is stated above its code, the whole in docs/gchi2cdf.md.
//
// Every integral GCHI2CDF takes is an upper tail P(Q > y) of a law
//
//   Q = sum_j w_j chi2(k_j, lambda_j) + s Z,     K(z) = log E exp(z Q),
//   K(z) = sum_j [ -k_j/2 log(1 - 2 w_j z) + lambda_j w_j z / (1 - 2 w_j z) ] + s^2 z^2 / 2,
//
// on a contour whose vertex c lies in (0, R), R = 1 / (2 max_j w_j) (+Inf without positive
// weights): the lower tail of the caller's law is the upper tail of its mirror image
// (w -> -w, x - offset -> offset - x). The law is also scaled by a power of two, which
// changes no probability and keeps every quantity below within range.
#ifndef QFCDF_GCHI2_LAW_H
#define QFCDF_GCHI2_LAW_H

#include <cmath>
#include <cstdint>

#include "common/bits.h"

namespace qfcdf {
namespace gchi2 {

const double pi = 3.141592653589793;        // 0x400921FB54442D18
const double half_pi = 1.5707963267948966;  // 0x3FF921FB54442D18
const double eps = 0x1p-53;                 // the unit roundoff

// The unit in the last place of a normal double, 2^(e - 52) for 2^e <= |v| < 2^(e+1); 0 for
// a subnormal or 0.
inline double ulp_of(double v)
{
    return double_of(bits_of(v) & 0x7FF0000000000000u) * 0x1p-52;
}

// One upper-tail problem, with the arrays of the call's work array it uses.
struct TailLaw {
    std::int64_t m;             // the terms kept
    const double* half_k;       // k_j / 2
    const double* half_lambda;  // lambda_j / 2
    double* w;                  // the weights, mirrored and scaled
    double* b;                  // the branch points b_j = 1 / (2 w_j)
    double* u;                  // per contour: mu / (b_j - c)
    double* v;                  // per contour: (lambda_j / 2) b_j / (b_j - c)
    double* scratch;            // two doubles a term, for one node's terms
    double s;                   // the normal term's scale
    double y, y_low;            // the point, y + y_low exactly the scaled x - offset
    double wmax;                // the largest positive weight, 0 without one
    double R;                   // 1 / (2 wmax), +Inf without positive weights
    double wmin;                // the most negative weight, 0 without one
    double L;                   // 1 / (2 wmin), -Inf without negative weights
    // The nearest singularity left of every vertex: the pole at 0 of the distribution
    // function's integrand; for the density's, which has none, the nearest negative weight's
    // branch point (-Inf without negative weights).
    double left = 0.0;
};

// A point c of (0, R). Near R (t <= R/2) the vertex is c = R* - t, R* = 1/(2 wmax) the exact
// branch point (R its rounding), t kept exactly and c holding R - t rounded (within 1.5 eps
// of the vertex), so that 1 - 2 wmax c = 2 wmax t keeps its relative accuracy however close
// c is to R (exact_vertex gives the vertex as a double-double); elsewhere c is exact and t
// unused.
struct Vertex {
    double c;
    double t;
    bool near;
};

// The binary exponent of a finite double (of its leading bit, subnormals included; 0 for 0),
// and 2^n for -1022 <= n <= 1023.
int exponent_of(double v);
double power_of_two(int n);

// The exponent e of the scale 2^-e of a point y (0 when not known) for a law whose largest
// scale (the largest of the |w_j| and s) has the binary exponent top: that scale near 1,
// unless y is more than 2^200 away from it, when both share the distance, so that c ~ 1/y
// and the weights stay in range:
//   - y beyond the weights: y takes at most 2^450 of the distance, so that the distance from
//     the vertex to R, about 1/y, stays above 2^-450 and K'' ~ 1/distance^2 in range (the
//     weights then below 2^-574 only where log P < -2^1023);
//   - y within the weights: each takes half, so that y stays a normal double and c ~ 1/y
//     in range down to the smallest subnormal y.
int frame_exponent(int top, double y);

Vertex vertex_at(const TailLaw& law, double c);
Vertex vertex_near(const TailLaw& law, double t);

// h_j = b_j - c, the signed distance from the vertex to term j's branch point, to a few
// units of roundoff whatever the vertex.
double branch_distance(const TailLaw& law, const Vertex& vertex, std::int64_t j);

// The vertex exactly as a double-double c_hi + c_lo (law.cpp), and from it, for term j,
// h_j = b_j - c within 1.02 eps and 1 / g_j (g_j = 1 - 2 w_j c) within 1.5 eps of itself,
// from g_j in double-double.
void exact_vertex(const TailLaw& law, const Vertex& vertex, double& c_hi, double& c_lo);
void term_at_vertex(const TailLaw& law, const Vertex& vertex, double c_hi, double c_lo,
                    std::int64_t j, double& h, double& inverse_g);

// slope = K'(c) - y (y_low left out) and curvature = K''(c).
void cumulant_derivatives(const TailLaw& law, const Vertex& vertex, double& slope,
                          double& curvature);

// The saddle point: the vertex in [0, R) where K'(c) = y to within a twentieth of the
// law's width there, 1 / sqrt(K''(c)), or c = 0 when K'(0) >= y. Also K''(c).
Vertex saddle_point(const TailLaw& law, double& curvature);
// The same, with K''(0) besides (its first evaluation).
Vertex saddle_point(const TailLaw& law, double& curvature, double& curvature_at_0);

// D(s) = K(c + s) - K(c) - s y on the real axis (y_low left out), for L < c + s < R: an
// estimate to a few units of roundoff of its terms, for choosing the contour.
double axis_exponent(const TailLaw& law, const Vertex& vertex, double s);

// E = K(c) - c y in double-double (hi + lo), and bound, a bound on |hi + lo - E|.
void vertex_exponent(const TailLaw& law, const Vertex& vertex, double& hi, double& lo,
                     double& bound);

// The hyperbola z(u) = c + mu phi(u),
//   phi(u) = direction sin(alpha) (cosh u - 1) + i cos(alpha) sinh u,
// and the step h of the trapezoidal rule in u (hyperbola.cpp).
struct Hyperbola {
    Vertex vertex;
    double mu;
    double direction;  // +1: the arms wrap the positive axis, -1 the negative
    double sin_alpha, cos_alpha;
    double step;
    double strip;      // the half-width d of the strip of analyticity in u
    double growth;     // G, the log of the integrand's growth on the strip's edges
    bool flat;         // the flat family: the strip's hyperbolas flatter than 45 degrees
};

// A point of the hyperbola of angle a opening to the side delta, from e^u - 1 and e = e^u:
//   phi(u)  = delta sin(a) (cosh u - 1) + i cos(a) sinh u,
//   phi'(u) = delta sin(a) sinh u + i cos(a) cosh u,
// with sinh u = (e^u - 1)(1 + 1/e)/2, cosh u - 1 = (e^u - 1)^2 / (2e), cosh u = (e + 1/e)/2
// (their roundings: tail.cpp's node). signed_sin = delta sin(a).
struct ContourPoint {
    double phi_re, phi_im, dphi_re, dphi_im;
};

inline ContourPoint contour_point(double e_minus_1, double e, double signed_sin, double cos_a)
{
    const double inverse_e = 1.0 / e;
    const double cosh_minus_1 = 0.5 * (e_minus_1 * e_minus_1) * inverse_e;
    const double sinh_u = 0.5 * (e_minus_1 * (1.0 + inverse_e));
    const double cosh_u = 0.5 * (e + inverse_e);
    return ContourPoint{signed_sin * cosh_minus_1, cos_a * sinh_u, signed_sin * sinh_u,
                        cos_a * cosh_u};
}

// steep_alpha > 0: the arms at pi/2 - steep_alpha alone (tail.cpp's later attempts).
Hyperbola choose_hyperbola(const TailLaw& law, const Vertex& vertex, double curvature,
                           double digits, double steep_alpha);

// The bound on the rule's error from the strip (hyperbola.cpp): strip_mass estimates the masses
// N_+ + N_- of |F| along the lines Im u = +-a inside the strip (q = mu / c for the tail's
// integrand, 0 for the density's), from the vertex to past end, with at most budget nodes,
// adding them to count; +Inf where the lines' nodes give no ground for the estimate.
// strip_bound is the bound on |T_step - Int_0^Inf Im F| given that mass; checked_strip_bound
// the same for the rule of a level, unless its difference from the rule of the level before
// exceeds both rules' bounds and roundings, which belies the masses: they are then dropped
// (mass = +Inf) and the bound is +Inf.
double strip_mass(const TailLaw& law, const Hyperbola& contour, double q, double end,
                  std::int64_t budget, std::int64_t& count, std::int32_t wide);
double strip_bound(const Hyperbola& contour, double mass, double step);
inline double checked_strip_bound(const Hyperbola& contour, double& mass, double step,
                                  int level, double difference, double previous_bound,
                                  double previous_rounding, double rounding)
{
    const double bound = strip_bound(contour, mass, step);
    // T_{l-1} within previous_bound of the integral and T_l within bound: a difference
    // beyond both (and their roundings) belies the lines' masses.
    if (level > 0 && bound < HUGE_VAL &&
        difference > previous_bound + bound + previous_rounding + rounding) {
        mass = HUGE_VAL;
        return HUGE_VAL;
    }
    return bound;
}

// The integrand's exponent at one node (exponent.cpp):
//   D = K(c + mu phi) - K(c) - mu phi y,
// its real and imaginary parts (the phase, accurate in absolute terms), and bound, a bound
// on their absolute rounding errors; needs law.u and law.v set for the hyperbola
// (prepare_terms).
void prepare_terms(const TailLaw& law, const Hyperbola& contour);
void node_exponent(const TailLaw& law, const Hyperbola& contour, double phi_re, double phi_im,
                   std::int32_t wide, double& re, double& im, double& bound);
// node_exponent at count <= 4 nodes, the same bits node by node: the m mod 4 terms after the
// last whole block of four (every term of a law of one to three), too few to fill a vector
// of terms, go through the lanes at the nodes side by side (four with AVX2, two with SSE2);
// the whole blocks node by node.
void node_exponents(const TailLaw& law, const Hyperbola& contour, const double* phi_re,
                    const double* phi_im, int count, std::int32_t wide, double* re, double* im,
                    double* bound);
// Its real part alone (the same bits), without its imaginary part and bound.
double node_exponent_real(const TailLaw& law, const Hyperbola& contour, double phi_re,
                          double phi_im, std::int32_t wide);

// The upper tail P(Q > y) (tail.cpp), as log(value) + log_scale + log_scale_low (a double-
// double, |log_scale_low| <= ulp(log_scale)): value of order 1, error a bound on
// |value - P exp(-S)| and scale_error one on |log_scale + log_scale_low - S|, S the exact log
// scale. The rule is refined until error / value + scale_error <=
// reltol (with log_form, reltol max(1, |log P|) / 2, for the log), or as far as the
// arithmetic allows, or until budget nodes are spent (the rule then as it stands, with its
// error). nodes counts the nodes evaluated.
struct TailValue {
    double log_scale, log_scale_low;
    double value;
    double error;
    double scale_error;
    std::int64_t nodes;
};

// E, E_low and E_bound: vertex_exponent at the vertex, which the caller has formed already.
TailValue upper_tail(const TailLaw& law, const Vertex& vertex, double curvature, double E,
                     double E_low, double E_bound, double reltol, bool log_form,
                     std::int64_t budget, std::int32_t wide);

}  // namespace gchi2
}  // namespace qfcdf

#endif
