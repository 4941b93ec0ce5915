// LOGARITHM: log x for every double, within 0.509 ulp (the method and the error analysis are
// in logarithm.h). Here are the ends of the range: subnormals are scaled by 2^52 first, and
// the special values follow the C standard's log.
#include "elementary.h"

#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "logarithm/logarithm.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

// Out of line, so that the common path keeps its registers to itself: +-0 gives -Inf, +Inf
// itself, a positive subnormal x the logarithm of 2^52 x less 52 ln 2, and NaN or anything
// negative NaN.
[[gnu::noinline]] double logarithm_rare(double x)
{
    const std::uint64_t b = bits_of(x);
    if ((b & 0x7FFFFFFFFFFFFFFFu) == 0) {
        return double_of(0xFFF0000000000000u);  // -Inf
    }
    if (b < 0x0010000000000000u) {  // positive subnormal
        return qfcdf::logarithm_normal(bits_of(x * 0x1p52), -52);
    }
    if (b == 0x7FF0000000000000u) {
        return x;  // +Inf
    }
    if (b > 0x7FF0000000000000u && b < 0x8000000000000000u) {
        return x + x;  // NaN, quieted
    }
    return double_of(0x7FF8000000000000u);  // negative, -Inf, negative NaN: NaN
}

}  // namespace

extern "C" void LOGARITHM(double* y, const double* x)
{
    const std::uint64_t b = bits_of(*x);
    // Positive normal, by one unsigned comparison.
    if (b - 0x0010000000000000u < 0x7FF0000000000000u - 0x0010000000000000u) {
        *y = qfcdf::logarithm_normal(b);
        return;
    }
    *y = logarithm_rare(*x);
}
