// The terms of the integrand's exponent four at a time with SSE2, the x86 baseline: two
// vectors of two lanes, strands 0 and 1 and strands 2 and 3 (exponent.h). Each lane makes
// exactly the operations of term_arguments and term_values; the lanes of the arctangent and
// of the logarithm whose results are not their scalar routines' are redone by those.
#include <emmintrin.h>

#include <cstdint>

#include "arctangent/arctangent_sse2.h"
#include "elementary.h"
#include "exponent.h"
#include "logarithm/logarithm_sse2.h"

namespace qfcdf {
namespace gchi2 {
namespace {

using sse2::select;

// |x|, lane by lane.
inline __m128d magnitude(__m128d x)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), x);
}

// The lanes of y whose result did not pass, redone by the scalar routine from x. Out of
// line: it is rare, and the loops keep their registers.
__attribute__((noinline)) __m128d redo(__m128d y, __m128d x, int passed,
                                       void (*routine)(double*, const double*))
{
    double lanes[2], arguments[2];
    _mm_storeu_pd(lanes, y);
    _mm_storeu_pd(arguments, x);
    for (int l = 0; l < 2; ++l) {
        if ((passed & (1 << l)) == 0) {
            routine(lanes + l, arguments + l);
        }
    }
    return _mm_loadu_pd(lanes);
}

// term_arguments on two lanes.
inline void arguments_pair(__m128d u, __m128d phi_re, __m128d phi_im, __m128d& ratio,
                           __m128d& square)
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d ur = _mm_mul_pd(u, phi_re);
    const __m128d ui = _mm_mul_pd(u, phi_im);
    const __m128d a = _mm_sub_pd(one, ur);
    const __m128d b = _mm_xor_pd(ui, _mm_set1_pd(-0.0));
    const __m128d r =
        _mm_add_pd(_mm_mul_pd(ur, _mm_sub_pd(ur, _mm_set1_pd(2.0))), _mm_mul_pd(ui, ui));
    const __m128d near_one =
        _mm_and_pd(_mm_cmple_pd(r, _mm_set1_pd(0.5)), _mm_cmpge_pd(r, _mm_set1_pd(-0.5)));
    square = select(near_one, _mm_add_pd(one, r), _mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)));
    const __m128d right = _mm_cmpgt_pd(a, _mm_setzero_pd());
    ratio = _mm_div_pd(select(right, b, _mm_xor_pd(a, _mm_set1_pd(-0.0))), select(right, a, b));
}

// term_values on two lanes.
inline void values_pair(__m128d u, __m128d v, __m128d half_k, __m128d phi_re, __m128d phi_im,
                        __m128d arctangent, __m128d logarithm, __m128d& re, __m128d& im,
                        __m128d& size)
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d ur = _mm_mul_pd(u, phi_re);
    const __m128d ui = _mm_mul_pd(u, phi_im);
    const __m128d a = _mm_sub_pd(one, ur);
    const __m128d b = _mm_xor_pd(ui, sign);
    const __m128d ur_minus_2 = _mm_sub_pd(ur, two);
    const __m128d r = _mm_add_pd(_mm_mul_pd(ur, ur_minus_2), _mm_mul_pd(ui, ui));
    const __m128d near_one = _mm_and_pd(_mm_cmple_pd(r, half), _mm_cmpge_pd(r, _mm_set1_pd(-0.5)));
    const __m128d inverse = _mm_div_pd(one, _mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)));
    const __m128d q = _mm_add_pd(one, r);
    const __m128d correction =
        _mm_and_pd(near_one, _mm_div_pd(_mm_sub_pd(r, _mm_sub_pd(q, one)), q));
    const __m128d log_q = select(near_one, _mm_add_pd(logarithm, correction), logarithm);
    const __m128d ur_size = magnitude(ur);
    const __m128d q_error = select(
        near_one,
        _mm_mul_pd(two, _mm_add_pd(_mm_mul_pd(ur_size, magnitude(ur_minus_2)), _mm_mul_pd(ui, ui))),
        _mm_add_pd(_mm_mul_pd(_mm_mul_pd(ur_size, magnitude(a)), inverse), two));
    const __m128d zero = _mm_setzero_pd();
    const __m128d half_turn =
        select(_mm_cmpgt_pd(b, zero), _mm_set1_pd(half_pi), _mm_set1_pd(-half_pi));
    const __m128d turn = _mm_andnot_pd(_mm_cmpgt_pd(a, zero), half_turn);
    const __m128d arg = _mm_add_pd(turn, arctangent);
    re = _mm_add_pd(
        _mm_mul_pd(_mm_xor_pd(_mm_mul_pd(half, half_k), sign), log_q),
        _mm_mul_pd(v, _mm_mul_pd(_mm_add_pd(_mm_mul_pd(ur, a), _mm_mul_pd(ui, b)), inverse)));
    im = _mm_add_pd(
        _mm_mul_pd(_mm_xor_pd(half_k, sign), arg),
        _mm_mul_pd(v, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(ui, a), _mm_mul_pd(ur, b)), inverse)));
    const __m128d log_size =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(half, magnitude(log_q)), magnitude(arg)), q_error);
    const __m128d ratio_size = _mm_mul_pd(
        _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(two, magnitude(v)), _mm_add_pd(ur_size, magnitude(ui))),
                   _mm_add_pd(magnitude(a), magnitude(b))),
        inverse);
    size = _mm_add_pd(_mm_mul_pd(half_k, log_size), ratio_size);
}

