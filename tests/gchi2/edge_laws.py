#!/usr/bin/python3
"""GCHI2CDF's edge cases with values known in closed form or by a convergent series, in the
format of references/exact.txt (read by problems.h's read_exact), written to edge_laws.txt:

    Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset

  median   chi2(1) at its median and the symmetric difference chi2(1) - chi2(1) at its
           mean, P = 1/2; the Laplace law chi2(2) - chi2(2), P(Q > x) = exp(-x/2)/2, at
           x = 1e-300 from its median.
  branch   two exponentials with weights 1 and 1 + 2^-52 (branch points an ulp apart):
           P(Q > x) = (a e^(-x/(2a)) - b e^(-x/(2b))) / (a - b) (30 digits more for a - b),
           in both tails down to e^-500.
  offset   k < 2 at an ulp or so from the offset, where the density is infinite: chi2(0.5)
           shifted, by the incomplete gamma function; chi2(0.25) - chi2(0.25) at 1e-10 and
           1e-300 from 0, P(0 < Q <= t) by the term-by-term integral of the series of its
           density (the Bessel function K of order k/2 - 1/2 near 0).
  fewdof   lower tails of laws with fewer than 1.2 degrees of freedom in all: chi2(1.1),
           and chi2(0.5) + chi2(0.5)/2 by Ruben's (1962) mixture sum_m c_m F_{1+2m}(2x).
  normal   s Z alone (a zero weight, which GCHI2CDF drops), by erfc, down to x = -10^5 s.
  many     10^5 terms of weight 10^-5 with one degree of freedom: 10^-5 chi2(10^5).
  far      tails far below the smallest double, log P down to -5e299: chi2(1) and
           5 - chi2(3) beyond 10^17 and 10^300, by the incomplete gamma function.
  span     10^300 chi2(1) + 10^-30 chi2(1), whose second weight the scale takes below the
           smallest double: the first term's law (the second moves P by less than 10^-320).
  heavy    w chi2(K) - a chi2(2), many degrees of freedom on one side of the contour's arms
           and the exponential on the other: for t >= 0, P(Q <= t) = F_K(t/w) + e^(t/(2a))
           (1 + w/a)^(-K/2) Q_K((t/w)(1 + w/a)) (the exponential's tail, averaged over w chi2(K)),
           deep in the lower tail and at 10^-9 from 0.

Each value is computed at 50 and at 90 digits and kept when both agree to 40 digits or more
(the file's 'digits' column); logP to 40 digits, P to 34. The density columns hold nan.

    /usr/bin/python3 tests/gchi2/edge_laws.py > tests/gchi2/edge_laws.txt
"""

import struct

import mpmath as mp


def gamma_tails(k, y):
    """(lower, upper) of chi2(k) at y >= 0."""
    a = mp.mpf(k) / 2
    return (mp.gammainc(a, 0, y / 2, regularized=True),
            mp.gammainc(a, y / 2, mp.inf, regularized=True))


def difference_mass(k, t):
    """P(0 < X1 - X2 <= t) for X1, X2 independent chi2(k), k < 2, small t > 0: the density
    C |x|^nu K_nu(|x|/2), nu = k/2 - 1/2, C = 1 / (2 4^nu Gamma(k/2) sqrt(pi)), integrated
    term by term with K_nu = pi (I_-nu - I_nu) / (2 sin(nu pi))."""
    a = mp.mpf(k) / 2
    nu = a - mp.mpf(1) / 2
    C = 1 / (2 * mp.mpf(4) ** nu * mp.gamma(a) * mp.sqrt(mp.pi))
    total = mp.mpf(0)
    for j in range(40):
        total += (mp.mpf(4) ** (nu - 2 * j) * t ** (2 * j + 1) /
                  ((2 * j + 1) * mp.factorial(j) * mp.gamma(j - nu + 1)))
        total -= (mp.mpf(4) ** (-2 * j - nu) * t ** (2 * j + 2 * nu + 1) /
                  ((2 * j + 2 * nu + 1) * mp.factorial(j) * mp.gamma(j + nu + 1)))
    return C * mp.pi / (2 * mp.sin(nu * mp.pi)) * total


