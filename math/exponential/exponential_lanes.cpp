// EXPONENTIALSSSE2 and EXPONENTIALSAVX2: e^x of two or four doubles side by side, bit for bit
// EXPONENTIAL's; EXPONENTIALMINUS1SSSE2 and EXPONENTIALMINUS1SAVX2: e^x - 1 and e^x of two or
// four doubles, bit for bit EXPONENTIALMINUS1's. Each lane in the scalar routine's common
// range (|x| < 708; 2^-54 <= x < 708) takes exactly its operations there (exponential.cpp and
// exponentialminus1.cpp give the method and the error analysis), from one text for both
// widths (exponential_lanes_body.h); the others are redone by the scalar routine. Neither
// routine has a rounding test, so no lane in range is redone. The table entries and the
// powers of two are formed lane by lane from the reduction's integer, as the scalar code
// forms them.
//
// The AVX2 routines have the target attribute; FMA is never enabled (lanes_avx2.h).
#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

#include "common/bits.h"
#include "elementary.h"
#include "exponential/exponential_tables.h"
#include "exponential/exponentialminus1_tables.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

namespace pair {

#define QFCDF_LANE __attribute__((always_inline))

constexpr int lanes = 2;
constexpr int all_passed = 3;

struct V {
    __m128d x;
};

QFCDF_LANE inline V operator+(V a, V b) { return {_mm_add_pd(a.x, b.x)}; }
QFCDF_LANE inline V operator-(V a, V b) { return {_mm_sub_pd(a.x, b.x)}; }
QFCDF_LANE inline V operator*(V a, V b) { return {_mm_mul_pd(a.x, b.x)}; }
QFCDF_LANE inline V broadcast(double x) { return {_mm_set1_pd(x)}; }
QFCDF_LANE inline V load(const double* p) { return {_mm_loadu_pd(p)}; }
QFCDF_LANE inline void store(double* p, V a) { _mm_storeu_pd(p, a.x); }
QFCDF_LANE inline V head(V a)
{
    return {_mm_and_pd(a.x, _mm_set1_pd(double_of(0xFFFFFFFFF8000000u)))};
}

#include "exponential/exponential_lanes_body.h"

#undef QFCDF_LANE

}  // namespace pair

namespace quad {

#define QFCDF_LANE __attribute__((always_inline, target("avx2")))

constexpr int lanes = 4;
constexpr int all_passed = 15;

struct V {
    __m256d x;
};

QFCDF_LANE inline V operator+(V a, V b) { return {_mm256_add_pd(a.x, b.x)}; }
QFCDF_LANE inline V operator-(V a, V b) { return {_mm256_sub_pd(a.x, b.x)}; }
QFCDF_LANE inline V operator*(V a, V b) { return {_mm256_mul_pd(a.x, b.x)}; }
QFCDF_LANE inline V broadcast(double x) { return {_mm256_set1_pd(x)}; }
QFCDF_LANE inline V load(const double* p) { return {_mm256_loadu_pd(p)}; }
QFCDF_LANE inline void store(double* p, V a) { _mm256_storeu_pd(p, a.x); }
QFCDF_LANE inline V head(V a)
{
    return {_mm256_and_pd(a.x, _mm256_set1_pd(double_of(0xFFFFFFFFF8000000u)))};
}

#include "exponential/exponential_lanes_body.h"

#undef QFCDF_LANE

}  // namespace quad

}  // namespace

extern "C" void EXPONENTIALSSSE2(double* y, const double* x)
{
    pair::exponential_lanes(y, x);
}

extern "C" __attribute__((target("avx2"))) void EXPONENTIALSAVX2(double* y, const double* x)
{
    quad::exponential_lanes(y, x);
}

extern "C" void EXPONENTIALMINUS1SSSE2(double* e_minus_1, double* e, const double* x)
{
    pair::exponential_minus_1_lanes(e_minus_1, e, x);
}

extern "C" __attribute__((target("avx2"))) void EXPONENTIALMINUS1SAVX2(double* e_minus_1,
                                                                      double* e,
                                                                      const double* x)
{
    quad::exponential_minus_1_lanes(e_minus_1, e, x);
}
