// GCHI2CDF: the distribution function of the generalized chi-square law, in either tail,
// to a relative accuracy, for C and C++ (no MATLAB):
//
//   Q = sum_j w[j] chi2(k_j, lambda_j) + s Z + offset,
//
// independent non-central chi-square variables with k_j > 0 degrees of freedom and
// non-centrality lambda_j >= 0, Z standard normal, s >= 0. Every argument by address.
// The method and its error analysis: docs/gchi2cdf.md.
#ifndef QFCDF_GCHI2_GCHI2CDF_H
#define QFCDF_GCHI2_GCHI2CDF_H

#include <cstdint>

// Options, added together into *options.
constexpr std::int32_t GCHI2_UPPER = 1;      // P(Q > x) rather than P(Q <= x)
constexpr std::int32_t GCHI2_LOG = 2;        // log P rather than P

// The largest k_j or lambda_j taken: the exponent's exact products (Dekker's, which split
// their factors) need factors below 2^996, and 1e280 (about 2^930) leaves room for the
// factors they meet.
constexpr double GCHI2_PARAMETER_MOST = 1e280;

// Status, written to *status.
constexpr std::int32_t GCHI2_OK = 0;              // every tolerance met
constexpr std::int32_t GCHI2_TOLERANCE_UNMET = 1; // at least one p[i] misses it; err[i] says by how much
constexpr std::int32_t GCHI2_NO_MEMORY = 2;       // no work array: nothing written to p or err

// For i = 0 ... *count - 1: p[i] = P(Q <= x[i]) (or the option's form of it) and err[i], a
// bound on |p[i] - P| (on |log p - log P| with GCHI2_LOG: its rounding parts proven, its
// quadrature parts estimated, docs/gchi2cdf.md); err may be null, for no bounds.
//   w: *m weights (zero weights are dropped);
//   k: *kcount degrees of freedom, kcount = 1 (the same for every term) or *m;
//   lambda: *lambdacount non-centralities, 1 or *m;
//   s, offset: the normal term's scale and the offset;
//   reltol, abstol: the result meets |p - P| <= max(reltol P, abstol) (with GCHI2_LOG,
//   |log p - log P| <= reltol max(1, |log P|)).
// The caller checks the parameters (finite; 0 < k <= GCHI2_PARAMETER_MOST, 0 <= lambda <=
// GCHI2_PARAMETER_MOST, s >= 0; tolerances in range); NaN in x gives NaN in p (and in err), x = -Inf and +Inf give the ends (err 0).
// The work array holds nine doubles a kept term.
extern "C" void GCHI2CDF(double* p, double* err, std::int32_t* status,
                         const double* x, const std::int64_t* count,
                         const double* w, const std::int32_t* m,
                         const double* k, const std::int32_t* kcount,
                         const double* lambda, const std::int32_t* lambdacount,
                         const double* s, const double* offset,
                         const std::int32_t* options,
                         const double* reltol, const double* abstol);

#endif
