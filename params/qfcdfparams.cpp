#include "qfcdfparams.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "bounded.h"
#include "bounds.h"
#include "doubles.h"
#include "steering.h"
#include "weights.h"

// The error of the kernel's p = 1/2 - S/pi, S = sum_{k=1..n} a_k sin(theta_k),
// a_k = 1 / ((k - 1/2) rho(v_k)), v_k = 2h(k - 1/2), against F(x) = P(Q <= x) is at most
//
//   A(h) + T(h, n) + R(h, n):
//
// aliasing A, truncation T and rounding R (bounds.h), each derived in docs/accuracy.md and
// restated above the code that computes it. One pass over the weights fills their summary
// (weights.h); the rule then works from the summary alone. It looks for the h that needs
// the fewest nodes (the split of tol between aliasing and truncation that minimises n),
// rounds it down to 21 significant bits, and takes the smallest n with A + T + R <= tol.
// N = n - 1.

namespace {

using qfcdf_params::larger;
using qfcdf_params::smaller;
using qfcdf_params::Step;
using qfcdf_params::Weights;

constexpr double pi = 3.141592653589793;
constexpr double most_nodes = 2147483647.0;  // n = N + 1 <= 2^31 - 1
const double not_a_number = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The search's own steps take approximate logarithms and exponentials (steering.h); the
// bounds never do.
double logarithm(double x)
{
    return qfcdf_params::rough_log(x);
}

double exponential(double x)
{
    return qfcdf_params::rough_exp(x);
}

// The bound A + T + R at step h and n nodes.
double total(const Weights& w, const Step& step, double A, double n)
{
    double beta_n, beta_h;
    const double T = qfcdf_params::truncation(w, step, n, &beta_n, &beta_h);
    return qfcdf_params::upper(A + T + qfcdf_params::rounding(w, step.h, n), 2.0);
}

// How fast R grows with n, for the search's slopes: R's part 2e(n - 1)/pi from the additions
// into S, whose derivative in ln n is about 2en/pi (the rest grows like ln n).
double rounding_growth(double n)
{
    return 0x1p-52 / pi * n;
}

// The bounds at one n, already evaluated by the search: T, its slopes, and R.
struct Known {
    double n, T, beta_n, beta_h, R;
    double log_n;  // ln n, as the search's logarithm has it
};

// The continuous n at which T(h, n) = budget (or T + R = budget, when rounded), to within a
// relative precision, or to within a twentieth of a node, whichever is reached first:
// secant steps in ln n (the first with the slope -beta_n, less R's growth when rounded),
// kept inside a bracket, from a guess. T decreases in n, so the root is unique. Returns 1
// when one node is already enough (or a value just above it), and a value above most_nodes
// when the root lies beyond. *beta_h receives -d ln T / d ln h at the last n tried, and
// *spread an estimate of the distance to the root, in nodes. With first, the search starts
// from that n and its bounds instead of the guess. When rounded, once the root is within
// about two nodes, the bounds are evaluated at whole numbers, the last of them left in
// *whole for the search of the whole n (whole->n = 0 if none).
double truncation_nodes(const Weights& w, const Step& step, double budget, double guess,
                        double precision, bool rounded, const Known* first, double* beta_h,
                        double* spread, Known* whole)
{
    whole->n = 0.0;
    double beta_n;
    *spread = infinity;
    double lo = 0.0;  // ln n with T > budget
    double hi = infinity;
    double l = first != nullptr ? first->log_n : logarithm(larger(guess, 1.0));
    double l_before = 0.0, f_before = 0.0;
    double estimate_before = l;        // the root's estimate before, in ln n
    double change_before = infinity;   // the change of the estimate before, in nodes
    for (int i = 0; i < 200; ++i) {
        const bool known = i == 0 && first != nullptr;
        double n = known ? first->n : exponential(l);
        const bool at_whole = !known && rounded && *spread <= 2.0 && n >= 64.0;
        if (at_whole) {
            // ln of the whole number above: ln(n (1 + d)) = ln n + d - d^2/2 + d^3/3 - ...,
            // d <= 1/n below 1/64 (the search for n runs from 64 nodes on; the rest is
            // below 1e-8 d).
            const double whole_n = std::ceil(n);
            const double d = (whole_n - n) / n;
            l = l + d * (1.0 - d * (0.5 - d * (1.0 / 3.0)));
            n = whole_n;
        }
        double T;
        if (known) {
            T = first->T;
            beta_n = first->beta_n;
            *beta_h = first->beta_h;
        } else {
            T = qfcdf_params::truncation(w, step, n, &beta_n, beta_h);
        }
        const double R = !rounded ? 0.0
                         : known  ? first->R
                                  : qfcdf_params::rounding(w, step.h, n);
        const double room = budget - R;
        if (at_whole) {
            *whole = Known{n, T, beta_n, *beta_h, R, l};
        }
        if (!(room > 0.0)) {
            // The rounding alone fills the budget: the root, if any, lies to the left.
            hi = l;
            l = 0.5 * (lo + hi);
            *spread = (hi - lo) * exponential(hi);
            if (hi - lo <= precision) {
                break;
            }
            continue;
        }
        const double f = logarithm(T / room);
        if (f > 0.0) {
            lo = l;
        } else {
            if (l == 0.0) {
                *spread = 0.0;
                return 1.0;
            }
            hi = l;
        }
        double slope = -larger(beta_n - (rounded ? rounding_growth(n) / room : 0.0), 0.25);
        if (i > 0 && l != l_before && (f - f_before) / (l - l_before) < 0.0) {
            slope = (f - f_before) / (l - l_before);
        }
        double next = l - f / slope;
        const bool secant = next > lo && next < hi;
        if (!secant) {
            next = hi < infinity ? 0.5 * (lo + hi) : l + 2.0;
        }
        // The distance to the root after a secant step: about the change of the estimate
        // times its ratio to the change before (the secant's estimates settle faster than
        // geometrically), taken four times over; after a first step, a quarter of it (the
        // error of the slope beta_n); after a step from the bracket, the step itself.
        const double moved = std::fabs(next - l) * n;
        const double change = std::fabs(next - estimate_before) * n;
        *spread = !secant                    ? moved
                  : change_before == infinity ? 0.25 * change
                                              : change * smaller(1.0, 4.0 * change / change_before);
        change_before = secant ? change : infinity;
        estimate_before = next;
        // At a whole n the search ends once the root is put between n - 1 and n: the whole
        // numbers have nothing more to tell.
        // (ln(n - 1) = ln n - 1/n - 1/(2n^2) - 1/(3n^3) - ..., to within 1e-8 / n^2 from
        // n = 64 on.)
        const double u = 1.0 / n;
        const bool settled =
            at_whole && secant && next <= l && next > l - u * (1.0 + u * (0.5 + u / 3.0));
        const bool done = std::fabs(next - l) <= precision || *spread <= 0.05 || settled
                          || next > 700.0;
        l_before = l;
        f_before = f;
        l = next;
        if (done) {
            break;
        }
    }
    return exponential(l);
}

// The smallest whole n >= 1 with total(n) <= tol, starting from n_start (the continuous
// root of A + T + R = tol, or of the truncation alone). A + T + R is convex in ln n apart
// from the kinks of the minimum in T, so from the left the first n that meets tol is found
// by stepping up and then bisecting. Returns 0 when no n up to most_nodes meets tol;
// otherwise *bound receives total(n). When n_start is a converged root, within spread
// nodes (+Inf when it is only a guess), the whole n below it is not tried where the root
// lies well above it. whole, if not null, holds the bounds at one whole n.
double nodes(const Weights& w, const Step& step, double A, double tol, double n_start,
             double spread, const Known* whole, double* bound)
{
    double hi = smaller(larger(std::ceil(n_start), 1.0), most_nodes);
    // total(hi), from the bounds already evaluated there when they were.
    double b = whole != nullptr && whole->n == hi
                   ? qfcdf_params::upper(A + whole->T + whole->R, 2.0)
                   : total(w, step, A, hi);
    if (b <= tol) {
        if (n_start - (hi - 1.0) > larger(1e-9 * n_start, 2.0 * spread)) {
            // The root lies well above hi - 1, where the bound still falls with n.
            *bound = b;
            return hi;
        }
        // Step down while the node before still meets tol.
        for (;;) {
            const double before = hi > 1.0 ? total(w, step, A, hi - 1.0) : infinity;
            if (!(before <= tol)) {
                *bound = b;
                return hi;
            }
            hi = hi - 1.0;
            b = before;
        }
    }
    // Step up by growing factors until tol is met, or the bound stops falling.
    double lo = hi;  // total > tol at lo
    double previous = b;
    double factor = 1.0 + 1e-3;
    for (;;) {
        if (hi >= most_nodes) {
            return 0.0;
        }
        lo = hi;
        hi = smaller(std::ceil(hi * factor), most_nodes);
        factor = 1.0 + 2.0 * (factor - 1.0);
        b = total(w, step, A, hi);
        if (b <= tol) {
            break;
        }
        if (b >= previous) {
            return 0.0;
        }
        previous = b;
    }
    while (hi - lo > 1.0) {
        const double mid = std::floor(0.5 * (lo + hi));
        const double at_mid = total(w, step, A, mid);
        if (at_mid <= tol) {
            hi = mid;
            b = at_mid;
        } else {
            lo = mid;
        }
    }
    *bound = b;
    return hi;
}

// The smallest bound reachable at step h over n <= most_nodes: golden-section search of
// A + T + R in ln n.
double smallest_bound(const Weights& w, const Step& step, double A)
{
    const double g = 0.6180339887498949;
    double a = 0.0, b = logarithm(most_nodes);
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = total(w, step, A, exponential(c)), fd = total(w, step, A, exponential(d));
    for (int i = 0; i < 60; ++i) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = total(w, step, A, exponential(c));
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = total(w, step, A, exponential(d));
        }
    }
    return smaller(fc, fd);
}

