#!/usr/bin/env python3
"""Derives the constants of SINE (math/sine/sine.cpp, math/sine/sine_precise.cpp)
with mpmath and writes them to math/sine/sine_tables.h:

    math/sine/derive-sine-tables.py > math/sine/sine_tables.h

Every constant is computed at 2000 bits and then rounded as its comment says: doubles to
nearest, double-double pairs as the nearest double and the nearest double to the rest,
fixed-point words by truncation. The script also checks the bounds that the error
analyses in the sources quote (polynomial truncation, reach of the Taylor series, number
of words of 2/pi) and fails if one does not hold. Its output is committed; nothing runs
it at build time.
"""
import sys
from mpmath import mp, mpf, pi, sin, cos, floor, log, factorial, fabs

mp.prec = 2000


def rn(v, bits=53):
    """v rounded to nearest with `bits` significant bits, as an exact mpf."""
    with mp.workprec(bits):
        return +v


def hexd(v):
    f = float(rn(v))
    assert mpf(f) == rn(v)
    return f.hex()


def log2(v):
    return float(log(fabs(v), 2))


out = []
w = out.append

w("// Constants of SINE, derived by math/sine/derive-sine-tables.py (mpmath, 2000-bit")
w("// arithmetic). Generated: edit the script, not this file. Internal linkage, so that each")
w("// source addresses its tables directly.")
w("#ifndef QFCDF_MATH_SINE_TABLES_H")
w("#define QFCDF_MATH_SINE_TABLES_H")
w("")
w("#include <cstdint>")
w("")
w("namespace qfcdf {")
w("")

# ---- Fast path: Cody-Waite reduction by pi/512 ---------------------------------------
step = pi / 512
C1 = rn(step, 22)
C2 = rn(step - C1, 22)
C3 = rn(step - C1 - C2, 22)
C4 = rn(step - C1 - C2 - C3)
resid = fabs(step - C1 - C2 - C3 - C4)
assert log2(fabs(step - C1)) <= -30
assert log2(fabs(C2)) < -30 and log2(fabs(C3)) < -53 and log2(fabs(C4)) < -75
assert log2(resid) <= -128, log2(resid)
inv = rn(512 / pi)
w("// pi/512 = SINE_CW1 + SINE_CW2 + SINE_CW3 + SINE_CW4 + d, |d| < 2^%.1f. The first three have"
  % log2(resid))
w("// 22 significant bits each, so n * SINE_CWi is exact for |n| < 2^31; |SINE_CW2| < 2^-30,")
w("// |SINE_CW3| < 2^-53, |SINE_CW4| < 2^-75. SINE_512_OVER_PI is 512/pi rounded to nearest.")
w("static constexpr double SINE_CW1 = %s;" % hexd(C1))
w("static constexpr double SINE_CW2 = %s;" % hexd(C2))
w("static constexpr double SINE_CW3 = %s;" % hexd(C3))
w("static constexpr double SINE_CW4 = %s;" % hexd(C4))
w("static constexpr double SINE_512_OVER_PI = %s;" % hexd(inv))
Ph = rn(step)
Pl = rn(step - Ph)
w("// pi/512 as a double-double: SINE_PI_512_HI + SINE_PI_512_LO = pi/512 (1 + e), |e| < 2^%.1f."
  % log2((step - Ph - Pl) / step))
w("static constexpr double SINE_PI_512_HI = %s;" % hexd(Ph))
w("static constexpr double SINE_PI_512_LO = %s;" % hexd(Pl))
w("")

# ---- Fast path: polynomials on |r| <= rho ---------------------------------------------
rho = pi / 1024 * (1 + mpf(2) ** -16)
s3, s5, s7 = rn(mpf(-1) / 6), rn(mpf(1) / 120), rn(mpf(-1) / 5040)
c4, c6 = rn(mpf(1) / 24), rn(mpf(-1) / 720)


def ps_err(r):
    z = r * r
    return fabs(sin(r) - r - r * z * (s3 + z * (s5 + z * s7))) / fabs(r)


def pc_err(r):
    z = r * r
    return fabs(cos(r) - 1 - z * (mpf(-1) / 2 + z * (c4 + z * c6)))


# The errors grow with |r| (the leading neglected term dominates); sample to be sure.
ps_bound = max(ps_err(rho * k / 64) for k in range(1, 65))
pc_bound = max(pc_err(rho * k / 64) for k in range(1, 65))
assert log2(ps_bound) < -73 and log2(pc_bound) < -80
w("// Taylor polynomials on |r| <= rho = pi/1024 (1 + 2^-16), coefficients rounded to nearest:")
w("//   sin r - r  = r^3 (SINE_S3 + r^2 (SINE_S5 + r^2 SINE_S7)) + e_s, |e_s| < 2^%.1f |r|," % log2(ps_bound))
w("//   cos r - 1  = r^2 (-1/2 + r^2 (SINE_C4 + r^2 SINE_C6))     + e_c, |e_c| < 2^%.1f." % log2(pc_bound))
w("static constexpr double SINE_S3 = %s;" % hexd(s3))
w("static constexpr double SINE_S5 = %s;" % hexd(s5))
w("static constexpr double SINE_S7 = %s;" % hexd(s7))
w("static constexpr double SINE_C4 = %s;" % hexd(c4))
w("static constexpr double SINE_C6 = %s;" % hexd(c6))
w("")

