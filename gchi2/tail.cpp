// The upper tail P(Q > y) by the trapezoidal rule on the hyperbola.
#include <cmath>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "common/squareroot.h"
#include "elementary.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

namespace {

// One node: Im F(u) and |F(u)| for
//   F(u) = exp(D(u)) phi'(u) / (1 + q phi(u)),   q = mu / c
// (the integrand of the tail's integral divided by q, which goes into its log scale, so that
// F stays of order 1 however far c is from the pole, as it is for y far beyond the weights),
// from e^u - 1 accurate relative to itself and e = e^u, both of one evaluation
// (EXPONENTIALMINUS1, u >= 0), within 1.018 eps and 1.00005 eps of themselves. To first
// order in eps: 1/e within 2.00005 eps; 1 + 1/e, in [1, 2] where a rounding is off by eps
// at most, within (2.00005/e + 1) eps / (1 + 1/e) <= 1.50003 eps; so sinh u = (e^u - 1)
// (1 + 1/e)/2 within 1.018 + 1.50003 + 1 <= 3.52 eps, cosh u - 1 = (e^u - 1)^2 / (2e) within
// 2 (1.018) + 1 + 2.00005 + 1 <= 6.04 eps, and cosh u = (e + 1/e)/2 within 2.01 eps (e's
// error enters e + 1/e as tanh u of itself, the rounding of 1/e as 1/(e^2 + 1) = (1 - tanh
// u)/2 of its own, eps for the sum): below the 3.9, 6.8 and 2.1 eps the steps after take,
// so that phi is within 7.3 eps of its real part and 4.4 eps of its imaginary part, as
// node_exponent takes it, and phi' within 4.4 and 2.6 eps of its parts. rounding bounds
// |Im F computed - Im F| / |F|:
//   - D within bound (node_exponent); EXPONENTIAL within 1.014 eps, SINECOSINE (the bits of
//     SINE and COSINE) within eps;
//   - g = phi' / (1 + q phi): q = mu / c within 2 eps (c within 1.5 eps, a vertex near R),
//     the same q in the log scale, so that F is that of a pole displaced by 2 eps c; the
//     denominator within (2 eps + 7.8 eps |q Re phi| + eps/2 |its real part| + 4.9 eps
//     |q Im phi|) / |1 + q phi| of itself, phi' within 4.4 eps, and 6 eps for the quotient's
//     own roundings: g within 1.42 (4.4 eps + the denominator's) + 6 eps;
//   - the products and the sum of Im F: 2.5 eps.
struct Node {
    double im;
    double size;
    double rounding;
};

// The node from its point, exp(Re D) as size, sin and cos of Im D, and D's bound.
Node node_from(const ContourPoint& point, double q, double size, double sine, double cosine,
               double bound)
{
    const double phi_re = point.phi_re, phi_im = point.phi_im;
    const double dphi_re = point.dphi_re, dphi_im = point.dphi_im;

    // g = phi' / (1 + q phi).
    const double q_re = q * phi_re, q_im = q * phi_im;
    const double den_re = 1.0 + q_re;
    const double den_im = q_im;
    const double inverse = 1.0 / (den_re * den_re + den_im * den_im);
    const double g_re = (dphi_re * den_re + dphi_im * den_im) * inverse;
    const double g_im = (dphi_im * den_re - dphi_re * den_im) * inverse;
    const double den_error = (2.0 * eps + 7.8 * eps * std::fabs(q_re) +
                              0.5 * eps * std::fabs(den_re) + 4.9 * eps * std::fabs(q_im)) *
                             (std::fabs(den_re) + std::fabs(den_im)) * inverse;

    Node n;
    n.im = size * (sine * g_re + cosine * g_im);
    n.size = size * (std::fabs(g_re) + std::fabs(g_im));
    n.rounding = 1.01 * bound + 1.014 * eps + eps +
                 1.42 * (4.4 * eps + den_error) + 6.0 * eps + 2.5 * eps;
    return n;
}

// The nodes at u[0 .. count - 1], count <= 4, evaluated side by side, each with the bits it
// has alone: their exponents by node_exponents (the terms after the last whole block of four
// at the four nodes at once), their elementary functions by math/'s lanes.
void nodes_at(const TailLaw& law, const Hyperbola& contour, double q, const double* u,
              int count, std::int32_t wide, Node* nodes)
{
    // The elementary functions of the four side by side, the bits of the scalar routines
    // (EXPONENTIALMINUS1, EXPONENTIAL, SINECOSINE: math/'s lanes), the lanes past count at
    // the last node.
    auto lanes_of = [wide](void (*quad)(double*, double*, const double*),
                           void (*pair)(double*, double*, const double*), double* a, double* b,
                           const double* x) {
        if (wide != 0) {
            quad(a, b, x);
        } else {
            pair(a, b, x);
            pair(a + 2, b + 2, x + 2);
        }
    };
    double points_u[4], e_minus_1[4], e[4];
    for (int l = 0; l < 4; ++l) {
        points_u[l] = u[l < count ? l : count - 1];
    }
    lanes_of(EXPONENTIALMINUS1SAVX2, EXPONENTIALMINUS1SSSE2, e_minus_1, e, points_u);
    ContourPoint points[4];
    double phi_re[4], phi_im[4], re[4], im[4], bound[4];
    for (int l = 0; l < 4; ++l) {
        points[l] = contour_point(e_minus_1[l], e[l], contour.direction * contour.sin_alpha,
                                  contour.cos_alpha);
        phi_re[l] = points[l].phi_re;
        phi_im[l] = points[l].phi_im;
    }
    node_exponents(law, contour, phi_re, phi_im, count, wide, re, im, bound);
    for (int l = count; l < 4; ++l) {
        re[l] = re[count - 1];
        im[l] = im[count - 1];
    }
    double size[4], sine[4], cosine[4];
    if (wide != 0) {
        EXPONENTIALSAVX2(size, re);
    } else {
        EXPONENTIALSSSE2(size, re);
        EXPONENTIALSSSE2(size + 2, re + 2);
    }
    lanes_of(SINECOSINESAVX2, SINECOSINESSSE2, sine, cosine, im);
    for (int l = 0; l < count; ++l) {
        nodes[l] = node_from(points[l], q, size[l], sine[l], cosine[l], bound[l]);
    }
}

Node node(const TailLaw& law, const Hyperbola& contour, double q, double u, std::int32_t wide)
{
    Node n;
    nodes_at(law, contour, q, &u, 1, wide, &n);
    return n;
}

// Sum and error: a sum of nodes' Im F in double-double (its errors added in a double) and
// of their |F| and rounding |F|.
struct Sums {
    double hi = 0.0, lo = 0.0;
    double size = 0.0, rounding = 0.0;
    double count = 0.0;
    void add(const Node& n, double weight)
    {
        double s, e;
        two_sum(hi, weight * n.im, s, e);
        hi = s;
        lo = lo + e;
        size = size + weight * n.size;
        rounding = rounding + weight * n.size * n.rounding;
        count = count + 1.0;
    }
};

}  // namespace