// The step: h rounded down to 21 significant bits (doubles.h). Then every node
// u_k = (2k - 1) h / 2 of the kernel, k <= 2^31 - 1, is an integer below 2^53 times a power
// of two, so the repeated additions u + h that form them are exact.
using qfcdf_params::twenty_one_bits;

struct Choice {
    double h, N, bound;
    std::int32_t status;
};

// A first guess at the n that truncation needs at step h for a budget, from the bounds'
// leading forms: a(n) / (2 pi s), a(n) ~ 1 / (n rho(2hn)), where the phases turn, and
// 2 / (pi mu rho(2hn)) where they do not. Two forms of rho: G v^(m/2) where every |l| v is
// large, and exp(q v^2 / 4), q = sum l^2, where every one is small (many weights, few
// nodes); the second is solved for y = q v^2 / 4 by two steps of y = L - ln(stuff(y)).
double nodes_guess(const Weights& w, const Step& step, double budget)
{
    const double m = w.count;
    const double h = step.h;
    const bool phases = step.sine > 0.0;
    const double q = w.positive_squares + w.negative_squares;
    // The second form holds for y <= q / (4 c^2), c the largest weight: it is tried where
    // the squares add up to those of four largest weights at least (with fewer, y would have
    // to be below 1, a budget of order 1/10).
    if (q >= 4.0 * w.largest * w.largest) {
        double y =
            phases ? -logarithm(2.0 * pi * step.sine * budget) : -logarithm(2.0 * pi * budget);
        for (int i = 0; i < 2 && y > 0.0; ++i) {
            const double v = 2.0 * qfcdf_params::square_root(y / q);
            y = phases ? -logarithm(2.0 * pi * step.sine * budget * v / (2.0 * h))
                       : -logarithm(2.0 * pi * budget * y);
        }
        if (y > 0.0 && 2.0 * qfcdf_params::square_root(y / q) * w.largest <= 1.0) {
            return larger(qfcdf_params::square_root(y / q) / h, 1.0);
        }
    }
    const double scale = phases ? 2.0 * pi * step.sine : 0.5 * pi * m;
    const double exponent = phases ? 1.0 + 0.5 * m : 0.5 * m;
    const double log_n =
        (-logarithm(scale * budget) - w.log_root - 0.5 * m * logarithm(2.0 * h)) / exponent;
    return log_n > 0.0 ? exponential(smaller(log_n, 40.0)) : 1.0;
}

