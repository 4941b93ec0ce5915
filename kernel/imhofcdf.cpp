#include "imhofcdf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/binary64.h"

// QFCDF_SYSTEM_MATH=1 takes sin, atan and pow from the C++ standard library, as the
// formula is written; otherwise the kernel's own correctly rounded routines, which give
// the same bits on every platform (kernelmath.h).
#if !defined(QFCDF_SYSTEM_MATH)
#define QFCDF_SYSTEM_MATH 0
#endif
#if QFCDF_SYSTEM_MATH
#include <cmath>
#else
#include "imhofnodes.h"
#include "elementary.h"
#endif

// Imhof's formula for the lower tail, in the integration variable v:
//
//   P(Q <= x) = 1/2 - (1/pi) * Integral_0^inf sin(theta(v)) / (v * rho(v)) dv,
//   theta(v)  = 1/2 * sum_j atan(lambda_j v) - 1/2 * x v,
//   rho(v)    = prod_j (1 + lambda_j^2 v^2)^(1/4).
//
// The integral is replaced by the midpoint rule with step 2h over n intervals, nodes
// v_k = 2h (k - 1/2), k = 1..n. With u_k = v_k / 2 and t_j = 2 u_k lambda_j, node k
// contributes sin(theta_k) / ((k - 1/2) rho_k): the step cancels against v_k. So
//
//   p = 1/2 - S / pi,  S = sum_k sin(A_k / 2 - u_k x) / ((k - 1/2) * B_k^(1/4)),
//   A_k = sum_j atan(t_j),  B_k = prod_j (t_j^2 + 1).
//
// u starts at h/2 and advances by repeated addition of h; both inner sums run over
// ascending j and the node sum over ascending k. t holds the scaled weights of the
// current node: formed once, read by the angle sum and by the product.
//
// The time goes into the m arctangents, the fourth root and the sine of each node; the
// rest is arranged to overlap with them as far as it can, without changing a single
// rounding.
//
// With the kernel's own routines, the nodes are evaluated side by side: they depend on
// each other only through u, formed by repeated addition before the block, and through S,
// added after it. A block of eight consecutive nodes (AVX2, where the CPU has it) or four
// (SSE2) is one call of imhof_nodes_avx2 or imhof_nodes_sse2 (imhofnodes.h), whose lanes
// are the nodes: for j = 1..m in ascending order, t_j is formed for every node of the block
// at once, taken into each node's product and, by the arctangent's lanes, into each node's
// angle sum; then the fourth roots and the sines of the block, by the lanes of FOURTHROOT
// and SINE. Each lane performs exactly the operations of one node below, so each node's
// s and rho are bit for bit what they would be on their own, and S takes them in
// ascending k. The nodes left over after the last block (n not a multiple of its width)
// are taken one by one, as below.
//
// One at a time, the m arctangents of a node are one call of ARCTANGENTSUM, which
// evaluates them side by side (with AVX2 where the CPU has it) and adds them into A in
// ascending j, bit for bit as the loop would (a single arctangent is one call of
// ARCTANGENT). The product B is formed first, as t is written: its chain of
// multiplications then runs while the arctangents are computed. The fourth root needs
// only B and the sine needs all of A, so the root is taken first.
//
// With the standard library's (QFCDF_SYSTEM_MATH), one pass over j forms t_j and takes
// it into the product and the angle sum: the product's chain of multiplications then runs
// while the arctangents are computed, rather than after them, and t_j is folded into B
// before the call, so it need not survive the call. The power is taken before the sine,
// while the last arctangent is still finishing.
//
// path is the caller's choice of the vector path (1 AVX2, 0 SSE2), or null to let the
// kernel choose it.
static void imhofcdf(double* p, const double* x, const double* lambda, const double* h,
                     const std::int32_t* n, const std::int32_t* m, const std::int32_t* path)
{
    const double pi = 3.141592653589793;  // 0x400921FB54442D18

    // The work array. Without it the computation stops, and p is left as it was.
    const std::size_t weights = *m > 0 ? static_cast<std::size_t>(*m) : 0;
    if (weights > SIZE_MAX / sizeof(double)) {
        return;
    }
    double* const t = static_cast<double*>(std::malloc(weights * sizeof(double)));
    if (t == nullptr && weights > 0) {
        return;
    }

    const double point = *x;
    const double step = *h;
    const std::int64_t nodes = *n;  // 64-bit, so that k can pass n = 2^31 - 1

    double u = step * 0.5;
    double S = 0.0;

#if QFCDF_SYSTEM_MATH
    (void)path;
    for (std::int64_t k = 1; k <= nodes; ++k) {
        const double w = u + u;
        double A = 0.0;
        double B = 1.0;
        for (std::size_t j = 0; j < weights; ++j) {
            t[j] = lambda[j] * w;
            B = B * (t[j] * t[j] + 1.0);
            A = A + std::atan(t[j]);
        }
        const double rho = std::pow(B, 0.25);
        const double theta = A * 0.5 - u * point;
        const double s = std::sin(theta);

        S = S + s / ((static_cast<double>(k) - 0.5) * rho);
        u = u + step;
    }
#else
    // The AVX2 path where the CPU has it, asked at most once per call. Where the answer must
    // come from CPUID (math/common/cpu.cpp: not on Windows or with glibc, whose operating
    // systems keep it), asking takes microseconds under a hypervisor, more than AVX2 saves
    // over SSE2 on small calls, so those take the SSE2 path without asking. Both paths give
    // the same bits.
    const std::int32_t count = static_cast<std::int32_t>(weights);
    std::int32_t wide = 0;
    if (path != nullptr) {
        wide = *path;
    } else if (nodes > 0 && static_cast<std::uint64_t>(nodes) * (weights + 2) >= 1024) {
        CPUHASAVX2(&wide);
    }

    // The blocks. u_k for the block's nodes by repeated addition, as one at a time.
    const std::int64_t width =
        wide != 0 ? qfcdf::imhof_nodes_avx2_width : qfcdf::imhof_nodes_sse2_width;
    std::int64_t k = 1;
    for (; nodes - k + 1 >= width; k += width) {
        double uk[qfcdf::imhof_nodes_avx2_width], s[qfcdf::imhof_nodes_avx2_width],
            rho[qfcdf::imhof_nodes_avx2_width];
        for (std::int64_t l = 0; l < width; ++l) {
            uk[l] = u;
            u = u + step;
        }
        if (wide != 0) {
            qfcdf::imhof_nodes_avx2(s, rho, uk, lambda, count, point);
        } else {
            qfcdf::imhof_nodes_sse2(s, rho, uk, lambda, count, point);
        }
        for (std::int64_t l = 0; l < width; ++l) {
            S = S + s[l] / ((static_cast<double>(k + l) - 0.5) * rho[l]);
        }
    }

    // The nodes left over, one at a time.
    for (; k <= nodes; ++k) {
        const double w = u + u;
        double B = 1.0;
        for (std::size_t j = 0; j < weights; ++j) {
            t[j] = lambda[j] * w;
            B = B * (t[j] * t[j] + 1.0);
        }
        // A single arctangent goes straight to ARCTANGENT, which costs less than the sum
        // of one; 0 + atan t_1 is the sum's first addition.
        double A;
        if (count == 1) {
            double a;
            ARCTANGENT(&a, t);
            A = 0.0 + a;
        } else {
            ARCTANGENTSUM(&A, t, &count, &wide);
        }
        double rho;
        FOURTHROOT(&rho, &B);
        const double theta = A * 0.5 - u * point;
        double s;
        SINE(&s, &theta);

        S = S + s / ((static_cast<double>(k) - 0.5) * rho);
        u = u + step;
    }
#endif

    *p = 0.5 - S / pi;
    std::free(t);
}

extern "C" void IMHOFCDF(double* p, const double* x, const double* lambda, const double* h,
                         const std::int32_t* n, const std::int32_t* m)
{
    imhofcdf(p, x, lambda, h, n, m, nullptr);
}

extern "C" void IMHOFCDFPATH(double* p, const double* x, const double* lambda, const double* h,
                             const std::int32_t* n, const std::int32_t* m,
                             const std::int32_t* wide)
{
    imhofcdf(p, x, lambda, h, n, m, wide);
}