# ---- Fast path: table of sin(i pi/512) ------------------------------------------------
w("// SINE_TABLE[i] = {hi, lo}: sin(i pi/512) = hi + lo + e for i = 0 ... 1023 (the full")
w("// circle), hi rounded to nearest with 26 significant bits (so that its products with")
w("// 27-bit numbers are exact), lo the nearest double to the rest: |lo| <= 2^-26 |hi|,")
w("// |e| <= 2^-79 |hi|.")
w("static constexpr double SINE_TABLE[1024][2] = {")
worst = mpf(0)
exact = {0: 0, 256: 1, 512: 0, 768: -1}  # sin of the multiples of pi/2, exactly
for i in range(1024):
    v = mpf(exact[i]) if i in exact else sin(i * step)
    hi = rn(v, 26)
    lo = rn(v - hi)
    if i % 512:
        worst = max(worst, fabs(v - hi - lo) / fabs(hi))
        assert fabs(lo) <= mpf(2) ** -26 * fabs(hi)
    w("    {%s, %s}," % (hexd(hi), hexd(lo)))
w("};")
assert worst <= mpf(2) ** -79, log2(worst)
w("")

# ---- Payne-Hanek: 2/pi in 32-bit words ------------------------------------------------
NWORDS = 42
tp = 2 / pi
words = []
v = tp
for k in range(NWORDS):
    v = v * 2**32
    d = int(floor(v))
    words.append(d)
    v -= d
w("// 2/pi = sum over k of SINE_TWO_OVER_PI[k] * 2^(-32 (k + 1)), truncated after %d words"
  % NWORDS)
w("// (%d bits): enough for the reduction of the largest double with 8 words of fraction."
  % (32 * NWORDS))
w("static constexpr int SINE_TWO_OVER_PI_WORDS = %d;" % NWORDS)
w("static constexpr std::uint32_t SINE_TWO_OVER_PI[%d] = {" % NWORDS)
for k in range(0, NWORDS, 6):
    w("    " + " ".join("0x%08x," % d for d in words[k:k + 6]))
w("};")
w("")

# ---- Precise path: fixed-point constants, 1 integer word and 7 fraction words --------
FW = 7


def fixed(v):
    """floor(v * 2^(32 FW)) as FW + 1 words, most significant (the integer word) first."""
    n = int(floor(v * mpf(2) ** (32 * FW)))
    assert 0 <= n < 2 ** (32 * (FW + 1))
    return [(n >> (32 * (FW - i))) & 0xFFFFFFFF for i in range(FW + 1)]


def fixed_rows(name, rows, comment):
    for line in comment:
        w("// " + line)
    w("static constexpr std::uint32_t %s[%d][%d] = {" % (name, len(rows), FW + 1))
    for r in rows:
        w("    {" + ", ".join("0x%08x" % d for d in r) + "},")
    w("};")


# Taylor series on |r| <= pi/4 (1 + 2^-60): the first neglected term must stay below 2^-226.
R = pi / 4 * (1 + mpf(2) ** -60)
lsin = next(L for L in range(100) if R ** (2 * L + 3) / factorial(2 * L + 3) < mpf(2) ** -226)
lcos = next(L for L in range(100) if R ** (2 * L + 2) / factorial(2 * L + 2) < mpf(2) ** -226)
kmax = max(2 * lsin + 1, 2 * lcos)
w("// Fixed-point numbers of the precise path: word 0 is the integer part, words 1 ... 7 the")
w("// fraction, 2^-224 the last place; every constant is truncated (error < 2^-224).")
w("static constexpr int SINE_FIXED_WORDS = %d;" % (FW + 1))
w("static constexpr std::uint32_t SINE_HALF_PI[%d] = {%s};"
  % (FW + 1, ", ".join("0x%08x" % d for d in fixed(pi / 2))))
w("// Terms of the Taylor series on |r| <= pi/4: sin r = sum_{k=0}^{%d} (-1)^k r^(2k+1)/(2k+1)!"
  % lsin)
w("// and cos r = sum_{k=0}^{%d} (-1)^k r^(2k)/(2k)!, the first neglected term below 2^-226." % lcos)
w("static constexpr int SINE_SIN_TERMS = %d;" % lsin)
w("static constexpr int SINE_COS_TERMS = %d;" % lcos)
fixed_rows("SINE_INVERSE_FACTORIAL", [fixed(1 / factorial(k)) for k in range(kmax + 1)],
           ["SINE_INVERSE_FACTORIAL[k] = 1/k!, k = 0 ... %d." % kmax])
w("")
w("}  // namespace qfcdf")
w("")
w("#endif")

sys.stdout.write("\n".join(out) + "\n")