// A compensated sum's step on two lanes (add_term).
inline void accumulate(__m128d& sum, __m128d& error, __m128d term)
{
    __m128d s, e;
    sse2::two_sum(sum, term, s, e);
    sum = s;
    error = _mm_add_pd(error, e);
}

// Lane l of the pair from x[l] where l < count, else 0 (a zero term).
inline __m128d load_lanes(const double* x, int count)
{
    if (count >= 2) {
        return _mm_loadu_pd(x);
    }
    return count == 1 ? _mm_load_sd(x) : _mm_setzero_pd();
}

// The terms of a pair from j on, count of them live (1 or 2).
inline void pair_values(const TailLaw& law, __m128d phi_re, __m128d phi_im, std::int64_t j,
                        int count, __m128d& re, __m128d& im, __m128d& size)
{
    const __m128d u = load_lanes(law.u + j, count);
    __m128d ratio, square;
    arguments_pair(u, phi_re, phi_im, ratio, square);
    int passed;
    __m128d arctangent = sse2::arctangent_pair(ratio, passed);
    if (passed != 3) {
        arctangent = redo(arctangent, ratio, passed, ARCTANGENT);
    }
    __m128d logarithm = sse2::logarithm_pair(square, passed);
    if (passed != 3) {
        logarithm = redo(logarithm, square, passed, LOGARITHM);
    }
    values_pair(u, load_lanes(law.v + j, count), load_lanes(law.half_k + j, count), phi_re, phi_im,
                arctangent, logarithm, re, im, size);
}

// The terms of a group of four from j on, count of them live (3 or 4), in two pairs whose
// chains of dependent operations the CPU overlaps.
inline void group_values(const TailLaw& law, __m128d phi_re, __m128d phi_im, std::int64_t j,
                         int count, __m128d (&re)[2], __m128d (&im)[2], __m128d (&size)[2])
{
    const int counts[2] = {count < 2 ? count : 2, count < 2 ? 0 : count - 2};
    __m128d u[2], ratio[2], square[2], arctangent[2], logarithm[2];
    for (int p = 0; p < 2; ++p) {
        u[p] = load_lanes(law.u + j + 2 * p, counts[p]);
        arguments_pair(u[p], phi_re, phi_im, ratio[p], square[p]);
    }
    int passed[2];
    for (int p = 0; p < 2; ++p) {
        arctangent[p] = sse2::arctangent_pair(ratio[p], passed[p]);
    }
    for (int p = 0; p < 2; ++p) {
        if (passed[p] != 3) {
            arctangent[p] = redo(arctangent[p], ratio[p], passed[p], ARCTANGENT);
        }
    }
    for (int p = 0; p < 2; ++p) {
        logarithm[p] = sse2::logarithm_pair(square[p], passed[p]);
    }
    for (int p = 0; p < 2; ++p) {
        if (passed[p] != 3) {
            logarithm[p] = redo(logarithm[p], square[p], passed[p], LOGARITHM);
        }
    }
    for (int p = 0; p < 2; ++p) {
        values_pair(u[p], load_lanes(law.v + j + 2 * p, counts[p]),
                    load_lanes(law.half_k + j + 2 * p, counts[p]), phi_re, phi_im, arctangent[p],
                    logarithm[p], re[p], im[p], size[p]);
    }
}

}  // namespace

