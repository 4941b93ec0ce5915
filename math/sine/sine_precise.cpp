// The precise path of SINE and of COSINE: sin x or cos x for every double x to a relative
// error below 2^-150, rounded to nearest. It is taken when the fast path's rounding test fails (two
// arguments in 10^4), so it is written for clarity and a bounded run time rather than
// speed: fixed-point arithmetic in 32-bit words, no floating-point operation but the last
// assembly of the result's bits, and every loop of fixed length.
//
// Numbers are nonnegative fixed-point values with one integer word and seven fraction
// words (last place 2^-224). Steps:
// 1. Payne and Hanek: F = |x| * 2/pi mod 4 with eight fraction words, short by less than
//    3.0001 * 2^-224 (sine_reduction.h); the seventh word is the last kept, 2^-224 more.
//    q = the integer part, f = the fraction; when f >= 1/2, q + 1 and f - 1 instead, so
//    |x| = (q + f) pi/2 (mod 2 pi), |f| <= 1/2, f known to 2^-222.
// 2. r = |f| pi/2 <= pi/4, to 2^-222 pi/2 + 2^-224 (the constant) + 9.01 * 2^-224 (the
//    product) < 2^-220.
// 3. sin r or cos r by the Taylor series in Horner's form in z = r^2, z to 2 (pi/4) 2^-220 +
//    9.01 * 2^-224 < 2^-218.9. Each step s = c_k - z s' rounds by 9.01 * 2^-224 and the
//    coefficient by 2^-224, and passes on the error of s' times z <= 0.62 plus that of z
//    (s' <= 1): the error stays below (2^-218.9 + 10.01 * 2^-224) / 0.38 < 2^-217. The series
//    is cut where the next term is below 2^-226. sin r = r s is then within 2^-216.9 |r| +
//    2^-219.4 of the truth; cos r = s within 2^-216.9.
// 4. By the quadrant q and the signs of f and x, sin x = +-sin r or +-cos r. For cos x, which
//    is even, cos |x| = sin(|x| + pi/2): the quadrant q + 1, and the sign of x is left out.
// The smallest |r| that a double leaves is above 2^-62 (the double nearest a multiple of
// pi/2, 6381956970095103 * 2^797, is 2^-60.9 from it), so the relative error of sin r is
// below 2^-216.7 + 2^-219.4 / (0.89 * 2^-62) < 2^-150; that of cos r (>= 0.7) far below.
// Rounding the approximation to nearest then gives the correctly rounded sin x unless the
// exact value lies within 2^-150 |y| of a midpoint between doubles; the published hard
// cases put the closest ones at 2^-113 |y| or farther.
#include <cstdint>

#include "common/bits.h"
#include "sine/sine.h"
#include "sine/sine_reduction.h"
#include "sine/sine_tables.h"

namespace {

constexpr int W = qfcdf::SINE_FIXED_WORDS;  // one integer word, W - 1 fraction words

struct Fixed {
    std::uint32_t w[W];
};

Fixed fixed_from(const std::uint32_t (&words)[W])
{
    Fixed f;
    for (int i = 0; i < W; ++i) {
        f.w[i] = words[i];
    }
    return f;
}

// a * b truncated to W words. The products a_i b_j with i + j <= W are added exactly (the
// low word of those with i + j = W is dropped afterwards); those left out are below
// W 2^64 2^(-32 (W + 1)) (1 + 2^-32) = 8.01 * 2^-224. With the truncation of the last word,
// the result is short by less than 9.01 * 2^-224. Needs a * b < 2^32.
Fixed multiply(const Fixed& a, const Fixed& b)
{
    std::uint64_t acc[W + 1] = {};
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < W && i + j <= W; ++j) {
            const std::uint64_t p = qfcdf::multiply_words(a.w[i], b.w[j]);
            acc[i + j] += p & 0xFFFFFFFFu;
            if (i + j > 0) {
                acc[i + j - 1] += p >> 32;
            }
        }
    }
    Fixed c;
    for (int d = W; d > 0; --d) {
        acc[d - 1] += acc[d] >> 32;
        if (d < W) {
            c.w[d] = static_cast<std::uint32_t>(acc[d]);
        }
    }
    c.w[0] = static_cast<std::uint32_t>(acc[0]);
    return c;
}

// a - b for a >= b, exactly.
Fixed subtract(const Fixed& a, const Fixed& b)
{
    Fixed c;
    std::uint32_t borrow = 0;
    for (int i = W - 1; i >= 0; --i) {
        const std::uint64_t d = static_cast<std::uint64_t>(a.w[i]) - b.w[i] - borrow;
        c.w[i] = static_cast<std::uint32_t>(d);
        borrow = static_cast<std::uint32_t>(d >> 63);
    }
    return c;
}

// sin r (odd terms) or cos r (even terms) by Horner's rule in z = r^2: s = c_L, then
// s = c_k - z s down to k = 0. Every s lies in (0, 1]: c_k - z s > c_k (1 - 0.62/6).
Fixed series(const Fixed& z, int first, int terms)
{
    Fixed s = fixed_from(qfcdf::SINE_INVERSE_FACTORIAL[first + 2 * terms]);
    for (int k = terms - 1; k >= 0; --k) {
        s = subtract(fixed_from(qfcdf::SINE_INVERSE_FACTORIAL[first + 2 * k]), multiply(z, s));
    }
    return s;
}

