#!/usr/bin/python3
"""Reference values of P(Q <= x) for the accuracy guide, independent of the midpoint sum.

Q = sum_j lambda_j Z_j^2 with Z_j independent standard normal variables. Each problem is
evaluated by two unrelated integrals, each in high precision:

  A. Imhof's integral itself, by oscillatory quadrature (mpmath.quadosc) on [0, inf):
       P(Q <= x) = 1/2 - (1/pi) Int_0^inf sin(theta(v)) / (v rho(v)) dv,
       theta(v)  = 1/2 sum_j atan(lambda_j v) - x v / 2,
       rho(v)    = prod_j (1 + lambda_j^2 v^2)^(1/4).
     The integrand oscillates with angular frequency x/2 for large v.

  B. Laplace inversion of the moment generating function M(s) = prod_j (1 - 2 s lambda_j)^(-1/2)
     along the vertical line Re s = c, 0 < c < 1 / (2 max(lambda_j, 0)):
       P(Q > x) = (1/pi) Int_0^inf Re[ M(c + iy) exp(-(c + iy) x) / (c + iy) ] dy.
     On that line every factor 1 - 2 s lambda_j has positive real part, so the principal
     square root is continuous and M is evaluated without branch bookkeeping.

Method A is run at two working precisions. The reference written out is A at the higher
one; the file records how far the three evaluations lie apart. For the first problem the
exact chi-square value, erf(sqrt(x/2)), is the reference, and A and B are checked against it.

Run with Debian's Python, where python3-mpmath is installed:
    /usr/bin/python3 docs/accuracy/references.py > docs/accuracy/references.txt
"""

import mpmath as mp

PROBLEMS = [
    ("chi2_1", ["1"], "3.84"),
    ("ten", ["0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"], "5.5"),
    ("mixed", ["1", "-0.6", "0.3", "2"], "0.5"),
]


def imhof(weights, x, dps):
    """Method A at dps decimal digits."""
    with mp.workdps(dps):
        lam = [mp.mpf(w) for w in weights]
        x = mp.mpf(x)

        def integrand(v):
            if v == 0:  # the limit v -> 0 of sin(theta) / (v rho)
                return (mp.fsum(lam) - x) / 2
            theta = mp.fsum(mp.atan(l * v) for l in lam) / 2 - x * v / 2
            rho = mp.fprod((1 + (l * v) ** 2) for l in lam) ** mp.mpf(0.25)
            return mp.sin(theta) / (v * rho)

        integral = mp.quadosc(integrand, [0, mp.inf], omega=x / 2)
        return mp.mpf(0.5) - integral / mp.pi


def laplace(weights, x, dps):
    """Method B at dps decimal digits."""
    with mp.workdps(dps):
        lam = [mp.mpf(w) for w in weights]
        x = mp.mpf(x)
        largest = max([l for l in lam if l > 0], default=mp.mpf(1))
        c = 1 / (4 * largest)

        def integrand(y):
            s = mp.mpc(c, y)
            mgf = mp.fprod(1 / mp.sqrt(1 - 2 * s * l) for l in lam)
            return mp.re(mgf * mp.exp(-s * x) / s)

        upper = mp.quadosc(integrand, [0, mp.inf], omega=x) / mp.pi
        return 1 - upper


def main():
    print("# P(Q <= x) for Q = sum_j lambda_j Z_j^2, written by docs/accuracy/references.py.")
    print("# name  x  reference  spread  weights...")
    print("# spread: the largest distance between the reference and the other evaluations")
    print("# (Imhof's integral at 30 and 50 digits, Laplace inversion at 30 digits, and for")
    print("# chi2_1 the exact erf(sqrt(x/2))).")
    for name, weights, x in PROBLEMS:
        a_low = imhof(weights, x, 30)
        a_high = imhof(weights, x, 50)
        b = laplace(weights, x, 30)
        values = [a_low, a_high, b]
        if name == "chi2_1":
            with mp.workdps(50):
                reference = mp.erf(mp.sqrt(mp.mpf(x) / 2))
        else:
            reference = a_high
        spread = max(abs(v - reference) for v in values)
        print(f"{name} {x} {mp.nstr(reference, 25)} {mp.nstr(spread, 3)} {' '.join(weights)}")


if __name__ == "__main__":
    main()
