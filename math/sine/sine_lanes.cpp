// SINESSSE2 and SINESAVX2: the sines of two or four doubles side by side, bit for bit those
// of SINE. Each lane with 2^-26 <= |x| < 2^23 takes exactly the operations of SINE's fast
// path there (sine.cpp gives the method and its error analysis): Cody and Waite's
// reduction, the evaluation from the table and the rounding test. The other lanes (tiny,
// huge, Inf and NaN arguments) and those whose rounding test cannot decide are redone by
// SINE.
//
// SINECOSINESSSE2 and SINECOSINESAVX2: the sines and cosines of two or four doubles, bit for
// bit those of SINECOSINE (and so of SINE and COSINE): the same reduction and polynomials,
// evaluated at table index n for the sine and n + 256 for the cosine, each with its
// rounding test, as SINECOSINE's evaluate_at does. Lanes outside [2^-26, 2^23) or where
// either test cannot decide are redone by SINECOSINE.
//
// One step differs in form but not in value: the reduction's last term comes off by 2Sum
// in every lane, where SINE takes Fast2Sum when |r2| >= 2^-22 > |nd * SINE_CW3|. Both are
// exact there, and the error of a rounded sum is unique, so both give the same pair.
//
// The table is read by one 16-byte load of {hi, lo} a lane, as the scalar code reads it.
// The AVX2 routine has the target attribute; FMA is never enabled (lanes_avx2.h).
#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

#include "elementary.h"
#include "common/lanes_avx2.h"
#include "common/lanes_sse2.h"
#include "sine/sine_tables.h"

namespace {

constexpr double shifter = 0x1.8p52;  // t + shifter rounds t to an integer in the low bits
constexpr double lane_low = 0x1p-26;
constexpr double lane_high = 0x1p23;

// The entry {hi, lo} of SINE_TABLE at the given byte offset (16 times the index).
inline __m128d sine_entry(int offset)
{
    const char* const table = reinterpret_cast<const char*>(qfcdf::SINE_TABLE);
    return _mm_loadu_pd(reinterpret_cast<const double*>(table + static_cast<unsigned>(offset)));
}

// Cody and Waite's reduction (reduce_cody_waite): x = n pi/512 + rh + rl, n in big's low
// bits; and the polynomials in rh and rl (powers).
inline void reduce_pair(__m128d v, __m128d& big, __m128d& rh, __m128d& rl)
{
    using namespace qfcdf;
    using namespace qfcdf::sse2;
    const __m128d signmask = _mm_set1_pd(-0.0);
    big = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(SINE_512_OVER_PI)), _mm_set1_pd(shifter));
    const __m128d nd = _mm_sub_pd(big, _mm_set1_pd(shifter));
    const __m128d r2 = _mm_sub_pd(_mm_sub_pd(v, _mm_mul_pd(nd, _mm_set1_pd(SINE_CW1))),
                                  _mm_mul_pd(nd, _mm_set1_pd(SINE_CW2)));
    const __m128d p3 = _mm_mul_pd(nd, _mm_set1_pd(SINE_CW3));
    __m128d e;
    two_sum(r2, _mm_xor_pd(p3, signmask), rh, e);
    rl = _mm_sub_pd(e, _mm_mul_pd(nd, _mm_set1_pd(SINE_CW4)));
}

inline void powers_pair(__m128d rh, __m128d rl, __m128d& pc, __m128d& ps)
{
    using namespace qfcdf;
    const __m128d z = _mm_mul_pd(rh, rh);
    const __m128d zz = _mm_mul_pd(z, z);
    pc = _mm_sub_pd(
        _mm_add_pd(_mm_mul_pd(z, _mm_set1_pd(-0.5)),
                   _mm_mul_pd(zz, _mm_add_pd(_mm_set1_pd(SINE_C4),
                                             _mm_mul_pd(z, _mm_set1_pd(SINE_C6))))),
        _mm_mul_pd(rh, rl));
    ps = _mm_mul_pd(
        _mm_mul_pd(rh, z),
        _mm_add_pd(_mm_add_pd(_mm_set1_pd(SINE_S3), _mm_mul_pd(z, _mm_set1_pd(SINE_S5))),
                   _mm_mul_pd(zz, _mm_set1_pd(SINE_S7))));
}

// The table's byte offsets of index (n + shift) mod 1024.
inline __m128i offsets_pair(__m128d big, int shift)
{
    const __m128i n = _mm_castpd_si128(big);
    return _mm_slli_epi64(_mm_and_si128(_mm_add_epi64(n, _mm_set1_epi64x(shift)),
                                        _mm_set1_epi64x(1023)),
                          4);
}

