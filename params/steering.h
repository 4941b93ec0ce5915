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

// The tables of the two: 1/c_i and ln c_i for c_i = 1 + (i + 1/2)/32, the centres of the 32
// parts of [1, 2), and 2^(j/32), each within a unit in its last place (binary64 arithmetic
// made them; an error of a few units would only move the search).
constexpr double log_centre_inverse[32] = {
    0x1.f81f81f81f820p-1, 0x1.e9131abf0b767p-1, 0x1.dae6076b981dbp-1,
    0x1.cd85689039b0bp-1, 0x1.c0e070381c0e0p-1, 0x1.b4e81b4e81b4fp-1,
    0x1.a98ef606a63bep-1, 0x1.9ec8e951033d9p-1, 0x1.948b0fcd6e9e0p-1,
    0x1.8acb90f6bf3aap-1, 0x1.8181818181818p-1, 0x1.78a4c8178a4c8p-1,
    0x1.702e05c0b8170p-1, 0x1.6816816816817p-1, 0x1.6058160581606p-1,
    0x1.58ed2308158edp-1, 0x1.51d07eae2f815p-1, 0x1.4afd6a052bf5bp-1,
    0x1.446f86562d9fbp-1, 0x1.3e22cbce4a902p-1, 0x1.3813813813814p-1,
    0x1.323e34a2b10bfp-1, 0x1.2c9fb4d812ca0p-1, 0x1.27350b8812735p-1,
    0x1.21fb78121fb78p-1, 0x1.1cf06ada2811dp-1, 0x1.1811811811812p-1,
    0x1.135c81135c811p-1, 0x1.0ecf56be69c90p-1, 0x1.0a6810a6810a7p-1,
    0x1.0624dd2f1a9fcp-1, 0x1.0204081020408p-1,
};
constexpr double log_centre[32] = {
    0x1.fc0a8b0fc03c4p-7, 0x1.77458f632dcffp-5, 0x1.341d7961bd1d0p-4,
    0x1.a926d3a4ad562p-4, 0x1.0d77e7cd08e5bp-3, 0x1.44d2b6ccb7d1cp-3,
    0x1.7ab890210d907p-3, 0x1.af3c94e80bff3p-3, 0x1.e27076e2af2e8p-3,
    0x1.0a324e27390e2p-2, 0x1.22941fbcf7966p-2, 0x1.3a64c556945eap-2,
    0x1.51aad872df82ep-2, 0x1.686c81e9b14adp-2, 0x1.7eaf83b82afc2p-2,
    0x1.947941c2116fbp-2, 0x1.a9cec9a9a084ap-2, 0x1.beb4d9da71b7ap-2,
    0x1.d32fe7e00ebd5p-2, 0x1.e744261d68789p-2, 0x1.faf588f78f31dp-2,
    0x1.0723e5c1cdf41p-1, 0x1.109f39e2d4c96p-1, 0x1.19ee6b467c96fp-1,
    0x1.23130d7bebf43p-1, 0x1.2c0e9ed448e8cp-1, 0x1.34e289d9ce1d2p-1,
    0x1.3d9026a7156fbp-1, 0x1.4618bc21c5ec2p-1, 0x1.4e7d811b75bb0p-1,
    0x1.56bf9d5b3f399p-1, 0x1.5ee02a9241676p-1,
};
constexpr double exp_fraction[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0,
    0x1.11301d0125b51p+0, 0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0,
    0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0, 0x1.306fe0a31b715p+0,
    0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0,
    0x1.6247eb03a5585p+0, 0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0, 0x1.8ace5422aa0dbp+0,
    0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0,
    0x1.cb720dcef9069p+0, 0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0,
    0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
};

// ln x for x > 0, within 2e-10 of it: x = 2^E f with f in [1, 2), f in the part i of [1, 2)
// whose centre is c_i (the five bits of f after its point), ln x = E ln 2 + ln c_i + ln(1 + r)
// with r = f / c_i - 1, |r| <= 1/65, and ln(1 + r) = r - r^2/2 + r^3/3 - r^4/4 + ... cut
// after r^4 (the rest is below r^5/5 < 2e-10), its two halves evaluated side by side.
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
    const int exponent = static_cast<int>(bits >> 52) - 1023;
    const int part = static_cast<int>(bits >> 47) & 31;
    bits = (bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u;  // f in [1, 2)
    double f;
    std::memcpy(&f, &bits, sizeof f);
    const double r = f * log_centre_inverse[part] - 1.0;
    const double r2 = r * r;
    const double low = r - 0.5 * r2;
    const double high = r2 * r * (1.0 / 3.0 - 0.25 * r);
    return (exponent * 0.6931471805599453 + log_centre[part]) + (low + high);
}

// e^y, within 1e-11 relative for -708 < y < 709, 0 below and +Inf above (and for NaN, 0):
// y = (32 k + j) ln 2 / 32 + r with 0 <= j < 32 and |r| <= ln 2 / 64, e^r by its Taylor
// polynomial of degree 4 (the rest is below r^5/120 < 1.3e-12), its halves side by side,
// times 2^(j/32) from the table and 2^k.
inline double rough_exp(double y)
{
    if (!(y > -708.0)) {
        return 0.0;
    }
    if (!(y < 709.0)) {
        return std::numeric_limits<double>::infinity();
    }
    // The nearest whole number q = 32 k + j to 32 y / ln 2 (the addition of 1.5 2^52 rounds
    // to a whole number, which the subtraction leaves).
    const double q = (y * 46.16624130844683 + 0x1.8p52) - 0x1.8p52;
    const std::int64_t whole = static_cast<std::int64_t>(q);
    const double r = y - q * 0.021660849392498290;  // ln 2 / 32
    const double r2 = r * r;
    const double p = (1.0 + r) + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0));
    const std::uint64_t scale_bits = static_cast<std::uint64_t>((whole >> 5) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return p * exp_fraction[whole & 31] * scale;
}

}  // namespace qfcdf_params

#endif
