#!/usr/bin/python3
"""Densities by a centred difference of the distribution function, for the tests of gchi2pdf
(pdf_difference.txt): the random problems of references/general.py at the points of
references/general-1000.txt, the first COUNT (default 60) whose law has no more than 64 terms.

P(Q > x) (or P(Q <= x): the file's tail) comes from general.py's inversion integral, at its
54 digits (the trapezoidal sums agree to 1e-44), at x + j h, j = -2, -1, 1, 2, and

    f(x) = +-(P(x - 2h) - 8 P(x - h) + 8 P(x + h) - P(x + 2h)) / (12 h),   h = 10^-8 / sqrt(K''(z0))

(the sign that of the tail's slope), whose truncation error h^4 |f^(5)| / 30 is of the order
of 10^-32 f where the law is smooth on the scale of its width 1/sqrt(K''(z0)) at the point,
and the difference keeps 44 - 8 = 36 digits of P's. The file's own density, general.py's
integral without 1/z, is an independent computation of the same number; digits says how far
the two agree (the line is kept at 25 or more).

Columns: index x_bits x logf f digits
    cd tests/gchi2/references && /usr/bin/python3 ../pdf_difference.py > ../pdf_difference.txt
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "references"))
import general  # noqa: E402
import gmpy2  # noqa: E402
from gmpy2 import mpfr  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=60)
    parser.add_argument("--references", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "references", "general-1000.txt"))
    args = parser.parse_args()
    general.setup()
    print("# Densities by a centred difference of general.py's distribution function, written by")
    print("# pdf_difference.py (which says how). index x_bits x logf f digits")
    kept = 0
    with open(args.references) as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            index, tail, x_bits, x = int(fields[0]), fields[1], fields[2], float(fields[3])
            f_integral = mpfr(fields[8])
            params, _ = general.problem(general.SEED, index)
            if len(params[0]) > 64:
                continue
            law = general.Law(*params)
            z0 = general.saddle(law, mpfr(x))
            h = mpfr("1e-8") / gmpy2.sqrt(law.real(z0)[2])
            try:
                P = [general.references(law, mpfr(x) + j * h)[3] for j in (-2, -1, 1, 2)]
            except general.Failed:
                continue
            slope = -1 if tail == "upper" else 1
            f = slope * (P[0] - 8 * P[1] + 8 * P[2] - P[3]) / (12 * h)
            agree = abs(f / f_integral - 1)
            digits = 50.0 if agree == 0 else min(50.0, -float(gmpy2.log10(agree)))
            if digits < 25:
                print("  index %d: %.1f digits" % (index, digits), file=sys.stderr)
                continue
            print("%d %s %r %s %s %.1f" % (index, x_bits, x, general.fmt_log(gmpy2.log(f)),
                                          general.fmt(f), digits), flush=True)
            kept += 1
            if kept == args.count:
                break


if __name__ == "__main__":
    main()
