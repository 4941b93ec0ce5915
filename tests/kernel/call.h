// Calling IMHOFCDF from the tests.
#ifndef QFCDF_TESTS_KERNEL_CALL_H
#define QFCDF_TESTS_KERNEL_CALL_H

#include "imhofcdf.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qfcdf_test {

// IMHOFCDF with the weights copied into a heap block of exactly m doubles (none at all when
// m = 0), so that a read past the last weight is caught by the sanitizer build, and with m
// given separately so that negative counts can be passed.
inline double imhof(double x, const std::vector<double>& weights, double h, std::int32_t n,
                    std::int32_t m)
{
    std::unique_ptr<double[]> block;
    if (!weights.empty()) {
        block.reset(new double[weights.size()]);
        std::memcpy(block.get(), weights.data(), weights.size() * sizeof(double));
    }
    double p = -1.0;
    IMHOFCDF(&p, &x, block.get(), &h, &n, &m);
    return p;
}

inline double imhof(double x, const std::vector<double>& weights, double h, std::int32_t n)
{
    return imhof(x, weights, h, n, static_cast<std::int32_t>(weights.size()));
}

// The bits of a double, for comparisons that must be exact (and treat NaN as a value).
inline std::uint64_t bits(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

}  // namespace qfcdf_test

#endif