int leading_zeros(std::uint32_t w)
{
    int n = 0;
    for (int shift = 16; shift > 0; shift >>= 1) {
        if ((w >> (32 - shift)) == 0) {
            n += shift;
            w <<= shift;
        }
    }
    return n;
}

// The double nearest to v (0 < v <= 1, v >= 2^-200), ties to even, from its bits.
double round_to_double(const Fixed& v)
{
    int i = 0;
    while (v.w[i] == 0) {
        ++i;  // at most W - 1 steps: v > 0
    }
    const int lz = leading_zeros(v.w[i]);
    const std::uint64_t w0 = v.w[i];
    const std::uint64_t w1 = i + 1 < W ? v.w[i + 1] : 0;
    const std::uint64_t w2 = i + 2 < W ? v.w[i + 2] : 0;
    // The 64 bits from the leading one on; what is below goes into sticky.
    const std::uint64_t top = (((w0 << 32) | w1) << lz) | (w2 >> (32 - lz));
    bool sticky = ((w2 << lz) & 0xFFFFFFFFu) != 0;
    for (int k = i + 3; k < W; ++k) {
        sticky = sticky || v.w[k] != 0;
    }
    std::uint64_t mantissa = top >> 11;
    const bool half = ((top >> 10) & 1u) != 0;
    sticky = sticky || (top & 0x3FFu) != 0;
    if (half && (sticky || (mantissa & 1u) != 0)) {
        mantissa += 1;
    }
    // The leading one has weight 2^(31 - lz - 32 i).
    int exponent = 31 - lz - 32 * i;
    if (mantissa >> 53) {
        mantissa >>= 1;
        exponent += 1;
    }
    const std::uint64_t b = (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                            (mantissa & 0x000FFFFFFFFFFFFFu);
    return qfcdf::double_of(b);
}

// sin x (cosine false) or cos x = sin(|x| + pi/2) (cosine true) correctly rounded, for
// |x| >= 2^-27: the reduction of |x| gives q and f, and cos |x| is sin((q + 1 + f) pi/2).
double sine_or_cosine(double x, bool cosine)
{
    const std::uint64_t b = qfcdf::bits_of(x);
    const bool negative = !cosine && (b >> 63) != 0;
    const int biased = static_cast<int>((b >> 52) & 0x7FF);
    const std::uint64_t mantissa = (b & 0x000FFFFFFFFFFFFFu) | 0x0010000000000000u;

    std::uint32_t words[W + 1];
    qfcdf::reduce_by_half_pi(words, mantissa, biased - 1075);
    std::uint32_t q = (words[0] + (cosine ? 1u : 0u)) & 3u;
    Fixed f;
    f.w[0] = 0;
    for (int i = 1; i < W; ++i) {
        f.w[i] = words[i];
    }
    bool r_negative = false;
    if (f.w[1] & 0x80000000u) {
        Fixed one = {};
        one.w[0] = 1;
        f = subtract(one, f);
        q = (q + 1) & 3u;
        r_negative = true;
    }
    const Fixed r = multiply(f, fixed_from(qfcdf::SINE_HALF_PI));
    const Fixed z = multiply(r, r);

    // sin(q pi/2 + r): q = 0: sin r, 1: cos r, 2: -sin r, 3: -cos r; sin is odd, cos even.
    Fixed v;
    bool flip = (q & 2u) != 0;
    if (q & 1u) {
        v = series(z, 0, qfcdf::SINE_COS_TERMS);
    } else {
        v = multiply(r, series(z, 1, qfcdf::SINE_SIN_TERMS));
        flip = flip != r_negative;
    }
    const double magnitude = round_to_double(v);
    return (flip != negative) ? -magnitude : magnitude;
}

}  // namespace

extern "C" void SINEPRECISE(double* y, const double* x)
{
    const std::uint64_t b = qfcdf::bits_of(*x);
    if (((b >> 52) & 0x7FF) == 0x7FF) {
        *y = *x - *x;  // Inf and NaN: NaN
        return;
    }
    if ((b & 0x7FFFFFFFFFFFFFFFu) < 0x3E50000000000000u) {
        *y = *x;  // |x| < 2^-26: sin x rounds to x (sine.cpp)
        return;
    }
    *y = sine_or_cosine(*x, false);
}

// The same for cos x: cos(|x|) = sin(|x| + pi/2), the quadrant one further. For |x| < 2^-27
// cos x = 1 - x^2/2 + ... lies within 2^-55 of 1, closer than the midpoint 1 - 2^-54 below
// it: 1. The smallest |r| a double leaves is the same (the multiples of pi/2 are those of the
// sine), so the relative error stays below 2^-150.
extern "C" void COSINEPRECISE(double* y, const double* x)
{
    const std::uint64_t b = qfcdf::bits_of(*x);
    if (((b >> 52) & 0x7FF) == 0x7FF) {
        *y = *x - *x;  // Inf and NaN: NaN
        return;
    }
    if ((b & 0x7FFFFFFFFFFFFFFFu) < 0x3E40000000000000u) {
        *y = 1.0;
        return;
    }
    *y = sine_or_cosine(*x, true);
}
