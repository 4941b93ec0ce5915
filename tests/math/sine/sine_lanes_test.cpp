// The sine's lanes (SINESSSE2, SINESAVX2) against SINE, bit for bit on every lane
// (lanes_check.h).
//
//   sine_lanes_test [--count N] SIN_HARDCASES
//
// The lanes' own range is [2^-26, 2^23); the published hard cases, with either sign, reach
// the largest exponents, which go to SINE's Payne-Hanek reduction.
#include <cmath>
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
        std::printf("usage: sine_lanes_test [--count N] SIN_HARDCASES\n");
        return 2;
    }
    const Function sine{"sin", SINE,
                        paths({"SINESSSE2", 2, SINESSSE2}, {"SINESAVX2", 4, SINESAVX2})};
    SplitMix64 random = stream(1, count);

    Tally tally;
    const std::vector<double> hard = with_either_sign(read_hard_cases(files[0]));
    std::vector<double> easy = random_arguments(count, -28, 25, random);
    // The doubles nearest to multiples of pi/2 and of pi/512, where the reduced argument is
    // tiny.
    for (int k = 1; k < 2000; ++k) {
        easy.push_back(std::nearbyint(k * 1.5707963267948966 * 64.0) / 64.0);
        easy.push_back(k * 1.5707963267948966);
        easy.push_back(static_cast<double>(k) * 0.006135923151542565 * 777.0);
    }
    std::string problems = hard.size() != 2 * 41061 ? "sin hard-case file missing or short; " : "";
    problems += check(sine, easy, "random arguments");
    problems += check(sine, hard, "hard cases");
    problems += check(sine, interleaved(hard, easy), "interleaved hard cases");
    problems += check(sine, edges({0x1p-26, 0x1p23, 1.5707963267948966, 3.141592653589793,
                                   0x1.921fb54442d18p+1023}),
                      "edges");
    tally.record("sine lanes", problems);
    return tally.finish();
}
