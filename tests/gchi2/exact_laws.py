#!/usr/bin/python3
# The reference values of exact_laws.txt, laws whose distribution function is known in
# closed form, at 40 digits with mpmath:
#   - w chi2(k): the regularized incomplete gamma functions at x / w (either sign of w);
#   - w chi2(k, lambda): the Poisson mixture sum_i e^(-lambda/2) (lambda/2)^i / i! P(chi2(k + 2i));
#   - a chi2(2) - b chi2(2) = 2a E1 - 2b E2: P(Q > x) = a/(a+b) exp(-x/(2a)) for x >= 0, and
#     P(Q <= x) = b/(a+b) exp(x/(2b)) for x <= 0;
#   - s Z: the normal law;
#   - 1e-5 chi2(1) taken 100000 times: (1e-5) chi2(100000), the incomplete gamma function.
# Each line: the law's terms, s, offset, x, the tail and log P (natural logarithm), 25 digits:
#   m w_1 k_1 lambda_1 ... w_m k_m lambda_m s offset x tail logP
# (m = -100000 stands for 100000 copies of the one term that follows). Run it to rewrite the
# file: python3 exact_laws.py > exact_laws.txt
import mpmath as mp

mp.mp.dps = 40


def chi2_tails(k, lam, x):
    """(P(X <= x), P(X > x)) for X = chi2(k, lambda), x >= 0."""
    a = mp.mpf(k) / 2
    t = mp.mpf(x) / 2
    if lam == 0:
        if a > 1000:  # the upper function's expansion serves; 60 digits keep 1 - upper exact
            with mp.workdps(60):
                upper = mp.gammainc(a, t, mp.inf, regularized=True)
                return (1 - upper, upper)
        return (mp.gammainc(a, 0, t, regularized=True), mp.gammainc(a, t, mp.inf, regularized=True))
    half = mp.mpf(lam) / 2
    lower = mp.mpf(0)
    upper = mp.mpf(0)
    i = 0
    while True:
        weight = mp.exp(-half) * half ** i / mp.factorial(i)
        lo = weight * mp.gammainc(a + i, 0, t, regularized=True)
        up = weight * mp.gammainc(a + i, t, mp.inf, regularized=True)
        lower += lo
        upper += up
        if i > half + 10 and weight < mp.mpf(10) ** -45 * (upper if upper < lower else lower):
            break
        i += 1
    return (lower, upper)


def scaled_chi2(w, k, lam, x, tail):
    """P(w X <= x) or P(w X > x)."""
    x = mp.mpf(x)
    if w > 0:
        if x <= 0:
            lower, upper = mp.mpf(0), mp.mpf(1)
        else:
            lower, upper = chi2_tails(k, lam, x / w)
    else:
        if x >= 0:
            lower, upper = mp.mpf(1), mp.mpf(0)
        else:
            l, u = chi2_tails(k, lam, x / w)  # P(w X <= x) = P(X >= x / w)
            lower, upper = u, l
    return lower if tail == 'lower' else upper


lines = []


def emit(terms, s, offset, x, tail, P):
    fields = [str(len(terms))] if terms[0] != 'many' else ['-100000']
    for term in (terms if terms[0] != 'many' else [terms[1]]):
        fields += [repr(float(v)) for v in term]
    fields += [repr(float(s)), repr(float(offset)), repr(float(x)), tail, mp.nstr(mp.log(P), 25)]
    lines.append(' '.join(fields))





# Chi-square and non-central chi-square, weights of either sign, over both tails.
for w in (1.0, -1.0, 0.01, -250.0):
    for k, lam in ((1.0, 0.0), (0.5, 0.0), (3.0, 0.0), (7.5, 0.0), (20.0, 0.0), (1.0, 1.0),
                   (4.0, 10.0), (2.0, 50.0)):
        mean = k + lam
        ratios = [1e-300, 1e-100, 1e-20, 1e-5, 0.01, 0.3, 1.0, 2.0, 5.0, 20.0, 100.0, 600.0,
                  1380.0 + 3 * mean, 3000.0 + 3 * mean]
        for r in ratios:
            x = w * r * (mean if r < 20 else 1.0)
            if r >= 20:
                x = w * (r + 2 * mean)
            for tail in ('lower', 'upper'):
                P = scaled_chi2(w, k, lam, x, tail)
                if P == 0 or P > 1 - mp.mpf(10) ** -30:
                    continue
                emit([(w, k, lam)], 0.0, 0.0, x, tail, P)

# Just above the offset, where a law of fewer than 2 degrees of freedom has P above the
# smallest normal double down to the smallest positive x (and a negative weight, the mirror).
for k in (0.5, 1.0, 1.2, 1.9):
    for x in (5e-324, 1e-310, 2.2250738585072014e-308, 1e-200):
        emit([(1.0, k, 0.0)], 0.0, 0.0, x, 'lower', scaled_chi2(1.0, k, 0.0, x, 'lower'))
        emit([(-1.0, k, 0.0)], 0.0, 0.0, -x, 'upper', scaled_chi2(-1.0, k, 0.0, -x, 'upper'))

# With an offset.
for offset in (5.0, -1e6):
    for r in (1e-8, 0.5, 1.0, 3.0, 40.0):
        x = offset + 2.0 * r
        for tail in ('lower', 'upper'):
            emit([(2.0, 1.0, 0.0)], 0.0, offset, x, tail, scaled_chi2(2.0, 1.0, 0.0, x - offset, tail))

# a chi2(2) - b chi2(2).
for a, b in ((1.0, 1.0), (3.0, 0.5), (0.001, 20.0)):
    for x in (-5000.0, -300.0, -40.0, -3.0, -0.5, -1e-9, 0.0, 1e-9, 0.5, 3.0, 40.0, 300.0, 5000.0):
        X = mp.mpf(x)
        A, B = mp.mpf(a), mp.mpf(b)
        if X >= 0:
            upper = A / (A + B) * mp.exp(-X / (2 * A))
            lower = 1 - upper
        else:
            lower = B / (A + B) * mp.exp(X / (2 * B))
            upper = 1 - lower
        for tail, P in (('lower', lower), ('upper', upper)):
            if P > 0 and P < 1 - mp.mpf(10) ** -30:
                emit([(a, 2.0, 0.0), (-b, 2.0, 0.0)], 0.0, 0.0, x, tail, P)

# The normal law alone (no weights: m = 0).
for s in (1.0, 3e-5):
    for r in (-60.0, -37.0, -20.0, -5.0, -1.0, -0.1, 0.0, 0.1, 1.0, 5.0, 20.0, 37.0, 60.0):
        x = r * s
        lower = mp.ncdf(mp.mpf(x) / s)
        upper = mp.ncdf(-mp.mpf(x) / s)
        fields = ['0', repr(s), '0.0', repr(float(x))]
        for tail, P in (('lower', lower), ('upper', upper)):
            lines.append(' '.join(fields + [tail, mp.nstr(mp.log(P), 25)]))

# 100000 equal terms: (1e-5) chi2(100000).
for x in (0.98, 1.0, 1.03):
    for tail in ('lower', 'upper'):
        P = scaled_chi2(1e-5, 100000.0, 0.0, x, tail)
        emit(['many', (1e-5, 1.0, 0.0)], 0.0, 0.0, x, tail, P)

print('# Exact laws for the gchi2 tests, written by exact_laws.py (which says how).')
print('# m w_1 k_1 lambda_1 ... s offset x tail logP')
for line in lines:
    print(line)
