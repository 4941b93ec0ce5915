// The kernel's midpoint sum evaluated at high precision, with a bound on the error of the
// same sum carried out in binary64.
#ifndef QFCDF_TESTS_KERNEL_NODE_SUM_REFERENCE_H
#define QFCDF_TESTS_KERNEL_NODE_SUM_REFERENCE_H

#include <cstdint>
#include <vector>

namespace qfcdf_test {

struct NodeSum {
    double p;          // 1/2 - S / pi, S evaluated exactly at the binary64 nodes, rounded once
    double tolerance;  // bound on |kernel - p| from the rounding of the kernel's operations
};

// The nodes are the binary64 sequence u_1 = h * 0.5, u_{k+1} = u_k + h, because that
// sequence is part of the definition of the sum; everything else is exact.
NodeSum node_sum_reference(double x, const std::vector<double>& weights, double h,
                           std::int32_t n);

}  // namespace qfcdf_test

#endif
