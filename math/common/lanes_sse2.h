// Binary64 arithmetic two lanes at a time with SSE2, the x86 baseline (also on 32-bit x86,
// built with -msse2): the error-free transformations of doubledouble.h and arctangent.h,
// lane by lane, with the same operations, so that every lane gives the bits of the scalar
// code. For the lane routines of math/ and the vector code of their callers.
#ifndef QFCDF_MATH_LANES_SSE2_H
#define QFCDF_MATH_LANES_SSE2_H

#include <emmintrin.h>

#include <cstdint>

#include "common/bits.h"

namespace qfcdf {
namespace sse2 {

// Both lanes the double with the given bits.
static inline __m128d bits_pd(std::uint64_t bits)
{
    return _mm_set1_pd(double_of(bits));
}

// Veltkamp's splitting (split in doubledouble.h).
static inline void split(__m128d a, __m128d& hi, __m128d& lo)
{
    const __m128d c = _mm_mul_pd(_mm_set1_pd(134217729.0), a);
    hi = _mm_sub_pd(c, _mm_sub_pd(c, a));
    lo = _mm_sub_pd(a, hi);
}

// p = fl(a b) and its error, with a split by truncation (product_and_error in
// arctangent.h).
static inline void product_and_error(__m128d a, __m128d b, __m128d& p, __m128d& e)
{
    p = _mm_mul_pd(a, b);
    const __m128d ah = _mm_and_pd(a, bits_pd(0xFFFFFFFFF8000000u));
    const __m128d al = _mm_sub_pd(a, ah);
    __m128d bh, bl;
    split(b, bh, bl);
    const __m128d high = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), p), _mm_mul_pd(al, bl));
    e = _mm_add_pd(high, _mm_add_pd(_mm_mul_pd(ah, bl), _mm_mul_pd(al, bh)));
}

// p + e = a * a exactly (two_square in doubledouble.h).
static inline void two_square(__m128d a, __m128d& p, __m128d& e)
{
    p = _mm_mul_pd(a, a);
    __m128d ah, al;
    split(a, ah, al);
    const __m128d cross = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), ah), al);
    e = _mm_add_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, ah), p), cross), _mm_mul_pd(al, al));
}

// Knuth's 2Sum (two_sum in doubledouble.h).
static inline void two_sum(__m128d a, __m128d b, __m128d& s, __m128d& e)
{
    s = _mm_add_pd(a, b);
    const __m128d bb = _mm_sub_pd(s, a);
    const __m128d aa = _mm_sub_pd(s, bb);
    e = _mm_add_pd(_mm_sub_pd(a, aa), _mm_sub_pd(b, bb));
}

// mask ? yes : no, lane by lane.
static inline __m128d select(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// Two lanes as one value, for lane code written once for every width (exponential_lanes_body.h,
// gchi2/exponent_lanes.h): each operator and function below is one IEEE operation lane by
// lane; a mask is all ones or all zeros in each lane. Its users take the namespace whole.
namespace packed {

#define QFCDF_SSE2_VECTOR __attribute__((always_inline))

constexpr int lanes = 2;
constexpr int all_passed = 3;  // every lane's bit

struct V {
    __m128d x;
};

QFCDF_SSE2_VECTOR inline V operator+(V a, V b) { return {_mm_add_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V operator-(V a, V b) { return {_mm_sub_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V operator*(V a, V b) { return {_mm_mul_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V operator/(V a, V b) { return {_mm_div_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V operator-(V a) { return {_mm_xor_pd(a.x, _mm_set1_pd(-0.0))}; }
QFCDF_SSE2_VECTOR inline V broadcast(double x) { return {_mm_set1_pd(x)}; }
QFCDF_SSE2_VECTOR inline V load(const double* p) { return {_mm_loadu_pd(p)}; }
QFCDF_SSE2_VECTOR inline void store(double* p, V a) { _mm_storeu_pd(p, a.x); }
QFCDF_SSE2_VECTOR inline V magnitude(V a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.x)}; }
// a with the low 27 bits of its significand cleared: the head of a split by truncation.
QFCDF_SSE2_VECTOR inline V head(V a) { return {_mm_and_pd(a.x, bits_pd(0xFFFFFFFFF8000000u))}; }
QFCDF_SSE2_VECTOR inline V less_equal(V a, V b) { return {_mm_cmple_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V greater_equal(V a, V b) { return {_mm_cmpge_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V greater(V a, V b) { return {_mm_cmpgt_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V both(V a, V b) { return {_mm_and_pd(a.x, b.x)}; }
QFCDF_SSE2_VECTOR inline V select(V mask, V yes, V no)
{
    return {sse2::select(mask.x, yes.x, no.x)};
}

#undef QFCDF_SSE2_VECTOR

}  // namespace packed

}  // namespace sse2
}  // namespace qfcdf

#endif
