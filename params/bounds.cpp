#include "bounds.h"

#include <cmath>
#include <limits>

#include "bounded.h"
#include "doubles.h"
#include "elementary.h"

namespace qfcdf_params {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double e = 0x1p-53;
const double infinity = std::numeric_limits<double>::infinity();

double logarithm1p(double x)
{
    double y;
    LOGARITHM1P(&y, &x);
    return y;
}

double exponential(double x)
{
    double y;
    EXPONENTIAL(&y, &x);
    return y;
}

double sine(double x)
{
    double y;
    SINE(&y, &x);
    return y;
}

// ---------------------------------------------------------------------------------------
// Aliasing.

// E'(s) and E''(s) of the exponent of Chernoff's bound below, over the bins of the
// positive weights (plus) and of the negative weights (minus) of W.
void exponent_slopes(const Weights& w, const SignedBin* plus, const SignedBin* minus, double s,
                     double excess, double* first, double* second)
{
    double d1 = -excess, d2 = 0.0;
    for (int i = 0; i < w.bins; ++i) {
        if (plus[i].count > 0.0) {
            const double z = 2.0 * s * plus[i].most;
            const double r = 1.0 / (1.0 - z);
            d1 = d1 + plus[i].squares / plus[i].most * z * r;
            d2 = d2 + 2.0 * plus[i].squares * r * r;
        }
        if (minus[i].count > 0.0) {
            if (minus[i].least > 0.0) {
                const double z = 2.0 * s * minus[i].least;
                const double r = 1.0 / (1.0 + z);
                d1 = d1 + minus[i].squares / minus[i].least * z * r;
                d2 = d2 + 2.0 * minus[i].squares * r * r;
            } else {
                d1 = d1 + 2.0 * s * minus[i].squares;
                d2 = d2 + 2.0 * minus[i].squares;
            }
        }
    }
    *first = d1;
    *second = d2;
}

// Chernoff's bound on one tail, P(W >= y) for W = side * Q (side 1 or -1): for every s > 0
// below 1 / (2 max w_j),
//
//   P(W >= y) <= exp(K(s) - s y),  K(s) = -1/2 sum_j ln(1 - 2 s w_j),  w_j = side lambda_j.
//
// K is bounded from the bins. With f(z) = -ln(1 - z) - z and g(z) = z - ln(1 + z),
// -ln(1 - 2 s w) = 2 s w + f(2 s w) and -ln(1 + 2 s |w|) = -2 s |w| + g(2 s |w|); f(z) / z^2
// increases and g(z) / z^2 decreases in z > 0, so over a bin of positive w_j (largest hi,
// sum of squares q) sum f(2 s w_j) <= (q / hi^2) f(2 s hi), over a bin of negative ones
// (smallest magnitude lo) sum g(2 s |w_j|) <= (q / lo^2) g(2 s lo), and
//
//   K(s) <= s E W + 1/2 sum_+ (q / hi^2) f(2 s hi) + 1/2 sum_- (q / lo^2) g(2 s lo),
//
// exact for bins of equal weights. The exponent E(s) = K(s) - s y of the bound is convex:
//
//   E'(s)  = E W - y + sum_+ (q / hi) z / (1 - z) + sum_- (q / lo) z / (1 + z),
//   E''(s) = sum_+ 2 q / (1 - z)^2 + sum_- 2 q / (1 + z)^2,  z = 2 s hi or 2 s lo,
//
// and Newton's method finds its minimum, starting from the root of E' with the largest
// positive bin alone (the others only add to E', so the minimum lies below it). The bound
// holds at whatever s the iteration stops. A bin of negative weights held as 0 (below
// 2^-1022 of the largest) takes g(z) <= z^2 / 2 instead. *s_best receives the s (0 when
// the bound is 0 or 1).
double tail(const Weights& w, double side, double y, double* s_best)
{
    const SignedBin* plus = side > 0.0 ? w.up : w.down;
    const SignedBin* minus = side > 0.0 ? w.down : w.up;
    const double plus_count = side > 0.0 ? w.positive_count : w.negative_count;
    const double mean = side > 0.0 ? w.sum_upper : -w.sum_lower;  // an upper bound on E W
    *s_best = 0.0;
    if (plus_count == 0.0 && y >= 0.0) {
        return 0.0;  // W <= 0, and P(W = 0) = 0
    }
    if (!(y > mean)) {
        return 1.0;
    }
    const double excess = y - mean;

    double low = 0.0, high = infinity;
    double s;
    int top = 0;
    if (plus_count > 0.0) {
        while (plus[top].count == 0.0) {
            ++top;
        }
        if (!(plus[top].squares > 0.0)) {
            return 1.0;  // positive weights below 2^-1022 of the largest only: no bound
        }
        const double t = excess * plus[top].most / plus[top].squares;
        high = 0.5 / plus[top].most;  // the pole of the largest positive weight
        s = t / (1.0 + t) * high;
    } else {
        double squares = 0.0;
        for (int i = 0; i < w.bins; ++i) {
            squares = squares + minus[i].squares;
        }
        if (!(squares > 0.0)) {
            return 1.0;
        }
        s = excess / (2.0 * squares);  // E'(s) <= 0 here: the minimum lies above
    }
    for (int i = 0; i < 30; ++i) {
        double d1, d2;
        exponent_slopes(w, plus, minus, s, excess, &d1, &d2);
        const double newton = d1 / d2;
        if (std::fabs(newton) <= 1e-7 * s) {
            break;  // the minimum, to far more than the bound needs
        }
        if (d1 > 0.0) {
            high = s;
        } else {
            low = s;
        }
        s = s - newton;
        if (!(s > low && s < high)) {
            s = high < infinity ? 0.5 * (low + high) : 2.0 * low;
        }
    }

    // E(s), and a bound on the rounding of its evaluation: each part within 2^-47 (64 e, which
    // covers LOGARITHM1P's error) of its own magnitude.
    double exponent = -s * excess;
    double size = s * excess;
    for (int i = 0; i < w.bins; ++i) {
        if (plus[i].count > 0.0) {
            const double z = 2.0 * s * plus[i].most;
            const double l = logarithm1p(-z);
            const double c = 0.5 * plus[i].squares / (plus[i].most * plus[i].most);
            exponent = exponent + c * (-l - z);
            size = size + c * (z - l);
        }
        if (minus[i].count > 0.0) {
            if (minus[i].least > 0.0) {
                const double z = 2.0 * s * minus[i].least;
                const double l = logarithm1p(z);
                const double c = 0.5 * minus[i].squares / (minus[i].least * minus[i].least);
                exponent = exponent + c * (z - l);
                size = size + c * (z + l);
            } else {
                exponent = exponent + s * s * minus[i].squares;
                size = size + s * s * minus[i].squares;
            }
        }
    }
    *s_best = s;
    const double bound = upper(exponential(exponent + 0x1p-47 * size + 0x1p-1000), 2.0);
    return smaller(bound * (1.0 + elementary_error), 1.0);
}

// ---------------------------------------------------------------------------------------
// Truncation.

// An upper bound on atan(t) for 0 <= t <= +Inf: the Pade form t (15 + 4 t^2) / (15 + 9 t^2),
// which exceeds atan(t) (its derivative exceeds 1 / (1 + t^2) by 36 t^6 / ((1 + t^2)
// (15 + 9 t^2)^2)), and beyond 1, pi/2 - 3 u / (3 + u^2) with u = 1/t, as
// atan(u) >= 3 u / (3 + u^2) (the difference's derivative is 4 u^4 / ((1 + u^2)(3 + u^2)^2)).
double arctangent_above(double t)
{
    if (t <= 1.0) {
        const double t2 = t * t;
        return upper(t * (15.0 + 4.0 * t2) / (15.0 + 9.0 * t2), 8.0);
    }
    const double u = 1.0 / t;
    const double far = half_pi - 3.0 * u / (3.0 + u * u);
    if (t >= 2.0) {
        return upper(far, 8.0);
    }
    const double t2 = t * t;
    return upper(smaller(far, t * (15.0 + 4.0 * t2) / (15.0 + 9.0 * t2)), 8.0);
}

// The weights seen from one point V of the integration variable, what the truncation bounds
// and the sum of the node weights need there, with
// a_j = |l_j| V over the non-zero weights:
//
//   rho(V)    = prod_j (1 + a_j^2)^(1/4)          (rho: a lower bound)
//   mu(V)     = sum_j a_j^2 / (1 + a_j^2)          (mu: a lower bound)
//   D(V)      = 1/2 sum_j atan(1 / a_j)            (phase_range: an upper bound)
//
// and, for a split of the weights into big ones (a bin whose geometric mean G has G V >= 1)
// and small ones, the count m_B, sum of reciprocals K_B and half the sum of logarithms of
// the big ones, and the sum Lambda_S and sum of squares Lambda2_S of the small ones.
//
// ln(1 + Y) is convex in ln sqrt(Y), so over a bin sum ln(1 + a_j^2) >= n ln(1 + (G V)^2)
// (Jensen). With up to 16 weights rho is the product of these factors itself; with more,
// its logarithm, with ln(1 + Y) >= 2Y / (2 + Y) for Y <= 1 and >= ln Y + 2 / (2Y + 1) for
// Y > 1 (both hold for every Y > 0; the loss is at most ln 2 - 2/3 = 0.027, at Y = 1). A term of
// mu is increasing in a_j, and convex in ln a_j where a_j <= 1: a bin takes its geometric
// mean there (Jensen) and its smallest weight elsewhere. A term of D decreases in a_j; it is
// also at most 1 / (2 a_j).
struct Profile {
    double rho;
    double mu;
    double phase_range;
    double big_count, big_reciprocals, big_log_root;
    double small_sum, small_squares;
};

Profile profile(const Weights& w, double V)
{
    const bool product_form = w.count <= 16.0;
    const double log_V = product_form ? 0.0 : log_below(V);
    const double inverse_V = upper(1.0 / V, 1.0);
    Profile r = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double product = 1.0;
    double log_rho = 0.0;
    double slack = 0.0;  // the rounding of the logarithms' sums, in 4 ln rho
    for (int i = 0; i < w.bins; ++i) {
        const Bin& bin = w.bin[i];
        const double z = bin.root * V;
        const double Y = z * z;
        if (product_form) {
            const double factor = 1.0 + lower(Y, 3.0);
            for (double k = 0.0; k < bin.count; k = k + 1.0) {
                product = product * factor;
            }
        } else if (Y <= 1.0) {
            const double Y_low = lower(Y, 3.0);
            log_rho = log_rho + bin.count * (2.0 * Y_low / (2.0 + Y_low));
        } else {
            // ln Y = 2 (ln G + ln V) at the G of log_root (ln V from below, log_below), with
            // 2 / (2Y + 1) at an upper bound on that Y (root is exp(log_root), lowered by the
            // exponential's error).
            const double Y_high = upper(Y, 3.0 + 4.0 * elementary_error / e);
            const double log_Y = 2.0 * (bin.log_root + log_V);
            log_rho = log_rho + bin.count * (log_Y + 2.0 / (2.0 * Y_high + 1.0));
            slack = slack + bin.count * (std::fabs(bin.log_root) + std::fabs(log_V) + 1.0);
        }
        if (upper(bin.most * V, 1.0) <= 1.0) {
            const double Y_low = lower(Y, 3.0);
            r.mu = r.mu + bin.count * (Y_low / (1.0 + Y_low));
        } else {
            const double a = lower(bin.least * V, 1.0);
            r.mu = r.mu + bin.count * (a * a / (1.0 + a * a));
        }
        // The bin's terms of D: at most the sum of their 1 / (2 a_j), and at most n times that
        // of its smallest weight, atan(t); the second is worked out only where it can be the
        // smaller by more than 2 % (t > 1/4: below, atan(t) >= t - t^3/3 >= 0.98 t).
        const double far = upper(bin.reciprocals * inverse_V, 2.0);
        const double t = upper(bin.inverse * inverse_V, 2.0);
        const double near = t > 0.25 ? bin.count * arctangent_above(t) : far;
        r.phase_range = r.phase_range + smaller(far, near);
        if (z >= 1.0) {
            r.big_count = r.big_count + bin.count;
            r.big_reciprocals = r.big_reciprocals + bin.reciprocals;
            r.big_log_root = r.big_log_root + bin.count * bin.log_root;
        } else {
            r.small_sum = r.small_sum + bin.sum;
            r.small_squares = r.small_squares + bin.squares;
        }
    }
    // Sums of positive terms, each rounded a few times; the logarithms' parts within 2^-50 of
    // their magnitudes (the sums' rounding).
    const double sums = 2.0 * w.bins + 8.0;
    if (product_form) {
        // 16 multiplications at most, 2 roundings a factor; the roots are IEEE square roots.
        const double product_low = lower(product, 2.0 * w.count + 2.0 * w.bins + 4.0);
        r.rho = lower(square_root(square_root(product_low)), 2.0);
    } else {
        const double log_slack = slack * 2.0 * 0x1p-50;
        const double log_lower = 0.25 * lower(log_rho - log_slack, sums);
        r.rho = lower(exponential(log_lower), 1.0 + elementary_error / e);
    }
    r.mu = lower(r.mu, sums);
    r.phase_range = 0.5 * upper(r.phase_range, sums);
    r.big_reciprocals = upper(r.big_reciprocals, sums);
    r.big_log_root = 0.5 * lower(r.big_log_root, sums);
    r.small_sum = upper(r.small_sum, sums);
    r.small_squares = upper(r.small_squares, sums);
    return r;
}

// An upper bound on |cos(psi)| over the phases of the tail's leading term,
//   psi = theta_inf + delta(v_{k+1}) + sign(x) eta k,  eta = pi - |x| h,  k = n ... 2n,
// with |delta| <= D. It stays below 1 only where the phase steps x h are within about pi / n
// of pi, as at the phase cap, where the terms alternate; elsewhere psi turns through more
// than pi and the factor is 1. The interval is widened for the rounding of its ends: eta is
// within 1e-15 of its exact value (pi itself is a double), so 2n eta within 1e-14 n, and
// theta_inf within 1e-15 m; |cos| at the ends is |sin| a quarter turn on, whose argument
// rounds by less than the 1e-9 the interval is widened by.
double phase_factor(const Weights& w, double h, double n, double D)
{
    const double eta = pi - std::fabs(w.x) * h;
    if (!(eta * n < pi)) {
        return 1.0;
    }
    const double drift = w.x > 0.0 ? eta : -eta;
    const double margin = 1e-9 + 1e-14 * n + 1e-15 * w.count;
    const double lo = w.theta_inf - D + smaller(drift * n, 2.0 * drift * n) - margin;
    const double hi = w.theta_inf + D + larger(drift * n, 2.0 * drift * n) + margin;
    if (!(hi - lo < pi) || std::ceil(lo / pi) * pi <= hi) {
        return 1.0;  // a multiple of pi, where |cos| = 1, lies inside
    }
    const double largest = larger(std::fabs(sine(lo + half_pi)), std::fabs(sine(hi + half_pi)));
    return smaller(1.0, largest * (1.0 + elementary_error) + 0x1p-52);
}

}  // namespace

