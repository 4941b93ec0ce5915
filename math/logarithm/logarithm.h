// The logarithm's method, shared by LOGARITHM (logarithm.cpp), LOGARITHM1P (logarithm1p.cpp)
// and the lanes that evaluate two (logarithm_sse2.h) or four (logarithm_avx2.h) logarithms
// side by side. docs/math/logarithm.md gives it at more length.
//
// Reduction (Tang's table-driven method, with an exact reduced argument). A positive normal
// x is 2^e m with m within half a step of the nearest point c_j = 1 + j/128 of a grid:
// adding 2^44 to x's bits rounds its significand to 7 bits (a carry into the exponent
// included), whose exponent is e and whose top 7 significand bits are j; m = x 2^-e exactly,
// |m - c_j| <= 2^-8. With invc = 1/c_j rounded to 26 significant bits (1 for j = 0),
//
//   log x = e ln 2 + L_j + log(1 + r),   L_j = -log(invc),   r = m invc - 1,
//
// and r = t + p exactly: m = mh + ml with mh its top 26 significant bits and ml the other
// 27, so mh invc (52 bits) and p = ml invc (53 bits) are exact products; mh invc lies in
// [1/2, 2], so t = mh invc - 1 is exact (Sterbenz). Then r = rh + rl, exactly where it
// matters (logarithm_reduced_argument). |r| <= rho = 2^-8 (1 + 2^-20), u = 2^-53
// (derive-logarithm-tables.py).
//
// For x near 1 (e = 0, j = 0) the constant part e ln 2 + L_j is 0 and log x = log(1 + r)
// with r = x - 1 exactly: the result has the relative accuracy of the polynomial there.
#ifndef QFCDF_MATH_LOGARITHM_H
#define QFCDF_MATH_LOGARITHM_H

#include <emmintrin.h>

#include <cstdint>

#include "common/bits.h"
#include "common/doubledouble.h"
#include "logarithm/logarithm_tables.h"

namespace qfcdf {

// Added to the bits of x: half a step of the grid of the table's points.
constexpr std::uint64_t logarithm_half_step = 0x0000100000000000u;

// v with the low 27 bits of its significand cleared: its top 26 significant bits. One
// logical instruction in an SSE2 register.
static inline double logarithm_head(double v)
{
    const __m128d mask = _mm_castsi128_pd(_mm_set_epi64x(0, -134217728));  // 0xFFFFFFFFF8000000
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(v), mask));
}

// For the bits b of a positive normal double x: x = 2^e m, m within 2^-8 of c_j, exactly.
// offset is added to e (-52 for a subnormal scaled by 2^52).
static inline void logarithm_reduce(std::uint64_t b, double& e, std::uint32_t& j, double& m,
                                    int offset = 0)
{
    const std::uint64_t rounded = b + logarithm_half_step;
    const std::uint64_t biased = rounded >> 52;
    e = static_cast<double>(static_cast<int>(biased) - 1023 + offset);
    j = static_cast<std::uint32_t>(rounded >> 45) & 127u;
    m = double_of(b - (biased << 52) + (std::uint64_t{1023} << 52));
}

// r = m invc - 1 = t + p exactly (above), then rh = fl(t + p) and rl = p - (rh - t), the
// error of rh by Fast2Sum's formula. Where e = 0 and j = 0, invc = 1 and t + p = m - 1 is a
// double (Sterbenz), so rh = r and rl = 0 exactly. Elsewhere rh + rl = r exactly when
// |t| >= |p| (Fast2Sum), and otherwise |t| < |p| < 2^-24.9 and the two roundings of rh - t
// and of p - (rh - t) are below 3u |p| in all: |rh + rl - r| < 2^-76.3, and |rl| <= u |rh| +
// 2^-76.3.
static inline void logarithm_reduced_argument(double m, double invc, double& rh, double& rl)
{
    const double mh = logarithm_head(m);
    const double ml = m - mh;
    const double t = mh * invc - 1.0;
    const double p = ml * invc;
    rh = t + p;
    rl = p - (rh - t);
}

