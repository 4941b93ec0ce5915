#include "qfcdfparams.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The error of the kernel's p = 1/2 - S/pi, S = sum_{k=1..n} a_k sin(theta_k),
// a_k = 1 / ((k - 1/2) rho(v_k)), v_k = 2h(k - 1/2), against F(x) = P(Q <= x) is at most
//
//   A(h) + T(h, n) + R(h, n):
//
// aliasing A, truncation T and rounding R, each derived in docs/accuracy.md and restated
// above the code that computes it. The rule looks for the h that needs the fewest nodes
// (the split of tol between aliasing and truncation that minimises n), rounds it down to
// 21 significant bits, and takes the smallest n with A + T + R <= tol. N = n - 1.

namespace {

constexpr double pi = 3.141592653589793;
constexpr double unit_roundoff = 0x1p-53;
constexpr double most_nodes = 2147483647.0;  // n = N + 1 <= 2^31 - 1
// (pi/2) Si(pi): no partial sum of the kernel's series exceeds this in magnitude.
constexpr double partial_sum_bound = 2.9090159187094274;
const double not_a_number = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// What the bounds need from the non-zero weights, gathered in one pass.
struct Weights {
    const double* lambda;
    std::int32_t entries;
    double count;        // m, the number of non-zero weights
    double mean;         // sum of the weights, E Q
    double top_up;       // the largest positive weight (0 if none)
    double top_down;     // the largest magnitude of a negative weight (0 if none)
    double largest;      // the largest magnitude
    double reciprocals;  // K = sum 1/|lambda_j|
    double log_root;     // ln G = 1/2 sum ln |lambda_j|
    double theta_inf;    // (pi/4) (number of positive weights - number of negative ones)
    double x;
};

// The cumulant generating function of W = side * Q and its first two derivatives:
//   K(s) = -1/2 sum ln(1 - 2 s w_j),  K'(s) = sum w_j / (1 - 2 s w_j),
//   K''(s) = 2 sum (w_j / (1 - 2 s w_j))^2,  w_j = side * lambda_j.
void cumulants(const Weights& q, double side, double s, double* K, double* K1, double* K2)
{
    double k0 = 0.0, k1 = 0.0, k2 = 0.0;
    for (std::int32_t j = 0; j < q.entries; ++j) {
        const double w = side * q.lambda[j];
        if (w == 0.0) {
            continue;
        }
        const double r = w / (1.0 - 2.0 * s * w);
        k0 = k0 + std::log1p(-2.0 * s * w);
        k1 = k1 + r;
        k2 = k2 + r * r;
    }
    *K = -0.5 * k0;
    *K1 = k1;
    *K2 = 2.0 * k2;
}

// Chernoff's bound on a tail of Q, W = side * Q:
//   P(W >= y) <= exp(-s y + K(s))  for every 0 < s < 1 / (2 max w_j),
// minimised over s. The exponent is convex in s, with its minimum where K'(s) = y;
// Newton's method finds it, kept inside a bracket. The bound holds at whatever s the
// iteration stops, so the least exponent over the s tried is taken. *s_best receives
// that s (0 when the bound is 0 or 1).
double chernoff(const Weights& q, double side, double y, double* s_best)
{
    const double top = side > 0.0 ? q.top_up : q.top_down;
    const double mean = side * q.mean;
    *s_best = 0.0;
    if (top == 0.0 && y >= 0.0) {
        return 0.0;  // W < 0 with probability 1
    }
    if (!(y > mean)) {
        return 1.0;
    }
    double lo = 0.0;
    double hi = top > 0.0 ? 0.5 / top : infinity;
    double s;
    if (top > 0.0) {
        // The root when the largest weight is alone with the mean of the others.
        s = (1.0 - top / (y - (mean - top))) * hi;
    } else {
        s = (mean / y - 1.0) / (2.0 * q.largest);
    }
    double exponent = 0.0;  // the least of K(s) - s y over the s tried
    for (int i = 0; i < 100; ++i) {
        double K, K1, K2;
        cumulants(q, side, s, &K, &K1, &K2);
        if (K - s * y < exponent) {
            exponent = K - s * y;
            *s_best = s;
        }
        const double f = K1 - y;
        if (f > 0.0) {
            hi = s;
        } else {
            lo = s;
        }
        const double newton = f / K2;
        if (std::fabs(newton) <= 1e-12 * s) {
            break;
        }
        s = s - newton;
        if (!(s > lo && s < hi)) {
            s = hi < infinity ? 0.5 * (lo + hi) : 2.0 * lo;  // lo > 0 here
        }
    }
    return std::exp(exponent);
}

// The aliasing bound at step 2h, L = 2 pi / h:
//   |p_inf - F(x)| <= max(P(Q > x + L), P(Q <= x - L)) <= max(P(Q >= x + L), P(-Q >= L - x)).
// *slope receives d ln A / d ln h = s L, with s the Chernoff parameter of the larger tail.
double aliasing(const Weights& q, double h, double* slope)
{
    const double L = 2.0 * pi / h;
    double s_up, s_down;
    const double up = chernoff(q, 1.0, q.x + L, &s_up);
    const double down = chernoff(q, -1.0, L - q.x, &s_down);
    *slope = (up >= down ? s_up : s_down) * L;
    return std::fmax(up, down);
}

// ln rho(V), mu(V) = sum_j a_j^2 / (1 + a_j^2) and D(V) = 1/2 sum_j atan(1 / a_j), with
// a_j = |lambda_j| V, each sum over the non-zero weights; D only when D is not null.
void spectrum(const Weights& q, double V, double* log_rho, double* mu, double* D)
{
    double l = 0.0, u = 0.0, d = 0.0;
    for (std::int32_t j = 0; j < q.entries; ++j) {
        if (q.lambda[j] == 0.0) {
            continue;
        }
        // ln(1 + a^2) = 2 ln max(a, 1) + ln(1 + min(a, 1/a)^2), which cannot overflow.
        const double a = std::fabs(q.lambda[j]) * V;
        const double b = std::fmin(a, 1.0 / a);
        l = l + (2.0 * std::log(std::fmax(a, 1.0)) + std::log1p(b * b));
        u = u + 1.0 / (1.0 + 1.0 / (a * a));
        if (D != nullptr) {
            d = d + std::atan(1.0 / a);
        }
    }
    *log_rho = 0.25 * l;
    *mu = u;
    if (D != nullptr) {
        *D = 0.5 * d;
    }
}

// The phase factor of the leading term of the tail: an upper bound on |cos(psi)| for
//   psi = theta_inf + delta(v_{k+1}) + sign(x) eta k,  eta = pi - |x| h,  k = n ... 2n,
// with |delta| <= D. |cos(psi)| is the tail's leading term over its envelope. It stays
// below 1 only where the phase steps x h are within about pi / n of pi, as at the phase cap,
// where the terms alternate; elsewhere psi turns through more than pi and the factor is 1.
// The interval is widened for the rounding of its ends: eta is within 1e-15 of its exact
// value (pi itself is a double), so 2n eta within 1e-14 n, and theta_inf within 1e-15 m.
double phase_factor(const Weights& q, double h, double n, double D)
{
    const double eta = pi - std::fabs(q.x) * h;
    if (!(eta * n < pi)) {
        return 1.0;
    }
    const double drift = q.x > 0.0 ? eta : -eta;
    const double margin = 1e-9 + 1e-14 * n + 1e-15 * q.count;
    const double lo = q.theta_inf - D + std::fmin(drift * n, 2.0 * drift * n) - margin;
    const double hi = q.theta_inf + D + std::fmax(drift * n, 2.0 * drift * n) + margin;
    if (!(hi - lo < pi) || std::ceil(lo / pi) * pi <= hi) {
        return 1.0;  // a multiple of pi, where |cos| = 1, lies inside
    }
    return std::fmax(std::fabs(std::cos(lo)), std::fabs(std::cos(hi)));
}

// The truncation bound after n nodes, min(E1, E2a, E2b) / pi, with s = |sin(x h / 2)|:
//
//   E1  = min(2 / (mu(W) rho(W)), 2 / (m G W^(m/2))),  W = 2hn, the cut-off;
//   E2a = a (1 + D(V)) / s,                               V = v_{n+1} = 2h(n + 1/2),
//   E2b = a c / (2s) + 2h a Phi / (4 s^2),                a = a_{n+1} = 1 / ((n + 1/2) rho(V)),
//   Phi = (1 + m/2)/V + K/(2V^2)
//         + 2 [A2 / ((2 + mu/2) V) + A3 / ((3 + mu/2) V^2) + A4 / ((4 + mu/2) V^3)],
//   A2 = (1 + m/2)(2 + m/2),  A3 = K (2 + m/2),  A4 = K^2 / 4,  mu = mu(V),
//   c  = the phase factor above (at most 1).
//
// E1 sums the magnitudes of the terms; E2a is one summation by parts against the turning
// phase z^k = exp(-i x h k); E2b is two, whose first term, the tail's leading term, is at
// most half of E2a's. *beta_n and *beta_h receive -d ln T / d ln n and -d ln T / d ln h of
// the smallest, for the search.
double truncation(const Weights& q, double h, double n, double* beta_n, double* beta_h)
{
    const double m = q.count;
    const double phase = 0.5 * std::fabs(q.x) * h;
    const double s = std::sin(phase);
    double T = infinity;
    double log_rho, mu, D;
    if (s > 0.0) {
        const double V = 2.0 * h * (n + 0.5);
        spectrum(q, V, &log_rho, &mu, &D);
        const double a = std::exp(-std::log(n + 0.5) - log_rho);
        const double K = q.reciprocals;
        const double A2 = (1.0 + 0.5 * m) * (2.0 + 0.5 * m);
        const double A3 = K * (2.0 + 0.5 * m);
        const double A4 = 0.25 * K * K;
        const double Phi = (1.0 + 0.5 * m) / V + K / (2.0 * V * V)
                           + 2.0 * (A2 / ((2.0 + 0.5 * mu) * V) + A3 / ((3.0 + 0.5 * mu) * V * V)
                                    + A4 / ((4.0 + 0.5 * mu) * V * V * V));
        const double e2a = a * (1.0 + D) / s / pi;
        const double c = phase_factor(q, h, n, D);
        const double e2b = (a * c / (2.0 * s) + 2.0 * h * a * Phi / (4.0 * s * s)) / pi;
        T = std::fmin(e2a, e2b);
        *beta_n = 1.0 + 0.5 * mu;
        *beta_h = 0.5 * mu + phase * std::cos(phase) / s;
        // E1 >= 2 / (pi m rho(W)) >= 2 / (pi m rho(V)): when E2 is below that, E1 cannot
        // be smaller, and its own pass over the weights is saved.
        if (T <= 2.0 / (pi * m * std::exp(log_rho))) {
            return T;
        }
    }
    const double cut = 2.0 * h * n;
    spectrum(q, cut, &log_rho, &mu, nullptr);
    const double e1_rho = mu > 0.0 ? 2.0 / (mu * std::exp(log_rho)) : infinity;
    const double e1_root = 2.0 * std::exp(-q.log_root - 0.5 * m * std::log(cut)) / m;
    const double e1 = std::fmin(e1_rho, e1_root) / pi;
    if (e1 <= T) {
        T = e1;
        *beta_n = e1_rho <= e1_root ? 0.5 * mu : 0.5 * m;
        *beta_h = *beta_n;
    }
    return T;
}

// The rounding bound of the kernel's sum of n nodes at step 2h, for exact nodes (h has at
// most 21 significant bits) and sin, atan and pow within one ulp (2e relative, e = 2^-53):
//
//   R = gamma * { (e/pi) [2(n - 1) + C (2 + ln(2n - 1)) + 2 |x| h min(n, sqrt(2n / (h c)))]
//                 + e (1/2 + 2 sigma / pi) + sigma |pi - fl(pi)| / pi^2 } + 1e-70,
//   C = (pi/8)(m^2 + m - 2) + m (3 pi / 4 + 3/2) + 23/4,
//   sigma = (pi/2) Si(pi), c = max |lambda_j|, gamma = 1 / (1 - (n + C) e).
//
// The partial sums of S never exceed sigma < 4, so each of the n - 1 additions rounds by
// at most 2e; each term carries C e of relative error from its own operations, plus the
// rounding of u x in its angle, which grows with the node; the last three parts are the
// division by pi, the double pi itself and the final subtraction. gamma covers products
// of errors, 1e-70 the terms lost to overflow of the product and to underflow of t_j.
double rounding(const Weights& q, double h, double n)
{
    const double e = unit_roundoff;
    const double m = q.count;
    const double C = (pi / 8.0) * (m * m + m - 2.0) + m * (0.75 * pi + 1.5) + 5.75;
    const double angles = std::fmin(n, std::sqrt(2.0 * n / (h * q.largest)));
    const double first_order =
        (e / pi) * (2.0 * (n - 1.0) + C * (2.0 + std::log(2.0 * n - 1.0))
                    + 2.0 * std::fabs(q.x) * h * angles)
        + e * (0.5 + 2.0 * partial_sum_bound / pi)
        + partial_sum_bound * 1.2246467991473532e-16 / (pi * pi);
    const double products = (n + C) * e;
    return products < 0.5 ? first_order / (1.0 - products) + 1e-70 : infinity;
}

// The bound A + T + R at h and n nodes, with a relative margin of 1e-10 for the rounding of
// its own evaluation.
double total(const Weights& q, double A, double h, double n)
{
    double beta_n, beta_h;
    return (A + truncation(q, h, n, &beta_n, &beta_h) + rounding(q, h, n)) * (1.0 + 1e-10);
}

// The continuous n at which T(h, n) = budget (or T + R = budget, when rounded), to within a
// relative precision: secant steps
// in ln n (the first with the slope -beta_n), kept inside a bracket, from a guess. T
// decreases in n, so the root is unique. Returns 1 when one node is already enough (or a
// value just above it), and a value above most_nodes when the root lies beyond. *beta_h
// receives -d ln T / d ln h at the last n tried.
double truncation_nodes(const Weights& q, double h, double budget, double guess, double precision,
                        bool rounded, double* beta_h)
{
    double beta_n;
    double lo = 0.0;  // ln n with T > budget
    double hi = infinity;
    double l = std::log(std::fmax(guess, 1.0));
    double l_before = 0.0, f_before = 0.0;
    for (int i = 0; i < 200; ++i) {
        const double n = std::exp(l);
        const double T = truncation(q, h, n, &beta_n, beta_h);
        const double room = rounded ? budget - rounding(q, h, n) : budget;
        if (!(room > 0.0)) {
            // The rounding alone fills the budget: the root, if any, lies to the left.
            hi = l;
            l = 0.5 * (lo + hi);
            if (hi - lo <= precision) {
                break;
            }
            continue;
        }
        const double f = std::log(T) - std::log(room);
        if (f > 0.0) {
            lo = l;
        } else {
            if (l == 0.0) {
                return 1.0;
            }
            hi = l;
        }
        double slope = -std::fmax(beta_n, 0.25);
        if (i > 0 && l != l_before && (f - f_before) / (l - l_before) < 0.0) {
            slope = (f - f_before) / (l - l_before);
        }
        double next = l - f / slope;
        if (!(next > lo && next < hi)) {
            next = hi < infinity ? 0.5 * (lo + hi) : l + 2.0;
        }
        const bool done = std::fabs(next - l) <= precision || next > 700.0;
        l_before = l;
        f_before = f;
        l = next;
        if (done) {
            break;
        }
    }
    return std::exp(l);
}

// The smallest whole n >= 1 with total(n) <= tol, starting from n_start (the continuous
// root of A + T + R = tol, or of the truncation alone). A + T + R is convex in ln n apart
// from the kinks of the minimum in T, so from the left the first n that meets tol is found
// by stepping up and then bisecting. Returns 0 when no n up to most_nodes meets tol.
double nodes(const Weights& q, double A, double h, double tol, double n_start)
{
    double lo = std::fmax(std::ceil(n_start) - 1.0, 0.0);  // total > tol at lo (or lo = 0)
    double hi = std::fmin(std::ceil(n_start), most_nodes);
    if (lo >= 1.0 && total(q, A, h, lo) <= tol) {
        // The continuous root was high: step down.
        do {
            hi = lo;
            lo = lo - 1.0;
        } while (lo >= 1.0 && total(q, A, h, lo) <= tol);
        return hi;
    }
    // Step up by growing factors until tol is met, or the bound stops falling.
    double previous = infinity;
    double factor = 1.0 + 1e-3;
    for (;;) {
        const double b = total(q, A, h, hi);
        if (b <= tol) {
            break;
        }
        if (b >= previous || hi >= most_nodes) {
            return 0.0;
        }
        previous = b;
        lo = hi;
        hi = std::fmin(std::ceil(hi * factor), most_nodes);
        factor = 1.0 + 2.0 * (factor - 1.0);
    }
    while (hi - lo > 1.0) {
        const double mid = std::floor(0.5 * (lo + hi));
        if (total(q, A, h, mid) <= tol) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

// The smallest bound reachable at step h over n <= most_nodes: golden-section search of
// A + T + R in ln n, for the message when tol is too small.
double smallest_bound(const Weights& q, double A, double h)
{
    const double g = 0.6180339887498949;
    double a = 0.0, b = std::log(most_nodes);
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = total(q, A, h, std::exp(c)), fd = total(q, A, h, std::exp(d));
    for (int i = 0; i < 60; ++i) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = total(q, A, h, std::exp(c));
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = total(q, A, h, std::exp(d));
        }
    }
    return std::fmin(fc, fd);
}

// The step: h rounded down to 21 significant bits. Then every node u_k = (2k - 1) h / 2 of
// the kernel, k <= 2^31 - 1, is an integer below 2^53 times a power of two, so the
// repeated additions u + h that form them are exact.
double twenty_one_bits(double h)
{
    int exponent;
    const double fraction = std::frexp(h, &exponent);  // h = fraction 2^exponent
    return std::ldexp(std::floor(std::ldexp(fraction, 21)), exponent - 21);
}

}  // namespace

