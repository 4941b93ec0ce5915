// COSINE: cos x correctly rounded (to nearest) for every double, by the sine's own structure:
// cos x = sin(x + pi/2), so that with the sine's reduction x = n pi/512 + r (mod 2 pi),
//
//   cos x = sin((n + 256) pi/512 + r),
//
// the sine's evaluation at n + 256 (sine_fast.h) with its error bound and Ziv's rounding
// test, and, when the test cannot decide, the sine's precise path one quadrant further
// (COSINEPRECISE, sine_precise.cpp). Nothing is copied: the reductions (Cody and Waite below
// 2^23, Payne and Hanek above), the table and the evaluation are the sine's. The error
// analysis above evaluate() in sine_fast.h holds for every table index, so for n + 256 as
// for n: |s + lo - cos x| <= 2^-66.4 |cos x| + reach 2^-130.3, and the test's bound covers it.
// Relative to cos x, the absolute part matters only where |cos x| < 2^-33, near the odd
// multiples of pi/2, which the precise path then decides, as it does for the sine near the
// multiples of pi.
//
// |x| < 2^-27: cos x lies within x^2/2 < 2^-55 of 1, closer than the midpoint 1 - 2^-54 below
// it, and rounds to 1 (this covers +-0 and the subnormals). cos(+-Inf) and cos(NaN) are NaN.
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

// A quarter turn in units of pi/512.
constexpr std::uint32_t quarter_turn = 256;

// 2^23 <= |x| < 2^1024, out of line: the common path keeps its registers to itself.
[[gnu::noinline]] bool cosine_fast_large(double x, double& y)
{
    Reduced red;
    if (!reduce_payne_hanek(x, red)) {
        return false;
    }
    red.n += quarter_turn;
    return evaluate(red, y);
}

[[gnu::always_inline]] inline bool cosine_fast(double x, double& y)
{
    const std::uint64_t b = bits_of(x) & 0x7FFFFFFFFFFFFFFFu;
    // 2^-27 <= |x| < 2^23, the common case, by one unsigned comparison.
    if (b - 0x3E40000000000000u < 0x4160000000000000u - 0x3E40000000000000u) {
        Reduced red = reduce_cody_waite(x);
        red.n += quarter_turn;
        return evaluate(red, y);
    }
    if (b < 0x3E40000000000000u) {  // |x| < 2^-27
        y = 1.0;
        return true;
    }
    if (b < 0x7FF0000000000000u) {
        return cosine_fast_large(x, y);
    }
    y = x - x;  // Inf and NaN: NaN
    return true;
}

}  // namespace

extern "C" void COSINEFAST(double* y, std::int32_t* decided, const double* x)
{
    *decided = cosine_fast(*x, *y) ? 1 : 0;
}

extern "C" void COSINE(double* y, const double* x)
{
    if (!cosine_fast(*x, *y)) {
        COSINEPRECISE(y, x);
    }
}
