#include "gchi2cdf.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calls.h"
#include "common/binary64.h"
#include "common/bits.h"
#include "common/doubledouble.h"
#include "common/squareroot.h"
#include "elementary.h"
#include "law.h"
#include "terms.h"

namespace qfcdf {
namespace gchi2 {
namespace {

// The vertex of an integral whose saddle point is near 0 or on the other side of it: at
// min(1/sqrt(K''(0)), R/2), a width of the law from the pole at 0 (where exp(K(c) - c y)
// exceeds its value at the saddle point by a bounded factor), and at most half way to R.
double off_pole(const TailLaw& law, double curvature_at_0)
{
    double c = 1.0 / qfcdf::square_root(curvature_at_0);
    if (c > 0.5 * law.R) {
        c = 0.5 * law.R;
    }
    return c;
}

Vertex vertex_off_pole(const TailLaw& law, double& curvature)
{
    double slope;
    cumulant_derivatives(law, vertex_at(law, 0.0), slope, curvature);
    const Vertex vertex = vertex_at(law, off_pole(law, curvature));
    cumulant_derivatives(law, vertex, slope, curvature);
    return vertex;
}

// One answer.
struct Answer {
    double p;
    double err;
    bool met;
};

Answer exact(double P_lower, bool upper, bool log_form)
{
    const double P = upper ? 1.0 - P_lower : P_lower;
    Answer a;
    a.p = log_form ? (P == 0.0 ? -HUGE_VAL : 0.0) : P;
    a.err = 0.0;
    a.met = true;
    return a;
}

// P = value exp(log_scale + log_scale_low) and a bound on |P computed - P|, from the relative
// errors of value (r = error / value) and of the scale (e^scale_error - 1, below 1.01
// scale_error for scale_error <= 2^-10) together, (1 + r)(1 + g) - 1, and the roundings:
// EXPONENTIAL within 1.014 eps, the products within eps, exp(log_scale_low) = 1 +
// log_scale_low within its square (|log_scale_low| <= 2^-40 where P does not underflow);
// where log_scale < -700, P = exp(l) (1 + l_low + log_scale_low), l + l_low = log_scale +
// log value exactly (TwoSum), so that P is rounded once, log value within 1.018 eps of
// itself. Below 2^-1021 the roundings are absolute: EXPONENTIAL within 0.504 units of
// 2^-1074, a product within half a unit, together below 2^-1073. Where P underflows to 0,
// its bound is exp of the largest log P can be.
void probability(const TailValue& t, double& P, double& err)
{
    const double value = t.value > 0.0 ? t.value : 0.0;
    const double relative = value > 0.0 ? t.error / value : HUGE_VAL;
    double growth = 1.01 * t.scale_error;
    if (t.scale_error > 0x1p-10) {
        EXPONENTIAL(&growth, &t.scale_error);
        growth = 1.01 * growth - 1.0;
    }
    double total = relative + growth + relative * growth + 2.5 * eps;
    const double low = t.log_scale_low;
    if (value > 0.0 && t.log_scale < -700.0) {
        double lv, l, l_low;
        LOGARITHM(&lv, &value);
        two_sum(t.log_scale, lv, l, l_low);
        EXPONENTIAL(&P, &l);
        P = P + P * (l_low + low);
        total = total + 1.02 * eps * std::fabs(lv);
    } else {
        double scale;
        EXPONENTIAL(&scale, &t.log_scale);
        P = value * scale;
        P = P + P * low;
    }
    total = total + low * low;
    err = P * total;
    if (P < 0x1p-1021) {
        err = err + 0x1p-1073;
    }
    if (P == 0.0 && value + t.error > 0.0) {
        const double top = value + t.error;
        double l;
        LOGARITHM(&l, &top);
        l = t.log_scale + (t.log_scale_low + l) + t.scale_error + 1e-10;
        err = 0x1p-1073;
        if (!(l < -744.5)) {
            double bound = HUGE_VAL;
            if (l < 709.0) {
                EXPONENTIAL(&bound, &l);
            }
            err = bound;
        }
    }
    if (!(err >= 0.0)) {
        err = HUGE_VAL;
    }
}

// P (or its complement 1 - P, or either's log), with its error bound, kept within [0, 1]
// (log p <= 0): clamping only brings p nearer to the true P.
Answer form(const TailValue& t, bool complement, bool log_form, double reltol, double abstol)
{
    Answer a;
    if (!complement && log_form) {
        const double value = t.value > 0.0 ? t.value : 0.0;
        const double relative = value > 0.0 ? t.error / value : HUGE_VAL;
        if (value > 0.0) {
            double lv;
            LOGARITHM(&lv, &value);
            a.p = t.log_scale + (t.log_scale_low + lv);
            // |log p - log P| <= -log(1 - r) <= r / (1 - r) for r < 1, the log scale's error,
            // and the roundings of the logarithm and of the sum.
            a.err = relative < 1.0 ? relative / (1.0 - relative) : HUGE_VAL;
            a.err = a.err + t.scale_error + 2.0 * eps * (std::fabs(lv) + std::fabs(t.log_scale));
        } else {
            a.p = -HUGE_VAL;
            a.err = HUGE_VAL;
        }
        if (a.p > 0.0) {
            a.p = 0.0;
        }
        const double size = std::fabs(a.p) - a.err;
        a.met = a.err <= reltol * (size > 1.0 ? size : 1.0);
        return a;
    }
    double P, err;
    probability(t, P, err);
    if (P > 1.0) {
        P = 1.0;
    }
    if (!complement) {
        a.p = P;
        a.err = err;
        const double size = a.p - a.err;
        a.met = a.err <= reltol * size || a.err <= abstol;
        return a;
    }
    // 1 - P, P <= 1/2 about.
    if (log_form) {
        const double minus = -P;
        LOGARITHM1P(&a.p, &minus);
        const double rest = 1.0 - P;
        a.err = (err < rest ? err / (rest - err) : HUGE_VAL) + 2.0 * eps * std::fabs(a.p);
        if (P < 0x1p-1021) {
            a.err = a.err + 0x1p-1074;  // LOGARITHM1P's rounding of a subnormal
        }
        const double size = std::fabs(a.p) - a.err;
        a.met = a.err <= reltol * (size > 1.0 ? size : 1.0);
    } else {
        a.p = 1.0 - P;
        a.err = err + 2.0 * eps * (a.p + P);  // the roundings of P and of 1 - P
        a.met = a.err <= reltol * (a.p - a.err) || a.err <= abstol;
    }
    return a;
}

// Every weight and s scaled below the smallest double: y lies so far beyond them (more than
// 2^1000 times the largest, frame_exponent) that the tail beyond y is below exp(-2^900), as
// Chernoff's bound at c = R/2 shows (k_j and lambda_j at most 1e280). That tail is 0 within
// 2^-1073 (its log below the range: -Inf, err +Inf), the other one 1 (its log 0).
Answer beyond_frame(bool far_tail, bool log_form, double reltol, double abstol)
{
    Answer a;
    if (far_tail) {
        a.p = log_form ? -HUGE_VAL : 0.0;
        a.err = log_form ? HUGE_VAL : 0x1p-1073;
        a.met = !log_form && a.err <= abstol;
    } else {
        a.p = log_form ? 0.0 : 1.0;
        a.err = 0x1p-1073;
        a.met = a.err <= reltol || a.err <= abstol;
    }
    return a;
}

// What is known without the rule: P in [0, 1], so 1/2 within 1/2 (log P in [-Inf, 0]: log 1/2
// within +Inf), the tolerance unmet. It stands in for a NaN, where a law spans more than
// binary64's range can frame at once (weights hundreds of decades apart with the point at
// the small ones: the saddle point's products overflow), so that p is never NaN but for a
// NaN x.
Answer unknown(bool log_form)
{
    Answer a;
    a.p = log_form ? -0.6931471805599453 : 0.5;  // log 1/2: 0xBFE62E42FEFA39EF
    a.err = log_form ? HUGE_VAL : 0.5;
    a.met = false;
    return a;
}

// The nodes one x may take, every rule, line and attempt of both tails together: about 9
// times the most any reference takes (2171, a law of half a degree of freedom 10^-300 from
// its centre), so that no input runs without end; past it the answer is the rule as it
// stands, its err as it is, the tolerance reported unmet where err misses it.
const std::int64_t node_budget = 20000;

// The answer at one x (not NaN).
Answer at_point(const Terms& terms, double* work, double s, double offset, double x, bool upper,
                bool log_form, double reltol, double abstol, std::int32_t wide)
{
    if (x == -HUGE_VAL) {
        return exact(0.0, upper, log_form);
    }
    if (x == HUGE_VAL) {
        return exact(1.0, upper, log_form);
    }
    double y, y_low;
    two_sum(x, -offset, y, y_low);
    if (!(std::fabs(y) < HUGE_VAL)) {
        return exact(y > 0.0 ? 1.0 : 0.0, upper, log_form);
    }
    // Degenerate laws: a point mass at the offset, or all weights of one sign and no normal
    // term on the far side of it (at x = offset, the limit from the right).
    if (s == 0.0) {
        if (terms.m == 0) {
            return exact(y >= 0.0 ? 1.0 : 0.0, upper, log_form);
        }
        if (!terms.any_negative && y <= 0.0) {
            return exact(0.0, upper, log_form);
        }
        if (!terms.any_positive && y >= 0.0) {
            return exact(1.0, upper, log_form);
        }
    }

    // Mirror so that the saddle point lies at c >= 0: the integral is then of the smaller
    // tail about (exactly so for a symmetric law).
    const double sign = (y > terms.mean || (y == terms.mean && y_low >= 0.0)) ? 1.0 : -1.0;
    const bool saddle_side = upper == (sign > 0.0);

    // The scale 2^-e (frame_exponent).
    const int e = frame_exponent(terms, s, y);
    TailLaw law = frame_law(terms, work, sign, e, s, y, y_low, Integrand::distribution);
    if (law.wmax == 0.0 && law.wmin == 0.0 && law.s == 0.0) {
        return beyond_frame(saddle_side, log_form, reltol, abstol);
    }
    double curvature, curvature_at_0;
    Vertex vertex = saddle_point(law, curvature, curvature_at_0);
    const double pole_width = off_pole(law, curvature_at_0);
    if (!vertex.near && vertex.c < pole_width) {
        double slope;
        vertex = vertex_at(law, pole_width);
        cumulant_derivatives(law, vertex, slope, curvature);
    }
    // Chernoff's bound: the tail beyond y is at most exp(E), E = K(c) - c y at any c >= 0 of
    // the domain, the vertex among them. Where even E plus its rounding bound is below -746,
    // that tail is below 2^-1076, and so is what a rule could add to 0 or take from 1: the
    // value 1 with an error of 1 on the scale exp(E) (the tail within [0, 2 exp(E)]) gives
    // the answer and its bound in every form but the log of that tail itself, without the
    // rule (which, where E is so large that its rounding alone exceeds any goal, could only
    // spend its nodes in vain). Where c y overflows at the vertex (y beyond 2^1000 times the
    // weights, the scale sharing the distance), E is taken at c 2^-64, where c y is finite
    // and K(c) next to nothing.
    double E, E_low, E_bound;
    vertex_exponent(law, vertex, E, E_low, E_bound);
    if (!(log_form && saddle_side)) {
        double chernoff_E = E, chernoff_low = E_low, chernoff_bound = E_bound;
        if (E + E_bound != E + E_bound) {
            vertex_exponent(law, vertex_at(law, 0x1p-64 * vertex.c), chernoff_E, chernoff_low,
                            chernoff_bound);
        }
        if (chernoff_E + chernoff_bound < -746.0) {
            const TailValue chernoff = {chernoff_E, chernoff_low, 1.0, 1.0, chernoff_bound, 0};
            return form(chernoff, !saddle_side, log_form, reltol, abstol);
        }
    }
    const TailValue v = upper_tail(law, vertex, curvature, E, E_low, E_bound, reltol,
                                   log_form && saddle_side, node_budget, wide);
    if (saddle_side) {
        return form(v, false, log_form, reltol, abstol);
    }
    double scale;
    EXPONENTIAL(&scale, &v.log_scale);
    if (v.value * scale <= 0.5) {
        return form(v, true, log_form, reltol, abstol);
    }
    // The wanted tail is the larger half's complement: integrate it itself, on the mirror
    // image, with its vertex a width away from the pole on its side.
    TailLaw other = frame_law(terms, work, -sign, e, s, y, y_low, Integrand::distribution);
    Vertex other_vertex = vertex_off_pole(other, curvature);
    vertex_exponent(other, other_vertex, E, E_low, E_bound);
    const TailValue w = upper_tail(other, other_vertex, curvature, E, E_low, E_bound, reltol,
                                   log_form, node_budget - v.nodes, wide);
    return form(w, false, log_form, reltol, abstol);
}

}  // namespace
}  // namespace gchi2
}  // namespace qfcdf

