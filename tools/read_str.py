#!/usr/bin/env python3
"""Reads a structural pattern-set file (.str) with nothing but struct and prints its contents,
one line each: the version, the assembly hash, then per pattern its identifier pair, bias,
divisor, coefficients and default values (doubles printed with repr, "none" without them).
Exits 1 with the broken rule on stderr.

With --score FILE it instead reads lines "bias divisor c1,f1,d1 c2,f2,d2 ..." (d "-" for no
default) and prints for each the score of the differential formula: the features are fixed
point with 10 fractional bits, -2147483648 takes the default; the sum is divided by the
square root of the count, times 4, times 256 over the divisor, taken away from zero to the next
whole number and held within +-2147483646."""
import math
import struct
import sys

MAGIC = 0x745FD864
UNDEFINED = -2 ** 31


class Bad(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.b, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.b):
            raise Bad('past the end at %d' % self.at)
        out = self.b[self.at:self.at + n]
        self.at += n
        return out

    def int(self, fmt):
        return struct.unpack('<' + fmt, self.take(struct.calcsize(fmt)))[0]


def read(data):
    r, lines = Reader(data), []
    if r.int('I') != MAGIC:
        raise Bad('magic')
    lines.append('version %d' % r.int('H'))
    lines.append('hash %08x' % r.int('I'))
    count = r.int('i')
    if count < 0:
        raise Bad('negative pattern count')
    for _ in range(count):
        pair = struct.unpack('<hhhh', r.take(8))
        n = r.int('i')
        if n < 0:
            raise Bad('negative coefficient count')
        coefficients = struct.unpack('<%di' % n, r.take(4 * n))
        d = r.int('i')
        if d == -1:
            defaults = None
        elif d < 0:
            raise Bad('negative default count')
        else:
            defaults = struct.unpack('<%dd' % d, r.take(8 * d))
        bias, divisor = r.int('i'), r.int('i')
        lines.append('pattern %d %d %d %d bias %d divisor %d' % (pair + (bias, divisor)))
        lines.append('coefficients' + ''.join(' %d' % c for c in coefficients))
        lines.append('defaults' + (' none' if defaults is None else ''.join(' ' + repr(x) for x in defaults)))
    if r.at != len(data):
        raise Bad('%d bytes after the end' % (len(data) - r.at))
    return lines


def score(line):
    fields = line.split()
    bias, divisor = int(fields[0]), int(fields[1])
    terms = [f.split(',') for f in fields[2:]]
    if not terms:
        return 0x7FFFFFFF
    total = float(bias)
    for c, f, d in terms:
        c, f = int(c), int(f)
        total += c * float(d) if f == UNDEFINED else c * f * 0.0009765625
    r = total / math.sqrt(len(terms)) * 4.0
    x = r * 256.0 / divisor
    x = math.ceil(x) if r >= 0 else math.floor(x)
    return max(-2147483646, min(2147483646, x))


if __name__ == '__main__':
    try:
        if sys.argv[1] == '--score':
            with open(sys.argv[2]) as f:
                print('\n'.join(str(score(l)) for l in f if l.strip()))
        else:
            with open(sys.argv[1], 'rb') as f:
                print('\n'.join(read(f.read())))
    except Bad as e:
        print(e, file=sys.stderr)
        sys.exit(1)