double aliasing(const Weights& w, double h, double* slope)
{
    // L = 2 pi / h from below (the double pi is below pi), and each tail's end from below.
    const double L = lower(2.0 * pi / h, 2.0);
    double s_up, s_down;
    const double up = tail(w, 1.0, lower(w.x + L, 1.0), &s_up);
    const double down = tail(w, -1.0, lower(L - w.x, 1.0), &s_down);
    *slope = (up >= down ? s_up : s_down) * L;
    return larger(up, down);
}

Step make_step(const Weights& w, double h)
{
    Step step;
    step.h = h;
    step.phase = 0.5 * std::fabs(w.x) * h;
    // The phase is within e of |x| h / 2, which moves the sine by at most e times it; SINE
    // is correctly rounded.
    const double s = std::fabs(sine(step.phase));
    step.sine = s - 2.0 * e * (s + step.phase);
    // For the search's slopes only: the phase is at most pi/2 under the phase cap.
    step.cosine = square_root(larger(1.0 - s * s, 0.0));
    return step;
}

// The truncation bound after n nodes, min(E1, E2a, E2b), with s = |sin(x h / 2)| and
// a = a_{n+1} = 1 / ((n + 1/2) rho(V)) at V = v_{n+1} = 2h(n + 1/2), g(v) = 1 / (v rho(v)):
//
//   E1  = (1/pi) min(2 / (mu(W) rho(W)), 2 / (m_B G_B W^(m_B/2))),  W = 2hn, the cut-off,
//   E2a = (1/pi) a (1 + D') / s,
//   E2b = (1/pi) [a c / (2s) + 2h a Phi / (4 s^2)].
//
// E1 sums the magnitudes of the terms past the cut-off: g(v) <= g(W) (W/v)^(1 + mu(W)/2)
// for v >= W, and rho(W) >= G_B W^(m_B/2) over the big weights at W. E2a and E2b sum by
// parts against the turning phase z^k = exp(-i x h k), once and twice; c <= 1 is the phase
// factor above. For v >= V, with beta = 1 + mu(V)/2 and the split of the weights at V,
//
//   |g'/g|     <= alpha / v + Lambda_S / 4,                        alpha = 1 + m_B / 2,
//   |delta'|   <= K_B / (2 v^2) + Lambda_S / 2,
//   |(ln g)''| <= alpha / v^2 + Lambda2_S / 2,
//   |delta''|  <= K_B / v^3 + (3 sqrt(3) / 16) Lambda2_S,
//
// (per weight, a_j^2 / (v (1 + a_j^2)) is at most 1/v and at most |l_j| / 2; |l_j| / (1 +
// a_j^2) at most 1 / (|l_j| v^2) and at most |l_j|; the second derivatives likewise), so
// that, with P = alpha / v + K_B / (2 v^2) + (3/4) Lambda_S,
//
//   |b''| / (2h g) <= alpha / v^2 + Lambda2_S / 2 + P^2 + K_B / v^3 + 0.3248 Lambda2_S
//                  =  sum_{p=0..4} C_p v^-p,
//   Phi = P(V) + 2 sum_p C_p V^(1-p) / (beta + p - 1),
//   D'  = min(D(V), K_B / (2 V (beta + 1)) + Lambda_S V / (2 (beta - 1))),
//
// the last two from Integral_V^inf (V/v)^beta v^-p dv = V^(1-p) / (beta + p - 1). With no
// small weights these are the bounds of the first release (m_B = m, K_B = K). The split
// keeps a weight too small to matter at V from counting as a whole weight: its phase moves
// by less than Lambda_S V over the tail's first part, where the terms are largest.
double truncation(const Weights& w, const Step& step, double n, double* beta_n, double* beta_h)
{
    const double m = w.count;
    const double h = step.h;
    const double s = step.sine;
    double T = infinity;
    *beta_n = 1.0;
    *beta_h = 1.0;
    if (s > 0.0) {
        const double V = lower(2.0 * h * (n + 0.5), 1.0);
        const Profile r = profile(w, V);
        const double rho = r.rho;
        const double a = upper(1.0 / ((n + 0.5) * rho), 3.0);
        const double beta = 1.0 + 0.5 * r.mu;
        const double alpha = 1.0 + 0.5 * r.big_count;
        const double K = r.big_reciprocals;
        const double small = r.small_sum;
        const double small2 = r.small_squares;
        const double P = alpha / V + K / (2.0 * V * V) + 0.75 * small;
        const double C0 = small2 * (0.5 + 0.3248) + 0.5625 * small * small;
        const double C1 = 1.5 * alpha * small;
        const double C2 = alpha + alpha * alpha + 0.75 * K * small;
        const double C3 = K * (1.0 + alpha);
        const double C4 = 0.25 * K * K;
        double J = C1 / beta + C2 / ((beta + 1.0) * V) + C3 / ((beta + 2.0) * V * V)
                   + C4 / ((beta + 3.0) * V * V * V);
        if (C0 > 0.0) {
            J = J + (r.mu > 0.0 ? C0 * V / (beta - 1.0) : infinity);
        }
        const double Phi = P + 2.0 * J;
        double drift = K / (2.0 * V * (beta + 1.0));
        if (small > 0.0) {
            drift = drift + (r.mu > 0.0 ? small * V / (2.0 * (beta - 1.0)) : infinity);
        }
        const double D = smaller(r.phase_range, drift);
        const double e2a = a * (1.0 + D) / s / pi;
        const double c = phase_factor(w, h, n, r.phase_range);
        const double e2b = (a * c / (2.0 * s) + 2.0 * h * a * Phi / (4.0 * s * s)) / pi;
        T = upper(smaller(e2a, e2b), 24.0);
        *beta_n = 1.0 + 0.5 * r.mu;
        *beta_h = 0.5 * r.mu + step.phase * step.cosine / s;
        // E1 >= 2 / (pi m rho(W)) >= 2 / (pi m rho(V)): when E2 is below that, E1 cannot
        // be smaller, and its own pass over the bins is saved.
        if (T <= 2.0 / (pi * m * rho)) {
            return T;
        }
    }
    const double W = lower(2.0 * h * n, 1.0);
    const Profile r = profile(w, W);
    const double rho = r.rho;
    const double e1_rho = r.mu > 0.0 ? upper(2.0 / (r.mu * rho), 3.0) : infinity;
    double e1_root = infinity;
    if (r.big_count > 0.0) {
        // ln(G_B W^(m_B/2)) from below (log_below): each part within 2^-50 of itself.
        const double power = 0.5 * r.big_count * log_below(W);
        const double log_power = r.big_log_root + power
                                 - (std::fabs(r.big_log_root) + std::fabs(power)) * 0x1p-50;
        e1_root = upper(2.0 * exponential(-log_power) / r.big_count, 3.0 + elementary_error / e);
    }
    const double e1 = upper(smaller(e1_rho, e1_root) / pi, 1.0);
    if (e1 <= T) {
        T = e1;
        *beta_n = e1_rho <= e1_root ? 0.5 * r.mu : 0.5 * r.big_count;
        *beta_h = *beta_n;
    }
    return T;
}

