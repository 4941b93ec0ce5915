#!/usr/bin/python3
"""References for gchi2cdf / gchi2pdf that owe nothing to an inversion integral.

    Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset

Each value is computed twice, at two working precisions (the second 30 digits above the
first, and both raised where a formula cancels), and kept when the two agree to 'digits'
(at least 35); the file gives them to 34 digits. The formulas:

  chi2     one term: the regularized incomplete gamma function (mpmath.gammainc), and for
           lambda > 0 the Poisson mixture sum_i e^-mu mu^i / i! F_{k+2i}, mu = lambda / 2,
           its upper tails by the forward recurrence Q_{v+2} = Q_v + t_v and its lower tails
           by the backward one P_v = P_{v+2} + t_v, t_v = (y/2)^(v/2) e^(-y/2) / Gamma(v/2 + 1),
           all terms positive. The central cases are checked against closed forms (erfc for
           k = 1, the finite Poisson sum for even k).
  paired   weights in pairs (a, a, -b, -b, ...): a sum of independent exponentials of either
           sign, whose distribution is the finite sum of exponentials given by the partial
           fractions of prod_j 1 / (1 - 2 v_j z).
  ruben    positive weights: Ruben's (1962) mixture sum_m c_m F_{k+2m}(x / beta), beta =
           min w_j, with c_m >= 0 from the power series of the generating function in
           y = 1 / (1 - 2 beta z), found by the recurrence for its logarithmic derivative.
  normal   one chi-square term plus s Z: the convolution of the two densities by mpmath.quad
           (tanh-sinh), split at the peaks.
  davies   the published cases of Davies (1980), Table 3, by the formulas above; the
           published digits, and how many of them these references confirm, are in comments.

Each point x is a double (x_bits), chosen for a target probability and then rounded; the
references are at that double. The tail is the one given (upper = P(Q > x), lower =
P(Q <= x)); logP and logf are natural logs, which carry the values below the smallest double.

    /usr/bin/python3 tests/gchi2/references/exact.py > tests/gchi2/references/exact.txt
"""

import struct
import sys

import mpmath as mp

LOW = 50      # the first working precision (digits); the second is LOW + 30
KEEP = 35     # digits the two must agree to


# ---------------------------------------------------------------------------------------
# One chi-square term.

def log_t(v, y):
    """log of (y/2)^(v/2) e^(-y/2) / Gamma(v/2 + 1)."""
    return (v / 2) * mp.log(y / 2) - y / 2 - mp.loggamma(v / 2 + 1)


def log_density(v, y):
    return (v / 2 - 1) * mp.log(y) - y / 2 - (v / 2) * mp.log(2) - mp.loggamma(v / 2)


def central(k, y):
    """(lower, upper, density) of chi2(k) at y > 0."""
    lo = mp.gammainc(k / 2, 0, y / 2, regularized=True)
    up = mp.gammainc(k / 2, y / 2, mp.inf, regularized=True)
    return lo, up, mp.exp(log_density(k, y))


def noncentral(k, lam, y):
    """(lower, upper, density) of chi2(k, lam) at y > 0, by the Poisson mixture."""
    if lam == 0:
        return central(k, y)
    mu = lam / 2
    eps = mp.mpf(10) ** (-mp.mp.dps - 20)
    M = int(mu + 20 * mp.sqrt(mu) + 60)
    while True:
        # p_i = e^-mu mu^i / i!, t_v and the densities f_v by their recurrences
        p = mp.exp(-mu)
        t = mp.exp(log_t(k, y))
        f = mp.exp(log_density(k, y))
        q = mp.gammainc(k / 2, y / 2, mp.inf, regularized=True)    # Q_{k+2i}(y), forward
        up = mp.mpf(0)
        dens = mp.mpf(0)
        ps, ts = [], []
        for i in range(M + 1):
            v = k + 2 * i
            up += p * q
            dens += p * f
            ps.append(p)
            ts.append(t)
            q += t
            f *= y / v
            t *= (y / 2) / (v / 2 + 1)
            p *= mu / (i + 1)
        P = mp.gammainc(k / 2 + M, 0, y / 2, regularized=True)    # P_{k+2i}(y), backward
        lo = mp.mpf(0)
        for i in range(M, -1, -1):
            lo += ps[i] * P
            if i > 0:
                P += ts[i - 1]
        # The Poisson weights past M bound what was left out (each F <= 1, each f <= 1/2).
        rest = ps[M] * 2
        if M > 2 * mu and rest < eps * min(lo, up, dens):
            return lo, up, dens
        M *= 2


