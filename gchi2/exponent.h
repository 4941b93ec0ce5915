// The terms of the integrand's exponent at one node in lanes (exponent.cpp states the
// mathematics and the rounding): two terms a vector with SSE2 (exponent_sse2.cpp), four with
// AVX2 (exponent_avx2.cpp, only where CPUHASAVX2 says so), both from the one body of
// exponent_lanes.h.
//
// Term j goes into strand j mod 4, each strand in ascending j. In the whole blocks of four,
// AVX2 holds the four strands in one vector, SSE2 in two (strands 0 and 1, strands 2 and 3);
// the terms after them (m mod 4 of them) go through an SSE2 pair and then one at a time, the
// same on both paths. Every lane makes the operations of one term in the same order, so both
// paths give the strands the same bits.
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

// The constants of the second pass (exponent.cpp gives their values and reasons), each in
// four copies, a vector for every path.
struct TermConstants {
    double one[strands], two[strands], half[strands], minus_half[strands];
    double half_pi[strands], minus_half_pi[strands];
    double input[strands];  // 1.42 times ur's and ui's relative error
    double near_size[strands], near_floor[strands], far[strands];  // the modulus's formation
    double log[strands], arg[strands], ratio[strands];  // the log's, the argument's, v_j's
};

// What the lanes need of one node: phi, the weights of the terms' sizes |re| + |im| and of
// their slopes' sizes in the bound, and the constants; displacement is the node's own
// rounding (node_exponent), for the bound after the terms.
struct NodeWeights {
    double phi_re, phi_im;
    double size_weight;
    double slope_weight;
    double displacement;
    const TermConstants* constants;
};

// The nodes side by side: one node a lane, each with what NodeWeights holds of it. For laws
// of fewer than four terms, whose terms would leave most of a vector empty: each term goes
// through the lanes at four nodes at once, the lanes' operations those of the term at one
// node (single_term, rest_terms), so that every node's strands have the same bits.
struct NodeLanes {
    double phi_re[strands], phi_im[strands];
    double size_weight[strands], slope_weight[strands];
    double displacement[strands];
    const TermConstants* constants;
};

// The coefficients of the normal term and the point in D, (s^2 c mu - y mu - y_low mu) phi +
// (s mu)^2 phi^2 / 2: the three linear ones apart, so that none is lost in a difference.
struct PointCoefficients {
    double linear[3];
    double quadratic;
};

// The terms j = 0 ... law.m - 1 at one node added into the strands of sums (zero before);
// law.scratch holds the arguments of the elementary functions between the two passes.
void strand_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);
void strand_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);

// The same for the terms' real parts alone, into the strands' re and re_error (the rest of
// sums untouched): the bits of strand_sums's, without the arguments, slopes and bounds.
void strand_real_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);
void strand_real_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);

// The terms j = 4 floor(m/4) ... m - 1 into strands 0 ... m mod 4 - 1, for both paths: in
// SSE2 pairs (exponent_sse2.cpp), the last alone where they are odd (exponent_scalar.cpp,
// term j into strand l).
void rest_terms(const TailLaw& law, const NodeWeights& node, StrandSums& sums);
void single_term(const TailLaw& law, const NodeWeights& node, std::int64_t j, int l,
                 StrandSums& sums);
void rest_real_terms(const TailLaw& law, const NodeWeights& node, StrandSums& sums);

// The m mod 4 terms after the last whole block at the four nodes of nodes: term
// 4 floor(m/4) + r added into strand r of node l, at index l of by_strand[r]'s arrays (each
// holding that node's strand r from the whole blocks, or zero without them), as rest_terms
// adds it for that node alone: SSE2 two nodes a vector, AVX2 four (only where CPUHASAVX2
// says so).
void terms_at_nodes_sse2(const TailLaw& law, const NodeLanes& nodes, StrandSums* by_strand);
void terms_at_nodes_avx2(const TailLaw& law, const NodeLanes& nodes, StrandSums* by_strand);

// D at the four nodes of nodes from their strands, strand r of node l at index l of
// by_strand[r] (r < used = min(m, 4)): the strands combined, the normal term and the point
// added, and the bound, lane by lane the operations node_exponent makes for one node after
// its strands (exponent.cpp); re, im and bound of node l at index l.
void exponents_at_nodes_sse2(const NodeLanes& nodes, const StrandSums* by_strand,
                             std::int64_t used, const PointCoefficients& point, double* re,
                             double* im, double* bound);
void exponents_at_nodes_avx2(const NodeLanes& nodes, const StrandSums* by_strand,
                             std::int64_t used, const PointCoefficients& point, double* re,
                             double* im, double* bound);

// The same for one node, at index 0 (exponent_scalar.cpp): node_exponent's.
void exponent_at_one_node(const NodeLanes& node, const StrandSums* by_strand, std::int64_t used,
                          const PointCoefficients& point, double* re, double* im, double* bound);

// The whole blocks of four alone (strand_sums_* without rest_terms).
void whole_block_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);
void whole_block_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums);
void single_real_term(const TailLaw& law, const NodeWeights& node, std::int64_t j, int l,
                      StrandSums& sums);

}  // namespace gchi2
}  // namespace qfcdf

#endif
