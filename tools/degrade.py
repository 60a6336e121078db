#!/usr/bin/env python3
"""Degraded twins of pages with truth, for tools/accuracy.py: what scanners and phones make.

    tools/degrade.py [--seed N] [--only NAME,...] OUT_FOLDER PAGE...

Each PAGE (a bilevel or gray image with its truth: PAGE without extension + .txt, or
gt/NAME.txt beside the images folder; a zone file PAGE.uzn comes along, its zones mapped
through a tilt) gives OUT_FOLDER/DEGRADATION/NAME.png (or .jpg) with NAME.txt beside it, one
folder a degradation:

    bilevel      the page itself as a 1-bit PNG: the twin the others are measured against
    tint         gray paper: +level 10%,100% as an 8-bit gray PNG
    red, blue, brown          ink #c03020, #2040a0, #704020 on white, RGB PNG
    red-cream, blue-cream     the same inks on cream paper #f0e8c0
    red-gray, brown-gray      on gray paper #c8c8c8
    tilt-D       turned D degrees (0.1, 0.3, 1, 3) about the middle, gray (area-sampled)
    tiltbw-D     the same, thresholded back to bilevel
    undobw-D     tiltbw-D turned back by the very resampler that turned it and thresholded
                 again: not a scan users make, but the best any turn can give back of
                 tiltbw-D, so what it loses against the bilevel twin is lost in the twin itself
    falloff      light falling off by 30 % from left to right, with a little sensor noise
    jpeg40       8-bit gray JPEG at quality 40
    colour-jpeg  dark brown ink #403020 on cream, a colour JPEG at quality 75
    photo        a phone's photo: turned 1 degree, the falloff and noise above, JPEG 75
    blur05, blur10            Gaussian blur of 0x0.5 and 0x1.0
    ink-V        ink of gray V (60, 100, 130, 160) on white
    inktint-V    the same on paper of gray 224

Every step is ImageMagick's `convert`; noise uses --seed (default 46), so a run makes the
same files again. Score them beside their twin with

    tools/accuracy.py --engines lumen,tesseract OUT_FOLDER/*/NAME.png ...
"""

import argparse
import math
import os
import shutil
import subprocess
import sys

TILTS = ("0.1", "0.3", "1", "3")
INKS = ("60", "100", "130", "160")
PNG_GRAY = ["-colorspace", "Gray", "-depth", "8", "-define", "png:bit-depth=8", "-define", "png:color-type=0"]
PNG_RGB = ["-colorspace", "sRGB", "-type", "TrueColor", "-depth", "8", "-define", "png:color-type=2"]


def colours(ink, paper):
    # Black maps to the ink, white to the paper: the page as printed in that ink.
    return ["-colorspace", "Gray", "+level-colors", f"{ink},{paper}"] + PNG_RGB


def degradations(width, height, seed):
    """(name, extension, convert arguments between input and output)."""
    out = [
        ("bilevel", "png", ["-colorspace", "Gray", "-threshold", "50%", "-type", "Bilevel"]),
        ("tint", "png", ["-colorspace", "Gray", "+level", "10%,100%"] + PNG_GRAY),
        ("red", "png", colours("#c03020", "#ffffff")),
        ("blue", "png", colours("#2040a0", "#ffffff")),
        ("brown", "png", colours("#704020", "#ffffff")),
        ("red-cream", "png", colours("#c03020", "#f0e8c0")),
        ("blue-cream", "png", colours("#2040a0", "#f0e8c0")),
        ("red-gray", "png", colours("#c03020", "#c8c8c8")),
        ("brown-gray", "png", colours("#704020", "#c8c8c8")),
    ]
    for t in TILTS:
        # Area-sampled rotation about the middle, the page's size kept, white brought in.
        turn = ["-colorspace", "Gray", "-background", "white", "-virtual-pixel", "background",
                "-filter", "Triangle", "-distort", "SRT", t]
        out.append((f"tilt-{t}", "png", turn + PNG_GRAY))
        out.append((f"tiltbw-{t}", "png", turn + ["-threshold", "50%", "-type", "Bilevel"]))
        back = turn[:-1] + ["-" + t]
        out.append((f"undobw-{t}", "png", turn + ["-threshold", "50%"] + back + ["-threshold", "50%", "-type", "Bilevel"]))
    # 30 % less light at the right edge than at the left, and a little noise, as a phone gives.
    falloff = ["-colorspace", "Gray", "(", "-size", f"{height}x{width}", "gradient:#ffffff-#b3b3b3",
               "-rotate", "-90", ")", "-compose", "Multiply", "-composite",
               "-seed", str(seed), "-attenuate", "0.2", "+noise", "Gaussian"] + PNG_GRAY
    out.append(("falloff", "png", falloff))
    out.append(("jpeg40", "jpg", ["-colorspace", "Gray", "-quality", "40"]))
    # A colour JPEG as a scanner writes it, and a phone's photo: turned a degree, light falling
    # off, noise, saved as a JPEG of quality 75.
    out.append(("colour-jpeg", "jpg", colours("#403020", "#f0e8c0")[:-len(PNG_RGB)]
                    + ["-colorspace", "sRGB", "-type", "TrueColor", "-quality", "75"]))
    photo = ["-colorspace", "Gray", "-background", "white", "-virtual-pixel", "background",
             "-filter", "Triangle", "-distort", "SRT", "1"] + falloff[2:-len(PNG_GRAY)] + ["-quality", "75"]
    out.append(("photo", "jpg", photo))
    out.append(("blur05", "png", ["-colorspace", "Gray", "-blur", "0x0.5"] + PNG_GRAY))
    out.append(("blur10", "png", ["-colorspace", "Gray", "-blur", "0x1.0"] + PNG_GRAY))
    for v in INKS:
        out.append((f"ink-{v}", "png", ["-colorspace", "Gray", "+level-colors", f"gray({v}),white"] + PNG_GRAY))
        out.append((f"inktint-{v}", "png", ["-colorspace", "Gray", "+level-colors", f"gray({v}),gray(224)"]
                    + PNG_GRAY))
    return out


