// The fast path of the sine, shared by SINE (sine.cpp) and COSINE (cosine.cpp): the
// reductions of x by pi/512 (Cody and Waite below 2^23, Payne and Hanek above) and the
// evaluation of sin(n pi/512 + r) from the table with its error bound and Ziv's rounding
// test. cos x = sin(x + pi/2) = sin((n + 256) pi/512 + r): the cosine takes the same
// reduction and the same evaluation with n + 256, and the error analysis below holds for
// every n (it uses only the table's entries, whichever they are).
#ifndef QFCDF_MATH_SINE_FAST_H
#define QFCDF_MATH_SINE_FAST_H

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/bits.h"
#include "common/doubledouble.h"
#include "sine/sine_reduction.h"
#include "sine/sine_tables.h"

namespace qfcdf {
namespace sine_fast {


using qfcdf::bits_of;
using qfcdf::double_of;
using qfcdf::fast_two_sum;
using qfcdf::two_product;
using qfcdf::two_sum;

// |v|, by clearing the sign bit (in an SSE2 register where there is one).
inline double magnitude(double v)
{
#if defined(__SSE2__)
    const __m128d mask = _mm_castsi128_pd(_mm_set_epi64x(0, 0x7FFFFFFFFFFFFFFF));
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(v), mask));
#else
    return double_of(bits_of(v) & 0x7FFFFFFFFFFFFFFFu);
#endif
}

// v with the low 27 bits of its significand cleared: 26 significant bits, and v - head(v)
// exact with at most 27. One logical instruction where SSE2 is there.
inline double head(double v)
{
#if defined(__SSE2__)
    const __m128d mask = _mm_castsi128_pd(_mm_set_epi64x(0, -134217728));  // 0xFFFFFFFFF8000000
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(v), mask));
#else
    return double_of(bits_of(v) & 0xFFFFFFFFF8000000u);
#endif
}

// A 32-bit word as a double, exactly: the double 2^52 + w has w as its low mantissa bits.
inline double word_to_double(std::uint32_t w)
{
    return double_of(0x4330000000000000u | w) - 0x1p52;
}

// A reduced argument: x = n pi/512 + rh + rl (mod 2 pi) with |rh|, |rh + rl| <= rho =
// pi/1024 (1 + 2^-16), |rl| <= 2^-53 |rh| + 2^-48, and an absolute error of rh + rl below
//   2^-82.9 |r| + reach * 2^-131.2,  reach <= 2^31
// (Cody and Waite: 2^-105.9 |r| + |n| 2^-131.2; Payne and Hanek: 2^-82.9 |r| + 2^-125.7, in
// which reach = 2^6 stands for the absolute part).
struct Reduced {
    std::uint32_t n;  // mod 1024
    double rh;
    double rl;
};

// Cody and Waite, for |x| < 2^23. t = x * 512/pi is within 2^-52 |t| < 2^-20.6 of the exact
// product, so the integer nd nearest to t (|nd| < 2^31) leaves |r| <= pi/1024 (1 + 2^-19.6).
// SINE_CW1 ... SINE_CW3 have 22 bits, so nd * SINE_CWi is exact, and so are the two
// subtractions: r1 = x - nd * SINE_CW1 (both terms are multiples of g = min(ulp(x), 2^-29),
// |r1| < 2 < 2^53 g) and r2 = r1 - nd * SINE_CW2 (multiples of min(ulp(x), 2^-52), |r2| <
// 2^-8.3 and |r2| <= |x|). nd * SINE_CW3 comes off exactly: s + e, by Fast2Sum when |r2| >=
// 2^-22 > |nd * SINE_CW3| (2^-24.4), by 2Sum in the rare other case. What is rounded:
// nd * SINE_CW4 (below |n| 2^-132.4) and its difference with e (2^-106 |s| + |n| 2^-132.4);
// and the four constants are short of pi/512 by |n| 2^-134.8: in all below 2^-105.9 |r| +
// |n| 2^-131.2. The pair is left as it is, rh = s and rl = e - nd * SINE_CW4, |rl| <= 2^-53
// |rh| + 2^-48.4: the evaluation needs no normalised pair, and the time is saved.
[[gnu::always_inline]] inline Reduced reduce_cody_waite(double x)
{
    const double shifter = 0x1.8p52;  // t + shifter rounds t to an integer in the low bits
    const double big = x * qfcdf::SINE_512_OVER_PI + shifter;
    const double nd = big - shifter;
    Reduced red;
    red.n = static_cast<std::uint32_t>(bits_of(big));
    const double r2 = (x - nd * qfcdf::SINE_CW1) - nd * qfcdf::SINE_CW2;
    const double p3 = nd * qfcdf::SINE_CW3;
    double s, e;
    if (magnitude(r2) >= 0x1p-22) {
        fast_two_sum(r2, -p3, s, e);
    } else {
        two_sum(r2, -p3, s, e);
    }
    red.rh = s;
    red.rl = e - nd * qfcdf::SINE_CW4;
    return red;
}

