// The density of the generalized chi-square law (density.cpp), for GCHI2PDF and GCHI2INV: the
// inversion integral of the distribution function without its factor 1/z, on a hyperbola
// through the saddle point; the mathematics in docs/gchi2pdf.md.
#ifndef QFCDF_GCHI2_DENSITY_H
#define QFCDF_GCHI2_DENSITY_H

#include <cstdint>

#include "law.h"
#include "terms.h"

namespace qfcdf {
namespace gchi2 {

// The density f(y) of a tail law at its point, as log_scale + log(value): value =
// f exp(-log_scale), error a bound on |value - f exp(-log_scale)| (estimate and rounding, as
// for the tail, tail.cpp); slope = f'(y) / f(y), to a few digits, when asked for (0 if not).
// The rule is refined until error <= goal value, or as far as the arithmetic allows.
struct DensityValue {
    double log_scale;
    double value;
    double error;
    double slope;
    std::int64_t nodes;
};

DensityValue density_integral(const TailLaw& law, const Vertex& vertex, double curvature,
                              double goal, bool with_slope, std::int32_t wide);

// The density of the call's law Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset at x, to
// the relative accuracy reltol: f and a bound on |f - F'|, log f and a bound on
// |log f - log F'|, and, when asked for, slope = d log f / dx. f is +Inf where the density
// is infinite (at the offset with s = 0 and fewer than two degrees of freedom in all, or
// with weights of both signs and at most two), NaN where there is none (no weight and
// s = 0) and for a NaN x; slope is 0 where f is 0, +Inf or NaN. work holds work_doubles
// (calls.h) doubles; its terms, at the front, are those of terms.
struct PointDensity {
    double f, f_error;
    double log_f, log_error;
    double slope;
    std::int64_t nodes;
};

PointDensity density_at(const Terms& terms, double* work, double s, double offset, double x,
                        double reltol, bool with_slope, std::int32_t wide);

}  // namespace gchi2
}  // namespace qfcdf

#endif
