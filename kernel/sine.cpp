// The kernel's sine, correctly rounded: a fast path in double-double arithmetic with a
// proven error bound, and Ziv's rounding test to hand the rare undecided arguments to the
// precise path (sine_precise.cpp).
//
// Fast path. With n the integer nearest to x * 512/pi and r = x - n pi/512, |r| <= pi/1024,
//
//   sin x = sin(a + r) = S cos r + C sin r,   a = n pi/512, S = sin a, C = cos a,
//
// S and C from a table of sin(i pi/512) in double-double and cos r - 1, sin r - r from short
// polynomials. The reduction is Cody and Waite's for |x| < 2^23 and Payne and Hanek's,
// with four words of 2/pi past the point, above. The result hi + lo comes with a bound E on
// its error; when hi + lo - E and hi + lo + E round to the same double, that double is
// sin x rounded to nearest. Otherwise (about one argument in 10^4) the precise path decides.
#include "kernelmath.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "doubledouble.h"
#include "sine.h"
#include "sine_reduction.h"
#include "sine_tables.h"

#if defined(__FAST_MATH__)
#error "the kernel must not be compiled with -ffast-math or -Ofast"
#endif
#if FLT_EVAL_METHOD != 0
#error "the kernel needs binary64 arithmetic (on 32-bit x86: -msse2 -mfpmath=sse)"
#endif

