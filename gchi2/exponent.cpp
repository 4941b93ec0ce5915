// The integrand's exponent at a node of the contour, shared by the distribution function and
// the density (which differ only in the factor 1/z).
#include <cmath>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "elementary.h"
#include "exponent.h"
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

// Each factor 1 - u_j phi = a + i b, a = 1 - u_j Re phi, b = -u_j Im phi, gives
//   log(1 - u_j phi) = log(a^2 + b^2) / 2 + i arg(a + i b).
// Where a^2 + b^2 = 1 + r is near 1 (|r| <= 1/2, most terms of a law of many small weights),
// r = ur (ur - 2) + ui^2 (ur = u_j Re phi, ui = u_j Im phi) is formed first, accurate
// relative to its own size, and log(1 + r) is taken as log(q) + (r - (q - 1)) / q with
// q = fl(1 + r): q - 1 and d = r - (q - 1), the rounding of q, are exact, so that the
// rounding of q costs nothing, and the term's error scales with the term rather than with
// its k_j/2; d / q is taken as d times 1 / fl(a^2 + b^2), which the term needs anyway.
// Along the upper half of the contour Im phi > 0, so b keeps one sign (that of -u_j) and
// a + i b stays in one open half-plane, where the argument is continuous and equal to
//   atan(b / a)                       for a > 0,
//   sign(b) pi/2 + atan(-a / b)       for a <= 0,
// each in (-pi, pi): no branch jump anywhere on the contour (at its vertex, a = 1, b = 0).
//
// The terms go through lanes (exponent.h, exponent_lanes.h) in two passes: the first forms
// b/a and a^2 + b^2 and takes their arctangents and logarithms, the second the terms, with
// term j added into strand j mod 4 (at most n = ceil(m/4) terms a strand; the m mod 4 terms
// after the last whole block of four as an SSE2 pair and one alone, on both paths) in
// double-double: sum and the sum of the 2Sum errors. The strands are then combined in the order 0, 1, 2, 3 (those below m alone
// when m < 4: the others hold zeros) by 2Sum, their error sums added after each step's
// error, and the normal term and the point after them, in the same way; re and im are the
// sums plus their errors.
//
// Rounding, with eps = 2^-53 the unit roundoff (every operation within eps of its result), for
// w = u_j phi (ur + i ui), 1 - w = a + i b, W = |ur| + |ui|, q = a^2 + b^2, A = (|a| + |b|) / q
// >= 1 / |1 - w| and S = |ur| |ur - 2| + ui^2:
//   - phi's own, within 7.3 eps of its real part and 4.4 eps of its imaginary part (the
//     caller's, tail.cpp): the node itself is displaced, by dphi, and D with it, by at most
//     1.42 |dD/dphi| (7.3 eps |Re phi| + 4.4 eps |Im phi|) (the 1.42 for both parts), with
//       dD/dphi = sum_j u_j [k_j/2 + v_j / (1 - w)] / (1 - w) + s^2 c mu - y mu + (s mu)^2 phi
//     summed here along with D: each term's parts within 20 eps of its size
//     |u_j| (k_j/2 + |v_j| A) A, A >= |z| (z = 1 / (1 - w) = (a - i b) / q within 7.1 eps,
//     k_j/2 + v_j z, the products and the difference), the strands' sums within
//     (n - 1) eps and the combination's seven additions within 7 eps of the sizes added: the
//     slope within (n + 26) eps of the sum of its parts' sizes, carried in the bound as
//     (n + 26) eps times that sum times the displacement's factor;
//   - the terms' inputs: u_j within 1.52 eps (prepare_terms), v_j within 2 eps, so that ur and
//     ui are within 2.02 eps of w's parts (with the product's rounding): the term moves by at
//     most 1.42 (2.02 eps W) ((k_j/2) A + |v_j| / q), its derivative times |dw|, and by
//     1.42 (2 eps) |v_j| W A through v_j;
//   - the formation from ur and ui. a within eps of 1 - ur, so that q within 4.01 eps of
//     |1 - w|^2 and 1 / q within 5.02 eps of its inverse. Near 1: r within 3.01 eps S (S <= 2.5
//     there), log(1 + r) moving by 6.03 eps S; log(1 + r) = log q + d/q - theta, |d/q| <= eps,
//     0 <= theta <= 0.51 eps^2; d times 1 / q within 22.3 eps^2 of d/q (q = fl(1 + r) and
//     fl(a^2 + b^2) within 16.1 eps of each other); LOGARITHM within 1.018 eps of its value,
//     and the sum with d/q within eps: log |1 - w|^2 within 6.03 eps S + 2.02 eps |log| +
//     22.8 eps^2. Elsewhere: log q within 4.02 eps + 1.018 eps |log|. Times k_j/2 / 2, with
//     the product's and the term's sum's roundings (eps |log| k_j/2 in all): (k_j/2) [2.02
//     eps |log| + 3.03 eps S + 12 eps^2] near 1, (k_j/2) [2.02 eps |log| + 2.02 eps]
//     elsewhere. The argument: b/a (or -a/b) within 2.01 eps of the exact ratio of 1 - w, so
//     that its arctangent moves by 2.01 eps |atan| (|t| / (1 + t^2) <= |atan t|); ARCTANGENT
//     within eps; pi/2 within 0.56 eps, the sum with it within eps |arg| (|atan| <= |arg|,
//     |arg| >= pi/2 where pi/2 is added): arg within 4.4 eps |arg|, and with the product and
//     the term's sum, (k_j/2) 6.5 eps |arg|. The non-central part v_j w / (1 - w): the
//     numerators ur a + ui b and ui a - ur b within 3.01 eps of their parts' sizes, which
//     add up to W (|a| + |b|) over both, times 1 / q, the product and v_j: within 11.1 eps
//     |v_j| W A with the term's sum, 14 eps |v_j| W A with v_j's own error.
// The normal term and the point: each product within 3.5 eps of itself (its coefficient's
// roundings, c within 1.5 eps near R), the square of phi within 6 eps of (|Re phi| + |Im phi|)^2
// times its coefficient.
// The double-double sums, of the parts p_i (the terms' and the normal term's and point's,
// P = sum |p_i|): a strand is Sum2 of Ogita, Rump and Oishi (2005), its error sum within
// (n - 1)^2 eps^2 of the strand's |p_i| of the exact sum of its 2Sum errors; the combination's
// seven 2Sum errors are at most 7 eps P in all, the strands' error sums (n - 1) eps P, and the
// ten additions of the error sum lose at most 10 eps of their sum: in all ((n - 1)^2 + 10 (n +
// 6)) eps^2 P = ((n + 4)^2 + 45) eps^2 P, carried per term as that weight times |re| + |im|.
// re and im are rounded once more, eps |re| + eps |im|. bound is 1.01 times the sum (the
// second-order terms, and the bound's own roundings).
#define QFCDF_FOUR(x) {x, x, x, x}
static const TermConstants term_constants = {
    QFCDF_FOUR(1.0), QFCDF_FOUR(2.0), QFCDF_FOUR(0.5), QFCDF_FOUR(-0.5),
    QFCDF_FOUR(half_pi), QFCDF_FOUR(-half_pi),
    QFCDF_FOUR(1.42 * 2.02 * eps),  // the terms' inputs
    QFCDF_FOUR(3.03 * eps), QFCDF_FOUR(12.0 * eps * eps), QFCDF_FOUR(2.02 * eps),  // formation
    QFCDF_FOUR(2.02 * eps), QFCDF_FOUR(6.5 * eps), QFCDF_FOUR(14.0 * eps)};  // |log|, |arg|, v_j