def scaled(w, k, lam, x):
    """(P(Q <= x), P(Q > x), density) of Q = w chi2(k, lam), x / w > 0."""
    lo, up, d = noncentral(k, lam, x / w)
    if w > 0:
        return lo, up, d / w
    return up, lo, d / -w


# ---------------------------------------------------------------------------------------
# Weights in pairs: a sum of exponentials of either sign.

def paired(v, x):
    """(P(Q <= x), P(Q > x), density) of Q = sum_j v_j chi2(2), the v_j distinct, x != 0."""
    A = []
    for j, vj in enumerate(v):
        a = mp.mpf(1)
        for l, vl in enumerate(v):
            if l != j:
                a *= vj / (vj - vl)
        A.append(a)
    if x > 0:
        up = mp.fsum(a * mp.exp(-x / (2 * vj)) for a, vj in zip(A, v) if vj > 0)
        d = mp.fsum(a * mp.exp(-x / (2 * vj)) / (2 * vj) for a, vj in zip(A, v) if vj > 0)
        return 1 - up, up, d
    lo = mp.fsum(a * mp.exp(-x / (2 * vj)) for a, vj in zip(A, v) if vj < 0)
    d = mp.fsum(a * mp.exp(-x / (2 * vj)) / (-2 * vj) for a, vj in zip(A, v) if vj < 0)
    return lo, 1 - lo, d


# ---------------------------------------------------------------------------------------
# Ruben's series for positive weights.

def ruben(w, k, lam, x):
    """(P(Q <= x), P(Q > x), density) of Q = sum_j w_j chi2(k_j, lam_j), all w_j > 0, x > 0."""
    beta = min(w)
    g = [1 - beta / wj for wj in w]          # in [0, 1)
    K = mp.fsum(k)
    y = x / beta
    eps = mp.mpf(10) ** (-mp.mp.dps - 20)
    gmax = max(g)
    c = mp.exp(mp.fsum((kj / 2) * mp.log(beta / wj) - lj / 2 for wj, kj, lj in zip(w, k, lam)))
    S = [mp.mpf(0)] * len(w)   # S_j(m) = sum_r g_j^r c_{m-r}
    T = [mp.mpf(0)] * len(w)   # T_j(m) = sum_r (r + 1) g_j^r c_{m-r}
    q = mp.gammainc(K / 2, y / 2, mp.inf, regularized=True)   # Q_{K+2m}(y)
    t = mp.exp(log_t(K, y))                                    # t_{K+2m}
    f = mp.exp(log_density(K, y))                              # f_{K+2m}(y)
    up = mp.mpf(0)
    dens = mp.mpf(0)
    cs, ts = [], []
    m = 0
    while True:
        v = K + 2 * m
        up += c * q
        dens += c * f
        cs.append(c)
        ts.append(t)
        q += t
        f *= y / v
        t *= (y / 2) / (v / 2 + 1)
        # past m, the c's add up to less than c_m (1 + m) / (1 - gmax) once they decrease;
        # each Q <= 1, each f <= 1/2 (the degrees of freedom are >= 2 past m = 0)
        rest = c * (1 + m) / (1 - gmax)
        if m > 10 and rest < eps * up and rest < eps * dens:
            # the lower tail: P_{K+2m}(y) backward, the part past m below P_{K+2m}(y) rest
            P = mp.gammainc(v / 2, 0, y / 2, regularized=True)
            lo = mp.mpf(0)
            for i in range(m, -1, -1):
                lo += cs[i] * P
                if i > 0:
                    P += ts[i - 1]
            if mp.gammainc(v / 2, 0, y / 2, regularized=True) * rest < eps * lo:
                return lo, up, dens / beta
        for j in range(len(w)):
            S[j] = c + g[j] * S[j]
            T[j] = S[j] + g[j] * T[j]
        c = mp.fsum((k[j] / 2) * g[j] * S[j] + (lam[j] / 2) * (1 - g[j]) * T[j]
                    for j in range(len(w))) / (m + 1)
        m += 1


# ---------------------------------------------------------------------------------------
# One chi-square term plus a normal term, by the convolution of the densities.

def chi2_density(k, lam, y):
    if lam == 0:
        return mp.exp(log_density(k, y))
    return (mp.exp(-(y + lam) / 2) / 2 * (y / lam) ** (k / 4 - mp.mpf(1) / 2)
            * mp.besseli(k / 2 - 1, mp.sqrt(lam * y)))


