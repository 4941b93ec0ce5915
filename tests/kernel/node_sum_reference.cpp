#include "node_sum_reference.h"

#include "real.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace qfcdf_test {

// The sum, node by node, in exact arithmetic on the binary64 nodes u_k:
//
//   t_j = 2 u_k lambda_j,  A = sum_j atan(t_j),  theta = A / 2 - u_k x,
//   B = prod_j (1 + t_j^2),  term_k = sin(theta) / ((k - 1/2) B^(1/4)),
//   p = 1/2 - (sum_k term_k) / pi,  pi = 3.141592653589793 (the double).
//
// Alongside, a first-order bound on what binary64 rounding can do to the same steps, with
// e = 2^-53 the unit roundoff and the library's atan, sin and pow within one ulp (2e
// relative) of their exact values:
//
//   t_j = lambda_j w rounds by e |t_j|, which moves atan(t_j) by at most e |t_j| / (1 + t_j^2);
//   A sums m rounded arctangents with m - 1 roundings of the partial sums:
//     dA <= sum_j (2e |atan t_j| + e |t_j| / (1 + t_j^2)) + (m - 1) e sum_j |atan t_j|;
//   theta = A * 0.5 - u x: the halving is exact, u x rounds once (by its actual rounding
//     error, found exactly here because u and x are both doubles), and the difference once:
//     dtheta <= dA / 2 + |fl(u x) - u x| + e |theta| (with no weights A = 0 and the
//     difference is exact);
//   sin is 1-Lipschitz: ds <= dtheta + 2e |s|;
//   each factor t_j^2 + 1 is within 4e of its value, the product within (5m - 1) e, its
//     fourth root within (5m - 1) e / 4 + 2e (with no weights B = 1 and the root is exact);
//     the product with k - 1/2 and the quotient add 2e;
//   the node sum adds e |S_k| at each node, the quotient by pi e |S| / pi and the last
//     subtraction e |p|.
//
// A product B that reaches the overflow threshold may be infinite in binary64, and the
// kernel then drops that term; such a term is at most 1 / ((k - 1/2) 1e77) and enters the
// bound whole. The tolerance is twice the first-order bound, which covers the neglected
// second-order terms, plus the half ulp by which the reference p is rounded to a double;
// the reference is otherwise exact to far below any of this.
NodeSum node_sum_reference(double x, const std::vector<double>& weights, double h,
                           std::int32_t n)
{
    const double e = 0x1p-53;
    const std::size_t m = weights.size();
    const double md = static_cast<double>(m);
    const double pi_double = 3.141592653589793;
    const Real one(1.0);
    const Real half(0.5);
    const Real point(x);

    Real S;
    double term_errors = 0.0;   // sum over the nodes of the bound on each term's error
    double partial_sums = 0.0;  // sum over the nodes of |S_k|
    double u = h * 0.5;
    for (std::int32_t k = 1; k <= n; ++k) {
        const Real node(u);
        const Real w = node + node;

        Real A;
        Real B(1.0);
        double atan_magnitudes = 0.0;
        double atan_errors = 0.0;
        for (const double lambda : weights) {
            const Real t = Real(lambda) * w;
            const Real a = atan(t);
            A = A + a;
            B = B * (t * t + one);
            const double tm = magnitude(t);
            atan_magnitudes += magnitude(a);
            atan_errors += 2.0 * e * magnitude(a) + e * tm / (1.0 + tm * tm);
        }
        const Real ux = node * point;
        const Real theta = A * half - ux;
        const Real s = sin(theta);
        const Real g = one / (Real(static_cast<double>(k) - 0.5) * fourth_root(B));
        const Real term = s * g;
        S = S + term;

        const double dA = m == 0 ? 0.0 : atan_errors + (md - 1.0) * e * atan_magnitudes;
        const double product_error = magnitude(ux - Real(ux.to_double()));
        const double dtheta = dA / 2.0 + product_error + (m == 0 ? 0.0 : e * magnitude(theta));
        const double root_error = m == 0 ? 0.0 : ((5.0 * md - 1.0) / 4.0 + 2.0) * e;
        double term_error = magnitude(g) * (dtheta + 2.0 * e * magnitude(s))
                            + magnitude(term) * (root_error + 2.0 * e);
        if (mpfr_cmp_d(B.get(), DBL_MAX / (1.0 + 8.0 * md * e)) >= 0) {
            term_error += magnitude(term);
        }
        term_errors += term_error;
        partial_sums += magnitude(S);

        u = u + h;
    }

    const Real p = half - S / Real(pi_double);
    const double bound = (term_errors + e * partial_sums) / pi_double
                         + e * magnitude(S) / pi_double + e * magnitude(p);
    return {p.to_double(), 2.0 * bound + e * magnitude(p)};
}

}  // namespace qfcdf_test
