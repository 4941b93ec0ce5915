// An elementary function against its table of MPFR values (written by its MPFR test with
// --write-table, see ulp_check.h): a plain program, so that the Windows builds run it under
// Wine, where there is no MPFR. Each row's result must have the bits the native build wrote
// (every build gives the same bits) and lie within the bound of the exact value hi + lo:
// |y - hi - lo| / ulp(hi) in double arithmetic, y - hi being exact (Sterbenz) when y is within
// a few ulps of hi.
//
//   table_check FUNCTION BOUND TABLE      (FUNCTION: log, log1p, exp, cos, expm1
//                                         or expm1_exp; BOUND in ulps)
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bits.h"
#include "elementary.h"
#include "tally.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

using Scalar = void (*)(double*, const double*);

// The two results of EXPONENTIALMINUS1 one by one.
void minus_one(double* m, const double* x)
{
    double e;
    EXPONENTIALMINUS1(m, &e, x);
}

void exponential_of_pair(double* e, const double* x)
{
    double m;
    EXPONENTIALMINUS1(&m, e, x);
}

Scalar routine_named(const std::string& name)
{
    if (name == "log") {
        return LOGARITHM;
    }
    if (name == "log1p") {
        return LOGARITHM1P;
    }
    if (name == "exp") {
        return EXPONENTIAL;
    }
    if (name == "cos") {
        return COSINE;
    }
    if (name == "expm1") {
        return minus_one;
    }
    if (name == "expm1_exp") {
        return exponential_of_pair;
    }
    return nullptr;
}

// 2^(E - 52) for 2^E <= |v| < 2^(E+1), 2^-1074 for subnormal v: from the bits (a subnormal
// itself for E < -1022 + 52).
double ulp_of(double v)
{
    const std::uint64_t biased = (bits_of(v) >> 52) & 0x7FF;
    if (biased == 0) {
        return double_of(1);
    }
    if (biased <= 52) {
        return double_of(std::uint64_t{1} << (biased - 1));
    }
    return double_of((biased - 52) << 52);
}

std::string hex(double v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, bits_of(v));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    Scalar f = argc == 4 ? routine_named(argv[1]) : nullptr;
    FILE* in = f != nullptr ? std::fopen(argv[3], "r") : nullptr;
    if (in == nullptr) {
        std::printf("usage: table_check log|log1p|exp|cos|expm1|expm1_exp BOUND TABLE"
                    " (could not open it)\n");
        return 2;
    }
    const double bound = std::strtod(argv[2], nullptr);
    Tally tally;
    char line[160];
    int rows = 0;
    double worst = 0.0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (line[0] == '#') {
            continue;
        }
        std::uint64_t fields[4];
        if (std::sscanf(line, "%" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64, &fields[0],
                        &fields[1], &fields[2], &fields[3]) != 4) {
            tally.record("table line", std::string("unreadable: ") + line);
            continue;
        }
        ++rows;
        const double x = double_of(fields[0]), want = double_of(fields[1]);
        const double hi = double_of(fields[2]), lo = double_of(fields[3]);
        double y = 0.0;
        f(&y, &x);
        std::string problems;
        if (bits_of(y) != fields[1] && !(std::isnan(y) && std::isnan(want))) {
            problems += "gives " + hex(y) + ", the native build " + hex(want) + "; ";
        }
        if (std::isfinite(hi) && hi != 0.0 && std::isfinite(y)) {
            const double e = std::fabs((y - hi) - lo) / ulp_of(hi);
            worst = e > worst ? e : worst;
            if (!(e <= bound)) {
                problems += "error " + std::to_string(e) + " ulp; ";
            }
        }
        tally.record(std::string(argv[1]) + "(" + hex(x) + ")", problems);
    }
    std::fclose(in);
    if (rows < 1000) {
        tally.record("table", "only " + std::to_string(rows) + " rows");
    }
    std::printf("%s: %d rows, largest error %.4f ulp (bound %.3f)\n", argv[1], rows, worst, bound);
    return tally.finish();
}
