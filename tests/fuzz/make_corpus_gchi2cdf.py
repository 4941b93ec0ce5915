#!/usr/bin/python3
"""Writes the seed corpus of gchi2cdf's fuzzer: one small input for each class, shape and kind
of value in each position, each option valid and not, and the calls of gchi2cdf's help, in
the encoding fuzz_gchi2cdf.cpp and fuzz_inputs.h describe. Run it from anywhere after
changing the encoding or the seeds; it replaces the files in corpus_gchi2cdf/ beside it.

    tests/fuzz/make_corpus_gchi2cdf.py
"""
import math
import os

import make_corpus
from make_corpus import CLASSES, array, call, scalar, write

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus_gchi2cdf")

# The fuzzer's cap on the elements of one input (ELEMENT_CAP).
ELEMENT_CAP = 300
TEXT, TEXT_COLUMN = 0x80, 0x20
NAMES = ["x", "w", "k", "lambda", "s", "offset"]


def values(dims, values_=None, **kwargs):
    """An array of at most ELEMENT_CAP elements."""
    if math.prod(dims) > ELEMENT_CAP:
        raise ValueError(f"dimensions {dims} pass the element cap")
    return array(dims, values_, **kwargs)


def row(*items):
    """A row of at most three elements, the longest the encoding makes."""
    return values((1, len(items)), list(items))


def column(*items):
    return values((len(items), 1), list(items))


def none():
    return values((0, 0), [])


def text(characters, as_column=False):
    """A text: its characters one byte each (a str, or bytes for NUL and non-ASCII)."""
    data = characters.encode("ascii") if isinstance(characters, str) else characters
    if len(data) > 31:
        raise ValueError(f"{characters!r} is longer than a text can be")
    return bytes([TEXT | CLASSES.index("char"), len(data) | (TEXT_COLUMN if as_column else 0)]) + data


def typical():
    return [scalar(3.84), scalar(1.0)]


def full():
    """Every positional input: x, w, k, lambda, s and offset."""
    return [column(-3.0, 0.0, 2.0, 9.0), row(1.0, -2.0), column(1.0, 4.5), row(0.5, 2.0),
            scalar(0.5), scalar(-1.0)]


def replaced(position, value):
    return make_corpus.replaced(position, value, full)


