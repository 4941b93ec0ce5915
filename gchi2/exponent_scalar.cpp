// One term of the exponent (exponent.h) on its own, for the odd one after the last whole
// block of four, from the body of exponent_lanes.h with one lane: the operations of a lane of
// SSE2 or AVX2, the same on both paths. ARCTANGENT and LOGARITHM give the bits of their lanes.
#include <cmath>
#include <cstdint>

#include "common/binary64.h"
#include "elementary.h"
#include "exponent.h"

namespace qfcdf {
namespace gchi2 {
namespace {

#define QFCDF_LANES __attribute__((always_inline))

constexpr int lanes = 1;
constexpr int all_passed = 1;

// A mask is 1.0 (true) or 0.0 (false).
struct V {
    double x;
};

QFCDF_LANES inline V operator+(V a, V b) { return {a.x + b.x}; }
QFCDF_LANES inline V operator-(V a, V b) { return {a.x - b.x}; }
QFCDF_LANES inline V operator*(V a, V b) { return {a.x * b.x}; }
QFCDF_LANES inline V operator/(V a, V b) { return {a.x / b.x}; }
QFCDF_LANES inline V operator-(V a) { return {-a.x}; }
QFCDF_LANES inline V broadcast(double x) { return {x}; }
QFCDF_LANES inline V load(const double* p) { return {*p}; }
QFCDF_LANES inline void store(double* p, V a) { *p = a.x; }
QFCDF_LANES inline V magnitude(V a) { return {std::fabs(a.x)}; }
QFCDF_LANES inline V less_equal(V a, V b) { return {a.x <= b.x ? 1.0 : 0.0}; }
QFCDF_LANES inline V greater_equal(V a, V b) { return {a.x >= b.x ? 1.0 : 0.0}; }
QFCDF_LANES inline V greater(V a, V b) { return {a.x > b.x ? 1.0 : 0.0}; }
QFCDF_LANES inline V both(V a, V b) { return {a.x != 0.0 && b.x != 0.0 ? 1.0 : 0.0}; }
QFCDF_LANES inline V select(V mask, V yes, V no) { return mask.x != 0.0 ? yes : no; }

QFCDF_LANES inline V arctangents(V t, int& passed)
{
    V y;
    ARCTANGENT(&y.x, &t.x);
    passed = all_passed;
    return y;
}

QFCDF_LANES inline V logarithms(V x, int& passed)
{
    V y;
    LOGARITHM(&y.x, &x.x);
    passed = all_passed;
    return y;
}

// Never called: the one lane always passes.
QFCDF_LANES inline V redo(V y, V, int, void (*)(double*, const double*))
{
    return y;
}

#include "exponent_lanes.h"

#undef QFCDF_LANES

}  // namespace

void single_term(const TailLaw& law, const NodeWeights& node, std::int64_t j, int l,
                 StrandSums& sums)
{
    const V u = load(law.u + j);
    V ratio, square;
    term_arguments(u, broadcast(node.phi_re), broadcast(node.phi_im), ratio, square);
    add_terms(u, load(law.v + j), load(law.half_k + j), arctangents_of(ratio),
              logarithms_of(square), node, sums, l);
}

void exponent_at_one_node(const NodeLanes& node, const StrandSums* by_strand, std::int64_t used,
                          const PointCoefficients& point, double* re, double* im, double* bound)
{
    exponents_at_node_lanes(node, by_strand, used, point, re, im, bound, 0);
}

void single_real_term(const TailLaw& law, const NodeWeights& node, std::int64_t j, int l,
                      StrandSums& sums)
{
    const V u = load(law.u + j);
    add_real_terms(u, load(law.v + j), load(law.half_k + j),
                   logarithms_of(term_square(u, broadcast(node.phi_re), broadcast(node.phi_im))),
                   node, sums, l);
}

}  // namespace gchi2
}  // namespace qfcdf