// The evaluation (evaluate) with S at the table's byte offsets ks and C at kc, and its
// rounding test: up == down where it decides, up the result.
inline void evaluate_pair(__m128i ks, __m128i kc, __m128d rh, __m128d rl, __m128d pc,
                          __m128d ps, __m128d& up, __m128d& down)
{
    using namespace qfcdf;
    using namespace qfcdf::sse2;
    const __m128d signmask = _mm_set1_pd(-0.0);
    const __m128d s0 = sine_entry(_mm_cvtsi128_si32(ks));
    const __m128d s1 = sine_entry(_mm_cvtsi128_si32(_mm_srli_si128(ks, 8)));
    const __m128d c0 = sine_entry(_mm_cvtsi128_si32(kc));
    const __m128d c1 = sine_entry(_mm_cvtsi128_si32(_mm_srli_si128(kc, 8)));
    const __m128d Sh = _mm_unpacklo_pd(s0, s1);
    const __m128d Sl = _mm_unpackhi_pd(s0, s1);
    const __m128d Ch = _mm_unpacklo_pd(c0, c1);
    const __m128d Cl = _mm_unpackhi_pd(c0, c1);
    const __m128d Sf = _mm_add_pd(Sh, Sl);
    const __m128d Cf = _mm_add_pd(Ch, Cl);
    const __m128d bh = _mm_and_pd(rh, bits_pd(0xFFFFFFFFF8000000u));
    const __m128d bl = _mm_sub_pd(rh, bh);
    // s + t = Sh + Ch bh (Fast2Sum).
    const __m128d Chbh = _mm_mul_pd(Ch, bh);
    const __m128d s = _mm_add_pd(Sh, Chbh);
    const __m128d t = _mm_sub_pd(Chbh, _mm_sub_pd(s, Sh));
    const __m128d Crl = _mm_mul_pd(Cf, rl);
    const __m128d lo = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_add_pd(t, _mm_mul_pd(Ch, bl)),
                              _mm_add_pd(Sl, _mm_mul_pd(Cl, rh))),
                   Crl),
        _mm_add_pd(_mm_mul_pd(Cf, ps), _mm_mul_pd(_mm_add_pd(Sf, Crl), pc)));
    const __m128d bound = _mm_add_pd(_mm_mul_pd(_mm_andnot_pd(signmask, s), _mm_set1_pd(0x1p-66)),
                                     _mm_set1_pd(0x1p-99));
    up = _mm_add_pd(s, _mm_add_pd(lo, bound));
    down = _mm_add_pd(s, _mm_sub_pd(lo, bound));
}

// The lanes with 2^-26 <= |x| < 2^23.
inline __m128d in_range_pair(__m128d v)
{
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(lane_low)),
                      _mm_cmplt_pd(a, _mm_set1_pd(lane_high)));
}

QFCDF_AVX2 inline void reduce_quad(__m256d v, __m256d& big, __m256d& rh, __m256d& rl)
{
    using namespace qfcdf;
    using namespace qfcdf::avx2;
    const __m256d signmask = _mm256_set1_pd(-0.0);
    big = _mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(SINE_512_OVER_PI)),
                        _mm256_set1_pd(shifter));
    const __m256d nd = _mm256_sub_pd(big, _mm256_set1_pd(shifter));
    const __m256d r2 =
        _mm256_sub_pd(_mm256_sub_pd(v, _mm256_mul_pd(nd, _mm256_set1_pd(SINE_CW1))),
                      _mm256_mul_pd(nd, _mm256_set1_pd(SINE_CW2)));
    const __m256d p3 = _mm256_mul_pd(nd, _mm256_set1_pd(SINE_CW3));
    __m256d e;
    two_sum(r2, _mm256_xor_pd(p3, signmask), rh, e);
    rl = _mm256_sub_pd(e, _mm256_mul_pd(nd, _mm256_set1_pd(SINE_CW4)));
}

