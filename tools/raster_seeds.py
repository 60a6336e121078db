#!/usr/bin/env python3
"""Cuts small seeds for the raster-base fuzz target out of a trained Raster.pts.

    tools/raster_seeds.py RASTER.PTS OUT-FOLDER

Keeps the records of four graphemes (17, 18, 48, 79 of the small set, which a full fragment
matches), with the geometry records up to them and without, drops the pair and normalized
weight sections and writes the default distance-to-weight curve. The seed with geometry gives
variants that the geometry correction moves to distance 400; both give nearer ones.
The file layout is the one documented in lumen/VidOvide/classifiers/RasterPatterns.h.
"""
import os
import struct
import sys

GRAPHEMES = {17, 18, 48, 79}
CURVE = [(0, 55), (180, 50), (290, 40), (370, 30), (380, 20), (400, 0)]


def record_size(rows, columns, mask):
    if rows == 0:
        return 12
    offset = 11
    for r in range(rows):
        offset += columns + 1
        if mask >> r & 1:
            offset += (offset & 1) + 2
    return offset + (-offset) % 4


def main():
    source, out = sys.argv[1:3]
    data = open(source, "rb").read()
    header = list(struct.unpack_from("<10i", data, 0))
    rows, columns, third, mask = struct.unpack_from("<4i", data, 40)
    size = record_size(rows, columns, mask)
    count, geometry = header[2], header[3]
    records = [data[56 + k * size:56 + (k + 1) * size] for k in range(count)]
    ranges_at = 56 + count * size
    ranges = [data[ranges_at + 48 * i:ranges_at + 48 * (i + 1)] for i in range(geometry)]
    kept = [r for r in records if struct.unpack_from("<h", r, 0)[0] in GRAPHEMES]
    for name, with_geometry in (("trained-four-graphemes", True), ("trained-four-graphemes-no-geometry", False)):
        kept_ranges = ranges[:max(GRAPHEMES) + 1] if with_geometry else []
        h = header[:]
        h[2], h[3], h[4] = len(kept), len(kept_ranges), 0
        seed = struct.pack("<10i", *h) + struct.pack("<4i", rows, columns, third, mask)
        seed += b"".join(kept) + b"".join(kept_ranges)
        seed += struct.pack("<i", len(CURVE)) + b"".join(struct.pack("<ii", *p) for p in CURVE)
        with open(os.path.join(out, name), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
