// The kernel's sine against MPFR's correctly rounded sine, bit for bit.
//
//   sine_test [COUNT [SEED]]      random and constructed arguments, COUNT of them in all
//                                 (default 10^6, or SINE_TEST_COUNT)
//   sine_test --hard-cases FILE   every argument of FILE (hex doubles), with either sign
//   sine_test --write-table HARD OUT
//                                 writes OUT, the table of the Windows builds' test
//                                 (sine_table_test): the arguments of HARD and a sample of
//                                 the constructed and random ones, each with MPFR's sin
//
// Every argument goes through SINE and, on its own, through the precise path SINEPRECISE
// (the one SINE falls back on, rarely exercised otherwise); both must give MPFR's value, and
// SINECOSINE must give MPFR's sin and cos.
// The program also counts the arguments the fast path leaves undecided and those on which
// the C library's std::sin differs from the correctly rounded value.
#include <mpfr.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/bits.h"
#include "elementary.h"
#include "sine/sine.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

// f(x) (sin or cos) rounded to nearest binary64, subnormals included (MPFR's exponent range
// is set to binary64's in main).
double reference(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x)
{
    mpfr_t t;
    mpfr_init2(t, 53);
    mpfr_set_d(t, x, MPFR_RNDN);
    const int inexact = f(t, t, MPFR_RNDN);
    mpfr_subnormalize(t, inexact, MPFR_RNDN);
    const double y = mpfr_get_d(t, MPFR_RNDN);
    mpfr_clear(t);
    return y;
}

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}

struct Counts {
    std::uint64_t tested = 0;
    std::uint64_t wrong = 0;          // SINE or SINEPRECISE differs from MPFR
    std::uint64_t undecided = 0;      // the fast path handed over to the precise path
    std::uint64_t library_wrong = 0;  // std::sin differs from MPFR
};

void check(double x, Counts& counts)
{
    const double expected = reference(mpfr_sin, x);
    const double expected_cos = reference(mpfr_cos, x);
    double y = 0.0, precise = 0.0, fast = 0.0, both_s = 0.0, both_c = 0.0;
    std::int32_t decided = 0;
    SINE(&y, &x);
    SINEPRECISE(&precise, &x);
    SINEFAST(&fast, &decided, &x);
    SINECOSINE(&both_s, &both_c, &x);
    ++counts.tested;
    if (!decided) {
        ++counts.undecided;
    }
    if (!same(y, expected) || !same(precise, expected) || (decided && !same(fast, expected))) {
        if (++counts.wrong <= 20) {
            std::printf("FAILED sin(%a): expected %a, SINE %a, SINEPRECISE %a, fast path %s %a\n",
                        x, expected, y, precise, decided ? "decided" : "undecided", fast);
        }
    }
    if (!same(both_s, expected) || !same(both_c, expected_cos)) {
        if (++counts.wrong <= 20) {
            std::printf("FAILED SINECOSINE(%a): %a, %a, expected sin %a, cos %a\n", x, both_s,
                        both_c, expected, expected_cos);
        }
    }
    if (!same(std::sin(x), expected)) {
        ++counts.library_wrong;
    }
}

// A random double of the binade with exponent field e (0: the subnormals) and sign s.
double random_in_binade(std::mt19937_64& rng, std::uint64_t e, std::uint64_t s)
{
    std::uint64_t mantissa = rng() & 0x000FFFFFFFFFFFFFu;
    if (e == 0 && mantissa == 0) {
        mantissa = 1;
    }
    return double_of((s << 63) | (e << 52) | mantissa);
}

// The doubles nearest to k pi/2 for the integers k given, and their neighbours two ulps
// either way: the arguments with the largest cancellation in the reduction of their size.
void nearest_to_multiples(const std::vector<std::uint64_t>& ks, std::vector<double>& out)
{
    mpfr_t half_pi, t;
    mpfr_init2(half_pi, 300);
    mpfr_init2(t, 300);
    mpfr_const_pi(half_pi, MPFR_RNDN);
    mpfr_div_2ui(half_pi, half_pi, 1, MPFR_RNDN);
    for (std::uint64_t k : ks) {
        mpfr_set_ui(t, 0, MPFR_RNDN);
        mpfr_add_d(t, t, static_cast<double>(k), MPFR_RNDN);  // k < 2^53 here
        mpfr_mul(t, t, half_pi, MPFR_RNDN);
        const double x = mpfr_get_d(t, MPFR_RNDN);
        for (int d = -2; d <= 2; ++d) {
            const double v = double_of(static_cast<std::uint64_t>(
                static_cast<std::int64_t>(bits_of(x)) + d));
            out.push_back(v);
            out.push_back(-v);
        }
    }
    mpfr_clear(half_pi);
    mpfr_clear(t);
}

