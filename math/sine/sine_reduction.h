// Payne and Hanek's reduction of a double by pi/2, in 32-bit integer words: the bits of
// |x| * 2/pi that decide its sine, exactly up to a truncation of known size.
#ifndef QFCDF_MATH_SINE_REDUCTION_H
#define QFCDF_MATH_SINE_REDUCTION_H

#include <cstddef>
#include <cstdint>

#include "sine/sine_tables.h"

namespace qfcdf {

// The 64-bit product of two 32-bit words: one multiplication on 32-bit x86 as well.
static inline std::uint64_t multiply_words(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b);
}

// For |x| = mantissa * 2^exponent (mantissa < 2^53, -1074 <= exponent <= 971), writes the
// K + 2 words (K = 1 ... 8 words of fraction and a guard word) with
//
//   F = words[0] + sum_{d=1}^{K+1} words[d] 2^(-32 d),
//   |x| * 2/pi = F + delta  (mod 4),   0 <= delta < 3.0001 * 2^(-32 K),
//
// where only words[0] mod 4 is meaningful (the integer part mod 4; higher bits of words[0]
// carry no information).
//
// With exponent = 32 a + b, 0 <= b < 32, |x| = M 2^(32 a) where M = mantissa 2^b has three
// words M_0 M_1 M_2 (most significant first, M_0 < 2^21). With 2/pi = sum_k T_k 2^(-32(k+1)),
//
//   |x| * 2/pi = sum_{j,k} M_j T_k 2^(32 w),   w = a + 1 - j - k.
//
// A product M_j T_k < 2^64 at w >= 1 is a multiple of 2^32, hence of 4: left out. At w = 0
// its low word is integer, and for w = -d, d = 1 ... K+1, it lands in words d and d - 1:
// these are all added exactly. What is left out is w <= -(K + 2): for each j at most
// M_j * sum_{d >= K+2} 2^32 2^(-32 d) < 2^(-32 K) (1 + 2^-32), three j in all, which is the
// bound on delta. It covers the words of 2/pi past the table as well: the kept terms need
// k <= a + K + 2 <= 30 + 10 < SINE_TWO_OVER_PI_WORDS for K <= 8 (a <= 30 as exponent <= 971).
//
// Each accumulator receives at most 6 half-products below 2^32 and a carry, so 64 bits hold
// the sums exactly. No branch depends on the data except the range of k.
template <std::size_t Words>
static inline void reduce_by_half_pi(std::uint32_t (&words)[Words], std::uint64_t mantissa,
                                     int exponent)
{
    constexpr int K = static_cast<int>(Words) - 2;
    static_assert(K >= 1 && K <= 8, "2/pi table too short for this precision");
    const int a = (exponent + 1088) / 32 - 34;  // floor(exponent / 32); 1088 = 34 * 32
    const int b = exponent - 32 * a;
    const std::uint64_t low = mantissa << b;
    const std::uint64_t high = (mantissa >> 1) >> (63 - b);  // mantissa >> (64 - b), 0 if b = 0
    const std::uint32_t M[3] = {static_cast<std::uint32_t>(high),
                                static_cast<std::uint32_t>(low >> 32),
                                static_cast<std::uint32_t>(low)};

    std::uint64_t acc[Words] = {};
    for (int j = 0; j < 3; ++j) {
        for (int d = 0; d <= K + 1; ++d) {
            const int k = a + 1 - j + d;
            if (k < 0 || k >= SINE_TWO_OVER_PI_WORDS) {
                continue;
            }
            const std::uint64_t p = multiply_words(M[j], SINE_TWO_OVER_PI[k]);
            acc[d] += p & 0xFFFFFFFFu;
            if (d > 0) {
                acc[d - 1] += p >> 32;
            }
        }
    }
    for (int d = K + 1; d > 0; --d) {
        acc[d - 1] += acc[d] >> 32;
        words[d] = static_cast<std::uint32_t>(acc[d]);
    }
    words[0] = static_cast<std::uint32_t>(acc[0]);
}

}  // namespace qfcdf

#endif
