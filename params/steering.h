// Approximate logarithm and exponential that steer the search of QFCDFPARAMS (its Newton
// and secant steps, its guesses), never a bound: an error here moves the h and n the
// search tries, while every bound at them is evaluated with math/'s functions or with
// proven inequalities. Both are IEEE arithmetic on the bits of the argument, so that the
// search takes the same steps in every build.
#ifndef QFCDF_PARAMS_STEERING_H
#define QFCDF_PARAMS_STEERING_H

#include <cstdint>
#include <cstring>
#include <limits>

namespace qfcdf_params {

// ln x for x > 0, within 1.5e-6 of it: x = 2^E f with f in [sqrt(1/2), sqrt(2)),
// ln f = 2 atanh(u) with u = (f - 1) / (f + 1), |u| <= 0.172, and
// atanh(u) = u + u^3/3 + u^5/5 + u^7/7 + ... cut after u^5 (twice the rest is below 1.3e-6).
// x = +Inf gives 710; x <= 0, NaN and subnormals -745.
inline double rough_log(double x)
{
    if (!(x >= 0x1p-1022)) {
        return -745.0;
    }
    if (!(x <= 1.7976931348623157e308)) {
        return 710.0;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u;  // f in [1, 2)
    double f;
    std::memcpy(&f, &bits, sizeof f);
    if (f > 1.4142135623730951) {
        f = 0.5 * f;
        exponent = exponent + 1;
    }
    const double u = (f - 1.0) / (f + 1.0);
    const double u2 = u * u;
    return exponent * 0.6931471805599453 + 2.0 * u * (1.0 + u2 * (1.0 / 3.0 + u2 * 0.2));
}

// e^y, within 1e-8 relative for -708 < y < 709, 0 below and +Inf above (and for NaN, 0):
// y = k ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor polynomial of degree 7 (the rest
// is below 6e-9), times 2^k.
inline double rough_exp(double y)
{
    if (!(y > -708.0)) {
        return 0.0;
    }
    if (!(y < 709.0)) {
        return std::numeric_limits<double>::infinity();
    }
    // k, the nearest whole number to y / ln 2.
    const double nearest = y * 1.4426950408889634 + (y < 0.0 ? -0.5 : 0.5);
    const double k = static_cast<double>(static_cast<std::int64_t>(nearest));
    const double r = y - k * 0.6931471805599453;
    const double p =
        1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0
        + r * (1.0 / 720.0 + r * (1.0 / 5040.0)))))));
    const std::uint64_t scale_bits =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023) << 52;  // 2^k
    double scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return p * scale;
}

}  // namespace qfcdf_params

#endif