QFCDF_AVX2 inline void powers_quad(__m256d rh, __m256d rl, __m256d& pc, __m256d& ps)
{
    using namespace qfcdf;
    const __m256d z = _mm256_mul_pd(rh, rh);
    const __m256d zz = _mm256_mul_pd(z, z);
    pc = _mm256_sub_pd(
        _mm256_add_pd(_mm256_mul_pd(z, _mm256_set1_pd(-0.5)),
                      _mm256_mul_pd(zz, _mm256_add_pd(_mm256_set1_pd(SINE_C4),
                                                      _mm256_mul_pd(z, _mm256_set1_pd(SINE_C6))))),
        _mm256_mul_pd(rh, rl));
    ps = _mm256_mul_pd(
        _mm256_mul_pd(rh, z),
        _mm256_add_pd(
            _mm256_add_pd(_mm256_set1_pd(SINE_S3), _mm256_mul_pd(z, _mm256_set1_pd(SINE_S5))),
            _mm256_mul_pd(zz, _mm256_set1_pd(SINE_S7))));
}

QFCDF_AVX2 inline __m256i offsets_quad(__m256d big, int shift)
{
    const __m256i n = _mm256_castpd_si256(big);
    return _mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(n, _mm256_set1_epi64x(shift)),
                                              _mm256_set1_epi64x(1023)),
                             4);
}

QFCDF_AVX2 inline void evaluate_quad(__m256i ks, __m256i kc, __m256d rh, __m256d rl, __m256d pc,
                                     __m256d ps, __m256d& up, __m256d& down)
{
    using namespace qfcdf;
    using namespace qfcdf::avx2;
    const __m256d signmask = _mm256_set1_pd(-0.0);
    const __m128i ks01 = _mm256_castsi256_si128(ks);
    const __m128i ks23 = _mm256_extracti128_si256(ks, 1);
    const __m128i kc01 = _mm256_castsi256_si128(kc);
    const __m128i kc23 = _mm256_extracti128_si256(kc, 1);
    // {hi0, lo0, hi2, lo2} and {hi1, lo1, hi3, lo3}, interleaved to hi and lo.
    const __m256d s02 = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(sine_entry(_mm_cvtsi128_si32(ks01))),
        sine_entry(_mm_cvtsi128_si32(ks23)), 1);
    const __m256d s13 = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(sine_entry(_mm_extract_epi32(ks01, 2))),
        sine_entry(_mm_extract_epi32(ks23, 2)), 1);
    const __m256d c02 = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(sine_entry(_mm_cvtsi128_si32(kc01))),
        sine_entry(_mm_cvtsi128_si32(kc23)), 1);
    const __m256d c13 = _mm256_insertf128_pd(
        _mm256_castpd128_pd256(sine_entry(_mm_extract_epi32(kc01, 2))),
        sine_entry(_mm_extract_epi32(kc23, 2)), 1);
    const __m256d Sh = _mm256_unpacklo_pd(s02, s13);
    const __m256d Sl = _mm256_unpackhi_pd(s02, s13);
    const __m256d Ch = _mm256_unpacklo_pd(c02, c13);
    const __m256d Cl = _mm256_unpackhi_pd(c02, c13);
    const __m256d Sf = _mm256_add_pd(Sh, Sl);
    const __m256d Cf = _mm256_add_pd(Ch, Cl);
    const __m256d bh = _mm256_and_pd(rh, bits_pd(0xFFFFFFFFF8000000u));
    const __m256d bl = _mm256_sub_pd(rh, bh);
    const __m256d Chbh = _mm256_mul_pd(Ch, bh);
    const __m256d s = _mm256_add_pd(Sh, Chbh);
    const __m256d t = _mm256_sub_pd(Chbh, _mm256_sub_pd(s, Sh));
    const __m256d Crl = _mm256_mul_pd(Cf, rl);
    const __m256d lo = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(t, _mm256_mul_pd(Ch, bl)),
                                    _mm256_add_pd(Sl, _mm256_mul_pd(Cl, rh))),
                      Crl),
        _mm256_add_pd(_mm256_mul_pd(Cf, ps), _mm256_mul_pd(_mm256_add_pd(Sf, Crl), pc)));
    const __m256d bound =
        _mm256_add_pd(_mm256_mul_pd(_mm256_andnot_pd(signmask, s), _mm256_set1_pd(0x1p-66)),
                      _mm256_set1_pd(0x1p-99));
    up = _mm256_add_pd(s, _mm256_add_pd(lo, bound));
    down = _mm256_add_pd(s, _mm256_sub_pd(lo, bound));
}

QFCDF_AVX2 inline __m256d in_range_quad(__m256d v)
{
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    return _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(lane_low), _CMP_GE_OQ),
                         _mm256_cmp_pd(a, _mm256_set1_pd(lane_high), _CMP_LT_OQ));
}

}  // namespace

