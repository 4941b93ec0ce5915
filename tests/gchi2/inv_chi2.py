#!/usr/bin/python3
"""Exact quantiles of w chi2(k) for the tests of gchi2inv (inv_chi2.txt), at 60 digits.

For each weight w (1, or -2.5, whose lower tail is the upper tail of chi2(k) scaled), degrees
of freedom k and target p in either tail, x* solves P(Q <= x*) = p (lower) or P(Q > x*) = p
(upper), Q = w chi2(k): the regularized incomplete gamma function (mpmath.gammainc) inverted
by bisection on its logarithm, refined by the secant (Illinois) method in log x, to 50
digits. Each line also gives log(f(x*) / p), f the density: to first order,
|P(x) - p| / p = |x - x*| f(x*) / p, which is how the test measures the probability at the
quantile it is given without evaluating the distribution function.

Targets: p = 10^-300 ... 10^-1 and 0.3, 0.5, 0.7, 0.9, 1 - 10^-6, 1 - 10^-12 in both tails;
log p = -921.03 (p = 1e-400) and -2000 for the upper tail (given as log p); and, in the lower
tail of k = 0.5 and 1 (fewer than about 1.2 degrees of freedom), the smallest p reachable at
a positive double: P(chi2(k) <= 2^-1074), whose quantile is 2^-1074 itself. A lower-tail
target below that (no positive double reaches it) is left out.

Columns: w k tail log_p x* log_hazard
    /usr/bin/python3 tests/gchi2/inv_chi2.py > tests/gchi2/inv_chi2.txt
"""

import mpmath as mp

mp.mp.dps = 60
TINY = mp.mpf(2) ** -1074


def log_tail(k, t, upper):
    """log P(chi2(k) > t) or log P(chi2(k) <= t), t > 0."""
    a = mp.mpf(k) / 2
    if upper:
        return mp.log(mp.gammainc(a, t / 2, mp.inf, regularized=True))
    return mp.log(mp.gammainc(a, 0, t / 2, regularized=True))


def log_density(k, t):
    a = mp.mpf(k) / 2
    return (a - 1) * mp.log(t) - t / 2 - a * mp.log(2) - mp.loggamma(a)


def solve(k, upper, log_p):
    """t > 0 with log P_tail(chi2(k), t) = log_p: bisection in log t, then the secant."""
    def g(v):
        return log_tail(k, mp.exp(v), upper) - log_p
    lo, hi = mp.mpf(-2000), mp.mpf(12)     # log t; g(lo) and g(hi) of opposite signs
    while (g(hi) > 0) == upper:
        hi = hi + 2
    for _ in range(60):
        mid = (lo + hi) / 2
        if (g(mid) > 0) == upper:
            lo = mid
        else:
            hi = mid
    v = mp.findroot(g, (lo, hi), solver='illinois', tol=mp.mpf(10) ** -55)
    return mp.exp(v)


lines = []


def emit(w, k, tail, log_p):
    upper_q = tail == 'upper'
    # P(w chi2 <= x) = p: for w > 0 the chi2's own lower tail at x / w; for w < 0 its upper.
    chi_upper = upper_q if w > 0 else not upper_q
    t = solve(k, chi_upper, log_p)
    x = mp.mpf(w) * t
    hazard = log_density(k, t) - mp.log(abs(mp.mpf(w))) - log_p
    lines.append(f"{w!r} {k!r} {tail} {mp.nstr(log_p, 45)} {mp.nstr(x, 45)} {mp.nstr(hazard, 20)}")


targets = [mp.mpf(10) ** -e for e in (300, 200, 100, 50, 20, 10, 5, 2, 1)]
targets += [mp.mpf('0.3'), mp.mpf('0.5'), mp.mpf('0.7'), mp.mpf('0.9'), 1 - mp.mpf(10) ** -6,
            1 - mp.mpf(10) ** -12]
for w in (1.0, -2.5):
    for k in (0.5, 1.0, 2.0, 3.0, 7.5, 20.0, 100.0):
        reach = log_tail(k, TINY, False)  # the lower tail at the smallest positive double
        for tail in ('lower', 'upper'):
            for p in targets:
                lp = mp.log(p)
                chi_upper = (tail == 'upper') if w > 0 else (tail != 'upper')
                if not chi_upper and lp < reach:
                    continue
                emit(w, k, tail, lp)
        if k < 1.2 and w > 0:
            lines.append(f"{w!r} {k!r} lower {mp.nstr(reach, 45)} {mp.nstr(TINY, 45)} "
                         f"{mp.nstr(log_density(k, TINY) - reach, 20)}")
        for lp in (mp.mpf('-921.0340371976182736'), mp.mpf(-2000)):
            emit(w, k, 'upper' if w > 0 else 'lower', lp)

print('# Exact quantiles of w chi2(k), written by inv_chi2.py (which says how).')
print('# w k tail log_p x* log(f(x*)/p)')
for line in lines:
    print(line)
