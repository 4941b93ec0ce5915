// The terms of the integrand's exponent four at a time with AVX2, for CPUs that have it: one
// vector of four lanes, lane l the strand l (exponent.h). Each lane makes exactly the
// operations of term_arguments and term_values; the lanes of the arctangent and of the
// logarithm whose results are not their scalar routines' are redone by those. The routines
// have the target attribute; FMA is never enabled, and the stack is kept free of aligned
// 256-bit accesses as lanes_avx2.h says.
#include <immintrin.h>

#include <cstdint>

#include "arctangent/arctangent_avx2.h"
#include "elementary.h"
#include "exponent.h"
#include "logarithm/logarithm_avx2.h"

namespace qfcdf {
namespace gchi2 {
namespace {

using avx2::select;

// |x|, lane by lane.
QFCDF_AVX2 inline __m256d magnitude(__m256d x)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
}

// The lanes of y[0 .. 3] whose result did not pass, redone by the scalar routine from
// x[0 .. 3]. Out of line: it is rare, and the loops keep their registers. Through memory, in
// unaligned stores and loads, both ways.
__attribute__((noinline)) void redo(double* y, const double* x, int passed,
                                    void (*routine)(double*, const double*))
{
    for (int l = 0; l < 4; ++l) {
        if ((passed & (1 << l)) == 0) {
            routine(y + l, x + l);
        }
    }
}

// term_arguments on four lanes.
QFCDF_AVX2 inline void arguments_quad(__m256d u, __m256d phi_re, __m256d phi_im, __m256d& ratio,
                                      __m256d& square)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d ur = _mm256_mul_pd(u, phi_re);
    const __m256d ui = _mm256_mul_pd(u, phi_im);
    const __m256d a = _mm256_sub_pd(one, ur);
    const __m256d b = _mm256_xor_pd(ui, sign);
    const __m256d r = _mm256_add_pd(_mm256_mul_pd(ur, _mm256_sub_pd(ur, _mm256_set1_pd(2.0))),
                                    _mm256_mul_pd(ui, ui));
    const __m256d near_one = _mm256_and_pd(_mm256_cmp_pd(r, _mm256_set1_pd(0.5), _CMP_LE_OQ),
                                           _mm256_cmp_pd(r, _mm256_set1_pd(-0.5), _CMP_GE_OQ));
    square = select(near_one, _mm256_add_pd(one, r),
                    _mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)));
    const __m256d right = _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_GT_OQ);
    ratio = _mm256_div_pd(select(right, b, _mm256_xor_pd(a, sign)), select(right, a, b));
}

// term_values on four lanes.
QFCDF_AVX2 inline void values_quad(__m256d u, __m256d v, __m256d half_k, __m256d phi_re,
                                   __m256d phi_im, __m256d arctangent, __m256d logarithm,
                                   __m256d& re, __m256d& im, __m256d& size)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d ur = _mm256_mul_pd(u, phi_re);
    const __m256d ui = _mm256_mul_pd(u, phi_im);
    const __m256d a = _mm256_sub_pd(one, ur);
    const __m256d b = _mm256_xor_pd(ui, sign);
    const __m256d ur_minus_2 = _mm256_sub_pd(ur, two);
    const __m256d r = _mm256_add_pd(_mm256_mul_pd(ur, ur_minus_2), _mm256_mul_pd(ui, ui));
    const __m256d near_one = _mm256_and_pd(_mm256_cmp_pd(r, half, _CMP_LE_OQ),
                                           _mm256_cmp_pd(r, _mm256_set1_pd(-0.5), _CMP_GE_OQ));
    const __m256d inverse =
        _mm256_div_pd(one, _mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b)));
    const __m256d q = _mm256_add_pd(one, r);
    const __m256d correction =
        _mm256_and_pd(near_one, _mm256_div_pd(_mm256_sub_pd(r, _mm256_sub_pd(q, one)), q));
    const __m256d log_q = select(near_one, _mm256_add_pd(logarithm, correction), logarithm);
    const __m256d ur_size = magnitude(ur);
    const __m256d q_error =
        select(near_one,
               _mm256_mul_pd(two,
                             _mm256_add_pd(_mm256_mul_pd(ur_size, magnitude(ur_minus_2)),
                                           _mm256_mul_pd(ui, ui))),
               _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(ur_size, magnitude(a)), inverse), two));
    const __m256d half_turn = select(_mm256_cmp_pd(b, zero, _CMP_GT_OQ), _mm256_set1_pd(half_pi),
                                     _mm256_set1_pd(-half_pi));
    const __m256d turn = _mm256_andnot_pd(_mm256_cmp_pd(a, zero, _CMP_GT_OQ), half_turn);
    const __m256d arg = _mm256_add_pd(turn, arctangent);
    re = _mm256_add_pd(
        _mm256_mul_pd(_mm256_xor_pd(_mm256_mul_pd(half, half_k), sign), log_q),
        _mm256_mul_pd(
            v, _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ur, a), _mm256_mul_pd(ui, b)), inverse)));
    im = _mm256_add_pd(
        _mm256_mul_pd(_mm256_xor_pd(half_k, sign), arg),
        _mm256_mul_pd(
            v, _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(ui, a), _mm256_mul_pd(ur, b)), inverse)));
    const __m256d log_size = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(half, magnitude(log_q)), magnitude(arg)), q_error);
    const __m256d ratio_size =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(two, magnitude(v)),
                                                  _mm256_add_pd(ur_size, magnitude(ui))),
                                    _mm256_add_pd(magnitude(a), magnitude(b))),
                      inverse);
    size = _mm256_add_pd(_mm256_mul_pd(half_k, log_size), ratio_size);
}

