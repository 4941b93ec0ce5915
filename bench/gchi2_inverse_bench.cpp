// make bench: the cost of GCHI2PDF and GCHI2INV against GCHI2CDF's on the problems of the
// gchi2 tests (tests/gchi2/references/general-1000.txt), each at the problem's own point x
// and tail: per problem, the time of gchi2pdf(x) over that of gchi2cdf(x), and the time of
// gchi2inv(p) over that of the pair gchi2cdf(x) + gchi2pdf(x), p = P(x) from the reference
// and x its quantile; each time the least of 3 runs, in one run of this program. Prints the
// distribution of both ratios over the problems (mean, quartiles, 90th percentile, maximum).
//
//   gchi2_inverse_bench [REFERENCES]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gchi2cdf.h"
#include "gchi2inv.h"
#include "gchi2pdf.h"
#include "problems.h"

namespace {

using Routine = void (*)(double*, double*, std::int32_t*, const double*, const std::int64_t*,
                         const double*, const std::int32_t*, const double*, const std::int32_t*,
                         const double*, const std::int32_t*, const double*, const double*,
                         const std::int32_t*, const double*, const double*);

// The least time of 3 calls, in seconds.
double seconds(Routine routine, const gchi2refs::Problem& law, double at, std::int32_t options)
{
    const std::int64_t count = 1;
    const std::int32_t m = static_cast<std::int32_t>(law.w.size());
    const std::int32_t kcount = static_cast<std::int32_t>(law.k.size());
    const std::int32_t lambdacount = static_cast<std::int32_t>(law.lambda.size());
    const double reltol = 1e-12, abstol = 0.0;
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        double y, err;
        std::int32_t status;
        const auto start = std::chrono::steady_clock::now();
        routine(&y, &err, &status, &at, &count, law.w.data(), &m, law.k.data(), &kcount,
                law.lambda.data(), &lambdacount, &law.s, &law.offset, &options, &reltol,
                &abstol);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

void show(const char* what, std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    double mean = 0.0;
    for (const double r : ratios) {
        mean += r;
    }
    mean /= static_cast<double>(ratios.size());
    const double last = static_cast<double>(ratios.size() - 1);
    const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * last)]; };
    std::printf("  %-36s mean %5.2f  quartiles %5.2f %5.2f %5.2f  90%% %5.2f  max %6.2f\n", what,
                mean, at(0.25), at(0.5), at(0.75), at(0.9), ratios.back());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path =
        argc > 1 ? argv[1] : GCHI2_REFERENCES "/general-1000.txt";
    const gchi2refs::GeneralFile file = gchi2refs::read_general(path);
    std::vector<double> pdf_over_cdf, inv_over_pair;
    for (const gchi2refs::Reference& r : file.references) {
        if (!(r.P > 0.0)) {
            continue;
        }
        const std::int32_t tail = r.upper ? GCHI2_UPPER : 0;
        const double cdf = seconds(GCHI2CDF, r.problem, r.x, tail);
        const double pdf = seconds(GCHI2PDF, r.problem, r.x, 0);
        const double inv = seconds(GCHI2INV, r.problem, r.P, tail);
        pdf_over_cdf.push_back(pdf / cdf);
        inv_over_pair.push_back(inv / (cdf + pdf));
    }
    std::printf("gchi2pdf and gchi2inv against gchi2cdf at the same x, %zu problems of %s:\n",
                pdf_over_cdf.size(), path.c_str());
    show("gchi2pdf(x) / gchi2cdf(x)", pdf_over_cdf);
    show("gchi2inv(p) / (gchi2cdf + gchi2pdf)", inv_over_pair);
    return 0;
}
