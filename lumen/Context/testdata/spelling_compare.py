#!/usr/bin/env python3
"""Expected values of the spelling comparison, in exact rational arithmetic.

Each case: the two readings' tail ends, their models' length scores and their third model
words (percentages). Prints the table that ComparisonRules_test.cpp embeds.
"""
from fractions import Fraction
import math

def weight(length):
    table = [0, 3, 6, 13, 18, 25, 35]
    return table[length] if length <= 6 else 35 + 10 * (length - 6)

def round_half_away(x):
    return int(math.copysign(math.floor(abs(x) + Fraction(1, 2)), x))

CASES = [
    # la, lb, sa, sb, qa, qb
    (3, 3, 0, 20, 50, 50),
    (3, 3, 0, 0, 0, 0),
    (5, 4, 7, -3, 0, 0),
    (4, 4, 10, 2, 25, 75),
    (6, 6, 35, 0, 100, 100),
    (7, 7, -12, 4, 33, 67),
    (9, 8, 1, 60, 99, 1),
    (2, 2, 3, 9, 50, 50),
    (1, 1, 0, 5, 10, 30),
    (12, 12, 20, 80, 45, 55),
]

for la, lb, sa, sb, qa, qb in CASES:
    t = weight((la + lb) // 2)
    r = (sa - sb) + round_half_away(Fraction((t - sa) * qa, 100)) - round_half_away(Fraction((t - sb) * qb, 100))
    print(f"        {{{la}, {lb}, {sa}, {sb}, {qa}, {qb}, {r}}},")
