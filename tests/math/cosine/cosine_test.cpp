// COSINE against MPFR: every result must be the correctly rounded cos x, bit for bit, from
// COSINE and from its precise path COSINEPRECISE on its own (ulp_check.h gives the modes).
//
//   cosine_test [--count N] [--seed S] [--worst FILE] [--table FILE]
//   cosine_test --write-table FILE [--worst FILE]
//
// The arguments: random bits over every binade of both signs; |x| uniform below 10^4 and
// 10^6; the doubles nearest to k pi/2 (odd k: cos x tiny, the hardest for the relative
// error; even k: cos x near +-1) and to k pi/512 (the table's points), two places either way,
// for k = 1, 2, ... (some 16,000 in a million arguments) and for as many k log-uniform up to
// 2^52; in every binade up to 2^1023 the doubles nearest to multiples of pi/2 that the
// continued fraction of 2^(e-52) 2/pi gives; and the path limits 2^-27 and 2^23. The file given with --worst (data/cos_worst.txt) holds
// the 40 arguments whose cos x lay nearest to a midpoint between doubles among 2 10^7, the
// hardest to round that --search found.
#include <cmath>
#include <cstdio>
#include <vector>

#include "elementary.h"
#include "sine/sine.h"
#include "ulp_check.h"

namespace {

using ulp_check::bits_of;
using ulp_check::double_of;

double neighbour(double x, int d)
{
    return double_of(bits_of(x) + static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
}

// The doubles nearest to k * step (step = pi/2 or pi/512), with two neighbours either side.
void near_multiples(std::vector<double>& xs, double k, int step_log2)
{
    mpfr_t t;
    mpfr_init2(t, 320);
    mpfr_const_pi(t, MPFR_RNDN);
    mpfr_mul_d(t, t, k, MPFR_RNDN);  // k < 2^53: exact
    mpfr_div_2si(t, t, step_log2, MPFR_RNDN);
    const double x = mpfr_get_d(t, MPFR_RNDN);
    mpfr_clear(t);
    for (int d = -2; d <= 2; ++d) {
        xs.push_back(neighbour(x, d));
    }
}

// In each binade [2^e, 2^(e+1)), e = 0 ... 1023, doubles m 2^(e-52) close to a multiple of
// pi/2: m a multiple of a continued-fraction denominator q of alpha = frac(2^(e-52) 2/pi)
// (|q alpha - p| < 1/q'), brought into [2^52, 2^53).
void close_by_binade(std::vector<double>& xs)
{
    mpfr_t two_over_pi, alpha, inv;
    mpfr_inits2(1400, two_over_pi, alpha, inv, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(two_over_pi, MPFR_RNDN);
    mpfr_ui_div(two_over_pi, 2, two_over_pi, MPFR_RNDN);
    const std::uint64_t low = std::uint64_t{1} << 52, high = std::uint64_t{1} << 53;
    for (int e = 0; e <= 1023; ++e) {
        mpfr_mul_2si(alpha, two_over_pi, e - 52, MPFR_RNDN);
        mpfr_frac(alpha, alpha, MPFR_RNDN);
        std::uint64_t q_prev = 0, q = 1;
        for (int step = 0; step < 200 && mpfr_sgn(alpha) != 0; ++step) {
            mpfr_ui_div(inv, 1, alpha, MPFR_RNDN);
            mpfr_floor(alpha, inv);
            if (mpfr_cmp_ui(alpha, 1u << 30) > 0) {
                break;
            }
            const std::uint64_t a = mpfr_get_ui(alpha, MPFR_RNDN);
            mpfr_sub(alpha, inv, alpha, MPFR_RNDN);
            if (q > (high - q_prev) / a) {
                break;
            }
            const std::uint64_t next = a * q + q_prev;
            q_prev = q;
            q = next;
            if (q < (std::uint64_t{1} << 16)) {
                continue;
            }
            const std::uint64_t t = (low + q - 1) / q;
            const std::uint64_t m = t * q;
            if (m < high) {
                const double x = std::ldexp(static_cast<double>(m), e - 52);
                xs.push_back(x);
                xs.push_back(-neighbour(x, 1));
            }
        }
    }
    mpfr_clears(two_over_pi, alpha, inv, static_cast<mpfr_ptr>(nullptr));
}

std::vector<double> arguments(std::uint64_t count, SplitMix64& random)
{
    std::vector<double> xs;
    close_by_binade(xs);
    for (const double edge : {0x1p-27, 0x1p23}) {
        for (int d = -20; d <= 20; ++d) {
            xs.push_back(neighbour(edge, d));
            xs.push_back(-neighbour(edge, d));
        }
    }
    for (std::uint64_t k = 1; xs.size() < count / 4; ++k) {
        near_multiples(xs, static_cast<double>(k), 1);
        near_multiples(xs, static_cast<double>(k), 9);
        const double u = 20.0 + 32.0 * (static_cast<double>(random.next() >> 11) * 0x1p-53);
        near_multiples(xs, std::floor(std::exp2(u)), 1);
    }
    for (std::uint64_t k = 0; xs.size() < count * 3 / 4; ++k) {
        xs.push_back(ulp_check::random_in_binade(random, k % 2047, (k / 2047) % 2 == 1));
    }
    while (xs.size() < count) {
        const double limit = random.next() & 1 ? 1e4 : 1e6;
        const double u = static_cast<double>(random.next() >> 11) * 0x1p-53;
        xs.push_back(limit * (2.0 * u - 1.0));
    }
    return xs;
}

}  // namespace

int main(int argc, char** argv)
{
    static const ulp_check::Function cos_function{"cos", COSINE, mpfr_cos, 0.5, true,
                                                  COSINEPRECISE};
    return ulp_check::run(argc, argv, cos_function, arguments);
}
