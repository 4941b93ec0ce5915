// The integrand's exponent at a node of the contour, shared by the distribution function and
// the density (which differ only in the factor 1/z).
#include <cmath>

#include "common/binary64.h"
#include "common/doubledouble.h"
#include "elementary.h"
#include "exponent.h"
#include "law.h"

namespace qfcdf {
namespace gchi2 {

// With z = c + zeta, zeta = mu phi, each factor of the characteristic function divided by its
// value at the vertex is a function of u_j phi alone, u_j = mu / h_j, h_j = b_j - c:
//
//   1 - 2 w_j z = g_j (1 - u_j phi),   g_j = 1 - 2 w_j c,
//   lambda_j w_j [z / (1 - 2 w_j z) - c / g_j] = v_j u_j phi / (1 - u_j phi),
//   v_j = (lambda_j / 2) / g_j = (lambda_j / 2) b_j / h_j;
//
// so that, with the normal term and the point,
//
//   D = K(z) - K(c) - zeta y = sum_j [ -(k_j/2) log(1 - u_j phi) + v_j u_j phi / (1 - u_j phi) ]
//       + s^2 c mu phi + (s mu)^2 phi^2 / 2 - y mu phi.
void prepare_terms(const TailLaw& law, const Hyperbola& contour)
{
    for (std::int64_t j = 0; j < law.m; ++j) {
        const double h = branch_distance(law, contour.vertex, j);
        law.u[j] = contour.mu / h;
        const double wc = 2.0 * law.w[j] * contour.vertex.c;
        const double inverse_g = (wc <= 0.5 && wc >= -0.5) ? 1.0 / (1.0 - wc) : law.b[j] / h;
        law.v[j] = law.half_lambda[j] * inverse_g;
    }
}

// Each factor 1 - u_j phi = a + i b, a = 1 - u_j Re phi, b = -u_j Im phi, gives
//   log(1 - u_j phi) = log(a^2 + b^2) / 2 + i arg(a + i b).
// Where a^2 + b^2 = 1 + r is near 1 (|r| <= 1/2, most terms of a law of many small weights),
// r = ur (ur - 2) + ui^2 (ur = u_j Re phi, ui = u_j Im phi) is formed first, accurate
// relative to its own size, and log(1 + r) is taken as log(q) + (r - (q - 1)) / q with
// q = fl(1 + r): q - 1 is exact, so the rounding of q costs nothing, and the term's error
// scales with the term rather than with its k_j/2.
// Along the upper half of the contour Im phi > 0, so b keeps one sign (that of -u_j) and
// a + i b stays in one open half-plane, where the argument is continuous and equal to
//   atan(b / a)                       for a > 0,
//   sign(b) pi/2 + atan(-a / b)       for a <= 0,
// each in (-pi, pi): no branch jump anywhere on the contour (at its vertex, a = 1, b = 0).
// The complex division of the non-central part, u_j phi / (1 - u_j phi), is
//   ((ur a + ui b) + i (ui a - ur b)) / (a^2 + b^2),
// with the reciprocal of a^2 + b^2 taken once for both parts.
//
// Order. The terms are added in four strands, term j into strand j mod 4 and each strand in
// ascending j (exponent.h), each part's strand a compensated sum (2Sum, with the additions'
// errors summed in a double beside it); then the strands into one compensated sum in the
// order 0, 1, 2, 3, and the normal term and the point after them. So consecutive terms are
// independent of each other, and the lanes take four at a time (or two and two) with the
// bits of the terms taken one at a time (term_sums_scalar, the reference). The whole groups
// of four are formed in three passes over the groups (term_sums_sse2, term_sums_avx2,
// through law.scratch): the arguments of the arctangent and of the logarithm, then both
// functions in their inline lanes, in place, then the terms and their strands' sums. The one
// to three terms left over go through SSE2 lanes too, in registers (term_rest_values; the
// one term of a law of one term through ARCTANGENT and LOGARITHM), and into their strands as
// these are added up (exponent_of_strands).
//
// Rounding. The arctangent and the logarithm are taken within an ulp, a^2 + b^2 with a
// relative error of at most 2 eps (|u_j Re phi| |a| + 2 (a^2 + b^2)) / (a^2 + b^2) (or, near
// 1, r within 2 eps (|ur| |ur - 2| + ui^2)), and the products by k_j/2 and by v_j add a unit
// each; so term j is within
//   2 eps (k_j/2) [ |log|/2 + |arg| + e_q ] + 4 eps |v_j| |r_j|,
// e_q = |u_j Re phi| |a| / (a^2 + b^2) + 2, or 2 (|ur| |ur - 2| + ui^2) near 1,
// of its exact value, r_j = u_j phi / (1 - u_j phi) bounded by (|u_j Re phi| + |u_j Im phi|)
// (|a| + |b|) / (a^2 + b^2). The compensated sums (in strands or not: each addition's error
// is kept exactly, and only the sum of the errors rounds) are within eps |D| + (n eps)^2
// sum |term| for n terms, which the doubling below covers for every n < 2^26. bound is twice
// the sum of the terms' bounds and of 4 eps times the last terms' size.
//
// Terms of one weight come here as one (terms.cpp): n of them with equal k_j and lambda_j
// are the term of n k_j and n lambda_j, with the bound above for that term, which is the sum
// of the n terms' bounds; their n - 1 additions, and the rounding of each, are gone.
void term_sums_scalar(const TailLaw& law, double phi_re, double phi_im, std::int64_t first,
                      TermSums& sums)
{
    for (std::int64_t j = first; j < law.m; ++j) {
        double ratio, square;
        term_arguments(law.u[j], phi_re, phi_im, ratio, square);
        double arctangent, logarithm;
        ARCTANGENT(&arctangent, &ratio);
        LOGARITHM(&logarithm, &square);
        double re, im, size;
        term_values(law.u[j], law.v[j], law.half_k[j], phi_re, phi_im, arctangent, logarithm,
                    re, im, size);
        add_term(sums, static_cast<int>(j % term_strands), re, im, size);
    }
}

void node_exponent(const TailLaw& law, const Hyperbola& contour, double phi_re, double phi_im,
                   std::int32_t wide, double& re, double& im, double& bound)
{
    TermSums sums = {};
    const std::int64_t whole = law.m / term_strands * term_strands;
    if (whole > 0) {
        if (wide != 0) {
            term_sums_avx2(law, phi_re, phi_im, sums);
        } else {
            term_sums_sse2(law, phi_re, phi_im, sums);
        }
    }
    // The terms left over, whole + l into strand l, in SSE2 lanes; a law of one term, whose
    // chain of dependent operations nothing else overlaps, takes the scalar routines.
    RestTerms rest;
    rest.count = static_cast<int>(law.m - whole);
    if (law.m == 1) {
        double ratio, square;
        term_arguments(law.u[0], phi_re, phi_im, ratio, square);
        double arctangent, logarithm;
        ARCTANGENT(&arctangent, &ratio);
        LOGARITHM(&logarithm, &square);
        term_values(law.u[0], law.v[0], law.half_k[0], phi_re, phi_im, arctangent, logarithm,
                    rest.re[0], rest.im[0], rest.size[0]);
    } else if (rest.count > 0) {
        term_rest_values(law, phi_re, phi_im, whole, rest.count, rest.re, rest.im, rest.size);
    }
    exponent_of_strands(law, contour, phi_re, phi_im, sums, rest, re, im, bound);
}

namespace {

// A compensated sum of complex terms (2Sum on each part, the errors summed beside it) and
// the sum of their rounding sizes.
struct ComplexSum {
    double re, re_error, im, im_error, size;

