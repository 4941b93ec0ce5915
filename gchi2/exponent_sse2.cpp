// The exponent's lanes with SSE2, the x86 baseline: two terms a vector, the four strands in
// two vectors (exponent.h), from the body of exponent_lanes.h; and the terms after the last
// whole block of four, for both paths.
#include <emmintrin.h>

#include <cstdint>

#include "arctangent/arctangent_sse2.h"
#include "common/binary64.h"
#include "common/lanes_sse2.h"
#include "elementary.h"
#include "exponent.h"
#include "logarithm/logarithm_sse2.h"

namespace qfcdf {
namespace gchi2 {
namespace {

#define QFCDF_LANES __attribute__((always_inline))

using namespace sse2::packed;

QFCDF_LANES inline V arctangents(V t, int& passed) { return {sse2::arctangent_pair(t.x, passed)}; }
QFCDF_LANES inline V logarithms(V x, int& passed) { return {sse2::logarithm_pair(x.x, passed)}; }

// The lanes of y that did not pass, redone by the scalar routine from x. Out of line: it is
// rare, and the loops keep their registers.
__attribute__((noinline)) V redo(V y, V x, int passed, void (*routine)(double*, const double*))
{
    double results[lanes], arguments[lanes];
    _mm_storeu_pd(results, y.x);
    _mm_storeu_pd(arguments, x.x);
    for (int l = 0; l < lanes; ++l) {
        if ((passed & (1 << l)) == 0) {
            routine(results + l, arguments + l);
        }
    }
    return {_mm_loadu_pd(results)};
}

#include "exponent_lanes.h"

#undef QFCDF_LANES

}  // namespace

void strand_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    whole_blocks(law, node, sums);
    rest_terms(law, node, sums);
}

void whole_block_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    whole_blocks(law, node, sums);
}

// The rest's first two terms as a pair, into strands 0 and 1; the third or the only one
// alone.
void rest_terms(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    const std::int64_t whole = law.m - law.m % strands;
    std::int64_t j = whole;
    if (j + 2 <= law.m) {
        const V u = load(law.u + j);
        V ratio, square;
        term_arguments(u, broadcast(node.phi_re), broadcast(node.phi_im), ratio, square);
        add_terms(u, load(law.v + j), load(law.half_k + j), arctangents_of(ratio),
                  logarithms_of(square), node, sums, 0);
        j += 2;
    }
    if (j < law.m) {
        single_term(law, node, j, static_cast<int>(j - whole), sums);
    }
}

// Nodes 0 and 1, then 2 and 3 (their values moved to the front of a copy).
void terms_at_nodes_sse2(const TailLaw& law, const NodeLanes& nodes, StrandSums* by_strand)
{
    terms_at_node_lanes(law, nodes, by_strand, 0);
    NodeLanes upper = nodes;
    for (int l = 0; l < 2; ++l) {
        upper.phi_re[l] = nodes.phi_re[l + 2];
        upper.phi_im[l] = nodes.phi_im[l + 2];
        upper.size_weight[l] = nodes.size_weight[l + 2];
        upper.slope_weight[l] = nodes.slope_weight[l + 2];
    }
    terms_at_node_lanes(law, upper, by_strand, 2);
}

void exponents_at_nodes_sse2(const NodeLanes& nodes, const StrandSums* by_strand,
                             std::int64_t used, const PointCoefficients& point, double* re,
                             double* im, double* bound)
{
    exponents_at_node_lanes(nodes, by_strand, used, point, re, im, bound, 0);
    exponents_at_node_lanes(nodes, by_strand, used, point, re, im, bound, 2);
}

void strand_real_sums_sse2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    whole_real_blocks(law, node, sums);
    rest_real_terms(law, node, sums);
}

// rest_terms's real parts alone.
void rest_real_terms(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    const std::int64_t whole = law.m - law.m % strands;
    std::int64_t j = whole;
    if (j + 2 <= law.m) {
        const V u = load(law.u + j);
        add_real_terms(u, load(law.v + j), load(law.half_k + j),
                       logarithms_of(term_square(u, broadcast(node.phi_re),
                                                 broadcast(node.phi_im))),
                       node, sums, 0);
        j += 2;
    }
    if (j < law.m) {
        single_real_term(law, node, j, static_cast<int>(j - whole), sums);
    }
}

}  // namespace gchi2
}  // namespace qfcdf
