#include "gchi2inv.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "calls.h"
#include "common/binary64.h"
#include "common/squareroot.h"
#include "density.h"
#include "elementary.h"
#include "start.h"
#include "terms.h"

namespace qfcdf {
namespace gchi2 {
namespace {

const double log_half = -0.69314718055994531;

// The call's law, as GCHI2CDF and the density take it, and what every quantile needs.
struct Call {
    const double* w;
    const std::int32_t* m;
    const double* k;
    const std::int32_t* kcount;
    const double* lambda;
    const std::int32_t* lambdacount;
    double s, offset;
    Terms terms;
    Moments moments;
    double* work;
    std::int32_t wide;
};

struct Answer {
    double x;
    double err;
    bool met;
};

// 1 - e^l for l in (log 1/2, 0]: 1 - EXPONENTIAL(l) where e^l <= exp(-1/8), within 8 eps of
// the result (e^l within an ulp, the difference exact); nearer 0 the series
// -(l + l^2/2! + ... + l^13/13!), whose remainder is below 1e-21 of its sum.
double one_minus_exp(double l)
{
    if (l < -0.125) {
        double e;
        EXPONENTIAL(&e, &l);
        return 1.0 - e;
    }
    double sum = 1.0;
    for (int n = 13; n >= 2; --n) {
        sum = 1.0 + sum * l / static_cast<double>(n);
    }
    return -l * sum;
}

// One point x and its tail probability: g = log P_T(x) - log q, within err (GCHI2CDF's bound
// on its log), evaluated when known.
struct End {
    double x;
    double g;
    double err;
    bool evaluated;
};

// A bound on |P/q - 1| from g = log(P/q) known within err: with t = |g| + err, e^t - 1 <= t (1 + t)
// and 1 - e^-t <= t for t <= 1; beyond, the exponentials themselves.
double miss(double g, double err)
{
    const double t = std::fabs(g) + err;
    if (t < 1.0) {
        return t * (1.0 + t);
    }
    double up, down;
    const double high = g + err, low = g - err;
    EXPONENTIAL(&up, &high);
    EXPONENTIAL(&down, &low);
    return up - 1.0 > 1.0 - down ? up - 1.0 : 1.0 - down;
}

// A step of Halley's method for the root of g, with g' and g'' at the point: the Newton step
// N = -g / g' divided by 1 + N g'' / (2 g'), or N itself where that divisor is outside
// [1/2, 2] (far from the root, where the quadratic model no longer holds).
double halley(double g, double g1, double g2)
{
    const double newton = -g / g1;
    const double divisor = 1.0 + newton * g2 / (2.0 * g1);
    return divisor >= 0.5 && divisor <= 2.0 ? newton / divisor : newton;
}

// The quantile: P_T(x) = q, T the tail of the target (the given tail, or its complement when
// p > 1/2, so that q <= 1/2 and its relative tolerance rho is at least reltol), solved for
// x in a bracket a < x < b.
//
// g(x) = log P_T(x) - log q is monotone: increasing for the lower tail, decreasing for the
// upper. At each x, P_T comes from GCHI2CDF in its log form, with err its bound on the log,
// at a tolerance of rho / (2 max(1, |log q|)) relative to |log P| (so that err <= rho / 2
// about), and x is the answer when miss(g, err) <= rho, which bounds |P_T(x) - q| / q.
// Otherwise x becomes an end of the bracket, on its side of the root (certain when
// |g| > err; when not, GCHI2CDF cannot tell x from the root to the tolerance, and the best x
// so far is returned, its tolerance unmet). The next x is a Halley step from x with
//   g' = tau f / P_T,   g'' = g' (f'/f - g')       (tau = +1 lower, -1 upper)
// from the density f and its logarithmic derivative f'/f (density.cpp, to 1e-6, which keeps
// the steps' convergence cubic down to errors of 1e-12 and below); near the end of a
// bounded support (s = 0, weights of one sign, the tail on that side) the step is taken in
// v = log |x - offset|, in which the law is a power law near its end
// (dg/dv = g' (x - offset), d^2 g / dv^2 = g'' (x - offset)^2 + g' (x - offset)). A step
// that leaves the bracket, or that follows one which did not halve |g|, is replaced by the
// bracket's middle (geometric, about offset near the end of the support or where the ends are
// more than a factor 4 apart; where an end is still infinite, a step of 4^n law widths from
// the other).
//
// The bracket's first ends: the ends of a bounded support, whose probability is exact;
// Chernoff's bound (start.cpp), which puts its x beyond the root on the side of the tail
// without evaluating it; and the start, the Lugannani-Rice approximation's root, evaluated
// first. When the bracket closes on two adjacent doubles, no double meets the tolerance
// (the law is steeper than that); the answer is the one of the two whose |g| is the smaller.
Answer solve_tail(const Call& call, bool tail_upper, double log_q, double rho)
{
    const Terms& terms = call.terms;
    const double m = call.offset;
    const double tau = tail_upper ? -1.0 : 1.0;
    const bool bounded_below = call.s == 0.0 && !terms.any_negative;
    const bool bounded_above = call.s == 0.0 && !terms.any_positive;
    const bool end_tail = (!tail_upper && bounded_below) || (tail_upper && bounded_above);
    const double inward = bounded_below ? 1.0 : -1.0;  // from offset into the support
    const double nearest = next_double(m, inward) - m; // the least distance from offset

    End a{-HUGE_VAL, 0.0, 0.0, false}, b{HUGE_VAL, 0.0, 0.0, false};
    if (bounded_below) {  // P(Q <= offset) = 0
        a = End{m, tail_upper ? -log_q : -HUGE_VAL, 0.0, true};
    }
    if (bounded_above) {  // P(Q <= offset) = 1
        b = End{m, tail_upper ? -HUGE_VAL : -log_q, 0.0, true};
    }
    const double chernoff =
        chernoff_end(terms, call.work, call.s, call.offset, tail_upper, log_q);
    if (tail_upper && chernoff < b.x) {
        b = End{chernoff, 0.0, 0.0, false};
    }
    if (!tail_upper && chernoff > a.x) {
        a = End{chernoff, 0.0, 0.0, false};
    }

    const std::int32_t options = GCHI2_LOG + (tail_upper ? GCHI2_UPPER : 0);
    const double size = std::fabs(log_q) > 1.0 ? std::fabs(log_q) : 1.0;
    double reltol = 0.5 * rho / size;
    if (reltol > 0.25) {
        reltol = 0.25;
    }
    if (!(reltol > 1e-300)) {
        reltol = 1e-300;
    }
    const double abstol = 0.0;
    auto evaluate = [&](double x) {
        End end{x, 0.0, 0.0, true};
        double log_p, err;
        std::int32_t status;
        const std::int64_t one = 1;
        distribution_function(&log_p, &err, &status, &x, &one, call.w, call.m, call.k,
                              call.kcount, call.lambda, call.lambdacount, &call.s, &call.offset,
                              &options, &reltol, &abstol, call.work);
        end.g = log_p - log_q;
        end.err = err;
        return end;
    };
    double growth = 1.0;
    auto middle = [&]() {
        const double spread = call.moments.spread;
        if (!(a.x > -HUGE_VAL)) {
            growth = 4.0 * growth;
            return b.x - spread * growth;
        }
        if (!(b.x < HUGE_VAL)) {
            growth = 4.0 * growth;
            return a.x + spread * growth;
        }
        double mid;
        if (end_tail) {
            double da = std::fabs(a.x - m), db = std::fabs(b.x - m);
            da = da > std::fabs(nearest) ? da : std::fabs(nearest);
            db = db > std::fabs(nearest) ? db : std::fabs(nearest);
            const double low = da < db ? da : db, high = da < db ? db : da;
            const double distance = high > 4.0 * low ? qfcdf::square_root(low) * qfcdf::square_root(high)
                                                     : 0.5 * low + 0.5 * high;
            mid = m + inward * distance;
        } else if (a.x > 0.0 && b.x > 4.0 * a.x) {
            mid = qfcdf::square_root(a.x) * qfcdf::square_root(b.x);
        } else if (b.x < 0.0 && a.x < 4.0 * b.x) {
            mid = -qfcdf::square_root(-a.x) * qfcdf::square_root(-b.x);
        } else {
            mid = 0.5 * a.x + 0.5 * b.x;
        }
        if (!(mid > a.x && mid < b.x)) {
            mid = next_double(a.x, 1.0);
        }
        return mid;
    };

    double x = saddle_point_start(terms, call.work, call.s, call.offset, tail_upper, log_q,
                                  call.moments.skewness);
    if (!(x > a.x && x < b.x)) {
        x = middle();
    }
    Answer best{x, HUGE_VAL, false};
    double previous = HUGE_VAL;
    for (int iteration = 0; iteration < 60; ++iteration) {
        const End here = evaluate(x);
        const double r = miss(here.g, here.err);
        if (r < best.err) {
            best = Answer{x, r, false};
        }
        if (r <= rho) {
            best = Answer{x, r, true};
            return best;
        }
        if (!(std::fabs(here.g) > here.err)) {
            return best;  // GCHI2CDF cannot place x on either side of the root
        }
        const bool left = (here.g > 0.0) == tail_upper;  // x below the root
        if (left) {
            a = here;
        } else {
            b = here;
        }
        if (a.x > -HUGE_VAL && b.x < HUGE_VAL && next_double(a.x, 1.0) == b.x) {
            if (!a.evaluated) {
                a = evaluate(a.x);
            }
            if (!b.evaluated) {
                b = evaluate(b.x);
            }
            const End& nearer = std::fabs(a.g) < std::fabs(b.g) ? a : b;
            const bool certain = std::fabs(a.g) > a.err && std::fabs(b.g) > b.err &&
                                 (a.g > 0.0) == tail_upper && (b.g > 0.0) != tail_upper;
            return Answer{nearer.x, miss(nearer.g, nearer.err), certain};
        }

        double next = HUGE_VAL;
        const bool poor = std::fabs(here.g) > 0.5 * previous;
        previous = std::fabs(here.g);
        if (!poor) {
            const PointDensity d = density_at(terms, call.work, call.s, call.offset, x, 1e-6,
                                              true, call.wide);
            if (d.f > 0.0 && d.f < HUGE_VAL) {
                const double log_ratio = d.log_f - (here.g + log_q);  // log(f / P_T)
                if (end_tail) {
                    const double from_end = x - m;
                    const double distance = std::fabs(from_end);
                    double log_distance;
                    LOGARITHM(&log_distance, &distance);
                    const double total = log_ratio + log_distance;
                    double G1;
                    EXPONENTIAL(&G1, &total);
                    G1 = tau * inward * G1;
                    const double G2 = G1 * (d.slope * from_end - G1 + 1.0);
                    const double dv = halley(here.g, G1, G2);
                    double factor;
                    EXPONENTIAL(&factor, &dv);
                    next = m + from_end * factor;
                } else {
                    double g1;
                    EXPONENTIAL(&g1, &log_ratio);
                    g1 = tau * g1;
                    const double g2 = g1 * (d.slope - g1);
                    next = x + halley(here.g, g1, g2);
                }
            }
        }
        if (!(next > a.x && next < b.x)) {
            next = middle();
        }
        x = next;
    }
    return best;
}

// The answer at one p (or log p), as gchi2inv.h states it.
Answer quantile(const Call& call, double given, bool upper, bool log_input, double reltol,
                double abstol)
{
    const Answer nan{std::nan(""), std::nan(""), true};
    double p;
    if (log_input) {
        if (!(given <= 0.0)) {
            return nan;
        }
        EXPONENTIAL(&p, &given);
    } else {
        if (!(given >= 0.0 && given <= 1.0)) {
            return nan;
        }
        p = given;
    }
    const Terms& terms = call.terms;
    const double lower_end = call.s == 0.0 && !terms.any_negative ? call.offset : -HUGE_VAL;
    const double upper_end = call.s == 0.0 && !terms.any_positive ? call.offset : HUGE_VAL;
    const bool none = log_input ? given == -HUGE_VAL : p == 0.0;
    const bool all = log_input ? given == 0.0 : p == 1.0;
    if (none || all) {
        return Answer{none != upper ? lower_end : upper_end, 0.0, true};
    }
    if (call.s == 0.0 && terms.m == 0) {
        // A point mass at offset: P(Q <= offset) = 1, P(Q > offset) = 0.
        return Answer{call.offset, upper ? 1.0 : (1.0 - p) / p, true};
    }

    // The target tail and q <= 1/2, with rho, its tolerance relative to q.
    const bool complement = log_input ? given > log_half : p > 0.5;
    const bool tail_upper = complement ? !upper : upper;
    const double absolute = log_input ? 0.0 : abstol;
    double q, log_q, rho;
    if (complement) {
        q = log_input ? one_minus_exp(given) : 1.0 - p;
        LOGARITHM(&log_q, &q);
        const double tolerance = reltol * p > absolute ? reltol * p : absolute;
        rho = tolerance / q;
    } else {
        q = p;
        if (log_input) {
            log_q = given;
            rho = reltol;
        } else {
            LOGARITHM(&log_q, &q);
            rho = absolute / p > reltol ? absolute / p : reltol;
        }
    }
    Answer a = solve_tail(call, tail_upper, log_q, rho);
    if (complement) {
        a.err = a.err * (q / p) * (1.0 + 4.0 * eps);  // |P - p| = |P_T - q|
    }
    return a;
}

}  // namespace
}  // namespace gchi2
}  // namespace qfcdf