// The step that needs the fewest nodes, up to cap, and about the nodes it needs. Start from
// a step like the guide's hand rule's; then move ln h and ln n together by Newton's method
// toward the solution of
//   T(h, n) = tol - A(h) - R(h, n)  and  d ln n / d ln h = 0,
// the split of tol between aliasing and truncation that minimises n, where
//   A / (tol - R - A) = beta_h / (s L),
// s L = d ln A / d ln h being the slope of the aliasing bound and beta_n, beta_h the slopes
// of T (one evaluation of A and of T an iteration). The phase cap h <= pi / |x| keeps
// |sin(x h / 2)| increasing in h, which the bounds E2a and E2b need; without it
// (cap = +Inf), T is E1 alone, the bound from the magnitudes, which does not depend on the
// phases. Every step tried has 21 significant bits (twenty_one_bits); the last one tried
// is returned, with its aliasing bound and the n the iteration reached there.
//
// A step too coarse (A >= room / 2) is halved when it is the first tried (or below the
// last step accepted, where the rounding at the n reached took more of tol). One reached by
// a Newton step from a step that was accepted, h_a, is over-long: the step in h assumes T
// at its target and A a single exponential in h, and far from the root in n (beta_h there
// is far from its value at the root), or where the other tail's aliasing sets in beyond
// the step, it lands where A(h) takes most of tol. Halving there and guessing n afresh
// returns the search to where it came from, and it would go round the same cycle until its
// iterations ran out. Instead the over-long step h_o becomes a ceiling that no later step
// reaches: A increases in h, so every step beyond it would be too coarse as well. The
// next step is sqrt(h_a h_o), the middle in ln h, with n kept; a Newton step that would
// reach the ceiling goes to the middle between h and the ceiling instead, and the search
// ends there once that middle is within 3e-2 of h in ln h and n has settled. Each over-long
// step halves the bracket in ln h, so the search ends in a few iterations more.
struct Found {
    double h, A, n;
    Step step;    // make_step at h, with its phase
    Known last;   // the bounds at the last n evaluated (last.n = 0: none, or not at this
                  // step's phases)
};