#undef QFCDF_FOUR

// The strands' sums start at zero; only strand 0 (read even where m = 0, a normal term alone)
// and strands 1 ... min(m, 4) - 1 are ever written or read (rest_terms, single_term and the
// combination below), so only they are cleared: clearing the whole of StrandSums takes a
// string store, a fair part of a node of one term.
static inline void clear_strands(StrandSums& sums, std::int64_t used)
{
    for (std::int64_t l = 0; l < strands; ++l) {
        if (l == 0 || l < used) {
            sums.re[l] = 0.0;
            sums.re_error[l] = 0.0;
            sums.im[l] = 0.0;
            sums.im_error[l] = 0.0;
            sums.slope_re[l] = 0.0;
            sums.slope_im[l] = 0.0;
            sums.rounding[l] = 0.0;
        }
    }
}

static inline PointCoefficients point_coefficients(const TailLaw& law, const Hyperbola& contour)
{
    const double mu = contour.mu;
    const double c = contour.vertex.c;
    return PointCoefficients{{law.s * law.s * c * mu, -(law.y * mu), -(law.y_low * mu)},
                             0.5 * (law.s * mu) * (law.s * mu)};
}

// What the terms need of the node at phi (node_exponent's bound states the weights).
static inline NodeWeights node_weights(const TailLaw& law, double phi_re, double phi_im)
{
    const double n = static_cast<double>((law.m + strands - 1) / strands);
    NodeWeights node;
    node.phi_re = phi_re;
    node.phi_im = phi_im;
    node.displacement = 1.42 * (7.3 * eps * std::fabs(phi_re) + 4.4 * eps * std::fabs(phi_im));
    node.size_weight = ((n + 4.0) * (n + 4.0) + 45.0) * eps * eps;
    node.slope_weight = (n + 26.0) * eps * node.displacement;
    node.constants = &term_constants;
    return node;
}