// y ~ e ln 2 + L_j + log(1 + rh + rl), given the first-order part of the last term that rl
// brings, correction ~ rl / (1 + rh). With hi = e LN2_HI + Lhi and c = e LN2_LO + Llo:
//
//   hi          exact: both terms are multiples of 2^-42 below 2^10 in magnitude;
//   s + serr  = hi + rh exactly (Fast2Sum: hi = 0, or |hi| >= 2^-7.997 > |rh|, checked for
//               every bucket by the script);
//   z = rh^2,  q = rh ((C3 + rh C4) + z ((C5 + rh C6) + z C7))   ~ rh P(rh) (Estrin);
//   d = -z/2 + (z q + correction)                              ~ log(1 + r) - rh;
//   y = s + ((c + serr) + d).
//
// Error. u = 2^-53, |rh| <= rho = 2^-8 (1 + 2^-20). Relative to |r|, the value d approximates
// log(1 + r) - rh within:
//   the polynomial, log(1 + rh) = rh - rh^2/2 + rh^3 P(rh) + e_p, |e_p| < 2^-62.99 |rh|;
//   -z/2: z is rounded once, u rh^2/2 <= 2^-62 |r|, and d's own rounding, u |d| <= u rho/2
//     (1 + rho) |r| < 2^-62 |r|: together 2^-61 |r|;
//   z q: about five roundings on a value below rho^2/3 |r|, 2^-68.6 |r|; its sum with the
//     correction, u (2^-17.6 + 2^-52) |r| < 2^-70.6 |r|: 2^-66.5 |r| in all with the
//     correction's own roundings where it has any (LOGARITHM1P).
// Where hi = 0 (e = 0, j = 0), c = serr = 0 and the additions of c + serr are exact, so
// y = fl(rh + d), and rl = 0 for LOGARITHM (logarithm_reduced_argument). Where hi != 0:
//   c is off by |e| (2^-102 + 2u |LN2_LO|) + 2^-97 (the table), plus the roundings of c, of
//     c + serr and of (c + serr) + d: below 2^-84.3 |y| for every e (|y| >= 2^-9.01 there);
//   rh + rl is off by 2^-76.3, and LOGARITHM's correction rl leaves out rl rh: below
//     2^-61.0 |y| in all (u rho_j^2 / |y| <= 2^-61.02 over the buckets, by the script).
// With |r| <= K |y|, K = 1.0030 over every bucket, the sum before its last rounding is within
// (2^-62.99 + 2^-61 + 2^-66.5) K |y| + 2^-84.3 |y| + 2^-61.0 |y| < 2^-59.8 |y| of log x,
// which is 2^53 2^-59.8 < 0.0089 ulp; so
//
//   |LOGARITHM(x) - log x| < 0.509 ulp(log x)          (0.50889 in the script).
static inline double logarithm_combine(double e, const double (&row)[3], double rh,
                                       double correction)
{
    const double hi = e * LOGARITHM_LN2_HI + row[1];
    const double c = e * LOGARITHM_LN2_LO + row[2];
    double s, serr;
    fast_two_sum(hi, rh, s, serr);
    const double z = rh * rh;
    const double q = rh * ((LOGARITHM_C3 + rh * LOGARITHM_C4) +
                           z * ((LOGARITHM_C5 + rh * LOGARITHM_C6) + z * LOGARITHM_C7));
    const double d = z * -0.5 + (z * q + correction);
    return s + ((c + serr) + d);
}

// log x for the bits b of a positive normal x, with offset added to its exponent (-52 for a
// subnormal scaled by 2^52). LOGARITHM's correction is rl itself: 0 where e = 0 and j = 0,
// and elsewhere off from rl / (1 + rh) by |rl rh| / (1 + rh) <= (u rho_j + 2^-76.3) rho_j for
// the bucket's largest |r|, rho_j, below 2^-61 |y| (the script checks u rho_j^2 / |y| over
// every bucket).
static inline double logarithm_normal(std::uint64_t b, int offset = 0)
{
    double e, m;
    std::uint32_t j;
    logarithm_reduce(b, e, j, m, offset);
    const double(&row)[3] = LOGARITHM_TABLE[j];
    double rh, rl;
    logarithm_reduced_argument(m, row[0], rh, rl);
    return logarithm_combine(e, row, rh, rl);
}

}  // namespace qfcdf

#endif
