// Terms of equal weight, gathered into one.
#include "gather.h"

#include <cstddef>
#include <cstdint>

#include "common/binary64.h"
#include "common/bits.h"
#include "common/doubledouble.h"

namespace qfcdf {
namespace gchi2 {

// Independent terms of one weight w add up to one term of that weight,
//
//   w chi2(k1, lambda1) + w chi2(k2, lambda2)  ~  w chi2(k1 + k2, lambda1 + lambda2),
//
// since their cumulant generating functions add and each is linear in k and lambda at fixed
// w: -(k/2) log(1 - 2 w z) + (lambda/2) 2 w z / (1 - 2 w z). So a term repeated n times is
// one term of n k and n lambda, and laws with few distinct weights among many terms (pools
// of equal weights, chi-square terms split into ones of one degree of freedom) cost what
// their distinct weights cost, at every vertex, contour and node.
//
// The gathering is exact: a term is taken into an earlier one of its weight only when both
// sums, of k/2 and of lambda/2, are exact doubles (2Sum's error is 0); otherwise it starts
// a new term of that weight, into which later ones go. The law is then the same to the last
// bit of its parameters, and so is every bound computed on it: what each step's rounding
// bound says of a term (the saddle search's, K(c)'s, the node's in exponent.cpp) it says of
// the gathered term, which is one term; only the order of the sums changes, and they have
// fewer terms.
//
// The terms of a weight are found by a hash table on the weight's bits, open addressing with
// linear probing, of T slots (the power of two from 2 m to 4 m), each 0 or 1 + the index of
// the last term of that weight kept: expected O(m) work, no allocation.
std::int64_t gather_equal_weights(double* w, double* half_k, double* half_lambda, std::int64_t m,
                                  double* table)
{
    if (m < 2) {
        return m;
    }
    int bits = 1;
    while ((std::int64_t{1} << bits) < 2 * m) {
        ++bits;
    }
    const std::uint64_t slots = std::uint64_t{1} << bits;
    for (std::uint64_t i = 0; i < slots; ++i) {
        table[i] = 0.0;
    }
    // Marks the terms taken into another: their weight becomes 0, which no kept term has.
    bool any = false;
    for (std::int64_t j = 0; j < m; ++j) {
        std::uint64_t i = (bits_of(w[j]) * 0x9E3779B97F4A7C15u) >> (64 - bits);
        for (;; i = (i + 1) & (slots - 1)) {
            if (table[i] == 0.0) {
                table[i] = static_cast<double>(j + 1);
                break;
            }
            const std::int64_t first = static_cast<std::int64_t>(table[i]) - 1;
            if (w[first] != w[j]) {
                continue;
            }
            double k_sum, k_error, lambda_sum, lambda_error;
            two_sum(half_k[first], half_k[j], k_sum, k_error);
            two_sum(half_lambda[first], half_lambda[j], lambda_sum, lambda_error);
            if (k_error == 0.0 && lambda_error == 0.0) {
                half_k[first] = k_sum;
                half_lambda[first] = lambda_sum;
                w[j] = 0.0;
                any = true;
            } else {
                table[i] = static_cast<double>(j + 1);  // later terms of w go into this one
            }
            break;
        }
    }
    if (!any) {
        return m;
    }
    std::int64_t kept = 0;
    for (std::int64_t j = 0; j < m; ++j) {
        if (w[j] != 0.0) {
            w[kept] = w[j];
            half_k[kept] = half_k[j];
            half_lambda[kept] = half_lambda[j];
            ++kept;
        }
    }
    return kept;
}

}  // namespace gchi2
}  // namespace qfcdf
