#!/usr/bin/env python3
"""Derives the constants of LOGARITHM and LOGARITHM1P (math/logarithm/logarithm.h) with
mpmath, checks the bounds that the error analysis in logarithm.h quotes, and writes
math/logarithm/logarithm_tables.h:

    math/logarithm/derive-logarithm-tables.py > math/logarithm/logarithm_tables.h

Every constant is computed at 300 bits and rounded as its comment says. The polynomial is
the Chebyshev interpolant of (log(1 + r) - r + r^2/2) / r^3 on |r| <= rho, its coefficients
rounded to nearest; its error is then measured with the rounded coefficients on a dense
grid (the error curve is smooth, with a few extrema, each refined by a local search). The
script fails if a bound quoted in logarithm.h does not hold. Its output is committed;
nothing runs it at build time.
"""
import sys
from mpmath import mp, mpf, log, log1p, fabs, floor, chebyfit, findroot, diff

mp.prec = 300

TABLE_BITS = 7
N = 2 ** TABLE_BITS
STEP = mpf(1) / N          # grid of the table's points c_j = 1 + j/128
HALF = STEP / 2            # m lies within half a step of its point


def rn(v, bits=53):
    """v rounded to nearest with `bits` significant bits, as an exact mpf."""
    with mp.workprec(bits):
        return +v


def rn_multiple(v, quantum):
    """v rounded to the nearest multiple of quantum."""
    return floor(v / quantum + mpf(1) / 2) * quantum


def hexd(v):
    f = float(v)
    assert mpf(f) == v, v
    return f.hex()


def log2(v):
    return float(log(fabs(v), 2))


# ---- ln 2 in two parts: e * LN2_HI is exact for |e| < 2^11 ------------------------------
Q = mpf(2) ** -42
LN2 = log(2)
LN2_HI = rn_multiple(LN2, Q)
LN2_LO = rn(LN2 - LN2_HI)
ln2_residual = fabs(LN2 - LN2_HI - LN2_LO)
assert LN2_HI == rn(LN2_HI, 42)

# ---- The table: invc_j = 1/c_j with 26 bits, L_j = -log(invc_j) = Lhi + Llo --------------
rows = []
table_error = mpf(0)
for j in range(N):
    c = 1 + j * STEP
    invc = rn(1 / c, 26)
    L = -log(invc)
    Lhi = rn_multiple(L, Q)
    Llo = rn(L - Lhi)
    table_error = max(table_error, fabs(L - Lhi - Llo))
    # hi = e LN2_HI + Lhi is exact: both are multiples of 2^-42 below 2^10 in magnitude.
    assert fabs(Lhi) < 1 and Lhi == rn(Lhi, 53)
    rows.append((c, invc, Lhi, Llo))
assert rows[0][1] == 1 and rows[0][2] == 0 and rows[0][3] == 0

# ---- The reduced argument r = m invc_j - 1 with m in [c_j - 2^-8, c_j + 2^-8) ----------
# mh has 26 and ml 27 significant bits, invc 26: both products are exact, and
# mh invc - 1 is exact (Sterbenz) when mh invc lies in [1/2, 2].
rho = mpf(0)
for (c, invc, Lhi, Llo) in rows:
    lo, hi = (c - HALF) * invc - 1, (c + HALF) * invc - 1
    rho = max(rho, fabs(lo), fabs(hi))
    assert (c - HALF) * invc > mpf(1) / 2 and (c + HALF) * invc < 2
assert rho <= mpf(2) ** -8 * (1 + mpf(2) ** -20), log2(rho)

