// EXPONENTIALMINUS1: e^x - 1 and e^x together, from one evaluation, for x >= 0: e^x - 1
// within 1.018 eps of itself (eps = 2^-53) and 0.518 ulp, e^x within 1.00005 eps and 0.50005
// ulp, for 2^-54 <= x < 708. Tang's method as in EXPONENTIAL (exponential.cpp), with its
// reduction, and a table and a polynomial of its own (exponentialminus1_tables.h, derived
// and checked by derive-exponentialminus1-tables.py, which adds up the bounds below).
//
// Reduction (EXPONENTIAL's): n the integer nearest to x 128/ln 2, n = 128 k + j, 0 <= j < 128,
// x = n ln2/128 + r with |r| <= rho = 2^-8.53, r = rh + rl to 2^-77.03, |rl| <= u |rh| +
// 2^-76 (u = eps = 2^-53), and for n = 0 rh = x, rl = 0 exactly. With T = 2^(j/128),
//
//   e^x = 2^k T e^r,   e^x - 1 = (2^k T - 1) + 2^k T (e^r - 1).
//
// Table: T = Th + Tt, Th with 26 significant bits, |Tt| <= 2^-26 Th, off by 2^-80.3 T.
// Polynomial: e^r - 1 = r + r^2/2 + r^3 (C3 + C4 r + C5 r^2 + C6 r^3), within 2^-66.46 |r|
// (relative to r, as e^x - 1 needs where n = 0). With rh = bh + bl cut into 26 + 27 bits,
// Th bh and Th bl are exact products, and
//
//   w     = rh^2 ((1/2 + rh C3) + rh^2 ((C4 + rh C5) + rh^2 C6)) + rl   ~ e^r - 1 - rh,
//   small = Th bl + (Tt + (Tf w + Tt rh)),  Tf = fl(Th + Tt),  |small| <= 2^-18.05 T,
//   e^x     = 2^k (s + (t + small)),        s + t = Th + Th bh exactly (Fast2Sum),
//   e^x - 1 = s' + (t' + 2^k small),        s' + t' = (2^k Th - 1) + 2^k Th bh exactly,
//
// for k <= 52, where 2^k Th - 1 is exact (its bits lie between 2^(k+1) and 2^min(0, k - 25))
// and Fast2Sum applies (|2^k Th - 1| >= Th |bh|, for k = 0 from Th - 1 >= Th rho (1 + 2^-10)
// when j >= 1, and 0 when j = 0). For k >= 53, s' + t' = 2^k Th + 2^k Th bh and the 1 goes
// into the small terms: t' + (2^k small - 1).
//
// Error, in parts relative to T (before the scaling by 2^k): the table (2^-80.3) and the
// reduction (2^-77.03), times e^rho: 2^-76.89; rl's second order, rl (e^rh - 1) + rl^2:
// 2^-70.05; the polynomial, 2^-66.46 |rh| <= 2^-74.99; the roundings of w, 5.1 u |w - rl|
// (rh^2, Q = the bracket within 2.002 u of itself, their product, the sum with rl): 2^-68.71;
// Tf off by u + 2^-80.3 in Tf w, and the roundings of Tf w and Tt rh: 2^-70.06; the three
// additions of the small terms, 3 u 2^-18.05: 2^-69.47; 2^-67.45 T in all. Relative to the
// results:
// - e^x - 1 = m, n = 0: T = 1, Tt = 0, the reduction and table exact; the polynomial, w's
//   roundings and the one rounding of bl + w, relative to rh <= m: 2^-59.90;
// - n >= 1, k = 0: T / m <= 2^(1/128) / (2^(1/128) e^-rho - 1) = 370.8, with the rounding
//   of t' + small (u |t'| <= 2 u^2 |m|, u |small|): 2^-58.80;
// - k >= 1 (x >= ln 2 - rho): 2^k T / m <= 2.005: 2^-66.33; k >= 53, with the rounding of
//   2^k small - 1: 2^-67.13;
// - e^x: the same terms relative to T e^r >= T e^-rho and the rounding of t + small:
//   2^-67.33.
// The last rounding adds u of the result, or half an ulp: |e^x - 1 computed - m| <= 1.018 eps
// m and 0.518 ulp, |e^x computed - e^x| <= 1.00005 eps e^x and 0.50005 ulp (the script's
// 1.01796, 1.000049, 0.51796 and 0.500049; an error below p |v| is below p 2^53 ulp(v)).
// Underflow cannot occur where n = 0 (rh = x >= 2^-54); where n >= 1 it needs |rh| < 2^-300
// and would cost 2^-1074 absolute an operation, nothing against T >= 1 and m >= 2^-8.6.
//
// The other arguments: |x| < 2^-54 (+-0 included) gives e^x - 1 = x and e^x = 1, both
// correctly rounded (x^2/2 < 2^-55 |x| is below a quarter ulp of x, and e^x - 1 < 2^-54 is
// below the midpoint above 1); x >= 708 gives EXPONENTIAL(x) for both (+Inf for +Inf),
// within EXPONENTIAL's 0.507 ulp of e^x and, since e^x > 2^1021, of e^x - 1 to 2^-968 ulp
// more; NaN gives NaN for both, and x <= -2^-54 (-Inf included), outside the routine's
// range, NaN for both.
#include "elementary.h"

