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

// The error-free transformations of arctangent.h and doubledouble.h, lane by lane, with
// the same operations.
inline void split(__m128d a, __m128d& hi, __m128d& lo)
{
    const __m128d c = _mm_mul_pd(_mm_set1_pd(134217729.0), a);
    hi = _mm_sub_pd(c, _mm_sub_pd(c, a));
    lo = _mm_sub_pd(a, hi);
}

inline void product_and_error(__m128d a, __m128d b, __m128d& p, __m128d& e)
{
    p = _mm_mul_pd(a, b);
    const __m128d ah = _mm_and_pd(a, bits_pd(arctangent_split_mask));
    const __m128d al = _mm_sub_pd(a, ah);
    __m128d bh, bl;
    split(b, bh, bl);
    const __m128d high = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), p), _mm_mul_pd(al, bl));
    e = _mm_add_pd(high, _mm_add_pd(_mm_mul_pd(ah, bl), _mm_mul_pd(al, bh)));
}

inline void two_sum(__m128d a, __m128d b, __m128d& s, __m128d& e)
{
    s = _mm_add_pd(a, b);
    const __m128d bb = _mm_sub_pd(s, a);
    const __m128d aa = _mm_sub_pd(s, bb);
    e = _mm_add_pd(_mm_sub_pd(a, aa), _mm_sub_pd(b, bb));
}

// {hi, mid} of the table entry at the given byte offset (16 times the entry's number).
inline __m128d table_entry(int offset)
{
    const char* const table = reinterpret_cast<const char*>(arctangent_table);
    return _mm_load_pd(reinterpret_cast<const double*>(table + static_cast<unsigned>(offset)));
}

// mask ? yes : no, lane by lane.
inline __m128d select(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// arctangent_fast and the rounding test of ARCTANGENT on the two lanes of v: the result,
// sign included, and in passed a bit for each lane that passed the test (bit k for lane k).
// The other lanes (those whose rounding test fails, and those above 2^53, Inf and NaN) are
// for ARCTANGENT. Lanes below 2^-27 (zeros and subnormals too) pass and come out as a
// itself, as in ARCTANGENT: c = 0, r = a exactly, and |lo| + err < 2^-55 a.
inline __m128d pair(__m128d v, int& passed)
{
    const __m128d signmask = _mm_set1_pd(-0.0);
    const __m128d a = _mm_andnot_pd(signmask, v);

    // The table entries (arctangent.h): a clamped to the ends, so that NaN too finds one.
    const __m128d clamped = _mm_min_pd(_mm_max_pd(a, _mm_set1_pd(arctangent_below_small)),
                                       _mm_set1_pd(arctangent_large));
    const __m128i offset = _mm_slli_epi64(
        _mm_sub_epi64(_mm_srli_epi64(_mm_castpd_si128(clamped), 47),
                      _mm_set1_epi64x(arctangent_index_base)),
        4);
    const __m128d entry0 = table_entry(_mm_cvtsi128_si32(offset));
    const __m128d entry1 = table_entry(_mm_cvtsi128_si32(_mm_srli_si128(offset, 8)));
    const __m128d thi = _mm_unpacklo_pd(entry0, entry1);
    const __m128d tmid = _mm_unpackhi_pd(entry0, entry1);

    const __m128d small = _mm_cmplt_pd(a, _mm_set1_pd(arctangent_small));
    const __m128d large = _mm_cmpge_pd(a, _mm_set1_pd(arctangent_large));
    const __m128d point = _mm_or_pd(_mm_and_pd(a, bits_pd(arctangent_point_mask)),
                                    bits_pd(arctangent_point_middle));
    const __m128d c = _mm_andnot_pd(small, point);
    __m128d num = _mm_sub_pd(a, c);
    // p + e = a c (two_product_short). c is cleared before the product, not the product
    // after it: for a = 0, the lanes that pad a short sum, the point is subnormal, and
    // products with subnormals are slow on some CPUs.
    const __m128d p = _mm_mul_pd(a, c);
    const __m128d ah = _mm_and_pd(a, bits_pd(arctangent_split_mask));
    const __m128d e = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, c), p),
                               _mm_mul_pd(_mm_sub_pd(a, ah), c));
    __m128d t, dh;
    two_sum(_mm_set1_pd(1.0), p, dh, t);
    __m128d dl = _mm_add_pd(t, e);
    num = select(large, _mm_set1_pd(-1.0), num);
    dh = select(large, a, dh);
    dl = _mm_andnot_pd(large, dl);

    const __m128d rh = _mm_div_pd(num, dh);
    const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), dh);
    __m128d ph, pl;
    product_and_error(rh, dh, ph, pl);
    const __m128d rem = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(num, ph), _mm_mul_pd(rh, dl)), pl);
    const __m128d rl = _mm_mul_pd(rem, inv);

    const __m128d z = _mm_mul_pd(rh, rh);
    __m128d q = _mm_mul_pd(z, _mm_set1_pd(arctangent_c9));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c7), q));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c5), q));
    q = _mm_mul_pd(z, _mm_add_pd(_mm_set1_pd(arctangent_c3), q));

    const __m128d sh = _mm_add_pd(thi, rh);
    const __m128d sl = _mm_sub_pd(rh, _mm_sub_pd(sh, thi));
    const __m128d lo = _mm_add_pd(_mm_add_pd(_mm_add_pd(sl, tmid), _mm_mul_pd(rh, q)), rl);

    const __m128d err = _mm_mul_pd(_mm_set1_pd(arctangent_error), sh);
    const __m128d up = _mm_add_pd(sh, _mm_add_pd(lo, err));
    const __m128d down = _mm_add_pd(sh, _mm_sub_pd(lo, err));
    const __m128d ok = _mm_and_pd(_mm_cmpeq_pd(up, down),
                                  _mm_cmple_pd(a, _mm_set1_pd(arctangent_huge)));
    passed = _mm_movemask_pd(ok);
    return _mm_or_pd(up, _mm_and_pd(signmask, v));
}

}  // namespace