namespace {

using qfcdf::fast_two_sum;
using qfcdf::two_product;
using qfcdf::two_sum;

std::uint64_t bits_of(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double double_of(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

double magnitude(double v)
{
    return double_of(bits_of(v) & 0x7FFFFFFFFFFFFFFFu);
}

// A 32-bit word as a double, exactly: the double 2^52 + w has w as its low mantissa bits.
double word_to_double(std::uint32_t w)
{
    return double_of(0x4330000000000000u | w) - 0x1p52;
}

// A reduced argument: x = n pi/512 + rh + rl (mod 2 pi) with |rh|, |rh + rl| <= rho =
// pi/1024 (1 + 2^-16), |rl| <= 2^-53 |rh| + 2^-48, and an absolute error of rh + rl below
//   2^-104 |r| + reach * 2^-131.2.
struct Reduced {
    std::uint32_t n;  // mod 1024
    double rh;
    double rl;
    double reach;
};

// Cody and Waite, for |x| < 2^23. t = x * 512/pi is within 2^-52 |t| < 2^-20.6 of the exact
// product, so the integer nd nearest to t (|nd| < 2^31) leaves |r| <= pi/1024 (1 + 2^-19.6).
// SINE_CW1 ... SINE_CW3 have 22 bits, so nd * SINE_CWi is exact, and so are the two
// subtractions: r1 = x - nd * SINE_CW1 (both terms are multiples of g = min(ulp(x), 2^-29),
// |r1| < 2 < 2^53 g) and r2 = r1 - nd * SINE_CW2 (multiples of min(ulp(x), 2^-52), |r2| <
// 2^-8.3 and |r2| <= |x|). 2Sum takes nd * SINE_CW3 off exactly: s + e. What is rounded:
// nd * SINE_CW4 (below |n| 2^-132.4) and its difference with e (2^-106 |s| + |n| 2^-132.4);
// and the four constants are short of pi/512 by |n| 2^-134.8: in all below 2^-105.9 |r| +
// |n| 2^-131.2. The pair is left as it is, rh = s and rl = e - nd * SINE_CW4, |rl| <= 2^-53
// |rh| + 2^-48.4: the evaluation needs no normalised pair, and the time is saved.
Reduced reduce_cody_waite(double x)
{
    const double shifter = 0x1.8p52;  // t + shifter rounds t to an integer in the low bits
    const double big = x * qfcdf::SINE_512_OVER_PI + shifter;
    const double nd = big - shifter;
    Reduced red;
    red.n = static_cast<std::uint32_t>(bits_of(big));
    const double r2 = (x - nd * qfcdf::SINE_CW1) - nd * qfcdf::SINE_CW2;
    double s, e;
    two_sum(r2, -(nd * qfcdf::SINE_CW3), s, e);
    red.rh = s;
    red.rl = e - nd * qfcdf::SINE_CW4;
    red.reach = magnitude(nd);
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
// 2^-82.9: within the C-term budget of the evaluation below. reach = 2^6 stands for the
// absolute 2^-125.7 < 2^6 * 2^-131.2.
bool reduce_payne_hanek(double x, Reduced& red)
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
    red.reach = 0x1p6;
    return true;
}

// y = sin(n pi/512 + r) as hi + lo, r = rh + rl. S = sin(n pi/512) = +-SINE_TABLE[n mod 512]
// (negative for n mod 1024 >= 512), C = cos(n pi/512) = sin((n + 256) pi/512) likewise.
// With sin(rh + rl) - r = (sin rh - rh) + rl (cos rh - 1) and cos(rh + rl) - 1 = (cos rh - 1)
// - rl sin rh, up to rl^2 terms below 2^-96 |r|,
//
//   z  = rh^2,
//   pc = (-z/2 + z^2 (c4 + z c6)) - rh rl    ~ cos rh - 1 - rl rh,  |pc| <= rho^2/2 = 2^-17.7,
//   ps = rh z ((s3 + z s5) + z^2 s7)          ~ sin rh - rh,        |ps| <= rho^3/6,
//   y  = s + lo,  s + t = Sh + Ch rh  (TwoProduct, Fast2Sum: exact, as Sh = 0 or
//                                      |Sh| >= sin(pi/512) > rho),
//   lo = ((t + e) + ((Sl + Ch rl) + Cl rh)) + (Ch ps + (Sh + Ch rl) pc)  (in double),
//
// where (Sh + Ch rl) pc stands for S (cos r - 1) + C rl (cos rh - 1).
//
// Error, in parts (u = 2^-53; each a sum of the terms named, a factor 1 + 2^-40 over all):
// - with S: pc is rounded three times (z, the sum, the difference: 3u |pc|), the Taylor
//   remainder is below 2^-82.1; Sh + Ch rl and its product with pc are rounded (2u |pc|),
//   Sl pc is left out (u |pc|), the last two additions are rounded (2u |pc| and 2 * 2^-72.3
//   |C r|), the table is off by 2^-106: in all 8 u rho^2/2 = 2^-67.7 |S|;
// - with C r: the polynomial of sin r - r is off by 2^-73.3 |r| (remainder and rounded
//   coefficients), rounded four times (2^-70.3 |r|), Ch ps and the last additions are rounded
//   (3 * 2^-72.3 |r|), Ch rl, Cl rh and the table account for 2^-104 |r|: in all 2^-69.4 |C r|;
// - with rl: Ch rl is rounded and Cl rl left out, each below u |rl| <= 2^-106 |r| +
//   reach 2^-132.4;
// and the error of r itself, which moves y by at most as much.
// Relative to y: if S = 0, |C r| <= |r| <= |y| (1 + 2^-17); otherwise |S| >= sin(pi/512) >
// 2 rho (1 - 2^-15), so |y| >= |S| - |r| >= |S|/2.0001, and |r| <= rho <= 1.0001 |y|. Hence
//
//   |s + lo - sin x| <= (2 * 2^-67.7 + 2^-69.4 + 2^-82.9) |y| + reach (2^-131.2 + 2 * 2^-132.4)
//                    <= 2^-66.4 |y| + reach 2^-130.3.
//
// Ziv's test, on the pair s + lo as it stands: with E at least the bound, s + fl(lo + E) and
// s + fl(lo - E) enclose sin x; when both round to the same double, so do sin x and s + lo.
// The test takes E = 2^-66 |s| + reach 2^-130, with |s| >= |y| (1 - 2^-16): that leaves
// room for the rounding of E and of lo +- E (below u |lo| <= 2^-69.5 |y|).
bool evaluate(const Reduced& red, double& y)
{
    static constexpr double sign[2] = {1.0, -1.0};
    const std::uint32_t ks = red.n & 1023u;
    const std::uint32_t kc = (red.n + 256u) & 1023u;
    const double ss = sign[ks >> 9];
    const double sc = sign[kc >> 9];
    const double Sh = ss * qfcdf::SINE_TABLE[ks & 511u][0];
    const double Sl = ss * qfcdf::SINE_TABLE[ks & 511u][1];
    const double Ch = sc * qfcdf::SINE_TABLE[kc & 511u][0];
    const double Cl = sc * qfcdf::SINE_TABLE[kc & 511u][1];
    const double rh = red.rh;
    const double rl = red.rl;

    const double z = rh * rh;
    const double zz = z * z;
    const double pc = (z * -0.5 + zz * (qfcdf::SINE_C4 + z * qfcdf::SINE_C6)) - rh * rl;
    const double ps = (rh * z) * ((qfcdf::SINE_S3 + z * qfcdf::SINE_S5) + zz * qfcdf::SINE_S7);
    double p, e;
    two_product(Ch, rh, p, e);
    double s, t;
    fast_two_sum(Sh, p, s, t);
    const double lo = ((t + e) + ((Sl + Ch * rl) + Cl * rh)) + (Ch * ps + (Sh + Ch * rl) * pc);

    const double bound = magnitude(s) * 0x1p-66 + red.reach * 0x1p-130;
    const double up = s + (lo + bound);
    if (up != s + (lo - bound)) {
        return false;
    }
    y = up;
    return true;
}

// |x| < 2^-26: sin x = x - x^3/6 + ..., and x^3/6 is less than half the gap between x and
// the next double toward zero (half an ulp of x, a quarter when x is a power of two), so sin
// x rounds to x. This holds for +-0 and the subnormals too.
bool sine_fast(double x, double& y)
{
    const std::uint64_t b = bits_of(x) & 0x7FFFFFFFFFFFFFFFu;
    if (b < 0x3E50000000000000u) {  // |x| < 2^-26
        y = x;
        return true;
    }
    Reduced red;
    if (b < 0x4160000000000000u) {  // |x| < 2^23
        red = reduce_cody_waite(x);
    } else if (b < 0x7FF0000000000000u) {
        if (!reduce_payne_hanek(x, red)) {
            return false;
        }
    } else {
        y = x - x;  // Inf and NaN: NaN
        return true;
    }
    return evaluate(red, y);
}

}  // namespace

extern "C" void SINEFAST(double* y, std::int32_t* decided, const double* x)
{
    *decided = sine_fast(*x, *y) ? 1 : 0;
}

extern "C" void SINE(double* y, const double* x)
{
    if (!sine_fast(*x, *y)) {
        SINEPRECISE(y, x);
    }
}