// The sum of the node weights a_k = 1 / ((k - 1/2) rho(v_k)) of the rounding bound, beyond
// H = 2 + ln(2n - 1): a_1 = 2 / rho(h) <= 2, and for k >= 2, a_k = 2h g(v_k) with
// g(v) = 1 / (v rho(v)) decreasing, so a_k is below the integral of g over [v_{k-1}, v_k].
// For any c > 0, rho(v) >= rho(c) (v/c)^(mu(c)/2) for v >= c (d ln rho / d ln v = mu(v)/2
// grows with v), so that
//
//   sum_{k<=n} a_k <= 2 + Integral_h^inf g <= 2 + max(ln(c/h), 0) + 2 / (mu(c) rho(c)),
//
// from 1/v below c and the power beyond it. Where many weights make rho grow fast, this is
// far below H: c is taken near where rho reaches e^2 for weights below 1/c, sqrt(8/q) with
// q = sum l^2, or half or twice that, whichever gives the least ln c + 2 / (mu(c) rho(c)).
// With at most 16 weights the additions into S dominate R, and it is not worked out.
void node_weights(Weights* w)
{
    w->node_scale = 0.0;
    w->node_tail = infinity;
    if (w->count <= 16.0) {
        return;
    }
    const double centre = square_root(8.0 / (w->positive_squares + w->negative_squares));
    double least = infinity;
    const double factors[] = {0.5, 1.0, 2.0};
    const double log_factors[] = {-0.6931471805599453, 0.0, 0.6931471805599453};
    for (int i = 0; i < 3; ++i) {
        const double c = centre * factors[i];
        const Profile r = profile(*w, c);
        if (!(r.mu > 0.0 && r.rho > 0.0)) {
            continue;
        }
        const double tail = upper(2.0 / (r.mu * r.rho), 3.0);
        if (log_factors[i] + tail < least) {
            least = log_factors[i] + tail;
            w->node_scale = c;
            w->node_tail = tail;
        }
    }
}