void term_rest_values(const TailLaw& law, double phi_re, double phi_im, std::int64_t first,
                      int count, double* re, double* im, double* size)
{
    const __m128d phi_re_lanes = _mm_set1_pd(phi_re);
    const __m128d phi_im_lanes = _mm_set1_pd(phi_im);
    __m128d re_pairs[2], im_pairs[2], size_pairs[2];
    if (count <= 2) {
        pair_values(law, phi_re_lanes, phi_im_lanes, first, count, re_pairs[0], im_pairs[0],
                    size_pairs[0]);
        _mm_storeu_pd(re, re_pairs[0]);
        _mm_storeu_pd(im, im_pairs[0]);
        _mm_storeu_pd(size, size_pairs[0]);
        return;
    }
    group_values(law, phi_re_lanes, phi_im_lanes, first, count, re_pairs, im_pairs, size_pairs);
    for (int p = 0; p < 2; ++p) {
        _mm_storeu_pd(re + 2 * p, re_pairs[p]);
        _mm_storeu_pd(im + 2 * p, im_pairs[p]);
        _mm_storeu_pd(size + 2 * p, size_pairs[p]);
    }
}

void term_sums_sse2(const TailLaw& law, double phi_re, double phi_im, TermSums& sums)
{
    const std::int64_t whole = law.m / term_strands * term_strands;
    double* const ratios = law.scratch;
    double* const squares = law.scratch + law.m;
    const __m128d phi_re_lanes = _mm_set1_pd(phi_re);
    const __m128d phi_im_lanes = _mm_set1_pd(phi_im);

    // The arguments, then the arctangents and the logarithms in place.
    for (std::int64_t j = 0; j < whole; j += 2) {
        __m128d ratio, square;
        arguments_pair(_mm_loadu_pd(law.u + j), phi_re_lanes, phi_im_lanes, ratio, square);
        _mm_storeu_pd(ratios + j, ratio);
        _mm_storeu_pd(squares + j, square);
    }
    for (std::int64_t j = 0; j < whole; j += 2) {
        const __m128d t = _mm_loadu_pd(ratios + j);
        int passed;
        __m128d y = sse2::arctangent_pair(t, passed);
        if (passed != 3) {
            y = redo(y, t, passed, ARCTANGENT);
        }
        _mm_storeu_pd(ratios + j, y);
    }
    for (std::int64_t j = 0; j < whole; j += 2) {
        const __m128d x = _mm_loadu_pd(squares + j);
        int passed;
        __m128d y = sse2::logarithm_pair(x, passed);
        if (passed != 3) {
            y = redo(y, x, passed, LOGARITHM);
        }
        _mm_storeu_pd(squares + j, y);
    }

    // The terms, strands 0 and 1 in the first vector, 2 and 3 in the second.
    __m128d re0 = _mm_setzero_pd(), re_error0 = re0, im0 = re0, im_error0 = re0, size0 = re0;
    __m128d re1 = re0, re_error1 = re0, im1 = re0, im_error1 = re0, size1 = re0;
    for (std::int64_t j = 0; j < whole; j += term_strands) {
        __m128d re, im, size;
        values_pair(_mm_loadu_pd(law.u + j), _mm_loadu_pd(law.v + j), _mm_loadu_pd(law.half_k + j),
                    phi_re_lanes, phi_im_lanes, _mm_loadu_pd(ratios + j), _mm_loadu_pd(squares + j),
                    re, im, size);
        accumulate(re0, re_error0, re);
        accumulate(im0, im_error0, im);
        size0 = _mm_add_pd(size0, size);
        values_pair(_mm_loadu_pd(law.u + j + 2), _mm_loadu_pd(law.v + j + 2),
                    _mm_loadu_pd(law.half_k + j + 2), phi_re_lanes, phi_im_lanes,
                    _mm_loadu_pd(ratios + j + 2), _mm_loadu_pd(squares + j + 2), re, im, size);
        accumulate(re1, re_error1, re);
        accumulate(im1, im_error1, im);
        size1 = _mm_add_pd(size1, size);
    }
    _mm_storeu_pd(sums.re, re0);
    _mm_storeu_pd(sums.re + 2, re1);
    _mm_storeu_pd(sums.re_error, re_error0);
    _mm_storeu_pd(sums.re_error + 2, re_error1);
    _mm_storeu_pd(sums.im, im0);
    _mm_storeu_pd(sums.im + 2, im1);
    _mm_storeu_pd(sums.im_error, im_error0);
    _mm_storeu_pd(sums.im_error + 2, im_error1);
    _mm_storeu_pd(sums.size, size0);
    _mm_storeu_pd(sums.size + 2, size1);
}

}  // namespace gchi2
}  // namespace qfcdf