// The kept terms go to the front of the work array (w, k/2, lambda/2: 3m doubles); each
// point's tail laws use the rest (6m: their weights, branch points, u, v and two doubles a
// term of scratch).
void qfcdf::gchi2::distribution_function(double* p, double* err, std::int32_t* status,
                                         const double* x, const std::int64_t* count,
                                         const double* w, const std::int32_t* m,
                                         const double* k, const std::int32_t* kcount,
                                         const double* lambda, const std::int32_t* lambdacount,
                                         const double* s, const double* offset,
                                         const std::int32_t* options,
                                         const double* reltol, const double* abstol,
                                         double* work)
{
    using namespace qfcdf::gchi2;
    // The kept terms, those of equal weight gathered (terms.h).
    const Terms terms = keep_terms(work, w, m, k, kcount, lambda, lambdacount);

    // The AVX2 lanes where the CPU has them (of the terms, or of the nodes for fewer than
    // four terms), asked once per call. Both paths give the same bits.
    std::int32_t wide = 0;
    if (terms.m > 0) {
        CPUHASAVX2(&wide);
    }
    const bool upper = (*options & GCHI2_UPPER) != 0;
    const bool log_form = (*options & GCHI2_LOG) != 0;
    bool all_met = true;
    for (std::int64_t n = 0; n < *count; ++n) {
        if (x[n] != x[n]) {
            p[n] = x[n];
            if (err != nullptr) {
                err[n] = x[n];
            }
            continue;
        }
        Answer a = at_point(terms, work, *s, *offset, x[n], upper, log_form, *reltol, *abstol,
                            wide);
        if (a.p != a.p || a.err != a.err) {
            a = unknown(log_form);
        }
        p[n] = a.p;
        if (err != nullptr) {
            err[n] = a.err;
        }
        all_met = all_met && a.met;
    }
    *status = all_met ? GCHI2_OK : GCHI2_TOLERANCE_UNMET;
}

extern "C" void GCHI2CDF(double* p, double* err, std::int32_t* status,
                         const double* x, const std::int64_t* count,
                         const double* w, const std::int32_t* m,
                         const double* k, const std::int32_t* kcount,
                         const double* lambda, const std::int32_t* lambdacount,
                         const double* s, const double* offset,
                         const std::int32_t* options,
                         const double* reltol, const double* abstol)
{
    double* const work =
        static_cast<double*>(std::malloc(qfcdf::gchi2::work_doubles(w, m) * sizeof(double)));
    if (work == nullptr) {
        *status = GCHI2_NO_MEMORY;
        return;
    }
    qfcdf::gchi2::distribution_function(p, err, status, x, count, w, m, k, kcount, lambda,
                                        lambdacount, s, offset, options, reltol, abstol, work);
    std::free(work);
}
