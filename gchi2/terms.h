// The law of one call of GCHI2CDF, GCHI2PDF or GCHI2INV: its kept terms, and the tail law
// (law.h) of that law mirrored and scaled by a power of two.
#ifndef QFCDF_GCHI2_TERMS_H
#define QFCDF_GCHI2_TERMS_H

#include <cstdint>

#include "law.h"

namespace qfcdf {
namespace gchi2 {

// The call's terms: the non-zero weights, their k/2 and lambda/2.
struct Terms {
    std::int64_t m;       // the terms, those of equal weight gathered (gather.h)
    std::int64_t kept;    // the non-zero weights: the arrays' spacing in work
    const double* w;
    const double* half_k;
    const double* half_lambda;
    bool any_positive, any_negative;
    double mean;          // sum_j w_j (k_j + lambda_j)
    double dof;           // sum_j k_j, the degrees of freedom in all
    int weight_exponent;  // the binary exponent of the largest |w_j|
};

// The kept terms, written to the front of work (3 doubles a kept term), those of equal
// weight gathered (gather.h): every routine's, distribution_function's among them, so that
// its call on the same work array leaves them as they are.
Terms keep_terms(double* work, const double* w, const std::int32_t* m, const double* k,
                 const std::int32_t* kcount, const double* lambda,
                 const std::int32_t* lambdacount);

// The next double after the finite x towards +Inf (direction > 0) or -Inf (direction < 0).
double next_double(double x, double direction);

// The binary exponent of the law's largest scale, the largest |w_j| or s (0 for neither), and
// the exponent e by which a point y of the law (0 when not known) is scaled, 2^-e, as
// GCHI2CDF scales it (law.h): from that largest scale, so that neither a weight nor s
// leaves the range (a normal term 2^600 times the weights made K'' overflow).
int scale_exponent(const Terms& terms, double s);
int frame_exponent(const Terms& terms, double s, double y);

// Whose integrand a tail law is for: the distribution function's has a pole at 0, the
// density's none.
enum class Integrand { distribution, density };

// The law sign (Q - offset) 2^-e as a tail law at the scaled point sign (y + y_low) 2^-e, in
// the 6 doubles a term of work (after the terms), with law.left the pole at 0 for the
// distribution function's integrand, and for the density's the nearest negative weight's
// branch point (-Inf without one).
TailLaw frame_law(const Terms& terms, double* work, double sign, int e, double s, double y,
                  double y_low, Integrand integrand);

}  // namespace gchi2
}  // namespace qfcdf

#endif
