#!/usr/bin/python3
"""Reference values of P(Q <= x) for general weights, for the safety test of qfcdfparams.

Q = sum_j lambda_j Z_j^2 with distinct weights of mixed signs, whose law has no closed
form. Each value is computed twice, by two unrelated integrals in 30-digit arithmetic
(as docs/accuracy/references.py does), neither of which uses any error bound of the
midpoint sum:

  A. Imhof's integral by oscillatory quadrature (mpmath.quadosc) on [0, inf);
  B. the Laplace inversion of the moment generating function along Re s = c,
     0 < c < 1 / (2 max lambda_j).

The reference is A; the file records |A - B|, which the test requires below 1e-20.
The problems are drawn once from a fixed seed: 2 to 8 distinct weights, magnitudes spread over
three decades, x from the lower tail to far in the upper tail.

    /usr/bin/python3 tests/params/general_references.py > tests/params/general_references.txt
"""

import random

import mpmath as mp

DIGITS = 30


def imhof(lam, x):
    def integrand(v):
        if v == 0:
            return (mp.fsum(lam) - x) / 2
        theta = mp.fsum(mp.atan(l * v) for l in lam) / 2 - x * v / 2
        rho = mp.fprod((1 + (l * v) ** 2) for l in lam) ** mp.mpf(0.25)
        return mp.sin(theta) / (v * rho)

    return mp.mpf(0.5) - mp.quadosc(integrand, [0, mp.inf], omega=abs(x) / 2) / mp.pi


def laplace(lam, x):
    largest = max([l for l in lam if l > 0], default=mp.mpf(1))
    c = 1 / (4 * largest)

    def integrand(y):
        s = mp.mpc(c, y)
        mgf = mp.fprod(1 / mp.sqrt(1 - 2 * s * l) for l in lam)
        return mp.re(mgf * mp.exp(-s * x) / s)

    return 1 - mp.quadosc(integrand, [0, mp.inf], omega=abs(x)) / mp.pi


def problems():
    rng = random.Random(20261222)
    out = []
    for i in range(24):
        m = 2 + i % 7
        lam = []
        while len(lam) < m:
            w = round(10 ** rng.uniform(-1.5, 1.5), 3)
            if rng.random() < 0.35:
                w = -w
            if w not in lam:
                lam.append(w)
        mean = sum(lam)
        sd = (2 * sum(w * w for w in lam)) ** 0.5
        z = [-2.5, -1.0, 0.3, 1.5, 4.0, 7.0][i % 6]
        x = round(mean + z * sd, 3)
        # Inside the support, and away from 0, where the integrands stop oscillating.
        while (x <= 0 and min(lam) > 0) or (x >= 0 and max(lam) < 0) or abs(x) < 0.2 * sd:
            z += 0.5 if min(lam) > 0 else -0.5
            x = round(mean + z * sd, 3)
        out.append((f"general{i + 1:02d}", lam, x))
    return out


def main():
    mp.mp.dps = DIGITS
    print("# P(Q <= x) for general weights, written by tests/params/general_references.py.")
    print("# name  x  reference  spread  weights...")
    print("# reference: Imhof's integral by quadosc at 30 digits; spread: its distance")
    print("# from the Laplace inversion at 30 digits.")
    for name, weights, x in problems():
        lam = [mp.mpf(repr(w)) for w in weights]
        xm = mp.mpf(repr(x))
        a = imhof(lam, xm)
        b = laplace(lam, xm)
        print(f"{name} {x!r} {mp.nstr(a, 25)} {mp.nstr(abs(a - b), 3)} "
              + " ".join(repr(w) for w in weights), flush=True)


if __name__ == "__main__":
    main()
