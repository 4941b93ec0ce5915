// SINE, correctly rounded: a fast path in double-double arithmetic with a
// proven error bound, and Ziv's rounding test to hand the rare undecided arguments to the
// precise path (sine_precise.cpp).
//
// Fast path. With n the integer nearest to x * 512/pi and r = x - n pi/512, |r| <= pi/1024,
//
//   sin x = sin(a + r) = S cos r + C sin r,   a = n pi/512, S = sin a, C = cos a,
//
// S and C from a table of sin(i pi/512) in double-double and cos r - 1, sin r - r from short
// polynomials. The reduction is Cody and Waite's for |x| < 2^23 and Payne and Hanek's,
// with four words of 2/pi past the point, above. The result s + lo comes with a bound E on
// its error; when s + lo - E and s + lo + E round to the same double, that double is
// sin x rounded to nearest. Otherwise (two arguments in 10^4) the precise path decides.
// The reductions and the evaluation, with their error analyses, are in sine_fast.h, which
// the cosine shares.
#include "elementary.h"

#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "sine/sine.h"
#include "sine/sine_fast.h"

namespace {

using qfcdf::bits_of;
using qfcdf::sine_fast::evaluate;
using qfcdf::sine_fast::reduce_cody_waite;
using qfcdf::sine_fast::reduce_payne_hanek;
using qfcdf::sine_fast::Reduced;

// 2^23 <= |x| < 2^1024, out of line: the common path keeps its registers to itself.
[[gnu::noinline]] bool sine_fast_large(double x, double& y)
{
    Reduced red;
    return reduce_payne_hanek(x, red) && evaluate(red, y);
}

[[gnu::always_inline]] inline bool sine_fast(double x, double& y)
{
    const std::uint64_t b = bits_of(x) & 0x7FFFFFFFFFFFFFFFu;
    // 2^-26 <= |x| < 2^23, the common case, by one unsigned comparison.
    if (b - 0x3E50000000000000u < 0x4160000000000000u - 0x3E50000000000000u) {
        return evaluate(reduce_cody_waite(x), y);
    }
    if (b < 0x3E50000000000000u) {  // |x| < 2^-26
        y = x;
        return true;
    }
    if (b < 0x7FF0000000000000u) {
        return sine_fast_large(x, y);
    }
    y = x - x;  // Inf and NaN: NaN
    return true;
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
