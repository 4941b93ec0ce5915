// The bits of a binary64 as an unsigned 64-bit integer, and the double of given bits: by
// copying, the one form the language defines. The elementary functions read and set signs,
// exponents and significands this way; the tests compare results bit for bit with it.
#ifndef QFCDF_MATH_BITS_H
#define QFCDF_MATH_BITS_H

#include <cstdint>
#include <cstring>

namespace qfcdf {

static inline std::uint64_t bits_of(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

static inline double double_of(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace qfcdf

#endif
