#!/usr/bin/env python3
"""Compares the lines lumen's layout finds with tesseract's page layout, page by page.

    tools/layout_eval.py [--lumen build/bin/lumen] [--truth-lines] [--cache DIR] [--jobs N] FOLDER_OR_IMAGE...

For every page image (.tif, .tiff, .png, .pnm, .pbm, .pgm, .jpg) it runs
`lumen --lines-only --format hocr` and `tesseract IMAGE - --psm 3 hocr` on one thread, reads the
ocr_line boxes of both, and prints a table: the two line counts, how many of tesseract's lines a
lumen line covers (the boxes overlap by at least 0.8 of the smaller box), and the seconds each
took. With --truth-lines a page's ground truth (IMAGE without extension + .txt, or gt/NAME.txt
beside the images folder) gives a third count: its non-blank lines, for pages whose truth has
one printed line a line. Totals close the table. tesseract is Debian's tesseract-ocr with
tesseract-ocr-eng.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

IMAGE_ENDINGS = (".tif", ".tiff", ".png", ".pnm", ".pbm", ".pgm", ".jpg", ".jpeg")
COVER = 0.8
BBOX = re.compile(r"bbox\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)")


def line_boxes(hocr_text):
    """The bbox of every element whose class is ocr_line (or tesseract's other line kinds)."""
    # hOCR from either program is XHTML; strip the doctype so no DTD is fetched.
    hocr_text = re.sub(r"<!DOCTYPE[^>]*>", "", hocr_text, count=1, flags=re.S)
    root = ET.fromstring(hocr_text)
    kinds = {"ocr_line", "ocr_textfloat", "ocr_header", "ocr_caption"}
    boxes = []
    for el in root.iter():
        classes = set((el.get("class") or "").split())
        if classes & kinds:
            m = BBOX.search(el.get("title") or "")
            if m:
                boxes.append(tuple(int(v) for v in m.groups()))
    return boxes


def area(b):
    return max(0, b[2] - b[0]) * max(0, b[3] - b[1])


def covers(a, b):
    """True when the overlap of a and b is at least COVER of the smaller of the two."""
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return False
    smaller = min(area(a), area(b))
    return smaller > 0 and w * h >= COVER * smaller


def run(cmd, env=None):
    start = time.monotonic()
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    seconds = time.monotonic() - start
    if done.returncode not in (0, 2):
        raise RuntimeError("%s failed (%d): %s" % (cmd[0], done.returncode,
                                                    done.stderr.decode(errors="replace").strip()))
    return done.stdout.decode("utf-8", errors="replace"), seconds


def tesseract(image, env, cache):
    """tesseract's hOCR of the page and its seconds, from the cache when it has them."""
    key = None
    if cache:
        st = os.stat(image)
        key = os.path.join(cache, "%s-%d-%d.hocr" % (os.path.basename(image), st.st_size,
                                                     int(st.st_mtime)))
        if os.path.isfile(key):
            with open(key, encoding="utf-8") as f:
                seconds = float(f.readline())
                return f.read(), seconds
    text, seconds = run(["tesseract", image, "-", "--psm", "3", "hocr"], env)
    if key:
        os.makedirs(cache, exist_ok=True)
        with open(key + ".tmp", "w", encoding="utf-8") as f:
            f.write("%.6f\n" % seconds)
            f.write(text)
        os.replace(key + ".tmp", key)
    return text, seconds


def truth_line_count(image):
    stem = os.path.splitext(image)[0]
    candidates = [stem + ".txt",
                  os.path.join(os.path.dirname(os.path.dirname(image)), "gt",
                               os.path.basename(stem) + ".txt")]
    for path in candidates:
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                return sum(1 for line in f if line.strip())
    return None


def pages(args):
    for item in args:
        if os.path.isdir(item):
            for root, _, files in os.walk(item):
                for name in sorted(files):
                    if name.lower().endswith(IMAGE_ENDINGS):
                        yield os.path.join(root, name)
        else:
            yield item


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--lumen", default=os.path.join(os.path.dirname(__file__), "..", "build",
                                                    "bin", "lumen"))
    ap.add_argument("--truth-lines", action="store_true",
                    help="also count the non-blank lines of each page's ground truth")
    ap.add_argument("--cache", help="a folder that keeps tesseract's hOCR of each page between runs")
    ap.add_argument("--verbose", action="store_true", help="list the tesseract lines no lumen line covers")
    ap.add_argument("--jobs", type=int, default=1,
                    help="pages measured at once (each program still runs on one thread)")
    ap.add_argument("paths", nargs="+")
    a = ap.parse_args()
    if not shutil.which("tesseract"):
        sys.exit("layout_eval: tesseract is not installed (apt-get install tesseract-ocr "
                 "tesseract-ocr-eng)")
    env = dict(os.environ, OMP_THREAD_LIMIT="1")

    header = "%-28s %7s %7s %7s %9s %8s %8s" % ("page", "lumen", "tess", "truth", "covered",
                                                  "s lumen", "s tess")
    print(header)
    print("-" * len(header))
    tot = dict(pages=0, lumen=0, tess=0, truth=0, covered=0, tl=0.0, tt=0.0, within1=0,
               within5=0, truth_pages=0)
    def measure(image):
        lumen_hocr, tl = run([a.lumen, "--quiet", "--lines-only", "--format", "hocr", image],
                             env)
        tess_hocr, tt = tesseract(image, env, a.cache)
        return image, lumen_hocr, tl, tess_hocr, tt

    images = sorted(set(pages(a.paths)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        results = list(pool.map(measure, images))
    for image, lumen_hocr, tl, tess_hocr, tt in results:
        ours, theirs = line_boxes(lumen_hocr), line_boxes(tess_hocr)
        missed = [t for t in theirs if not any(covers(o, t) for o in ours)]
        covered = len(theirs) - len(missed)
        truth = truth_line_count(image) if a.truth_lines else None
        print("%-28s %7d %7d %7s %5d/%-3d %8.3f %8.3f" % (
            os.path.basename(image)[:28], len(ours), len(theirs),
            "-" if truth is None else truth, covered, len(theirs), tl, tt))
        if a.verbose:
            for t in missed:
                print("    not covered: bbox %d %d %d %d" % t)
        tot["pages"] += 1
        tot["lumen"] += len(ours)
        tot["tess"] += len(theirs)
        tot["covered"] += covered
        tot["tl"] += tl
        tot["tt"] += tt
        tot["within1"] += abs(len(ours) - len(theirs)) <= 1
        if truth is not None:
            tot["truth"] += truth
            tot["truth_pages"] += 1
            tot["within5"] += abs(len(ours) - truth) <= 0.05 * truth
    if not tot["pages"]:
        sys.exit("layout_eval: no page images found")
    print("-" * len(header))
    n = tot["pages"]
    print("%d pages: lumen %d lines, tesseract %d; tesseract lines covered %.1f %%; "
          "line count within 1 of tesseract's on %.1f %% of pages" % (
              n, tot["lumen"], tot["tess"],
              100.0 * tot["covered"] / max(1, tot["tess"]), 100.0 * tot["within1"] / n))
    if tot["truth_pages"]:
        print("truth: %d lines; lumen's count within 5 %% of the truth's on %d of %d pages" % (
            tot["truth"], tot["within5"], tot["truth_pages"]))
    print("seconds a page (start-up included): lumen %.3f, tesseract %.3f" % (
        tot["tl"] / n, tot["tt"] / n))


if __name__ == "__main__":
    main()
