#!/usr/bin/env python3
"""Reads a language data file with nothing but struct and checks its layout: the container
header, the record markers, the header record's fields, the sizes of the trigram sets, the
character table and the grid table. Exits 1 with the first fault."""
import struct
import sys


def main(path, n_expected):
    b = open(path, "rb").read()
    fail = lambda what: sys.exit(f"{path}: {what}")
    if b[:4] != b"TFBM": fail("container magic")
    version, reserved, _, start, used, root = struct.unpack_from("<6I", b, 4)
    if (version, reserved, start) != (1, 0, 92): fail("container header")
    if used != len(b): fail(f"used size {used} of {len(b)} bytes")

    def record(offset, size):
        if b[offset - 2:offset] != b"\x7a\xda": fail(f"no marker before {offset}")
        if offset + size > used: fail(f"record at {offset} past the end")
        return b[offset:offset + size]

    if b[92:94] != b"\x7a\xda": fail("first marker")
    h = record(root, 112)
    if h[:4] != b"HDTL": fail("header magic")
    v1, r8, v2, r16, r20, build = struct.unpack_from("<6i", h, 4)
    if (v1, r8, v2, r16, r20, build) != (11, 0, 8, 0, 0, 1126): fail("header versions")
    n, chars, pool = struct.unpack_from("<iII", h, 40)
    counts = struct.unpack_from("<4i", h, 52)
    grids = struct.unpack_from("<4I", h, 68)
    general, initial, final = struct.unpack_from("<3I", h, 84)
    if n != n_expected: fail(f"N {n}")
    if counts[1:] != (0, 0, 0) or grids[1:] != (0, 0, 0): fail("unused grid tables")
    set_bytes = (n * n * n + 7) // 8
    sets = [record(o, set_bytes) for o in (general, initial, final)]
    for s in sets:
        used_bits = n * n * n
        if used_bits % 8 and s[-1] >> (used_bits % 8): fail("bits past the last trigram")
    table = record(chars, 65536)
    if table[0] != 0 or max(table) >= n: fail("character table")
    grid = record(grids[0], 2 * counts[0])
    entries = struct.unpack_from(f"<{counts[0]}H", grid)
    if entries[0] != 0xFFFF: fail("grapheme 0 has a string")
    for e in entries:
        if e == 0xFFFF: continue
        end = b.index(0, pool + e)
        if any(x >= n for x in b[pool + e:end]): fail("a string of a representative past N")
    # The order the writer lays the records out in.
    if not (root < pool < grids[0] < general < initial < final < chars): fail("record order")
    print(f"{path}: N = {n}, {sum(e != 0xFFFF for e in entries)} grapheme strings")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
