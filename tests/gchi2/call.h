// GCHI2CDF on one law, from C++: the law, one call at a point, and its answer.
#ifndef QFCDF_TESTS_GCHI2_CALL_H
#define QFCDF_TESTS_GCHI2_CALL_H

#include <cstdint>
#include <vector>

#include "gchi2cdf.h"

namespace gchi2_test {

// Weights w with their k and lambda, a normal term scaled by s, and a shift by offset; k and
// lambda may each hold a single value that serves every weight.
struct Law {
    std::vector<double> w, k, lambda;
    double s = 0.0;
    double offset = 0.0;
};

// err bounds the error of p, or of log p when options include GCHI2_LOG.
struct Answer {
    double p;
    double err;
    std::int32_t status;
};

inline Answer cdf(const Law& law, double x, std::int32_t options, double reltol = 1e-12,
                  double abstol = 0.0)
{
    Answer a{};
    // Each vector passes its own length, so {1.5} for k beside three weights goes in as kcount 1.
    const std::int64_t count = 1;
    const std::int32_t m = static_cast<std::int32_t>(law.w.size());
    const std::int32_t kcount = static_cast<std::int32_t>(law.k.size());
    const std::int32_t lambdacount = static_cast<std::int32_t>(law.lambda.size());
    GCHI2CDF(&a.p, &a.err, &a.status, &x, &count, law.w.data(), &m, law.k.data(), &kcount,
             law.lambda.data(), &lambdacount, &law.s, &law.offset, &options, &reltol, &abstol);
    return a;
}

}  // namespace gchi2_test

#endif
