#!/usr/bin/env python3
"""Makes testdata/layout/page.tif and page-lines.txt: a 300 dpi page for the host's layout tests.

    tools/make_layout_fixture.py [--render build/bin/lumen-render] [--out testdata/layout]

The text comes from lumen-render (Liberation Serif, exact truth); the rest is drawn here: a
running head and a page number, a letter-spaced heading over a rule, two columns, a framed
figure of random dots beside a third block, and specks of 1 to 6 pixels in the white. The page
is written as Group 4 TIFF (ImageMagick's convert), and the truth as one text line a line:
`left top right bottom` of its ink (right and bottom exclusive), then the figure's frame and
the rule after `#` markers. Every random choice comes from a fixed seed, so the same tools
give the same page.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 2560, 3300
FONT = ["--type", "Normal", "--type-font", "0"]

BODY = (
    "Printed books were set by hand for four centuries, letter by letter, from cases of type "
    "that held every size a printer owned. A page was locked in its frame, inked and pressed, "
    "and the type went back to its case when the sheets were dry.\n"
    "The machines that came later cast whole lines at once, so that a newspaper could be set "
    "overnight. Their lines are even and their spacing regular, which is why pages of that "
    "time read so well after a hundred years.\n"
    "Columns let a wide page carry short lines that the eye can follow. The gutter between "
    "them must stay white from the top of the page to its foot, or the reader loses the line."
)
SIDE = (
    "The figure beside this text is a field of dots in a frame, as an engraving or a halftone "
    "would look to a program that reads the page. Nothing in it is text, and nothing of it may "
    "come out as a line."
)


def render(tool, text, size, out, layout="line", page=None, columns=1, gap=0):
    cmd = [tool] + FONT + ["--size", str(size), "--text", text, "--seed", "7", "--out", out,
                           "--layout", layout]
    if page:
        cmd += ["--page", "%dx%d" % page, "--margin", "0", "--columns", str(columns),
                "--column-gap", str(gap), "--line-spacing", "1.15"]
    subprocess.run(cmd, check=True)
    with open(out + ".pbm", "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 2)
    assert parts[0] == b"P4"
    w, h = (int(v) for v in parts[1].split())
    with open(out + ".json", encoding="utf-8") as f:
        truth = json.load(f)
    lines = [l["box"] for b in truth["blocks"] for l in b["lines"]]
    return w, h, parts[2], lines


class Page:
    def __init__(self):
        self.stride = WIDTH // 8
        self.bits = bytearray(self.stride * HEIGHT)

    def paste(self, x, y, piece):
        """ORs a rendered piece in; x is a multiple of 8, so rows copy byte by byte."""
        assert x % 8 == 0
        w, h, data, _ = piece
        row = (w + 7) // 8
        for r in range(h):
            dst = (y + r) * self.stride + x // 8
            src = data[r * row:(r + 1) * row]
            for k, byte in enumerate(src):
                if byte:
                    self.bits[dst + k] |= byte

    def fill(self, left, top, right, bottom):
        for y in range(top, bottom):
            for x in range(left, right):
                self.bits[y * self.stride + x // 8] |= 0x80 >> (x % 8)

    def frame(self, left, top, right, bottom, t):
        self.fill(left, top, right, top + t)
        self.fill(left, bottom - t, right, bottom)
        self.fill(left, top, left + t, bottom)
        self.fill(right - t, top, right, bottom)

    def pbm(self):
        return b"P4\n%d %d\n" % (WIDTH, HEIGHT) + bytes(self.bits)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--render", default=os.path.join(top, "build", "bin", "lumen-render"))
    ap.add_argument("--out", default=os.path.join(top, "testdata", "layout"))
    a = ap.parse_args()
    page = Page()
    truth = []
    with tempfile.TemporaryDirectory() as tmp:
        def place(x, y, piece):
            page.paste(x, y, piece)
            truth.extend([b[0] + x, b[1] + y, b[2] + x, b[3] + y] for b in piece[3])

        place(320, 120, render(a.render, "THE ART OF THE PRINTED PAGE", 9, tmp + "/head"))
        place(2160, 120, render(a.render, "17", 9, tmp + "/number"))
        place(800, 330, render(a.render, "C H A P T E R   T W O", 16, tmp + "/heading"))
        page.fill(320, 500, 2240, 504)  # the rule under the heading
        place(320, 600, render(a.render, BODY, 10, tmp + "/body", "page", (1920, 760), 2, 120))
        # The framed figure of dots, and a block of text beside it.
        page.frame(320, 2050, 1200, 2900, 4)
        rnd = random.Random(11)
        for _ in range(600):
            s = rnd.randint(2, 5)
            x, y = rnd.randint(340, 1180 - s), rnd.randint(2070, 2880 - s)
            page.fill(x, y, x + s, y + s)
        place(1320, 2100, render(a.render, SIDE, 10, tmp + "/side", "page", (920, 700)))
        # Specks of 1 to 6 pixels, far from the text.
        for k, (x, y) in enumerate([(100, 300), (2400, 900), (150, 1700), (2450, 2500),
                                    (1260, 3000), (700, 3150)]):
            page.fill(x, y, x + k + 1, y + k + 1)
        os.makedirs(a.out, exist_ok=True)
        pbm = os.path.join(tmp, "page.pbm")
        with open(pbm, "wb") as f:
            f.write(page.pbm())
        subprocess.run(["convert", pbm, "-density", "300", "-units", "PixelsPerInch",
                        "-compress", "Group4", os.path.join(a.out, "page.tif")], check=True)
    with open(os.path.join(a.out, "page-lines.txt"), "w", encoding="utf-8") as f:
        f.write("# Made by tools/make_layout_fixture.py: the ink box of every text line "
                "(left top right bottom, right and bottom exclusive).\n")
        for b in truth:
            f.write("%d %d %d %d\n" % tuple(b))
        f.write("# figure 320 2050 1200 2900\n# rule 320 500 2240 504\n")
    print("%d lines" % len(truth), file=sys.stderr)


if __name__ == "__main__":
    main()
