// EXPONENTIALSSSE2 and EXPONENTIALSAVX2: e^x of two or four doubles side by side, bit for bit
// EXPONENTIAL's; EXPONENTIALMINUS1SSSE2 and EXPONENTIALMINUS1SAVX2: e^x - 1 and e^x of two or
// four doubles, bit for bit EXPONENTIALMINUS1's. Each lane in the scalar routine's common
// range (|x| < 708; 2^-54 <= x < 708) takes exactly its operations there (exponential.cpp and
// exponentialminus1.cpp give the method and the error analysis), from one text for both
// widths (exponential_lanes_body.h); the others are redone by the scalar routine. Neither
// routine has a rounding test, so no lane in range is redone. The table rows (one 16-byte
// load of {hi, lo} a lane) and the powers of two come from the reduction's integer in the
// vector registers, with the scalar code's values.
//
// The AVX2 routines have the target attribute; FMA is never enabled (lanes_avx2.h).
#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

#include "common/bits.h"
#include "common/lanes_avx2.h"
#include "common/lanes_sse2.h"
#include "elementary.h"
#include "exponential/exponential_tables.h"
#include "exponential/exponentialminus1_tables.h"

namespace {

using qfcdf::bits_of;

namespace pair {

#define QFCDF_LANE __attribute__((always_inline))

using namespace qfcdf::sse2::packed;

// The reduction's integer n = bits(big) - bits(1.5 2^52) (|n| < 2^31), its table row
// j = n mod 128 as a byte offset, and 2^k: for EXPONENTIAL k = (n - j)/128 (|x| < 708, so
// that n + 1023 128 >= 0 and k + 1023 = (n + 1023 128) >> 7), for EXPONENTIALMINUS1 k = n >> 7
// (n >= 0), the scalar routines' k.
QFCDF_LANE inline __m128i reduced_integer(V big)
{
    return _mm_sub_epi64(_mm_castpd_si128(big.x), _mm_set1_epi64x(0x4338000000000000));
}

QFCDF_LANE inline void table_rows(__m128i n, const double (*table)[2], V& hi, V& lo)
{
    const __m128i offsets = _mm_slli_epi64(_mm_and_si128(n, _mm_set1_epi64x(127)), 4);
    const char* const base = reinterpret_cast<const char*>(table);
    const __m128d r0 = _mm_loadu_pd(reinterpret_cast<const double*>(
        base + static_cast<unsigned>(_mm_cvtsi128_si32(offsets))));
    const __m128d r1 = _mm_loadu_pd(reinterpret_cast<const double*>(
        base + static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(offsets, 8)))));
    hi = {_mm_unpacklo_pd(r0, r1)};
    lo = {_mm_unpackhi_pd(r0, r1)};
}

QFCDF_LANE inline V power_of_k(__m128i biased_k)
{
    return {_mm_castsi128_pd(_mm_slli_epi64(biased_k, 52))};
}

QFCDF_LANE inline void exponential_parts(V big, V& th, V& tl, V& scale)
{
    const __m128i n = reduced_integer(big);
    table_rows(n, qfcdf::EXPONENTIAL_TABLE, th, tl);
    scale = power_of_k(_mm_srli_epi64(_mm_add_epi64(n, _mm_set1_epi64x(1023 * 128)), 7));
}

QFCDF_LANE inline void exponential_minus_1_parts(V big, V& th, V& tt, V& scale, V& head_one,
                                                 V& small_one)
{
    const __m128i n = reduced_integer(big);
    table_rows(n, qfcdf::EXPONENTIALMINUS1_TABLE, th, tt);
    const __m128i k = _mm_srli_epi64(n, 7);
    scale = power_of_k(_mm_add_epi64(k, _mm_set1_epi64x(1023)));
    // k < 53, from the low halves (k < 2^32 in range), copied to the high ones.
    const __m128i below = _mm_cmpgt_epi32(_mm_set1_epi32(53), k);
    const __m128d below_53 = _mm_castsi128_pd(_mm_shuffle_epi32(below, _MM_SHUFFLE(2, 2, 0, 0)));
    const __m128d one = _mm_set1_pd(1.0);
    head_one = {_mm_and_pd(below_53, one)};
    small_one = {_mm_andnot_pd(below_53, one)};
}

#include "exponential/exponential_lanes_body.h"

#undef QFCDF_LANE

}  // namespace pair

namespace quad {

#define QFCDF_LANE __attribute__((always_inline, target("avx2")))

using namespace qfcdf::avx2::packed;

// As the pair's, four lanes.
QFCDF_LANE inline __m256i reduced_integer(V big)
{
    return _mm256_sub_epi64(_mm256_castpd_si256(big.x), _mm256_set1_epi64x(0x4338000000000000));
}

QFCDF_LANE inline void table_rows(__m256i n, const double (*table)[2], V& hi, V& lo)
{
    const __m256i offsets = _mm256_slli_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(127)), 4);
    const __m128i o01 = _mm256_castsi256_si128(offsets);
    const __m128i o23 = _mm256_extracti128_si256(offsets, 1);
    const char* const base = reinterpret_cast<const char*>(table);
    auto row = [base](int offset) {
        return _mm_loadu_pd(reinterpret_cast<const double*>(base + static_cast<unsigned>(offset)));
    };
    // {hi0, lo0, hi2, lo2} and {hi1, lo1, hi3, lo3}, interleaved to hi and lo.
    const __m256d r02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(row(_mm_cvtsi128_si32(o01))),
                                             row(_mm_cvtsi128_si32(o23)), 1);
    const __m256d r13 = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(row(_mm_extract_epi32(o01, 2))), row(_mm_extract_epi32(o23, 2)), 1);
    hi = {_mm256_unpacklo_pd(r02, r13)};
    lo = {_mm256_unpackhi_pd(r02, r13)};
}

QFCDF_LANE inline V power_of_k(__m256i biased_k)
{
    return {_mm256_castsi256_pd(_mm256_slli_epi64(biased_k, 52))};
}

QFCDF_LANE inline void exponential_parts(V big, V& th, V& tl, V& scale)
{
    const __m256i n = reduced_integer(big);
    table_rows(n, qfcdf::EXPONENTIAL_TABLE, th, tl);
    scale = power_of_k(_mm256_srli_epi64(_mm256_add_epi64(n, _mm256_set1_epi64x(1023 * 128)), 7));
}

QFCDF_LANE inline void exponential_minus_1_parts(V big, V& th, V& tt, V& scale, V& head_one,
                                                 V& small_one)
{
    const __m256i n = reduced_integer(big);
    table_rows(n, qfcdf::EXPONENTIALMINUS1_TABLE, th, tt);
    const __m256i k = _mm256_srli_epi64(n, 7);
    scale = power_of_k(_mm256_add_epi64(k, _mm256_set1_epi64x(1023)));
    const __m256d below_53 = _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(53), k));
    const __m256d one = _mm256_set1_pd(1.0);
    head_one = {_mm256_and_pd(below_53, one)};
    small_one = {_mm256_andnot_pd(below_53, one)};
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
