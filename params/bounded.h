// Computed values moved to the side of the bound they stand for.
//
// With e = 2^-53, a value computed in k operations that each round with a relative error
// of at most e, on operands of one sign, lies within ((1 + e)^k - 1) |value| of the exact
// value; moved by a factor 1 +- 2k e, itself rounded, it is beyond the exact value on the
// side asked for (for k e below 2^-20, which every use here keeps).
#ifndef QFCDF_PARAMS_BOUNDED_H
#define QFCDF_PARAMS_BOUNDED_H

#include "doubles.h"

namespace qfcdf_params {

// The relative error of the results of the elementary functions the rule calls (LOGARITHM,
// LOGARITHM1P, EXPONENTIAL and SINE of math/), with room: they are within 0.51 ulp, this is
// 16 units of 2^-53.
constexpr double elementary_error = 0x1p-49;

// An upper bound on the exact value of a value computed in k roundings (infinities stay).
inline double upper(double value, double k)
{
    return value * (value < 0.0 ? 1.0 - k * 0x1p-52 : 1.0 + k * 0x1p-52);
}

// A lower bound on the exact value of a value computed in k roundings (infinities stay).
inline double lower(double value, double k)
{
    return value * (value < 0.0 ? 1.0 + k * 0x1p-52 : 1.0 - k * 0x1p-52);
}

// An upper bound on ln y for 1 <= y < 2^1023 without a call: y = 2^E (1 + f), 0 <= f < 1, and
// ln(1 + f) <= f (6 + f) / (6 + 4f) (the difference of the two sides has the derivative
// 4 f^3 / ((1 + f)(6 + 4f)^2) and vanishes at 0); at most 0.007 above ln y.
inline double log_above(double y)
{
    const int exponent = binary_exponent(y);
    const double fraction = y * power_of_two(-exponent) - 1.0;  // exact
    const double tail = fraction * (6.0 + fraction) / (6.0 + 4.0 * fraction);
    return upper(exponent * 0.6931471805599454 + tail, 4.0);  // ln 2 rounded up
}

// A lower bound on ln y for a positive normal y, without a call, at most 0.0037 below ln y:
// y = 2^E f with f in [sqrt(1/2), sqrt(2)); for f >= 1, ln f >= 2g / (2 + g) with g = f - 1
// (the difference of the two sides has the derivative g^2 / ((1 + g)(2 + g)^2) and vanishes
// at 0); for f < 1, ln f = -ln(1 + g) with g = 1/f - 1, and ln(1 + g) <= g (6 + g) / (6 + 4g)
// (as in log_above). E ln 2 takes ln 2 rounded toward the bound's side.
inline double log_below(double y)
{
    int exponent = binary_exponent(y);
    double f = y * power_of_two(-exponent);  // exact, in [1, 2)
    if (f > 1.4142135623730951) {
        f = 0.5 * f;
        exponent = exponent + 1;
    }
    double tail;
    if (f >= 1.0) {
        const double g = f - 1.0;  // exact
        tail = lower(2.0 * g / (2.0 + g), 3.0);
    } else {
        const double g = upper(1.0 / f - 1.0, 2.0);
        tail = -upper(g * (6.0 + g) / (6.0 + 4.0 * g), 4.0);
    }
    const double ln2 = exponent >= 0 ? 0.6931471805599453 : 0.6931471805599454;
    return lower(exponent * ln2 + tail, 2.0);
}

// The smaller and the larger of two numbers, neither of them NaN (inline: the C library's
// fmin and fmax are calls).
inline double smaller(double a, double b)
{
    return b < a ? b : a;
}

inline double larger(double a, double b)
{
    return b > a ? b : a;
}

}  // namespace qfcdf_params

#endif
