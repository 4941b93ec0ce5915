// floor_table [LARGEST_EQUAL [LARGEST_SPREAD]]
//
// The smallest tol that QFCDFPARAMS accepts (its floor) for m = 1, 10, ... weights, equal
// (all 1, up to LARGEST_EQUAL, default 10^6) and spread (log-uniform from 1 down to 0.01,
// largest first, up to LARGEST_SPREAD, default 10^4: MPFR takes each of their arctangents
// apart), at x = E Q and E Q +- 2 sd; with, at the rule's choice for tol = floor, its
// rounding bound R and the kernel's rounding error measured against the same sum in MPFR.
// Prints the table of docs/accuracy.md: per m and family the floor and R at x = E Q, the
// largest error measured over the three x, and floor / that error. About five minutes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "floor.h"

int main(int argc, char** argv)
{
    const double largest_equal = argc > 1 ? std::atof(argv[1]) : 1e6;
    const double largest_spread = argc > 2 ? std::atof(argv[2]) : 1e4;
    std::printf("| m | weights | floor | R at the floor | largest error measured | floor / error |"
                " R / error |\n|---|---|---|---|---|---|---|\n");
    for (double m = 1.0; m <= largest_equal; m *= 10.0) {
        for (int spread = 0; spread < 2 && (spread == 0 || m <= largest_spread); ++spread) {
            const std::size_t count = static_cast<std::size_t>(m);
            std::vector<double> lambda(count, 1.0);
            double mean = 0.0, variance = 0.0;
            for (std::size_t j = 0; j < count; ++j) {
                if (spread != 0 && count > 1) {
                    lambda[j] = std::pow(0.01, static_cast<double>(j) / (m - 1.0));
                }
                mean += lambda[j];
                variance += 2.0 * lambda[j] * lambda[j];
            }
            const double sd = std::sqrt(variance);
            double worst = 0.0;
            qfcdf_test::Floor at_mean = {};
            for (int z = 0; z < 3; ++z) {
                const double x = mean + (z == 0 ? 0.0 : z == 1 ? 2.0 : -2.0) * sd;
                const qfcdf_test::Floor f = qfcdf_test::measure_floor(x, lambda);
                if (z == 0) {
                    at_mean = f;
                }
                worst = std::fmax(worst, f.measured);
                if (!(f.measured <= f.rounding)) {
                    std::printf("rounding bound exceeded at m = %g x = %.17g: %.3g > %.3g\n", m,
                                x, f.measured, f.rounding);
                    return 1;
                }
            }
            std::printf("| %.0f | %s | %.2g | %.2g | %.2g | %.0f | %.0f |\n", m,
                        spread != 0 ? "spread" : "equal", at_mean.floor, at_mean.rounding, worst,
                        at_mean.floor / worst, at_mean.rounding / worst);
            std::fflush(stdout);
        }
    }
    return 0;
}
