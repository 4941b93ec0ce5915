// The typical call from C++: P(Q <= 3.84) for one weight 1, h = 0.1 and 500 nodes,
// the chi-square distribution with one degree of freedom (0.950).
#include <cstdint>
#include <cstdio>

#include "imhofcdf.h"

int main()
{
    const double x = 3.84;
    const double lambda[] = {1.0};
    const double h = 0.1;
    const std::int32_t n = 500;
    const std::int32_t m = 1;

    double p = 0.0;
    IMHOFCDF(&p, &x, lambda, &h, &n, &m);

    std::printf("kernel:  IMHOFCDF(x = 3.84, lambda = [1], h = 0.1, n = 500) = %.17g\n", p);
    return 0;
}
