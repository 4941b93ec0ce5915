// SINECOSINE: sin x and cos x of one argument, from one reduction, each exactly the bits of
// SINE and COSINE, and so correctly rounded by their proofs (sine.cpp, cosine.cpp).
//
// SINE and COSINE take the same reduction of x, x = n pi/512 + rh + rl (mod 2 pi), Cody and
// Waite's for |x| < 2^23 and Payne and Hanek's above (sine_fast.h), and the same evaluation,
// the sine at table index n and the cosine at n + 256; its polynomials in rh and rl
// (powers() in sine_fast.h) do not depend on the index. Here the reduction and the
// polynomials are done once and the table's part and Ziv's test twice (evaluate_at), each
// with the operations of evaluate() in the same order on the same operands: the same bits.
// Where a test cannot decide, the precise path of that function answers, as in SINE and
// COSINE. The small arguments keep each routine's own limits: sin x = x for |x| < 2^-26,
// cos x = 1 for |x| < 2^-27 (between the two the cosine goes through the evaluation, the
// sine not). Inf and NaN give NaN for both.
#include "elementary.h"

#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "sine/sine.h"
#include "sine/sine_fast.h"

namespace {

using qfcdf::bits_of;
using qfcdf::sine_fast::evaluate_at;
using qfcdf::sine_fast::Powers;
using qfcdf::sine_fast::powers;
using qfcdf::sine_fast::reduce_cody_waite;
using qfcdf::sine_fast::reduce_payne_hanek;
using qfcdf::sine_fast::Reduced;

// A quarter turn in units of pi/512.
constexpr std::uint32_t quarter_turn = 256;

// 2^23 <= |x| < 2^1024, out of line: the common path keeps its registers to itself.
[[gnu::noinline]] void both_fast_large(double x, double& s, bool& s_done, double& c,
                                       bool& c_done)
{
    Reduced red;
    if (!reduce_payne_hanek(x, red)) {
        s_done = false;
        c_done = false;
        return;
    }
    const Powers p = powers(red);
    s_done = evaluate_at(p, red.n, s);
    c_done = evaluate_at(p, red.n + quarter_turn, c);
}

}  // namespace

extern "C" void SINECOSINE(double* sine, double* cosine, const double* x)
{
    const double v = *x;
    const std::uint64_t b = bits_of(v) & 0x7FFFFFFFFFFFFFFFu;
    double s = 0.0, c = 0.0;
    bool s_done = true, c_done = true;
    // 2^-27 <= |x| < 2^23, the common case, by one unsigned comparison.
    if (b - 0x3E40000000000000u < 0x4160000000000000u - 0x3E40000000000000u) {
        const Reduced red = reduce_cody_waite(v);
        const Powers p = powers(red);
        c_done = evaluate_at(p, red.n + quarter_turn, c);
        if (b >= 0x3E50000000000000u) {  // |x| >= 2^-26
            s_done = evaluate_at(p, red.n, s);
        } else {
            s = v;
        }
    } else if (b < 0x3E40000000000000u) {  // |x| < 2^-27
        s = v;
        c = 1.0;
    } else if (b < 0x7FF0000000000000u) {
        both_fast_large(v, s, s_done, c, c_done);
    } else {
        s = v - v;  // Inf and NaN: NaN
        c = s;
    }
    if (!s_done) {
        SINEPRECISE(&s, &v);
    }
    if (!c_done) {
        COSINEPRECISE(&c, &v);
    }
    *sine = s;
    *cosine = c;
}
