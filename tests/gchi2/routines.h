// GCHI2PDF and GCHI2INV on one law of problems.h, from C++: one call at a point, and its answer;
// and the distance of a double from a decimal in MPFR.
#ifndef QFCDF_TESTS_GCHI2_ROUTINES_H
#define QFCDF_TESTS_GCHI2_ROUTINES_H

#include <mpfr.h>

#include <cstdint>
#include <string>

#include "gchi2cdf.h"
#include "gchi2inv.h"
#include "gchi2pdf.h"
#include "problems.h"

namespace gchi2_routines {

struct Answer {
    double value;
    double err;
    std::int32_t status;
};

using Routine = void (*)(double*, double*, std::int32_t*, const double*, const std::int64_t*,
                         const double*, const std::int32_t*, const double*, const std::int32_t*,
                         const double*, const std::int32_t*, const double*, const double*,
                         const std::int32_t*, const double*, const double*);

inline Answer call(Routine routine, const gchi2refs::Problem& law, double at,
                   std::int32_t options, double reltol = 1e-12, double abstol = 0.0)
{
    Answer a{};
    const std::int64_t count = 1;
    const std::int32_t m = static_cast<std::int32_t>(law.w.size());
    const std::int32_t kcount = static_cast<std::int32_t>(law.k.size());
    const std::int32_t lambdacount = static_cast<std::int32_t>(law.lambda.size());
    routine(&a.value, &a.err, &a.status, &at, &count, law.w.data(), &m, law.k.data(), &kcount,
            law.lambda.data(), &lambdacount, &law.s, &law.offset, &options, &reltol, &abstol);
    return a;
}

inline Answer cdf(const gchi2refs::Problem& law, double x, std::int32_t options)
{
    return call(GCHI2CDF, law, x, options);
}

inline Answer pdf(const gchi2refs::Problem& law, double x, std::int32_t options)
{
    return call(GCHI2PDF, law, x, options);
}

inline Answer inv(const gchi2refs::Problem& law, double p, std::int32_t options)
{
    return call(GCHI2INV, law, p, options);
}

// |a - b| for the double a and the decimal b (or exp of b), in MPFR at 200 bits, rounded up.
inline double difference(double a, const std::string& b, bool exponentiate)
{
    mpfr_t r, d;
    mpfr_inits2(200, r, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(r, b.c_str(), 10, MPFR_RNDN);
    if (exponentiate) {
        mpfr_exp(r, r, MPFR_RNDN);
    }
    mpfr_set_d(d, a, MPFR_RNDN);
    mpfr_sub(d, d, r, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    const double result = mpfr_get_d(d, MPFR_RNDU);
    mpfr_clears(r, d, static_cast<mpfr_ptr>(nullptr));
    return result;
}

}  // namespace gchi2_routines

#endif
