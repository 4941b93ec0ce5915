// The quantile's starting point and the Chernoff end of its bracket (start.cpp), for GCHI2INV.
#ifndef QFCDF_GCHI2_START_H
#define QFCDF_GCHI2_START_H

#include "terms.h"

namespace qfcdf {
namespace gchi2 {

// The x where the Lugannani-Rice approximation of P(Q > x) (upper) or P(Q <= x) equals q,
// given as log_q, 0 < q <= 1/2. skewness is the law's kappa_3 / kappa_2^(3/2).
double saddle_point_start(const Terms& terms, double* work, double s, double offset, bool upper,
                          double log_q, double skewness);

// An x with P(Q > x) < q (upper) or P(Q <= x) < q, proven by Chernoff's bound
// P(Q > x) <= exp(K(c) - c (x - offset)) at one c > 0 (its rounding included), near the
// smallest such x: +Inf (upper) or -Inf when none is found.
double chernoff_end(const Terms& terms, double* work, double s, double offset, bool upper,
                    double log_q);

// The law's standard deviation sqrt(kappa_2) and skewness kappa_3 / kappa_2^(3/2) (both 0 for
// a law of no spread).
struct Moments {
    double spread;
    double skewness;
};

Moments moments_of(const Terms& terms, double s);

}  // namespace gchi2
}  // namespace qfcdf

#endif
