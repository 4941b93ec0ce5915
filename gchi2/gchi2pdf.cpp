#include "gchi2pdf.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "calls.h"
#include "density.h"
#include "elementary.h"
#include "terms.h"

// The kept terms go to the front of the work array (3m doubles), each point's tail law after
// them (6m). The tolerance is judged as GCHI2CDF judges it, with f - err (|log f| - err) for
// the unknown exact value.
extern "C" void GCHI2PDF(double* f, double* err, std::int32_t* status,
                         const double* x, const std::int64_t* count,
                         const double* w, const std::int32_t* m,
                         const double* k, const std::int32_t* kcount,
                         const double* lambda, const std::int32_t* lambdacount,
                         const double* s, const double* offset,
                         const std::int32_t* options,
                         const double* reltol, const double* abstol)
{
    using namespace qfcdf::gchi2;
    double* const work = static_cast<double*>(std::malloc(work_doubles(w, m) * sizeof(double)));
    if (work == nullptr) {
        *status = GCHI2_NO_MEMORY;
        return;
    }
    const Terms terms = keep_terms(work, w, m, k, kcount, lambda, lambdacount);
    std::int32_t wide = 0;
    if (terms.m >= 4) {
        CPUHASAVX2(&wide);
    }
    const bool log_form = (*options & GCHI2_LOG) != 0;
    bool all_met = true;
    for (std::int64_t n = 0; n < *count; ++n) {
        const PointDensity d = density_at(terms, work, *s, *offset, x[n], *reltol, false, wide);
        double bound;
        bool met;
        if (log_form) {
            f[n] = d.log_f;
            bound = d.log_error;
            const double size = std::fabs(d.log_f) - d.log_error;
            met = d.log_error <= *reltol * (size > 1.0 ? size : 1.0);
        } else {
            f[n] = d.f;
            bound = d.f_error;
            met = d.f_error <= *reltol * (d.f - d.f_error) || d.f_error <= *abstol;
        }
        if (d.f != d.f && d.f_error != d.f_error) {
            met = true;  // no density (a point mass), or a NaN x: NaN, as documented
        }
        if (err != nullptr) {
            err[n] = bound;
        }
        all_met = all_met && met;
    }
    *status = all_met ? GCHI2_OK : GCHI2_TOLERANCE_UNMET;
    std::free(work);
}
