// The law at a vertex: distances to the branch points, K'(c), K''(c) and K(c) - c y.
#include "law.h"

#include <cmath>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "elementary.h"

namespace qfcdf {
namespace gchi2 {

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

// E = K(c) - c y = sum_j [ -(k_j/2) log g_j + (lambda_j/2) c / h_j ] + s^2 c^2 / 2 - c y,
// added in double-double in the order written (j ascending), c y as an exact product.
// log g_j is log1p(-2 w_j c) when |2 w_j c| <= 1/2, log(h_j / b_j) otherwise, and the
// difference of the two logarithms when g_j is out of range: each within 2 eps |log g_j| +
// eps. Each term is then within 4 eps of its magnitude, the double-double sum adds m eps^2
// of the sum of magnitudes, and the products c y and s^2 c^2 / 2 a few eps of theirs; bound
// adds to these 2 eps |E|, the effect of the half unit of roundoff in each weight's branch
// point and in the scaled point (the tail's log changes by |E| times a relative change of
// the weights, to first order).
void vertex_exponent(const TailLaw& law, const Vertex& vertex, double& hi, double& lo,
                     double& bound)
{
    double magnitude = 0.0;
    double sum = 0.0;
    double error = 0.0;
    const double c = vertex.c;
    for (std::int64_t j = 0; j < law.m; ++j) {
        const double h = branch_distance(law, vertex, j);
        const double wc = 2.0 * law.w[j] * c;
        double log_g;
        if (wc <= 0.5 && wc >= -0.5) {
            const double a = -wc;
            LOGARITHM1P(&log_g, &a);
        } else {
            const double g = h / law.b[j];
            if (g >= 0x1p-1000 && g <= 0x1p1000) {
                LOGARITHM(&log_g, &g);
            } else {
                const double ah = std::fabs(h), ab = std::fabs(law.b[j]);
                double lh, lb;
                LOGARITHM(&lh, &ah);
                LOGARITHM(&lb, &ab);
                log_g = lh - lb;
            }
        }
        const double term = -law.half_k[j] * log_g + law.half_lambda[j] * (c / h);
        magnitude = magnitude + std::fabs(term) + law.half_k[j] * eps;
        double s, e;
        two_sum(sum, term, s, e);
        sum = s;
        error = error + e;
    }
    // s^2 c^2 / 2 - c (y + y_low).
    const double normal = 0.5 * (law.s * c) * (law.s * c);
    double cy, cy_error;
    two_product(c, law.y, cy, cy_error);
    const double tail_terms[3] = {normal, -cy, -(cy_error + c * law.y_low)};
    for (const double term : tail_terms) {
        double s, e;
        two_sum(sum, term, s, e);
        sum = s;
        error = error + e;
    }
    magnitude = magnitude + normal + std::fabs(c * law.y_low);
    fast_two_sum(sum, error, hi, lo);
    bound = 4.0 * eps * magnitude + 2.0 * eps * std::fabs(hi) + eps * std::fabs(cy) * eps;
}

}  // namespace gchi2
}  // namespace qfcdf
