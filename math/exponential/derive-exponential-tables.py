#!/usr/bin/env python3
"""Derives the constants of EXPONENTIAL (math/exponential/exponential.cpp) with mpmath,
checks the bounds its error analysis quotes, and writes math/exponential/exponential_tables.h:

    math/exponential/derive-exponential-tables.py > math/exponential/exponential_tables.h

Every constant is computed at 300 bits and rounded as its comment says. The polynomial is
the Chebyshev interpolant of (e^r - 1 - r - r^2/2) / r^3 on |r| <= rho, its coefficients
rounded to nearest; its error is measured with the rounded coefficients on a dense grid
(the error curve is smooth, with a few extrema, each refined by a local search). The script
fails if a bound quoted in exponential.cpp does not hold. Its output is committed; nothing
runs it at build time.
"""
import sys
from mpmath import mp, mpf, log, exp, expm1, fabs, floor, chebyfit

mp.prec = 300

N = 128
u = mpf(2) ** -53


def rn(v, bits=53):
    with mp.workprec(bits):
        return +v


def hexd(v):
    f = float(v)
    assert mpf(f) == v, v
    return f.hex()


def log2(v):
    return float(log(fabs(v), 2))


# ---- Reduction: x = n ln2/128 + r, |n| < 2^18 for |x| < 746 ------------------------------
L = log(2) / N
INV = rn(N / log(2))
L1 = rn(L, 35)
L2 = rn(L - L1)
l_residual = fabs(L - L1 - L2)
n_max = 746 * INV + 1
assert n_max < 2 ** 18
# t = x INV is within u |t| of x 128/ln2 (INV's own error is far smaller), so the nearest
# integer n to it leaves |r| <= L/2 + (u n_max + |x| |INV - 128/ln2|) L.
rho = L / 2 + (u * n_max + 746 * fabs(INV - N / log(2))) * L
assert rho < L / 2 * (1 + mpf(2) ** -30)
rho = L / 2 * (1 + mpf(2) ** -30)
# The error of rh + rl: n L2 rounded (|n L2| < 2^18 |L2|), the residual of L, and Fast2Sum's
# formula where |r1| < |p2| (two roundings, 3u |p2|).
p2_max = n_max * fabs(L2) * (1 + u)
r_error = n_max * l_residual + u * n_max * fabs(L2) + 3 * u * p2_max
assert p2_max < mpf(2) ** -26
assert log2(r_error) < -76.8, log2(r_error)

# ---- The table: 2^(j/128) = Th + Tl ---------------------------------------------------
rows = []
table_error = mpf(0)
for j in range(N):
    t = mpf(2) ** (mpf(j) / N)
    th = rn(t)
    tl = rn(t - th)
    table_error = max(table_error, fabs(t - th - tl) / t)
    rows.append((th, tl))
assert log2(table_error) < -105

# ---- The polynomial: e^r - 1 = r + r^2/2 + r^3 (C3 + C4 r + C5 r^2) ---------------------
DEG = 2


def h(r):
    if r == 0:
        return mpf(1) / 6
    return (expm1(r) - r - r * r / 2) / r ** 3


coeffs, _ = chebyfit(h, [-rho, rho], DEG + 1, error=True)
coeffs = [rn(cf) for cf in reversed(coeffs)]


def poly_error(r):
    p = mpf(0)
    for cf in reversed(coeffs):
        p = p * r + cf
    return fabs(expm1(r) - (r + r * r / 2 + r ** 3 * p))


def sampled_max(f, a, b, n):
    xs = [a + (b - a) * k / n for k in range(n + 1)]
    vs = [f(x) for x in xs]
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

# ---- The bound (exponential.cpp), relative to T = 2^(j/128) and then to y >= T e^-rho:
#   Th rh and its sum with the small terms, each rounded once: 2 u rho;
#   the polynomial, eps_poly; its evaluation (2^-69), rl rh and Tl q left out (2^-70 each),
#   the small terms' products and sums (2^-69): 2^-66.5 in all; the table (2^-105) and the
#   reduction (r_error).
relative = (2 * u * rho + eps_poly + mpf(2) ** -66.5 + table_error + r_error) * exp(rho)
bound_ulps = mpf(1) / 2 + relative * 2 ** 53
assert bound_ulps < mpf(0.51), bound_ulps
# Subnormal results: the error before the last rounding is below relative * 2^-1022, and
# the last addition adds at most 2^-106 2^-1022: in units of 2^-1074,
bound_subnormal = mpf(1) / 2 + (relative + mpf(2) ** -105) * 2 ** 52
assert bound_subnormal < mpf(0.51), bound_subnormal

out = []
w = out.append
w("// Constants of EXPONENTIAL, derived by math/exponential/derive-exponential-tables.py (mpmath,")
w("// 300-bit arithmetic). Generated: edit the script, not this file.")
w("//")
w("// Checked by the script: |r| <= rho = ln2/256 (1 + 2^-30) = 2^%.4f; rh + rl is within"
  % log2(rho))
w("// 2^%.2f of r; the polynomial's error is below 2^%.2f; the error bound of exponential.cpp"
  % (log2(r_error), log2(eps_poly)))
w("// comes to %.5f ulp for normal results and %.5f units of 2^-1074 for subnormal ones."
  % (float(bound_ulps), float(bound_subnormal)))
w("#ifndef QFCDF_MATH_EXPONENTIAL_TABLES_H")
w("#define QFCDF_MATH_EXPONENTIAL_TABLES_H")
w("")
w("namespace qfcdf {")
w("")
w("// 128/ln 2 rounded to nearest; ln2/128 = EXPONENTIAL_L1 + EXPONENTIAL_L2 + d, |d| < 2^%.1f,"
  % log2(l_residual))
w("// EXPONENTIAL_L1 with 35 significant bits, so that n EXPONENTIAL_L1 is exact for |n| < 2^18.")
w("static constexpr double EXPONENTIAL_128_OVER_LN2 = %s;" % hexd(INV))
w("static constexpr double EXPONENTIAL_L1 = %s;" % hexd(L1))
w("static constexpr double EXPONENTIAL_L2 = %s;" % hexd(L2))
w("")
w("// e^r - 1 = r + r^2/2 + r^3 (C3 + r C4 + r^2 C5) + e_p, |e_p| < 2^%.2f on |r| <= rho."
  % log2(eps_poly))
for k, cf in enumerate(coeffs):
    w("static constexpr double EXPONENTIAL_C%d = %s;" % (k + 3, hexd(cf)))
w("")
w("// EXPONENTIAL_TABLE[j] = {Th, Tl}: 2^(j/128) = Th + Tl + d, Th and Tl rounded to nearest,")
w("// |d| < 2^%.1f 2^(j/128), j = 0 ... 127." % log2(table_error))
w("static constexpr double EXPONENTIAL_TABLE[%d][2] = {" % N)
for th, tl in rows:
    w("    {%s, %s}," % (hexd(th), hexd(tl)))
w("};")
w("")
w("}  // namespace qfcdf")
w("")
w("#endif")
sys.stdout.write("\n".join(out) + "\n")
sys.stderr.write("rho 2^%.4f r_error 2^%.2f eps_poly 2^%.2f bound %.5f ulp, subnormal %.5f\n"
                 % (log2(rho), log2(r_error), log2(eps_poly), float(bound_ulps),
                    float(bound_subnormal)))
