/* QFCDFPARAMS called from C: the header compiles as C, the routine links from C, and the
 * typical problem gets a choice within tol. */
#include <stdio.h>

#include "qfcdfparams.h"

int main(void)
{
    const double x = 3.84, lambda[] = {1.0}, tol = 1e-6;
    const int32_t m = 1;
    double h, N, bound;
    int32_t status;
    QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda, &m, &tol);
    printf("status %d h %.17g N %.17g bound %.17g\n", (int)status, h, N, bound);
    return status == QFCDFPARAMS_OK && h > 0.0 && N > 0.0 && bound > 0.0 && bound <= tol ? 0 : 1;
}
