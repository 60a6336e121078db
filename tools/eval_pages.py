#!/usr/bin/env python3
"""Rendered pages of the validation and test designs, with truth and zones, for tools/accuracy.py.

    tools/eval_pages.py [--render build/bin/lumen-render] [--lock data/fonts.lock]
                        [--splits validation,test] [--sizes 10,12] TEXT OUT_FOLDER

Renders TEXT (UTF-8) in every face of data/fonts.lock whose split is one of --splits, at each
size (10 and 12 pt by default), 300 dpi, on A4 pages in two columns 60 pixels apart, into
OUT_FOLDER/SPLIT/DESIGN/FACE-SIZE, and writes for each page FACE-SIZE.pbm (bilevel),
FACE-SIZE.json (the renderer's truth), FACE-SIZE.txt (the text of its lines) and FACE-SIZE.uzn
(one zone a column: the ink of its lines, widened by 20 pixels but never past the middle of the
gap to the next column, so that no zone holds a letter of another). Only the validation pages
may guide a choice; the test designs are never trained or fitted on, and their figures are
measured and reported only. The fixed-pitch, OCR, Gothic and dot-matrix faces are trained on
and have no validation or test pages.
"""

import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (10, 12)
PAD = 20
SPLITS = ("training", "validation", "test")


def locked_faces(lock, splits):
    """(split, design, path) of every locked face in one of splits, in lock order."""
    faces = []
    with open(lock, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) != 6 or fields[4] not in SPLITS:
                raise ValueError("%s: a face is path package version sha256 split design: %r"
                                 % (lock, line.strip()))
            if fields[4] in splits:
                faces.append((fields[4], fields[5], fields[0]))
    return faces


def style_of(path):
    """regular, italic, bold or bold italic, from a face's file name."""
    name = os.path.basename(path).lower()
    stem = os.path.splitext(name)[0]
    italic = "ital" in name or stem.endswith(("_ri", "_rbi", "i99")) or "oblique" in name
    bold = "bold" in name or "demi" in name or stem.endswith(("_rb", "_rbi", "b101"))
    return "bold italic" if bold and italic else "italic" if italic else "bold" if bold else "regular"


def zones(truth):
    """(left, top, width, height) a block, from the ink of its lines."""
    width, height = truth["image"]["width"], truth["image"]["height"]
    inks = []
    for block in truth["blocks"]:
        boxes = [line["box"] for line in block["lines"]]
        if boxes:
            inks.append((min(b[0] for b in boxes), min(b[1] for b in boxes),
                         max(b[2] for b in boxes), max(b[3] for b in boxes)))
    out = []
    for left, top, right, bottom in inks:
        pad_left = pad_right = PAD
        for other in inks:
            if other[1] > bottom or other[3] < top:
                continue  # not beside this block
            if other[0] > right:
                pad_right = min(pad_right, (other[0] - right) // 2)
            if other[2] < left:
                pad_left = min(pad_left, (left - other[2]) // 2)
        x0, x1 = max(0, left - pad_left), min(width, right + pad_right)
        y0, y1 = max(0, top - PAD), min(height, bottom + PAD)
        out.append((x0, y0, x1 - x0, y1 - y0))
    return out


def render_page(render, text, font, size, prefix):
    subprocess.run([render, "--text-file", text, "--font", font, "--size", str(size),
                    "--dpi", "300", "--layout", "page", "--page", "2480x3508", "--margin", "200",
                    "--columns", "2", "--column-gap", "60", "--out", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(prefix + ".pgm")
    with open(prefix + ".json", encoding="utf-8") as f:
        truth = json.load(f)
    lines = ["".join(c["text"] for c in line["clusters"])
             for block in truth["blocks"] for line in block["lines"]]
    with open(prefix + ".txt", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(prefix + ".uzn", "w", encoding="utf-8") as f:
        for zone in zones(truth):
            f.write("%d %d %d %d Text\n" % zone)


def render_pages(render, lock, splits, sizes, text, out):
    """Renders the pages; yields (split, design, style, page image) for each."""
    for split, design, font in locked_faces(lock, splits):
        folder = os.path.join(out, split, design)
        os.makedirs(folder, exist_ok=True)
        for size in sizes:
            prefix = os.path.join(folder, "%s-%d" % (os.path.splitext(os.path.basename(font))[0], size))
            render_page(render, text, font, size, prefix)
            yield split, design, style_of(font), prefix + ".pbm"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", default=os.path.join(HERE, "..", "build", "bin", "lumen-render"))
    parser.add_argument("--lock", default=os.path.join(HERE, "..", "data", "fonts.lock"))
    parser.add_argument("--splits", default="validation,test",
                        help="the splits whose faces are rendered (validation, test)")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)), help="point sizes")
    parser.add_argument("text")
    parser.add_argument("out")
    args = parser.parse_args()
    splits = [s for s in args.splits.split(",") if s]
    if not splits or any(s not in SPLITS[1:] for s in splits):
        parser.error("--splits names validation, test or both")
    sizes = [int(s) for s in args.sizes.split(",") if s]
    for split, design, style, image in render_pages(args.render, args.lock, splits, sizes,
                                                    args.text, args.out):
        print("%s %s %s %s" % (split, design, style.replace(" ", "-"), image))
    return 0


if __name__ == "__main__":
    sys.exit(main())
