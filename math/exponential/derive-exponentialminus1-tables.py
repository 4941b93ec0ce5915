#!/usr/bin/env python3
"""Derives the constants of EXPONENTIALMINUS1 (math/exponential/exponentialminus1.cpp) with
mpmath, checks the bounds its error analysis quotes, and writes
math/exponential/exponentialminus1_tables.h:

    math/exponential/derive-exponentialminus1-tables.py \
        > math/exponential/exponentialminus1_tables.h

The reduction is EXPONENTIAL's (its constants, exponential_tables.h: |r| <= rho, rh + rl
within 2^-77.03 of r). The table holds 2^(j/128) as a 26-bit head and a double tail; the
polynomial is the Chebyshev interpolant of (e^r - 1 - r - r^2/2) / r^3 on |r| <= rho, of
degree 3, its coefficients rounded to nearest; its error, relative to r, is measured with the
rounded coefficients on a dense grid refined at its extrema. Then the error bounds of the two
results are added up term by term as exponentialminus1.cpp states them. The script fails if
a bound quoted there does not hold. Its output is committed; nothing runs it at build time.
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


rho = log(2) / N / 2 * (1 + mpf(2) ** -30)   # EXPONENTIAL's bound on |r|
r_error = mpf(2) ** -77.03                    # EXPONENTIAL's bound on |rh + rl - r|
rho_h = rho * (1 + mpf(2) ** -40)             # a bound on |rh| (rh = r to 2^-53 |r| + 2^-77)

# ---- The table: 2^(j/128) = Th + Tt, Th with 26 significant bits ---------------------
rows = []
table_error = mpf(0)
tail_ratio = mpf(0)
for j in range(N):
    t = mpf(2) ** (mpf(j) / N)
    th = rn(t, 26)
    tt = rn(t - th)
    table_error = max(table_error, fabs(t - th - tt) / t)
    tail_ratio = max(tail_ratio, fabs(tt) / th)
    if j >= 1:
        # Fast2Sum(Th - 1, Th bh) needs |Th - 1| >= |Th bh|, |bh| <= |rh| <= rho_h.
        assert th - 1 >= th * rho_h * (1 + mpf(2) ** -10), j
    rows.append((th, tt))
assert log2(table_error) < -79, log2(table_error)
assert tail_ratio <= mpf(2) ** -26

# ---- The polynomial: e^r - 1 = r + r^2/2 + r^3 (C3 + C4 r + C5 r^2 + C6 r^3) -------------
DEG = 3
fit = rho_h * (1 + mpf(2) ** -20)


def h(r):
    if r == 0:
        return mpf(1) / 6
    return (expm1(r) - r - r * r / 2) / r ** 3


coeffs, _ = chebyfit(h, [-fit, fit], DEG + 1, error=True)
coeffs = [rn(cf) for cf in reversed(coeffs)]


def poly_relative_error(r):
    if r == 0:
        return mpf(0)
    p = mpf(0)
    for cf in reversed(coeffs):
        p = p * r + cf
    return fabs(expm1(r) - (r + r * r / 2 + r ** 3 * p)) / fabs(r)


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


eps_poly = sampled_max(poly_relative_error, -fit, fit, 4000)
assert log2(eps_poly) < -66.4, log2(eps_poly)

# ---- The bounds (exponentialminus1.cpp), to first order in u with a margin ---------------
# |w| and the error of its evaluation, relative to |rh|: w ~ rh^2/2 (1 + rh/3 ...) + rl.
w_size = rho_h / 2 * (1 + rho_h / 3 * (1 + rho_h))     # |w - rl| / |rh|
w_eval = mpf(5.1) * u * w_size                         # its roundings, relative to |rh|
rl_max = u * rho_h + mpf(2) ** -76                     # |rl|
# Sizes relative to T of the four small terms and of their sum: Th bl, Tt, Tf w, Tt rh.
a1 = mpf(2) ** -25 * rho_h
a2 = tail_ratio * (1 + u)
a3 = (w_size * rho_h + rl_max) * (1 + 2 * u)
a4 = tail_ratio * rho_h
small = a1 + a2 + a3 + a4
# Absolute errors relative to T, common to both results: the table, the reduction, rl's
# second order (rl (e^rh - 1) and rl^2), the polynomial and w's evaluation (times Tf), the
# products Tf w (Tf off by u + table_error) and Tt rh, the three additions of the small
# terms.
common = ((table_error + r_error) * exp(rho)
          + rl_max * rho_h * (1 + rho_h) + rl_max ** 2
          + (eps_poly * rho_h + w_eval * rho_h) * (1 + u)
          + (2 * u + table_error) * a3 + u * a4
          + 3 * u * small)
# n = 0 (x < rho): T = 1, the reduction, the table and rl exact, Tt = 0; relative to
# m = e^x - 1 >= x = rh: the polynomial, w's evaluation, and the one rounding of bl + w.
pre_zero = eps_poly + w_eval + u * (mpf(2) ** -25 + w_size)
# n >= 1: m >= T e^-rho - 1 for the smallest T = 2^(1/128) (k = 0), T/m at most
ratio_k0 = mpf(2) ** (mpf(1) / N) / (mpf(2) ** (mpf(1) / N) * exp(-rho) - 1)
# k >= 1: 2^k T / m <= e^x / (e^x - 1) at the smallest such x, ln 2 - rho.
ratio_k1 = exp(log(2) - rho) / expm1(log(2) - rho)
# The inner rounding of t + small: t is below u |s| with |s| <= (1 + 2^-8) |m| (k = 0, and
# below 2 |m| for k >= 1), small below `small` T; for k >= 53 also the rounding of
# 2^k small - 1, below u (2^k small T + 1) with m >= 2^53 T e^-rho - 1.
pre_k0 = common * ratio_k0 + u * (u * 2 + small * ratio_k0)
pre_k1 = common * ratio_k1 + u * (u * 2 + small * ratio_k1)
pre_k53 = (common + u * small) * exp(rho) * (1 + mpf(2) ** -50) + u * (u * 2 + small) \
    + u * (small + mpf(2) ** -52)
pre_m = max(pre_zero, pre_k0, pre_k1, pre_k53)
# The last rounding adds u |result| <= u (1 + pre_m) |m|.
bound_m = (u * (1 + pre_m) + pre_m) / u
assert bound_m < mpf(1.02), bound_m
# e^x: the same terms relative to T e^r >= T e^-rho, the inner rounding (t2 below u Th and
# small), and the last rounding.
pre_e = common * exp(rho) + u * (u + small) * exp(rho)
bound_e = (u * (1 + pre_e) + pre_e) / u
assert bound_e < mpf(1.0001), bound_e
# In ulps of the exact value: half an ulp for the last rounding, and the error before it,
# below pre |v| <= pre 2^53 ulp(v).
ulps_m = mpf(1) / 2 + pre_m * 2 ** 53
ulps_e = mpf(1) / 2 + pre_e * 2 ** 53
assert ulps_m < mpf(0.518), ulps_m
assert ulps_e < mpf(0.50005), ulps_e

out = []
w = out.append
w("// Constants of EXPONENTIALMINUS1, derived by")
w("// math/exponential/derive-exponentialminus1-tables.py (mpmath, 300-bit arithmetic).")
w("// Generated: edit the script, not this file.")
w("//")
w("// Checked by the script: the table's pairs within 2^%.1f of 2^(j/128), tails below 2^-26"
  % log2(table_error))
w("// of the heads; the polynomial within 2^%.2f |r| of e^r - 1 on |r| <= rho; the bounds of"
  % log2(eps_poly))
w("// exponentialminus1.cpp come to %.5f eps for e^x - 1 and %.6f eps for e^x (eps = 2^-53),"
  % (float(bound_m), float(bound_e)))
w("// %.5f and %.6f ulp." % (float(ulps_m), float(ulps_e)))
w("#ifndef QFCDF_MATH_EXPONENTIALMINUS1_TABLES_H")
w("#define QFCDF_MATH_EXPONENTIALMINUS1_TABLES_H")
w("")
w("namespace qfcdf {")
w("")
w("// e^r - 1 = r + r^2/2 + r^3 (C3 + r C4 + r^2 C5 + r^3 C6) + e_p, |e_p| < 2^%.2f |r| on"
  % log2(eps_poly))
w("// |r| <= rho (1 + 2^-20).")
for k, cf in enumerate(coeffs):
    w("static constexpr double EXPONENTIALMINUS1_C%d = %s;" % (k + 3, hexd(cf)))
w("")
w("// EXPONENTIALMINUS1_TABLE[j] = {Th, Tt}: 2^(j/128) = Th + Tt + d, Th rounded to 26")
w("// significant bits, Tt = 2^(j/128) - Th rounded to nearest, |d| < 2^%.1f 2^(j/128)."
  % log2(table_error))
w("static constexpr double EXPONENTIALMINUS1_TABLE[%d][2] = {" % N)
for th, tt in rows:
    w("    {%s, %s}," % (hexd(th), hexd(tt)))
w("};")
w("")
w("}  // namespace qfcdf")
w("")
w("#endif")
sys.stdout.write("\n".join(out) + "\n")
sys.stderr.write("table 2^%.2f poly 2^%.2f |r|; T/m %.1f (k=0), %.3f (k>=1); pre: n=0 2^%.2f, "
                 "k=0 2^%.2f, k>=1 2^%.2f, k>=53 2^%.2f, e^x 2^%.2f; bounds %.5f eps (e^x-1), "
                 "%.6f eps (e^x), %.5f ulp, %.6f ulp\n"
                 % (log2(table_error), log2(eps_poly), float(ratio_k0), float(ratio_k1),
                    log2(pre_zero), log2(pre_k0), log2(pre_k1), log2(pre_k53), log2(pre_e),
                    float(bound_m), float(bound_e), float(ulps_m), float(ulps_e)))