Found best_step(const Weights& w, double wanted, double cap)
{
    // The hand rule's step at t = ln(2 / tol): Laurent and Massart's reaches.
    double top_up = 0.0, top_down = 0.0;
    for (int i = w.bins - 1; i >= 0; --i) {
        top_up = w.up[i].count > 0.0 ? w.up[i].most : top_up;
        top_down = w.down[i].count > 0.0 ? w.down[i].most : top_down;
    }
    const double t = logarithm(2.0 / wanted);
    const double reach_up =
        w.positive_sum + 2.0 * qfcdf_params::square_root(w.positive_squares * t) + 2.0 * top_up * t;
    const double reach_down =
        w.negative_sum + 2.0 * qfcdf_params::square_root(w.negative_squares * t) + 2.0 * top_down * t;
    double h = smaller(2.0 * pi / larger(reach_up - w.x, reach_down + w.x), cap);
    const bool phases = cap < infinity;

    double n = 0.0;
    double l_before = 0.0, f_before = 0.0, h_before = 0.0;  // the iteration before
    Found found = {h, 1.0, 1.0, Step{}, Known{}};
    bool reached = false;  // an iteration got as far as its Newton step
    double ceiling = infinity;  // the shortest over-long step, once there is one
    for (int i = 0; i < 40; ++i) {
        h = twenty_one_bits(h);
        double slope;
        const double A = qfcdf_params::aliasing(w, h, &slope);
        // What the rounding leaves of tol (half of tol at least: near the floor, where the
        // rounding takes more, the choice is refused or nearly so whatever the split).
        const double rounding_at = qfcdf_params::rounding(w, h, larger(n, 1.0));
        const double room = larger(wanted - rounding_at, 0.5 * wanted);
        if (!(A < 0.5 * room)) {
            // Far too coarse: the aliasing alone takes most of tol.
            if (reached) {
                ceiling = smaller(ceiling, h);
            }
            if (reached && h_before < h) {
                h = qfcdf_params::square_root(h_before * h);
            } else {
                h = 0.5 * h;
                n = 0.0;
            }
            continue;
        }
        const Step phased = qfcdf_params::make_step(w, h);
        Step step = phased;
        if (!phases) {
            step.sine = 0.0;
        }
        const bool first_guess = n == 0.0;
        if (first_guess) {
            n = nodes_guess(w, step, room - A);
        }
        const double n_at = n;
        double beta_n, beta_h;
        const double T = qfcdf_params::truncation(w, step, n, &beta_n, &beta_h);
        // Newton's step in ln n, with the secant's slope where h has stayed put.
        const double l = logarithm(n);
        const double f = logarithm(T / (room - A));
        double n_slope = -larger(beta_n, 0.25);
        if (h == h_before && l != l_before && (f - f_before) / (l - l_before) < 0.0) {
            n_slope = (f - f_before) / (l - l_before);
        }
        const double n_move = larger(-3.0, smaller(3.0, -f / n_slope));
        double h_move = 1.0;  // no aliasing at all: a larger step is free
        if (A > 0.0) {
            const double r = beta_h / slope;
            const double target = room * r / (1.0 + r);
            h_move = larger(-1.0, smaller(1.0, logarithm(target / A) / slope));
        }
        // (The next step is worked out only where the search goes on.)
        const bool n_settled = std::fabs(n_move) < 0.1;
        const bool settled = n_settled && std::fabs(h_move) < 3e-2;
        double next = settled ? h : smaller(h * exponential(h_move), cap);
        const bool at_cap = !settled && next == cap && h == twenty_one_bits(cap);
        bool at_ceiling = false;
        if (!settled && next >= ceiling) {
            next = qfcdf_params::square_root(h * ceiling);
            at_ceiling = logarithm(ceiling / h) < 6e-2;
        }
        const bool done = settled || ((at_cap || at_ceiling) && n_settled);
        l_before = l;
        f_before = f;
        h_before = h;
        n = smaller(larger(n * exponential(n_move), 1.0), 1e300);
        // The bounds at the n evaluated, for the search for n at this step (which takes the
        // phases), and R there (rounding_at is R at one node on the first iteration).
        Known last = {0.0, T, beta_n, beta_h, rounding_at, l};
        if (phases) {
            last.n = n_at;
            if (first_guess) {
                last.R = rounding_at + rounding_growth(n_at);  // for the search's steps only
            }
        }
        found = {h, A, n, phased, last};
        reached = true;
        if (done) {
            break;
        }
        h = next;
    }
    if (!reached) {
        found.step = qfcdf_params::make_step(w, found.h);
    }
    return found;
}