// Doubles of each binade [2^e, 2^(e+1)), e = 0 ... 1023, unusually close to a multiple of
// pi/2: x = m 2^(e-52) with m * alpha close to an integer, alpha = frac(2^(e-52) 2/pi).
// Candidates m are multiples of the continued-fraction denominators q of alpha (for which
// |q alpha - p| < 1/q'), brought into [2^52, 2^53), and their neighbours.
void close_to_multiples_by_binade(std::vector<double>& out)
{
    const mpfr_prec_t prec = 1400;
    mpfr_t two_over_pi, alpha, inv;
    mpfr_inits2(prec, two_over_pi, alpha, inv, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(two_over_pi, MPFR_RNDN);
    mpfr_ui_div(two_over_pi, 2, two_over_pi, MPFR_RNDN);
    const std::uint64_t low = std::uint64_t{1} << 52, high = std::uint64_t{1} << 53;
    for (int e = 0; e <= 1023; ++e) {
        mpfr_mul_2si(alpha, two_over_pi, e - 52, MPFR_RNDN);
        mpfr_frac(alpha, alpha, MPFR_RNDN);
        // Convergent denominators: q_{-1} = 0, q_0 = 1, q_n = a_n q_{n-1} + q_{n-2}.
        std::uint64_t q_prev = 0, q = 1;
        std::vector<std::uint64_t> denominators;
        for (int step = 0; step < 200 && mpfr_sgn(alpha) != 0; ++step) {
            mpfr_ui_div(inv, 1, alpha, MPFR_RNDN);
            mpfr_floor(alpha, inv);
            if (mpfr_cmp_ui(alpha, 1u << 30) > 0) {
                break;  // a partial quotient this large ends the useful range
            }
            const std::uint64_t a = mpfr_get_ui(alpha, MPFR_RNDN);
            mpfr_sub(alpha, inv, alpha, MPFR_RNDN);
            if (q > (high - q_prev) / a) {
                break;
            }
            const std::uint64_t next = a * q + q_prev;
            q_prev = q;
            q = next;
            denominators.push_back(q);
        }
        for (std::uint64_t d : denominators) {
            if (d < (std::uint64_t{1} << 16)) {
                continue;
            }
            const std::uint64_t t_first = (low + d - 1) / d, t_last = (high - 1) / d;
            for (std::uint64_t t : {t_first, t_first + 1, t_last}) {
                if (t < t_first || t > t_last) {
                    continue;
                }
                for (int s = -1; s <= 1; ++s) {
                    const std::uint64_t m = t * d + static_cast<std::uint64_t>(s);
                    if (m < low || m >= high) {
                        continue;
                    }
                    const double x = std::ldexp(static_cast<double>(m), e - 52);
                    out.push_back(x);
                    out.push_back(-x);
                }
            }
        }
    }
    mpfr_clears(two_over_pi, alpha, inv, static_cast<mpfr_ptr>(nullptr));
}

// Zeros, the ends of the subnormal and normal ranges, infinities, NaN, powers of two, and
// the boundaries between the paths (2^-26, 2^23) with their neighbours.
void special_values(std::vector<double>& out)
{
    const double base[] = {0.0,
                           std::numeric_limits<double>::denorm_min(),
                           double_of(0x000FFFFFFFFFFFFFu),
                           DBL_MIN,
                           DBL_MAX,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           0x1p-26,
                           0x1p23,
                           0x1p-27 * 3.0,
                           0.75 * 0x1p-26,
                           // the double nearest to a multiple of pi/2, 2^-60.9 from it
                           std::ldexp(6381956970095103.0, 797)};
    for (double v : base) {
        for (int d = -2; d <= 2; ++d) {
            const std::uint64_t b = bits_of(v);
            if ((d < 0 && b < 2u) || std::isnan(v) || std::isinf(v)) {
                if (d != 0) {
                    continue;
                }
            }
            const double w = double_of(static_cast<std::uint64_t>(static_cast<std::int64_t>(b) + d));
            if (std::isnan(w) && !std::isnan(v)) {
                continue;  // past DBL_MAX: Inf, then NaNs
            }
            out.push_back(w);
            out.push_back(-w);
        }
    }
    for (int e = -1074; e <= 1023; ++e) {
        out.push_back(std::ldexp(1.0, e));
        out.push_back(-std::ldexp(1.0, e));
    }
}

int run_random(std::uint64_t count, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    Counts counts;
    std::vector<double> constructed;
    special_values(constructed);
    close_to_multiples_by_binade(constructed);
    std::vector<std::uint64_t> ks;
    for (std::uint64_t k = 1; k <= count / 50; ++k) {
        ks.push_back(k);  // small multiples, every one
    }
    for (std::uint64_t i = 0; i < count / 50; ++i) {
        // larger multiples, log-uniform up to 2^52
        const double u = std::uniform_real_distribution<double>(17.0, 52.0)(rng);
        ks.push_back(static_cast<std::uint64_t>(std::exp2(u)));
    }
    nearest_to_multiples(ks, constructed);
    std::uint64_t constructed_count = 0;
    for (double x : constructed) {
        if (constructed_count >= count / 2) {
            break;
        }
        check(x, counts);
        ++constructed_count;
    }
    std::printf("constructed arguments: %" PRIu64 " (special values, near multiples of pi/2)\n",
                constructed_count);

    // The rest: random mantissas spread evenly over every binade of both signs, and random
    // arguments of the kernel's usual sizes (|x| up to 10^4 and 10^6).
    const std::uint64_t rest = count - constructed_count;
    const std::uint64_t spread = rest / 2;
    for (std::uint64_t i = 0; i < spread; ++i) {
        const std::uint64_t e = i % 2047, s = (i / 2047) % 2;
        check(random_in_binade(rng, e, s), counts);
    }
    for (std::uint64_t i = spread; i < rest; ++i) {
        const double limit = i % 2 ? 1e4 : 1e6;
        check(std::uniform_real_distribution<double>(-limit, limit)(rng), counts);
    }

    std::printf("tested %" PRIu64 " arguments: %" PRIu64 " wrong, fast path undecided on %" PRIu64
                " (%.2e), std::sin wrong on %" PRIu64 " (%.3f%%)\n",
                counts.tested, counts.wrong, counts.undecided,
                static_cast<double>(counts.undecided) / static_cast<double>(counts.tested),
                counts.library_wrong,
                100.0 * static_cast<double>(counts.library_wrong) /
                    static_cast<double>(counts.tested));
    return counts.wrong == 0 ? 0 : 1;
}

int run_hard_cases(const char* path)
{
    std::ifstream in(path);
    if (!in) {
        std::printf("FAILED: cannot read %s\n", path);
        return 1;
    }
    Counts counts;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const double x = std::strtod(line.c_str(), nullptr);
        check(x, counts);
        check(-x, counts);
    }
    std::printf("hard cases: %" PRIu64 " arguments (either sign): %" PRIu64
                " wrong, fast path undecided on %" PRIu64 ", std::sin wrong on %" PRIu64 "\n",
                counts.tested, counts.wrong, counts.undecided, counts.library_wrong);
    if (counts.tested == 0) {
        std::printf("FAILED: no arguments in %s\n", path);
        return 1;
    }
    return counts.wrong == 0 ? 0 : 1;
}

