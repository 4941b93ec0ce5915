// What the rule needs of doubles beyond + - * /, without the C runtime (whose sqrt, frexp
// and ldexp the Windows deliverables must not import): the square root, the binary
// exponent, multiplication by a power of two and the cut to 21 significant bits.
#ifndef QFCDF_PARAMS_DOUBLES_H
#define QFCDF_PARAMS_DOUBLES_H

#include <cstdint>

#include <emmintrin.h>

#include "common/bits.h"

namespace qfcdf_params {

// The correctly rounded square root: the SSE2 instruction, which IEEE 754 requires to be
// correctly rounded (std::sqrt may call the C runtime to set errno).
inline double square_root(double a)
{
    const __m128d v = _mm_set_sd(a);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
}

// 2^k for -1022 <= k <= 1023, from its bits.
inline double power_of_two(int k)
{
    return qfcdf::double_of(static_cast<std::uint64_t>(k + 1023) << 52);
}

// The binary exponent E of a positive finite x, 2^E <= x < 2^(E+1), subnormals included.
inline int binary_exponent(double x)
{
    const int field = static_cast<int>((qfcdf::bits_of(x) >> 52) & 0x7FF);
    if (field != 0) {
        return field - 1023;
    }
    const double scaled = x * 0x1p54;  // exact: a subnormal times 2^54 is normal
    return static_cast<int>((qfcdf::bits_of(scaled) >> 52) & 0x7FF) - 1023 - 54;
}

// x 2^k for any k that takes x to or from the range of normal doubles, in steps of at most
// 2^1000 (each exact unless the result is subnormal).
inline double times_power_of_two(double x, int k)
{
    while (k > 1000) {
        x = x * 0x1p1000;
        k = k - 1000;
    }
    while (k < -1000) {
        x = x * 0x1p-1000;
        k = k + 1000;
    }
    return x * power_of_two(k);
}

// A positive h rounded toward zero to 21 significant bits: the 32 low bits of its
// significand cleared (a normal double has 53; a subnormal keeps fewer than 21).
inline double twenty_one_bits(double h)
{
    return qfcdf::double_of(qfcdf::bits_of(h) & ~std::uint64_t{0xFFFFFFFF});
}

}  // namespace qfcdf_params

#endif
