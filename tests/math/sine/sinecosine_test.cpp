// SINECOSINE against SINE and COSINE, bit for bit on both results: they are held to MPFR by
// their own suites (and SINECOSINE to MPFR beside SINE in sine_test), so identity here
// carries their correct rounding over, in every build (a plain program: the Windows builds
// run it under Wine).
//
//   sinecosine_test [--count N] SIN_HARDCASES COS_WORST
//
// The arguments: random bits (every binade of both signs, subnormals, Inf and NaN now and
// then) and log-uniform over [2^-30, 2^26), which crosses the limits 2^-27 and 2^-26 of the
// small arguments and 2^23 of the reductions; the sine's published hard cases and the
// cosine's hardest found, either sign, which send one result or both to the precise path;
// the doubles nearest to multiples of pi/2 and pi/512, where the reduced argument is tiny;
// every power of two and the limits with their neighbours, and zeros, Inf and NaN. The lanes
// (SINECOSINESSSE2, SINECOSINESAVX2) against SINECOSINE on the same arguments, both results of
// every lane bit for bit, the hard cases interleaved with easy ones.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "elementary.h"
#include "hard_cases.h"
#include "lanes_check.h"
#include "tally.h"

using namespace lanes_check;

namespace {

std::string check_both(const std::vector<double>& xs, const char* what)
{
    std::uint64_t wrong = 0;
    for (const double x : xs) {
        double s_want, c_want, s, c;
        SINE(&s_want, &x);
        COSINE(&c_want, &x);
        SINECOSINE(&s, &c, &x);
        if ((!same(s, s_want) || !same(c, c_want)) && ++wrong <= 10) {
            std::printf("  %s: SINECOSINE(%s) = %s, %s; SINE %s, COSINE %s\n", what,
                        show(x).c_str(), show(s).c_str(), show(c).c_str(),
                        show(s_want).c_str(), show(c_want).c_str());
        }
        double in_place = x, other;  // the results through the argument's own address
        SINECOSINE(&in_place, &other, &in_place);
        if (!same(in_place, s_want) && ++wrong <= 10) {
            std::printf("  %s: SINECOSINE in place at %s\n", what, show(x).c_str());
        }
    }
    return wrong == 0 ? std::string()
                      : std::string(what) + ": " + std::to_string(wrong) + " of " +
                            std::to_string(xs.size()) + " differ; ";
}

// The lanes (SINECOSINESSSE2, and SINECOSINESAVX2 where the CPU has it) against SINECOSINE,
// both results of every lane, in every window of consecutive arguments (so that each
// argument meets every lane and every neighbour), and in place (the sines through the
// arguments' own array).
std::string check_lanes(const std::vector<double>& xs, const char* what)
{
    std::int32_t wide = 0;
    CPUHASAVX2(&wide);
    struct LanePath {
        const char* name;
        std::size_t lanes;
        void (*routine)(double*, double*, const double*);
    };
    std::vector<LanePath> paths = {{"SINECOSINESSSE2", 2, SINECOSINESSSE2}};
    if (wide != 0) {
        paths.push_back({"SINECOSINESAVX2", 4, SINECOSINESAVX2});
    }
    std::vector<double> s_want(xs.size()), c_want(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        SINECOSINE(&s_want[k], &c_want[k], &xs[k]);
    }
    std::string problems;
    for (const LanePath& path : paths) {
        std::uint64_t wrong = 0;
        for (std::size_t k = 0; k + path.lanes <= xs.size(); ++k) {
            double s[4], c[4], in_place[4], other[4];
            path.routine(s, c, &xs[k]);
            std::memcpy(in_place, &xs[k], path.lanes * sizeof(double));
            path.routine(in_place, other, in_place);
            for (std::size_t l = 0; l < path.lanes; ++l) {
                const bool right = same(s[l], s_want[k + l]) && same(c[l], c_want[k + l]) &&
                                   same(in_place[l], s_want[k + l]) &&
                                   same(other[l], c_want[k + l]);
                if (!right && ++wrong <= 10) {
                    std::printf("  %s, %s lane %zu: (%s) = %s, %s; want %s, %s\n", what,
                                path.name, l, show(xs[k + l]).c_str(), show(s[l]).c_str(),
                                show(c[l]).c_str(), show(s_want[k + l]).c_str(),
                                show(c_want[k + l]).c_str());
                }
            }
        }
        if (wrong != 0) {
            problems += std::string(path.name) + ": " + std::to_string(wrong) + " of " +
                        std::to_string(xs.size()) + " " + what + " wrong; ";
        }
    }
    return problems;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> files;
    const std::uint64_t count = parse_arguments(argc, argv, files);
    if (files.size() != 2) {
        std::printf("usage: sinecosine_test [--count N] SIN_HARDCASES COS_WORST\n");
        return 2;
    }
    SplitMix64 random = stream(5, count);
    std::vector<double> easy = random_arguments(count, -30, 26, random);
    for (int k = 1; k < 20000; ++k) {
        for (const double step : {1.5707963267948966, 0.006135923151542565}) {
            const double x = k * step;
            easy.push_back(x);
            easy.push_back(std::nextafter(x, 0.0));
            easy.push_back(std::nextafter(x, 1e300));
        }
    }
    const std::vector<double> hard = with_either_sign(read_hard_cases(files[0]));
    const std::vector<double> cos_hard = with_either_sign(read_hard_cases(files[1]));

    Tally tally;
    std::string problems = hard.size() != 2 * 41061 ? "sin hard-case file missing or short; " : "";
    problems += cos_hard.size() < 80 ? "cos worst-case file missing or short; " : "";
    problems += check_both(easy, "random and near multiples of pi/512");
    problems += check_both(hard, "sin hard cases");
    problems += check_both(cos_hard, "cos hardest found");
    problems += check_both(edges({0x1p-27, 0x1p-26, 0x1p23, 1.5707963267948966,
                                  3.141592653589793, 0x1.921fb54442d18p+1023}),
                           "edges, zeros, Inf and NaN");
    tally.record("sinecosine against SINE and COSINE", problems);
    std::string lane_problems = check_lanes(easy, "random and near multiples of pi/512");
    lane_problems += check_lanes(hard, "sin hard cases");
    lane_problems += check_lanes(interleaved(hard, easy), "interleaved sin hard cases");
    lane_problems += check_lanes(interleaved(cos_hard, easy), "interleaved cos hardest found");
    lane_problems += check_lanes(edges({0x1p-27, 0x1p-26, 0x1p23, 1.5707963267948966,
                                        3.141592653589793, 0x1.921fb54442d18p+1023}),
                                 "edges, zeros, Inf and NaN");
    tally.record("sinecosine lanes against SINECOSINE", lane_problems);
    return tally.finish();
}