def seeds():
    inf, nan = math.inf, math.nan
    yield "typical", call(typical())
    for nlhs in (0, 2, 3):
        yield f"outputs-{nlhs}", call(typical(), nlhs=nlhs)
    for count in range(2):
        yield f"nargin-{count}", call(typical()[:count])
    yield "full", call(full(), nlhs=2)

    # The examples of gchi2cdf's help.
    yield "help-upper", call([scalar(400.0), row(6.0, 3.0, 1.0), text("upper")])
    yield "help-noncentral", call([scalar(10.0), row(1.0, 2.0), row(1.0, 4.0), row(1.0, 1.0)])
    yield "help-normal", call([scalar(2.0), scalar(1.0), scalar(1.0), scalar(0.0), scalar(3.0)])
    yield "help-err", call([column(0.0, 5.0, 10.0, 15.0, 20.0), row(6.0, 3.0, 1.0)], nlhs=2)
    yield "help-log", call([scalar(3000.0), scalar(1.0), text("upper"), text("log")])

    # Options, valid and not, in any case and order, after [] defaults too.
    for name in ["upper", "UPPER", "Log", "LOG"]:
        yield f"option-{name}", call(typical() + [text(name)])
    yield "option-column", call(typical() + [text("upper", as_column=True)])
    yield "option-after-defaults", call(full()[:2] + [none()] * 4 + [text("Upper")])
    yield "options-twelve", call(full()[:2] + [none()] * 4 +
                                 [text("upper"), text("log"), text("RelTol"), scalar(1e-8),
                                  text("AbsTol"), scalar(1e-10)], nlhs=2)
    yield "tolerances", call(typical() + [text("abstol"), scalar(1e-9), text("RELTOL"),
                                          scalar(1e-6)])
    yield "tolerance-unmet", call([row(1.0, 2e300, 3.0), scalar(1.0), text("RelTol"),
                                   scalar(1e-300)])
    yield "tolerance-unmet-err", call([row(1.0, 2e300, 3.0), scalar(1.0), text("RelTol"),
                                       scalar(1e-300)], nlhs=2)
    for label, value in [("0", 0.0), ("1", 1.0), ("-0", -0.0), ("nan", nan), ("-1e-3", -1e-3),
                         ("below-1", 0.9999999999999999)]:
        yield f"reltol-{label}", call(typical() + [text("RelTol"), scalar(value)])
    yield "reltol-vector", call(typical() + [text("RelTol"), row(1e-6, 1e-6)])
    yield "reltol-empty", call(typical() + [text("RelTol"), none()])
    yield "reltol-int8", call(typical() + [text("RelTol"), array((1, 1), cls="int8")])
    yield "reltol-complex", call(typical() + [text("RelTol"), array((1, 1), [1e-6], imag=[0.0])])
    yield "reltol-text", call(typical() + [text("RelTol"), text("upper")])
    yield "reltol-last", call(typical() + [text("RelTol")])
    yield "tolerances-both-0", call(typical() + [text("RelTol"), scalar(0.0), text("AbsTol"),
                                                 scalar(0.0)])
    yield "log-reltol-0", call(typical() + [text("log"), text("RelTol"), scalar(0.0),
                                            text("AbsTol"), scalar(1e-3)])
    # Found by the fuzzer: a goal left to a subnormal AbsTol (RelTol 0), which ran without end.
    yield "reltol-0-abstol-subnormal", call([scalar(3.84), scalar(1.0000152587890625),
                                             text("RelTol"), scalar(0.0), text("AbsTol"),
                                             scalar(5.059e-320)])
    # Parameters at the ends of their ranges, found by the fuzzer: a non-centrality of the
    # largest double (refused), weights 330 decades apart (the smaller one 0 in the scale),
    # and a point 10^323 times the weight (c y beyond the largest double).
    yield "lambda-largest", call(full()[:3] + [scalar(1.7976931348623157e308)] + full()[4:])
    yield "weights-330-decades", call([scalar(3.84e300), column(1e300, 1e-30)], nlhs=2)
    yield "weight-subnormal", call([scalar(30.0), scalar(3.1e-322)])
    for label, word in [("unknown", "lower"), ("empty", ""), ("prefix", "up"),
                        ("longer", "upperx"), ("15", "abcdefghijklmno"),
                        ("16", "abcdefghijklmnop"), ("long", "a text longer than any name"),
                        ("nul", b"log\x00"), ("nul-inside", b"up\x00per"),
                        ("not-ascii", b"upp\xe9r"), ("percent", "%s%d%n")]:
        yield f"option-{label}", call(typical() + [text(word)])
    yield "option-number", call(typical() + [text("upper"), scalar(2.0)])
    yield "option-seventh", call(full() + [scalar(1.0)])
    yield "option-char-raw", call(typical() + [array((1, 3), cls="char")])

    # Every class, shape and empty form in each position.
    for position, name in enumerate(NAMES, start=1):
        for cls in CLASSES[1:]:
            yield f"class-{cls}-{name}", call(replaced(position, array((1, 1), cls=cls)))
        yield f"text-{name}", call(replaced(position, text("upper")))
        yield f"sparse-{name}", call(replaced(position, array((1, 1), [1.0], sparse=True)))
        yield f"sparse-empty-{name}", call(replaced(position, array((0, 0), [], sparse=True)))
        yield f"complex-{name}", call(replaced(position, array((1, 1), [1.0], imag=[2.0])))
        for dims in [(0, 0), (1, 0), (0, 3), (2, 0, 3)]:
            shape = "x".join(map(str, dims))
            yield f"empty-{shape}-{name}", call(replaced(position, values(dims, [])))
        yield f"matrix-{name}", call(replaced(position, values((2, 2), [1.0, 2.0, 3.0, 4.0])))
        yield f"3d-{name}", call(replaced(position, values((1, 1, 2), [1.0, 2.0])))
        if position > 1:
            for columns in (1, 2):
                yield f"unbacked-{name}-by-{columns}", call(
                    replaced(position, array((position, columns), unbacked=True)))
    yield "unbacked-reltol", call(typical() + [text("RelTol"), array((1, 1), unbacked=True)])

    # Shapes of x and of the weights, and lengths of k and lambda.
    yield "x-300", call([values((100, 3), [i / 10.0 for i in range(300)]), scalar(1.0)], nlhs=2)
    yield "x-3d", call([values((2, 3, 2), [float(i) for i in range(12)]), row(6.0, 3.0, 1.0)],
                       nlhs=2)
    yield "x-4d", call([values((1, 2, 1, 3), [0.5 * i for i in range(6)]), scalar(-1.0)])
    yield "x-empty-3d", call([values((0, 3, 2), []), scalar(1.0)], nlhs=2)
    yield "w-255", call([scalar(30.0), values((255, 1), [math.sin(i) for i in range(255)])])
    yield "w-none", call([row(-1.0, 0.0, 1.0), none(), none(), none(), scalar(0.0),
                          scalar(0.5)], nlhs=2)
    yield "w-none-k-2", call([scalar(1.0), none(), row(1.0, 2.0)])
    yield "w-zero", call([scalar(1.0), row(0.0, 1.0, 0.0)])
    yield "k-length", call([scalar(1.0), row(1.0, 2.0), row(1.0, 2.0, 3.0)])
    yield "lambda-length", call([scalar(1.0), row(1.0, 2.0), none(), row(1.0, 2.0, 3.0)])
    yield "k-lambda-scalars", call([scalar(20.0), row(6.0, 3.0, 1.0), scalar(2.0), scalar(1.5)])
    yield "s-only", call([scalar(1.0), none(), none(), none(), scalar(2.0)])

    # Edge values (zeros, infinities, NaN, a subnormal, the largest) in each position.
    edge_values = {
        "0": 0.0, "-0": -0.0, "inf": inf, "-inf": -inf, "nan": nan, "negative": -2.5,
        "subnormal": 5e-324, "1e308": 1e308, "-1e308": -1e308, "max": 1.7976931348623157e308,
    }
    for position, name in enumerate(NAMES, start=1):
        for label, value in edge_values.items():
            yield f"value-{name}-{label}", call(replaced(position, scalar(value)))
    yield "x-edge-values", call([column(*edge_values.values()), row(1.0, -1.0)], nlhs=2)


def main():
    write(CORPUS, seeds())


if __name__ == "__main__":
    main()
