#!/usr/bin/python3
"""Writes the seed corpus of fuzz_qfcdfparams: small calls of qfcdfparams, one for each class,
shape and kind of value in each position and each of its refusals, in the encoding of
fuzz_inputs.h. Run it from anywhere after changing the encoding or the seeds; it replaces
the files in corpus_qfcdfparams/ beside it.

    tests/fuzz/make_corpus_qfcdfparams.py
"""
import math
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus_qfcdfparams")

CLASSES = ["double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32",
           "int64", "uint64", "logical", "char"]
BYTES = {"double": 8, "single": 4, "int8": 1, "uint8": 1, "int16": 2, "uint16": 2,
         "int32": 4, "uint32": 4, "int64": 8, "uint64": 8, "logical": 1, "char": 2}
COMPLEX, SPARSE, UNBACKED, TEXT = 0x10, 0x20, 0x40, 0x80


def raw(value):
    """A double as the tag 0xC0 and its eight bytes, exactly."""
    return bytes([0xC0]) + struct.pack("<d", value)


def array(dims=(1, 1), values=None, cls="double", imag=None, sparse=False, unbacked=False):
    """One input: kind, shape, dimensions, then the elements (real part, then imaginary)."""
    dims = list(dims)
    kind = CLASSES.index(cls)
    kind |= COMPLEX if imag is not None else 0
    kind |= SPARSE if sparse else 0
    kind |= UNBACKED if unbacked else 0
    out = bytes([kind, len(dims) - 1]) + bytes(dims)
    if unbacked:
        return out
    count = math.prod(dims)
    if cls == "double":
        values = values if values is not None else [1.0] * count
        out += b"".join(raw(v) for v in values)
        if imag is not None:
            out += b"".join(raw(v) for v in imag)
    else:
        out += bytes(count * BYTES[cls] * (2 if imag is not None else 1))
    return out


def text(characters):
    return bytes([TEXT, len(characters)]) + characters.encode("ascii")


def call(nlhs, *inputs):
    return bytes([len(inputs), nlhs]) + b"".join(inputs)


def scalar(value):
    return array((1, 1), [value])


def column(values):
    return array((len(values), 1), values)


def main():
    seeds = {
        "typical": call(3, scalar(3.84), scalar(1.0), scalar(1e-6)),
        "no-output": call(0, scalar(3.84), scalar(1.0), scalar(1e-6)),
        "one-output": call(1, scalar(3.84), scalar(1.0), scalar(1e-6)),
        "four-outputs": call(4, scalar(3.84), scalar(1.0), scalar(1e-6)),
        "two-inputs": call(1, scalar(3.84), scalar(1.0)),
        "five-inputs": call(3, scalar(3.84), scalar(1.0), scalar(1e-6), text("x"), scalar(0.0)),
        "ten-weights": call(3, scalar(5.5), column([i / 10 for i in range(1, 11)]), scalar(1e-9)),
        "mixed": call(3, scalar(0.5), column([1.0, -0.6, 0.3, 2.0]), scalar(1e-6)),
        "row": call(3, scalar(3.84), array((1, 3), [1.0, 2.0, 3.0]), scalar(1e-6)),
        "1x1x3": call(3, scalar(3.84), array((1, 1, 3), [1.0, 2.0, 3.0]), scalar(1e-6)),
        "first-column": call(3, scalar(0.5), array((2, 2), [1.0, 2.0, 3.0, 4.0]), scalar(1e-6)),
        "complex": call(3, array((1, 1), [0.5], imag=[2.0]), column([1.0, 2.0]), scalar(1e-6)),
        "zeros": call(3, scalar(1.0), column([0.0, 0.0]), scalar(1e-6)),
        "below-floor": call(3, scalar(5.5), column([i / 10 for i in range(1, 11)]), scalar(1e-15)),
        "too-many-nodes": call(3, scalar(0.0), scalar(1.0), scalar(1e-6)),
        "tol-zero": call(3, scalar(3.84), scalar(1.0), scalar(0.0)),
        "tol-nan": call(3, scalar(3.84), scalar(1.0), scalar(float("nan"))),
        "x-inf": call(3, scalar(float("inf")), scalar(1.0), scalar(1e-6)),
        "weight-nan": call(3, scalar(3.84), column([1.0, float("nan")]), scalar(1e-6)),
        "unbacked": call(3, scalar(3.84), array((0, 1), unbacked=True), scalar(1e-6)),
        "sparse": call(3, scalar(3.84), array((1, 1), [1.0], sparse=True), scalar(1e-6)),
        "empty-x": call(3, array((0, 0), []), scalar(1.0), scalar(1e-6)),
        "empty-weights": call(3, scalar(3.84), array((0, 1), []), scalar(1e-6)),
        "huge-weights": call(3, scalar(1e300), column([1e300, -1e299]), scalar(1e-6)),
        "tiny-weights": call(3, scalar(1e-300), column([1e-300, 4.9e-324]), scalar(1e-6)),
        "many-weights": call(3, scalar(200.0), array((200, 1), [1.0] * 200), scalar(1e-9)),
    }
    for position in range(3):
        for cls in CLASSES[1:]:
            inputs = [scalar(3.84), scalar(1.0), scalar(1e-6)]
            inputs[position] = text("1") if cls == "char" else array((1, 1), cls=cls)
            seeds["class-%s-%d" % (cls, position + 1)] = call(3, *inputs)
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    for name, seed in sorted(seeds.items()):
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(seed)
    print("%d seeds in %s" % (len(seeds), CORPUS))


if __name__ == "__main__":
    main()
