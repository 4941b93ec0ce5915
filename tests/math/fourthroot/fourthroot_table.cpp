// FOURTHROOT on the table of hard cases (hard_cases.inc, from MPFR): a plain program, so
// that the Windows builds run it under Wine. Prints each case that differs and
// "N passed, N failed".
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "elementary.h"
#include "tally.h"

namespace {

struct TableCase {
    std::uint64_t b;
    std::uint64_t root;
};

const TableCase kTable[] = {
#include "hard_cases.inc"
};

}  // namespace

int main()
{
    Tally tally;
    for (const TableCase& c : kTable) {
        double b;
        double expected;
        std::memcpy(&b, &c.b, sizeof b);
        std::memcpy(&expected, &c.root, sizeof expected);
        double y = -1.0;
        FOURTHROOT(&y, &b);
        std::uint64_t y_bits;
        std::memcpy(&y_bits, &y, sizeof y_bits);
        char name[40];
        char problem[80] = "";
        std::snprintf(name, sizeof name, "FOURTHROOT(%016" PRIx64 ")", c.b);
        if (y_bits != c.root && !(std::isnan(y) && std::isnan(expected))) {
            std::snprintf(problem, sizeof problem, "%016" PRIx64 ", expected %016" PRIx64,
                          y_bits, c.root);
        }
        tally.record(name, problem);
    }
    return tally.finish();
}