def with_normal(w, k, lam, s, x):
    """(P(Q <= x), P(Q > x), density) of Q = w chi2(k, lam) + s Z."""
    def phi_c(t):
        return mp.erfc(t / mp.sqrt(2)) / 2

    mean = k + lam
    sd = mp.sqrt(2 * (k + 2 * lam))
    pts = sorted(set([mp.mpf(0), max(mean - 2 * sd, mp.mpf(0)) + 0, mean, mean + 2 * sd,
                      mean + 10 * sd, max(x / w, mp.mpf(0))]))
    pts = [p for p in pts if p >= 0]
    if pts[0] != 0:
        pts.insert(0, mp.mpf(0))
    pts.append(mp.inf)
    # P(Q > x) = E Phi_c((x - w Y) / s); P(Q <= x) = E Phi_c((w Y - x) / s)
    up = mp.quad(lambda y: chi2_density(k, lam, y) * phi_c((x - w * y) / s), pts)
    lo = mp.quad(lambda y: chi2_density(k, lam, y) * phi_c((w * y - x) / s), pts)
    d = mp.quad(lambda y: chi2_density(k, lam, y) * mp.npdf((x - w * y) / s) / s, pts)
    return lo, up, d


# ---------------------------------------------------------------------------------------

def bits(x):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def fmt(v, digits=34):
    return mp.nstr(v, digits, min_fixed=1, max_fixed=0, strip_zeros=False)


def evaluate(fun, tail, dps):
    with mp.workdps(dps):
        lo, up, d = fun()
        p = up if tail == "upper" else lo
        return +p, +d


def agree(a, b):
    if a == b:
        return 60.0
    return float(-mp.log10(abs(a - b) / abs(b)))


LINES = []


def emit(name, tail, x, w, k, lam, s, offset, fun, extra=0, note=""):
    """Compute fun() (returning lower, upper, density at x) at two precisions and keep it."""
    while True:
        p1, d1 = evaluate(fun, tail, LOW + extra)
        p2, d2 = evaluate(fun, tail, LOW + 30 + extra)
        digits = min(agree(p1, p2), agree(d1, d2))
        if digits >= KEEP or extra > 1000:
            break
        extra = 2 * extra + 40
    if digits < KEEP:
        raise SystemExit("%s: %.1f digits" % (name, digits))
    if not (p2 > 0 and d2 > 0):
        raise SystemExit("%s: not positive" % name)
    with mp.workdps(LOW + 30 + extra):
        params = " ".join("%r %r %r" % (a, b, c) for a, b, c in zip(w, k, lam))
        LINES.append("%s %s %s %r %s %s %s %s %.1f %r %r %d %s" % (
            name, tail, bits(x), x, fmt(mp.log(p2), 40), fmt(p2), fmt(mp.log(d2), 40), fmt(d2),
            min(digits, 60.0), s, offset, len(w), params))
        if note:
            LINES.append("#   " + note)
    return p2, d2


def find(fun, tail, target, lo, hi):
    """x in [lo, hi] (lo < hi, same sign) where log P(tail) = log target, roughly, as a double."""
    with mp.workdps(20):
        lt = mp.log(target)
        a, b = mp.mpf(lo), mp.mpf(hi)

        def f(t):  # t = the position between a and b, geometrically
            x = a * (b / a) ** t
            lo_, up_, _ = fun(x)
            p = up_ if tail == "upper" else lo_
            return (mp.log(p) if p > 0 else -mp.inf) - lt
        fa, fb = f(0), f(1)
        if fa * fb > 0:
            return None
        t0, t1 = mp.mpf(0), mp.mpf(1)
        for _ in range(60):
            tm = (t0 + t1) / 2
            if (f(tm) > 0) == (fa > 0):
                t0 = tm
            else:
                t1 = tm
        return float(a * (b / a) ** t0)


TARGETS = ["0.5", "1e-3", "1e-20", "1e-100", "1e-300"]
TINY = 2.2250738585072014e-308