// The search. Start from a step like the guide's hand rule's; then move ln h by Newton's
// method toward the split that minimises n: with n solving T(h, n) = tol - A(h),
//   d ln n / d ln h = 0  where  A / (tol - A) = beta_h / (s L),
// s L = d ln A / d ln h being the slope of the aliasing bound. The phase cap
// h <= pi / |x| keeps |sin(x h / 2)| increasing in h.
extern "C" void QFCDFPARAMS(double* h, double* N, double* bound, std::int32_t* status,
                            const double* x, const double* lambda, const std::int32_t* m,
                            const double* tol)
{
    *h = not_a_number;
    *N = not_a_number;
    *bound = not_a_number;

    const double wanted = *tol;
    if (!(wanted > 0.0 && wanted < 1.0)) {
        *status = QFCDFPARAMS_TOL_RANGE;
        return;
    }
    Weights q = {lambda, *m > 0 ? *m : 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, *x};
    if (!std::isfinite(q.x)) {
        *status = QFCDFPARAMS_NOT_FINITE;
        return;
    }
    double up_sum = 0.0, down_sum = 0.0;
    for (std::int32_t j = 0; j < q.entries; ++j) {
        const double l = lambda[j];
        if (!std::isfinite(l)) {
            *status = QFCDFPARAMS_NOT_FINITE;
            return;
        }
        if (l == 0.0) {
            continue;
        }
        const double magnitude = std::fabs(l);
        q.count = q.count + 1.0;
        q.mean = q.mean + l;
        q.largest = std::fmax(q.largest, magnitude);
        q.reciprocals = q.reciprocals + 1.0 / magnitude;
        q.log_root = q.log_root + 0.5 * std::log(magnitude);
        q.theta_inf = q.theta_inf + (l > 0.0 ? 0.25 * pi : -0.25 * pi);
        if (l > 0.0) {
            q.top_up = std::fmax(q.top_up, l);
            up_sum = up_sum + l;
        } else {
            q.top_down = std::fmax(q.top_down, magnitude);
            down_sum = down_sum + magnitude;
        }
    }
    if (q.count == 0.0) {
        *status = QFCDFPARAMS_NO_WEIGHTS;
        return;
    }

    const double cap = q.x != 0.0 ? pi / std::fabs(q.x) : infinity;
    // The hand rule's step at t = ln(2 / tol): Laurent and Massart's reaches, with the root
    // of the sum of squares replaced by its bound sqrt(sum * largest), which cannot overflow.
    const double t = std::log(2.0 / wanted);
    const double reach_up =
        up_sum + 2.0 * std::sqrt(up_sum) * std::sqrt(q.top_up * t) + 2.0 * q.top_up * t;
    const double reach_down =
        down_sum + 2.0 * std::sqrt(down_sum) * std::sqrt(q.top_down * t) + 2.0 * q.top_down * t;
    double step = std::fmin(2.0 * pi / std::fmax(reach_up - q.x, reach_down + q.x), cap);

    double n_guess = 1.0;
    for (int i = 0; i < 30; ++i) {
        double slope;
        const double A = aliasing(q, step, &slope);
        if (!(A < wanted)) {
            step = 0.5 * step;  // far too coarse: the aliasing alone exceeds tol
            continue;
        }
        double beta_h;
        n_guess =
            std::fmin(truncation_nodes(q, step, wanted - A, n_guess, 1e-2, false, &beta_h), 1e300);
        double move = 1.0;  // no aliasing at all: a larger step is free
        if (A > 0.0) {
            const double r = beta_h / slope;
            const double target = wanted * r / (1.0 + r);
            move = std::fmax(-1.0, std::fmin(1.0, (std::log(target) - std::log(A)) / slope));
        }
        const double next = std::fmin(step * std::exp(move), cap);
        const bool done = std::fabs(std::log(next) - std::log(step)) < 3e-2;
        step = next;
        if (done) {
            break;
        }
    }

    step = twenty_one_bits(step);
    double slope;
    const double A = aliasing(q, step, &slope);
    // The continuous root with the rounding, a little inside tol so that the whole n above it
    // meets tol; where there is none below most_nodes, the truncation alone tells why.
    double beta_h;
    double n_start = A < wanted ? truncation_nodes(q, step, (wanted - A) * (1.0 - 1e-9), n_guess,
                                                   1e-10, true, &beta_h)
                                : infinity;
    if (!(n_start <= most_nodes) || !(total(q, A, step, std::ceil(n_start)) <= wanted)) {
        const double n_truncation =
            A < wanted ? truncation_nodes(q, step, wanted - A, n_guess, 1e-10, false, &beta_h)
                       : infinity;
        if (n_truncation > most_nodes) {
            *N = std::ceil(n_truncation) - 1.0;
            *status = QFCDFPARAMS_TOO_MANY_NODES;
            return;
        }
        n_start = n_truncation;
    }
    const double n = nodes(q, A, step, wanted, n_start);
    if (n == 0.0) {
        *bound = smallest_bound(q, A, step);
        *status = QFCDFPARAMS_TOL_TOO_SMALL;
        return;
    }
    *h = step;
    *N = n - 1.0;
    *bound = total(q, A, step, n);
    *status = QFCDFPARAMS_OK;
}
