// EXPONENTIAL: e^x for every double, within 0.507 ulp for normal results and 0.504 units of
// 2^-1074 for subnormal ones, by Tang's table-driven method (Tang 1989) with a double-double
// reduced argument.
//
// Reduction. n = the integer nearest to x 128/ln 2 (by adding and subtracting 1.5 2^52),
// x = n ln2/128 + r, n = 128 k + j with 0 <= j < 128, and
//
//   e^x = 2^k 2^(j/128) e^r,   |r| <= rho = ln2/256 (1 + 2^-30) = 2^-8.53.
//
// For |x| < 746, |n| < 2^18: L1 (35 significant bits) makes nd L1 exact, and x - nd L1 is
// exact (for n != 0, x and nd L1 are within a factor of 1 + 1/(2|n|) + 2^-30 of each other:
// Sterbenz). p2 = nd L2 is rounded; rh = fl(r1 - p2) and rl = (r1 - rh) - p2, Fast2Sum's
// formula, give rh + rl = r1 - p2 exactly when |r1| >= |p2|, and otherwise (|r1| < |p2| <
// 2^-26) within the two roundings of r1 - rh and of its difference with p2, 3u |p2| <
// 2^-77.4. With the rounding of p2 and the residual of ln2/128, rh + rl is within 2^-77.0
// of r (2^-77.03 in derive-exponential-tables.py).
//
// Evaluation. With T = 2^(j/128) = Th + Tl from the table and e^r - 1 = r + r^2 P(r),
// P(r) = 1/2 + C3 r + C4 r^2 + C5 r^3 (derive-exponential-tables.py):
//
//   z = rh^2,  w = z ((1/2 + rh C3) + z (C4 + rh C5)) + rl   ~ e^r - 1 - rh,
//   low = Th rh + (Tl + (Th w + Tl rh)),   y = Th + low,      ~ T e^r - Th,
//
// then y 2^k. Error, relative to T (u = 2^-53): the rounding of Th rh and that of its sum with
// the small terms, u rho each; the polynomial, 2^-62.66; its evaluation on a value below
// rho^2/2 = 2^-18 (2^-69), rl rh and Tl w left out (below 2^-70 each), the products and sums
// of the small terms (2^-69): 2^-66.5 in all; the table, 2^-107; the reduction, 2^-77.0. In
// all below 2^-60.7 T, and y >= T e^-rho, so below 2^-60.7 e^rho |y| = 0.0068 ulp before the
// last rounding, which adds half an ulp:
//
//   |EXPONENTIAL(x) - e^x| < 0.507 ulp(e^x)      (0.50675 in the script)
//
// for normal results; the multiplication by 2^k is exact there.
//
// Ends of the range. |x| < 708 (the common path) keeps e^x normal and k in [-1022, 1021].
// For 708 <= x < 710 the scaling goes in two steps, 2^(k-1) and 2, so that a sum y 2^k that
// rounds to 2^1024 or above gives +Inf: overflow where the bound puts it. For -746 < x <= -708,
// Th and low are scaled by 2^(k + 1022) (exactly: both stay normal) to zh + zl; if
// fl(zh + zl) >= 1 the result is normal and is that times 2^-1022; otherwise it is rounded
// once, to the multiples of 2^-52 that 2^-1022 turns into subnormals, by adding 1: 1 + zh =
// a + ea exactly (2Sum), w = a + (ea + zl) (the inner sum off by at most 2^-106, the outer one
// the rounding wanted), and (w - 1) 2^-1022 is exact. So subnormal results are within
// 1/2 + 2^52 (2^-60.7 + 2^-105) < 0.504 units of 2^-1074 of e^x. x >= 710 gives +Inf,
// x <= -746 gives +0 (e^x < 2^-1076 there), NaN gives NaN, e^+-0 = 1.
#include "elementary.h"

#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "common/doubledouble.h"
#include "exponential/exponential_tables.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

// e^x = 2^k (Th + low) as above, for |x| < 746.
[[gnu::always_inline]] inline void exponential_core(double x, double& th, double& low,
                                                     std::int32_t& k)
{
    const double shifter = 0x1.8p52;  // t + shifter rounds t to an integer in the low bits
    const double big = x * qfcdf::EXPONENTIAL_128_OVER_LN2 + shifter;
    const double nd = big - shifter;
    const std::uint32_t n = static_cast<std::uint32_t>(bits_of(big));
    const std::uint32_t j = n & 127u;
    k = static_cast<std::int32_t>(n - j) / 128;
    const double r1 = x - nd * qfcdf::EXPONENTIAL_L1;
    const double p2 = nd * qfcdf::EXPONENTIAL_L2;
    const double rh = r1 - p2;
    const double rl = (r1 - rh) - p2;

    const double z = rh * rh;
    const double w = z * ((0.5 + rh * qfcdf::EXPONENTIAL_C3) +
                          z * (qfcdf::EXPONENTIAL_C4 + rh * qfcdf::EXPONENTIAL_C5)) +
                     rl;
    th = qfcdf::EXPONENTIAL_TABLE[j][0];
    const double tl = qfcdf::EXPONENTIAL_TABLE[j][1];
    low = th * rh + (tl + (th * w + tl * rh));
}

// 2^k for -1022 <= k <= 1023.
inline double power_of_two(std::int32_t k)
{
    return double_of(static_cast<std::uint64_t>(k + 1023) << 52);
}

// The ends of the range, out of line so that the common path keeps its registers.
[[gnu::noinline]] double exponential_rare(double x)
{
    if (x != x) {
        return x + x;  // NaN, quieted
    }
    if (x >= 710.0) {
        return double_of(0x7FF0000000000000u);  // +Inf, for +Inf as well
    }
    if (x <= -746.0) {
        return 0.0;  // for -Inf as well
    }
    double th, low;
    std::int32_t k;
    exponential_core(x, th, low, k);
    if (x > 0.0) {
        return ((th + low) * power_of_two(k - 1)) * 2.0;
    }
    const double scale = power_of_two(k + 1022);
    const double zh = th * scale;
    const double zl = low * scale;
    const double sum = zh + zl;
    if (sum >= 1.0) {
        return sum * 0x1p-1022;
    }
    double a, ea;
    qfcdf::two_sum(1.0, zh, a, ea);
    const double w = a + (ea + zl);
    return (w - 1.0) * 0x1p-1022;
}

}  // namespace

extern "C" void EXPONENTIAL(double* y, const double* x)
{
    const double v = *x;
    // |x| < 708, by one unsigned comparison.
    if ((bits_of(v) & 0x7FFFFFFFFFFFFFFFu) < 0x4086200000000000u) {
        double th, low;
        std::int32_t k;
        exponential_core(v, th, low, k);
        *y = (th + low) * power_of_two(k);
        return;
    }
    *y = exponential_rare(v);
}
