#!/usr/bin/python3
"""References for random problems, by quadrature of the inversion integral.

    Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset,
    K(z) = sum_j [-k_j/2 log(1 - 2 w_j z) + lambda_j w_j z / (1 - 2 w_j z)] + s^2 z^2 / 2 + offset z.

For a crossing point c of the real axis inside the admissible interval, c != 0,

    I = (1 / 2 pi i) Int_{c - i inf}^{c + i inf} exp(K(z) - z x) / z dz
      = P(Q > x)       when c > 0,
      = -P(Q <= x)     when c < 0,
    f(x) = (1 / 2 pi i) Int exp(K(z) - z x) dz   (any c).

Each line's tail is the side of the saddle point z0 (K'(z0) = x): the upper tail when z0 > 0,
the lower tail when z0 < 0. Both integrals are taken along a path that crosses the real axis
at c, the root on z0's side of K'(c) - x - 1/c = 0 (the saddle point of the whole integrand,
which keeps the pole at 0 at least one width away: the bulk near the median is no harder
than the tails), and goes to infinity on the side where exp(-(x - offset) z) decays. The
integrand is symmetric (f(conj z) = conj f(z)), so I = (1/pi) Int_0^inf Im(F(z(u)) z'(u)) du.

Two paths are used; a reference is kept only when their integrals agree:

  A. the hyperbola z = c + sigma a (cosh u - 1) + i b sinh u (Weideman and Trefethen,
     "Parabolic and hyperbolic contours for computing the Bromwich integral", Math. Comp.
     76 (2007)), vertical at c, asymptotic angle alpha from the vertical: pi/4, or pi/8 when
     s > 0 (so that s^2 z^2 / 2 decays too) or when the path bends towards the pole at 0
     (sigma c < 0: it must pass high over the imaginary axis, where the integrand can be far
     larger than at c); b = 1/sqrt(K''(c) + 1/c^2), a = b tan alpha;
  B. the hyperbola of another angle and width: pi/6, or pi/12 in the two cases above; b' = 0.8 b.
     (An asymptotically horizontal path, Talbot-like, was tried and dropped: it passes too
     near the branch points 1/(2 w_j) strung along the real axis on the side it goes to.)

sigma = sign(x - offset). Each integral is the trapezoidal sum in u on the real line (the
integrand decays double-exponentially in u, as in a double-exponential rule), truncated
where the terms fall below 1e-60 of the largest, the step halved from 1/2 until two sums
agree to 1e-44 relative, for P and f together (they share the nodes). This quadrature is
written here rather than taken from mpmath.quad, for speed and for control of the nodes;
the arithmetic is gmpy2's MPFR/MPC at 180 bits (54 digits), with log(prod_j (1 - 2 w_j z))
taken once for each distinct k_j and its branch followed by the sum of the terms' arguments
in double precision. The two paths differ in their nodes, their truncation and their
discretisation errors. K itself, and the handling of the pole, are checked by
`--check-exact` (the inversion at the cases of exact.txt, against their closed forms) and
`--check-sides` (the integral through the crossing point on the other side of the pole: the
two tails add up to 1) and `--check-terms` (the grouped logarithms against each term's own).

The problems come from SplitMix64 and exact operations only (see problem()), so that the C++
twin, tests/gchi2/problems.h, draws the same bits: 1 to 1000 terms (uniform within an
octave, the ten octaves equally likely); weights +-m 2^e, m of 52 drawn bits, e over up to 20
octaves (six decades) from a base in -10 .. 10, all positive (3/8), all negative (1/8) or
mixed; one in eight problems takes its weights from a pool of 1 to 3 values (ties); k all 1,
one drawn k, or one per term, whole (1 .. 20) or quarters (0.5 .. 20); half the problems
with non-centralities, each zero or j/256 up to 50; s = 0 for half, else 1/128 .. 8 times
the largest |w|; offset 0 for half, else of either sign up to 16 times the largest |w|.
The point x of each problem is chosen in
Python only (it is stored in the file): the saddle point z0 is placed on a drawn side for a
drawn saddlepoint estimate of log P (log-uniform over 1e-1 .. 1e-299), or near 0 (the bulk,
a quarter of the problems), x = K'(z0) rounded to a double, and the references computed at
that double. A problem whose two paths disagree by more than 1e-25, or whose P < 1e-300, draws
another point.

    /usr/bin/python3 tests/gchi2/references/general.py --count 1000 --out general-1000.txt
    /usr/bin/python3 tests/gchi2/references/general.py --first 1000 --count 9000 --out part.txt
    /usr/bin/python3 tests/gchi2/references/general.py --join general-1000.txt part.txt --out general-long.txt
    /usr/bin/python3 tests/gchi2/references/general.py --hash 1000      # the parameters' hash
    /usr/bin/python3 tests/gchi2/references/general.py --check-exact exact.txt
    /usr/bin/python3 tests/gchi2/references/general.py --check-sides general-1000.txt
    /usr/bin/python3 tests/gchi2/references/general.py --check-terms 200
"""