// P(Q > y) = (1/pi) Int_0^Inf Im F(u) du exp(E + log q), E = K(c) - c y, q = mu / c (node()):
// the log scale E + log q is kept as a double-double, its low part (E's and the rounding of
// the sum) left to the callers. By the trapezoidal rule
//   T_h = h [ Im F(0) / 2 + sum_{n >= 1} Im F(n h) ],
// first at the step h of the hyperbola (the first pass also finds where the sum ends: at the
// first node u > 1 after which two consecutive nodes have |F| times the tail estimate below
// 10^-3 goal |T| each, or after 32768 nodes or at u = 300),
// then at h/2, h/4, h/8 on the same range as far as needed, each rule adding the midpoints of
// the one before. h has 30 significant bits (choose_hyperbola), so that every node n h / 2^l
// is exact.
//
// The discretisation, on a steep family's strip: bounded from the strip (strip_bound,
// hyperbola.cpp), given the masses of |F| along two lines inside it (strip_mass, an
// estimate), which do not depend on h, so that the bound at h / 2^l needs no new line: the
// rules stop at the first level whose bound, with the rounding and truncation bounds, meets
// goal, or whose bound is below the rounding bound. The masses' estimate is held to its word
// twice: by the tests on the references (err must bound every error made), and at run time,
// where a finer rule is taken (the bound missing the goal), by the difference of the two
// rules, which must lie within the two bounds and their roundings, or the bound is dropped.
// On the flat family (whose lines pass close to the branch points ahead, where |F| has
// narrow peaks that coarse sums along the lines miss), or where the lines' nodes do not fall:
// the error of T_{h/2} is about the square (relative to T) of that of T_h, so
// |T_{h/2} - T_h| bounds it with a wide margin wherever the rule has begun to converge (an
// estimate, not a proof; the tests hold it to its word); those rules stop at the first whose
// estimate, with the rounding and truncation bounds, meets goal, or whose estimate no longer
// falls (the arithmetic's limit) or is below the rounding bound (a finer rule would not
// help).
//
// Rounding (proven): each node's Im F is within rounding |F| (node()); the double-double sum
// of n nodes is within (n eps)^2 sum |F| of theirs, its last rounding, the product by the
// step and the division by pi (pi rounded within eps/4) within 1.5 eps of the result; the
// sums of |F| and of rounding |F| (positive) are taken 1.01 times. The log scale E + log q
// carries E's error bound and LOGARITHM's 0.509 ulp of log q (scale_error, in absolute terms,
// which the callers turn into a relative error of exp(E + log q) or add to log P).
// Truncation (an estimate): past the end the integrand decays at least geometrically, at the
// ratio rho of its last two nodes or faster
// (|F| falls like |z|^(-sum k_j / 2) times exp(-y Re z), |z| like e^u: slowly, rho near 1, for
// a law of few degrees of freedom near its centre, where y Re z stays small far out), so that
// the nodes past it add at most h |F| rho / (1 - rho); the truncation is twice that (and at
// least 2 h |F|).
namespace {

// One attempt on one hyperbola: the tail as TailValue, the cancellation h sum |F| / |T| of
// its rule (how much its rounding is magnified), and whether the estimates (the rules'
// difference and the truncation) outweigh the proven parts of the error. A contour along
// which the integrand swells far beyond its size at the vertex (h sum |F| above 2^20 |F(0)|)
// is no ground for the estimates: such an attempt's error is taken as infinite.
struct Attempt {
    TailValue value;
    double cancellation;
    bool estimated;
};

Attempt integrate(const TailLaw& law, const Hyperbola& contour, double E, double E_low,
                  double E_bound, double goal, std::int64_t budget, std::int32_t wide)
{
    prepare_terms(law, contour);
    const double q = contour.mu / contour.vertex.c;
    double log_q, log_scale, log_scale_low;
    LOGARITHM(&log_q, &q);
    two_sum(E, log_q, log_scale, log_scale_low);
    log_scale_low = log_scale_low + E_low;
    const double scale_bound = E_bound + 0.509 * ulp_of(log_q) + eps * std::fabs(log_scale_low);

    const double h = contour.step;
    // At most budget nodes in all (the first rule, the lines and the finer rules).
    const std::int64_t most = budget - 1;

    // The first rule, and the end of the range. The tail estimate of a node of size f after
    // one of size f_before, sum_{n > last} |F(n h)| / |F(last h)| = max(1, rho / (1 - rho)),
    // rho = f / f_before (+Inf for rho >= 1), is at least 1, so that only a node with
    // f <= 10^-3 goal |T| can end the range: it is formed for those and for the last node.
    auto tail_after = [](double size, double size_before) {
        const double ratio = size_before > 0.0 ? size / size_before : 0.0;
        const double tail_ratio = ratio < 1.0 ? ratio / (1.0 - ratio) : HUGE_VAL;
        return tail_ratio < 1.0 ? 1.0 : tail_ratio;
    };
    Sums sums;
    const Node first = node(law, contour, q, 0.0, wide);
    sums.add(first, 0.5);
    std::int64_t last = 0;
    double last_size = first.size, size_before = first.size;
    int small = 0;
    // The nodes four at a time (nodes_at), those after the end unused (and not counted).
    Node batch[4];
    int filled = 0, taken = 0;
    for (std::int64_t n = 1; n <= most; ++n) {
        const double u = static_cast<double>(n) * h;
        if (u > 300.0) {
            break;  // |u_j phi| below 2^500, so that the squares of node_exponent stay finite
        }
        if (taken == filled) {
            double points[4];
            filled = 0;
            for (std::int64_t i = n; filled < 4 && i <= most; ++i) {
                const double next = static_cast<double>(i) * h;
                if (next > 300.0) {
                    break;
                }
                points[filled++] = next;
            }
            nodes_at(law, contour, q, points, filled, wide, batch);
            taken = 0;
        }
        const Node f = batch[taken++];
        sums.add(f, 1.0);
        size_before = last_size;
        last = n;
        last_size = f.size;
        const double small_size = 1e-3 * goal * std::fabs(sums.hi);
        if (u > 1.0 && f.size <= small_size &&
            f.size * tail_after(f.size, size_before) <= small_size) {
            if (++small == 2) {
                break;
            }
        } else {
            small = 0;
        }
    }
    const double end = static_cast<double>(last) * h;
    const double tail = last > 0 ? tail_after(last_size, size_before) : HUGE_VAL;
    const double truncation = 2.0 * h * last_size * tail;

    // The bound from the strip, on a steep family's strip (hyperbola.cpp).
    std::int64_t line_nodes = 0;
    double mass = HUGE_VAL;
    bool use_lines = !contour.flat;
    if (use_lines) {
        mass = strip_mass(law, contour, q, end, budget - static_cast<std::int64_t>(sums.count),
                          line_nodes, wide);
    }

    double step = h;
    double rule = h * (sums.hi + sums.lo);
    double previous = 0.0;
    double previous_bound = HUGE_VAL, previous_rounding = 0.0;
    double estimate = HUGE_VAL;
    double error = HUGE_VAL;
    bool estimated = true;
    for (int level = 0; level <= 3; ++level) {
        if (level > 0) {
            // the midpoints of level l: the last (2^(l-1)) odd multiples of h / 2^l
            const std::int64_t midpoints = last << (level - 1);
            if (static_cast<std::int64_t>(sums.count) + line_nodes + midpoints > budget) {
                break;  // the rule as it stands, its error as it is
            }
            step = 0.5 * step;
            double u = step;
            while (u <= end) {
                double points[4];
                int count = 0;
                while (count < 4 && u <= end) {
                    points[count++] = u;
                    u = u + 2.0 * step;
                }
                Node batch_nodes[4];
                nodes_at(law, contour, q, points, count, wide, batch_nodes);
                for (int i = 0; i < count; ++i) {
                    sums.add(batch_nodes[i], 1.0);
                }
            }
            previous = rule;
            rule = step * (sums.hi + sums.lo);
        }
        const double n = sums.count;
        const double rounding = 1.01 * step * (sums.rounding + n * n * eps * eps * sums.size) +
                                1.5 * eps * std::fabs(rule);
        const double scale_part = 1.01 * scale_bound * std::fabs(rule);
        const double difference = level > 0 ? std::fabs(rule - previous) : HUGE_VAL;
        const double bound = checked_strip_bound(contour, mass, step, level, difference,
                                                 previous_bound, previous_rounding, rounding);
        const double discretisation = bound < HUGE_VAL ? bound : difference;
        error = discretisation + rounding + truncation;
        estimated = discretisation + truncation > rounding + scale_part;
        if (error + scale_part <= goal * std::fabs(rule)) {
            break;
        }
        if (bound < HUGE_VAL) {
            if (bound <= rounding + scale_part) {
                break;  // a finer rule would not help
            }
        } else if (level > 0 &&
                   (!(difference < 0.5 * estimate) || difference <= rounding + scale_part)) {
            break;
        }
        if (level > 0) {
            estimate = difference;
        }
        previous_bound = bound;
        previous_rounding = rounding;
    }

    Attempt attempt;
    attempt.value.log_scale = log_scale;
    attempt.value.log_scale_low = log_scale_low;
    attempt.value.value = rule / pi;
    attempt.value.error = error / pi;
    attempt.value.scale_error = 1.01 * scale_bound;
    attempt.value.nodes = static_cast<std::int64_t>(sums.count) + line_nodes;
    attempt.cancellation = step * sums.size / std::fabs(rule);
    attempt.estimated = estimated;
    if (!(step * sums.size <= 0x1p20 * first.size)) {
        attempt.value.error = HUGE_VAL;
        attempt.estimated = true;
    }
    return attempt;
}

// Whether an attempt meets goal: its error relative to its value and its scale's error.
bool meets(const TailValue& t, double goal)
{
    return t.error + t.scale_error * std::fabs(t.value) <= goal * std::fabs(t.value);
}

}  // namespace

