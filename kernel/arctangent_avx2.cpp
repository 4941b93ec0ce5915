// The sum of arctangents four at a time with AVX2, for CPUs that have it (CPUHASAVX2).
// Only this file is compiled for AVX2, by the target attribute of its routines; FMA is
// not enabled, and each lane does exactly the operations of arctangent_fast, so the bits
// are those of the scalar and SSE2 paths.
//
// 64-bit Windows keeps the stack aligned to 16 bytes only, so a 256-bit vector spilled to a
// stack slot taken to be aligned to 32 would fault (GCC bug 54412). The routines keep few
// vectors live, no 256-bit vector goes to memory but through unaligned stores, and
// tests/arctangent/check_avx2_stack.py checks the code as built for both Windows targets:
// the few spills there are unaligned moves, which cannot fault.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "arctangent.h"
#include "kernelmath.h"

#define QFCDF_AVX2 __attribute__((target("avx2")))

namespace qfcdf {
namespace {

QFCDF_AVX2 inline __m256d bits_pd(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return _mm256_set1_pd(d);
}

// The error-free transformations of arctangent.h and doubledouble.h, lane by lane, with
// the same operations.
QFCDF_AVX2 inline void split(__m256d a, __m256d& hi, __m256d& lo)
{
    const __m256d c = _mm256_mul_pd(_mm256_set1_pd(134217729.0), a);
    hi = _mm256_sub_pd(c, _mm256_sub_pd(c, a));
    lo = _mm256_sub_pd(a, hi);
}

QFCDF_AVX2 inline void product_and_error(__m256d a, __m256d b, __m256d& p, __m256d& e)
{
    p = _mm256_mul_pd(a, b);
    const __m256d ah = _mm256_and_pd(a, bits_pd(arctangent_split_mask));
    const __m256d al = _mm256_sub_pd(a, ah);
    __m256d bh, bl;
    split(b, bh, bl);
    const __m256d high =
        _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, bh), p), _mm256_mul_pd(al, bl));
    e = _mm256_add_pd(high, _mm256_add_pd(_mm256_mul_pd(ah, bl), _mm256_mul_pd(al, bh)));
}

QFCDF_AVX2 inline void two_sum(__m256d a, __m256d b, __m256d& s, __m256d& e)
{
    s = _mm256_add_pd(a, b);
    const __m256d bb = _mm256_sub_pd(s, a);
    const __m256d aa = _mm256_sub_pd(s, bb);
    e = _mm256_add_pd(_mm256_sub_pd(a, aa), _mm256_sub_pd(b, bb));
}

// {hi, mid} of the table entry at the given byte offset (16 times the entry's number).
QFCDF_AVX2 inline __m128d table_entry(int offset)
{
    const char* const table = reinterpret_cast<const char*>(arctangent_table);
    return _mm_load_pd(reinterpret_cast<const double*>(table + static_cast<unsigned>(offset)));
}

// mask ? yes : no, lane by lane.
QFCDF_AVX2 inline __m256d select(__m256d mask, __m256d yes, __m256d no)
{
    return _mm256_blendv_pd(no, yes, mask);
}

// The pair of arctangent_sse2.cpp on four lanes; see there.
QFCDF_AVX2 inline __m256d quad(__m256d v, int& passed)
{
    const __m256d signmask = _mm256_set1_pd(-0.0);
    const __m256d a = _mm256_andnot_pd(signmask, v);

    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(a, _mm256_set1_pd(arctangent_below_small)),
                      _mm256_set1_pd(arctangent_large));
    const __m256i offset = _mm256_slli_epi64(
        _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(clamped), 47),
                         _mm256_set1_epi64x(arctangent_index_base)),
        4);
    const __m128i offset01 = _mm256_castsi256_si128(offset);
    const __m128i offset23 = _mm256_extracti128_si256(offset, 1);
    const __m128d entry0 = table_entry(_mm_cvtsi128_si32(offset01));
    const __m128d entry1 = table_entry(_mm_extract_epi32(offset01, 2));
    const __m128d entry2 = table_entry(_mm_cvtsi128_si32(offset23));
    const __m128d entry3 = table_entry(_mm_extract_epi32(offset23, 2));
    // {hi0, mid0, hi2, mid2} and {hi1, mid1, hi3, mid3}, interleaved to hi and mid.
    const __m256d entries02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(entry0), entry2, 1);
    const __m256d entries13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(entry1), entry3, 1);
    const __m256d thi = _mm256_unpacklo_pd(entries02, entries13);
    const __m256d tmid = _mm256_unpackhi_pd(entries02, entries13);

    const __m256d small = _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_small), _CMP_LT_OQ);
    const __m256d large = _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_large), _CMP_GE_OQ);
    const __m256d point = _mm256_or_pd(_mm256_and_pd(a, bits_pd(arctangent_point_mask)),
                                       bits_pd(arctangent_point_middle));
    const __m256d c = _mm256_andnot_pd(small, point);
    __m256d num = _mm256_sub_pd(a, c);
    // p + e = a c (two_product_short). c is cleared before the product, not the product
    // after it: for a = 0, the lanes that pad a short sum, the point is subnormal, and
    // products with subnormals are slow on some CPUs.
    const __m256d p = _mm256_mul_pd(a, c);
    const __m256d ah = _mm256_and_pd(a, bits_pd(arctangent_split_mask));
    const __m256d e = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, c), p),
                               _mm256_mul_pd(_mm256_sub_pd(a, ah), c));
    __m256d t, dh;
    two_sum(_mm256_set1_pd(1.0), p, dh, t);
    __m256d dl = _mm256_add_pd(t, e);
    num = select(large, _mm256_set1_pd(-1.0), num);
    dh = select(large, a, dh);
    dl = _mm256_andnot_pd(large, dl);

    const __m256d rh = _mm256_div_pd(num, dh);
    const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1.0), dh);
    __m256d ph, pl;
    product_and_error(rh, dh, ph, pl);
    const __m256d rem =
        _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(num, ph), _mm256_mul_pd(rh, dl)), pl);
    const __m256d rl = _mm256_mul_pd(rem, inv);

    const __m256d z = _mm256_mul_pd(rh, rh);
    __m256d q = _mm256_mul_pd(z, _mm256_set1_pd(arctangent_c9));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c7), q));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c5), q));
    q = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(arctangent_c3), q));

    const __m256d sh = _mm256_add_pd(thi, rh);
    const __m256d sl = _mm256_sub_pd(rh, _mm256_sub_pd(sh, thi));
    const __m256d lo =
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(sl, tmid), _mm256_mul_pd(rh, q)), rl);

    const __m256d err = _mm256_mul_pd(_mm256_set1_pd(arctangent_error), sh);
    const __m256d up = _mm256_add_pd(sh, _mm256_add_pd(lo, err));
    const __m256d down = _mm256_add_pd(sh, _mm256_sub_pd(lo, err));
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(up, down, _CMP_EQ_OQ),
                                     _mm256_cmp_pd(a, _mm256_set1_pd(arctangent_huge), _CMP_LE_OQ));
    passed = _mm256_movemask_pd(ok);
    return _mm256_or_pd(up, _mm256_and_pd(signmask, v));
}