import argparse
import cmath
import math
import multiprocessing
import sys
import time

import gmpy2
from gmpy2 import mpc, mpfr

PREC = 180
SEED = 0x6763686932636466  # the problems' seed, fixed for good
MASK = (1 << 64) - 1
KEEP_DIGITS = 25
DEBUG = False


def setup():
    global TOL_LEVEL, TOL_TAIL, PI, TWO_PI
    gmpy2.get_context().precision = PREC
    gmpy2.get_context().emax = 2 ** 40
    gmpy2.get_context().emin = -(2 ** 40)
    TOL_LEVEL = mpfr("1e-44")
    TOL_TAIL = mpfr("1e-60")
    PI = gmpy2.const_pi()
    TWO_PI = 2 * PI


# ---------------------------------------------------------------------------------------
# The problems: SplitMix64 and exact operations only. tests/gchi2/problems.h is the twin.

class SplitMix64:
    def __init__(self, state):
        self.state = state & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def significand(self):
        # 1 + j / 2^52, j from the top 52 bits: a double in [1, 2), exactly.
        return 1.0 + (self.next() >> 12) * 2.0 ** -52


def stream(seed, index):
    """The generator of problem index: its state is the first draw of SplitMix64(seed + index)."""
    return SplitMix64(SplitMix64(seed + index).next())


def problem(seed, index):
    """(w, k, lam, s, offset) of problem index, and the generator, to draw the point from."""
    g = stream(seed, index)
    while True:  # 1 to 1000 terms, uniform within each octave, octaves equally likely
        e = g.below(10)
        n = (1 << e) + g.below(1 << e)
        if n <= 1000:
            break
    base = g.below(21) - 10        # the weights' smallest binary exponent
    span = g.below(21)             # their spread, up to 20 octaves (six decades)
    signs = g.below(8)             # 0-2 positive, 3 negative, 4-7 mixed (1/5 .. 4/5 negative)
    pool = g.below(8) == 0         # weights taken from a pool of 1 to 3 values (ties)

    def weight():
        m = g.significand()
        e = base + g.below(span + 1)
        if signs == 3 or (signs >= 4 and g.below(5) < signs - 3):
            m = -m
        return math.ldexp(m, e), e

    if pool:
        values = [weight() for _ in range(1 + g.below(3))]
        drawn = [values[g.below(len(values))] for _ in range(n)]
    else:
        drawn = [weight() for _ in range(n)]
    w = [v for v, _ in drawn]
    top = max(e for _, e in drawn)  # |w_j| < 2^(top + 1) for all j

    def dof():
        if g.below(2) == 0:
            return float(1 + g.below(20))      # 1, 2, ..., 20
        return (2 + g.below(79)) / 4           # 0.5, 0.75, ..., 20

    kmode = g.below(4)
    if kmode == 0:
        k = [1.0] * n
    elif kmode == 1:
        k = [dof()] * n
    else:
        k = [dof() for _ in range(n)]
    if g.below(2) == 0:
        lam = [0.0] * n
    else:
        lam = [0.0 if g.below(2) == 0 else g.below(12801) / 256 for _ in range(n)]
    s = 0.0
    if g.below(2) == 1:
        s = math.ldexp(g.significand(), top + g.below(9) - 6)   # 1/128 .. 8 times max |w|
    offset = 0.0
    if g.below(2) == 1:
        offset = math.ldexp(g.significand(), top + g.below(9) - 4)
        if g.below(2) == 1:
            offset = -offset
    return (w, k, lam, s, offset), g


FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3


def fnv1a(h, data):
    for b in data:
        h = ((h ^ b) * FNV_PRIME) & MASK
    return h


