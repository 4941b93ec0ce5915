// The sum of arctangents two at a time with SSE2, the x86 baseline (also on 32-bit x86,
// built with -msse2), and ARCTANGENTSUM, which picks the path.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "arctangent.h"
#include "kernelmath.h"

namespace qfcdf {
namespace {

__m128d bits_pd(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return _mm_set1_pd(d);
}

// The error-free transformations of doubledouble.h, lane by lane, with the same operations.
void split(__m128d a, __m128d& hi, __m128d& lo)
{
    const __m128d c = _mm_mul_pd(_mm_set1_pd(134217729.0), a);
    hi = _mm_sub_pd(c, _mm_sub_pd(c, a));
    lo = _mm_sub_pd(a, hi);
}

void two_product(__m128d a, __m128d b, __m128d& p, __m128d& e)
{
    p = _mm_mul_pd(a, b);
    __m128d ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    e = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), p), _mm_mul_pd(ah, bl)),
                              _mm_mul_pd(al, bh)),
                   _mm_mul_pd(al, bl));
}

void two_sum(__m128d a, __m128d b, __m128d& s, __m128d& e)
{
    s = _mm_add_pd(a, b);
    const __m128d bb = _mm_sub_pd(s, a);
    const __m128d aa = _mm_sub_pd(s, bb);
    e = _mm_add_pd(_mm_sub_pd(a, aa), _mm_sub_pd(b, bb));
}

// mask ? yes : no, lane by lane.
__m128d select(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

}  // namespace

// arctangent_fast and the rounding test of ARCTANGENT on two lanes, the table entries
// found from each lane's bits as there. Lanes below 2^-27 (zeros and subnormals too) come
// out as a itself, as in ARCTANGENT: c = 0, r = a exactly, and |lo| + err < 2^-55 a.
// Lanes above 2^53, Inf and NaN fail the range test and go to ARCTANGENT, with those whose
// rounding test fails.
void arctangent_pair_sse2(const double* x, double* y)
{
    std::uint64_t bits0, bits1;
    std::memcpy(&bits0, x, sizeof bits0);
    std::memcpy(&bits1, x + 1, sizeof bits1);
    bits0 &= 0x7FFFFFFFFFFFFFFFu;
    bits1 &= 0x7FFFFFFFFFFFFFFFu;
    const std::int32_t i0 = arctangent_index(bits0);
    const std::int32_t i1 = arctangent_index(bits1);

    const __m128d signmask = _mm_set1_pd(-0.0);
    const __m128d v = _mm_loadu_pd(x);
    const __m128d a = _mm_andnot_pd(signmask, v);
    const __m128d small = _mm_cmplt_pd(a, _mm_set1_pd(arctangent_small));
    const __m128d large = _mm_cmpge_pd(a, _mm_set1_pd(arctangent_large));

    const __m128d point = _mm_or_pd(_mm_and_pd(a, bits_pd(arctangent_point_mask)),
                                    bits_pd(arctangent_point_middle));
    const __m128d c = _mm_andnot_pd(small, point);
    __m128d num = _mm_sub_pd(a, c);
    __m128d p, e, t, dh;
    two_product(a, c, p, e);
    two_sum(_mm_set1_pd(1.0), p, dh, t);
    __m128d dl = _mm_add_pd(t, e);
    num = select(large, _mm_set1_pd(-1.0), num);
    dh = select(large, a, dh);
    dl = _mm_andnot_pd(large, dl);

    const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), dh);
    const __m128d rh = _mm_mul_pd(num, inv);
    __m128d ph, pl;
    two_product(rh, dh, ph, pl);
    const __m128d rem = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(num, ph), pl), _mm_mul_pd(rh, dl));
    const __m128d rl = _mm_mul_pd(rem, inv);

    const __m128d z = _mm_mul_pd(rh, rh);
    __m128d q = _mm_mul_pd(z, _mm_set1_pd(arctangent_c9));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c7), q));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c5), q));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c3), q));

    const __m128d thi = _mm_set_pd(arctangent_table_hi[i1], arctangent_table_hi[i0]);
    const __m128d tmid = _mm_set_pd(arctangent_table_mid[i1], arctangent_table_mid[i0]);
    const __m128d sh = _mm_add_pd(thi, rh);
    const __m128d sl = _mm_sub_pd(rh, _mm_sub_pd(sh, thi));
    const __m128d lo =
        _mm_add_pd(sl, _mm_add_pd(tmid, _mm_add_pd(rl, _mm_mul_pd(rh, q))));

    const __m128d err = _mm_mul_pd(_mm_set1_pd(arctangent_error), sh);
    const __m128d up = _mm_add_pd(sh, _mm_add_pd(lo, err));
    const __m128d down = _mm_add_pd(sh, _mm_sub_pd(lo, err));
    const __m128d ok = _mm_and_pd(_mm_cmpeq_pd(up, down),
                                  _mm_cmple_pd(a, _mm_set1_pd(arctangent_huge)));
    _mm_storeu_pd(y, _mm_or_pd(up, _mm_and_pd(signmask, v)));

    const int passed = _mm_movemask_pd(ok);
    if (passed != 3) {
        if ((passed & 1) == 0) {
            ARCTANGENT(y, x);
        }
        if ((passed & 2) == 0) {
            ARCTANGENT(y + 1, x + 1);
        }
    }
}

}  // namespace qfcdf

extern "C" void ARCTANGENTSUMSSE2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    double y[2];
    std::int32_t j = 0;
    for (; n - j >= 2; j += 2) {
        qfcdf::arctangent_pair_sse2(t + j, y);
        A = A + y[0];
        A = A + y[1];
    }
    if (j < n) {
        const double last[2] = {t[j], 0.0};
        qfcdf::arctangent_pair_sse2(last, y);
        A = A + y[0];
    }
    *sum = A;
}

extern "C" void ARCTANGENTSUM(double* sum, const double* t, const std::int32_t* m,
                              const std::int32_t* wide)
{
    if (*wide != 0) {
        ARCTANGENTSUMAVX2(sum, t, m);
    } else {
        ARCTANGENTSUMSSE2(sum, t, m);
    }
}