# ---- hi = e ln2 + L_j: where hi != 0, |hi| >= |rh| (Fast2Sum), and K = max |r| / |y| -----
# The reduction gives e and j with x = 2^e m; for e outside -1 ... 1 |hi| >= 1.38 and
# |y| >= 1.37, far from the cases below. Regime A is e = 0, j = 0 (hi = 0, y = log1p(r)).
min_hi = mpf(10)
K = mpf(0)
Q_rl = mpf(0)   # max r_max^2 / |y| where hi != 0: the correction rl left out of rl rh
for e in (-2, -1, 0, 1, 2):
    for (c, invc, Lhi, Llo) in rows:
        h = e * LN2 - log(invc)
        lo, hi_r = (c - HALF) * invc - 1, (c + HALF) * invc - 1
        r_max = max(fabs(lo), fabs(hi_r)) * (1 + mpf(2) ** -50)
        if e == 0 and c == 1:
            # y = log1p(r): |r| / |y| is largest at r = rho.
            K = max(K, rho / fabs(log1p(-rho)), rho / log1p(rho))
            continue
        hv = e * LN2_HI + Lhi
        min_hi = min(min_hi, fabs(hv))
        assert fabs(hv) >= r_max * (1 + mpf(2) ** -40), (e, c)
        # |y| >= |h| - |log1p(r)| over the bucket
        y_min = min(fabs(e * LN2 + log(c - HALF)), fabs(e * LN2 + log(c + HALF)))
        if (e * LN2 + log(c - HALF)) * (e * LN2 + log(c + HALF)) <= 0:
            raise AssertionError("log x changes sign in a bucket other than e = 0, j = 0")
        K = max(K, r_max / y_min)
        Q_rl = max(Q_rl, r_max * r_max / y_min)

# ---- The polynomial: log1p(r) = r - r^2/2 + r^3 (C3 + C4 r + C5 r^2 + C6 r^3 + C7 r^4) --
DEG = 4


def h(r):
    if r == 0:
        return mpf(1) / 3
    return (log1p(r) - r + r * r / 2) / r ** 3


coeffs, _ = chebyfit(h, [-rho, rho], DEG + 1, error=True)
coeffs = [rn(cf) for cf in reversed(coeffs)]   # C3, C4, ...


def poly_error(r):
    """|log1p(r) - (r - r^2/2 + r^3 P(r))| / |r| with the rounded coefficients."""
    p = mpf(0)
    for cf in reversed(coeffs):
        p = p * r + cf
    return fabs(log1p(r) - (r - r * r / 2 + r ** 3 * p)) / fabs(r)


def sampled_max(f, a, b, n):
    """The largest value of a smooth f on [a, b]: a grid of n points, then a golden-section
    search around each grid maximum."""
    xs = [a + (b - a) * k / n for k in range(n + 1)]
    vs = [f(x) if x != 0 else mpf(0) for x in xs]
    best = max(vs)
    for k in range(1, n):
        if vs[k] >= vs[k - 1] and vs[k] >= vs[k + 1]:
            lo, hi = xs[k - 1], xs[k + 1]
            for _ in range(60):
                m1, m2 = lo + (hi - lo) * mpf(0.382), lo + (hi - lo) * mpf(0.618)
                if f(m1) < f(m2):
                    lo = m1
                else:
                    hi = m2
            best = max(best, f((lo + hi) / 2))
    return max(best, f(a), f(b))


eps_poly = sampled_max(poly_error, -rho, rho, 4000)
assert log2(eps_poly) < -62.5, log2(eps_poly)

# ---- The bound (logarithm.h): 1/2 ulp for the last rounding, plus relative to |y| -----
#   (eps_poly + 2^-61 + 2^-66.5) K   (the polynomial; -z/2 and the sum d; the rest of d)
# and, where hi != 0, the correction's rl rh left out, (u Q_rl + 2^-76.3 rho / 2^-9.01), and
# the error of rh + rl, 2^-76.3 / 2^-9.01.
# and, where hi != 0, the absolute error of c = e LN2_LO + Llo and its sums,
#   |e| (d_ln2 + 2u |LN2_LO|) + d_table + u (|c| + |c + serr|) + 2u^2 |s|,
# over |y| >= ymin(e): 2^-9.01 for e = -1, 0, 1 (from the buckets), (|e| - 1) ln 2 beyond.
# LOGARITHM1P adds 2^-95 |y| (its term t' invc, see logarithm1p.cpp).
u = mpf(2) ** -53
evaluation = mpf(2) ** -61 + mpf(2) ** -66.5
worst_b = mpf(0)
for e in range(-1075, 1025):
    if e == 0:
        y_min = mpf(2) ** -9.01
    elif abs(e) == 1:
        y_min = mpf(2) ** -9.01
    else:
        y_min = (abs(e) - 1) * LN2
    c_max = abs(e) * fabs(LN2_LO) + Q
    err = abs(e) * (ln2_residual + 2 * u * fabs(LN2_LO)) + table_error + 2 * u * c_max \
        + 2 * u * u * (abs(e) * LN2 + 1)
    worst_b = max(worst_b, err / y_min)