def chi2_cases():
    for k in ["0.5", "1", "2", "3.5", "10", "20", "100"]:
        for lam in ["0", "0.5", "5", "50"]:
            for w in [1.0, -2.5]:
                kk, ll = float(k), float(lam)
                name0 = "chi2_k%s_l%s_w%s" % (k, lam, "+1" if w > 0 else "-2.5")

                def fun(x, w=w, kk=kk, ll=ll):
                    return scaled(mp.mpf(w), mp.mpf(kk), mp.mpf(ll), mp.mpf(x))
                sgn = 1 if w > 0 else -1
                for tail in ["lower", "upper"]:
                    # 'lower' and 'upper' of Q; for w < 0 the upper tail of Q is chi2's lower
                    for t in TARGETS:
                        if t == "0.5" and tail == "lower":
                            continue
                        x = find(fun, tail, mp.mpf(t), sgn * TINY, sgn * 1e5)
                        if x is None:
                            continue
                        emit("%s_%s%s" % (name0, "up" if tail == "upper" else "lo", t), tail,
                             x, [w], [kk], [ll], 0.0, 0.0,
                             lambda x=x, fun=fun: fun(x))
                # the smallest normal double on the law's side: as far as a double reaches
                x = sgn * TINY
                tail = "lower" if w > 0 else "upper"
                emit("%s_%sreach" % (name0, "lo" if w > 0 else "up"), tail, x, [w], [kk], [ll],
                     0.0, 0.0, lambda x=x, fun=fun: fun(x))


def deep_cases():
    """Probabilities below the smallest double, carried by logP."""
    cases = [
        ("deep_chi2_k1_up3000", "upper", 3000.0, 1.0, 1.0, 0.0),
        ("deep_chi2_k2_up2000", "upper", 2000.0, 1.0, 2.0, 0.0),   # P = e^-1000 exactly
        ("deep_chi2_k100_lo1e-10", "lower", 1e-10, 1.0, 100.0, 0.0),
        ("deep_chi2_k10_l50_w-2.5_lo-20000", "lower", -20000.0, -2.5, 10.0, 50.0),
        ("deep_chi2_k0.5_l5_up10000", "upper", 10000.0, 1.0, 0.5, 5.0),
    ]
    for name, tail, x, w, k, lam in cases:
        emit(name, tail, x, [w], [k], [lam], 0.0, 0.0,
             lambda x=x, w=w, k=k, lam=lam: scaled(mp.mpf(w), mp.mpf(k), mp.mpf(lam), mp.mpf(x)))


