// The arctangent's lanes (ARCTANGENTSSSE2, ARCTANGENTSAVX2) against ARCTANGENT, bit for
// bit on every lane (lanes_check.h).
//
//   arctangent_lanes_test [--count N] ATAN_HARDCASES
//
// The lanes' own range is [2^-27, 2^53]; the table's pieces are 2^-7 to 2^7. The published
// hard cases go with either sign.
#include <cstdio>
#include <string>
#include <vector>

#include "elementary.h"
#include "hard_cases.h"
#include "lanes_check.h"
#include "tally.h"

using namespace lanes_check;

int main(int argc, char** argv)
{
    std::vector<const char*> files;
    const std::uint64_t count = parse_arguments(argc, argv, files);
    if (files.size() != 1) {
        std::printf("usage: arctangent_lanes_test [--count N] ATAN_HARDCASES\n");
        return 2;
    }
    const Function arctangent{"atan", ARCTANGENT,
                              paths({"ARCTANGENTSSSE2", 2, ARCTANGENTSSSE2},
                                    {"ARCTANGENTSAVX2", 4, ARCTANGENTSAVX2})};
    SplitMix64 random = stream(0, count);

    Tally tally;
    const std::vector<double> hard = with_either_sign(read_hard_cases(files[0]));
    const std::vector<double> easy = random_arguments(count, -30, 56, random);
    std::string problems = hard.size() != 2 * 55193 ? "atan hard-case file missing or short; " : "";
    problems += check(arctangent, easy, "random arguments");
    problems += check(arctangent, hard, "hard cases");
    problems += check(arctangent, interleaved(hard, easy), "interleaved hard cases");
    problems += check(arctangent, edges({0x1p-27, 0x1p-7, 0x1p7, 0x1p53, 1.0, 0x1.8p0, 0x1.04p-7}),
                      "edges");
    tally.record("arctangent lanes", problems);
    return tally.finish();
}
