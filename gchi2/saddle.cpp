// The saddle point of exp(K(z) - z y) on the real axis.
#include <cmath>

#include "common/binary64.h"
#include "common/squareroot.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

// K(c) - c y is convex on (L, R) (its second derivative K'' is a sum of positive terms), so
// its minimum c0 is the one root of the increasing g(c) = K'(c) - y there; the callers
// arrange K'(0) <= y, so c0 >= 0 (c0 = 0 is returned when K'(0) >= y).
//
// The root is bracketed first. With a positive weight, R is finite and K' grows like
// (k/2) / (R - c) near it, so the bracket is sought in the distance t = R - c, over
// t = R/2, R/4, R/16, R/256, ... (t squared relative to R each time): a root at any
// distance the arithmetic can hold is bracketed in at most eleven steps. Without positive
// weights, c = 1/sqrt(K''(0)) is multiplied by 4, 16, 256, ... (up to 2^64 a step) until
// g >= 0 (K' then grows at least like s^2 c, or approaches 0 from below when y < 0).
//
// Then Newton's method on g in the variable of the bracket (c, or t near R), each step kept
// inside the bracket: a step that leaves it is replaced by the bracket's middle, geometric
// when its ends are more than a factor 4 apart, arithmetic otherwise. It stops when
// |g| <= sqrt(K'') / 20: the vertex is then within a twentieth of the law's width of the
// saddle point, where K(c) - c y exceeds its minimum by at most about 1/800, which is all the
// contour needs (the integral does not depend on c; only the integrand's size does).
Vertex saddle_point(const TailLaw& law, double& curvature)
{
    double curvature_at_0;
    return saddle_point(law, curvature, curvature_at_0);
}

Vertex saddle_point(const TailLaw& law, double& curvature, double& curvature_at_0)
{
    double slope;
    Vertex vertex = vertex_at(law, 0.0);
    cumulant_derivatives(law, vertex, slope, curvature);
    curvature_at_0 = curvature;
    if (slope >= 0.0) {
        return vertex;
    }
    const bool finite = law.R < HUGE_VAL;
    // The bracket in the variable q: q = t (decreasing in c) when R is finite, else q = c.
    // low: g < 0; high: g >= 0.
    double q_low, q_high;
    auto at = [&](double q) {
        if (!finite) {
            return vertex_at(law, q);
        }
        return q <= 0.5 * law.R ? vertex_near(law, q) : vertex_at(law, law.R - q);
    };
    if (finite) {
        q_low = law.R;  // t = R is c = 0
        double r = 0.5;
        for (;;) {
            const double q = law.R * r;
            vertex = at(q);
            cumulant_derivatives(law, vertex, slope, curvature);
            // !(q > ...) also ends the march where R is so small (weights near the largest
            // double) that q and 2^-1000 R both reach 0, or where they are NaN.
            if (slope >= 0.0 || !(q > 0x1p-1000 * law.R)) {
                q_high = q;
                break;
            }
            q_low = q;
            r = r * r;
        }
    } else {
        q_low = 0.0;
        double q = 1.0 / qfcdf::square_root(curvature);
        if (!(q > 0x1p-1000)) {
            q = 0x1p-1000;  // K''(0) beyond range: a law far wider than the point's distance
        }
        double factor = 4.0;
        for (;;) {
            vertex = at(q);
            cumulant_derivatives(law, vertex, slope, curvature);
            if (slope >= 0.0 || !(q < 0x1p1000)) {
                q_high = q;
                break;
            }
            q_low = q;
            q = factor * q;
            if (factor < 0x1p64) {
                factor = factor * factor;
            }
        }
    }
    // Newton from the end where g >= 0.
    const double direction = finite ? -1.0 : 1.0;  // dq/dc
    double q = q_high;
    for (int iteration = 0; iteration < 200; ++iteration) {
        if (std::fabs(slope) <= 0.05 * qfcdf::square_root(curvature)) {
            break;
        }
        double next = q - direction * slope / curvature;
        const double lower = q_low < q_high ? q_low : q_high;
        const double upper = q_low < q_high ? q_high : q_low;
        if (!(next > lower && next < upper)) {
            if (lower > 0.0 && upper > 4.0 * lower) {
                next = qfcdf::square_root(lower) * qfcdf::square_root(upper);
            } else {
                next = 0.5 * (lower + upper);
            }
            if (!(next > lower && next < upper)) {
                break;  // the bracket holds no double between its ends
            }
        }
        q = next;
        vertex = at(q);
        cumulant_derivatives(law, vertex, slope, curvature);
        if (slope >= 0.0) {
            q_high = q;
        } else {
            q_low = q;
        }
    }
    return vertex;
}

}  // namespace gchi2
}  // namespace qfcdf