// A + y[0] + ... + y[count - 1], y = {y01, y23}, with the lanes of y that did not pass
// redone by ARCTANGENT from x. Out of line, and A passed in and out, so that the sum's loop
// keeps A in a register and needs no memory of its own. (y comes in two halves: a routine
// that takes a 256-bit argument in a register returns without clearing the upper halves,
// and the SSE code after it would then run slowly.)
QFCDF_AVX2 __attribute__((noinline)) double add_redone(double A, __m128d y01, __m128d y23,
                                                        const double* x, int passed,
                                                        std::int32_t count)
{
    double y[4];
    _mm_storeu_pd(y, y01);
    _mm_storeu_pd(y + 2, y23);
    for (std::int32_t k = 0; k < count; ++k) {
        if ((passed & (1 << k)) == 0) {
            ARCTANGENT(y + k, x + k);
        }
        A = A + y[k];
    }
    return A;
}

// The first two or three doubles of x, the other lanes 0. (Not a masked load: those are
// slow on some CPUs.)
QFCDF_AVX2 inline __m256d load_first(const double* x, std::int32_t count)
{
    const __m128d high = count == 3 ? _mm_load_sd(x + 2) : _mm_setzero_pd();
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(x)), high, 1);
}

}  // namespace

QFCDF_AVX2 void arctangent_quad_avx2(const double* x, double* y)
{
    int passed;
    _mm256_storeu_pd(y, quad(_mm256_loadu_pd(x), passed));
    for (int k = 0; k < 4; ++k) {
        if ((passed & (1 << k)) == 0) {
            ARCTANGENT(y + k, x + k);
        }
    }
}

}  // namespace qfcdf

extern "C" QFCDF_AVX2 void ARCTANGENTSUMAVX2(double* sum, const double* t, const std::int32_t* m)
{
    const std::int32_t n = *m;
    double A = 0.0;
    std::int32_t j = 0;
    for (; n - j >= 4; j += 4) {
        int passed;
        const __m256d y = qfcdf::quad(_mm256_loadu_pd(t + j), passed);
        if (passed == 15) {
            const __m128d y01 = _mm256_castpd256_pd128(y);
            const __m128d y23 = _mm256_extractf128_pd(y, 1);
            A = A + _mm_cvtsd_f64(y01);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y01, y01));
            A = A + _mm_cvtsd_f64(y23);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y23, y23));
        } else {
            A = qfcdf::add_redone(A, _mm256_castpd256_pd128(y), _mm256_extractf128_pd(y, 1),
                                  t + j, passed, 4);
        }
    }
    const std::int32_t left = n - j;
    if (left == 1) {
        double y;
        ARCTANGENT(&y, t + j);
        A = A + y;
    } else if (left > 1) {
        int passed;
        const __m256d y = qfcdf::quad(qfcdf::load_first(t + j, left), passed);
        const int all = (1 << left) - 1;
        if ((passed & all) == all) {
            const __m128d y01 = _mm256_castpd256_pd128(y);
            A = A + _mm_cvtsd_f64(y01);
            A = A + _mm_cvtsd_f64(_mm_unpackhi_pd(y01, y01));
            if (left == 3) {
                A = A + _mm_cvtsd_f64(_mm256_extractf128_pd(y, 1));
            }
        } else {
            A = qfcdf::add_redone(A, _mm256_castpd256_pd128(y), _mm256_extractf128_pd(y, 1),
                                  t + j, passed, left);
        }
    }
    *sum = A;
}
