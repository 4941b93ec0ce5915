// EXPONENTIALMINUS1 against MPFR: both of its results, e^x - 1 and e^x, held in ulps of the
// exact values to the bounds exponentialminus1.cpp proves (ulp_check.h gives the measure):
// 0.518 ulp for e^x - 1 and 0.50005 ulp for e^x where 2^-54 <= x < 708, EXPONENTIAL's 0.507
// ulp for both above 708; the small arguments (e^x - 1 = x, e^x = 1) correctly rounded.
// Below -2^-54 the routine is outside its range and must give NaN for both.
//
//   exponentialminus1_test [--count N] [--seed S]
//   exponentialminus1_test --write-tables M_FILE E_FILE
//       the tables of the Windows builds' test (table_check expm1, expm1_exp), one a result
//
// The arguments, all x >= 0: random bits over every binade; x uniform over [0, 1] and over
// [0, 300] (the contour nodes' range), log-uniform over [2^-60, 708]; the doubles nearest to
// multiples of ln2/128 (r near 0) and to their odd halves (|r| largest), where T / (e^x - 1)
// is largest near ln2/256 and at k = 52, 53 (x near 36.7); the ends 2^-54 and 708 with a
// thousand neighbours either side; the powers of two; zeros, +Inf and NaN.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "elementary.h"
#include "ulp_check.h"

namespace {

using ulp_check::bits_of;
using ulp_check::double_of;

void minus_one(double* m, const double* x)
{
    double e;
    EXPONENTIALMINUS1(m, &e, x);
}

void exponential(double* e, const double* x)
{
    double m;
    EXPONENTIALMINUS1(&m, e, x);
}

double uniform(SplitMix64& random, double low, double high)
{
    return low + (high - low) * (static_cast<double>(random.next() >> 11) * 0x1p-53);
}

std::vector<double> arguments(std::uint64_t count, SplitMix64& random)
{
    std::vector<double> xs;
    const double inf = double_of(0x7FF0000000000000u);
    for (const double s : {0.0, -0.0, inf, double_of(0x7FF8000000000000u), double_of(1),
                           double_of(0x000FFFFFFFFFFFFFu), double_of(0x7FEFFFFFFFFFFFFFu)}) {
        xs.push_back(s);
    }
    for (int e = -1074; e <= 1023; ++e) {
        xs.push_back(std::ldexp(1.0, e));
    }
    const double step = 0.0054152123481245725;  // ln2/128
    const double ends[] = {0x1p-54, 708.0, step / 2, 53 * 0.6931471805599453, 36.0, 37.0};
    for (const double e : ends) {
        for (std::int64_t d = -1000; d <= 1000; ++d) {
            xs.push_back(double_of(bits_of(e) + static_cast<std::uint64_t>(d)));
        }
    }
    const std::uint64_t part = count / 6;
    for (std::uint64_t k = 0; k < part; ++k) {
        xs.push_back(ulp_check::random_in_binade(random, k % 2047, false));
        xs.push_back(uniform(random, 0.0, 1.0));
        xs.push_back(uniform(random, 0.0, 300.0));
        xs.push_back(std::exp2(uniform(random, -60.0, 9.467)));
        const double n = std::floor(uniform(random, 0.0, 130740.0));
        xs.push_back(n * step);
        xs.push_back((n + 0.5) * step);
    }
    return xs;
}

// The table of one result: a comment and the rows of write_row (ulp_check.h).
bool write_table(const char* path, const char* what, ulp_check::Checker& checker,
                 const std::vector<double>& xs)
{
    FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::printf("FAILED: cannot write %s\n", path);
        return false;
    }
    std::fprintf(out,
                 "# EXPONENTIALMINUS1's %s: X Y HI LO a line, the bits of x, of the routine's\n"
                 "# result and of the exact value as hi + lo (MPFR, 256 bits), in hex; written\n"
                 "# by exponentialminus1_test --write-tables, checked by table_check in every\n"
                 "# build.\n",
                 what);
    for (const double x : xs) {
        ulp_check::write_row(out, checker, x);
    }
    std::fclose(out);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t count = 1000000, seed = 20261224u;
    const char* m_table = nullptr;
    const char* e_table = nullptr;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string arg = argv[k];
        if (arg == "--count") {
            count = std::strtoull(argv[k + 1], nullptr, 10);
        } else if (arg == "--seed") {
            seed = std::strtoull(argv[k + 1], nullptr, 10);
        } else if (arg == "--write-tables" && k + 2 < argc) {
            m_table = argv[k + 1];
            e_table = argv[k + 2];
            ++k;
        } else {
            std::printf("unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    SplitMix64 random{seed};
    static const ulp_check::Function m_function{"expm1", minus_one, mpfr_expm1, 0.518, false,
                                                nullptr};
    static const ulp_check::Function e_function{"expm1_exp", exponential, mpfr_exp, 0.50005,
                                                false, nullptr};
    // Above 708 both results are EXPONENTIAL's.
    static const ulp_check::Function e_large_function{"expm1_exp above 708", exponential,
                                                      mpfr_exp, 0.507, false, nullptr};
    ulp_check::Checker m_check(m_function), e_check(e_function), e_large_check(e_large_function);

    if (m_table != nullptr) {
        std::vector<double> m_rows, e_rows;
        const std::vector<double> xs = arguments(60000, random);
        for (std::size_t k = 0; k + 4 < xs.size(); k += 8) {
            m_rows.push_back(xs[k]);
            if (!(xs[k + 1] >= 708.0)) {
                e_rows.push_back(xs[k + 1]);
            }
        }
        return write_table(m_table, "e^x - 1", m_check, m_rows) &&
                       write_table(e_table, "e^x", e_check, e_rows)
                   ? 0
                   : 1;
    }

    std::uint64_t outside = 0;
    for (const double x : {-0x1p-54, -1.0, -700.0, -double_of(0x7FF0000000000000u),
                           -double_of(0x7FEFFFFFFFFFFFFFu)}) {
        double m = 0.0, e = 0.0;
        EXPONENTIALMINUS1(&m, &e, &x);
        if (!std::isnan(m) || !std::isnan(e)) {
            ++outside;
            std::printf("FAILED EXPONENTIALMINUS1(%a) = %a, %a: NaN wanted\n", x, m, e);
        }
    }
    for (const double x : arguments(count, random)) {
        m_check.check(x);
        (x >= 708.0 ? e_large_check : e_check).check(x);
    }
    const int status = m_check.finish() | e_check.finish() | e_large_check.finish();
    std::printf("outside the range: %" PRIu64 " wrong\n", outside);
    return status != 0 || outside != 0 ? 1 : 0;
}
