// The exponentials' lanes against their scalar routines, bit for bit on every lane
// (lanes_check.h): EXPONENTIALSSSE2 and EXPONENTIALSAVX2 against EXPONENTIAL, and both results
// of EXPONENTIALMINUS1SSSE2 and EXPONENTIALMINUS1SAVX2 against EXPONENTIALMINUS1, in every
// window of consecutive arguments and in place.
//
//   exponential_lanes_test [--count N]
//
// The lanes' own ranges are |x| < 708 and 2^-54 <= x < 708; the arguments reach beyond them
// (the subnormal results, the overflow, negative arguments of e^x - 1), and the doubles
// nearest to multiples of ln2/128, where the reduced argument is tiny.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "elementary.h"
#include "lanes_check.h"
#include "tally.h"

using namespace lanes_check;

namespace {

using TwoResults = void (*)(double*, double*, const double*);

// Both results of every lane of the pair and quad routines against the scalar routine.
std::string check_two(TwoResults scalar, const std::vector<Path>& paths,
                      const std::vector<TwoResults>& routines, const std::vector<double>& xs,
                      const char* what)
{
    std::vector<double> m_want(xs.size()), e_want(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        scalar(&m_want[k], &e_want[k], &xs[k]);
    }
    std::string problems;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const std::size_t lanes = static_cast<std::size_t>(paths[p].lanes);
        std::uint64_t wrong = 0;
        for (std::size_t k = 0; k + lanes <= xs.size(); ++k) {
            double m[4], e[4], in_place[4], other[4];
            routines[p](m, e, &xs[k]);
            std::memcpy(in_place, &xs[k], lanes * sizeof(double));
            routines[p](in_place, other, in_place);
            for (std::size_t l = 0; l < lanes; ++l) {
                const bool right = same(m[l], m_want[k + l]) && same(e[l], e_want[k + l]) &&
                                   same(in_place[l], m_want[k + l]) &&
                                   same(other[l], e_want[k + l]);
                if (!right && ++wrong <= 10) {
                    std::printf("  %s, %s lane %zu: (%s) = %s, %s; want %s, %s\n", what,
                                paths[p].name, l, show(xs[k + l]).c_str(), show(m[l]).c_str(),
                                show(e[l]).c_str(), show(m_want[k + l]).c_str(),
                                show(e_want[k + l]).c_str());
                }
            }
        }
        if (wrong != 0) {
            problems += std::string(paths[p].name) + ": " + std::to_string(wrong) + " of " +
                        std::to_string(xs.size()) + " " + what + " wrong; ";
        }
    }
    return problems;
}

// The pair and quad routines of EXPONENTIALMINUS1 as paths: the first result alone, for
// lanes_check's paths() (which drops the quad where the CPU has no AVX2).
void minus_1_pair(double* y, const double* x)
{
    double e[2];
    EXPONENTIALMINUS1SSSE2(y, e, x);
}

void minus_1_quad(double* y, const double* x)
{
    double e[4];
    EXPONENTIALMINUS1SAVX2(y, e, x);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> files;
    const std::uint64_t count = parse_arguments(argc, argv, files);
    SplitMix64 random = stream(6, count);
    std::vector<double> easy = random_arguments(count, -60, 10, random);
    for (int k = -140000; k <= 140000; k += 7) {
        const double x = k * 0.005415212348111709;  // about ln2/128
        easy.push_back(x);
        easy.push_back(std::nextafter(x, 0.0));
    }
    const std::vector<double> ends = edges({0x1p-54, 708.0, 709.78, 710.0, -708.0, -745.0,
                                            -746.0, 0.693147180559945, 36.7});

    Tally tally;
    const Function exponential{
        "exp", EXPONENTIAL,
        paths({"EXPONENTIALSSSE2", 2, EXPONENTIALSSSE2}, {"EXPONENTIALSAVX2", 4, EXPONENTIALSAVX2})};
    std::string problems = check(exponential, easy, "random and near multiples of ln2/128");
    problems += check(exponential, ends, "edges");
    tally.record("exponential lanes", problems);

    const std::vector<Path> minus_1_paths =
        paths({"EXPONENTIALMINUS1SSSE2", 2, minus_1_pair}, {"EXPONENTIALMINUS1SAVX2", 4, minus_1_quad});
    std::vector<TwoResults> routines = {EXPONENTIALMINUS1SSSE2};
    if (minus_1_paths.size() > 1) {
        routines.push_back(EXPONENTIALMINUS1SAVX2);
    }
    std::string minus_1 = check_two(EXPONENTIALMINUS1, minus_1_paths, routines, easy,
                                    "random and near multiples of ln2/128");
    minus_1 += check_two(EXPONENTIALMINUS1, minus_1_paths, routines, ends, "edges");
    tally.record("exponential minus 1 lanes", minus_1);
    return tally.finish();
}
