// LOGARITHM1P: log(1 + x) for every double x > -1, with the relative accuracy of LOGARITHM
// (logarithm.h) for small x as for large.
//
// |x| < 2^-54: log(1 + x) = x (1 - x/2 + ...) is within 2^-55 |x|, a quarter ulp, of x
// itself, which is returned (so are +-0 and the subnormals).
//
// 2^-54 <= |x| < 2^-9: r = x exactly, and log(1 + x) = log(1 + r) by the polynomial of
// logarithm_combine with e = 0 and j = 0 (the case hi = 0 there, correction 0).
//
// Otherwise 1 + x = a + t exactly (2Sum), a = fl(1 + x) a positive normal (at least 2^-53,
// as x > -1) and |t| <= ulp(a)/2. a = 2^e m is reduced as in LOGARITHM, and
//
//   log(1 + x) = e ln 2 + L_j + log(1 + r),   r = (m + t') invc - 1,   t' = t 2^-e,
//
// r = rh + rl with (rh, rl) from m as in LOGARITHM, then rl + fl(t' invc): t' is exact (two
// scalings by powers of two, neither of which leaves the normal range), |t'| <= 2^-53, and
// the product and the sum are rounded, by less than 2^-105 in all. As |r| >= 2^-9.01 where
// hi = 0 here and |y| >= 2^-9.01 elsewhere, that is below 2^-95 |y|. rl is no longer below
// u |rh|, so the correction takes the second-order term too, rl (1 - rh + rh^2), whose
// remainder is below 2^-53 rho^3 < 2^-77, under 2^-68 |y|. The bound of logarithm.h holds:
// |LOGARITHM1P(x) - log(1 + x)| < 0.509 ulp.
//
// Special values as the C standard's log1p: -1 gives -Inf, x < -1 and NaN give NaN, +Inf
// gives +Inf.
#include "elementary.h"

#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "common/doubledouble.h"
#include "logarithm/logarithm.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

[[gnu::noinline]] double logarithm1p_rare(double x)
{
    if (x == -1.0) {
        return double_of(0xFFF0000000000000u);  // -Inf
    }
    if (x != x) {
        return x + x;  // NaN, quieted
    }
    if (x > 0.0) {
        return x;  // +Inf
    }
    return double_of(0x7FF8000000000000u);  // x < -1, -Inf: NaN
}

}  // namespace

extern "C" void LOGARITHM1P(double* y, const double* x)
{
    const double v = *x;
    const std::uint64_t magnitude = bits_of(v) & 0x7FFFFFFFFFFFFFFFu;
    if (magnitude < 0x3F60000000000000u) {    // |x| < 2^-9
        if (magnitude < 0x3C90000000000000u) {  // |x| < 2^-54
            *y = v;
            return;
        }
        *y = qfcdf::logarithm_combine(0.0, qfcdf::LOGARITHM_TABLE[0], v, 0.0);
        return;
    }
    if (!(v > -1.0) || magnitude >= 0x7FF0000000000000u) {
        *y = logarithm1p_rare(v);
        return;
    }
    double a, t;
    qfcdf::two_sum(1.0, v, a, t);
    double e, m;
    std::uint32_t j;
    qfcdf::logarithm_reduce(bits_of(a), e, j, m);
    const double(&row)[3] = qfcdf::LOGARITHM_TABLE[j];
    double rh, rl;
    qfcdf::logarithm_reduced_argument(m, row[0], rh, rl);
    // t' = t 2^-e, e in [-53, 1024], as (t 2^-512) 2^(512 - e): both factors normal.
    const double scale = double_of(static_cast<std::uint64_t>(1023 + 512 - static_cast<int>(e))
                                   << 52);
    const double t_scaled = (t * 0x1p-512) * scale;
    rl = rl + t_scaled * row[0];
    *y = qfcdf::logarithm_combine(e, row, rh, rl - rl * (rh - rh * rh));
}
