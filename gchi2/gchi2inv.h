// GCHI2INV: the quantile of the generalized chi-square law, in either tail, to a relative
// accuracy of its probability, for C and C++ (no MATLAB), with the arguments of GCHI2CDF
// (gchi2cdf.h):
//
//   Q = sum_j w[j] chi2(k_j, lambda_j) + s Z + offset.
//
// The method and its error analysis: docs/gchi2inv.md.
#ifndef QFCDF_GCHI2_GCHI2INV_H
#define QFCDF_GCHI2_GCHI2INV_H

#include <cstdint>

#include "gchi2cdf.h"

// For i = 0 ... *count - 1: x[i] with P(Q <= x[i]) = p[i] (P(Q > x[i]) with GCHI2_UPPER in
// *options; with GCHI2_LOG, p[i] holds log p), and err[i], a bound on |P(x[i]) - p| / p, P the
// exact probability of that tail at x[i]; err may be null, for no bounds. The result meets
// |P(x[i]) - p| <= max(reltol p, abstol) (abstol does not apply with GCHI2_LOG), or else x[i]
// and the next double on one side bracket the exact quantile, where the law is too steep for
// any double to meet the tolerance: x[i] is then the one of the two whose probability is the
// nearer to p in ratio. Otherwise *status is GCHI2_TOLERANCE_UNMET, and err[i] says how far
// the tolerance was met. p = 0 and p = 1 give the ends of the support (err 0): for the lower
// tail, p = 0 gives offset when s = 0 and no weight is negative, else -Inf, and p = 1 gives
// offset when s = 0 and no weight is positive, else +Inf; with GCHI2_UPPER the other way
// round. With no weight and s = 0 (a point mass at offset), every p in [0, 1] gives offset.
// NaN and p outside [0, 1] (log p > 0) give NaN (err NaN). The parameters are checked by the
// caller, as for GCHI2CDF. The work array holds nine doubles a kept term.
extern "C" void GCHI2INV(double* x, double* err, std::int32_t* status,
                         const double* p, const std::int64_t* count,
                         const double* w, const std::int32_t* m,
                         const double* k, const std::int32_t* kcount,
                         const double* lambda, const std::int32_t* lambdacount,
                         const double* s, const double* offset,
                         const std::int32_t* options,
                         const double* reltol, const double* abstol);

#endif
