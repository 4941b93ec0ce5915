// The midpoint sum after each of its first n nodes, for the error at every node count in
// one pass: what the fewest nodes that reach a tolerance are measured with.
#ifndef QFCDF_TESTS_PARTIAL_ANSWERS_H
#define QFCDF_TESTS_PARTIAL_ANSWERS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// p[k] = the answer after the first k nodes (p[0] = 0.5), k = 0 ... n, in the kernel's
// operations and order with the standard library's sin, atan and pow.
inline std::vector<double> partial_answers(double x, const std::vector<double>& lambda,
                                           double h, std::int64_t n)
{
    const double pi = 3.141592653589793;
    std::vector<double> p(static_cast<std::size_t>(n) + 1, 0.5);
    double u = h * 0.5, S = 0.0;
    for (std::int64_t k = 1; k <= n; ++k) {
        const double w = u + u;
        double A = 0.0, B = 1.0;
        for (double l : lambda) {
            const double t = l * w;
            B = B * (t * t + 1.0);
            A = A + std::atan(t);
        }
        S = S + std::sin(A * 0.5 - u * x) / ((static_cast<double>(k) - 0.5) * std::pow(B, 0.25));
        p[static_cast<std::size_t>(k)] = 0.5 - S / pi;
        u = u + h;
    }
    return p;
}

// The fewest nodes from which the error against P stays within tol up to the last node
// of p: the smallest k >= 1 with |p[j] - P| <= tol for every j from k to n - 1 (n = the
// last index; its own error is the caller's to judge).
inline std::int64_t fewest_nodes(const std::vector<double>& p, double P, double tol)
{
    std::int64_t k = static_cast<std::int64_t>(p.size()) - 1;
    while (k > 1 && std::fabs(p[static_cast<std::size_t>(k - 1)] - P) <= tol) {
        --k;
    }
    return k;
}

#endif
