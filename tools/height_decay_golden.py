#!/usr/bin/env python3
"""Writes reference cases of the line height histogram's thinning at a new line, computed with
exact fractions (Python's fractions module), independent of the C++ code.

  python3 tools/height_decay_golden.py            checks that the file is current
  python3 tools/height_decay_golden.py --write    regenerates it

Each line of lumen/Context/testdata/height_decay.txt is one case, fields separated by "|":
the recorded line (height, scale whole, numerator, denominator, flags), the new line (the same
five), the graphics type, the bins before, the bins after the new line starts.
"""
import math
import os
import random
import sys
from fractions import Fraction as Fr

PATH = os.path.join(os.path.dirname(__file__), "..", "lumen", "Context", "testdata", "height_decay.txt")
CASES = 300


def nearest(x):
    return math.floor(x + Fr(1, 2))


def densest(bins, start, end, best):
    if start >= end:
        return
    w, r = divmod(20 * start + 50, 100)
    s, b, e = 0, start, start
    while e < end:
        nx = min(b + max(w, 2), end)
        s += sum(bins[e:nx])
        e = nx
        if s > best[0]:
            best[:] = [s, b, e]
        s -= bins[b]
        b += 1
        r += 20
        if r > 100:
            w += 1
            r -= 100


def mean(bins, f, t):
    c = sum(bins[f:t])
    m = sum(h * bins[h] for h in range(f, t))
    return (m + c // 2) // c, c


def analyze(bins):
    n = len(bins)
    first = [0, 0, 0]
    if n > 1:
        densest(bins, 1, n, first)
    if first[0] == 0:
        return 0, 0, False
    m, c = mean(bins, first[1], first[2])
    second = [0, 0, 0]
    densest(bins, 1, first[1], second)
    densest(bins, first[2], n, second)
    if second[0] == 0:
        return c, m, False
    return c, m, first[0] - second[0] <= first[0] // 6


def ratio(graphics, flags):
    return Fr(175, 100) if graphics == 3 else Fr(135, 100) if flags & 0x40 else Fr(145, 100)


def start_line(bins, recorded, line, graphics):
    h_prev, scale_prev, flags_prev = recorded
    a, d, b, c, flags = line
    r = Fr(d * c + b, c)
    f = ratio(graphics, flags)
    if (flags_prev ^ flags) & 0x300:
        return []
    count, m, ambiguous = analyze(bins)
    if ambiguous or m <= 0:
        return list(bins)
    hh = h_prev
    dist = min(abs(hh - a), abs(hh - nearest(Fr(a) / f)))
    t = max(nearest(Fr(hh * 10, 100)), 1)
    x = max(dist - t, 0)
    w1 = max(1 - Fr(x) / (Fr(hh * 15, 100)), 0)
    if scale_prev.numerator == 0 or r.numerator == 0:
        rel = Fr(0)
    else:
        rel = abs(scale_prev - r) / r
    w2 = max(1 - max(rel - Fr(1, 10), 0) / Fr(1, 10), 0)
    n = min(count, 1500)
    target = max(nearest(n * w1 * w2), min(count, 50))
    out = [nearest(Fr(v * target, count)) for v in bins]
    while out and out[-1] == 0:
        out.pop()
    return out


def random_line(rng, height):
    c = rng.randint(1, 12)
    flags = rng.choice([0, 0, 0, 0x40, 0x100])
    return (height, rng.randint(0, 3), rng.randint(0, c), c, flags)


def cases():
    rng = random.Random(20261231)
    out = []
    for _ in range(CASES):
        h = rng.randint(8, 60)
        bins = [0] * (h * 2 + rng.randint(0, 10))
        x = rng.randint(5, max(5, h - 1))
        for _ in range(rng.randint(1, 12)):
            k = min(len(bins) - 1, max(1, x + rng.randint(-2, 2)))
            bins[k] += rng.choice([100, 200, 250, 500])
        if rng.random() < 0.4:
            k = rng.randint(1, len(bins) - 1)
            bins[k] += rng.choice([100, 500, 1000])
        while bins and bins[-1] == 0:
            bins.pop()
        recorded = random_line(rng, h)
        factor = rng.choice([Fr(1), Fr(145, 100), Fr(175, 100), Fr(rng.randint(60, 190), 100)])
        new = random_line(rng, max(1, nearest(h * factor)))
        if rng.random() < 0.5:  # nearly the same scale
            new = (new[0],) + recorded[1:4] + (new[4],)
        graphics = rng.choice([0, 0, 3])
        rec = (recorded[0], Fr(recorded[1] * recorded[3] + recorded[2], recorded[3]), recorded[4])
        after = start_line(bins, rec, new, graphics)
        out.append((recorded, new, graphics, bins, after))
    return out


def text():
    lines = []
    for recorded, new, graphics, bins, after in cases():
        fields = [" ".join(map(str, recorded)), " ".join(map(str, new)), str(graphics),
                  " ".join(map(str, bins)), " ".join(map(str, after))]
        lines.append(" | ".join(fields))
    return "\n".join(lines) + "\n"


def main():
    t = text()
    if "--write" in sys.argv:
        with open(PATH, "w") as f:
            f.write(t)
        return 0
    with open(PATH) as f:
        if f.read() != t:
            print("height_decay.txt is out of date: run with --write")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
