// What the bounds of QFCDFPARAMS need from the weights: one pass over them fills a summary
// of a few numbers and up to 64 bins, and every bound is then evaluated from the summary
// alone, at a cost that depends on the number of bins, not on m.
//
// Units. The weights are held as l_j = lambda_j / scale, scale = 2^E the power of two that
// puts the largest magnitude in [1, 2), and x as x / scale. A step h in these units is h /
// scale in the caller's, so every product lambda_j v and x v, which is all that the bounds
// depend on, is the same in both; the division by a power of two is exact for every l_j of
// at least 2^-1022 (smaller ones are held as 2^-1022 where an upper bound is needed and as 0
// where a lower bound is).
//
// Bins. Bin b holds the non-zero weights whose magnitude's binary exponent lies b below the
// largest one's: 2^-b <= |l| < 2^(1-b) for b = 0 ... 62, and bin 63 every smaller one.
// Each bound holds for any grouping of the weights into bins, and is exact for a bin of
// equal weights; the binades keep the weights of a bin within a factor 2 of each other, so
// that the bounds stay close for any weights.
//
// Every stored sum is an upper bound on the exact sum, or a lower bound where the name
// says so, after the rounding of its own evaluation.
#ifndef QFCDF_PARAMS_WEIGHTS_H
#define QFCDF_PARAMS_WEIGHTS_H

#include <cstdint>

namespace qfcdf_params {

// The weights of one binade, by magnitude l = |lambda| / scale.
struct Bin {
    double count;        // n_b, the number of weights in the bin
    double least, most;  // the smallest and the largest magnitude
    double sum;          // sum of l
    double squares;      // sum of l^2
    double reciprocals;  // sum of 1 / l
    double inverse;      // 1 / least (+Inf for a weight held as 0)
    double log_root;     // a lower bound on the mean of ln l over the bin
    double root;         // a lower bound on the geometric mean, exp(log_root)
    // The kernel's arctangent sum: weight j, the r-th non-zero one in the kernel's order, adds
    // its arctangent's rounding and is part of the partial sums of the r-th to the m-th
    // addition (the first addition, 0 + atan t, is exact): c_j + 1 = m + 1 for r = 1 and
    // m - r + 3 otherwise, one more for the angle's own rounding (docs/accuracy.md).
    double angle_count;  // sum of (c_j + 1)
    double angle_sum;    // sum of (c_j + 1) l_j
};

// The weights of one sign and one binade, for the tail bounds: magnitudes as above.
struct SignedBin {
    double count;
    double least, most;
    double squares;
};

constexpr int bin_capacity = 64;

struct Weights {
    double scale;          // 2^E: the caller's lambda is scale * l, its x is scale * x
    double x;              // x / scale
    double count;          // m, the number of non-zero weights
    double positive_count, negative_count;
    double sum_lower;      // lower and upper bounds on sum of l (signed): E Q in these units
    double sum_upper;
    double positive_sum;   // sum of the positive l, and of the magnitudes of the negative ones
    double negative_sum;
    double positive_squares, negative_squares;
    double largest;        // the largest magnitude, in [1, 2)
    double magnitudes;     // sum of |l|
    double reciprocals;    // K = sum of 1 / |l|
    double theta_inf;      // (pi/4) (number of positive weights - number of negative ones)
    double log_root;       // ln G = 1/2 sum ln |l|, a lower bound
    double root_integral;  // an upper bound on Integral_0^inf dv / rho(v), or +Inf
    double node_scale;     // c and an upper bound on 2 / (mu(c) rho(c)), for the sum of
    double node_tail;      // the node weights (bounds.h, node_weights; +Inf: not worked out)
    int bins;              // the bins that hold weights, largest magnitudes first
    Bin bin[bin_capacity];
    SignedBin up[bin_capacity];    // the positive weights of each bin
    SignedBin down[bin_capacity];  // the negative weights of each bin
};

// What summarize finds wrong with the weights, if anything.
enum class Reading { ok, not_finite, no_weights };

// Fills w from x and the entries lambda[0 ... entries - 1] (entries < 0 counts as none).
Reading summarize(Weights* w, double x, const double* lambda, std::int32_t entries);

}  // namespace qfcdf_params

#endif