    void add(double term_re, double term_im, double term_size)
    {
        double s, e;
        two_sum(re, term_re, s, e);
        re = s;
        re_error = re_error + e;
        two_sum(im, term_im, s, e);
        im = s;
        im_error = im_error + e;
        size = size + term_size;
    }
};

// Strand l of sums with the rest's term l added, as add_term would add it.
ComplexSum strand(const TermSums& sums, const RestTerms& rest, int l)
{
    ComplexSum strand = {sums.re[l], sums.re_error[l], sums.im[l], sums.im_error[l],
                         sums.size[l]};
    if (l < rest.count) {
        strand.add(rest.re[l], rest.im[l], rest.size[l]);
    }
    return strand;
}

}  // namespace

void exponent_of_strands(const TailLaw& law, const Hyperbola& contour, double phi_re,
                         double phi_im, const TermSums& sums, const RestTerms& rest, double& re,
                         double& im, double& bound)
{
    // The strands that hold terms (all four from four terms on), from strand 0, each strand's
    // errors added to the sum's beside the error of its own addition.
    ComplexSum total = strand(sums, rest, 0);
    const int used = law.m < term_strands ? static_cast<int>(law.m) : term_strands;
    for (int l = 1; l < used; ++l) {
        const ComplexSum next = strand(sums, rest, l);
        double s, e;
        two_sum(total.re, next.re, s, e);
        total.re = s;
        total.re_error = total.re_error + (e + next.re_error);
        two_sum(total.im, next.im, s, e);
        total.im = s;
        total.im_error = total.im_error + (e + next.im_error);
        total.size = total.size + next.size;
    }

    // The normal term and the point: (s^2 c mu - y mu) phi + (s mu)^2 phi^2 / 2, each product
    // added on its own so that none is lost in a difference; those that are 0 for the law
    // (s = 0, or y_low = 0) would add nothing, and are left out. Each term's size is 2 (|re|
    // + |im|).
    const double mu = contour.mu;
    auto add_product = [&](double coefficient, double term_re, double term_im) {
        const double product_re = coefficient * term_re;
        const double product_im = coefficient * term_im;
        total.add(product_re, product_im, 2.0 * (std::fabs(product_re) + std::fabs(product_im)));
    };
    if (law.s != 0.0) {
        add_product(law.s * law.s * contour.vertex.c * mu, phi_re, phi_im);
    }
    add_product(-(law.y * mu), phi_re, phi_im);
    if (law.y_low != 0.0) {
        add_product(-(law.y_low * mu), phi_re, phi_im);
    }
    if (law.s != 0.0) {
        add_product(0.5 * (law.s * mu) * (law.s * mu), (phi_re - phi_im) * (phi_re + phi_im),
                    2.0 * phi_re * phi_im);
    }
    re = total.re + total.re_error;
    im = total.im + total.im_error;
    bound = 4.0 * eps * total.size;
}

}  // namespace gchi2
}  // namespace qfcdf