def ruben_lower(w, k, x, terms=400):
    """P(sum_j w_j chi2(k_j) <= x) for positive weights: sum_m c_m P(chi2(K + 2m) <= x/beta),
    beta = min w, c_0 = prod (beta/w_j)^(k_j/2), c_m = (1/m) sum_{r<m} g_{m-r} c_r,
    g_i = sum_j (k_j/2) (1 - beta/w_j)^i."""
    w = [mp.mpf(v) for v in w]
    k = [mp.mpf(v) for v in k]
    beta = min(w)
    K = sum(k)
    c = [mp.fprod((beta / wj) ** (kj / 2) for wj, kj in zip(w, k))]
    g = [None] + [sum((kj / 2) * (1 - beta / wj) ** i for wj, kj in zip(w, k))
                  for i in range(1, terms)]  # g[0] is never used
    total = c[0] * gamma_tails(K, x / beta)[0]
    for m in range(1, terms):
        c.append(sum(g[m - r] * c[r] for r in range(m)) / m)
        term = c[m] * gamma_tails(K + 2 * m, x / beta)[0]
        total += term
        if term < total * mp.mpf(10) ** -(mp.mp.dps + 5):
            return total
    raise SystemExit('Ruben\'s series did not converge')


# name, tail, x, s, offset, terms [(w, k, lambda)] or ('copies', n, (w, k, lambda)), P(x)
def cases():
    two52 = mp.mpf(2) ** -52
    one = (1.0, 1.0, 0.0)
    out = []
    median = 0.45493642311957283
    out.append(('median_chi2_1_up', 'upper', median, 0.0, 0.0, [one],
                lambda x: gamma_tails(1, x)[1]))
    out.append(('median_chi2_1_lo', 'lower', median, 0.0, 0.0, [one],
                lambda x: gamma_tails(1, x)[0]))
    out.append(('median_symmetric_lo', 'lower', 3.0, 0.0, 3.0, [one, (-1.0, 1.0, 0.0)],
                lambda x: mp.mpf(1) / 2))
    out.append(('median_laplace_up1e-300', 'upper', 1e-300, 0.0, 0.0,
                [(1.0, 2.0, 0.0), (-1.0, 2.0, 0.0)], lambda x: mp.exp(-x / 2) / 2))

    a, b = 1.0, 1.0 + 2.0 ** -52

    def pair_upper(x):  # a - b cancels 16 digits: 30 more for it
        with mp.workdps(mp.mp.dps + 30):
            A, B = mp.mpf(a), mp.mpf(b)
            return (A * mp.exp(-x / (2 * A)) - B * mp.exp(-x / (2 * B))) / (A - B)
    for x in (1e-3, 10.0, 100.0, 1000.0):
        out.append(('branch_pair_up%g' % x, 'upper', x, 0.0, 0.0, [(a, 2.0, 0.0), (b, 2.0, 0.0)],
                    pair_upper))
    out.append(('branch_pair_lo1e-3', 'lower', 1e-3, 0.0, 0.0, [(a, 2.0, 0.0), (b, 2.0, 0.0)],
                lambda x: 1 - pair_upper(x)))

    near = 1.0 + 2.0 ** -52
    out.append(('offset_chi2_0.5_lo_ulp', 'lower', near, 0.0, 1.0, [(1.0, 0.5, 0.0)],
                lambda x: gamma_tails(0.5, x - 1)[0]))
    out.append(('offset_chi2_0.5_up_ulp', 'upper', near, 0.0, 1.0, [(1.0, 0.5, 0.0)],
                lambda x: gamma_tails(0.5, x - 1)[1]))
    out.append(('offset_chi2_1.5_neg_up_ulp', 'upper', -2.0 - 2.0 ** -51, 0.0, -2.0,
                [(-1.0, 1.5, 0.0)], lambda x: gamma_tails(1.5, -(x + 2))[0]))
    diff = [(1.0, 0.25, 0.0), (-1.0, 0.25, 0.0)]
    for t in (1e-10, 1e-300):
        out.append(('offset_difference_0.25_up%g' % t, 'upper', t, 0.0, 0.0, diff,
                    lambda x: mp.mpf(1) / 2 - difference_mass(0.25, x)))

    for x in (1e-100, 0.01):
        out.append(('fewdof_chi2_1.1_lo%g' % x, 'lower', x, 0.0, 0.0, [(1.0, 1.1, 0.0)],
                    lambda x: gamma_tails(1.1, x)[0]))
    pair = [(1.0, 0.5, 0.0), (0.5, 0.5, 0.0)]
    for x in (1e-5, 1e-200):
        out.append(('fewdof_ruben_lo%g' % x, 'lower', x, 0.0, 0.0, pair,
                    lambda x: ruben_lower([1, 0.5], [0.5, 0.5], x)))

    zero = [(0.0, 1.0, 0.0)]
    for x, tail in ((1.0, 'lower'), (-91.5, 'lower'), (21.0, 'upper'), (-2.5e5, 'lower')):
        out.append(('normal_s2.5_%s%g' % (tail[:2], x), tail, x, 2.5, 1.0, zero,
                    lambda x, tail=tail: mp.erfc((1 - x if tail == 'lower' else x - 1) /
                                                 (mp.mpf(2.5) * mp.sqrt(2))) / 2))

    many = ('copies', 100000, (1e-5, 1.0, 0.0))
    for x, tail in ((0.98, 'lower'), (1.02, 'upper'), (0.9, 'lower'), (1.2, 'upper')):
        out.append(('many_1e5_%s%g' % (tail[:2], x), tail, x, 0.0, 0.0, many,
                    lambda x, tail=tail: gamma_tails(100000, x / mp.mpf(1e-5))[tail == 'upper']))
    for x in (1e17, 1e300):
        out.append(('far_chi2_1_up%g' % x, 'upper', x, 0.0, 0.0, [one],
                    lambda x: gamma_tails(1, x)[1]))
    out.append(('far_chi2_3_neg_lo-1e300', 'lower', -1e300, 0.0, 5.0, [(-1.0, 3.0, 0.0)],
                lambda x: gamma_tails(3, 5 - x)[1]))

    span = [(1e300, 1.0, 0.0), (1e-30, 1.0, 0.0)]
    for x, tail in ((3.84e300, 'lower'), (1e302, 'upper')):
        out.append(('span_1e300_1e-30_%s%g' % (tail[:2], x), tail, x, 0.0, 0.0, span,
                    lambda x, tail=tail: gamma_tails(1, x / mp.mpf(1e300))[tail == 'upper']))

    def heavy_lower(w, K, a):
        def value(t):
            w_, a_ = mp.mpf(w), mp.mpf(a)
            tilt = mp.exp(t / (2 * a_)) * (1 + w_ / a_) ** (-mp.mpf(K) / 2)
            return (gamma_tails(K, t / w_)[0] +
                    tilt * gamma_tails(K, (t / w_) * (1 + w_ / a_))[1])
        return value
    for w, K, a, t in ((5.0, 200.0, 3.5, 20.0), (1.0, 1000.0, 3.0, 1.0), (1.0, 1e5, 3.0, 1.0),
                       (1.0, 40.0, 1.0, 1e-9)):
        out.append(('heavy_%g_%g_%g_lo%g' % (w, K, a, t), 'lower', t, 0.0, 0.0,
                    [(w, K, 0.0), (-a, 2.0, 0.0)], heavy_lower(w, K, a)))
    return out


