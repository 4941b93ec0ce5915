#!/usr/bin/env python3
"""qfcdfparams gives the same bits in every deliverable: one table of random calls through
the native qfcdfparams.mexa64 (stand-in host), qfcdfparams.mex in Octave, and
qfcdfparams.mexw64 and qfcdfparams.mexw32 under Wine (stand-in host built for Windows).

  same_bits.py WORK NATIVE_PARAMS_BITS NATIVE_MEX OCTAVE_CLI OCTAVE_MEX_DIR SCRIPT_DIR
               WINDOWS_BUILD...

Each WINDOWS_BUILD is a build tree of a Windows preset, with bin/wine-run,
bin/params_bits.exe and the deliverable bin/qfcdfparams.mexw64 or .mexw32. The calls
(written to WORK/cases.txt) mix weight counts from 1 to 2000 of both signs and sizes from
1e-3 to 1e3 (repeated ones, zeros and negligible ones among them), x in the bulk of Q and in
both tails, and tol from 1e-16 to 1e-2, so that refusals (below the floor, too many nodes)
are compared too. h, N and bound must have the same bits, and a refusal the same
identifier. Prints the number of calls on which each build agrees with the native one;
exits 1 on any difference, 77 (skipped) when a Windows build is missing.
"""
import math
import os
import random
import struct
import subprocess
import sys


def hex_bits(value):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def make_cases(count, seed):
    rng = random.Random(seed)
    cases = []
    for _ in range(count):
        m = rng.choice([1, 1, 2, 3, 4, 5, 8, 10, 16, 32, 64, 200, 2000, rng.randint(1, 64)])
        weights = []
        for _ in range(m):
            if weights and rng.random() < 0.1:
                weights.append(weights[-1])  # repeated weights
            elif rng.random() < 0.03:
                weights.append(0.0)
            elif rng.random() < 0.03:
                weights.append(1e-9)  # too small to matter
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
        cases.append((x, tol, weights))
    return cases


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                         result.stderr.strip()))
    return result.stdout


def answers(text):
    return [line.strip().lower() for line in text.replace("\r", "").splitlines() if line.strip()]


def main(argv):
    work, native_program, native_mex, octave, octave_dir, script_dir = argv[1:7]
    windows_builds = argv[7:]
    for build in windows_builds:
        for name in ("wine-run", "params_bits.exe"):
            if not os.path.exists(os.path.join(build, "bin", name)):
                print("no %s in %s: build the Windows presets first (make test does)"
                      % (name, build))
                return 77

    os.makedirs(work, exist_ok=True)
    cases_path = os.path.join(work, "cases.txt")
    cases = make_cases(300, 18)
    with open(cases_path, "w") as f:
        for x, tol, weights in cases:
            f.write(" ".join([hex_bits(x), hex_bits(tol)] + [hex_bits(w) for w in weights])
                    + "\n")

    results = {"native": answers(run([native_program, native_mex, cases_path]))}
    octave_out = os.path.join(work, "octave.txt")
    run([octave, "--norc", "--quiet", "--no-history", "--no-window-system", "--eval",
         "addpath('%s'); octave_params_bits('%s', '%s', '%s')"
         % (script_dir, octave_dir, cases_path, octave_out)])
    with open(octave_out) as f:
        results["octave"] = answers(f.read())
    for build in windows_builds:
        bin_dir = os.path.join(build, "bin")
        wine = os.path.join(bin_dir, "wine-run")
        mex = [n for n in os.listdir(bin_dir) if n.startswith("qfcdfparams.mexw")][0]
        run([wine, "--boot"])
        try:
            results[mex] = answers(run([wine, os.path.join(bin_dir, "params_bits.exe"),
                                        os.path.join(bin_dir, mex), cases_path]))
        finally:
            subprocess.run([wine, "--stop"])

    native = results["native"]
    refused = sum(1 for line in native if line.startswith("error"))
    print("%d calls, %d of them refused" % (len(native), refused))
    failed = len(native) != len(cases)
    for name, bits in results.items():
        if name == "native":
            continue
        same = sum(1 for a, b in zip(native, bits) if a == b)
        print("%s: %d of %d calls identical to the native build" % (name, same, len(cases)))
        differing = [i for i, (a, b) in enumerate(zip(native, bits)) if a != b]
        for i in differing[:5]:
            x, tol, weights = cases[i]
            print("  call %d (x %r, tol %r, %d weights): native %s, %s %s"
                  % (i + 1, x, tol, len(weights), native[i], name, bits[i]))
        failed = failed or same != len(cases) or len(bits) != len(cases)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