#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "common/doubledouble.h"
#include "exponential/exponential_tables.h"
#include "exponential/exponentialminus1_tables.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;
using qfcdf::fast_two_sum;

// v with the low 27 bits of its significand cleared: 26 significant bits, v - head(v) exact.
inline double head(double v)
{
    return double_of(bits_of(v) & 0xFFFFFFFFF8000000u);
}

// 2^k for 0 <= k <= 1021.
inline double power_of_two(std::uint32_t k)
{
    return double_of(static_cast<std::uint64_t>(k + 1023) << 52);
}

// |x| < 2^-54, x >= 708, NaN, and x < 0 beyond: out of line.
[[gnu::noinline]] void exponential_minus_1_rare(double x, double& m, double& e)
{
    if ((bits_of(x) & 0x7FFFFFFFFFFFFFFFu) < 0x3C90000000000000u) {
        m = x;
        e = 1.0;
    } else if (x != x) {
        m = x + x;  // NaN, quieted
        e = m;
    } else if (x < 0.0) {
        m = double_of(0x7FF8000000000000u);
        e = m;
    } else {
        EXPONENTIAL(&e, &x);
        m = e;
    }
}

}  // namespace

extern "C" void EXPONENTIALMINUS1(double* e_minus_1, double* e, const double* x)
{
    const double v = *x;
    // 2^-54 <= x < 708, by one unsigned comparison (the sign bit set puts x above).
    if (bits_of(v) - 0x3C90000000000000u >= 0x4086200000000000u - 0x3C90000000000000u) {
        double m, y;
        exponential_minus_1_rare(v, m, y);
        *e_minus_1 = m;
        *e = y;
        return;
    }
    const double shifter = 0x1.8p52;  // t + shifter rounds t to an integer in the low bits
    const double big = v * qfcdf::EXPONENTIAL_128_OVER_LN2 + shifter;
    const double nd = big - shifter;
    const std::uint32_t n = static_cast<std::uint32_t>(bits_of(big));
    const std::uint32_t j = n & 127u;
    const std::uint32_t k = n >> 7;
    const double r1 = v - nd * qfcdf::EXPONENTIAL_L1;
    const double p2 = nd * qfcdf::EXPONENTIAL_L2;
    const double rh = r1 - p2;
    const double rl = (r1 - rh) - p2;

    const double z = rh * rh;
    const double w =
        z * ((0.5 + rh * qfcdf::EXPONENTIALMINUS1_C3) +
             z * ((qfcdf::EXPONENTIALMINUS1_C4 + rh * qfcdf::EXPONENTIALMINUS1_C5) +
                  z * qfcdf::EXPONENTIALMINUS1_C6)) +
        rl;
    const double th = qfcdf::EXPONENTIALMINUS1_TABLE[j][0];
    const double tt = qfcdf::EXPONENTIALMINUS1_TABLE[j][1];
    const double tf = th + tt;
    const double bh = head(rh);
    const double bl = rh - bh;
    const double ph = th * bh;
    const double small = th * bl + (tt + (tf * w + tt * rh));
    const double scale = power_of_two(k);

    double s, t;
    fast_two_sum(th, ph, s, t);
    *e = (s + (t + small)) * scale;

    // The 1 off 2^k Th for k <= 52, off the small terms above; subtracting 0 from the other
    // changes no bit. Selected by a mask, not a branch: the nodes' u fall on either side.
    const std::uint64_t below_53 = 0u - static_cast<std::uint64_t>(k < 53u);  // all ones
    const double one_off_head = double_of(below_53 & 0x3FF0000000000000u);
    const double one_off_small = double_of(~below_53 & 0x3FF0000000000000u);
    double sm, tm;
    fast_two_sum(th * scale - one_off_head, ph * scale, sm, tm);
    *e_minus_1 = sm + (tm + (small * scale - one_off_small));
}
