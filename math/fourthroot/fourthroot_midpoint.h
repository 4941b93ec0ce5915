// The exact decision behind FOURTHROOT's rounding: whether the fourth root of a double b
// lies above the midpoint between a double y and its successor, in integer arithmetic on
// the significands. A header of its own so that the tests can call it on cases of either
// outcome: those on which FOURTHROOT needs it are too rare to construct on both sides.
#ifndef QFCDF_MATH_FOURTHROOT_MIDPOINT_H
#define QFCDF_MATH_FOURTHROOT_MIDPOINT_H

#include <cstdint>

#include "common/bits.h"

namespace qfcdf {

namespace fourthroot_detail {

// Integers of up to 256 bits as eight 32-bit limbs, least significant first.
struct Wide {
    std::uint32_t limb[8];
};

// out = a * b, schoolbook, for a and b below 2^128 (limbs 4..7 zero). Each step
// a_i b_j + out_(i+j) + carry <= (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1 fits in 64 bits.
static inline Wide multiply(const Wide& a, const Wide& b)
{
    Wide out = {};
    for (int i = 0; i < 4; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < 4; ++j) {
            const std::uint64_t step = static_cast<std::uint64_t>(a.limb[i]) * b.limb[j] +
                                       out.limb[i + j] + carry;
            out.limb[i + j] = static_cast<std::uint32_t>(step);
            carry = step >> 32;
        }
        out.limb[i + 4] = static_cast<std::uint32_t>(carry);
    }
    return out;
}

// v 2^shift for v < 2^53 and 0 <= shift < 192.
static inline Wide shifted(std::uint64_t v, int shift)
{
    Wide out = {};
    const int index = shift / 32;
    const int offset = shift % 32;
    const std::uint64_t low = (v & 0xffffffffu) << offset;  // below 2^63
    const std::uint64_t high = ((v >> 32) << offset) + (low >> 32);  // below 2^53
    out.limb[index] = static_cast<std::uint32_t>(low);
    out.limb[index + 1] = static_cast<std::uint32_t>(high);
    out.limb[index + 2] = static_cast<std::uint32_t>(high >> 32);
    return out;
}

static inline bool greater(const Wide& a, const Wide& b)
{
    for (int i = 7; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) {
            return a.limb[i] > b.limb[i];
        }
    }
    return false;
}

}  // namespace fourthroot_detail

// Whether the midpoint m between the double y >= 1 and its successor lies below the
// fourth root of the double b >= 1, that is whether m^4 < b, decided exactly. b must lie
// within a factor 2 of m^4.
//
// With y = Y 2^k, Y an integer in [2^52, 2^53), the successor is (Y + 1) 2^k (also at the
// top of a binade), so m = M 2^(k-1) with M = 2Y + 1 odd and 2^53 < M < 2^54, and
// m^4 = M^4 2^(4k-4). With b = Bs 2^kb, Bs in [2^52, 2^53): m^4 < b exactly when
// M^4 < Bs 2^(kb - 4k + 4), a comparison of integers below 2^216. As b lies within a
// factor 2 of m^4, Bs 2^shift lies within a factor 2 of M^4, which lies in [2^212, 2^216):
// shift = kb - 4k + 4 is in [158, 165].
//
// No ties: M^4 is odd and above 2^212, so it has at least 213 significant bits, and
// m^4 = M^4 2^(4k-4) cannot equal a double, whose significand has 53. The root of a
// double is therefore never a midpoint, and round to nearest never meets a tie.
static inline bool midpoint_below_fourth_root(double y, double b)
{
    using namespace fourthroot_detail;
    const std::uint64_t fraction = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t y_bits = bits_of(y);
    const std::uint64_t b_bits = bits_of(b);
    const std::uint64_t M = 2 * ((y_bits & fraction) | (fraction + 1)) + 1;
    const int k = static_cast<int>(y_bits >> 52) - 1075;
    const int kb = static_cast<int>(b_bits >> 52) - 1075;
    const std::uint64_t Bs = (b_bits & fraction) | (fraction + 1);

    Wide m = {};
    m.limb[0] = static_cast<std::uint32_t>(M);
    m.limb[1] = static_cast<std::uint32_t>(M >> 32);
    const Wide m2 = multiply(m, m);    // below 2^108
    const Wide m4 = multiply(m2, m2);  // below 2^216
    return greater(shifted(Bs, kb - 4 * k + 4), m4);
}

}  // namespace qfcdf

#endif
