// The law at a vertex: distances to the branch points, K'(c), K''(c) and K(c) - c y.
#include "law.h"

#include <cmath>

#include "common/binary64.h"
#include "common/bits.h"
#include "common/doubledouble.h"
#include "elementary.h"

namespace qfcdf {
namespace gchi2 {

int exponent_of(double v)
{
    if (v == 0.0) {
        return 0;
    }
    const int biased = static_cast<int>((bits_of(v) >> 52) & 0x7FF);
    if (biased != 0) {
        return biased - 1023;
    }
    return exponent_of(v * 0x1p64) - 64;
}

double power_of_two(int n)
{
    return double_of(static_cast<std::uint64_t>(n + 1023) << 52);
}

int frame_exponent(int top, double y)
{
    if (y == 0.0) {
        return top;
    }
    const int distance = exponent_of(y) - top;
    if (distance > 200) {
        const int half = distance / 2;
        return top + distance - (half < 450 ? half : 450);
    }
    if (distance < -200) {
        return (top + exponent_of(y)) / 2;
    }
    return top;
}

Vertex vertex_at(const TailLaw& law, double c)
{
    return Vertex{c, law.R - c, false};
}

Vertex vertex_near(const TailLaw& law, double t)
{
    return Vertex{law.R - t, t, true};
}

// h_j = b_j - c. For a negative weight, b_j < 0 < c and the difference loses nothing. For a
// positive weight, b_j >= R: with c exact and at most R/2, b_j - c >= b_j / 2, one rounding;
// near R, b_j - c = (b_j - R) + t, where b_j - R = b_j (wmax - w_j) / wmax is formed with a
// relative error of a few units (wmax - w_j is exact when w_j >= wmax / 2, and exactly 0 for
// the largest weight, whose distance is t itself) and the sum adds two terms of one sign.
double branch_distance(const TailLaw& law, const Vertex& vertex, std::int64_t j)
{
    const double wj = law.w[j];
    if (wj > 0.0 && vertex.near) {
        return (law.wmax - wj) / law.wmax * law.b[j] + vertex.t;
    }
    return law.b[j] - vertex.c;
}

// 1 / g_j = b_j / h_j, g_j = 1 - 2 w_j c: directly when |2 w_j c| <= 1/2 (which holds for
// a weight too small for its branch point to be a double), from the distance otherwise.
static double inverse_g(const TailLaw& law, const Vertex& vertex, std::int64_t j, double h)
{
    const double wc = 2.0 * law.w[j] * vertex.c;
    if (wc <= 0.5 && wc >= -0.5) {
        return 1.0 / (1.0 - wc);
    }
    return law.b[j] / h;
}

// With h_j = b_j - c and w_j b_j = 1/2, each term's derivatives in terms of h_j:
//   K'(c)  = sum_j [ k_j/2 + (lambda_j/2) b_j / h_j ] / h_j + s^2 c,
//   K''(c) = sum_j [ k_j/2 + lambda_j b_j / h_j ] / h_j^2 + s^2.
void cumulant_derivatives(const TailLaw& law, const Vertex& vertex, double& slope,
                          double& curvature)
{
    const double s2 = law.s * law.s;
    double first = s2 * vertex.c;
    double second = s2;
    for (std::int64_t j = 0; j < law.m; ++j) {
        const double h = branch_distance(law, vertex, j);
        const double r = inverse_g(law, vertex, j, h);
        const double over_h = 1.0 / h;
        first = first + (law.half_k[j] + law.half_lambda[j] * r) * over_h;
        second = second + (law.half_k[j] + 2.0 * law.half_lambda[j] * r) * over_h * over_h;
    }
    slope = first - law.y;
    curvature = second;
}

// With z = c + s, 1 - 2 w_j z = g_j (1 - s/h_j) and lambda_j w_j [z / (1 - 2 w_j z) - c / g_j]
// = v_j r_j / (1 - r_j), r_j = s / h_j, v_j = (lambda_j / 2) b_j / h_j (as in exponent.cpp), so
//   D(s) = sum_j [ -(k_j/2) log(1 - r_j) + v_j r_j / (1 - r_j) ] + s_n^2 s (c + s/2) - s y,
// s_n the normal term's scale; 1 - r_j > 0 for every term while L < c + s < R.
double axis_exponent(const TailLaw& law, const Vertex& vertex, double s)
{
    double sum = law.s * law.s * s * (vertex.c + 0.5 * s) - s * law.y;
    for (std::int64_t j = 0; j < law.m; ++j) {
        const double h = branch_distance(law, vertex, j);
        const double r = s / h;
        const double minus_r = -r;
        double log_1mr;
        LOGARITHM1P(&log_1mr, &minus_r);
        const double v = law.half_lambda[j] * inverse_g(law, vertex, j, h);
        sum = sum - law.half_k[j] * log_1mr + v * (r / (1.0 - r));
    }
    return sum;
}

// The vertex exactly, as a double-double c_hi + c_lo. Where c is exact, (c, 0). Near R the
// vertex is c = R* - t, R* = 1/(2 wmax) the exact branch point of the largest weight, of which
// law.R is the rounding (so that 1 - 2 wmax c = 2 wmax t however small t is, and each distance
// b_j - c of branch_distance is that of the exact b_j to within its few units of roundoff):
// R* = R + r, r = (1 - 2 wmax R) / (2 wmax), where TwoProduct(2 wmax, R) = p + e gives
// 1 - 2 wmax R = (1 - p) - e, 1 - p exact (p is within 2 eps of 1); then c = (R - t) + r.
// |r| <= eps R is formed to within 2 eps |r| and the last sum to eps (|r| + eps R), so
// c_hi + c_lo is within 4 eps^2 R <= 8 eps^2 c of c (c >= R/2 near R).
void exact_vertex(const TailLaw& law, const Vertex& vertex, double& hi, double& lo)
{
    if (!vertex.near) {
        hi = vertex.c;
        lo = 0.0;
        return;
    }
    double p, e;
    two_product(2.0 * law.wmax, law.R, p, e);
    const double r = ((1.0 - p) - e) / (2.0 * law.wmax);
    double s, f;
    two_sum(law.R, -vertex.t, s, f);
    fast_two_sum(s, f + r, hi, lo);
}

// n / d as a double-double for a double-double n = n_hi + n_lo (|n_lo| <= eps |n_hi|) and a
// double d: q = fl(n_hi / d), TwoProduct(q, d) = P + E, the remainder (n_hi - P) - E + n_lo
// (n_hi - P exact, P being within an ulp of n_hi) divided by d: within 4 eps^2 |n / d|.
static void divide(double n_hi, double n_lo, double d, double& hi, double& lo)
{
    const double q = n_hi / d;
    double P, E;
    two_product(q, d, P, E);
    const double remainder = ((n_hi - P) - E) + n_lo;
    fast_two_sum(q, remainder / d, hi, lo);
}

// The factor g_j = 1 - 2 w_j c of term j at the vertex, as the double-double a = a_hi + a_lo of
// a_j = g_j - 1 = -2 w_j c where |a_j| <= 1/2 (log_1p true), else as g_hi + g_lo. Either is
// within 16 eps^2 of itself, plus 2^-1068 where a product falls below 2^-969 (TwoProduct is
// exact above):
//   near R, for w_j > 0: with T = 2 w_j t exactly (TwoProduct), a_j = T - w_j / wmax and
//     g_j = (wmax - w_j) / wmax + T (wmax - w_j exactly by TwoSum), each quotient by divide;
//     both terms of g_j are >= 0, the first 0 for the largest weight;
//   otherwise, with TwoProduct(2 w_j, c_hi) = p + e and q = 2 w_j c_lo (|q| <= 8 eps^2 |p|):
//     a_j = -(p + e + q), g_j = (1 - p) - (e + q), 1 - p by TwoSum. No cancellation: where
//     |a_j| > 1/2, w_j < 0 (w_j > 0 would need c > R/2, a vertex near R) and g_j > 1 + |p|/2.
// 2 w_j c is scale-free, about k w_j / y: for y within 2^-900 of 0 relative to the weights it
// may exceed the range of TwoProduct or of a double (huge), and g_j is taken apart instead.
struct Factor {
    bool log_1p;
    bool huge;  // 2 |w_j| c > 2^900 (w_j < 0): neither formed, g_j = 2 |w_j| c (1 + x) instead
    double hi, lo;
};

static Factor factor_at_vertex(const TailLaw& law, const Vertex& vertex, double c_hi,
                               double c_lo, std::int64_t j)
{
    const double w2 = 2.0 * law.w[j];
    Factor f;
    f.log_1p = w2 * vertex.c <= 0.5 && w2 * vertex.c >= -0.5;
    f.huge = !(w2 * vertex.c >= -0x1p900);
    if (f.huge) {
        f.hi = 0.0;
        f.lo = 0.0;
        return f;
    }
    if (vertex.near && law.w[j] > 0.0) {
        double T, T_low;
        two_product(w2, vertex.t, T, T_low);
        double q_hi, q_lo;
        if (f.log_1p) {
            divide(law.w[j], 0.0, law.wmax, q_hi, q_lo);
            q_hi = -q_hi;
            q_lo = -q_lo;
        } else {
            double n_hi, n_lo;
            two_sum(law.wmax, -law.w[j], n_hi, n_lo);
            divide(n_hi, n_lo, law.wmax, q_hi, q_lo);
        }
        double s, e;
        two_sum(q_hi, T, s, e);
        two_sum(s, e + (q_lo + T_low), f.hi, f.lo);
        return f;
    }
    double p, e;
    two_product(w2, c_hi, p, e);
    const double low = e + w2 * c_lo;
    if (f.log_1p) {
        fast_two_sum(-p, -low, f.hi, f.lo);
    } else {
        double s, r;
        two_sum(1.0, -p, s, r);
        two_sum(s, r - low, f.hi, f.lo);
    }
    return f;
}

// g_j = g_hi + g_lo (from factor_at_vertex) gives h_j = g_j / (2 w_j) = g_hi / (2 w_j) +
// g_lo / (2 w_j) within eps/2 + 20 eps^2 and 1 / g_j = (1 / g_hi) (1 - g_lo / g_hi) within
// eps + 20 eps^2. Where 2 |w_j| c > 2^900, h_j = (b_j - c_hi) - c_lo within eps (b_j, below
// 2^-900 c, but for its rounding) and 1 / g_j = x / (1 + x), x = |b_j| / c, within 1.5 eps.
void term_at_vertex(const TailLaw& law, const Vertex& vertex, double c_hi, double c_lo,
                    std::int64_t j, double& h, double& inverse_g)
{
    const Factor f = factor_at_vertex(law, vertex, c_hi, c_lo, j);
    if (f.huge) {
        h = (law.b[j] - c_hi) - c_lo;
        const double x = -law.b[j] / c_hi;
        inverse_g = x / (1.0 + x);
        return;
    }
    const double w2 = 2.0 * law.w[j];
    if (w2 == 0.0) {
        // A weight that the scale took below the smallest double, 2^-1074 of a frame whose
        // largest weight is near 1 (or y shares the distance, and then |c y| ~ |log P|
        // exceeds 2^400): with k_j and lambda_j at most 1e280 (2^931) its term moves K(c)
        // by at most its mean times c, (k_j + lambda_j) 2^-1074 c, below 2^-140 c: nothing
        // beside c y. Taken as 0: its branch point infinitely far, g_j = 1, the term 0.
        h = HUGE_VAL;
        inverse_g = 1.0;
        return;
    }
    double g_hi = f.hi, g_lo = f.lo;
    if (f.log_1p) {
        two_sum(1.0, f.hi, g_hi, g_lo);
        g_lo = g_lo + f.lo;
    }
    h = g_hi / w2 + g_lo / w2;
    const double inverse = 1.0 / g_hi;
    inverse_g = inverse - inverse * (g_lo / g_hi);
}

// E = K(c) - c y = sum_j [ -(k_j/2) log g_j + (lambda_j/2) (1 - g_j) / g_j ] + (s c)^2 / 2
// - c (y + y_low), since c / h_j = 2 w_j c / g_j, added in double-double in the order written
// (j ascending), every product exact (TwoProduct) or of a double-double, so that the roundings
// left are these:
//   - the logarithm: log g_j = log(g_hi) + g_lo / g_hi (|log1p(x) - x| <= x^2 for the
//     correction x, |x| <= eps), or log1p(a_hi) + a_lo / (1 + a_hi) (|1 + a_hi| >= 1/2,
//     |a_j| <= 1.24 |log g_j|), where LOGARITHM and LOGARITHM1P err by at most 0.509 ulp of
//     their value; with g_j's own 16 eps^2 (+ 2^-1068, relative to g_j >= 2^-1000) and the
//     corrections' roundings, k_j/2 times the log errs by at most
//       (k_j/2) [0.509 ulp(log) + 48 eps^2 (1 + |log|) + 2^-1066 / g_j] + 2^-1060,
//     the last for the products that fall below 2^-969 and the subnormal logs;
//   - the non-central part: (1 - g_j) / g_j = -a_j / g_j by divide, the correction for g_lo
//     and the product by lambda_j/2: within 44 eps^2 of itself;
//   - the vertex c_hi + c_lo (8 eps^2 c near R): within the factors' 16 eps^2, and 16 eps^2 of
//     c y and of (s c)^2 / 2;
//   - the double-double sum: each TwoSum is exact, and their n errors, each at most eps of
//     the magnitudes added, are added in a double to within (n eps)^2 of the magnitudes.
// bound is 1.01 times the sum of these (the 1.01 for the products of small relative errors):
// 0.51 to 1.02 eps of the logarithms' part of E.
void vertex_exponent(const TailLaw& law, const Vertex& vertex, double& hi, double& lo,
                     double& bound)
{
    double c_hi, c_lo;
    exact_vertex(law, vertex, c_hi, c_lo);
    double sum = 0.0, error = 0.0, magnitude = 0.0, log_rounding = 0.0, added = 0.0;
    auto add = [&](double term) {
        double s, e;
        two_sum(sum, term, s, e);
        sum = s;
        error = error + e;
        magnitude = magnitude + std::fabs(term);
        added = added + 1.0;
    };
    for (std::int64_t j = 0; j < law.m; ++j) {
        const Factor f = factor_at_vertex(law, vertex, c_hi, c_lo, j);
        double log_hi, log_lo, g_hi, g_lo, a_hi, a_lo;
        if (f.huge) {
            // g_j = |2 w_j| c (1 + x), x = |b_j| / c < 2^-900: log g_j = log|2 w_j| + log c_hi
            // + c_lo / c_hi + x, and (1 - g_j) / g_j = -1 + x to within x^2.
            const double w2 = -2.0 * law.w[j];
            double log_w2;
            LOGARITHM(&log_w2, &w2);
            LOGARITHM(&log_hi, &c_hi);
            const double x = -law.b[j] / c_hi;
            const double hk = law.half_k[j];
            if (hk != 0.0) {
                double p, e, q, r;
                two_product(hk, log_w2, p, e);
                two_product(hk, log_hi, q, r);
                add(-p);
                add(-q);
                add(-(e + r + hk * (c_lo / c_hi + x)));
                log_rounding = log_rounding +
                               hk * (0.509 * (ulp_of(log_w2) + ulp_of(log_hi)) +
                                     48.0 * eps * eps) + 0x1p-1060;
            }
            const double hl = law.half_lambda[j];
            add(-hl);
            add(hl * x);
            continue;
        }
        if (f.log_1p) {
            a_hi = f.hi;
            a_lo = f.lo;
            two_sum(1.0, a_hi, g_hi, g_lo);
            g_lo = g_lo + a_lo;
            LOGARITHM1P(&log_hi, &a_hi);
            log_lo = a_lo / (1.0 + a_hi);
        } else {
            g_hi = f.hi;
            g_lo = f.lo;
            two_sum(g_hi, -1.0, a_hi, a_lo);
            a_lo = a_lo + g_lo;
            LOGARITHM(&log_hi, &g_hi);
            log_lo = g_lo / g_hi;
        }
        const double hk = law.half_k[j];
        if (hk != 0.0) {
            double p, e;
            two_product(hk, log_hi, p, e);
            add(-p);
            add(-(e + hk * log_lo));
            const double size = std::fabs(log_hi);
            log_rounding = log_rounding + hk * (0.509 * ulp_of(log_hi) +
                                                48.0 * eps * eps * (1.0 + size) +
                                                0x1p-1066 / g_hi) + 0x1p-1060;
        }
        const double hl = law.half_lambda[j];
        if (hl != 0.0) {
            double r_hi, r_lo;
            divide(-a_hi, -a_lo, g_hi, r_hi, r_lo);
            r_lo = r_lo - r_hi * (g_lo / g_hi);
            double p, e;
            two_product(hl, r_hi, p, e);
            add(p);
            add(e + hl * r_lo);
        }
    }
    // (s c)^2 / 2 with s c = P + Pe + s c_lo, and c (y + y_low) = cy + cy_e + c_hi y_low +
    // c_lo y.
    double P, Pe;
    two_product(law.s, c_hi, P, Pe);
    double P2, P2e;
    two_product(P, P, P2, P2e);
    add(0.5 * P2);
    add(0.5 * (P2e + 2.0 * P * (Pe + law.s * c_lo)));
    double cy, cy_e;
    two_product(c_hi, law.y, cy, cy_e);
    add(-cy);
    add(-(cy_e + c_hi * law.y_low + c_lo * law.y));
    two_sum(sum, error, hi, lo);
    bound = 1.01 * (log_rounding + (added * added + 56.0) * eps * eps * magnitude);
}

}  // namespace gchi2
}  // namespace qfcdf