assert log2(worst_b) < -84, log2(worst_b)
y_floor = mpf(2) ** -9.01
pair_error = mpf(2) ** -76.3
# (the formula's 2^-24.9 bound on |p|, from |ml| < 2^-25 and invc <= 1.0)
worst_rl = u * Q_rl + pair_error * rho / y_floor + pair_error / y_floor
assert log2(worst_rl) < -60.9, log2(worst_rl)
bound_ulps = mpf(1) / 2 + ((eps_poly + evaluation) * K + worst_b + worst_rl) * 2 ** 53
bound1p_ulps = bound_ulps + mpf(2) ** -95 * 2 ** 53
assert bound1p_ulps < mpf(0.51), bound1p_ulps

out = []
w = out.append
w("// Constants of LOGARITHM and LOGARITHM1P, derived by math/logarithm/derive-logarithm-tables.py")
w("// (mpmath, 300-bit arithmetic). Generated: edit the script, not this file.")
w("//")
w("// Checked by the script: |r| <= rho = 2^%.6f; K = max |r| / |log x| = %.6f; the" % (log2(rho), float(K)))
w("// polynomial's relative error is below 2^%.2f; |e LN2_HI + Lhi| >= 2^%.3f where it is not" % (log2(eps_poly), log2(min_hi)))
w("// 0; the relative error where it is not 0 from e LN2_LO + Llo is below 2^%.1f, from the" % log2(worst_b))
w("// correction and the pair rh + rl below 2^%.2f (u max r^2/|y| = 2^%.2f); the error" % (log2(worst_rl), log2(u * Q_rl)))
w("// bound of logarithm.h comes to %.5f ulp (LOGARITHM1P: %.5f)." % (float(bound_ulps), float(bound1p_ulps)))
w("#ifndef QFCDF_MATH_LOGARITHM_TABLES_H")
w("#define QFCDF_MATH_LOGARITHM_TABLES_H")
w("")
w("namespace qfcdf {")
w("")
w("// ln 2 = LOGARITHM_LN2_HI + LOGARITHM_LN2_LO + d, |d| < 2^%.1f; LOGARITHM_LN2_HI is a"
  % log2(ln2_residual))
w("// multiple of 2^-42 (42 significant bits), so e * LOGARITHM_LN2_HI is exact for |e| < 2^11.")
w("static constexpr double LOGARITHM_LN2_HI = %s;" % hexd(LN2_HI))
w("static constexpr double LOGARITHM_LN2_LO = %s;" % hexd(LN2_LO))
w("")
w("// log(1 + r) = r - r^2/2 + r^3 (C3 + r C4 + r^2 C5 + r^3 C6 + r^4 C7) + e_p,")
w("// |e_p| < 2^%.2f |r| on |r| <= 2^-8 (1 + 2^-20)." % log2(eps_poly))
for k, cf in enumerate(coeffs):
    w("static constexpr double LOGARITHM_C%d = %s;" % (k + 3, hexd(cf)))
w("")
w("// LOGARITHM_TABLE[j] = {invc, Lhi, Llo} for the points c_j = 1 + j/128, j = 0 ... 127:")
w("// invc = 1/c_j rounded to 26 significant bits (exactly 1 for j = 0), and")
w("// -log(invc) = Lhi + Llo + d with Lhi a multiple of 2^-42, Llo rounded to nearest,")
w("// |d| < 2^%.1f." % log2(table_error))
w("static constexpr double LOGARITHM_TABLE[%d][3] = {" % N)
for (c, invc, Lhi, Llo) in rows:
    w("    {%s, %s, %s}," % (hexd(invc), hexd(Lhi), hexd(Llo)))
w("};")
w("")
w("}  // namespace qfcdf")
w("")
w("#endif")
sys.stdout.write("\n".join(out) + "\n")
sys.stderr.write("rho 2^%.4f K %.6f eps_poly 2^%.2f min_hi 2^%.3f worst_b 2^%.1f bound %.5f ulp\n"
                 % (log2(rho), float(K), log2(eps_poly), log2(min_hi), log2(worst_b), float(bound_ulps)))
