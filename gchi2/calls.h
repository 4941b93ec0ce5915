// The gchi2 routines with the caller's work array, for a routine that calls them many times
// in one call of its own (GCHI2INV): the arguments of GCHI2CDF (gchi2cdf.h) and work, an
// array of work_doubles(w, m) doubles, which one call fills and uses as it goes (the kept
// terms at its front, each point's tail laws after them).
#ifndef QFCDF_GCHI2_CALLS_H
#define QFCDF_GCHI2_CALLS_H

#include <cstddef>
#include <cstdint>

namespace qfcdf {
namespace gchi2 {

// Nine doubles a non-zero weight, and one.
inline std::size_t work_doubles(const double* w, const std::int32_t* m)
{
    std::size_t kept = 0;
    for (std::int32_t j = 0; j < *m; ++j) {
        kept += w[j] != 0.0 ? 1 : 0;
    }
    return 9 * kept + 1;
}

// GCHI2CDF on the caller's work array (gchi2cdf.cpp).
void distribution_function(double* p, double* err, std::int32_t* status, const double* x,
                           const std::int64_t* count, const double* w, const std::int32_t* m,
                           const double* k, const std::int32_t* kcount, const double* lambda,
                           const std::int32_t* lambdacount, const double* s,
                           const double* offset, const std::int32_t* options,
                           const double* reltol, const double* abstol, double* work);

}  // namespace gchi2
}  // namespace qfcdf

#endif
