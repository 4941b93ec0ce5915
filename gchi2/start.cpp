// The quantile's starting point (Lugannani and Rice 1980) and the Chernoff end of its bracket.
#include "start.h"

#include <cmath>
#include <cstdint>

#include "common/binary64.h"
#include "common/squareroot.h"
#include "elementary.h"
#include "law.h"
#include "terms.h"

namespace qfcdf {
namespace gchi2 {

namespace {

const double sqrt_half_pi = 1.2533141373155003;      // sqrt(pi / 2) = Phibar(0) / phi(0)
const double log_sqrt_two_pi = 0.91893853320467274;  // log sqrt(2 pi)

// Mills' ratio R(w) = Phibar(w) / phi(w) for w >= 0, to about 1e-10 relative, which is all a
// starting point needs. Below 5, R(w) = sqrt(pi/2) exp(w^2/2) - S(w), S(w) = sum_n
// w^(2n+1) / (2n+1)!! (the integral of phi from 0 to w is phi(w) S(w)), its terms all
// positive; the difference loses at most sqrt(pi/2) exp(w^2/2) / R(w) < 2e6 units of
// roundoff (at w = 5). From 5 on, Laplace's continued fraction
// R(w) = 1 / (w + 1 / (w + 2 / (w + 3 / (w + ...)))) from its 40th level up, within 1e-22.
double mills_ratio(double w)
{
    if (w < 5.0) {
        const double w2 = w * w;
        double term = w, sum = w;
        for (int n = 1; n < 200 && term > 1e-17 * sum; ++n) {
            term = term * w2 / static_cast<double>(2 * n + 1);
            sum = sum + term;
        }
        const double half_w2 = 0.5 * w2;
        double grown;
        EXPONENTIAL(&grown, &half_w2);
        return sqrt_half_pi * grown - sum;
    }
    double f = w;
    for (int n = 40; n >= 1; --n) {
        f = w + static_cast<double>(n) / f;
    }
    return 1.0 / f;
}

// The law at a vertex c: y = K'(c), E = K(c) - c K'(c) (the exponent of the saddle-point
// approximations at the point y whose saddle point c is), its bound and K''(c). The law's
// point is set to y on the way.
struct Point {
    double y;
    double E;
    double E_bound;
    double curvature;
};

Point at(TailLaw& law, const Vertex& vertex)
{
    Point p;
    double slope;
    law.y = 0.0;
    law.y_low = 0.0;
    cumulant_derivatives(law, vertex, slope, p.curvature);
    law.y = slope;
    double hi, lo;
    vertex_exponent(law, vertex, hi, lo, p.E_bound);
    p.y = slope;
    p.E = hi + lo;
    if (p.E > 0.0) {
        p.E = 0.0;  // E <= 0 (c minimises K - c y); a rounding above it
    }
    return p;
}

// h(c) and its derivative in c for the root-finding below.
struct Value {
    double h;
    double slope;
};

// The Lugannani-Rice approximation of P(Q > y) at the point y = K'(c):
//   LR = Phibar(w) + phi(w) (1/u - 1/w) = phi(w) (R(w) + 1/u - 1/w),
//   w = sign(c) sqrt(2 (c y - K(c))) = sqrt(-2 E),   u = c sqrt(K''(c)),
// in logarithms, so that it reaches below the smallest double: h = log LR - target. Near
// c = 0, 1/u - 1/w tends to -kappa_3 / (6 kappa_2^(3/2)), which it is taken to be for
// w < 1e-3 (where forming both would cancel). Where LR is not positive (a law far from
// normal, near its mean), h = -Inf: the point lies beyond the target. The derivative is
// that of the leading terms, dLR/dc = -phi(w) sqrt(K''(c)) (the saddle-point density times
// dy/dc = K''), which is all a Newton step needs.
Value lugannani_rice(const Point& p, double c, double skewness, double target)
{
    const double w = qfcdf::square_root(-2.0 * p.E);
    const double correction =
        w < 1e-3 ? -skewness / 6.0 : 1.0 / (c * qfcdf::square_root(p.curvature)) - 1.0 / w;
    const double M = mills_ratio(w) + correction;
    if (!(M > 0.0)) {
        return Value{-HUGE_VAL, -HUGE_VAL};
    }
    double log_M;
    LOGARITHM(&log_M, &M);
    return Value{-0.5 * w * w - log_sqrt_two_pi + log_M - target, -qfcdf::square_root(p.curvature) / M};
}

// Chernoff's exponent against the target: h = E - target, dE/dc = -c K''(c).
Value chernoff(const Point& p, double c, double target)
{
    return Value{p.E - target, -c * p.curvature};
}

// The root in c in [0, R) of a decreasing h with h(0) > 0, bracketed and refined as the saddle
// point is (saddle.cpp): in the distance t = R - c over t = R/2, R/4, R/16, ... when R is
// finite, else in c from the law's width 1/sqrt(K''(0)) by factors 4, 16, 256, ...; then
// Newton's method kept in the bracket (its geometric middle when the ends are more than a
// factor 4 apart, else the arithmetic) until |h| <= 1e-10. capped: no crossing before
// t = 2^-1000 R or c = 2^500 (beyond which K'' leaves the range of doubles), the point there.
struct Root {
    Vertex vertex;
    Point point;
    Value value;
    bool capped;
};

template <typename H>
Root solve(TailLaw& law, H h)
{
    const bool finite = law.R < HUGE_VAL;
    auto vertex_of = [&](double q) {
        if (!finite) {
            return vertex_at(law, q);
        }
        return q <= 0.5 * law.R ? vertex_near(law, q) : vertex_at(law, law.R - q);
    };
    Root root;
    root.capped = false;
    auto evaluate = [&](double q) {
        root.vertex = vertex_of(q);
        root.point = at(law, root.vertex);
        root.value = h(root.point, root.vertex.c);
    };
    double q_low, q_high;  // h > 0 at q_low, h <= 0 at q_high
    if (finite) {
        q_low = law.R;
        double r = 0.5;
        for (;;) {
            const double q = law.R * r;
            evaluate(q);
            if (root.value.h <= 0.0) {
                q_high = q;
                break;
            }
            q_low = q;
            if (q < 0x1p-1000 * law.R) {
                root.capped = true;
                return root;
            }
            r = r * r;
        }
    } else {
        evaluate(0.0);
        q_low = 0.0;
        double q = 1.0 / qfcdf::square_root(root.point.curvature);
        double factor = 4.0;
        for (;;) {
            evaluate(q);
            if (root.value.h <= 0.0) {
                q_high = q;
                break;
            }
            q_low = q;
            if (q > 0x1p500) {
                root.capped = true;
                return root;
            }
            q = factor * q;
            if (factor < 0x1p64) {
                factor = factor * factor;
            }
        }
    }
    const double direction = finite ? -1.0 : 1.0;  // dq/dc
    double q = q_high;
    for (int iteration = 0; iteration < 100; ++iteration) {
        if (std::fabs(root.value.h) <= 1e-10) {
            break;
        }
        double next = q - direction * root.value.h / root.value.slope;
        const double lower = q_low < q_high ? q_low : q_high;
        const double upper = q_low < q_high ? q_high : q_low;
        if (!(next > lower && next < upper)) {
            if (lower > 0.0 && upper > 4.0 * lower) {
                next = qfcdf::square_root(lower) * qfcdf::square_root(upper);
            } else {
                next = 0.5 * (lower + upper);
            }
            if (!(next > lower && next < upper)) {
                break;
            }
        }
        q = next;
        evaluate(q);
        if (root.value.h <= 0.0) {
            q_high = q;
        } else {
            q_low = q;
        }
    }
    return root;
}

// x = offset + sign y 2^e, y of the frame scaled by 2^-e.
double unscaled(double offset, double sign, double y, int e)
{
    return offset + sign * (y * power_of_two(e / 2)) * power_of_two(e - e / 2);
}

}  // namespace

// kappa_2 = sum_j 2 w_j^2 (k_j + 2 lambda_j) + s^2 and kappa_3 = sum_j 8 w_j^3 (k_j + 3 lambda_j),
// the law scaled first by 2^-e (the skewness does not change) so that neither overflows.
Moments moments_of(const Terms& terms, double s)
{
    if (terms.m == 0 && s == 0.0) {
        return Moments{0.0, 0.0};  // a point mass
    }
    const int e = frame_exponent(terms, s, 0.0);
    const double scale = power_of_two(-(e / 2)) * power_of_two(-(e - e / 2));
    const double ss = s * scale;
    double k2 = ss * ss, k3 = 0.0;
    for (std::int64_t j = 0; j < terms.m; ++j) {
        const double w = terms.w[j] * scale;
        k2 = k2 + 4.0 * w * w * (terms.half_k[j] + 2.0 * terms.half_lambda[j]);
        k3 = k3 + 16.0 * w * w * w * (terms.half_k[j] + 3.0 * terms.half_lambda[j]);
    }
    Moments moments;
    moments.spread = qfcdf::square_root(k2) * power_of_two(e / 2) * power_of_two(e - e / 2);
    moments.skewness = k2 > 0.0 ? k3 / (k2 * qfcdf::square_root(k2)) : 0.0;
    return moments;
}

// The start solves LR = q for the saddle point c >= 0 of the tail's law, so on the side of
// the mean where LR(0) = 1/2 - phi(0) kappa_3 / (6 kappa_2^(3/2)) >= q; otherwise it solves
// LR = 1 - q for the other tail (whose LR(0) is then >= 1 - q). A law of one sign without a
// normal term whose target lies beyond c = 2^500, at its end, where P ~ C |y|^(K/2) (K the
// degrees of freedom in all), takes the power law through the last point: log |y| moves by
// 2 (log q - log LR) / K.
double saddle_point_start(const Terms& terms, double* work, double s, double offset, bool upper,
                          double log_q, double skewness)
{
    const double tail_sign = upper ? 1.0 : -1.0;
    double q;
    EXPONENTIAL(&q, &log_q);
    const double lr0 = (sqrt_half_pi - tail_sign * skewness / 6.0) * 0.3989422804014327;
    const bool flip = lr0 < q;
    const double sign = flip ? -tail_sign : tail_sign;
    double target = log_q;
    if (flip) {
        const double minus_q = -q;
        LOGARITHM1P(&target, &minus_q);
    }
    const int e = frame_exponent(terms, s, 0.0);
    TailLaw law = frame_law(terms, work, sign, e, s, 0.0, 0.0, Integrand::density);
    const double frame_skewness = sign * skewness;
    const Root root = solve(law, [&](const Point& p, double c) {
        return lugannani_rice(p, c, frame_skewness, target);
    });
    double y = root.point.y;
    if (root.capped && !(law.R < HUGE_VAL) && law.s == 0.0 && y < 0.0 &&
        root.value.h > -HUGE_VAL) {
        double log_y;
        const double distance = -y;
        LOGARITHM(&log_y, &distance);
        log_y = log_y - 2.0 * root.value.h / terms.dof;
        EXPONENTIAL(&y, &log_y);
        y = -y;
    }
    return unscaled(offset, sign, y, e);
}

// Chernoff's bound P(L > y) <= exp(K(c) - c y) for c in (0, R), at the c where its exponent
// E = K(c) - c K'(c) is log q less 1e-9 max(1, |log q|), and y = K'(c): the bound is proven
// when E + its rounding bound < log q; then x = offset + sign y 2^e, moved one double outwards
// so that its own rounding cannot bring it inside.
double chernoff_end(const Terms& terms, double* work, double s, double offset, bool upper,
                    double log_q)
{
    const double sign = upper ? 1.0 : -1.0;
    const double none = upper ? HUGE_VAL : -HUGE_VAL;
    const int e = frame_exponent(terms, s, 0.0);
    TailLaw law = frame_law(terms, work, sign, e, s, 0.0, 0.0, Integrand::density);
    const double margin = 1e-9 * (std::fabs(log_q) > 1.0 ? std::fabs(log_q) : 1.0);
    const double target = log_q - margin;
    const Root root = solve(law, [&](const Point& p, double c) { return chernoff(p, c, target); });
    if (root.capped || !(root.point.E + root.point.E_bound < log_q) || !(root.vertex.c > 0.0)) {
        return none;
    }
    const double x = unscaled(offset, sign, root.point.y, e);
    if (!(std::fabs(x) < HUGE_VAL)) {
        return none;
    }
    return next_double(x, sign);
}

}  // namespace gchi2
}  // namespace qfcdf
