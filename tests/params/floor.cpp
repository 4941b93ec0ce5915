/*
 * Gets the floor from the rule's own refusal, feeds it back as tol to obtain h and N, then
 * measures the kernel's error there beside the rounding bound; an early return leaves the later
 * fields NaN.
 */
#include "floor.h"

#include <cmath>
#include <limits>

#include "bounds.h"
#include "exact_sum.h"
#include "imhofcdf.h"
#include "qfcdfparams.h"
#include "weights.h"

namespace qfcdf_test {

Floor measure_floor(double x, const std::vector<double>& lambda)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Floor f = {nan, nan, nan, nan, nan, nan};
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double h, N, bound;
    // This value only lets the loop start; an accepted tol does not end the loop either, only a
    // named floor does.
    std::int32_t status = QFCDFPARAMS_TOO_MANY_NODES;
    for (double tol = 1e-17; tol < 0.1 && status != QFCDFPARAMS_TOL_TOO_SMALL; tol *= 10.0) {
        QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda.data(), &m, &tol);
    }
    if (status != QFCDFPARAMS_TOL_TOO_SMALL) {
        return f;
    }
    // On this refusal bound carries the smallest acceptable tol, not an error bound.
    f.floor = bound;
    QFCDFPARAMS(&f.h, &f.N, &f.bound, &status, &x, lambda.data(), &m, &f.floor);
    if (status != QFCDFPARAMS_OK) {
        return f;
    }
    const std::int32_t n = static_cast<std::int32_t>(f.N) + 1;
    qfcdf_params::Weights w;
    qfcdf_params::summarize(&w, x, lambda.data(), m);
    // f.h is in the units of x, while the bound functions take the step multiplied by w.scale.
    f.rounding = qfcdf_params::rounding(w, f.h * w.scale, static_cast<double>(n));
    double p = nan;
    IMHOFCDF(&p, &x, lambda.data(), &f.h, &n, &m);
    f.measured = rounding_error(p, x, lambda, f.h, n);
    return f;
}

}  // namespace qfcdf_test