// The choice at the step found: the fewest nodes there. On QFCDFPARAMS_TOL_TOO_SMALL,
// bound is the smallest bound reachable at that step.
Choice choice_at(const Weights& w, double wanted, const Found& found)
{
    Choice choice = {not_a_number, not_a_number, not_a_number, QFCDFPARAMS_OK};
    const double h = found.h;
    const double A = found.A;
    const double n_guess = found.n;
    const Step& step = found.step;
    // The continuous root with the rounding, a little inside tol so that the whole n above it
    // meets tol; where there is none below most_nodes, the truncation alone tells why.
    double beta_h;
    double n = 0.0;
    double bound = not_a_number;
    if (A < wanted) {
        // A few nodes are found by stepping from the guess; many from the continuous root.
        double spread;
        if (n_guess <= 64.0) {
            n = nodes(w, step, A, wanted, n_guess, infinity, nullptr, &bound);
        } else {
            const Known* first = found.last.n >= 1.0 ? &found.last : nullptr;
            Known whole;
            const double n_start = truncation_nodes(w, step, (wanted - A) * (1.0 - 1e-9),
                                                    n_guess, 1e-6, true, first, &beta_h,
                                                    &spread, &whole);
            if (n_start <= most_nodes) {
                n = nodes(w, step, A, wanted, n_start, spread, &whole, &bound);
            }
        }
        if (n == 0.0) {
            Known unused;
            const double n_truncation = truncation_nodes(w, step, wanted - A, n_guess, 1e-6,
                                                         false, nullptr, &beta_h, &spread,
                                                         &unused);
            if (n_truncation > most_nodes) {
                choice.N = std::ceil(n_truncation) - 1.0;
                choice.status = QFCDFPARAMS_TOO_MANY_NODES;
                return choice;
            }
            n = nodes(w, step, A, wanted, n_truncation, infinity, nullptr, &bound);
        }
    }
    if (n == 0.0) {
        choice.bound = smallest_bound(w, step, A);
        choice.status = QFCDFPARAMS_TOL_TOO_SMALL;
        return choice;
    }
    choice.h = h;
    choice.N = n - 1.0;
    choice.bound = bound;
    return choice;
}

