// The logarithm's lanes (LOGARITHMSSSE2, LOGARITHMSAVX2) against LOGARITHM, bit for bit on
// every lane (lanes_check.h).
//
//   logarithm_lanes_test [--count N]
//
// The lanes' own range is the positive normal doubles; the rest (zeros, subnormals,
// negative numbers, Inf, NaN) is redone by LOGARITHM. The arguments near 1 (where e = 0,
// j = 0 and the result is small) and at the edges of the table's buckets (where the grid's
// rounding carries into the exponent) are those where the bits of x matter most.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "elementary.h"
#include "lanes_check.h"
#include "tally.h"

using namespace lanes_check;

int main(int argc, char** argv)
{
    std::vector<const char*> files;
    const std::uint64_t count = parse_arguments(argc, argv, files);
    if (!files.empty()) {
        std::printf("usage: logarithm_lanes_test [--count N]\n");
        return 2;
    }
    const Function logarithm{"log", LOGARITHM,
                             paths({"LOGARITHMSSSE2", 2, LOGARITHMSSSE2},
                                   {"LOGARITHMSAVX2", 4, LOGARITHMSAVX2})};
    SplitMix64 random = stream(3, count);

    Tally tally;
    const std::vector<double> easy = random_arguments(count, -1022, 1023, random);
    std::vector<double> near;
    for (std::uint64_t k = 0; k < count / 4; ++k) {
        const double d = std::ldexp(1.0 + static_cast<double>(random.next() >> 12) * 0x1p-52,
                                    -7 - static_cast<int>(random.next() % 47));
        near.push_back(random.next() & 1 ? 1.0 + d : 1.0 - d);
        const int j = static_cast<int>(random.next() % 128);
        const int e = static_cast<int>(random.next() % 2046) - 1022;
        near.push_back(std::ldexp(1.0 + (2 * j + 1) / 256.0, e));
    }
    std::string problems = check(logarithm, easy, "random arguments");
    problems += check(logarithm, near, "near 1 and at the buckets' edges");
    problems += check(logarithm, interleaved(edges({}), easy), "interleaved edges");
    problems += check(logarithm, edges({1.0, 1.0 - 0x1p-8, 1.0 + 0x1p-8, 0x1.ffp-1, 0x1p-1022,
                                        0x1.fffffffffffffp-1023}),
                      "edges");
    tally.record("logarithm lanes", problems);
    return tally.finish();
}
