#!/usr/bin/env python3
"""Writes the reference values of our fixed-point arithmetic (10 fractional bits, 32-bit raw
values) from Python integers and IEEE doubles, independent of the C++ code.

  python3 tools/fixed_golden.py            checks that lumen/Spl/testdata/fixed_golden.txt is current
  python3 tools/fixed_golden.py --write    regenerates it

Edge pairs are written in full; the random pairs (from the generator below, which the test
repeats) as a count and an FNV-1a 64 hash of the results, an error hashed as its own mark.
"""
import os
import struct
import sys

INT_MIN = -(1 << 31)
EDGES = [0, 1, -1, 1024, -1024, 1 << 21, -(1 << 21), 1 << 22, INT_MIN, (1 << 31) - 1]
RANDOM_COUNT = 100000
MASK64 = (1 << 64) - 1


def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def to_int32(q):
    """Truncated toward zero; NaN or beyond int32 is INT_MIN."""
    if not (q > -2147483649.0 and q < 2147483648.0):
        return INT_MIN
    return int(q)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


class Error(Exception):
    pass


def divide_to_fixed_checked(a, b):
    if b == 0:
        raise Error
    return to_int32(float(a) / float(b) * 1024.0)


def divide_truncated(q, n):
    if n == 0:
        raise Error
    return wrap(trunc_div(q, n))


def divide_int_by_length(a, b):
    d = float(b) / 1024.0
    if d == 0.0:
        raise Error
    return to_int32(float(a) / d * 1024.0)


FUNCTIONS = [
    ("MultiplyFixed", lambda a, b: wrap((a * b) >> 10)),
    ("DivideToFixedChecked", divide_to_fixed_checked),
    ("DivideFixed", lambda a, b: divide_truncated(wrap(a << 10), b)),
    ("DivideIntByFixed", lambda a, b: divide_to_fixed_checked(wrap(a << 10), b)),
    ("DivideFixedByIntChecked", lambda a, b: divide_to_fixed_checked(a, wrap(b << 10))),
    ("DivideAnglesToFixed", lambda a, b: divide_to_fixed_checked(wrap(a << 10), wrap(b << 10))),
    ("DivideIntByLength", divide_int_by_length),
    ("IntToFixed", lambda a, b: wrap(a << 10)),
    ("RoundFixed", lambda a, b: wrap(a + 512) >> 10),
    ("DivideFixedByInt", divide_truncated),
]


def random_pairs():
    """A 64-bit LCG; each value is the high word shifted right by a random 0..31 bits."""
    x = 0x5EED
    def value():
        nonlocal x
        x = (x * 6364136223846793005 + 1442695040888963407) & MASK64
        return wrap(x >> 32) >> ((x >> 8) & 31)
    for _ in range(RANDOM_COUNT):
        a = value()
        b = value()
        yield a, b


def fnv(h, data):
    for byte in data:
        h = ((h ^ byte) * 0x100000001B3) & MASK64
    return h


def result(f, a, b):
    try:
        return f(a, b)
    except Error:
        return None


def lines():
    out = ["# name a b value (E: the zero-divisor error); random name count fnv1a64"]
    for name, f in FUNCTIONS:
        for a in EDGES:
            for b in EDGES:
                r = result(f, a, b)
                out.append("edge %s %d %d %s" % (name, a, b, "E" if r is None else r))
    pairs = list(random_pairs())
    for name, f in FUNCTIONS:
        h = 0xCBF29CE484222325
        for a, b in pairs:
            r = result(f, a, b)
            h = fnv(h, b"\x01") if r is None else fnv(h, b"\x00" + struct.pack("<i", r))
        out.append("random %s %d %016x" % (name, len(pairs), h))
    return "\n".join(out) + "\n"


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lumen", "Spl", "testdata",
                        "fixed_golden.txt")
    text = lines()
    if "--write" in sys.argv[1:]:
        with open(path, "w") as f:
            f.write(text)
        return 0
    with open(path) as f:
        if f.read() != text:
            print("fixed_golden.txt is not current: run with --write", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
