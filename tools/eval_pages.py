#!/usr/bin/env python3
"""Rendered pages of the test faces, with truth and zones, for tools/accuracy.py.

    tools/eval_pages.py [--render build/bin/lumen-render] TEXT OUT_FOLDER

Renders TEXT (UTF-8) in Nimbus Roman and TeX Gyre Termes, regular, at 10 and 12 pt, 300 dpi,
on A4 pages in two columns 60 pixels apart, and writes for each page NAME.pbm (bilevel), NAME.json (the
renderer's truth), NAME.txt (the text of its lines) and NAME.uzn (one zone a column: the ink
of its lines, widened by 20 pixels but never past the middle of the gap to the next column, so
that no zone holds a letter of another). The faces are test faces: nothing is trained or fitted
on them.
"""

import argparse
import json
import os
import subprocess
import sys

FACES = (("NimbusRoman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"),
         ("termes", "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf"))
SIZES = (10, 12)
PAD = 20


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", default="build/bin/lumen-render")
    parser.add_argument("text")
    parser.add_argument("out")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, font in FACES:
        for size in SIZES:
            prefix = os.path.join(args.out, f"{name}-{size}")
            subprocess.run([args.render, "--text-file", args.text, "--font", font, "--size", str(size),
                            "--dpi", "300", "--layout", "page", "--page", "2480x3508", "--margin", "200",
                            "--columns", "2", "--column-gap", "60", "--out", prefix], check=True)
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
            print(prefix + ".pbm")
    return 0


if __name__ == "__main__":
    sys.exit(main())