// The arms of the first hyperbola, or those of the hyperbolas of its strip, may pass close to
// many degrees of freedom ahead, where the integrand grows along them before exp(-z y) ends
// it: the rule then cancels (h sum |F| far above |T|) and its rounding with it, or fails to
// converge. An attempt that misses the goal with a cancellation above 4, or with its error
// mostly estimated, is tried again on arms nearer the vertical line, along which no factor
// grows: at
// alpha = min(0.2, 1 / sqrt(D)) from it, D the degrees of freedom (k_j + lambda_j)/2 on the
// arms' side (the growth on the strip's edge, about D (-log cos 2 alpha), then near 2), and
// once more at half that alpha; the best attempt is kept.
TailValue upper_tail(const TailLaw& law, const Vertex& vertex, double curvature, double E,
                     double E_low, double E_bound, double reltol, bool log_form,
                     std::int64_t budget, std::int32_t wide)
{
    // P <= exp(E) (Chernoff's bound, E being K - c y at c > 0), so |log P| >= -E; but the
    // value itself within 2^-10, so that its log is meaningful.
    double goal = reltol;
    if (log_form && -E > 1.0) {
        goal = 0.5 * reltol * -E;
        if (goal > 0x1p-10) {
            goal = 0x1p-10;
        }
    }

    // No rule does better than binary64 does: a goal below 2^-60 (a reltol of 0, which
    // leaves the tolerance to AbsTol) is taken as 2^-60, so that the step stays finite.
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
    Attempt best = integrate(law, contour, E, E_low, E_bound, goal, budget, wide);
    if (meets(best.value, goal) || !(best.cancellation > 4.0 || best.estimated)) {
        return best.value;
    }
    double dof = 0.0;
    for (std::int64_t j = 0; j < law.m; ++j) {
        if (law.w[j] * contour.direction > 0.0) {
            dof = dof + law.half_k[j] + law.half_lambda[j];
        }
    }
    double alpha = dof > 25.0 ? 1.0 / qfcdf::square_root(dof) : 0.2;
    std::int64_t nodes = best.value.nodes;
    for (int retry = 0; retry < 2 && budget - nodes >= 2; ++retry, alpha = 0.5 * alpha) {
        const Hyperbola steeper = choose_hyperbola(law, vertex, curvature, digits, alpha);
        const Attempt next = integrate(law, steeper, E, E_low, E_bound, goal, budget - nodes, wide);
        nodes = nodes + next.value.nodes;
        if (next.value.error / std::fabs(next.value.value) <
            best.value.error / std::fabs(best.value.value)) {
            best = next;
        }
        if (meets(best.value, goal) || !(next.cancellation > 4.0 || next.estimated)) {
            break;
        }
    }
    best.value.nodes = nodes;
    return best.value;
}

}  // namespace gchi2
}  // namespace qfcdf
