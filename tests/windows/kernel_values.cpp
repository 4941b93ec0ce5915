// Prints IMHOFCDF over a fixed table of cases, one line a case: the case, the result's
// bits in hex and the result to 17 digits. The same program built for Linux and for
// Windows shows that every build gives the same bits (tools/compare-windows-results).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imhofcdf.h"

int main()
{
    const std::vector<std::vector<double>> weight_sets = {
        {1.0},
        {1.0, 1.0},
        {-1.0},
        {0.5, -1.0, 2.0},
        {3.0, 1.0, 0.2, 0.05},
        {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.05},
        {100.0, -0.01},
    };
    const double points[] = {-5.0, -1.0, 0.0, 0.5, 1.0, 2.0, 3.84, 10.0, 100.0, 12345.678};
    const double steps[] = {0.01, 0.1, 0.5};
    const std::int32_t node_counts[] = {1, 10, 500, 5000};

    int index = 0;
    for (std::size_t w = 0; w < weight_sets.size(); ++w) {
        const std::vector<double>& lambda = weight_sets[w];
        const std::int32_t m = static_cast<std::int32_t>(lambda.size());
        for (const double x : points) {
            for (const double h : steps) {
                for (const std::int32_t n : node_counts) {
                    double p = 0.0;
                    IMHOFCDF(&p, &x, lambda.data(), &h, &n, &m);
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &p, sizeof bits);
                    std::printf("%d weights=%zu x=%g h=%g n=%" PRId32 " %016" PRIx64 " %.17g\n",
                                index++, w, x, h, n, bits, p);
                }
            }
        }
    }
    return 0;
}
