// The kernel's sine against a table of correctly rounded values computed with MPFR
// (data/sin_table.txt, written by sine_test --write-table): a plain program, so that the
// Windows builds run it under Wine, where there is no MPFR. Each x of the table is checked
// with either sign, through SINE and through the precise path SINEPRECISE on its own;
// then the special values.
//
//   sine_table_test TABLE
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "common/bits.h"
#include "elementary.h"
#include "sine/sine.h"
#include "tally.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

// 16 hex digits from s on; false if they are not there.
bool parse_bits(const char* s, std::uint64_t& out)
{
    out = 0;
    for (int i = 0; i < 16; ++i) {
        const char c = s[i];
        std::uint64_t d;
        if (c >= '0' && c <= '9') {
            d = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            return false;
        }
        out = (out << 4) | d;
    }
    return true;
}

std::string hex(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits_of(v)));
    return text;
}

// The problems with x, or "" when SINE and SINEPRECISE both give expected.
std::string check(double x, double expected)
{
    double y = 0.0, precise = 0.0;
    SINE(&y, &x);
    SINEPRECISE(&precise, &x);
    const bool nan = std::isnan(expected);
    std::string problems;
    if (nan ? !std::isnan(y) : bits_of(y) != bits_of(expected)) {
        problems += "SINE gives " + hex(y) + " for " + hex(expected) + "; ";
    }
    if (nan ? !std::isnan(precise) : bits_of(precise) != bits_of(expected)) {
        problems += "SINEPRECISE gives " + hex(precise) + " for " + hex(expected);
    }
    return problems;
}

}  // namespace

int main(int argc, char** argv)
{
    Tally tally;
    FILE* in = argc == 2 ? std::fopen(argv[1], "r") : nullptr;
    if (in == nullptr) {
        std::printf("usage: sine_table_test TABLE (could not open it)\n");
        return 1;
    }
    char line[128];
    int rows = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (line[0] == '#') {
            continue;
        }
        std::uint64_t xb, yb;
        if (!parse_bits(line, xb) || line[16] != ' ' || !parse_bits(line + 17, yb)) {
            tally.record("table line", std::string("unreadable: ") + line);
            continue;
        }
        const double x = double_of(xb), y = double_of(yb);
        tally.record("sin(" + hex(x) + ")", check(x, y));
        tally.record("sin(-" + hex(x) + ")", check(-x, -y));
        ++rows;
    }
    std::fclose(in);
    if (rows < 50000) {
        tally.record("table", "only " + std::to_string(rows) + " rows");
    }

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, y;
    } specials[] = {{0.0, 0.0}, {-0.0, -0.0}, {inf, nan}, {-inf, nan}, {nan, nan}};
    for (const auto& c : specials) {
        tally.record("sin(" + hex(c.x) + ")", check(c.x, c.y));
    }
    return tally.finish();
}