def truth_of(page):
    base = os.path.splitext(page)[0]
    if os.path.exists(base + ".txt"):
        return base + ".txt"
    folder, name = os.path.split(base)
    gt = os.path.join(os.path.dirname(folder), "gt", name + ".txt")
    return gt if os.path.exists(gt) else None


def map_zones(text, degrees, width, height):
    """The zones' bounding boxes after turning the page by degrees clockwise about its middle."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    cx, cy = width / 2, height / 2
    lines = []
    for row in text.splitlines():
        f = row.split()
        if len(f) < 4:
            continue
        x, y, w, h = map(int, f[:4])
        xs, ys = [], []
        for px, py in ((x, y), (x + w, y), (x, y + h), (x + w, y + h)):
            dx, dy = px - cx, py - cy
            xs.append(cx + dx * c - dy * s)
            ys.append(cy + dx * s + dy * c)
        x0, y0 = max(0, int(min(xs))), max(0, int(min(ys)))
        x1, y1 = min(width, int(math.ceil(max(xs)))), min(height, int(math.ceil(max(ys))))
        lines.append(" ".join([str(x0), str(y0), str(x1 - x0), str(y1 - y0)] + f[4:]))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seed", type=int, default=46)
    ap.add_argument("--only", help="comma-separated degradation names")
    ap.add_argument("out")
    ap.add_argument("pages", nargs="+")
    a = ap.parse_args()
    only = set(a.only.split(",")) if a.only else None
    for page in a.pages:
        truth = truth_of(page)
        if not truth:
            sys.exit(f"{page}: no truth beside it")
        size = subprocess.run(["identify", "-format", "%w %h\n", page], check=True, capture_output=True,
                              text=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        name = os.path.splitext(os.path.basename(page))[0]
        zones = os.path.splitext(page)[0] + ".uzn"
        for deg, ext, args in degradations(width, height, a.seed):
            if only and deg not in only:
                continue
            folder = os.path.join(a.out, deg)
            os.makedirs(folder, exist_ok=True)
            target = os.path.join(folder, f"{name}.{ext}")
            # The page's resolution travels with it; a page that has none is 300 dpi.
            subprocess.run(["convert", page, "-units", "PixelsPerInch"] + args +
                           ["-density", "300", target], check=True)
            shutil.copyfile(truth, os.path.join(folder, name + ".txt"))
            if os.path.exists(zones):
                with open(zones) as f:
                    text = f.read()
                # The yardstick is level again: its zones are the page's.
                if deg.startswith("tilt") or deg == "photo":
                    angle = 1.0 if deg == "photo" else float(deg.split("-")[1])
                    text = map_zones(text, angle, width, height)
                with open(os.path.join(folder, name + ".uzn"), "w") as f:
                    f.write(text)


if __name__ == "__main__":
    main()
