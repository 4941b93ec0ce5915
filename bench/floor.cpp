#include "floor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imhofcdf.h"
#if !QFCDF_SYSTEM_MATH
#include "elementary.h"
#endif

#if !defined(__x86_64__) && !defined(__i386__)
#include <benchmark/benchmark.h>
#endif

namespace {

// Keeps a value opaque to the optimiser: it must exist in a register, and the compiler may
// assume nothing about it afterwards. Costs no instruction.
inline void Opaque(double& value)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("" : "+x"(value));
#else
    benchmark::DoNotOptimize(value);
#endif
}

// The functions the kernel computes with.
#if QFCDF_SYSTEM_MATH
double Atan(double t) { return std::atan(t); }
double Sin(double theta) { return std::sin(theta); }
double FourthRoot(double B) { return std::pow(B, 0.25); }
#else
double Atan(double t)
{
    double a;
    ARCTANGENT(&a, &t);
    return a;
}
double Sin(double theta)
{
    double s;
    SINE(&s, &theta);
    return s;
}
double FourthRoot(double B)
{
    double rho;
    FOURTHROOT(&rho, &B);
    return rho;
}
#endif

}  // namespace

Problem MakeProblem(std::int32_t m)
{
    Problem problem;
    problem.m = m;
    for (std::int32_t j = 0; j < m; ++j) {
        const double size = (0.5 + (j + 0.5) / m) / m;
        problem.lambda.push_back(j % 4 == 3 ? -size : size);
        problem.x += problem.lambda.back();
    }
    return problem;
}

// Follows the kernel's arithmetic step by step and records the arguments of its calls. The
// answer rebuilt from the recorded calls must equal the kernel's to the bit; otherwise the
// floor would not be timing the kernel's own calls. The rebuilt answer uses the functions
// the kernel uses: the C++ library's with QFCDF_SYSTEM_MATH, the kernel's own otherwise
// (ARCTANGENTSUM adds as ARCTANGENT one by one does).
LibraryArguments RecordArguments(const Problem& problem)
{
    LibraryArguments recorded;
    double u = problem.h * 0.5;
    double S = 0.0;
    for (std::int32_t k = 1; k <= problem.n; ++k) {
        const double w = u + u;
        double A = 0.0;
        double B = 1.0;
        for (std::int32_t j = 0; j < problem.m; ++j) {
            const double t = problem.lambda[static_cast<std::size_t>(j)] * w;
            recorded.atan.push_back(t);
            A = A + Atan(t);
            B = B * (t * t + 1.0);
        }
        const double theta = A * 0.5 - u * problem.x;
        recorded.sin.push_back(theta);
        recorded.pow.push_back(B);
        S = S + Sin(theta) / ((static_cast<double>(k) - 0.5) * FourthRoot(B));
        u = u + problem.h;
    }
    const double rebuilt = 0.5 - S / 3.141592653589793;

    double p = 0.0;
    IMHOFCDF(&p, &problem.x, problem.lambda.data(), &problem.h, &problem.n, &problem.m);
    if (std::memcmp(&p, &rebuilt, sizeof p) != 0) {
        throw std::logic_error("recorded library calls do not reproduce the kernel's answer");
    }
    return recorded;
}

// The floor: every library call of one kernel evaluation, node by node, with nothing else.
// Each argument is made opaque so the call cannot be hoisted or folded, and each result is
// kept so the call cannot be dropped.
void LIBRARYFLOOR(const LibraryArguments& recorded, std::int32_t n, std::int32_t m)
{
    const double* t = recorded.atan.data();
    for (std::int32_t k = 0; k < n; ++k) {
        for (std::int32_t j = 0; j < m; ++j) {
            double argument = *t++;
            Opaque(argument);
            double angle = std::atan(argument);
            Opaque(angle);
        }
        double theta = recorded.sin[static_cast<std::size_t>(k)];
        Opaque(theta);
        double sine = std::sin(theta);
        Opaque(sine);
        double B = recorded.pow[static_cast<std::size_t>(k)];
        Opaque(B);
        double rho = std::pow(B, 0.25);
        Opaque(rho);
    }
}
