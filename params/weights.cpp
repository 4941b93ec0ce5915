#include "weights.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bounded.h"
#include "bounds.h"
#include "doubles.h"
#include "elementary.h"

namespace qfcdf_params {

namespace {

constexpr double smallest_normal = 0x1p-1022;
constexpr double infinity = std::numeric_limits<double>::infinity();

// The binary exponent field of a double: 1023 for [1, 2), 0 for zero and subnormals.
int exponent_field(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF);
}

// Integral_0^inf (1 + v^2)^(-k/4) dv, or an upper bound on it, for k >= 3 weights:
//   (sqrt(pi)/2) Gamma(k/4 - 1/2) / Gamma(k/4) = 2.6220575542921198 (k = 3), pi/2 (k = 4),
// and below sqrt(pi / (k - 3)) for k >= 5 by Kershaw's inequality
// Gamma(a) / Gamma(a - 1/2) > (a - 3/4)^(1/2) for a > 1 (Math. Comp. 41, 1983, 607-611).
// Returns its logarithm, an upper bound after rounding.
double log_root_power_integral(double k)
{
    if (k == 3.0) {
        return upper(0.9639593356315368, 2.0);  // ln 2.6220575542921198
    }
    if (k == 4.0) {
        return upper(0.4515827052894548, 2.0);  // ln(pi/2)
    }
    // ln sqrt(pi) - ln(k - 3) / 2, each part rounded toward the bound's side.
    const double half = log_below(k - 3.0) * 0.5;
    return upper(0.5723649429247001 - half, 4.0) + 0x1p-52 * 2.0;
}

}  // namespace

