#!/usr/bin/env python3
"""Every deliverable gives the same bits: a table of random calls of each function through
its native .mexa64 (stand-in host), its .mex in Octave, and its .mexw64 and .mexw32 under
Wine (stand-in host built for Windows). What each call gave, outputs to the last bit, the
error or the warning with its identifier and message, must be the same in every build.

  same_bits.py WORK MEX_BITS OCTAVE_CLI OCTAVE_MEX_DIR SCRIPT_DIR NAME=NATIVE_MEX...
               [--windows WINDOWS_BUILD...]

MEX_BITS is the native mex_bits, OCTAVE_MEX_DIR the folder of the Octave .mex files, each
NAME=NATIVE_MEX a function and its native library. Each WINDOWS_BUILD is a build tree of a
Windows preset, with bin/wine-run, bin/mex_bits.exe and each function's bin/NAME.mexw64 or
bin/NAME.mexw32. The calls (written to WORK/NAME-calls.txt, in the form mex_bits.cpp
describes) are:

- qfcdf: weight counts from 0 to 64 of both signs and sizes from 1e-2 to 1e2, x in the bulk
  of Q, in both tails and huge (up to 1e290, so that the sine's argument is huge too), h
  from 1e-3 to 1 and N from 0 to 3000;
- gchi2cdf: x of several shapes in the bulk, the tails and at special values; up to 40
  weights of either sign, k and lambda left out, [], scalars or one per weight, s and the
  offset; 'upper' and 'log' in any case, RelTol and AbsTol; one output, two, none or
  three; and a tenth of the calls with an input the function refuses, whose messages show
  values;
- qfcdfparams: [h, N, bound] for up to 2000 weights of either sign, x in the bulk and the
  tails, tol from 1e-16 to 1e-2.

Prints, for each function and build, the number of calls on which it agrees with the native
build; exits 1 on any difference, 77 (skipped) when a Windows build is missing.
"""
import argparse
import math
import os
import random
import struct
import subprocess
import sys


def hex_bits(value):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def doubles(values, dims=None):
    """A double array as a call writes it: dimensions (a column by default), then bits."""
    dims = dims if dims is not None else (len(values), 1)
    return "x".join(map(str, dims)) + ":" + ",".join(hex_bits(v) for v in values)


def scalar(value):
    return doubles([value], (1, 1))


def call(nlhs, inputs):
    return " ".join([str(nlhs)] + inputs)


def qfcdf_calls(count, seed):
    rng = random.Random(seed)
    calls = []
    for _ in range(count):
        m = rng.choice([0, 1, 1, 2, 3, 4, 5, 8, 16, 32, 64, rng.randint(0, 64)])
        weights = []
        for _ in range(m):
            if weights and rng.random() < 0.1:
                weights.append(weights[-1])  # repeated weights
            elif rng.random() < 0.03:
                weights.append(0.0)
            else:
                size = 10.0 ** rng.uniform(-2.0, 2.0)
                weights.append(size if rng.random() < 0.7 else -size)
        mean = sum(weights)
        spread = math.sqrt(2.0 * sum(w * w for w in weights)) or 1.0
        kind = rng.random()
        if kind < 0.5:
            x = mean + spread * rng.uniform(-2.0, 2.0)       # the bulk
        elif kind < 0.8:
            side = 1.0 if rng.random() < 0.5 else -1.0
            x = mean + side * spread * rng.uniform(4.0, 40.0)  # a tail
        else:
            side = 1.0 if rng.random() < 0.5 else -1.0
            x = side * 10.0 ** rng.uniform(15.0, 290.0)      # huge sine arguments
        h = 10.0 ** rng.uniform(-3.0, 0.0)
        N = rng.choice([0, 1, 10, 99, 499, 999, int(10.0 ** rng.uniform(0.0, 3.5))])
        calls.append(call(1, [scalar(x), doubles(weights), scalar(h), scalar(float(N))]))
    return calls


# Shapes of x without trailing singleton dimensions, which Octave drops.
X_SHAPES = [(1, 1), (1, 1), (1, 1), (1, 3), (4, 1), (2, 3), (1, 1, 4), (2, 2, 2), (0, 0),
            (1, 0), (0, 3)]
# Inputs gchi2cdf refuses, each with a value its message shows: a positional input (its
# position from 1 and its value), or options added at the end.
REFUSED_INPUTS = [(2, [1.0, math.inf]), (3, [-0.001]), (3, [0.0]), (4, [-123456.789]),
                  (5, [-1e-05]), (5, [1.0, 2.0]), (6, [math.nan]),
                  (3, [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0])]