// One work array serves the whole call: the kept terms at its front, and each evaluation's
// tail laws (GCHI2CDF's, the density's, the start's) after them.
extern "C" void GCHI2INV(double* x, double* err, std::int32_t* status,
                         const double* p, const std::int64_t* count,
                         const double* w, const std::int32_t* m,
                         const double* k, const std::int32_t* kcount,
                         const double* lambda, const std::int32_t* lambdacount,
                         const double* s, const double* offset,
                         const std::int32_t* options,
                         const double* reltol, const double* abstol)
{
    using namespace qfcdf::gchi2;
    double* const work = static_cast<double*>(std::malloc(work_doubles(w, m) * sizeof(double)));
    if (work == nullptr) {
        *status = GCHI2_NO_MEMORY;
        return;
    }
    Call call;
    call.w = w;
    call.m = m;
    call.k = k;
    call.kcount = kcount;
    call.lambda = lambda;
    call.lambdacount = lambdacount;
    call.s = *s;
    call.offset = *offset;
    call.terms = keep_terms(work, w, m, k, kcount, lambda, lambdacount);
    call.moments = moments_of(call.terms, *s);
    call.work = work;
    call.wide = 0;
    if (call.terms.m >= 4) {
        CPUHASAVX2(&call.wide);
    }
    const bool upper = (*options & GCHI2_UPPER) != 0;
    const bool log_input = (*options & GCHI2_LOG) != 0;
    bool all_met = true;
    for (std::int64_t n = 0; n < *count; ++n) {
        const Answer a = quantile(call, p[n], upper, log_input, *reltol, *abstol);
        x[n] = a.x;
        if (err != nullptr) {
            err[n] = a.err;
        }
        all_met = all_met && a.met;
    }
    *status = all_met ? GCHI2_OK : GCHI2_TOLERANCE_UNMET;
    std::free(work);
}
