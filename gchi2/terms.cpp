/*
 * Packs the terms of non-zero weight into the front of a work array and derives mirrored,
 * power-of-two-scaled tail laws from them. keep_terms must run first: frame_law borrows its half_k
 * and half_lambda arrays and writes its own behind them. A second frame_law on the same work
 * therefore overwrites the arrays of the first. The exponent helpers supply a scale taken from the
 * largest weight or s.
 */
#include "terms.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/bits.h"
#include "gather.h"

namespace qfcdf {
namespace gchi2 {

Terms keep_terms(double* work, const double* w, const std::int32_t* m, const double* k,
                 const std::int32_t* kcount, const double* lambda,
                 const std::int32_t* lambdacount)
{
    const std::int64_t given = *m > 0 ? *m : 0;
    // Counted in a pass of its own because the offsets of half_k and half_lambda in work depend on
    // it.
    std::int64_t kept = 0;
    for (std::int64_t j = 0; j < given; ++j) {
        kept += w[j] != 0.0 ? 1 : 0;
    }
    double* const kept_w = work;
    double* const half_k = work + kept;
    double* const half_lambda = work + 2 * kept;
    Terms terms;
    terms.m = kept;
    terms.w = kept_w;
    terms.half_k = half_k;
    terms.half_lambda = half_lambda;
    terms.any_positive = false;
    terms.any_negative = false;
    terms.mean = 0.0;
    terms.dof = 0.0;
    double largest = 0.0;
    std::int64_t i = 0;
    for (std::int64_t j = 0; j < given; ++j) {
        if (w[j] == 0.0) {
            continue;
        }
        // A count of 1 spreads one value over all terms; otherwise the index is j, not i, since
        // the inputs still hold the zero weights.
        const double kj = k[*kcount == 1 ? 0 : j];
        const double lj = lambda[*lambdacount == 1 ? 0 : j];
        kept_w[i] = w[j];
        half_k[i] = 0.5 * kj;
        half_lambda[i] = 0.5 * lj;
        terms.any_positive = terms.any_positive || w[j] > 0.0;
        terms.any_negative = terms.any_negative || w[j] < 0.0;
        terms.mean = terms.mean + w[j] * (kj + lj);
        terms.dof = terms.dof + kj;
        if (std::fabs(w[j]) > largest) {
            largest = std::fabs(w[j]);
        }
        ++i;
    }
    terms.weight_exponent = kept > 0 ? exponent_of(largest) : 0;
    terms.kept = kept;
    // Gathering may lower m, but the arrays stay kept apart, so offsets into work must use kept.
    terms.m = gather_equal_weights(kept_w, half_k, half_lambda, kept, work + 3 * kept);
    return terms;
}

double next_double(double x, double direction)
{
    // Zero is handled apart: stepping its bit pattern down would wrap round instead of crossing to
    // the other sign.
    if (x == 0.0) {
        return direction > 0.0 ? 0x1p-1074 : -0x1p-1074;
    }
    // Neighbouring doubles of one sign have consecutive bit patterns; from -1 towards +Inf the
    // magnitude shrinks, so the pattern drops by one.
    const std::uint64_t bits = bits_of(x);
    const bool away = (x > 0.0) == (direction > 0.0);  // away from 0: the magnitude grows
    return double_of(away ? bits + 1 : bits - 1);
}

int scale_exponent(const Terms& terms, double s)
{
    const int normal = s > 0.0 ? exponent_of(s) : 0;
    if (terms.m == 0) {
        return normal;
    }
    return s > 0.0 && normal > terms.weight_exponent ? normal : terms.weight_exponent;
}

int frame_exponent(const Terms& terms, double s, double y)
{
    return frame_exponent(scale_exponent(terms, s), y);
}

TailLaw frame_law(const Terms& terms, double* work, double sign, int e, double s, double y,
                  double y_low, Integrand integrand)
{
    // Two half-sized factors keep each power finite: for e = -1073 they are 2^536 and 2^537, while
    // 2^1073 would overflow.
    const double scale1 = power_of_two(-(e / 2));
    const double scale2 = power_of_two(-(e - e / 2));
    TailLaw law;
    law.m = terms.m;
    law.half_k = terms.half_k;
    law.half_lambda = terms.half_lambda;
    const std::size_t m = static_cast<std::size_t>(terms.m);
    double* const area = work + 3 * static_cast<std::size_t>(terms.kept);
    law.w = area;
    law.b = area + m;
    law.u = area + 2 * m;
    law.v = area + 3 * m;
    law.scratch = area + 4 * m;
    law.wmax = 0.0;
    law.wmin = 0.0;
    law.left = integrand == Integrand::distribution ? 0.0 : -HUGE_VAL;
    for (std::int64_t j = 0; j < terms.m; ++j) {
        const double wj = sign * terms.w[j] * scale1 * scale2;
        law.w[j] = wj;
        law.b[j] = 0.5 / wj;
        if (wj > law.wmax) {
            law.wmax = wj;
        }
        if (wj < law.wmin) {
            law.wmin = wj;
        }
        // The largest negative b lies nearest 0: scaled weights -1 and -4 give -0.5 and -0.125, so
        // left becomes -0.125.
        if (integrand == Integrand::density && wj < 0.0 && law.b[j] > law.left) {
            law.left = law.b[j];
        }
    }
    law.R = law.wmax > 0.0 ? 0.5 / law.wmax : HUGE_VAL;
    law.L = law.wmin < 0.0 ? 0.5 / law.wmin : -HUGE_VAL;
    law.s = s * scale1 * scale2;
    law.y = sign * y * scale1 * scale2;
    law.y_low = sign * y_low * scale1 * scale2;
    return law;
}

}  // namespace gchi2
}  // namespace qfcdf