REFUSED_OPTIONS = [["'lower'"], ["'RelTol'", scalar(1.5)], ["'AbsTol'", scalar(-1e-20)],
                   ["'RelTol'"], ["'log'", "'RelTol'", scalar(0.0)]]


def gchi2cdf_calls(count, seed, function="gchi2cdf"):
    """Calls of gchi2cdf, or of gchi2pdf (no 'upper') or gchi2inv (probabilities, or their
    logarithms with 'log', as the first input) on the same laws."""
    rng = random.Random(seed)

    def dof():
        return float(rng.randint(1, 5)) if rng.random() < 0.5 else 10.0 ** rng.uniform(-1, 1.5)

    def noncentrality():
        return 0.0 if rng.random() < 0.3 else 10.0 ** rng.uniform(-2, 1.5)

    calls = []
    for _ in range(count):
        m = rng.choice([0, 1, 1, 2, 3, 4, 6, 8, rng.randint(0, 40)])
        weights = []
        for _ in range(m):
            size = 10.0 ** rng.uniform(-2.0, 2.0)
            weights.append(0.0 if rng.random() < 0.03 else size if rng.random() < 0.7 else -size)
        # k, lambda, s and offset: left out (None), [], or values.
        k = rng.choice([None, [], [dof()], [dof() for _ in range(m)]])
        lam = rng.choice([None, [], [noncentrality()], [noncentrality() for _ in range(m)]])
        s = rng.choice([None, [], [0.0], [10.0 ** rng.uniform(-2, 1)]])
        offset = rng.choice([None, [], [rng.uniform(-10, 10)]])

        # x about where Q lies: its mean and spread, roughly.
        degrees = k if k else [1.0]
        mean = sum(w * degrees[min(i, len(degrees) - 1)] for i, w in enumerate(weights))
        spread = math.sqrt(2.0 * sum(w * w for w in weights) + (s[0] if s else 0.0) ** 2) or 1.0

        options = rng.sample(["upper", "log", "RelTol", "AbsTol"], rng.randint(0, 3))
        if function == "gchi2pdf" and "upper" in options:
            options.remove("upper")

        def point():
            if function == "gchi2inv":
                p = rng.choice([rng.random(), 10.0 ** rng.uniform(-300, 0), 0.0, 1.0, math.nan])
                return math.log(p) if "log" in options and p > 0.0 else p
            kind = rng.random()
            if kind < 0.55:
                return mean + spread * rng.uniform(-3.0, 3.0)
            if kind < 0.9:
                return mean + rng.choice([-1.0, 1.0]) * spread * rng.uniform(4.0, 60.0)
            return rng.choice([math.nan, math.inf, -math.inf, 0.0, -0.0, 2e300, -2e300])

        shape = rng.choice(X_SHAPES)
        positional = [doubles([point() for _ in range(math.prod(shape))], shape),
                      doubles(weights, rng.choice([(m, 1), (1, m)]))]
        for v in [k, lam, s, offset]:
            positional.append(None if v is None else doubles(v, (1, len(v))))
        refused = rng.random() < 0.1
        if refused and rng.random() < 0.6:
            where, value = rng.choice(REFUSED_INPUTS)
            positional[where - 1] = doubles(value, (1, len(value)))
        while positional[-1] is None:
            positional.pop()
        inputs = ["0x0:" if v is None else v for v in positional]

        for option in options:
            if option in ("upper", "log"):
                inputs.append("'%s'" % rng.choice([option, option.upper(), option.capitalize()]))
            elif option == "RelTol":
                inputs += ["'RelTol'", scalar(rng.choice([1e-300, 10.0 ** rng.uniform(-14, -2)]))]
            else:
                inputs += ["'AbsTol'", scalar(rng.choice([0.0, 10.0 ** rng.uniform(-300, -3)]))]
        if refused and len(positional) <= 6 and rng.random() < 0.5:
            inputs += rng.choice(REFUSED_OPTIONS)
        nlhs = rng.choices([0, 1, 2, 3], weights=[10, 40, 40, 3])[0]
        calls.append(call(nlhs, inputs))
    return calls


