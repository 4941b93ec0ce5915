// The three parts of the error bound of QFCDFPARAMS, from the summary of the weights
// (weights.h), in its units. docs/accuracy.md derives each; bounds.cpp restates each above
// the code that computes it.
//
//   |p - P(Q <= x)| <= A(h) + T(h, n) + R(h, n)
//
// for the kernel's p at step 2h with n nodes: A the aliasing of the step, T the part of the
// sum left out after n nodes, R the rounding of the kernel's own binary64 arithmetic. Each
// is an upper bound after the rounding of its own evaluation.
#ifndef QFCDF_PARAMS_BOUNDS_H
#define QFCDF_PARAMS_BOUNDS_H

#include "weights.h"

namespace qfcdf_params {

// The aliasing bound at step 2h: A(h) >= max(P(Q > x + L), P(Q <= x - L)), L = 2 pi / h.
// *slope receives d ln A / d ln h, for the search.
double aliasing(const Weights& w, double h, double* slope);

// What the truncation bound needs of the step alone: s = |sin(x h / 2)|, a lower bound.
struct Step {
    double h;
    double phase;  // |x| h / 2
    double sine;   // a lower bound on sin(phase)
    double cosine;
};
Step make_step(const Weights& w, double h);

// The truncation bound after n nodes (n >= 1, not necessarily whole). *beta_n and *beta_h
// receive -d ln T / d ln n and -d ln T / d ln h of the bound that is smallest, for the search.
double truncation(const Weights& w, const Step& step, double n, double* beta_n, double* beta_h);

// What the rounding bound needs of the weights beyond their summary, worked out once by
// summarize: node_scale and node_tail.
void node_weights(Weights* w);

// An upper bound on sum_{k<=n} 1 / ((k - 1/2) rho(v_k)), v_k = 2h(k - 1/2), for n >= 1 nodes:
// H = 2 + ln(2n - 1), or the bound from node_scale and node_tail where that is smaller.
double node_weight_sum(const Weights& w, double h, double n);

// The rounding bound of the kernel's sum of n whole nodes at step 2h, for h with at most 21
// significant bits (so that the kernel's nodes are exact).
double rounding(const Weights& w, double h, double n);

}  // namespace qfcdf_params

#endif