def bits(x):
    return struct.pack('>d', x).hex()


def main():
    print('# GCHI2CDF edge cases with closed forms or convergent series, written by')
    print('# tests/gchi2/edge_laws.py (its header says how each is computed), in the format of')
    print('# references/exact.txt; n < 0 stands for -n copies of the one term that follows.')
    print('# columns: name tail x_bits x logP P logf f digits s offset n w_1 k_1 lambda_1 ...')
    for name, tail, x, s, offset, terms, value in cases():
        results = []
        for dps in (50, 90):
            with mp.workdps(dps):
                results.append(value(mp.mpf(x)))
        low, high = results
        with mp.workdps(90):
            digits = 90.0 if low == high else float(-mp.log10(abs(low - high) / abs(high)))
        if digits < 40:
            raise SystemExit('%s: the two precisions agree to %.1f digits only' % (name, digits))
        with mp.workdps(60):
            P = +high
            logP = mp.log(P)
        if terms[0] == 'copies':
            n, term = -terms[1], [terms[2]]
        else:
            n, term = len(terms), terms
        fields = [name, tail, bits(x), repr(x), mp.nstr(logP, 40, min_fixed=0, max_fixed=0),
                  mp.nstr(P, 34, min_fixed=0, max_fixed=0), 'nan', 'nan',
                  '%.1f' % min(digits, 50.0), repr(s), repr(offset), str(n)]
        for w, k, lam in term:
            fields += [repr(w), repr(k), repr(lam)]
        print(' '.join(fields))


if __name__ == '__main__':
    main()