// Payne and Hanek, for 2^23 <= |x| < 2^1024. F = |x| * 2/pi mod 4 comes in words with four
// words of fraction, short by less than 3.0001 * 2^-128 (sine_reduction.h). 256 F = n + g
// with n = the top ten bits (mod 1024) and g the next 128 bits, rounded to the nearest
// integer n, |g| <= 1/2; g is short by less than 3.0001 * 2^-120 + 2^-128 < 2^-118.4, so
// r = g pi/512 by less than 2^-125.7. When |g| < 2^-32 the words say too little of r
// relative to itself: the precise path takes over (decided = false). Otherwise g becomes
// the double-double gh + gl with relative error below 2^-83 (the words are exact doubles;
// gh + e1 = d1 + d2 exactly; d3 + d4 and e1 + that are rounded, 2^-116 + 2^-106 g + 2^-116
// in all with g >= 2^-32), and r = (gh + gl)(pi/512) to 2^-104 more. Relative error of r
// 2^-82.9: within the C-term budget of the evaluation below.
inline bool reduce_payne_hanek(double x, Reduced& red)
{
    const std::uint64_t b = bits_of(x);
    const int biased = static_cast<int>((b >> 52) & 0x7FF);
    const std::uint64_t mantissa = (b & 0x000FFFFFFFFFFFFFu) | 0x0010000000000000u;
    std::uint32_t w[6];
    qfcdf::reduce_by_half_pi(w, mantissa, biased - 1075);

    std::uint32_t n = ((w[0] & 3u) << 8) | (w[1] >> 24);
    std::uint32_t g1 = (w[1] << 8) | (w[2] >> 24);
    std::uint32_t g2 = (w[2] << 8) | (w[3] >> 24);
    std::uint32_t g3 = (w[3] << 8) | (w[4] >> 24);
    std::uint32_t g4 = (w[4] << 8) | (w[5] >> 24);
    double sign = 1.0;
    if (g1 & 0x80000000u) {
        // g >= 1/2: round n up and take |g| = 1 - g, the 128-bit two's complement.
        n += 1;
        sign = -1.0;
        g1 = ~g1;
        g2 = ~g2;
        g3 = ~g3;
        g4 = ~g4;
        g4 += 1;
        const std::uint32_t c3 = g4 == 0 ? 1u : 0u;
        g3 += c3;
        const std::uint32_t c2 = (c3 != 0 && g3 == 0) ? 1u : 0u;
        g2 += c2;
        const std::uint32_t c1 = (c2 != 0 && g2 == 0) ? 1u : 0u;
        g1 += c1;
    }
    if (g1 == 0) {
        return false;
    }
    const double d1 = word_to_double(g1) * 0x1p-32;
    const double d2 = word_to_double(g2) * 0x1p-64;
    const double d3 = word_to_double(g3) * 0x1p-96;
    const double d4 = word_to_double(g4) * 0x1p-128;
    double gh, e1;
    fast_two_sum(d1, d2, gh, e1);
    const double gl = e1 + (d3 + d4);
    double p, e;
    two_product(gh, qfcdf::SINE_PI_512_HI, p, e);
    const double rest = e + (gh * qfcdf::SINE_PI_512_LO + gl * qfcdf::SINE_PI_512_HI);
    double rh, rl;
    fast_two_sum(p, rest, rh, rl);
    // sin is odd: -|x| = (-n) pi/512 + (-r).
    if (x < 0.0) {
        n = 0u - n;
        sign = -sign;
    }
    red.n = n & 1023u;
    red.rh = sign * rh;
    red.rl = sign * rl;
    return true;
}

