// The terms of the integrand's exponent at one node (exponent.cpp states the mathematics and
// its rounding), one term at a time and in lanes: two terms a vector with SSE2
// (exponent_sse2.cpp), four with AVX2 (exponent_avx2.cpp, only where CPUHASAVX2 says so).
//
// Term j is added into strand j mod 4, each strand in ascending j; a lane takes exactly the
// operations of one term below, so every path fills the strands with the same bits.
#ifndef QFCDF_GCHI2_EXPONENT_H
#define QFCDF_GCHI2_EXPONENT_H

#include <cmath>
#include <cstdint>

#include "common/doubledouble.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

constexpr int term_strands = 4;

// The four strands' compensated sums of the terms' real and imaginary parts (sum and the
// sum of the additions' errors) and of their rounding sizes.
struct TermSums {
    double re[term_strands], re_error[term_strands];
    double im[term_strands], im_error[term_strands];
    double size[term_strands];
};

// The two arguments of term j's elementary functions: ratio, whose arctangent gives the
// argument of 1 - u phi, and square, whose logarithm gives the log of its squared modulus.
static inline void term_arguments(double u, double phi_re, double phi_im, double& ratio,
                                  double& square)
{
    const double ur = u * phi_re;
    const double ui = u * phi_im;
    const double a = 1.0 - ur;
    const double b = -ui;
    const double r = ur * (ur - 2.0) + ui * ui;
    const bool near_one = r <= 0.5 && r >= -0.5;
    square = near_one ? 1.0 + r : a * a + b * b;
    ratio = a > 0.0 ? b / a : -a / b;
}

// Term j's real and imaginary parts and rounding size from its arctangent and logarithm.
static inline void term_values(double u, double v, double half_k, double phi_re, double phi_im,
                               double arctangent, double logarithm, double& re, double& im,
                               double& size)
{
    const double ur = u * phi_re;
    const double ui = u * phi_im;
    const double a = 1.0 - ur;
    const double b = -ui;
    const double r = ur * (ur - 2.0) + ui * ui;
    const bool near_one = r <= 0.5 && r >= -0.5;
    const double inverse = 1.0 / (a * a + b * b);
    double log_q = logarithm;
    double q_error;
    if (near_one) {
        const double q = 1.0 + r;
        log_q = log_q + (r - (q - 1.0)) / q;
        q_error = 2.0 * (std::fabs(ur) * std::fabs(ur - 2.0) + ui * ui);
    } else {
        q_error = std::fabs(ur) * std::fabs(a) * inverse + 2.0;
    }
    const double turn = a > 0.0 ? 0.0 : (b > 0.0 ? half_pi : -half_pi);
    const double arg = turn + arctangent;
    re = -(0.5 * half_k) * log_q + v * ((ur * a + ui * b) * inverse);
    im = -half_k * arg + v * ((ui * a - ur * b) * inverse);
    size = half_k * (0.5 * std::fabs(log_q) + std::fabs(arg) + q_error) +
        2.0 * std::fabs(v) * (std::fabs(ur) + std::fabs(ui)) * (std::fabs(a) + std::fabs(b)) *
            inverse;
}

// Adds a term into its strand.
static inline void add_term(TermSums& sums, int strand, double re, double im, double size)
{
    double s, e;
    two_sum(sums.re[strand], re, s, e);
    sums.re[strand] = s;
    sums.re_error[strand] = sums.re_error[strand] + e;
    two_sum(sums.im[strand], im, s, e);
    sums.im[strand] = s;
    sums.im_error[strand] = sums.im_error[strand] + e;
    sums.size[strand] = sums.size[strand] + size;
}

// Adds the terms j = first ... m - 1 into sums, one at a time (ARCTANGENT, LOGARITHM).
void term_sums_scalar(const TailLaw& law, double phi_re, double phi_im, std::int64_t first,
                      TermSums& sums);

// The real and imaginary parts and rounding sizes of the count (1, 2 or 3) terms from first
// on, in SSE2 lanes, into re, im and size[0 .. count - 1] (four doubles each).
void term_rest_values(const TailLaw& law, double phi_re, double phi_im, std::int64_t first,
                      int count, double* re, double* im, double* size);

// The terms after the last whole group of four: count (0 to 3) of them, term l to be
// added into strand l.
struct RestTerms {
    int count;
    double re[term_strands], im[term_strands], size[term_strands];
};

// D = K(c + mu phi) - K(c) - mu phi y and its bound (node_exponent) from the strands' sums
// with the rest's terms added into them (add_term): the strands into one compensated sum,
// then the normal term and the point.
void exponent_of_strands(const TailLaw& law, const Hyperbola& contour, double phi_re, double phi_im,
                         const TermSums& sums, const RestTerms& rest, double& re, double& im,
                         double& bound);

// The sums of the terms of the whole groups of four, j = 0 ... 4 floor(m / 4) - 1, from
// zero, in lanes; m >= 4. Both use law.scratch.
void term_sums_sse2(const TailLaw& law, double phi_re, double phi_im, TermSums& sums);
void term_sums_avx2(const TailLaw& law, double phi_re, double phi_im, TermSums& sums);

}  // namespace gchi2
}  // namespace qfcdf

#endif
