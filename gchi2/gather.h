// The call's terms gathered by weight (gather.cpp), before GCHI2CDF computes anything of the
// law.
#ifndef QFCDF_GCHI2_GATHER_H
#define QFCDF_GCHI2_GATHER_H

#include <cstdint>

namespace qfcdf {
namespace gchi2 {

// The m terms w[j] chi2(2 half_k[j], 2 half_lambda[j]) (w[j] != 0), each taken into the
// last term of its weight kept before it when both sums, of k/2 and of lambda/2, are exact;
// the terms kept stay in their order at the front of the arrays. Returns their count.
// table: scratch of at least 4 m doubles.
std::int64_t gather_equal_weights(double* w, double* half_k, double* half_lambda, std::int64_t m,
                                  double* table);

}  // namespace gchi2
}  // namespace qfcdf

#endif