def param_bytes(params):
    import struct
    w, k, lam, s, offset = params
    out = bytearray(struct.pack("<Q", len(w)))
    for a, b, c in zip(w, k, lam):
        out += struct.pack("<ddd", a, b, c)
    out += struct.pack("<dd", s, offset)
    return bytes(out)


def problem_hash(params):
    return fnv1a(FNV_OFFSET, param_bytes(params))


def hash_of_first(seed, count):
    h = FNV_OFFSET
    for i in range(count):
        h = fnv1a(h, param_bytes(problem(seed, i)[0]))
    return h


# ---------------------------------------------------------------------------------------
# The cumulant generating function in MPFR / MPC.

class Law:
    def __init__(self, w, k, lam, s, offset):
        groups = {}
        self.hlsum = mpfr(0)
        for wj, kj, lj in zip(w, k, lam):
            tw = 2 * mpfr(wj)
            hl = mpfr(lj) / 2 if lj != 0 else None
            if hl is not None:
                self.hlsum += hl
            groups.setdefault(kj, []).append((tw, 2.0 * wj, hl))
        self.groups = [(mpfr(kk) / 2, terms) for kk, terms in sorted(groups.items())]
        self.s2 = mpfr(s) ** 2
        self.offset = mpfr(offset)
        self.has_s = s != 0
        pos = [wj for wj in w if wj > 0]
        neg = [wj for wj in w if wj < 0]
        self.R = 1 / (2 * mpfr(max(pos))) if pos else None   # admissible (L, R)
        self.L = 1 / (2 * mpfr(min(neg))) if neg else None
        self.maxabs = max(abs(wj) for wj in w)
        self.n = len(w)
        self.total_k = sum(k)

    def real(self, t):
        """K(t), K'(t), K''(t) at a real t in the admissible interval."""
        K = mpfr(0)
        K1 = mpfr(0)
        K2 = mpfr(0)
        for hk, terms in self.groups:
            p = mpfr(1)
            s1 = mpfr(0)
            s2 = mpfr(0)
            for tw, _, hl in terms:
                a = 1 - tw * t
                q = tw / a
                p *= a
                s1 += q
                s2 += q * q
                if hl is not None:
                    ia = 1 / a
                    K += hl * (ia - 1)
                    K1 += hl * q * ia
                    K2 += 2 * hl * q * q * ia
            K -= hk * gmpy2.log(p)
            K1 += hk * s1
            K2 += hk * s2
        K += self.s2 * t * t / 2 + self.offset * t
        K1 += self.s2 * t + self.offset
        K2 += self.s2
        return K, K1, K2

    def exponent(self, z, x):
        """K(z) - x z at a complex z off the real axis (or on it inside the interval)."""
        zr, zi = float(z.real), float(z.imag)
        slow = not (abs(zr) < 1e250 and abs(zi) < 1e250)
        zf = complex(zr, zi) if not slow else 0j
        acc = mpc(0)
        for hk, terms in self.groups:
            p = mpc(1)
            ph = 0.0
            for tw, twf, hl in terms:
                a = 1 - tw * z
                p *= a
                if slow:
                    ph += float(gmpy2.phase(a))
                else:
                    ph += cmath.phase(1 - twf * zf)
                if hl is not None:
                    acc += hl / a
            lp = gmpy2.log(p)
            m = round((ph - float(lp.imag)) / (2 * math.pi))
            if m:
                lp += mpc(0, m * TWO_PI)
            acc -= hk * lp
        return acc - self.hlsum + self.s2 * z * z / 2 + (self.offset - x) * z


# ---------------------------------------------------------------------------------------
# Roots of increasing functions on an open interval.

def solve_increasing(g, dg, lo, hi, scale, newton=True):
    """The root of g, increasing on (lo, hi) (None for an infinite end), by bisection in a
    coordinate that maps the interval onto the line, then Newton's method."""
    if lo is not None and hi is not None:
        def t_of(y):
            return lo + (hi - lo) / (1 + gmpy2.exp(-y))
    elif lo is not None:
        def t_of(y):
            return lo + scale * gmpy2.exp(y)
    elif hi is not None:
        def t_of(y):
            return hi - scale * gmpy2.exp(-y)
    else:
        def t_of(y):
            return scale * gmpy2.sinh(y)
    a, b = mpfr(-1), mpfr(1)
    for _ in range(400):
        if g(t_of(a)) < 0:
            break
        a = 2 * a
    else:
        return None
    for _ in range(400):
        if g(t_of(b)) > 0:
            break
        b = 2 * b
    else:
        return None
    for _ in range(70):
        m = (a + b) / 2
        if g(t_of(m)) < 0:
            a = m
        else:
            b = m
    tlo, thi = t_of(a), t_of(b)
    t = (tlo + thi) / 2
    for _ in range(12 if newton else 0):
        v = g(t)
        d = dg(t)
        tn = t - v / d
        if not (tlo <= tn <= thi) or tn == t:
            break
        if abs(tn - t) <= abs(t) * mpfr(2) ** (-PREC + 8):
            t = tn
            break
        t = tn
    return t


