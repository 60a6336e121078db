#!/usr/bin/env python3
"""Reads a standard patterns file (.spt) with nothing but struct and prints its contents, one
line each: the version, the table set, the program assembly's modules (name, runnable flag,
function count), the assembly's hash (FNV-1a 32 of its bytes, which a pattern-set file names),
the flags, and when bit 0 of the flags is set the table set's identifier and
every pattern, differential code and listed module. Exits 1 with the broken rule on stderr."""
import struct
import sys


class Bad(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.b, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.b):
            raise Bad('past the end at %d' % self.at)
        out = self.b[self.at:self.at + n]
        self.at += n
        return out

    def int(self, fmt):
        return struct.unpack('<' + fmt, self.take(struct.calcsize(fmt)))[0]

    def small(self):
        first = self.int('B')
        return self.int('i') if first == 0xFF else first

    def count(self):
        n = self.small()
        if n < 0:
            raise Bad('negative count')
        return n

    def text(self):
        return self.take(2 * self.count()).decode('utf-16-le')


def read(data):
    r, lines = Reader(data), []
    if r.take(4) != b'SVSP':
        raise Bad('magic')
    lines.append('version %d' % r.small())
    r.take(r.count())  # the banner
    lines.append('table set %d' % r.int('B'))
    start = r.at
    if r.take(4) != b'LSPA' or r.int('I') != 1:
        raise Bad('assembly header')
    for _ in range(r.count()):
        name, runnable = r.text(), r.int('B')
        r.text()  # the source
        functions = r.count()
        for _ in range(functions):
            r.text()
            r.int('B')
            r.take(r.int('B'))
            r.take(r.count())
            r.take(12 * r.count())
        lines.append('module %s %d %d' % (name, runnable, functions))
    h = 2166136261
    for byte in data[start:r.at]:
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    lines.append('hash %08x' % h)
    flags = r.int('I')
    lines.append('flags %d' % flags)
    if flags & 1:
        lines.append('identifier %08x' % r.int('I'))
        for _ in range(r.int('i')):
            g, v, e, m = struct.unpack('<hhBi', r.take(9))
            lines.append('pattern %d %d %d %d' % (g, v, e, m))
        for _ in range(r.int('i')):
            lines.append('code %d %d %d %d %d' % struct.unpack('<hhhhi', r.take(12)))
        for _ in range(r.int('i')):
            lines.append('list %d' % r.int('i'))
    if r.at != len(data):
        raise Bad('%d bytes after the end' % (len(data) - r.at))
    return lines


if __name__ == '__main__':
    try:
        with open(sys.argv[1], 'rb') as f:
            print('\n'.join(read(f.read())))
    except Bad as e:
        print(e, file=sys.stderr)
        sys.exit(1)