// A compensated sum's step on four lanes (add_term).
QFCDF_AVX2 inline void accumulate(__m256d& sum, __m256d& error, __m256d term)
{
    __m256d s, e;
    avx2::two_sum(sum, term, s, e);
    sum = s;
    error = _mm256_add_pd(error, e);
}

}  // namespace

QFCDF_AVX2 void term_sums_avx2(const TailLaw& law, double phi_re, double phi_im, TermSums& sums)
{
    const std::int64_t whole = law.m / term_strands * term_strands;
    double* const ratios = law.scratch;
    double* const squares = law.scratch + law.m;
    const __m256d phi_re_lanes = _mm256_set1_pd(phi_re);
    const __m256d phi_im_lanes = _mm256_set1_pd(phi_im);

    // The arguments, then the arctangents and the logarithms in place.
    for (std::int64_t j = 0; j < whole; j += 4) {
        __m256d ratio, square;
        arguments_quad(_mm256_loadu_pd(law.u + j), phi_re_lanes, phi_im_lanes, ratio, square);
        _mm256_storeu_pd(ratios + j, ratio);
        _mm256_storeu_pd(squares + j, square);
    }
    for (std::int64_t j = 0; j < whole; j += 4) {
        int passed;
        const __m256d y = avx2::arctangent_quad(_mm256_loadu_pd(ratios + j), passed);
        if (passed != 15) {
            double arguments[4];
            _mm256_storeu_pd(arguments, _mm256_loadu_pd(ratios + j));
            _mm256_storeu_pd(ratios + j, y);
            redo(ratios + j, arguments, passed, ARCTANGENT);
        } else {
            _mm256_storeu_pd(ratios + j, y);
        }
    }
    for (std::int64_t j = 0; j < whole; j += 4) {
        int passed;
        const __m256d y = avx2::logarithm_quad(_mm256_loadu_pd(squares + j), passed);
        if (passed != 15) {
            double arguments[4];
            _mm256_storeu_pd(arguments, _mm256_loadu_pd(squares + j));
            _mm256_storeu_pd(squares + j, y);
            redo(squares + j, arguments, passed, LOGARITHM);
        } else {
            _mm256_storeu_pd(squares + j, y);
        }
    }

    // The terms, lane l in strand l.
    __m256d re = _mm256_setzero_pd(), re_error = re, im = re, im_error = re, size = re;
    for (std::int64_t j = 0; j < whole; j += 4) {
        __m256d re_term, im_term, size_term;
        values_quad(_mm256_loadu_pd(law.u + j), _mm256_loadu_pd(law.v + j),
                    _mm256_loadu_pd(law.half_k + j), phi_re_lanes, phi_im_lanes,
                    _mm256_loadu_pd(ratios + j), _mm256_loadu_pd(squares + j), re_term, im_term,
                    size_term);
        accumulate(re, re_error, re_term);
        accumulate(im, im_error, im_term);
        size = _mm256_add_pd(size, size_term);
    }
    _mm256_storeu_pd(sums.re, re);
    _mm256_storeu_pd(sums.re_error, re_error);
    _mm256_storeu_pd(sums.im, im);
    _mm256_storeu_pd(sums.im_error, im_error);
    _mm256_storeu_pd(sums.size, size);
}

}  // namespace gchi2
}  // namespace qfcdf