def saddle(law, x):
    return solve_increasing(lambda t: law.real(t)[1] - x, lambda t: law.real(t)[2],
                            law.L, law.R, 1 / gmpy2.sqrt(law.real(mpfr(0))[2]))


def crossing(law, x, side):
    """The root of K'(c) - x - 1/c on the side of 0 given (+1 or -1)."""
    g = lambda t: law.real(t)[1] - x - 1 / t
    dg = lambda t: law.real(t)[2] + 1 / (t * t)
    sc = 1 / gmpy2.sqrt(law.real(mpfr(0))[2])
    if side > 0:
        return solve_increasing(g, dg, mpfr(0), law.R, sc)
    return solve_increasing(g, dg, law.L, mpfr(0), sc)


# ---------------------------------------------------------------------------------------
# The paths and the trapezoidal sums.

def hyperbola(c, sigma, b, alpha):
    a = b * gmpy2.tan(mpfr(alpha))

    def path(u):
        sh = gmpy2.sinh(u)
        ch = gmpy2.cosh(u)
        h = gmpy2.sinh(u / 2)
        z = mpc(c + sigma * a * 2 * h * h, b * sh)
        dz = mpc(sigma * a * sh, b * ch)
        return z, dz
    return path


class Failed(Exception):
    pass


def integrate(law, x, path, h0, max_nodes=20000):
    """(I, f, levels, nodes): the trapezoidal sums of (1/pi) Int_0^inf Im(F z') du."""
    def node(u):
        z, dz = path(u)
        e = gmpy2.exp(law.exponent(z, x)) * dz
        return (e / z).imag, e.imag

    f0 = node(mpfr(0))
    # The walk at the first step: where the terms have fallen below TOL_TAIL of the largest.
    big = [abs(f0[0]), abs(f0[1])]
    terms = [f0]
    small = 0
    m = 0
    while small < 4:
        m += 1
        if m > max_nodes:
            raise Failed("no decay")
        t = node(m * h0)
        terms.append(t)
        big = [max(big[0], abs(t[0])), max(big[1], abs(t[1]))]
        if abs(t[0]) < TOL_TAIL * big[0] and abs(t[1]) < TOL_TAIL * big[1]:
            small += 1
        else:
            small = 0
    U = m * h0
    S = [f0[0] / 2 + sum(t[0] for t in terms[1:]), f0[1] / 2 + sum(t[1] for t in terms[1:])]
    absum = [abs(f0[0]) / 2 + sum(abs(t[0]) for t in terms[1:]),
             abs(f0[1]) / 2 + sum(abs(t[1]) for t in terms[1:])]
    h = h0
    prev = [S[0] * h, S[1] * h]
    nodes = len(terms)
    for level in range(1, 12):
        h = h / 2
        j = 1
        while j * h < U:
            t = node(j * h)
            S[0] += t[0]
            S[1] += t[1]
            absum[0] += abs(t[0])
            absum[1] += abs(t[1])
            nodes += 1
            j += 2
            if nodes > max_nodes:
                raise Failed("too many nodes")
        cur = [S[0] * h, S[1] * h]
        if level >= 2 and all(abs(cur[i] - prev[i]) <= TOL_LEVEL * abs(cur[i]) for i in (0, 1)):
            cancel = max(absum[0] * h / abs(cur[0]), absum[1] * h / abs(cur[1]))
            return cur[0] / PI, cur[1] / PI, level, nodes, cancel
        prev = cur
    raise Failed("no convergence")


