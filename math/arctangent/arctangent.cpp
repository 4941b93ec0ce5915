// ARCTANGENT: atan x correctly rounded to nearest, for every binary64 x. The method and
// the fast path are in arctangent.h; here are the ends of the range, the rounding test and
// the precise path.
#include <emmintrin.h>

#include <cstdint>

#include "arctangent/arctangent.h"
#include "elementary.h"

namespace qfcdf {
namespace {

// Fixed-point numbers with 32 integer bits and 160 fraction bits, in six 32-bit limbs,
// least significant first, two's complement: value = sum limb[k] 2^(32 k - 160), the top
// limb taken signed. Every operation below is exact or truncates below 2^-160; each
// truncation is one "unit" of error, 2^-160, in the bounds that follow.
struct Fixed {
    std::uint32_t limb[6];
};

constexpr int limbs = 6;

Fixed fixed_zero()
{
    Fixed f;
    for (std::uint32_t& l : f.limb) {
        l = 0;
    }
    return f;
}

// f += g, modulo 2^192.
void add(Fixed& f, const Fixed& g)
{
    std::uint64_t carry = 0;
    for (int k = 0; k < limbs; ++k) {
        const std::uint64_t s = static_cast<std::uint64_t>(f.limb[k]) + g.limb[k] + carry;
        f.limb[k] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
}

// f -= g, modulo 2^192.
void subtract(Fixed& f, const Fixed& g)
{
    std::uint64_t borrow = 0;
    for (int k = 0; k < limbs; ++k) {
        const std::uint64_t d = static_cast<std::uint64_t>(f.limb[k]) - g.limb[k] - borrow;
        f.limb[k] = static_cast<std::uint32_t>(d);
        borrow = (d >> 32) & 1;
    }
}

// The fixed-point value of |d| for a finite double d with |d| < 2^31, truncated below
// 2^-160 (exact when d is a multiple of 2^-160).
Fixed from_magnitude(double d)
{
    const std::uint64_t bits = bits_of(d);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & 0x000FFFFFFFFFFFFFu;
    int exponent = -1074;  // of the significand's last bit, for subnormals
    if (biased != 0) {
        significand |= 0x0010000000000000u;
        exponent = biased - 1075;
    }
    Fixed f = fixed_zero();
    int position = exponent + 160;  // of the significand's last bit in f
    if (position < 0) {
        if (position <= -64) {
            return f;
        }
        significand >>= -position;
        position = 0;
    }
    // significand << position over three limbs from limb position / 32.
    const int first = position / 32;
    const int shift = position % 32;
    std::uint32_t w[3] = {static_cast<std::uint32_t>(significand),
                          static_cast<std::uint32_t>(significand >> 32), 0};
    if (shift != 0) {
        w[2] = w[1] >> (32 - shift);
        w[1] = (w[1] << shift) | (w[0] >> (32 - shift));
        w[0] <<= shift;
    }
    for (int k = 0; k < 3 && first + k < limbs; ++k) {
        f.limb[first + k] = w[k];
    }
    return f;
}

// f += d for a finite double d with |d| < 2^31, truncating |d| below 2^-160.
void add_double(Fixed& f, double d)
{
    const Fixed g = from_magnitude(d);
    if (d < 0.0) {
        subtract(f, g);
    } else {
        add(f, g);
    }
}

// f g for f, g >= 0 with f g < 2^31, truncated below 2^-160: the full 384-bit product,
// schoolbook, of which the limbs of 2^-160 to 2^31 are kept (what is dropped is below one
// unit).
Fixed multiply(const Fixed& f, const Fixed& g)
{
    std::uint32_t product[2 * limbs] = {};
    for (int i = 0; i < limbs; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < limbs; ++j) {
            // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no overflow.
            const std::uint64_t s = static_cast<std::uint64_t>(f.limb[i]) * g.limb[j] +
                                    product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        product[i + limbs] = static_cast<std::uint32_t>(carry);
    }
    Fixed h;
    for (int k = 0; k < limbs; ++k) {
        h.limb[k] = product[k + limbs - 1];
    }
    return h;
}

// f / d for f >= 0 and a small d > 0, truncated (long division from the top limb).
Fixed divide(const Fixed& f, std::uint32_t d)
{
    Fixed h;
    std::uint64_t remainder = 0;
    for (int k = limbs - 1; k >= 0; --k) {
        const std::uint64_t current = (remainder << 32) | f.limb[k];
        h.limb[k] = static_cast<std::uint32_t>(current / d);
        remainder = current % d;
    }
    return h;
}

// f 2^-s for f >= 0 and 0 <= s < 64, truncated.
Fixed shift_right(const Fixed& f, int s)
{
    const int whole = s / 32;
    const int bits = s % 32;
    Fixed h = fixed_zero();
    for (int k = 0; k + whole < limbs; ++k) {
        std::uint64_t two = f.limb[k + whole];
        if (k + whole + 1 < limbs) {
            two |= static_cast<std::uint64_t>(f.limb[k + whole + 1]) << 32;
        }
        h.limb[k] = static_cast<std::uint32_t>(two >> bits);
    }
    return h;
}

bool is_zero(const Fixed& f)
{
    std::uint32_t any = 0;
    for (const std::uint32_t l : f.limb) {
        any |= l;
    }
    return any == 0;
}

// f rounded to the nearest double, for 2^-96 <= f < 2^31. Halfway cases are rounded up:
// the value f stands for is never halfway (atan of a nonzero double is transcendental),
// and the error bound of f settles which side it is on.
double to_double(const Fixed& f)
{
    int top = limbs - 1;
    while (f.limb[top] == 0) {
        --top;
    }
    int bit = 31;
    while (((f.limb[top] >> bit) & 1) == 0) {
        --bit;
    }
    // The 64 bits from the leading one down, leading one at bit 63.
    const std::uint64_t two = (static_cast<std::uint64_t>(f.limb[top]) << 32) | f.limb[top - 1];
    const std::uint64_t window =
        (two << (31 - bit)) | (static_cast<std::uint64_t>(f.limb[top - 2]) >> (bit + 1));
    std::uint64_t significand = (window >> 11) + ((window >> 10) & 1);
    int leading = 32 * top + bit - 160;  // f = 2^leading (1 + ...)
    if (significand == 0x0020000000000000u) {
        significand >>= 1;
        ++leading;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(leading + 1023) << 52) |
                               (significand & 0x000FFFFFFFFFFFFFu);
    return double_of(bits);
}

// 1/D for a fixed-point D in [1, 2^15) and a double d within 2^-52 D of it, by Newton's
// iteration y' = y (2 - D y) from y0 = fl(1/d), whose relative error is below 2^-51.4.
// With y = (1 + delta)/D, a step gives (1 - delta^2)/D + y tau1 - tau2, where tau1 and
// tau2 are the truncations of D y and of the product (each below one unit): after the
// first step |delta| < 2^-102.7 + 2^15 units, after the second the result is within
// 2 units of 1/D.
Fixed reciprocal(const Fixed& D, double d)
{
    Fixed two = fixed_zero();
    two.limb[limbs - 1] = 2;
    Fixed y = from_magnitude(1.0 / d);
    for (int step = 0; step < 2; ++step) {
        Fixed correction = two;
        subtract(correction, multiply(D, y));
        y = multiply(y, correction);
    }
    return y;
}

// atan r for 0 <= r <= 2^-7 + 3 units: r - r^3/3 + r^5/5 - ... up to r^21/21, stopping
// early when the powers vanish. What is left out is below r^23 / 23 < 2^-165. Each power
// r^(2n+1) = r^(2n-1) r^2 adds one truncation to the error of r^2's (one unit, times
// r^(2n-1) <= 2^-7) and shrinks the earlier ones by r^2 <= 2^-14, and the division adds
// one: within 21 units in all.
Fixed arctangent_series(const Fixed& r)
{
    const Fixed r2 = multiply(r, r);
    Fixed power = r;
    Fixed sum = r;
    for (std::uint32_t n = 1; n <= 10; ++n) {
        power = multiply(power, r2);
        if (is_zero(power)) {
            break;
        }
        const Fixed term = divide(power, 2 * n + 1);
        if (n % 2 == 1) {
            subtract(sum, term);
        } else {
            add(sum, term);
        }
    }
    return sum;
}

}  // namespace

// The precise path, for a in [2^-27, 2^53], with the reduction of the fast path carried
// out in fixed point:
//   a < 2^-7:  r = a, exact;
//   2^-7 <= a < 2^7:  |r| = |a - c| / (1 + a c), where |a - c| and 1 + a c = 1 + p + e are
//     exact (their last bits are at 2^-72 or above): within 3 units (|a - c| <= 1 and
//     1/(1 + a c) within 3 units);
//   a >= 2^7:  r = 1/a = (1/a') 2^-k with a = a' 2^k, 1 <= a' < 2: within 4 units;
// atan |r| by the series (21 units), atan c from the table's three doubles (3 truncations
// and 2^-161 atan c < 1 unit), and atan a = atan c +- atan |r|. The error is below 30
// units, 2^-155.1: relative to atan a, below 2^-148 when a >= 2^-7 and below 2^-128 when
// a >= 2^-27 (atan a > 2^-27.01), well within the 2^-112 that the published hard cases of
// atan need (docs/math/arctangent.md).
double arctangent_precise(double a)
{
    const std::uint64_t bits = bits_of(a);
    const std::int32_t i = arctangent_index(bits);

    Fixed r;
    bool subtract_r = false;
    if (i == 0) {
        r = from_magnitude(a);
    } else if (i == arctangent_table_last) {
        const int k = static_cast<int>(bits >> 52) - 1023;
        const std::uint64_t scaled_bits = (bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u;
        const double scaled = double_of(scaled_bits);
        r = shift_right(reciprocal(from_magnitude(scaled), scaled), k);
        subtract_r = true;
    } else {
        const double c = arctangent_point(a);
        const double num = a - c;
        double p, e, dh, t;
        two_product_short(a, c, p, e);
        two_sum(1.0, p, dh, t);
        Fixed den = fixed_zero();
        den.limb[limbs - 1] = 1;
        add_double(den, p);
        add_double(den, e);
        r = multiply(from_magnitude(num), reciprocal(den, dh));
        subtract_r = num < 0.0;
    }

    Fixed result = fixed_zero();
    add_double(result, arctangent_table[i][0]);
    add_double(result, arctangent_table[i][1]);
    add_double(result, arctangent_table_lo[i]);
    const Fixed atan_r = arctangent_series(r);
    if (subtract_r) {
        subtract(result, atan_r);
    } else {
        add(result, atan_r);
    }
    return to_double(result);
}

}  // namespace qfcdf

extern "C" void ARCTANGENT(double* y, const double* x)
{
    using namespace qfcdf;
    // The bits come from memory; the magnitude and the sign are taken apart, and put back
    // together, in an SSE2 register (see masked in arctangent.h).
    const __m128d v = _mm_load_sd(x);
    const __m128d signmask = _mm_set_sd(-0.0);
    const double a = _mm_cvtsd_f64(_mm_andnot_pd(signmask, v));
    const std::uint64_t bits = bits_of(*x);
    const std::uint64_t abits = bits & 0x7FFFFFFFFFFFFFFFu;

    // Below 2^-27 (subnormals and zero too), atan a = a - a^3/3 + ... lies within
    // a^3/3 < 2^-54 a / 3 of a, nearer than the midpoint to the double below a (which is at
    // least 2^-54 a away): atan a rounds to a.
    // Above 2^53, pi/2 - 2^-53 < atan a < pi/2, and pi/2 = half_pi_hi + 2^-53.86: both lie
    // between the midpoints around half_pi_hi (half_pi_hi -+ 2^-53): it rounds to half_pi_hi.
    double result;
    if (a != a) {
        *y = *x + *x;
        return;
    }
    if (a < arctangent_tiny) {
        result = a;
    } else if (a > arctangent_huge) {
        result = half_pi_hi;
    } else {
        const std::int32_t i = arctangent_index(abits);
        double sh, lo;
        arctangent_fast(a, i, sh, lo);
        // The rounding test of arctangent.h.
        const double err = arctangent_error * sh;
        const double up = sh + (lo + err);
        const double down = sh + (lo - err);
        result = up == down ? up : arctangent_precise(a);
    }
    _mm_store_sd(y, _mm_or_pd(_mm_set_sd(result), _mm_and_pd(signmask, v)));
}
