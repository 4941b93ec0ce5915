// The exponent's lanes with AVX2, for CPUs that have it (CPUHASAVX2): four terms a vector, the
// four strands in one (exponent.h), from the body of exponent_lanes.h. The routines have the
// target attribute; FMA is never enabled, and the stack is kept free of aligned 256-bit
// accesses as lanes_avx2.h says: the lanes that did not pass go through memory in unaligned
// moves. On 32-bit x86, whose eight vector registers would not hold the strands without
// spilling, the path is the SSE2 one, which gives the same bits.
#include <immintrin.h>

#include <cstdint>

#include "common/binary64.h"
#include "exponent.h"

#if !defined(__i386__)
#include "arctangent/arctangent_avx2.h"
#include "common/lanes_avx2.h"
#include "elementary.h"
#include "logarithm/logarithm_avx2.h"

namespace qfcdf {
namespace gchi2 {
namespace {

#define QFCDF_LANES QFCDF_AVX2 __attribute__((always_inline))

using namespace avx2::packed;

QFCDF_LANES inline V arctangents(V t, int& passed) { return {avx2::arctangent_quad(t.x, passed)}; }
QFCDF_LANES inline V logarithms(V x, int& passed) { return {avx2::logarithm_quad(x.x, passed)}; }

// The lanes of y[0 .. 3] that did not pass, redone by the scalar routine from x[0 .. 3]. Out
// of line: it is rare, and the loops keep their registers.
__attribute__((noinline)) void redo_lanes(double* y, const double* x, int passed,
                                          void (*routine)(double*, const double*))
{
    for (int l = 0; l < lanes; ++l) {
        if ((passed & (1 << l)) == 0) {
            routine(y + l, x + l);
        }
    }
}

QFCDF_LANES inline V redo(V y, V x, int passed, void (*routine)(double*, const double*))
{
    double results[lanes], arguments[lanes];
    _mm256_storeu_pd(results, y.x);
    _mm256_storeu_pd(arguments, x.x);
    redo_lanes(results, arguments, passed, routine);
    return {_mm256_loadu_pd(results)};
}

#include "exponent_lanes.h"

#undef QFCDF_LANES

}  // namespace

QFCDF_AVX2 void strand_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    whole_blocks(law, node, sums);
    rest_terms(law, node, sums);
}

QFCDF_AVX2 void whole_block_sums_avx2(const TailLaw& law, const NodeWeights& node,
                                      StrandSums& sums)
{
    whole_blocks(law, node, sums);
}

QFCDF_AVX2 void strand_real_sums_avx2(const TailLaw& law, const NodeWeights& node,
                                      StrandSums& sums)
{
    whole_real_blocks(law, node, sums);
    rest_real_terms(law, node, sums);
}

QFCDF_AVX2 void terms_at_nodes_avx2(const TailLaw& law, const NodeLanes& nodes,
                                    StrandSums* by_strand)
{
    terms_at_node_lanes(law, nodes, by_strand, 0);
}

QFCDF_AVX2 void exponents_at_nodes_avx2(const NodeLanes& nodes, const StrandSums* by_strand,
                                        std::int64_t used, const PointCoefficients& point,
                                        double* re, double* im, double* bound)
{
    exponents_at_node_lanes(nodes, by_strand, used, point, re, im, bound, 0);
}

}  // namespace gchi2
}  // namespace qfcdf

#else

namespace qfcdf {
namespace gchi2 {

void strand_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    strand_sums_sse2(law, node, sums);
}

void whole_block_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    whole_block_sums_sse2(law, node, sums);
}

void strand_real_sums_avx2(const TailLaw& law, const NodeWeights& node, StrandSums& sums)
{
    strand_real_sums_sse2(law, node, sums);
}

void terms_at_nodes_avx2(const TailLaw& law, const NodeLanes& nodes, StrandSums* by_strand)
{
    terms_at_nodes_sse2(law, nodes, by_strand);
}

void exponents_at_nodes_avx2(const NodeLanes& nodes, const StrandSums* by_strand,
                             std::int64_t used, const PointCoefficients& point, double* re,
                             double* im, double* bound)
{
    exponents_at_nodes_sse2(nodes, by_strand, used, point, re, im, bound);
}

}  // namespace gchi2
}  // namespace qfcdf

#endif