def central_checks():
    """The incomplete gamma function against closed forms, at the central chi2 points."""
    worst = 99.0
    with mp.workdps(LOW + 800):
        for line in LINES:
            f = line.split()
            if not f[0].startswith(("chi2_", "deep_chi2")) or float(f[14]) != 0:
                continue
            w, k = mp.mpf(f[12]), mp.mpf(f[13])
            x = struct.unpack("<d", struct.pack("<Q", int(f[2], 16)))[0]
            y = mp.mpf(x) / w
            if k == 1:
                up = mp.erfc(mp.sqrt(y / 2))
            elif k == int(k) and int(k) % 2 == 0:
                up = mp.exp(-y / 2) * mp.fsum((y / 2) ** i / mp.factorial(i) for i in range(int(k) // 2))
            else:
                continue
            lo = 1 - up
            ref = up if (f[1] == "upper") == (w > 0) else lo
            if ref < mp.mpf(10) ** -700:
                continue   # 1 - up would need more digits
            worst = min(worst, float(-mp.log10(abs(mp.log(ref) - mp.mpf(f[4])) + mp.mpf(10) ** -70)))
    return worst


def paired_cases():
    laws = [
        ("pair_2_-1", [2.0, -1.0]),
        ("pair_0.5_1.5_4", [0.5, 1.5, 4.0]),
        ("pair_3_-0.75_1.25_-5", [3.0, -0.75, 1.25, -5.0]),
    ]
    for name0, v in laws:
        w = [a for a in v for _ in (0, 1)]
        kk = [1.0] * len(w)
        ll = [0.0] * len(w)

        def fun(x, v=v):
            return paired([mp.mpf(a) for a in v], mp.mpf(x))
        for tail in ["lower", "upper"]:
            for t in TARGETS:
                if t == "0.5" and tail == "lower":
                    continue
                side = 1 if tail == "upper" else -1
                if side < 0 and min(v) > 0:
                    rng = (TINY, 1e5)
                elif side > 0 and max(v) < 0:
                    rng = (-TINY, -1e5)
                else:
                    rng = (side * 1e-3, side * 1e5)
                x = None
                if t == "0.5":
                    # the median lies on either side of 0
                    x = find(fun, tail, mp.mpf(t), 1e-6, 1e5) or find(fun, tail, mp.mpf(t), -1e-6, -1e5)
                else:
                    x = find(fun, tail, mp.mpf(t), *rng)
                if x is None:
                    continue
                emit("%s_%s%s" % (name0, "up" if tail == "upper" else "lo", t), tail, x, w, kk, ll,
                     0.0, 0.0, lambda x=x, fun=fun: fun(x))


def ruben_cases():
    laws = [
        ("ruben_a", [0.7, 1.3, 2.9, 5.1], [0.5, 2.5, 1.0, 7.0], [0.0, 3.0, 0.75, 12.0]),
        ("ruben_b", [1.5, 4.25, 10.0], [3.5, 1.0, 0.75], [20.0, 0.0, 2.5]),
        ("ruben_c", [0.3, 0.31, 0.5, 0.9, 1.2, 2.0], [1.0, 1.0, 2.0, 1.0, 4.0, 0.5], [0.0] * 6),
    ]
    for name0, w, k, lam in laws:
        def fun(x, w=w, k=k, lam=lam):
            return ruben([mp.mpf(a) for a in w], [mp.mpf(a) for a in k], [mp.mpf(a) for a in lam],
                         mp.mpf(x))
        for tail in ["lower", "upper"]:
            for t in TARGETS:
                if t == "0.5" and tail == "lower":
                    continue
                x = find(fun, tail, mp.mpf(t), 1e-3 if tail == "upper" else TINY, 2e4)
                if x is None:
                    continue
                emit("%s_%s%s" % (name0, "up" if tail == "upper" else "lo", t), tail, x, w, k, lam,
                     0.0, 0.0, lambda x=x, fun=fun: fun(x))


def normal_cases():
    cases = [  # w, k, lam, s, points (x, tail)
        (1.0, 1.0, 0.0, 1.0, [(-2.0, "lower"), (0.5, "lower"), (3.0, "upper"), (15.0, "upper"),
                              (60.0, "upper")]),
        (-2.0, 3.5, 5.0, 0.5, [(-60.0, "lower"), (-20.0, "lower"), (-5.0, "upper"), (1.0, "upper")]),
        (0.25, 10.0, 0.0, 3.0, [(-25.0, "lower"), (2.5, "lower"), (12.0, "upper"), (40.0, "upper")]),
    ]
    for w, k, lam, s, pts in cases:
        for x, tail in pts:
            name = "normal_w%r_k%r_l%r_s%r_%s%r" % (w, k, lam, s, "up" if tail == "upper" else "lo", x)
            emit(name, tail, x, [w], [k], [lam], s, 0.0,
                 lambda x=x, w=w, k=k, lam=lam, s=s: with_normal(mp.mpf(w), mp.mpf(k), mp.mpf(lam),
                                                                 mp.mpf(s), mp.mpf(x)))


def davies_cases():
    """Davies (1980), Table 3, and how many of the published digits these confirm."""
    w631 = [6.0, 3.0, 1.0]
    cases = [  # name, tail, x, w, k, lam, published, method
        ("davies_631_lo1", "lower", 1.0, w631, [1.0] * 3, [0.0] * 3, "0.054213846067046460", "ruben"),
        ("davies_631_lo7", "lower", 7.0, w631, [1.0] * 3, [0.0] * 3, "0.49356176653018679", "ruben"),
        ("davies_631_lo20", "lower", 20.0, w631, [1.0] * 3, [0.0] * 3, "0.87604092583767370", "ruben"),
        ("davies_663311_lo2", "lower", 2.0, [6.0, 6.0, 3.0, 3.0, 1.0, 1.0], [1.0] * 6, [0.0] * 6,
         "0.0064528820060658658", "paired"),
        ("davies_663311_lo20", "lower", 20.0, [6.0, 6.0, 3.0, 3.0, 1.0, 1.0], [1.0] * 6, [0.0] * 6,
         "0.60020500321775394", "paired"),
        ("davies_663311_lo60", "lower", 60.0, [6.0, 6.0, 3.0, 3.0, 1.0, 1.0], [1.0] * 6, [0.0] * 6,
         "0.98389702709682925", "paired"),
        ("davies_6x6_3x4_1x2_lo10", "lower", 10.0, w631, [6.0, 4.0, 2.0], [0.0] * 3,
         "0.0026807261082040692", "ruben"),
        ("davies_6x6_3x4_1x2_lo50", "lower", 50.0, w631, [6.0, 4.0, 2.0], [0.0] * 3,
         "0.56474937337131580", "ruben"),
        ("davies_6x6_3x4_1x2_lo120", "lower", 120.0, w631, [6.0, 4.0, 2.0], [0.0] * 3,
         "0.99123099469737302", "ruben"),
        ("davies_12_k14_l11_lo10", "lower", 10.0, [1.0, 2.0], [1.0, 4.0], [1.0, 1.0],
         "0.46700105047010863", "ruben"),
        ("davies_half_chi2_1_up17.29879", "upper", 17.29879, [0.5], [1.0], [0.0],
         "4.05409979113835e-9", "chi2"),
        ("davies_631_up200", "upper", 200.0, w631, [1.0] * 3, [0.0] * 3, "1.224782760670047e-8", "ruben"),
        ("davies_631_up400", "upper", 400.0, w631, [1.0] * 3, [0.0] * 3, "5.026130138876498e-16", "ruben"),
    ]
    report = []
    for name, tail, x, w, k, lam, published, method in cases:
        if method == "ruben":
            fun = (lambda x=x, w=w, k=k, lam=lam:
                   ruben([mp.mpf(a) for a in w], [mp.mpf(a) for a in k], [mp.mpf(a) for a in lam], mp.mpf(x)))
        elif method == "paired":
            fun = lambda x=x, w=w: paired([mp.mpf(a) for a in w[::2]], mp.mpf(x))
        else:
            fun = lambda x=x: scaled(mp.mpf(0.5), mp.mpf(1), mp.mpf(0), mp.mpf(x))
        with mp.workdps(LOW + 30):
            p, _ = evaluate(fun, tail, LOW + 30)
            pub = mp.mpf(published)
            sig = len(published.split("e")[0].replace("0.", "", 1).lstrip("0").replace(".", ""))
            d = float(-mp.log10(abs(pub - p) / p)) if pub != p else 60.0
            same = mp.mpf(mp.nstr(p, sig, strip_zeros=False)) == pub
        note = "published %s (%d digits): %s (agreement %.1f digits)" % (
            published, sig, "the reference rounded to as many digits" if same
            else "NOT the reference rounded", d)
        emit(name, tail, x, w, k, lam, 0.0, 0.0, fun, note=note)
        report.append("%s: %s" % (name, note))
    # (6,6,3,3,1,1) once more by Ruben's series: the two formulas against each other
    for x in [2.0, 20.0, 60.0]:
        with mp.workdps(LOW + 30):
            a = paired([mp.mpf(6), mp.mpf(3), mp.mpf(1)], mp.mpf(x))[0]
            b = ruben([mp.mpf(v) for v in [6, 6, 3, 3, 1, 1]], [mp.mpf(1)] * 6, [mp.mpf(0)] * 6, mp.mpf(x))[0]
            report.append("(6,6,3,3,1,1) at %g: paired and Ruben agree to %.1f digits" % (x, agree(a, b)))
    return report


def main():
    mp.mp.dps = LOW
    sections = [("one chi-square term, scaled by a weight", chi2_cases),
                ("probabilities below the smallest double", deep_cases),
                ("weights in pairs: sums of exponentials", paired_cases),
                ("Ruben's series, positive weights", ruben_cases),
                ("one chi-square term plus s Z, by convolution", normal_cases)]
    out = []
    for title, fun in sections:
        LINES.clear()
        fun()
        out.append("# " + title)
        out.extend(LINES)
        print("%s: %d lines" % (title, len(LINES)), file=sys.stderr, flush=True)
        if fun is chi2_cases or fun is deep_cases:
            print("  closed forms agree to %.1f digits in log P" % central_checks(), file=sys.stderr)
    LINES.clear()
    report = davies_cases()
    out.append("# Davies (1980), Table 3")
    out.extend(LINES)
    for r in report:
        print(r, file=sys.stderr)
    print(HEADER, end="")
    print("\n".join(out))


HEADER = """\
# gchi2 references that owe nothing to an inversion integral, written by
# tests/gchi2/references/exact.py (its header says how each is computed).
# Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset.
# columns: name tail x_bits x logP P logf f digits s offset n w_1 k_1 lambda_1 ... w_n k_n lambda_n
#   tail: upper = P(Q > x), lower = P(Q <= x); x_bits: the 16 hex digits of the double x,
#   x: the same in decimal; logP, logf: natural logs of P and of the density f(x), to 40
#   digits, P and f to 34; digits: how far two working precisions agree (>= 35).
"""

if __name__ == "__main__":
    main()