// y = sin(n pi/512 + r) as s + lo, r = rh + rl. S = sin(n pi/512) = Sh + Sl from
// SINE_TABLE[n mod 1024] (Sh with 26 bits), C = cos(n pi/512) = sin((n + 256) pi/512) = Ch + Cl
// likewise; Sf = fl(Sh + Sl), Cf = fl(Ch + Cl) are S and C to u = 2^-53. With
// sin(rh + rl) - r = (sin rh - rh) + rl (cos rh - 1) and cos(rh + rl) - 1 = (cos rh - 1)
// - rl sin rh, up to rl^2 terms below 2^-96 |r|,
//
//   z  = rh^2,
//   pc = (-z/2 + z^2 (c4 + z c6)) - rh rl    ~ cos rh - 1 - rl rh,  |pc| <= rho^2/2 = 2^-17.7,
//   ps = rh z ((s3 + z s5) + z^2 s7)          ~ sin rh - rh,        |ps| <= rho^3/6,
//   Ch rh = Ch bh + Ch bl  (rh = bh + bl cut in 26 + 27 bits: both products exact),
//   s + t = Sh + Ch bh     (Fast2Sum: exact, as Sh = 0 or |Sh| >= sin(pi/512) > rho),
//   y  = s + lo,  lo = (((t + Ch bl) + (Sl + Cl rh)) + Cf rl) + (Cf ps + (Sf + Cf rl) pc),
//
// where (Sf + Cf rl) pc stands for S (cos r - 1) + C rl (cos rh - 1).
//
// Error, in parts (each a sum of the terms named, a factor 1 + 2^-40 over all):
// - with S: pc is rounded three times (z, the sum, the difference: 3u |pc|), the Taylor
//   remainder is below 2^-82.1; Sf, Sf + Cf rl and its product with pc are rounded (3u |pc|),
//   the last two additions (2u |pc| and 2 * 2^-72.3 |C r|), the table is off by 2^-79:
//   in all 8 u rho^2/2 + 2^-79 = 2^-67.7 |S|;
// - with C r: the polynomial of sin r - r is off by 2^-73.3 |r| (remainder and rounded
//   coefficients), rounded four times (2^-70.3 |r|), Cf ps and the last additions are rounded
//   (4 * 2^-72.3 |r|), the additions of the small terms (below 2^-25 |C r|) by 2^-76.4 |r|,
//   the table is off by 2^-79: in all 2^-69.2 |C r|;
// - with rl: Cf rl is off by 2u |rl| <= 2^-105 |r| + reach 2^-131.4;
// and the error of r itself, which moves y by at most as much.
// Relative to y: if S = 0, |C r| <= |r| <= |y| (1 + 2^-17); otherwise |S| >= sin(pi/512) >
// 2 rho (1 - 2^-15), so |y| >= |S| - |r| >= |S|/2.0001, and |r| <= rho <= 1.0001 |y|. Hence
//
//   |s + lo - sin x| <= (2 * 2^-67.7 + 2^-69.2 + 2^-82.9) |y| + reach (2^-131.2 + 2^-131.4)
//                    <= 2^-66.4 |y| + reach 2^-130.3 < 2^-66.4 |y| + 2^-99.3.
//
// Ziv's test, on the pair s + lo as it stands: with E at least the bound, s + fl(lo + E) and
// s + fl(lo - E) enclose sin x; when both round to the same double, so do sin x and s + lo.
// The test takes E = 2^-66 |s| + 2^-99, with |s| >= |y| (1 - 2^-16): that leaves room for
// the rounding of E and of lo +- E (below u |lo| <= 2^-69.5 |y|). The absolute part costs
// nothing but the arguments with |sin x| < 2^-33, which are rare.
// The part of the evaluation that depends on r alone: the polynomials and the cut of rh,
// the same for every table index, so that SINECOSINE (sinecosine.cpp) computes them once for
// n and n + 256 and gets the very bits of evaluate() on each.
struct Powers {
    double rh, rl, pc, ps, bh, bl;
};

[[gnu::always_inline]] inline Powers powers(const Reduced& red)
{
    Powers p;
    p.rh = red.rh;
    p.rl = red.rl;
    const double z = p.rh * p.rh;
    const double zz = z * z;
    p.pc = (z * -0.5 + zz * (qfcdf::SINE_C4 + z * qfcdf::SINE_C6)) - p.rh * p.rl;
    p.ps = (p.rh * z) * ((qfcdf::SINE_S3 + z * qfcdf::SINE_S5) + zz * qfcdf::SINE_S7);
    p.bh = head(p.rh);
    p.bl = p.rh - p.bh;
    return p;
}

// The rest of the evaluation at table index n, and Ziv's test.
[[gnu::always_inline]] inline bool evaluate_at(const Powers& p, std::uint32_t n, double& y)
{
    const std::uint32_t ks = n & 1023u;
    const std::uint32_t kc = (n + 256u) & 1023u;
    const double Sh = qfcdf::SINE_TABLE[ks][0];
    const double Sl = qfcdf::SINE_TABLE[ks][1];
    const double Ch = qfcdf::SINE_TABLE[kc][0];
    const double Cl = qfcdf::SINE_TABLE[kc][1];
    const double Sf = Sh + Sl;
    const double Cf = Ch + Cl;
    double s, t;
    fast_two_sum(Sh, Ch * p.bh, s, t);
    const double Crl = Cf * p.rl;
    const double lo =
        (((t + Ch * p.bl) + (Sl + Cl * p.rh)) + Crl) + (Cf * p.ps + (Sf + Crl) * p.pc);

    const double bound = magnitude(s) * 0x1p-66 + 0x1p-99;
    const double up = s + (lo + bound);
    if (up != s + (lo - bound)) {
        return false;
    }
    y = up;
    return true;
}

[[gnu::always_inline]] inline bool evaluate(const Reduced& red, double& y)
{
    return evaluate_at(powers(red), red.n, y);
}

}  // namespace sine_fast
}  // namespace qfcdf

#endif
