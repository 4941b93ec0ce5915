#!/usr/bin/python3
"""Writes the fuzzer's seed corpus: one small input for each class, shape and kind of value
in each position, in the encoding fuzz_mexfunction.cpp describes. Run it from anywhere after
changing the encoding or the seeds; it replaces the files in corpus/ beside it.

    tests/fuzz/make_corpus.py
"""
import math
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

CLASSES = ["double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32",
           "int64", "uint64", "logical", "char"]
BYTES = {"double": 8, "single": 4, "int8": 1, "uint8": 1, "int16": 2, "uint16": 2,
         "int32": 4, "uint32": 4, "int64": 8, "uint64": 8, "logical": 1, "char": 2}
COMPLEX, SPARSE, UNBACKED = 0x10, 0x20, 0x40


def raw(value):
    """A double as the tag 0xC0 and its eight bytes, exactly."""
    return bytes([0xC0]) + struct.pack("<d", value)


def array(dims=(1, 1), values=None, cls="double", imag=None, sparse=False, unbacked=False):
    """One input: kind, shape, dimensions, then the elements (real part, then imaginary)."""
    dims = list(dims)
    if not 1 <= len(dims) <= 4 or not 0 <= dims[0] <= 255 or any(not 0 <= d <= 3 for d in dims[1:]):
        raise ValueError(f"dimensions {dims} cannot be encoded")
    kind = CLASSES.index(cls)
    kind |= COMPLEX if imag is not None else 0
    kind |= SPARSE if sparse else 0
    kind |= UNBACKED if unbacked else 0
    out = bytes([kind, len(dims) - 1]) + bytes(dims)
    if unbacked:
        return out
    count = math.prod(dims)
    if cls == "double":
        values = values if values is not None else [0.0] * count
        if len(values) != count:
            raise ValueError(f"{len(values)} values for dimensions {dims}")
        out += b"".join(raw(v) for v in values)
        if imag is not None:
            out += b"".join(raw(v) for v in imag)
    else:
        # Element bytes of the class: the values 1, 2, 3 ... as little-endian integers.
        size = BYTES[cls]
        parts = 2 if imag is not None else 1
        out += b"".join((i % 250 + 1).to_bytes(size, "little") for i in range(count * parts))
    return out


def scalar(value):
    return array((1, 1), [value])


def call(inputs, nlhs=1):
    return bytes([len(inputs), nlhs]) + b"".join(inputs)


def typical():
    return [scalar(3.84), scalar(1.0), scalar(0.1), scalar(499.0)]


def replaced(position, value, inputs=typical):
    """The inputs that the function inputs makes, with value at position (from 1)."""
    inputs = inputs()
    inputs[position - 1] = value
    return inputs


def seeds():
    inf, nan = math.inf, math.nan
    yield "typical", call(typical())
    yield "laplace", call([scalar(1.0), array((4, 1), [1.0, 1.0, -1.0, -1.0]), scalar(0.1),
                           scalar(499.0)])
    yield "no-output", call(typical(), nlhs=0)
    yield "two-outputs", call(typical(), nlhs=2)
    for count in range(4):
        yield f"nargin-{count}", call(typical()[:count])
    yield "inputs-5", call(typical() + [array((1, 3), cls="char")])
    yield "inputs-7", call(typical() + [array((2, 2), [0.0, 1.0, 0.0, 0.0], sparse=True),
                                        array((1, 1), cls="int32"), array((0, 0))])

    names = ["x", "lambda", "h", "N"]
    for position, name in enumerate(names, start=1):
        for cls in CLASSES[1:]:
            yield f"class-{cls}-{name}", call(replaced(position, array((1, 1), cls=cls)))
        yield f"sparse-{name}", call(replaced(position, array((1, 1), [1.0], sparse=True)))
        yield f"sparse-empty-{name}", call(replaced(position, array((0, 0), [], sparse=True)))
        yield f"complex-{name}", call(replaced(position, array((1, 1), [1.0], imag=[2.0])))
        yield f"complex-int16-{name}", call(replaced(position, array((1, 1), cls="int16", imag=[0])))
        for dims in [(0, 0), (1, 0), (0, 1), (2, 0, 3), (0, 3, 3)]:
            shape = "x".join(map(str, dims))
            yield f"empty-{shape}-{name}", call(replaced(position, array(dims, [])))
    yield "empty-3x0-lambda", call(replaced(2, array((3, 0), [])))

    yield "lambda-row", call(replaced(2, array((1, 3), [2.0, 5.0, 7.0])))
    yield "lambda-matrix", call(replaced(2, array((3, 2), [1.0, 2.0, 3.0, 4.0, 5.0, 6.0])))
    yield "lambda-3d", call(replaced(2, array((2, 2, 2), [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0])))
    yield "lambda-4d", call(replaced(2, array((2, 1, 2, 3), [0.5 * i for i in range(12)])))
    yield "lambda-1d", call(replaced(2, array((3,), [1.0, -2.0, 3.0])))
    yield "lambda-255", call(replaced(2, array((255, 1), [math.sin(i) for i in range(255)])))
    yield "lambda-overflow", call(replaced(2, array((40, 1), [1e10] * 40)))
    yield "lambda-complex-matrix", call(replaced(2, array((2, 2), [1.0, 3.0, 5.0, 7.0],
                                                          imag=[1.0, 1.0, 1.0, 1.0])))
    yield "x-matrix", call(replaced(1, array((2, 2), [-1.5, 9.0, 9.0, 9.0])))
    yield "h-column", call(replaced(3, array((2, 1), [0.1, 5.0])))
    yield "N-3d", call(replaced(4, array((1, 1, 2), [4.0, 1000.0])))

    for index in range(6):
        for columns in (1, 2):
            yield f"lambda-unbacked-{index}-by-{columns}", call(
                replaced(2, array((index, columns), unbacked=True)))

    specials = {
        "0": 0.0, "-0": -0.0, "inf": inf, "-inf": -inf, "nan": nan,
        "subnormal": 5e-324, "-subnormal": -5e-324, "1e308": 1e308, "-1e308": -1e308,
        "max": 1.7976931348623157e308,
    }
    for position, name in [(1, "x"), (2, "lambda"), (3, "h")]:
        for label, value in specials.items():
            yield f"value-{name}-{label}", call(replaced(position, scalar(value)))
    node_values = dict(specials)
    node_values.update({
        "2^31-1": 2147483647.0, "2^31": 2147483648.0, "2^31+1": 2147483649.0,
        "2^31-2": 2147483646.0, "2^31-1.5": 2147483646.5, "-2^31": -2147483648.0,
        "-2^31-1": -2147483649.0, "-2^31-0.5": -2147483648.5,
        "0.5": 0.5, "-0.5": -0.5, "2.5": 2.5, "2.49": 2.49,
        "below-half": 0.49999999999999994, "-below-half": -0.49999999999999994,
        "2^52+1": 4503599627370497.0,
    })
    for label, value in node_values.items():
        yield f"value-N-{label}", call(replaced(4, scalar(value)))


def write(corpus, named_seeds):
    """Replaces the files of the folder corpus with the seeds, one file each by its name."""
    if os.path.isdir(corpus):
        shutil.rmtree(corpus)
    os.makedirs(corpus)
    names = set()
    for name, data in named_seeds:
        if name in names:
            raise ValueError(f"seed {name} twice")
        names.add(name)
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
    print(f"{len(names)} seeds in {corpus}")


def main():
    write(CORPUS, seeds())


if __name__ == "__main__":
    main()