// The bound of node_weights above at step 2h and n nodes, or H where that is smaller.
double node_weight_sum(const Weights& w, double h, double n)
{
    const double H = upper(2.0 + log_above(2.0 * n - 1.0), 2.0);
    if (!(w.node_tail < infinity)) {
        return H;
    }
    const double ratio = upper(w.node_scale / h, 1.0);
    const double near = ratio > 1.0 ? log_above(ratio) : 0.0;
    return smaller(H, upper(2.0 + near + w.node_tail, 3.0));
}

// The rounding bound of the kernel's sum. Node k (v_k = 2h(k - 1/2), a_k = 1 / ((k - 1/2)
// rho(v_k)), t_j = lambda_j v_k) adds to S the term sin(theta_k) a_k with an error of at most
//
//   e a_k [ 1/2 sum_j (c_j + 1) atan|t_j| + 1/2 sum_j |t_j| / (1 + t_j^2) + 2 |x v_k / 2|
//           + 4 + (5m - 1)/4 ],                                              e = 2^-53,
//
// first-order in e: the angle's error (the t_j rounded once, each arctangent within e of
// its value, the additions of the arctangent sum within e of each partial sum, of which
// weight j is part c_j times; then the rounding of x u and of the difference), the sine's,
// the fourth root's and the product's (m - 1 multiplications and m factors t^2 + 1, each
// within e(1 + 3 beta_j) of its value, beta_j <= 1), the product with k - 1/2 and the
// quotient. Summed over the nodes with
//
//   sum_{k<=n} a_k <= H = 2 + ln(2n - 1)  (or node_weights' bound, when smaller),
//   sum_{k<=n} a_k v_k = 2h sum_{k<=n} 1 / rho(v_k) <= J = min(2hn, h + I(v_n)),
//
// (1/rho decreases, so its midpoint sum is below h + its integral), I(V) an upper bound on
// Integral_0^V dv / rho(v): V itself, 2 sqrt(V / c) - 1/c from the largest weight c alone,
// or the Hoelder bound of the summary; and atan|t_j| <= min(|l_j| v, pi/2), bin by bin:
//
//   R = gamma { (e/pi) [2(n - 1) + (4 + (5m - 1)/4) H + 1/2 sum_b min(Lc_b J, (pi/2) Cc_b H)
//                       + 1/2 min(Lambda_1 J, (m/2) H) + |x| J]
//               + e (1/2 + 2 sigma/pi) + sigma |pi - fl(pi)| / pi^2 } + 1e-70,
//
// Cc_b and Lc_b the bin's sums of (c_j + 1) and (c_j + 1) |l_j|, Lambda_1 = sum |l_j|. The
// rest is as before: the partial sums of S never exceed sigma = (pi/2) Si(pi) < 4, so each
// of the n - 1 additions rounds by at most 2e; the end divides by the double pi and
// subtracts from 1/2. gamma = 1 / (1 - (n + 3m + 16) e) covers the products of errors, and
// 1e-70 the terms lost to an overflow of the product (a term below 1 / ((k - 1/2) 1e77)),
// to underflow, and truncation bounds below 1e-300 that round to 0.
double rounding(const Weights& w, double h, double n)
{
    const double m = w.count;
    const double partial_sum_bound = 2.9090159187094274;  // (pi/2) Si(pi), rounded up
    const double H = node_weight_sum(w, h, n);
    const double last = upper(2.0 * h * (n - 0.5), 1.0);
    const double c = w.largest;
    double integral = last;
    if (last * c > 1.0) {
        integral = smaller(integral, upper(2.0 * square_root(last / c) - 1.0 / c, 4.0));
    }
    integral = smaller(integral, w.root_integral);
    const double J = upper(smaller(2.0 * h * n, h + integral), 2.0);
    double angles = 0.0;
    for (int i = 0; i < w.bins; ++i) {
        const Bin& bin = w.bin[i];
        angles = angles + smaller(bin.angle_sum * J, half_pi * bin.angle_count * H);
    }
    const double slopes = smaller(w.magnitudes * J, 0.5 * m * H);
    const double terms = 2.0 * (n - 1.0) + (4.0 + (5.0 * m - 1.0) / 4.0) * H + 0.5 * angles
                         + 0.5 * slopes + std::fabs(w.x) * J;
    const double first_order = (e / pi) * terms + e * (0.5 + 2.0 * partial_sum_bound / pi)
                               + partial_sum_bound * 1.2246467991473532e-16 / (pi * pi);
    const double products = (n + 3.0 * m + 16.0) * e;
    if (!(products < 0.5)) {
        return infinity;
    }
    return upper(first_order / (1.0 - products), 2.0 * w.bins + 24.0) + 1e-70;
}

}  // namespace qfcdf_params
