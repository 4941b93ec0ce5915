// The nodes of IMHOFCDF four (SSE2, two vectors of two) or eight (AVX2, two vectors of
// four) at a time, lane = node: for consecutive nodes with the given u, the sine of each node's angle and the
// fourth root of its product,
//
//   w = u + u,  t_j = lambda_j w,  A = sum_j atan(t_j),  B = prod_j (t_j t_j + 1),
//   s = sin(A 0.5 - u x),  rho = B^(1/4),
//
// both sums over ascending j from A = 0 and B = 1, each lane with exactly the operations
// of the kernel's node loop and the kernel's own functions on every lane (kernelmath.h), so
// every lane gives that node's s and rho to the bit. The kernel adds s / ((k - 1/2) rho)
// into its sum node by node, in ascending k.
#ifndef QFCDF_KERNEL_IMHOFNODES_H
#define QFCDF_KERNEL_IMHOFNODES_H

#include <cstdint>

namespace qfcdf {

constexpr std::int32_t imhof_nodes_sse2_width = 4;
constexpr std::int32_t imhof_nodes_avx2_width = 8;

// s[l], rho[l] for l = 0 ... 3 from u[l]; m weights lambda[0 .. m-1], m >= 0.
//
// Two vectors of nodes, independent of each other, side by side: one vector's chain of
// dependent operations (arctangent, angle, sine) is too long for the CPU to overlap it
// with the next call's, so the work of two is interleaved within the call.
void imhof_nodes_sse2(double* s, double* rho, const double* u, const double* lambda,
                      std::int32_t m, double x);

// The same for l = 0 ... 7, with AVX2: only where CPUHASAVX2 says so.
void imhof_nodes_avx2(double* s, double* rho, const double* u, const double* lambda,
                      std::int32_t m, double x);

}  // namespace qfcdf

#endif
