// GCHI2PDF against densities known to 34 digits: the closed forms of exact.txt (chi-square and
// non-central chi-square terms, paired weights of either sign, Ruben's series, a term with a
// normal one, down to 1e-300 and, in logarithms, far below), general.py's integral at the
// random problems of general-1000.txt (general-long.txt in the long run), and a centred
// difference of general.py's distribution function (pdf_difference.txt). At the default
// tolerances every answer meets |f - F'| <= 1e-12 F' (F' from the smallest normal double
// up, below the largest), every log answer |log f - log F'| <= 1e-12 max(1, |log F'|), and err
// bounds the error made each time; the differences are taken in MPFR from the references'
// decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hex_bits.h"
#include "problems.h"
#include "routines.h"

namespace {

using gchi2_routines::difference;
using gchi2_routines::pdf;

struct Density {
    std::string name;
    gchi2refs::Problem law;
    double x;
    std::string logf;  // natural log, decimal
};

std::vector<Density> of_references(const std::vector<gchi2refs::Reference>& references)
{
    std::vector<Density> out;
    for (const gchi2refs::Reference& r : references) {
        out.push_back(Density{r.name, r.problem, r.x, r.logf_text});
    }
    return out;
}

// pdf_difference.txt: index x_bits x logf f digits, the problems regenerated from their index.
std::vector<Density> read_difference(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Density> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string index, bits, decimal, logf;
        fields >> index >> bits >> decimal >> logf;
        Density d;
        d.name = "difference " + index;
        d.law = gchi2refs::problem(gchi2refs::kSeed, std::stoull(index));
        EXPECT_TRUE(parse_bits(bits.c_str(), &d.x)) << line;
        d.logf = logf;
        out.push_back(d);
    }
    return out;
}

struct Worst {
    double relative = 0.0, log = 0.0, ratio = 0.0;
};

void check(const std::vector<Density>& cases, std::size_t at_least)
{
    ASSERT_GE(cases.size(), at_least);
    Worst worst;
    int floor = 0;
    for (const Density& c : cases) {
        const double logf = std::stod(c.logf);
        if (logf > -708.0 && logf < 709.0) {
            const gchi2_routines::Answer a = pdf(c.law, c.x, 0);
            const double F = std::exp(logf);
            const double error = difference(a.value, c.logf, true);
            EXPECT_LE(error, 1e-12 * F) << c.name << " at " << c.x << ": f = " << a.value;
            EXPECT_GE(a.err, error) << c.name << " at " << c.x;
            // The bound can exceed the tolerance, by at most a factor 2, where the exponent
            // E = K(c) - c y is large (|E| of 600 and more, from far tails, or from points
            // far nearer the end of the support than the weights' size, where log(w / x)
            // ~ 700): its own rounding, a few units of eps |E|, is then 1e-12 f alone.
            if (a.status != GCHI2_OK) {
                ++floor;
                EXPECT_LE(a.err, 2e-12 * a.value) << c.name << " at " << c.x;
            }
            worst.relative = std::max(worst.relative, error / F);
            if (error > 0.0) {
                worst.ratio = std::max(worst.ratio, error / a.err);
            }
        }
        const gchi2_routines::Answer a = pdf(c.law, c.x, GCHI2_LOG);
        const double error = difference(a.value, c.logf, false);
        const double size = std::max(1.0, std::fabs(logf));
        EXPECT_LE(error, 1e-12 * size) << c.name << " at " << c.x << ": log f = " << a.value;
        EXPECT_GE(a.err, error) << c.name << " at " << c.x;
        EXPECT_EQ(a.status, GCHI2_OK) << c.name << " at " << c.x;
        worst.log = std::max(worst.log, error / size);
    }
    std::printf("%zu densities: worst |f - F'| / F' %.3g, worst |log f - log F'| / max(1, |log "
                "F'|) %.3g, worst |f - F'| / err %.3g; %d with err above 1e-12 f\n",
                cases.size(), worst.relative, worst.log, worst.ratio, floor);
    EXPECT_LE(floor, static_cast<int>(cases.size() / 50) + 8);
}

TEST(PdfReferences, ExactLaws)
{
    check(of_references(gchi2refs::read_exact(GCHI2_REFERENCES "/exact.txt")), 600);
}

TEST(PdfReferences, RandomProblems)
{
    check(of_references(gchi2refs::read_general(GCHI2_REFERENCES "/general-1000.txt").references),
          1000);
}

// At looser tolerances the step is long and the rule's bound from the strip (hyperbola.cpp)
// makes most of err: where an underestimated mass along the strip's lines would show.
TEST(PdfReferences, RandomProblemsAtLooseTolerances)
{
    const std::vector<Density> cases =
        of_references(gchi2refs::read_general(GCHI2_REFERENCES "/general-1000.txt").references);
    for (const double reltol : {1e-4, 1e-8}) {
        for (const Density& c : cases) {
            const double logf = std::stod(c.logf);
            if (!(logf > -708.0 && logf < 709.0)) {
                continue;
            }
            const gchi2_routines::Answer a =
                gchi2_routines::call(GCHI2PDF, c.law, c.x, 0, reltol);
            const double error = difference(a.value, c.logf, true);
            EXPECT_LE(error, reltol * std::exp(logf)) << c.name << " at " << reltol;
            EXPECT_GE(a.err, error) << c.name << " at " << reltol;
            EXPECT_EQ(a.status, GCHI2_OK) << c.name << " at " << reltol;
        }
    }
}

TEST(PdfReferences, CentredDifference)
{
    check(read_difference(GCHI2_TESTS "/pdf_difference.txt"), 50);
}

// The long run (label long): the 10^4 problems of general-long.txt.
TEST(PdfLong, RandomProblems)
{
    check(of_references(gchi2refs::read_general(GCHI2_REFERENCES "/general-long.txt").references),
          10000);
}

}  // namespace
