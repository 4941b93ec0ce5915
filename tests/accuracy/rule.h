// Error bounds of the midpoint sum and the rule that chooses h and N from them.
//
// The computed p differs from P(Q <= x) by two parts, each bounded here:
//
//   aliasing:   the infinite midpoint sum of step 2h is exactly the distribution function of
//               Q folded with copies of itself shifted by L = 2 pi / h, with alternating signs:
//                 p_inf - F(x) = sum_{i>=1} P(x + (2i-1)L < Q <= x + 2iL)
//                              - sum_{i>=1} P(x - 2iL < Q <= x - (2i-1)L),
//               so |p_inf - F(x)| <= max(P(Q > x + L), P(Q <= x - L)).
//   truncation: the sum stops after n nodes, at v = 2hn; the rest of the sum is bounded by
//               min(E1, E2) below.
//
// Tails of Q (Laurent and Massart's inequality for weighted chi-square variables): with the
// positive weights' sum a, root sum of squares s and largest value c,
//   P(Q > a + 2 s sqrt(t) + 2 c t) <= exp(-t)  for every t > 0,
// and the same for -Q with the magnitudes of the negative weights.
//
// This is the arithmetic a caller does by hand; it is written out here so that the tests can
// check it against reference values and the guide can print the choices it makes.
#ifndef QFCDF_TESTS_ACCURACY_RULE_H
#define QFCDF_TESTS_ACCURACY_RULE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace accuracy {

constexpr double pi = 3.141592653589793;

// The sums that describe one side of Q: a = sum, s = root sum of squares, c = largest.
struct Side {
    double a = 0.0, s = 0.0, c = 0.0;
};

inline Side positive_side(const std::vector<double>& weights, double sign)
{
    Side side;
    double squares = 0.0;
    for (double w : weights) {
        const double l = sign * w;
        if (l > 0.0) {
            side.a += l;
            squares += l * l;
            side.c = std::max(side.c, l);
        }
    }
    side.s = std::sqrt(squares);
    return side;
}

// The point R beyond which this side of Q lies with probability at most exp(-t).
inline double reach(const Side& side, double t)
{
    return side.a + 2.0 * side.s * std::sqrt(t) + 2.0 * side.c * t;
}

// exp(-t) for the t at which reach(side, t) = distance: a bound on P(side > distance).
inline double tail_bound(const Side& side, double distance)
{
    if (side.c == 0.0) {
        return distance > 0.0 ? 0.0 : 1.0;
    }
    if (distance <= side.a) {
        return 1.0;
    }
    // 2c r^2 + 2s r - (distance - a) = 0 in r = sqrt(t).
    const double r = (-side.s + std::sqrt(side.s * side.s + 2.0 * side.c * (distance - side.a)))
                     / (2.0 * side.c);
    return std::exp(-r * r);
}

// The aliasing part for step 2h: max(P(Q > x + L), P(Q <= x - L)), L = 2 pi / |h|.
inline double aliasing_bound(const std::vector<double>& weights, double x, double h)
{
    const double L = 2.0 * pi / std::fabs(h);
    return std::max(tail_bound(positive_side(weights, 1.0), x + L),
                    tail_bound(positive_side(weights, -1.0), L - x));
}

// What the truncation bounds need from the weights: the count m of non-zero weights, the
// root G of the product of their magnitudes, and K = sum of 1/|lambda_j|.
struct Spread {
    int m = 0;
    double G = 1.0, K = 0.0;
};

inline Spread spread(const std::vector<double>& weights)
{
    Spread sp;
    for (double w : weights) {
        if (w != 0.0) {
            ++sp.m;
            sp.G *= std::sqrt(std::fabs(w));
            sp.K += 1.0 / std::fabs(w);
        }
    }
    return sp;
}

// E1, the sum of the terms' magnitudes past node n, with rho(v) >= G v^(m/2):
//   E1 = 2 / (pi m G (2hn)^(m/2)).
inline double truncation_bound_absolute(const Spread& sp, double h, double n)
{
    return 2.0 / (pi * sp.m * sp.G * std::pow(2.0 * h * n, 0.5 * sp.m));
}

// E2, from the oscillation of the terms past node n (Abel summation, phase step x h):
//   E2 = (1 + D) / (pi |sin(x h / 2)| (n + 1/2) G (2h(n + 1/2))^(m/2)),
//   D  = sum_j 1 / (2 |lambda_j| 2h(n + 1/2)).
inline double truncation_bound_oscillating(const Spread& sp, double x, double h, double n)
{
    const double v = 2.0 * h * (n + 0.5);
    const double D = sp.K / (2.0 * v);
    return (1.0 + D) / (pi * std::fabs(std::sin(x * h / 2.0)) * (n + 0.5) * sp.G
                        * std::pow(v, 0.5 * sp.m));
}

inline double truncation_bound(const std::vector<double>& weights, double x, double h, double n)
{
    const Spread sp = spread(weights);
    if (sp.m == 0) {
        return HUGE_VAL;
    }
    return std::min(truncation_bound_absolute(sp, h, n),
                    truncation_bound_oscillating(sp, x, h, n));
}

struct Choice {
    double h;
    double N;  // the fourth argument of qfcdf; the sum has N + 1 nodes
};

// The rule for a wanted absolute error eps: half of it for aliasing, half for truncation.
//   t = ln(2 / eps);  R+ and R- the reaches of the positive and negative weights at t;
//   h = min(2 pi / max(R+ - x, R- + x), pi / |x|), the second keeping the node phases
//       turning (|sin(x h / 2)| >= |x| h / pi) when x lies far out in a tail;
//   n1 = (4 / (pi m G eps))^(2/m) / (2h)                                      (from E1)
//   n2 = max((4 / (pi eps |sin(x h / 2)| G (2h)^(m/2)))^(1 / (1 + m/2)), K / (4h))  (from E2,
//        the second term keeping D <= 1; only when x != 0)
//   N = ceil(min(n1, n2)) - 1.
inline Choice choose(const std::vector<double>& weights, double x, double eps)
{
    const double t = std::log(2.0 / eps);
    const double up = reach(positive_side(weights, 1.0), t);
    const double down = reach(positive_side(weights, -1.0), t);
    double h = 2.0 * pi / std::max(up - x, down + x);
    if (x != 0.0) {
        h = std::min(h, pi / std::fabs(x));
    }

    const Spread sp = spread(weights);
    const double m = sp.m;
    double n = std::pow(4.0 / (pi * m * sp.G * eps), 2.0 / m) / (2.0 * h);
    const double phase = std::fabs(std::sin(x * h / 2.0));
    if (phase > 0.0) {
        const double n2 = std::max(
            std::pow(4.0 / (pi * eps * phase * sp.G * std::pow(2.0 * h, m / 2.0)),
                     1.0 / (1.0 + m / 2.0)),
            sp.K / (4.0 * h));
        n = std::min(n, n2);
    }
    return {h, std::ceil(n) - 1.0};
}

}  // namespace accuracy

#endif