def qfcdfparams_calls(count, seed):
    """[h, N, bound] = qfcdfparams(x, lambda, tol): weight counts up to 2000 of either sign
    over six decades, repeated ones, zeros and weights too small to matter; x in the bulk
    and the tails; tol from 1e-16 to 1e-2 (so that some calls are refused as too small)."""
    rng = random.Random(seed)
    calls = []
    for _ in range(count):
        m = rng.choice([1, 1, 2, 3, 4, 5, 8, 10, 16, 32, 64, 200, 2000, rng.randint(1, 64)])
        weights = []
        for _ in range(m):
            if weights and rng.random() < 0.1:
                weights.append(weights[-1])
            elif rng.random() < 0.03:
                weights.append(0.0)
            elif rng.random() < 0.03:
                weights.append(1e-9)
            else:
                size = 10.0 ** rng.uniform(-3.0, 3.0)
                weights.append(size if rng.random() < 0.7 else -size)
        mean = sum(weights)
        spread = math.sqrt(2.0 * sum(w * w for w in weights)) or 1.0
        if rng.random() < 0.6:
            x = mean + spread * rng.uniform(-2.0, 2.0)
        else:
            side = 1.0 if rng.random() < 0.5 else -1.0
            x = mean + side * spread * rng.uniform(4.0, 20.0)
        tol = 10.0 ** rng.uniform(-16.0, -2.0)
        calls.append(call(3, [scalar(x), doubles(weights), scalar(tol)]))
    return calls


TABLES = {"qfcdf": lambda: qfcdf_calls(400, 10), "gchi2cdf": lambda: gchi2cdf_calls(300, 11),
          "qfcdfparams": lambda: qfcdfparams_calls(300, 12),
          "gchi2pdf": lambda: gchi2cdf_calls(200, 13, "gchi2pdf"),
          "gchi2inv": lambda: gchi2cdf_calls(100, 14, "gchi2inv")}


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                         result.stderr.strip()))
    return result.stdout


def lines(text):
    return [line.rstrip() for line in text.replace("\r", "").splitlines() if line.strip()]


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("mex_bits")
    parser.add_argument("octave")
    parser.add_argument("octave_dir")
    parser.add_argument("script_dir")
    parser.add_argument("functions", nargs="+", metavar="NAME=NATIVE_MEX")
    parser.add_argument("--windows", nargs="*", default=[])
    args = parser.parse_args(argv[1:])
    functions = dict(f.split("=", 1) for f in args.functions)
    for build in args.windows:
        for name in ("wine-run", "mex_bits.exe"):
            if not os.path.exists(os.path.join(build, "bin", name)):
                print("no %s in %s: build the Windows presets first (make test does)"
                      % (name, build))
                return 77

    missing = sorted(set(functions) - set(TABLES))
    if missing:
        print("no table of calls for %s in same_bits.py" % ", ".join(missing))
        return 1

    os.makedirs(args.work, exist_ok=True)
    calls, paths = {}, {}
    for name in functions:
        calls[name] = TABLES[name]()
        paths[name] = os.path.join(args.work, name + "-calls.txt")
        with open(paths[name], "w") as f:
            f.write("".join(c + "\n" for c in calls[name]))

    # results[name][build]: a line a call.
    results = {name: {"native": lines(run([args.mex_bits, mex, paths[name]]))}
               for name, mex in functions.items()}
    script = "addpath('%s');" % args.script_dir
    for name in functions:
        script += " octave_bits('%s', '%s', '%s', '%s');" % (
            args.octave_dir, name, paths[name], os.path.join(args.work, name + "-octave.txt"))
    run([args.octave, "--norc", "--quiet", "--no-history", "--no-window-system", "--eval", script])
    for name in functions:
        with open(os.path.join(args.work, name + "-octave.txt")) as f:
            results[name]["octave"] = lines(f.read())
    for build in args.windows:
        bin_dir = os.path.join(build, "bin")
        wine = os.path.join(bin_dir, "wine-run")
        run([wine, "--boot"])
        try:
            for name in functions:
                mex = [n for n in os.listdir(bin_dir) if n.startswith(name + ".mexw")][0]
                results[name][mex] = lines(run([wine, os.path.join(bin_dir, "mex_bits.exe"),
                                                os.path.join(bin_dir, mex), paths[name]]))
        finally:
            subprocess.run([wine, "--stop"])

    failed = False
    for name, builds in results.items():
        native = builds["native"]
        total = len(calls[name])
        failed = failed or len(native) != total
        for build, got in builds.items():
            if build == "native":
                continue
            same = sum(1 for a, b in zip(native, got) if a == b)
            print("%s %s: %d of %d calls identical to the native build" % (name, build, same, total))
            differing = [i for i, (a, b) in enumerate(zip(native, got)) if a != b]
            for i in differing[:5]:
                print("  call %d: %s\n    native: %s\n    %s: %s"
                      % (i + 1, calls[name][i][:300], native[i][:300], build, got[i][:300]))
            failed = failed or same != total or len(got) != total
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