extern "C" void SINESSSE2(double* y, const double* x)
{
    const __m128d v = _mm_loadu_pd(x);
    __m128d big, rh, rl, pc, ps, up, down;
    reduce_pair(v, big, rh, rl);
    powers_pair(rh, rl, pc, ps);
    evaluate_pair(offsets_pair(big, 0), offsets_pair(big, 256), rh, rl, pc, ps, up, down);
    const int passed = _mm_movemask_pd(_mm_and_pd(in_range_pair(v), _mm_cmpeq_pd(up, down)));
    if (passed != 3) {
        double in[2];
        _mm_storeu_pd(in, v);
        _mm_storeu_pd(y, up);
        for (int k = 0; k < 2; ++k) {
            if ((passed & (1 << k)) == 0) {
                SINE(y + k, in + k);
            }
        }
        return;
    }
    _mm_storeu_pd(y, up);
}

extern "C" QFCDF_AVX2 void SINESAVX2(double* y, const double* x)
{
    const __m256d v = _mm256_loadu_pd(x);
    __m256d big, rh, rl, pc, ps, up, down;
    reduce_quad(v, big, rh, rl);
    powers_quad(rh, rl, pc, ps);
    evaluate_quad(offsets_quad(big, 0), offsets_quad(big, 256), rh, rl, pc, ps, up, down);
    const int passed = _mm256_movemask_pd(
        _mm256_and_pd(in_range_quad(v), _mm256_cmp_pd(up, down, _CMP_EQ_OQ)));
    if (passed != 15) {
        double in[4];
        _mm256_storeu_pd(in, v);
        _mm256_storeu_pd(y, up);
        for (int k = 0; k < 4; ++k) {
            if ((passed & (1 << k)) == 0) {
                SINE(y + k, in + k);
            }
        }
        return;
    }
    _mm256_storeu_pd(y, up);
}

extern "C" void SINECOSINESSSE2(double* s, double* c, const double* x)
{
    const __m128d v = _mm_loadu_pd(x);
    __m128d big, rh, rl, pc, ps, s_up, s_down, c_up, c_down;
    reduce_pair(v, big, rh, rl);
    powers_pair(rh, rl, pc, ps);
    const __m128i quarter = offsets_pair(big, 256);
    evaluate_pair(offsets_pair(big, 0), quarter, rh, rl, pc, ps, s_up, s_down);
    evaluate_pair(quarter, offsets_pair(big, 512), rh, rl, pc, ps, c_up, c_down);
    const __m128d decided = _mm_and_pd(_mm_cmpeq_pd(s_up, s_down), _mm_cmpeq_pd(c_up, c_down));
    const int passed = _mm_movemask_pd(_mm_and_pd(in_range_pair(v), decided));
    if (passed != 3) {
        double in[2];
        _mm_storeu_pd(in, v);
        _mm_storeu_pd(s, s_up);
        _mm_storeu_pd(c, c_up);
        for (int k = 0; k < 2; ++k) {
            if ((passed & (1 << k)) == 0) {
                SINECOSINE(s + k, c + k, in + k);
            }
        }
        return;
    }
    _mm_storeu_pd(s, s_up);
    _mm_storeu_pd(c, c_up);
}

extern "C" QFCDF_AVX2 void SINECOSINESAVX2(double* s, double* c, const double* x)
{
    const __m256d v = _mm256_loadu_pd(x);
    __m256d big, rh, rl, pc, ps, s_up, s_down, c_up, c_down;
    reduce_quad(v, big, rh, rl);
    powers_quad(rh, rl, pc, ps);
    const __m256i quarter = offsets_quad(big, 256);
    evaluate_quad(offsets_quad(big, 0), quarter, rh, rl, pc, ps, s_up, s_down);
    evaluate_quad(quarter, offsets_quad(big, 512), rh, rl, pc, ps, c_up, c_down);
    const __m256d decided = _mm256_and_pd(_mm256_cmp_pd(s_up, s_down, _CMP_EQ_OQ),
                                          _mm256_cmp_pd(c_up, c_down, _CMP_EQ_OQ));
    const int passed = _mm256_movemask_pd(_mm256_and_pd(in_range_quad(v), decided));
    if (passed != 15) {
        double in[4];
        _mm256_storeu_pd(in, v);
        _mm256_storeu_pd(s, s_up);
        _mm256_storeu_pd(c, c_up);
        for (int k = 0; k < 4; ++k) {
            if ((passed & (1 << k)) == 0) {
                SINECOSINE(s + k, c + k, in + k);
            }
        }
        return;
    }
    _mm256_storeu_pd(s, s_up);
    _mm256_storeu_pd(c, c_up);
}
