// FOURTHROOT: y = b^(1/4) rounded to nearest, for b >= 1, +Inf and NaN.
//
// The fourth root is algebraic, so its rounding can be decided exactly: the root r of b
// lies above the midpoint m between two neighbouring doubles exactly when b > m^4, and
// b never equals m^4. The routine takes two square roots, improves
// them by one Newton step on y^4 - b with an exactly computed residual, and rounds the
// improved value. A proven bound on the improved value's error tells whether that rounding
// is certain; in the rare case it is not (about one argument in 2^46), the midpoint
// between the two possible results is compared with b exactly, in integer arithmetic
// (fourthroot_midpoint.h).
//
// The arithmetic is binary64 exactly as written (no FMA, no x87) and the square root is
// the SSE2 instruction, so the result is the same on every x86 CPU and never comes from
// the C runtime.
#include "elementary.h"

#include <cfloat>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "fourthroot/fourthroot_midpoint.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

namespace {

// The correctly rounded square root (IEEE 754 requires it of sqrtsd). The SSE2
// instruction rather than std::sqrt, which may call the C runtime to set errno.
inline double square_root(double a)
{
#if defined(__SSE2__)
    const __m128d v = _mm_set_sd(a);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
    return std::sqrt(a);
#endif
}

// The fourth root of b in [1, 2^900), correctly rounded. u = 2^-53 is the unit roundoff
// and r = b^(1/4) the exact root, in [1, 2^225).
inline double fourth_root_in_range(double b)
{
    // y0 = RN(sqrt(RN(sqrt(b)))). RN(sqrt b) = sqrt(b) (1 + d1) with |d1| <= u, so its
    // square root is r (1 + d1)^(1/2) = r (1 + d1') with |d1'| <= 0.51 u, and rounding it
    // again gives y0 = r (1 + eta) with |eta| <= 1.6 u.
    const double y0 = square_root(square_root(b));

    // The residual R = y0^4 - b. With p + e = y0^2 and q + f = p^2 exactly (TwoSquare:
    // y0 and p are far below 2^996 and their squares far above 2^-969),
    //   y0^4 - b = (q - b) + f + 2 p e + e^2.
    // Sizes: |y0^4 - b| <= 6.5 u b (from eta), |e| <= u p, |f| <= u q, so |2 p e| <= 2.1 u b,
    // |q - b| <= 10 u b and q is within a factor 2 of b: q - b is exact (Sterbenz). The
    // sum ((q - b) + f) rounds by at most 11.2 u^2 b, the product p e (doubled exactly) by
    // 2.1 u^2 b, the last sum by 13.4 u^2 b, and e^2 <= 1.1 u^2 b is left out:
    //   |R - (y0^4 - b)| <= 28 u^2 b,   |R| <= 6.6 u b.
    double p, e, q, f;
    qfcdf::two_square(y0, p, e);
    qfcdf::two_square(p, q, f);
    const double residual = ((q - b) + f) + 2.0 * (p * e);

    // One Newton step, c = -R / (4 y0^3). With 4 p y0 = 4 y0^3 (1 + dD), |dD| <= 2.01 u,
    // and c = -R * RN(1 / (4 p y0)) rounded (the reciprocal is taken while R is still being
    // formed), c = -R / (4 y0^3) (1 + dc) with |dc| <= 4.02 u. Against -(y0^4 - b) / (4 y0^3)
    // this errs by at most (28 u^2 b + 4.02 u 6.6 u b) / (4 y0^3) <= 13.7 u^2 y0
    // (b / y0^3 <= y0 (1 + 6.6 u)). Taylor's theorem with a point xi between y0 and r gives
    // b = y0^4 + 4 y0^3 (r - y0) + 6 xi^2 (r - y0)^2, so the step itself leaves
    // 6 xi^2 (r - y0)^2 / (4 y0^3) <= 4.4 u^2 y0 (|r - y0| <= 1.7 u y0). In all:
    //   |y0 + c - r| <= 18.1 u^2 y0,   |c| <= 1.7 u y0.
    const double reciprocal = 1.0 / (4.0 * (p * y0));
    const double correction = -residual * reciprocal;

    // The root lies in [y0 + c - 18.1 u^2 y0, y0 + c + 18.1 u^2 y0]. Widened by the margin
    // t = 2^-100 y0 = 64 u^2 y0 (exact: a power of two times y0), and with the roundings
    // of c - t and c + t (at most 1.8 u^2 y0 each), fl(c - t) <= r - y0 <= fl(c + t). Round
    // to nearest is monotonic, so RN(y0 + fl(c - t)) <= RN(r) <= RN(y0 + fl(c + t)): when
    // the two agree, that is the result. When they do not, they are neighbours (the
    // interval is far narrower than an ulp), and the midpoint between them, which lies
    // within 2 t of r, decides.
    const double margin = y0 * 0x1p-100;
    const double low = y0 + (correction - margin);
    const double high = y0 + (correction + margin);
    if (low == high) {
        return low;
    }
    return qfcdf::midpoint_below_fourth_root(low, b) ? high : low;
}

}  // namespace

extern "C" void FOURTHROOT(double* y, const double* b)
{
    const double a = *b;
    if (a >= 1.0 && a < 0x1p900) {
        *y = fourth_root_in_range(a);
    } else if (a >= 0x1p900 && a <= DBL_MAX) {
        // Scaled by 2^-512 into range, exactly; the root scales by 2^-128, and scaling
        // back by 2^128 is exact too and keeps the rounding.
        *y = fourth_root_in_range(a * 0x1p-512) * 0x1p128;
    } else {
        // +Inf gives +Inf and NaN gives NaN. Outside the domain (b < 1) the result is
        // within an ulp of the root but not guaranteed to be rounded correctly.
        *y = square_root(square_root(a));
    }
}