def paths(law, x, c):
    """The two paths through c, and the first steps of their sums."""
    K2 = law.real(c)[2]
    b = 1 / gmpy2.sqrt(K2 + 1 / (c * c))
    sigma = 1 if x >= law.offset else -1
    # A path that bends towards the pole's side must pass over it high enough: the integrand
    # near the imaginary axis can be far larger than at c.
    if law.has_s or sigma * c < 0:
        return ((hyperbola(c, sigma, b, math.pi / 8), mpfr(0.5)),
                (hyperbola(c, sigma, b * mpfr("0.8"), math.pi / 12), mpfr(0.5)))
    return ((hyperbola(c, sigma, b, math.pi / 4), mpfr(0.5)),
            (hyperbola(c, sigma, b * mpfr("0.8"), math.pi / 6), mpfr(0.5)))


def references(law, x):
    """(z0, c, side, P of z0's tail, density, digits, stats) at the double x, or raise Failed."""
    x = mpfr(x)
    z0 = saddle(law, x)
    if z0 is None or z0 == 0:
        raise Failed("no saddle point")
    side = 1 if z0 > 0 else -1
    c = crossing(law, x, side)
    if c is None:
        raise Failed("no crossing point")
    (pa, ha), (pb, hb) = paths(law, x, c)
    IA, fA, la, na, ca = integrate(law, x, pa, ha)
    IB, fB, lb, nb, cb = integrate(law, x, pb, hb)
    PA, PB = side * IA, side * IB
    if not (PA > 0 and PB > 0 and fA > 0 and fB > 0):
        raise Failed("not positive")
    dP = abs(PA - PB) / PA
    df = abs(fA - fB) / fA
    worst = max(dP, df)
    digits = 50.0 if worst == 0 else min(50.0, -math.log10(float(worst)))
    return z0, c, side, PA, fA, digits, (na + nb, la, lb, max(ca, cb))


def other_side(law, x, side):
    """The integral along path A through the crossing point on the other side of the pole."""
    c = crossing(law, mpfr(x), -side)
    (pa, ha), _ = paths(law, mpfr(x), c)
    I, f, _, _, _ = integrate(law, mpfr(x), pa, ha)
    return I, f


# ---------------------------------------------------------------------------------------
# The point of each problem.

def log_p_saddle(law, z):
    K, K1, K2 = law.real(z)
    return K - z * K1 - gmpy2.log(abs(z)) - gmpy2.log(2 * PI * K2) / 2, K1


def choose_x(law, g):
    """A double x for the problem, from its generator's next draws."""
    K0 = law.real(mpfr(0))
    scale = 1 / gmpy2.sqrt(K0[2])
    side = 1 if g.below(2) == 1 else -1
    lo = mpfr(0) if side > 0 else law.L
    hi = law.R if side > 0 else mpfr(0)
    # How near x may come to the offset, on the side where the law ends there.
    ends = (not law.has_s) and ((side < 0 and law.L is None) or (side > 0 and law.R is None))
    gap = max(abs(law.offset) * mpfr(2) ** -40, mpfr(law.maxabs) * mpfr(2) ** -990)
    if g.below(4) == 0:  # the bulk
        if g.below(4) == 0:
            r = mpfr(2) ** -(10 + g.below(30))
        else:
            r = mpfr(1 + g.below(1000)) / 2000
        z = side * r * scale
        if side > 0 and law.R is not None:
            z = min(z, law.R / 2)
        if side < 0 and law.L is not None:
            z = max(z, law.L / 2)
    else:
        target = -(1 + mpfr(g.below(2981)) / 10) * gmpy2.log(mpfr(10))   # log P

        def h(t):  # decreasing in |t| on the side; as a function of t: sign
            v, K1 = log_p_saddle(law, t)
            if ends and abs(K1 - law.offset) < gap:
                return side * mpfr(1)  # too far out: as if beyond the target
            return side * (target - v)

        z = solve_increasing(h, None, lo, hi, scale, newton=False)
        if z is None:
            raise Failed("no point")
    x = float(law.real(z)[1])
    if ends and abs(mpfr(x) - law.offset) < gap / 2:
        raise Failed("x too near the offset")
    return x


def line_for(index, seed=SEED):
    setup()
    t0 = time.time()
    params, g = problem(seed, index)
    law = Law(*params)
    tries = 0
    while True:
        tries += 1
        if tries > 8:
            return index, None, time.time() - t0, tries, "gave up"
        try:
            x = choose_x(law, g)
            z0, c, side, P, f, digits, stats = references(law, mpfr(x))
        except Failed as e:
            why = str(e)
            if DEBUG:
                print("  index %d try %d: %s" % (index, tries, why), file=sys.stderr)
            continue
        if P < mpfr("1e-300"):
            why = "P < 1e-300"
            continue
        if digits < KEEP_DIGITS:
            why = "paths agree to %.1f digits" % digits
            if DEBUG:
                print("  index %d try %d: x %r %s %s" % (index, tries, x, why, stats), file=sys.stderr)
            continue
        break
    line = "%d %s %s %s %s %s %s %s %s %.1f %016x" % (
        index, "upper" if side > 0 else "lower", bits(x), repr(x),
        repr(float(z0)), fmt_log(gmpy2.log(P)), fmt(P), fmt_log(gmpy2.log(f)), fmt(f), digits,
        problem_hash(params))
    return index, line, time.time() - t0, tries, stats


