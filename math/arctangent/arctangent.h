// The arctangent's method, shared by its scalar routine (arctangent.cpp) and by the lanes
// that evaluate two (arctangent_sse2.h) or four (arctangent_avx2.h) arctangents side by
// side. docs/math/arctangent.md gives the method and its error analysis at length.
//
// For a = |x| (atan is odd, the sign is put back at the end):
//   a < 2^-27           atan a rounds to a itself (below);
//   2^-27 <= a <= 2^53  the fast path, then the precise path when it cannot decide;
//   a > 2^53            atan a rounds to pi/2 rounded (below).
//
// Both paths reduce a with a point c of a table and
//
//   atan a = atan c + atan r,  r = (a - c) / (1 + a c),
//
// where c is chosen from a's bits (the table's points, in math/arctangent/derive-arctangent-tables.py):
//   a < 2^-7:          c = 0, so r = a;
//   2^-7 <= a < 2^7:   c = the middle of a's piece when each binade is cut into 32 pieces
//                      by the top five bits of the significand, so |r| <= 2^-7.011 and
//                      |r| <= 2^-6.02 atan c;
//   a >= 2^7:          c = +Inf, atan c = pi/2 and r = -1/a, the limit of the quotient.
// In every case |r| <= 2^-7.
#ifndef QFCDF_MATH_ARCTANGENT_H
#define QFCDF_MATH_ARCTANGENT_H

#include <emmintrin.h>

#include <cstdint>

#include "arctangent/arctangent_coefficients.h"
#include "common/bits.h"
#include "common/doubledouble.h"

