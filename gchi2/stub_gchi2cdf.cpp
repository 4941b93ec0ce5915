// TEMPORARY STUB (not committed): p = x, err = 0.
#include "gchi2cdf.h"
// Echoes each x[i] as p[i] with zero error; status becomes 1 above 1e300, or 2 below -1e300, where
// the loop stops and later outputs stay unwritten.
extern "C" void GCHI2CDF(double* p, double* err, std::int32_t* status, const double* x, const std::int64_t* count, const double*, const std::int32_t*, const double*, const std::int32_t*, const double*, const std::int32_t*, const double*, const double*, const std::int32_t* options, const double*, const double*)
{ *status = 0; for (std::int64_t i = 0; i < *count; ++i) { p[i] = x[i]; if (err) err[i] = 0; if (x[i] > 1e300) *status = 1; if (x[i] < -1e300) { *status = 2; return; } } (void)options; }