// The table that sine_table_test checks where there is no MPFR: "X Y" a line, the bits of x
// and of its correctly rounded sine in 16 hex digits each, for x >= 0 (sin is odd).
int write_table(const char* hard_path, const char* out_path)
{
    std::vector<double> arguments;
    std::ifstream in(hard_path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') {
            arguments.push_back(std::strtod(line.c_str(), nullptr));
        }
    }
    const std::size_t hard = arguments.size();
    std::vector<double> constructed;
    special_values(constructed);
    close_to_multiples_by_binade(constructed);
    std::vector<std::uint64_t> ks;
    std::mt19937_64 rng(20261222u);
    for (std::uint64_t k = 1; k <= 1000; ++k) {
        ks.push_back(k);
        const double u = std::uniform_real_distribution<double>(17.0, 52.0)(rng);
        ks.push_back(static_cast<std::uint64_t>(std::exp2(u)));
    }
    nearest_to_multiples(ks, constructed);
    const std::size_t stride = constructed.size() / 6000 + 1;
    for (std::size_t i = 0; i < constructed.size(); i += stride) {
        arguments.push_back(constructed[i]);
    }
    for (std::uint64_t i = 0; i < 2 * 2047; ++i) {
        arguments.push_back(random_in_binade(rng, i % 2047, 0));
    }
    for (int i = 0; i < 4000; ++i) {
        arguments.push_back(std::uniform_real_distribution<double>(0.0, i % 2 ? 1e4 : 1e6)(rng));
    }
    FILE* out = std::fopen(out_path, "w");
    if (out == nullptr || hard == 0) {
        std::printf("FAILED: cannot read %s or write %s\n", hard_path, out_path);
        return 1;
    }
    std::fprintf(out,
                 "# sin x rounded to nearest, from MPFR (tests/math/sine/sine_test --write-table): the bits\n"
                 "# of x and of sin x in hex, a line each; x >= 0, as sin is odd. The first %zu are the\n"
                 "# hard cases of sin.txt, the rest special values, doubles near multiples of pi/2,\n"
                 "# and random arguments over every binade.\n",
                 hard);
    std::size_t written = 0;
    for (double x : arguments) {
        const double a = std::fabs(x);
        if (std::isnan(a) || std::isinf(a)) {
            continue;  // the test program checks those itself
        }
        std::fprintf(out, "%016" PRIx64 " %016" PRIx64 "\n", bits_of(a),
                     bits_of(reference(mpfr_sin, a)));
        ++written;
    }
    std::fclose(out);
    std::printf("wrote %zu arguments to %s\n", written, out_path);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    if (argc == 3 && std::strcmp(argv[1], "--hard-cases") == 0) {
        return run_hard_cases(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--write-table") == 0) {
        return write_table(argv[2], argv[3]);
    }
    std::uint64_t count = 1000000;
    if (const char* env = std::getenv("SINE_TEST_COUNT")) {
        count = std::strtoull(env, nullptr, 10);
    }
    if (argc >= 2) {
        count = std::strtoull(argv[1], nullptr, 10);
    }
    const std::uint64_t seed = argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 20261222u;
    return run_random(count, seed);
}