void node_exponent(const TailLaw& law, const Hyperbola& contour, double phi_re, double phi_im,
                   std::int32_t wide, double& re, double& im, double& bound)
{
    const NodeWeights node = node_weights(law, phi_re, phi_im);
    const std::int64_t used = law.m < strands ? law.m : strands;
    StrandSums sums;
    clear_strands(sums, used);
    if (law.m == 1) {
        single_term(law, node, 0, 0, sums);  // rest_terms's one term
    } else if (law.m < strands) {
        rest_terms(law, node, sums);  // no whole block: the same on both paths
    } else if (wide != 0) {
        strand_sums_avx2(law, node, sums);
    } else {
        strand_sums_sse2(law, node, sums);
    }
    // The sums after the strands, as for nodes side by side, this node the only lane (strand
    // 0 even where m = 0: the lanes start from it).
    StrandSums by_strand[strands];
    for (std::int64_t r = 0; r < (used > 0 ? used : 1); ++r) {
        by_strand[r].re[0] = sums.re[r];
        by_strand[r].re_error[0] = sums.re_error[r];
        by_strand[r].im[0] = sums.im[r];
        by_strand[r].im_error[0] = sums.im_error[r];
        by_strand[r].slope_re[0] = sums.slope_re[r];
        by_strand[r].slope_im[0] = sums.slope_im[r];
        by_strand[r].rounding[0] = sums.rounding[r];
    }
    NodeLanes lane;
    lane.phi_re[0] = node.phi_re;
    lane.phi_im[0] = node.phi_im;
    lane.size_weight[0] = node.size_weight;
    lane.slope_weight[0] = node.slope_weight;
    lane.displacement[0] = node.displacement;
    lane.constants = &term_constants;
    exponent_at_one_node(lane, by_strand, used, point_coefficients(law, contour), &re, &im,
                         &bound);
}

