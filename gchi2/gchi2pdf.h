// GCHI2PDF: the density of the generalized chi-square law to a relative accuracy, for C and
// C++ (no MATLAB), with the arguments of GCHI2CDF (gchi2cdf.h):
//
//   Q = sum_j w[j] chi2(k_j, lambda_j) + s Z + offset.
//
// The method and its error analysis: docs/gchi2pdf.md.
#ifndef QFCDF_GCHI2_GCHI2PDF_H
#define QFCDF_GCHI2_GCHI2PDF_H

#include <cstdint>

#include "gchi2cdf.h"

// For i = 0 ... *count - 1: f[i], the density of Q at x[i] (log f with GCHI2_LOG in
// *options; GCHI2_UPPER is ignored), and err[i], a bound on |f[i] - f| (on |log f[i] - log f|
// with GCHI2_LOG); err may be null, for no bounds. The parameters, the tolerances and the
// status are those of GCHI2CDF: the result meets |f[i] - f| <= max(reltol f, abstol) (with
// GCHI2_LOG, |log f[i] - log f| <= reltol max(1, |log f|)). NaN in x gives NaN, x = -Inf
// and +Inf give 0 (err 0). Where the density is infinite, f[i] = +Inf (err 0): at x =
// offset when s = 0 and the degrees of freedom add up to less than 2 (or to at most 2 with
// weights of both signs). With one sign, s = 0 and exactly 2 degrees of freedom, the value
// at x = offset is the limit from inside the support. With no weight and s = 0 (a point
// mass), there is no density: f[i] = NaN (err NaN) for every x. The work array holds nine
// doubles a kept term.
extern "C" void GCHI2PDF(double* f, double* err, std::int32_t* status,
                         const double* x, const std::int64_t* count,
                         const double* w, const std::int32_t* m,
                         const double* k, const std::int32_t* kcount,
                         const double* lambda, const std::int32_t* lambdacount,
                         const double* s, const double* offset,
                         const std::int32_t* options,
                         const double* reltol, const double* abstol);

#endif