void arctangent_pair_sse2(const double* x, double* y)
{
    int passed;
    _mm_storeu_pd(y, pair(_mm_loadu_pd(x), passed));
    for (int k = 0; k < 2; ++k) {
        if ((passed & (1 << k)) == 0) {
            ARCTANGENT(y + k, x + k);
        }
    }
}

}  // namespace qfcdf

namespace {

// A + y[0] + y[1], with the lanes of y that did not pass redone by ARCTANGENT from x. Out
// of line, and A passed in and out, so that the sum's loop keeps A in a register.
__attribute__((noinline)) double add_redone(double A, __m128d y, const double* x, int passed)
{
    double lanes[2];
    _mm_storeu_pd(lanes, y);
    for (int k = 0; k < 2; ++k) {
        if ((passed & (1 << k)) == 0) {
            ARCTANGENT(lanes + k, x + k);
        }
        A = A + lanes[k];
    }
    return A;
}

}  // namespace

extern "C" void ARCTANGENTSUMSSE2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    std::int32_t j = 0;
    for (; n - j >= 2; j += 2) {
        int passed;
        const __m128d y = qfcdf::pair(_mm_loadu_pd(t + j), passed);
        if (passed == 3) {
            A = A + _mm_cvtsd_f64(y);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
        } else {
            A = add_redone(A, y, t + j, passed);
        }
    }
    if (j < n) {
        double y;
        ARCTANGENT(&y, t + j);
        A = A + y;
    }
    *sum = A;
}

// One arctangent goes to ARCTANGENT straight away (0 + y, so that atan(-0) adds up to +0
// as in the sum), and two to the SSE2 pair, which is quicker than half a quad; the bits
// are the same whichever path is taken.
extern "C" void ARCTANGENTSUM(double* sum, const double* t, const std::int32_t* m,
                              const std::int32_t* wide)
{
    if (*m == 1) {
        double y;
        ARCTANGENT(&y, t);
        *sum = 0.0 + y;
    } else if (*wide != 0 && *m != 2) {
        ARCTANGENTSUMAVX2(sum, t, m);
    } else {
        ARCTANGENTSUMSSE2(sum, t, m);
    }
}
