// TEMPORARY: stand-ins for SINE, ARCTANGENT, ARCTANGENTSUM* and CPUHASAVX2 over the C++
// library, so that the kernel's integration builds before the real routines are merged.
// To be removed when they land; never part of a release.
#include <cmath>
#include <cstdint>

#include "kernelmath.h"

extern "C" void SINE(double* y, const double* x) { *y = std::sin(*x); }

extern "C" void ARCTANGENT(double* y, const double* x) { *y = std::atan(*x); }

extern "C" void ARCTANGENTSUMSSE2(double* sum, const double* t, const std::int32_t* m)
{
    double s = 0.0;
    for (std::int32_t j = 0; j < *m; ++j) {
        s = s + std::atan(t[j]);
    }
    *sum = s;
}

extern "C" void ARCTANGENTSUMAVX2(double* sum, const double* t, const std::int32_t* m)
{
    ARCTANGENTSUMSSE2(sum, t, m);
}

extern "C" void ARCTANGENTSUM(double* sum, const double* t, const std::int32_t* m,
                              const std::int32_t* wide)
{
    if (*wide != 0) {
        ARCTANGENTSUMAVX2(sum, t, m);
    } else {
        ARCTANGENTSUMSSE2(sum, t, m);
    }
}

extern "C" void CPUHASAVX2(std::int32_t* yes) { *yes = 0; }