def bits(x):
    import struct
    return "%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def fmt(v):
    return "{0:.33e}".format(v)


def fmt_log(v):
    return "{0:.39e}".format(v)


HEADER = """\
# gchi2 references for random problems, written by tests/gchi2/references/general.py.
# Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset; the parameters of problem i are drawn
# from (seed, i) by the generator of general.py and tests/gchi2/problems.h.
# Each value by quadrature of the inversion integral along two paths at 54 digits, kept
# when both agree to 'digits' (>= 25; 50 means to 50 digits or more) for P and the density.
# columns: index tail x_bits x z0 logP P logf f digits hash
#   tail: upper = P(Q > x), lower = P(Q <= x); x_bits: the 16 hex digits of the double x;
#   x, z0: decimal (z0 solves K'(z0) = x); logP, logf: natural logs of P and of the
#   density f(x), to 40 digits, P and f to 34; hash: FNV-1a 64 of the problem's parameters.
# seed %016x
# problems %d from index %d
# params-fnv1a64 %016x
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--out")
    ap.add_argument("--jobs", type=int, default=14)
    ap.add_argument("--hash", type=int)
    ap.add_argument("--check-exact")
    ap.add_argument("--one", type=int)
    ap.add_argument("--check-sides")
    ap.add_argument("--check-terms", type=int)
    ap.add_argument("--join", nargs="+", metavar="FILE",
                    help="write to --out the lines of these files, in order, under one header")
    args = ap.parse_args()
    setup()
    if args.hash is not None:
        print("%016x" % hash_of_first(SEED, args.hash))
        return
    if args.check_exact:
        return check_exact(args.check_exact)
    if args.check_sides:
        return check_sides(args.check_sides)
    if args.check_terms:
        return check_terms(args.check_terms)
    if args.join:
        return join(args.join, args.out)
    if args.one is not None:
        global DEBUG
        DEBUG = True
        r = line_for(args.one)
        print(r[1], "%.1fs" % r[2], r[3], r[4])
        return
    h = FNV_OFFSET
    for i in range(args.first, args.first + args.count):
        h = fnv1a(h, param_bytes(problem(SEED, i)[0]))
    out = open(args.out, "w")
    out.write(HEADER % (SEED, args.count, args.first, h))
    out.flush()
    t0 = time.time()
    worst = 99.0
    done = 0
    with multiprocessing.Pool(args.jobs) as pool:
        for index, line, dt, tries, stats in pool.imap(line_for, range(args.first, args.first + args.count)):
            done += 1
            if line is None:
                print("index %d: gave up (%s)" % (index, stats), flush=True)
                continue
            worst = min(worst, float(line.split()[9]))
            out.write(line + "\n")
            out.flush()
            if done % 20 == 0 or dt > 60 or tries > 1:
                print("%d/%d  %.0fs  index %d: %.1fs, tries %d, %s, worst digits %.1f" % (
                    done, args.count, time.time() - t0, index, dt, tries, stats, worst), flush=True)
    out.close()
    print("done: %d problems in %.0fs, worst agreement %.1f digits" % (done, time.time() - t0, worst))


def join(paths, out_path):
    """One file of consecutive problems from the files of its parts."""
    lines = [raw for p in paths for raw in open(p) if not raw.startswith("#")]
    first = int(lines[0].split()[0])
    indices = [int(raw.split()[0]) for raw in lines]
    if indices != list(range(first, first + len(lines))):
        raise SystemExit("the parts are not consecutive problems")
    h = FNV_OFFSET
    for i in indices:
        h = fnv1a(h, param_bytes(problem(SEED, i)[0]))
    with open(out_path, "w") as out:
        out.write(HEADER % (SEED, len(lines), first, h))
        out.writelines(lines)


def check_sides(path):
    """At the file's points with both tails above 1e-6, the integral through the crossing
    point on the other side of the pole at 0: the two tails must add up to 1."""
    worst = 99.0
    count = 0
    for raw in open(path):
        if raw.startswith("#"):
            continue
        f = raw.split()
        if float(f[5]) < -6 * math.log(10):
            continue
        import struct
        index, side = int(f[0]), (1 if f[1] == "upper" else -1)
        x = struct.unpack("<d", struct.pack("<Q", int(f[2], 16)))[0]
        law = Law(*problem(SEED, index)[0])
        I, dens = other_side(law, x, side)
        P = mpfr(f[6])
        other = -side * I                     # the other tail
        d = min(50.0, -math.log10(float(abs(P + other - 1)) + 1e-60))
        dd = min(50.0, -math.log10(float(abs(dens / mpfr(f[8]) - 1)) + 1e-60))
        worst = min(worst, d, dd)
        count += 1
    print("%d points: the tails add up to 1, and the densities agree, to %.1f digits" % (count, worst))


def check_terms(count):
    """K(z) - x z as exponent() takes it (one log for each distinct k, its branch followed in
    double precision) against the sum of the terms' own logs, along path A of the first
    count problems of the file general-1000.txt."""
    import struct
    worst = mpfr(0)
    for raw in open("general-1000.txt"):
        if raw.startswith("#"):
            continue
        f = raw.split()
        index = int(f[0])
        if index >= count:
            break
        w, k, lam, s, offset = problem(SEED, index)[0]
        law = Law(w, k, lam, s, offset)
        x = mpfr(struct.unpack("<d", struct.pack("<Q", int(f[2], 16)))[0])
        c = crossing(law, x, 1 if f[1] == "upper" else -1)
        (pa, _), _ = paths(law, x, c)
        for u in [0.25, 1, 2, 3, 5, 8]:
            z, _ = pa(mpfr(u))
            direct = mpc(0)
            for wj, kj, lj in zip(w, k, lam):
                a = 1 - 2 * mpfr(wj) * z
                direct += -mpfr(kj) / 2 * gmpy2.log(a) + mpfr(lj) * mpfr(wj) * z / a
            direct += mpfr(s) ** 2 * z * z / 2 + (mpfr(offset) - x) * z
            worst = max(worst, abs(law.exponent(z, x) - direct) / max(1, abs(direct)))
    print("%d problems: the grouped logs and the terms' own agree to %.1e (relative)" % (count, worst))


def check_exact(path):
    """The inversion integral at the cases of exact.txt, against their closed forms."""
    worst = 99.0
    count = 0
    for raw in open(path):
        if raw.startswith("#") or not raw.strip():
            continue
        f = raw.split()
        name, tail, xb = f[0], f[1], f[2]
        import struct
        x = struct.unpack("<d", struct.pack("<Q", int(xb, 16)))[0]
        logP, logf = mpfr(f[4]), mpfr(f[6])
        s, offset, n = float(f[9]), float(f[10]), int(f[11])
        w = [float(v) for v in f[12:12 + 3 * n:3]]
        k = [float(v) for v in f[13:13 + 3 * n:3]]
        lam = [float(v) for v in f[14:14 + 3 * n:3]]
        count += 1
        # every fourth case once more with an offset, the point moved with it
        shifts = [0.0] if count % 4 else [0.0, -3.25 * max(abs(v) for v in w)]
        for shift in shifts:
            with gmpy2.local_context(precision=4200):
                moved = mpfr(x) + mpfr(shift)
                exact = mpfr(moved, PREC) == moved
            if not exact:
                continue   # x + shift is not a number of PREC bits
            law = Law(w, k, lam, s, offset + shift)
            try:
                z0, c, side, P, dens, digits, stats = references(law, mpfr(x) + mpfr(shift))
            except Failed as e:
                print("%-28s failed: %s" % (name, e))
                continue
            if (side > 0) != (tail == "upper"):
                P = 1 - P
            dP = abs(gmpy2.log(P) - logP)
            df = abs(gmpy2.log(dens) - logf)
            d = min(50.0, -math.log10(float(max(dP, df)) + 1e-60))
            worst = min(worst, d)
            print("%-28s %-5s %s paths %.1f, exact %.1f digits" % (
                name, tail, "offset %g" % shift if shift else "", digits, d), flush=True)
    print("worst agreement with the closed forms: %.1f digits" % worst)


if __name__ == "__main__":
    main()
