// Binary64 arithmetic four lanes at a time with AVX2, for CPUs that have it (CPUHASAVX2):
// the error-free transformations of doubledouble.h and arctangent.h, lane by lane, with the
// same operations, so that every lane gives the bits of the scalar code. For the lane
// routines of math/ and the vector code of their callers.
//
// Only files of AVX2 routines include this, and only routines with the target attribute
// QFCDF_AVX2 use it: everything else is built for the baseline, and FMA is never enabled.
//
// 64-bit Windows keeps the stack aligned to 16 bytes only, so a 256-bit vector spilled to a
// stack slot taken to be aligned to 32 would fault (GCC bug 54412). The routines built on
// these keep few vectors live, and tests/math/arctangent/check_avx2_stack.py checks every
// object of math/ and of its callers as built for both Windows targets: any 256-bit stack
// access there is an unaligned move, which cannot fault.
#ifndef QFCDF_MATH_LANES_AVX2_H
#define QFCDF_MATH_LANES_AVX2_H

#include <immintrin.h>

#include <cstdint>

#include "common/bits.h"

#define QFCDF_AVX2 __attribute__((target("avx2")))

namespace qfcdf {
namespace avx2 {

// Every lane the double with the given bits.
QFCDF_AVX2 static inline __m256d bits_pd(std::uint64_t bits)
{
    return _mm256_set1_pd(double_of(bits));
}

// Veltkamp's splitting (split in doubledouble.h).
QFCDF_AVX2 static inline void split(__m256d a, __m256d& hi, __m256d& lo)
{
    const __m256d c = _mm256_mul_pd(_mm256_set1_pd(134217729.0), a);
    hi = _mm256_sub_pd(c, _mm256_sub_pd(c, a));
    lo = _mm256_sub_pd(a, hi);
}

// p = fl(a b) and its error, with a split by truncation (product_and_error in
// arctangent.h).
QFCDF_AVX2 static inline void product_and_error(__m256d a, __m256d b, __m256d& p, __m256d& e)
{
    p = _mm256_mul_pd(a, b);
    const __m256d ah = _mm256_and_pd(a, bits_pd(0xFFFFFFFFF8000000u));
    const __m256d al = _mm256_sub_pd(a, ah);
    __m256d bh, bl;
    split(b, bh, bl);
    const __m256d high =
        _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, bh), p), _mm256_mul_pd(al, bl));
    e = _mm256_add_pd(high, _mm256_add_pd(_mm256_mul_pd(ah, bl), _mm256_mul_pd(al, bh)));
}

// p + e = a * a exactly (two_square in doubledouble.h).
QFCDF_AVX2 static inline void two_square(__m256d a, __m256d& p, __m256d& e)
{
    p = _mm256_mul_pd(a, a);
    __m256d ah, al;
    split(a, ah, al);
    const __m256d cross = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), ah), al);
    e = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ah, ah), p), cross),
                      _mm256_mul_pd(al, al));
}

// Knuth's 2Sum (two_sum in doubledouble.h).
QFCDF_AVX2 static inline void two_sum(__m256d a, __m256d b, __m256d& s, __m256d& e)
{
    s = _mm256_add_pd(a, b);
    const __m256d bb = _mm256_sub_pd(s, a);
    const __m256d aa = _mm256_sub_pd(s, bb);
    e = _mm256_add_pd(_mm256_sub_pd(a, aa), _mm256_sub_pd(b, bb));
}

// mask ? yes : no, lane by lane.
QFCDF_AVX2 static inline __m256d select(__m256d mask, __m256d yes, __m256d no)
{
    return _mm256_blendv_pd(no, yes, mask);
}

// Four lanes as one value, as sse2::packed has two (lanes_sse2.h).
namespace packed {

#define QFCDF_AVX2_VECTOR QFCDF_AVX2 __attribute__((always_inline))

constexpr int lanes = 4;
constexpr int all_passed = 15;  // every lane's bit

struct V {
    __m256d x;
};

QFCDF_AVX2_VECTOR inline V operator+(V a, V b) { return {_mm256_add_pd(a.x, b.x)}; }
QFCDF_AVX2_VECTOR inline V operator-(V a, V b) { return {_mm256_sub_pd(a.x, b.x)}; }
QFCDF_AVX2_VECTOR inline V operator*(V a, V b) { return {_mm256_mul_pd(a.x, b.x)}; }
QFCDF_AVX2_VECTOR inline V operator/(V a, V b) { return {_mm256_div_pd(a.x, b.x)}; }
QFCDF_AVX2_VECTOR inline V operator-(V a) { return {_mm256_xor_pd(a.x, _mm256_set1_pd(-0.0))}; }
QFCDF_AVX2_VECTOR inline V broadcast(double x) { return {_mm256_set1_pd(x)}; }
QFCDF_AVX2_VECTOR inline V load(const double* p) { return {_mm256_loadu_pd(p)}; }
QFCDF_AVX2_VECTOR inline void store(double* p, V a) { _mm256_storeu_pd(p, a.x); }
QFCDF_AVX2_VECTOR inline V magnitude(V a)
{
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.x)};
}
QFCDF_AVX2_VECTOR inline V head(V a) { return {_mm256_and_pd(a.x, bits_pd(0xFFFFFFFFF8000000u))}; }
QFCDF_AVX2_VECTOR inline V less_equal(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_LE_OQ)}; }
QFCDF_AVX2_VECTOR inline V greater_equal(V a, V b)
{
    return {_mm256_cmp_pd(a.x, b.x, _CMP_GE_OQ)};
}
QFCDF_AVX2_VECTOR inline V greater(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_GT_OQ)}; }
QFCDF_AVX2_VECTOR inline V both(V a, V b) { return {_mm256_and_pd(a.x, b.x)}; }
QFCDF_AVX2_VECTOR inline V select(V mask, V yes, V no)
{
    return {avx2::select(mask.x, yes.x, no.x)};
}

#undef QFCDF_AVX2_VECTOR

}  // namespace packed

}  // namespace avx2
}  // namespace qfcdf

#endif
