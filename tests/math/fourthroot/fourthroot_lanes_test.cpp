// The fourth root's lanes (FOURTHROOTSSSE2, FOURTHROOTSAVX2) against FOURTHROOT, bit for
// bit on every lane (lanes_check.h).
//
//   fourthroot_lanes_test [--count N]
//
// On what the kernel gives it ([1, +Inf] and NaN) and beyond: the lanes' own range is
// [1, 2^900). The hard cases are those whose rounding the Newton step leaves closest to
// undecided (hard_cases.inc); exact fourth powers (k^4 and their neighbours) have roots
// on or next to a double.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "elementary.h"
#include "lanes_check.h"
#include "tally.h"

using namespace lanes_check;

namespace {

// FOURTHROOT's hard cases, {b, b^(1/4) correctly rounded} as bits.
struct FourthRootCase {
    std::uint64_t b, root;
};
const FourthRootCase fourthroot_hard_cases[] = {
#include "hard_cases.inc"
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> files;
    const std::uint64_t count = parse_arguments(argc, argv, files);
    if (!files.empty()) {
        std::printf("usage: fourthroot_lanes_test [--count N]\n");
        return 2;
    }
    const Function fourthroot{"fourth root", FOURTHROOT,
                              paths({"FOURTHROOTSSSE2", 2, FOURTHROOTSSSE2},
                                    {"FOURTHROOTSAVX2", 4, FOURTHROOTSAVX2})};
    SplitMix64 random = stream(2, count);

    Tally tally;
    std::vector<double> hard;
    for (const FourthRootCase& c : fourthroot_hard_cases) {
        hard.push_back(double_of(c.b));
    }
    std::vector<double> easy = random_arguments(count, 0, 1023, random);
    for (double& b : easy) {
        b = b < 0.0 ? -b : b;
    }
    for (std::uint64_t k = 1; k < 20000; k += 7) {
        const double d = static_cast<double>(k);
        easy.push_back(d * d * d * d);
    }
    std::string problems = check(fourthroot, easy, "random arguments");
    problems += check(fourthroot, hard, "hard cases");
    problems += check(fourthroot, interleaved(hard, easy), "interleaved hard cases");
    problems += check(fourthroot, edges({1.0, 0x1p900, 16.0, 0x1p1023}), "edges");
    tally.record("fourth root lanes", problems);
    return tally.finish();
}