namespace qfcdf {

// Entry 0 is c = 0, entries 1 ... 448 the pieces of the binades 2^-7 ... 2^6, entry 449
// is c = +Inf (pi/2). atan c_i = hi + mid + lo to within 2^-161 atan c_i, with
// {hi, mid} = arctangent_table[i] and lo = arctangent_table_lo[i].
constexpr int arctangent_table_size = 450;
constexpr std::int32_t arctangent_table_last = arctangent_table_size - 1;
extern const double arctangent_table[arctangent_table_size][2];
extern const double arctangent_table_lo[arctangent_table_size];

// Where the three cases meet, and the ends of the fast path's range.
constexpr double arctangent_small = 0x1p-7;
constexpr double arctangent_large = 0x1p+7;
constexpr double arctangent_tiny = 0x1p-27;
constexpr double arctangent_huge = 0x1p+53;

// The table point's bits from a's: sign and exponent kept, the significand cut after its
// top five bits, and the sixth bit set (the middle of the piece).
constexpr std::uint64_t arctangent_point_mask = 0xFFFF800000000000u;
constexpr std::uint64_t arctangent_point_middle = 0x0000400000000000u;

// The table entry of a >= 0 from its bits: the exponent and the top five bits of the
// significand, (bits >> 47), counted from 2^-7 (biased exponent 1016) and clamped to the
// two ends, which are c = 0 and c = +Inf. NaN and Inf give the last entry.
constexpr std::int32_t arctangent_index_base = 1016 * 32 - 1;
static inline std::int32_t arctangent_index(std::uint64_t bits)
{
    std::int32_t i = static_cast<std::int32_t>(bits >> 47) - arctangent_index_base;
    i = i < 0 ? 0 : i;
    i = i > arctangent_table_last ? arctangent_table_last : i;
    return i;
}

// The vector paths find the same entry by clamping a to [arctangent_below_small,
// arctangent_large] first (minimum and maximum instructions), whose entries are 0 and the
// last: so (bits >> 47) - arctangent_index_base needs no clamping of its own.
constexpr double arctangent_below_small = 0x1.fffffffffffffp-8;

// The bit operations on doubles are done in SSE2 registers: moved through the integer
// registers, the double would go through memory on 32-bit x86, in two halves that a
// load of the whole cannot be forwarded from, which stalls for tens of cycles.
//
// a with the bits of mask kept, and then those of set set.
static inline double masked(double a, std::uint64_t mask, std::uint64_t set = 0)
{
    const __m128d kept = _mm_and_pd(_mm_set_sd(a), _mm_set_sd(double_of(mask)));
    return _mm_cvtsd_f64(_mm_or_pd(kept, _mm_set_sd(double_of(set))));
}

// hi + lo = a exactly with hi = a cut after its top 26 significant bits, so lo has at
// most 27: a splitting of one instruction (Veltkamp's takes three dependent ones).
constexpr std::uint64_t arctangent_split_mask = 0xFFFFFFFFF8000000u;
static inline void split_truncated(double a, double& hi, double& lo)
{
    hi = masked(a, arctangent_split_mask);
    lo = a - hi;
}

// p = fl(a b) and e with |p + e - a b| <= 2^-76 |p| (no underflow, no overflow): Dekker's
// product with a split by truncation, whose four partial products are exact (26 x 26,
// 26 x 26, 27 x 26 and 27 x 26 bits), and its partial sums taken in an order that makes
// the chain of dependent operations shorter: ah bh - p is exact (Sterbenz), and the two
// roundings after it are of sums below 2^-24.4 |p|.
static inline void product_and_error(double a, double b, double& p, double& e)
{
    p = a * b;
    double ah, al, bh, bl;
    split_truncated(a, ah, al);
    split(b, bh, bl);
    e = ((ah * bh - p) + al * bl) + (ah * bl + al * bh);
}

// p + e = a c exactly, for c with at most 26 significant bits (here 7): TwoProduct with a
// split by truncation and c split as c + 0, whose other terms vanish exactly.
static inline void two_product_short(double a, double c, double& p, double& e)
{
    p = a * c;
    double ah, al;
    split_truncated(a, ah, al);
    e = (ah * c - p) + al * c;
}

static inline double arctangent_point(double a)
{
    return masked(a, arctangent_point_mask, arctangent_point_middle);
}

// The fast path's relative error bound, with room for the rounding test's own roundings.
//
// The result is sh + lo with |sh + lo - atan a| <= 2^-66.2 atan a, where the worst case is
// a < 2^-7 (no table point: the cubic term's four roundings, 2^-66.58 a, and the
// polynomial's error, 2^-69.49); for 2^-7 <= a < 2^7 the terms of atan r are scaled by
// |r| / atan c <= 2^-6.02 and the bound is below 2^-69.9, and for a >= 2^7 by |r| / atan a
// <= 2^-7.6. Details at each step below and in docs/math/arctangent.md.
//
// Rounding test (Ziv): with err >= the true error plus the rounding errors of lo + err
// and lo - err (at most 2^-53 (|lo| + err) <= 2^-68.5 atan a), the exact value lies
// between sh + (lo - err) and sh + (lo + err) before rounding, and rounding to nearest is
// monotonic; so when both round to the same double, that double is atan a correctly
// rounded. 2^-66.2 + 2^-68.5 < 2^-65.
constexpr double arctangent_error = 0x1p-65;

// q(z) = C3 z + C5 z^2 + C7 z^3 + C9 z^4 by Horner's rule; atan r ~ r + r q(r^2).
static inline double arctangent_polynomial(double z)
{
    return z * (arctangent_c3 + z * (arctangent_c5 + z * (arctangent_c7 + z * arctangent_c9)));
}

// The fast path for one a in [2^-27, 2^53] with table entry i = arctangent_index(bits of
// a): writes atan a ~ sh + lo, with the bound above. The vector paths repeat these very
// operations lane by lane (for a < 2^-7 the general ones, which give the same values), so
// every lane gives the same bits.
static inline void arctangent_fast(double a, std::int32_t i, double& sh, double& lo)
{
    // a < 2^-7: c = 0 and r = a. The general steps below, which the vector paths take for
    // every lane, would give num = a, dh = 1, dl = 0, then rh = a and rl = 0 exactly, and
    // sh = a and lo = ((0 + 0) + a q) + 0 = a q (nonzero) exactly: the same values.
    if (i == 0) {
        const double z = a * a;
        sh = a;
        lo = a * arctangent_polynomial(z);
        return;
    }

    // The reduced argument as a quotient num / (dh + dl).
    //   a < 2^-7: c = 0, so num = a, dh = 1, dl = 0, all exact.
    //   2^-7 <= a < 2^7: num = a - c is exact (a and c lie in one binade: Sterbenz), and
    //     a c = p + e exactly (TwoProduct, c having 7 bits; no underflow since
    //     a c >= 2^-14), 1 + p = dh + t exactly (2Sum), dl = fl(t + e):
    //     |dh + dl - (1 + a c)| <= 2^-105 dh.
    //   a >= 2^7: num = -1, dh = a, dl = 0: r = -1/a.
    double num, dh, dl;
    if (i == arctangent_table_last) {
        num = -1.0;
        dh = a;
        dl = 0.0;
    } else {
        const double c = arctangent_point(a);
        num = a - c;
        double p, e, t;
        two_product_short(a, c, p, e);
        two_sum(1.0, p, dh, t);
        dl = t + e;
    }

    // r = rh + rl: rh = fl(num / dh) is within 2^-51.4 |r| of r (|dl| <= 2^-52 dh); then
    // rh dh = ph + pl within 2^-76 |ph| (product_and_error), num - ph is exact (Sterbenz),
    // and the residual num - rh (dh + dl) is computed to within 2^-75.9 |num|; rl is the
    // residual times fl(1/dh), whose division runs beside the first. So
    // |rh + rl - num / (dh + dl)| <= 2^-75.8 |r| and |rl| <= 2^-51.4 |r|. (For a >= 2^7,
    // dl = 0 and |rl| <= 2^-53 |r|.)
    const double rh = num / dh;
    const double inv = 1.0 / dh;
    double ph, pl;
    product_and_error(rh, dh, ph, pl);
    const double rem = ((num - ph) - rh * dl) - pl;
    const double rl = rem * inv;

    // atan r = rh + rl + rh q(rh^2) with error at most:
    //   the polynomial's, 2^-69.49 |r|;
    //   the evaluation of rh q, four roundings on a term below |r| 2^-14 / 3: 2^-66.58 |r|;
    //   rl taken with derivative 1 instead of 1/(1 + r^2), and q at rh^2 instead of r^2:
    //     |rl| 2 r^2 <= 2^-64.4 |r|, and the error of rh + rl, 2^-75.8 |r|; both 0 when
    //     a < 2^-7.
    // So 2^-66.2 |r| when a < 2^-7 (then r = a and atan a >= a (1 - 2^-15.6)), and below
    // 2^-63.9 |r| otherwise.
    const double z = rh * rh;
    const double q = arctangent_polynomial(z);

    // atan a = atan c + atan r: hi + mid of the table are within 2^-106 atan c of it, and
    // |rh| <= |hi| unless hi = 0, so sh + sl = hi + rh exactly (Fast2Sum). lo adds four
    // terms below 2^-51 atan a in all, each rounding below 2^-104 atan a.
    const double thi = arctangent_table[i][0];
    const double tmid = arctangent_table[i][1];
    double sl;
    fast_two_sum(thi, rh, sh, sl);
    lo = ((sl + tmid) + rh * q) + rl;
}

// atan a correctly rounded for a in [2^-27, 2^53] by the precise path, whose relative
// error is below 2^-127 (arctangent.cpp).
double arctangent_precise(double a);

}  // namespace qfcdf

#endif