Reading summarize(Weights* w, double x, const double* lambda, std::int32_t entries)
{
    const std::int32_t length = entries > 0 ? entries : 0;

    // First pass: every input finite, the count of non-zero weights and the largest magnitude.
    if (!std::isfinite(x)) {
        return Reading::not_finite;
    }
    double count = 0.0;
    double largest = 0.0;
    for (std::int32_t j = 0; j < length; ++j) {
        const double magnitude = std::fabs(lambda[j]);
        if (!(magnitude <= std::numeric_limits<double>::max())) {
            return Reading::not_finite;
        }
        if (magnitude != 0.0) {
            count = count + 1.0;
            largest = larger(largest, magnitude);
        }
    }
    if (count == 0.0) {
        return Reading::no_weights;
    }

    // The scale 2^E with the largest magnitude in [1, 2) once divided by it.
    const int exponent = binary_exponent(largest);
    const int shift = -exponent;  // l = lambda * 2^shift
    w->scale = times_power_of_two(1.0, exponent);
    w->x = times_power_of_two(x, shift);
    w->count = count;

    // The bins, each set up when its first weight arrives (used: one bit a bin).
    Bin bins[bin_capacity];
    SignedBin up[bin_capacity], down[bin_capacity];
    double logs[bin_capacity];
    std::uint64_t used = 0;

    // The division by the scale: a multiplication by 2^shift where that is a normal double.
    const bool multiply = shift >= -1022 && shift <= 1023;
    const double power = multiply ? times_power_of_two(1.0, shift) : 0.0;

    // Second pass, in the kernel's order. Each weight's magnitude l, as an upper bound l_up
    // and a lower bound l_low (equal unless l is below 2^-1022), goes into its bin.
    double rank = 0.0;
    double sum_up = 0.0, sum_low = 0.0;
    double positive_count = 0.0, positive_sum = 0.0, positive_squares = 0.0;
    double negative_count = 0.0, negative_sum = 0.0, negative_squares = 0.0;
    for (std::int32_t j = 0; j < length; ++j) {
        const double weight = lambda[j];
        if (weight == 0.0) {
            continue;
        }
        rank = rank + 1.0;
        const double l = multiply ? std::fabs(weight) * power
                                  : times_power_of_two(std::fabs(weight), shift);
        const bool normal = l >= smallest_normal;
        const double l_up = normal ? l : smallest_normal;
        const double l_low = normal ? l : 0.0;
        int b = normal ? 1023 - exponent_field(l) : bin_capacity - 1;
        if (b > bin_capacity - 1) {
            b = bin_capacity - 1;
        }
        const double angle_weight = rank == 1.0 ? count + 1.0 : count - rank + 3.0;
        if ((used >> b & 1u) == 0) {
            used = used | std::uint64_t{1} << b;
            bins[b] = Bin{0.0, infinity, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
            up[b] = SignedBin{0.0, infinity, 0.0, 0.0};
            down[b] = SignedBin{0.0, infinity, 0.0, 0.0};
            logs[b] = 0.0;
        }

        Bin& bin = bins[b];
        bin.count = bin.count + 1.0;
        bin.least = smaller(bin.least, l_low);
        bin.most = larger(bin.most, l_up);
        bin.sum = bin.sum + l_up;
        bin.squares = bin.squares + l_up * l_up;
        bin.reciprocals = bin.reciprocals + 1.0 / l_low;
        bin.angle_count = bin.angle_count + angle_weight;
        bin.angle_sum = bin.angle_sum + angle_weight * l_up;
        if (normal) {
            logs[b] = logs[b] + log_below(l);
        } else {
            logs[b] = -infinity;
        }

        SignedBin& side = weight > 0.0 ? up[b] : down[b];
        side.count = side.count + 1.0;
        side.least = smaller(side.least, l_low);
        side.most = larger(side.most, l_up);
        side.squares = side.squares + l_up * l_up;
        if (weight > 0.0) {
            sum_up = sum_up + l_up;
            sum_low = sum_low + l_low;
            positive_count = positive_count + 1.0;
            positive_sum = positive_sum + l_up;
            positive_squares = positive_squares + l_up * l_up;
        } else {
            sum_up = sum_up - l_low;
            sum_low = sum_low - l_up;
            negative_count = negative_count + 1.0;
            negative_sum = negative_sum + l_up;
            negative_squares = negative_squares + l_up * l_up;
        }
    }

    // The sums as bounds. A sum of n positive terms, each rounded once or twice, is within a
    // factor 1 + 2(n + 2) e of the exact one; a signed sum within 2(m + 2) e of the sum of
    // the magnitudes.
    double magnitudes = 0.0, reciprocals = 0.0;
    w->bins = 0;
    for (int b = 0; b < bin_capacity && (used >> b) != 0; ++b) {
        if ((used >> b & 1u) == 0) {
            continue;
        }
        Bin bin = bins[b];
        const double n = bin.count;
        bin.sum = upper(bin.sum, 2.0 * n + 4.0);
        bin.squares = upper(bin.squares, 2.0 * n + 4.0);
        bin.reciprocals = upper(bin.reciprocals, 2.0 * n + 4.0);
        bin.inverse = upper(1.0 / bin.least, 1.0);
        bin.angle_count = upper(bin.angle_count, 2.0 * n + 4.0);
        bin.angle_sum = upper(bin.angle_sum, 2.0 * n + 4.0);
        // The logarithms (lower bounds, log_below) of one bin have one sign (bin 0 holds
        // [1, 2), the others magnitudes below 1), so their sum is within 2(n + 2) e of its own
        // magnitude.
        const double log_sum = logs[b];
        const double slack = std::fabs(log_sum) * (0x1p-52 * (n + 4.0));
        bin.log_root = lower((log_sum - slack) / n, 2.0);
        if (bin.least == bin.most) {
            bin.root = bin.least;  // equal weights: their geometric mean is exact
        } else if (std::isinf(bin.log_root)) {
            bin.root = 0.0;
        } else {
            double root;
            EXPONENTIAL(&root, &bin.log_root);
            bin.root = root * (1.0 - elementary_error);
        }
        magnitudes = magnitudes + bin.sum;
        reciprocals = reciprocals + bin.reciprocals;

        const int i = w->bins;
        w->bin[i] = bin;
        w->up[i] = up[b];
        w->up[i].squares = upper(up[b].squares, 2.0 * up[b].count + 4.0);
        w->down[i] = down[b];
        w->down[i].squares = upper(down[b].squares, 2.0 * down[b].count + 4.0);
        w->bins = i + 1;
    }
    const double sums = static_cast<double>(w->bins) + 4.0;
    w->magnitudes = upper(magnitudes, 2.0 * sums);
    w->reciprocals = upper(reciprocals, 2.0 * sums);
    const double signed_slack = w->magnitudes * 0x1p-52 * (2.0 * count + 4.0);
    w->sum_upper = sum_up + signed_slack;
    w->sum_lower = sum_low - signed_slack;
    w->positive_count = positive_count;
    w->negative_count = negative_count;
    w->positive_sum = upper(positive_sum, 2.0 * positive_count + 4.0);
    w->negative_sum = upper(negative_sum, 2.0 * negative_count + 4.0);
    w->positive_squares = upper(positive_squares, 2.0 * positive_count + 4.0);
    w->negative_squares = upper(negative_squares, 2.0 * negative_count + 4.0);
    w->largest = w->bin[0].most;
    w->theta_inf = 0.7853981633974483 * (positive_count - negative_count);

    // Integral_0^inf dv / rho(v) <= I(k) / G_S for the k weights of any set S, G_S their
    // geometric mean (Hoelder's inequality with k equal exponents: rho(v) >= prod over S of
    // (1 + l^2 v^2)^(1/4), and each factor's k-th power integrates to I(k) / l). The sets
    // tried are the largest bins, one, two, ... at a time, from three weights on.
    double best = infinity;
    double k = 0.0, log_sum = 0.0, log_magnitude = 0.0;
    for (int i = 0; i < w->bins; ++i) {
        const Bin& bin = w->bin[i];
        k = k + bin.count;
        log_sum = log_sum + bin.count * bin.log_root;
        log_magnitude = log_magnitude + bin.count * std::fabs(bin.log_root);
        if (k < 3.0 || std::isinf(log_sum) || count < 3.0) {
            continue;
        }
        // ln I(k) - (mean of ln l over S), the mean a lower bound after its rounding.
        const double mean = (log_sum - log_magnitude * 0x1p-52 * (2.0 * i + 8.0)) / k;
        const double log_bound = log_root_power_integral(k) - mean;
        best = smaller(best, log_bound + 0x1p-52 * 4.0 * (std::fabs(mean) + 1.0));
    }
    w->log_root = 0.5 * lower(log_sum, 2.0 * w->bins + 4.0);
    if (std::isinf(best)) {
        w->root_integral = infinity;
    } else {
        double bound;
        EXPONENTIAL(&bound, &best);
        w->root_integral = bound * (1.0 + elementary_error);
    }
    node_weights(w);
    return Reading::ok;
}

}  // namespace qfcdf_params