// The search, in the units of the summary: the best step under the phase cap, and where
// the cap holds the step back and there are three weights or more, the best step for E1
// alone without it; the one that needs fewer nodes.
Choice choose(const Weights& w, double wanted)
{
    const double cap = w.x != 0.0 ? pi / std::fabs(w.x) : infinity;
    const Found capped = best_step(w, wanted, cap);
    Choice choice = choice_at(w, wanted, capped);
    if (capped.h >= twenty_one_bits(cap) && w.count >= 3.0) {
        const Found free_step = best_step(w, wanted, infinity);
        if (free_step.h > capped.h) {
            const Choice free = choice_at(w, wanted, free_step);
            const bool better = choice.status == QFCDFPARAMS_OK ? free.status == QFCDFPARAMS_OK
                                                                     && free.N < choice.N
                                                                : free.status == QFCDFPARAMS_OK;
            if (better) {
                choice = free;
            } else if (choice.status == QFCDFPARAMS_TOL_TOO_SMALL
                       && free.status == QFCDFPARAMS_TOL_TOO_SMALL) {
                choice.bound = smaller(choice.bound, free.bound);
            }
        }
    }
    return choice;
}

// The smallest number of two significant decimal digits, d 10^-k with 10 <= d <= 99 and
// 1 <= k <= 23, whose nearest double is at least value (0 < value < 1): the double that the
// text "%.2g" of it reads back as.
double two_digits_up(double value)
{
    constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int k = 1;
    while (k < 22 && value * powers[k] < 10.0) {
        ++k;
    }
    double d = std::ceil(value * powers[k]);
    double named = d / powers[k];
    while (named < value) {
        d = d + 1.0;
        if (d >= 100.0 && k > 1) {
            d = 10.0;
            k = k - 1;
        }
        named = d / powers[k];
    }
    return named;
}

}  // namespace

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
    Weights w;
    switch (qfcdf_params::summarize(&w, *x, lambda, *m)) {
    case qfcdf_params::Reading::not_finite:
        *status = QFCDFPARAMS_NOT_FINITE;
        return;
    case qfcdf_params::Reading::no_weights:
        *status = QFCDFPARAMS_NO_WEIGHTS;
        return;
    case qfcdf_params::Reading::ok:
        break;
    }

    const Choice choice = choose(w, wanted);
    *status = choice.status;
    if (choice.status == QFCDFPARAMS_OK) {
        *h = choice.h / w.scale;
        *N = choice.N;
        *bound = choice.bound;
        return;
    }
    if (choice.status == QFCDFPARAMS_TOO_MANY_NODES) {
        *N = choice.N;
        return;
    }
    // Too small a tol. The smallest bound within reach depends on the step, which depends
    // on tol: the bound named is the first number of two digits from that one up that the
    // rule itself accepts.
    double named = two_digits_up(choice.bound);
    for (int i = 0; i < 100 && named < 1.0; ++i) {
        const Choice again = choose(w, named);
        if (again.status == QFCDFPARAMS_OK) {
            *bound = named;
            return;
        }
        named = two_digits_up(larger(named * (1.0 + 1e-6), again.status ==
                                        QFCDFPARAMS_TOL_TOO_SMALL ? again.bound : 0.0));
    }
}
