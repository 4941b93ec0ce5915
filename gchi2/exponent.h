// The terms of the integrand's exponent at one node in lanes (exponent.cpp states the
// mathematics and the rounding): two terms a vector with SSE2 (exponent_sse2.cpp), four with
// AVX2 (exponent_avx2.cpp, only where CPUHASAVX2 says so), both from the one body of
// exponent_lanes.h.
//
// Term j goes into strand j mod 4, each strand in ascending j. In the whole blocks of four,
// AVX2 holds the four strands in one vector, SSE2 in two (strands 0 and 1, strands 2 and 3);
// the terms after them (m mod 4 of them) go through SSE2 pairs on both paths, padded with a
// zero term (which adds exact zeros) where they are odd. Every lane makes the operations of
// one term in the same order, so both paths give the strands the same bits.
#ifndef QFCDF_GCHI2_EXPONENT_H
#define QFCDF_GCHI2_EXPONENT_H

#include <cstdint>

#include "law.h"

namespace qfcdf {
namespace gchi2 {

constexpr int strands = 4;

// Per strand: the terms' real and imaginary parts in double-double (the sum and the sum of
// the additions' errors), the parts of the slope dD/dphi, and the rounding bound of the terms
// (with the sums' and the slope's weighted sizes in it).
struct StrandSums {
    double re[strands], re_error[strands];
    double im[strands], im_error[strands];
    double slope_re[strands], slope_im[strands];
    double rounding[strands];
};

// The constants of the second pass (exponent.cpp gives their values and reasons).
struct TermConstants {
    double one, two, half, minus_half, half_pi, minus_half_pi;
    double input;                       // 1.42 times ur's and ui's relative error
    double near_size, near_floor, far;  // the modulus's formation, near 1 and elsewhere
    double log, arg, ratio;             // the log's, the argument's, the non-central part's
};

// What the lanes need of one node: phi, the weights of the terms' sizes |re| + |im| and of
// their slopes' sizes in the bound, and the constants.
struct NodeWeights {
    double phi_re, phi_im;
    double size_weight;
    double slope_weight;
    const TermConstants* constants;
};

// The terms j = 0 ... law.m - 1 at one node added into the strands of sums (zero before);
// law.scratch holds the arguments of the elementary functions between the two passes.
void strand_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);
void strand_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);

// The terms j = 4 floor(m/4) ... m - 1 into strands 0 ... m mod 4 - 1, for both paths
// (exponent_sse2.cpp).
void rest_terms(const TailLaw& law, const NodeWeights& node, StrandSums& sums);

// Every strand's sums zero (exponent_sse2.cpp).
void clear_strands(StrandSums& sums);

}  // namespace gchi2
}  // namespace qfcdf

#endif