void node_exponents(const TailLaw& law, const Hyperbola& contour, const double* phi_re,
                    const double* phi_im, int count, std::int32_t wide, double* re, double* im,
                    double* bound)
{
    const std::int64_t rest = law.m % strands;
    if (rest == 0) {
        for (int l = 0; l < count; ++l) {
            node_exponent(law, contour, phi_re[l], phi_im[l], wide, re[l], im[l], bound[l]);
        }
        return;
    }
    // The whole blocks node by node, then the rest and the sums after the strands side by
    // side, four nodes at a time (the lanes past count at the last node, their results
    // unused): strand r of node l at index l of by_strand[r].
    const std::int64_t used = law.m < strands ? law.m : strands;
    NodeLanes lanes;
    StrandSums by_strand[strands];
    for (int l = 0; l < strands; ++l) {
        const int from = l < count ? l : count - 1;
        const NodeWeights node = node_weights(law, phi_re[from], phi_im[from]);
        lanes.phi_re[l] = node.phi_re;
        lanes.phi_im[l] = node.phi_im;
        lanes.size_weight[l] = node.size_weight;
        lanes.slope_weight[l] = node.slope_weight;
        lanes.displacement[l] = node.displacement;
        StrandSums sums;
        clear_strands(sums, used);
        if (law.m >= strands && l < count) {
            if (wide != 0) {
                whole_block_sums_avx2(law, node, sums);
            } else {
                whole_block_sums_sse2(law, node, sums);
            }
        }
        for (std::int64_t r = 0; r < used; ++r) {
            by_strand[r].re[l] = sums.re[r];
            by_strand[r].re_error[l] = sums.re_error[r];
            by_strand[r].im[l] = sums.im[r];
            by_strand[r].im_error[l] = sums.im_error[r];
            by_strand[r].slope_re[l] = sums.slope_re[r];
            by_strand[r].slope_im[l] = sums.slope_im[r];
            by_strand[r].rounding[l] = sums.rounding[r];
        }
    }
    lanes.constants = &term_constants;
    const PointCoefficients point = point_coefficients(law, contour);
    double re_lanes[strands], im_lanes[strands], bound_lanes[strands];
    if (wide != 0) {
        terms_at_nodes_avx2(law, lanes, by_strand);
        exponents_at_nodes_avx2(lanes, by_strand, used, point, re_lanes, im_lanes, bound_lanes);
    } else {
        terms_at_nodes_sse2(law, lanes, by_strand);
        exponents_at_nodes_sse2(lanes, by_strand, used, point, re_lanes, im_lanes, bound_lanes);
    }
    for (int l = 0; l < count; ++l) {
        re[l] = re_lanes[l];
        im[l] = im_lanes[l];
        bound[l] = bound_lanes[l];
    }
}

// Re D alone, for the nodes of the strip's lines, which need |F| and no bound (their sums are
// an estimate, hyperbola.cpp): node_exponent's operations on the real parts, in its order, so
// the same bits as its re; no arctangent, slope or rounding bound.
double node_exponent_real(const TailLaw& law, const Hyperbola& contour, double phi_re,
                          double phi_im, std::int32_t wide)
{
    NodeWeights node;
    node.phi_re = phi_re;
    node.phi_im = phi_im;
    node.size_weight = 0.0;
    node.slope_weight = 0.0;
    node.displacement = 0.0;
    node.constants = &term_constants;
    const std::int64_t used = law.m < strands ? law.m : strands;
    StrandSums sums;  // only its re and re_error are written and read, as in clear_strands
    for (std::int64_t l = 0; l < strands; ++l) {
        if (l == 0 || l < used) {
            sums.re[l] = 0.0;
            sums.re_error[l] = 0.0;
        }
    }
    if (law.m == 1) {
        single_real_term(law, node, 0, 0, sums);
    } else if (law.m < strands) {
        rest_real_terms(law, node, sums);
    } else if (wide != 0) {
        strand_real_sums_avx2(law, node, sums);
    } else {
        strand_real_sums_sse2(law, node, sums);
    }
    double re_sum = sums.re[0], re_error = sums.re_error[0];
    for (std::int64_t l = 1; l < used; ++l) {
        double s, e;
        two_sum(re_sum, sums.re[l], s, e);
        re_sum = s;
        re_error = (re_error + e) + sums.re_error[l];
    }
    const PointCoefficients point = point_coefficients(law, contour);
    const double* const linear = point.linear;
    const double quadratic = point.quadratic;
    const double re_terms[4] = {linear[0] * phi_re, linear[1] * phi_re, linear[2] * phi_re,
                                quadratic * ((phi_re - phi_im) * (phi_re + phi_im))};
    const double coefficients[4] = {linear[0], linear[1], linear[2], quadratic};
    for (int i = 0; i < 4; ++i) {
        if (coefficients[i] == 0.0) {
            continue;
        }
        double s, e;
        two_sum(re_sum, re_terms[i], s, e);
        re_sum = s;
        re_error = re_error + e;
    }
    return re_sum + re_error;
}

}  // namespace gchi2
}  // namespace qfcdf
