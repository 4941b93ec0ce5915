// The kernel's midpoint sum in exact arithmetic (MPFR) at the same h and n: what the
// kernel's p would be without rounding, so that p_kernel - exact_sum is the rounding error
// that the bound R of QFCDFPARAMS covers.
#ifndef QFCDF_TESTS_PARAMS_EXACT_SUM_H
#define QFCDF_TESTS_PARAMS_EXACT_SUM_H

#include <cstdint>
#include <vector>

namespace qfcdf_test {

// |p - (1/2 - S/pi)| for the kernel's answer p at x, lambda, h (with at most 21 significant
// bits, so that the kernel's nodes u_k = (2k - 1) h / 2 are exact) and n nodes, with
//   S = sum_{k=1..n} sin(theta(v_k)) / ((k - 1/2) rho(v_k)),  v_k = 2h(k - 1/2),
// theta and rho as Imhof has them and pi itself, all in 160-bit MPFR. Equal weights are
// taken together (m atan(l v), (1 + l^2 v^2)^m), which changes nothing but the time.
double rounding_error(double p, double x, const std::vector<double>& lambda, double h,
                      std::int32_t n);

}  // namespace qfcdf_test

#endif
