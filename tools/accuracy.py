#!/usr/bin/env python3
"""Character and word accuracy of lumen, tesseract and ocrad side by side, on pages with truth.

    tools/accuracy.py [--lumen build/bin/lumen] [--engines lumen,lumen-nodict,tesseract,ocrad] [--fold]
                      [--cache DIR] [--jobs N] [--confusions K] [--rendered [TEXT]]
                      [FOLDER_OR_IMAGE...]

Every page image (.tif, .tiff, .png, .pnm, .pbm, .pgm, .jpg) with a ground truth (IMAGE without
extension + .txt, or gt/NAME.txt beside the images folder) is recognized by each program on one
thread: `lumen -q IMAGE`, `tesseract IMAGE - -l eng --psm 3` and `ocrad` on the page as PNM;
lumen-nodict is lumen again with LUMEN_CONFIG naming a configuration whose "DictionaryFolder" is
an empty folder, so that no language has a dictionary (not run unless named).
A page with a zone file (IMAGE without extension + .uzn: left, top, width, height, type; one
zone a line) is recognized zone by zone, each zone cut out of the page, and the texts joined in
zone order, so that reading order across columns does not count as errors.

Both texts are normalized the usual way (NFC, end-of-line hyphens joined, all white space one
space; --fold also folds curly quotes, dashes and the fi/fl ligatures). Character accuracy is
(n - e) / n with e the edit distance (insertions, deletions, substitutions of Unicode
characters) and n the truth's length; word accuracy is the same over the sequences of words.
Errors and lengths are summed over the pages of each argument, never averaged. The table gives
for each argument and program the pages, the characters, the two accuracies and the seconds a
page. --confusions K lists lumen's K commonest character substitutions.

--rendered renders TEXT (data/train/eval-page.txt unless named) with tools/eval_pages.py in
every face of the validation and test designs of data/fonts.lock (10 and 12 pt, 300 dpi, two
columns; lumen-render beside --lumen) and prints their figures in two tables apart, a row a
design and a row a style: validation figures are the ones choices rest on, test figures are
measured and reported only.

tesseract is Debian's tesseract-ocr with tesseract-ocr-eng, ocrad Debian's ocrad; ImageMagick's
`convert` cuts zones and makes PNM for ocrad. --cache keeps tesseract's and ocrad's answers
between runs (keyed by the page's name, size and time, and the zone).
"""

import argparse
import collections
import concurrent.futures
import difflib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import eval_pages  # noqa: E402  (beside this script)

IMAGE_ENDINGS = (".tif", ".tiff", ".png", ".pnm", ".pbm", ".pgm", ".jpg", ".jpeg")
FOLDS = {"\u201c": '"', "\u201d": '"', "\u2018": "'", "\u2019": "'", "\u2014": "-",
         "\u2013": "-", "\ufb01": "fi", "\ufb02": "fl"}
ENGINES = ("lumen", "tesseract", "ocrad")
ALL_ENGINES = ("lumen", "lumen-nodict", "tesseract", "ocrad")


def normalize(text, fold=False):
    text = unicodedata.normalize("NFC", text).replace("\f", "\n")
    text = re.sub(r"-[ \t]*\n\s*", "", text)
    text = re.sub(r"\s+", " ", text).strip()
    if fold:
        for a, b in FOLDS.items():
            text = text.replace(a, b)
    return text


def edit_distance(a, b):
    """Levenshtein distance of two sequences, bit-parallel over the longer one (one big-integer
    row a step, so a page of a few thousand characters costs milliseconds)."""
    if len(a) < len(b):
        a, b = b, a
    m = len(a)
    if not b:
        return m
    if m == 0:
        return len(b)
    peq = collections.defaultdict(int)
    for i, x in enumerate(a):
        peq[x] |= 1 << i
    mask = (1 << m) - 1
    top = 1 << (m - 1)
    pv, mv, score = mask, 0, m
    for y in b:
        eq = peq.get(y, 0)
        xv = eq | mv
        xh = ((((eq & pv) + pv) & mask) ^ pv) | eq
        ph = mv | (~(xh | pv) & mask)
        mh = pv & xh
        if ph & top:
            score += 1
        elif mh & top:
            score -= 1
        ph = ((ph << 1) | 1) & mask
        mh = (mh << 1) & mask
        pv = mh | (~(xv | ph) & mask)
        mv = ph & xv
    return score


def word_ids(*texts):
    """The texts as sequences of word numbers (one number per distinct word)."""
    ids = {}
    return [[ids.setdefault(w, len(ids)) for w in t.split()] for t in texts]


def truth_of(image):
    stem = os.path.splitext(image)[0]
    for path in (stem + ".txt", os.path.join(os.path.dirname(os.path.dirname(image)), "gt",
                                             os.path.basename(stem) + ".txt")):
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
    return None


def zones_of(image):
    """The zones of a page's .uzn file as (left, top, width, height), or None without one."""
    path = os.path.splitext(image)[0] + ".uzn"
    if not os.path.isfile(path):
        return None
    zones = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields:
                continue
            try:
                box = tuple(int(v) for v in fields[:4])
            except ValueError:
                box = ()
            if len(box) != 4 or box[2] <= 0 or box[3] <= 0 or min(box[:2]) < 0:
                raise ValueError("%s:%d: a zone is left top width height" % (path, number))
            zones.append(box)
    return zones


def run(cmd, env, stdin=None):
    start = time.monotonic()
    done = subprocess.run(cmd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env)
    seconds = time.monotonic() - start
    # lumen exits 2 when its work limit cut a line short: the text it wrote still counts.
    partial = cmd and os.path.basename(cmd[0]) == "lumen" and done.returncode == 2
    if done.returncode != 0 and not partial:
        raise RuntimeError("%s failed (%d): %s" % (cmd[0], done.returncode,
                                                    done.stderr.decode(errors="replace").strip()))
    return done.stdout.decode("utf-8", errors="replace"), seconds


def to_pnm(image, env):
    data = subprocess.run(["convert", image, "pnm:-"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, check=True).stdout
    return data


def recognize(engine, image, a, env):
    """The engine's text of one image and its seconds (conversion to PNM not counted)."""
    if engine == "lumen":
        return run([a.lumen, "-q", image], env)
    if engine == "lumen-nodict":
        return run([a.lumen, "-q", image], dict(env, LUMEN_CONFIG=a.nodict_config))
    if engine == "tesseract":
        return run(["tesseract", image, "-", "-l", "eng", "--psm", "3"], env)
    return run(["ocrad", "-"], env, stdin=to_pnm(image, env))


def cached(engine, image, zone, a, env, produce):
    if engine.startswith("lumen") or not a.cache:
        return produce()
    st = os.stat(image)
    key = os.path.join(a.cache, "%s-%s-%d-%d%s.txt" % (
        engine, os.path.basename(image), st.st_size, int(st.st_mtime),
        "" if zone is None else "-%d_%d_%d_%d" % zone))
    if os.path.isfile(key):
        with open(key, encoding="utf-8") as f:
            seconds = float(f.readline())
            return f.read(), seconds
    text, seconds = produce()
    os.makedirs(a.cache, exist_ok=True)
    with open(key + ".tmp", "w", encoding="utf-8") as f:
        f.write("%.6f\n%s" % (seconds, text))
    os.replace(key + ".tmp", key)
    return text, seconds


def page_text(engine, image, a, env):
    zones = zones_of(image)
    if zones is None:
        return cached(engine, image, None, a, env, lambda: recognize(engine, image, a, env))
    texts, seconds = [], 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for n, (left, top, width, height) in enumerate(zones):
            piece = os.path.join(tmp, "zone%d.tif" % n)

            def produce():
                subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (width, height, left, top),
                                "+repage", piece], check=True, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
                return recognize(engine, piece, a, env)

            text, s = cached(engine, image, (left, top, width, height), a, env, produce)
            texts.append(text)
            seconds += s
    return "\n".join(texts), seconds


def pages(paths):
    for item in paths:
        if os.path.isdir(item):
            for root, _, files in os.walk(item):
                for name in sorted(files):
                    if name.lower().endswith(IMAGE_ENDINGS):
                        yield os.path.join(root, name)
        else:
            yield item


def confusions(truth, text):
    """Substituted characters of equal-length replaced stretches, as (truth, read) pairs."""
    pairs = collections.Counter()
    matcher = difflib.SequenceMatcher(None, truth, text, autojunk=False)
    for op, i1, i2, j1, j2 in matcher.get_opcodes():
        if op == "replace" and i2 - i1 == j2 - j1:
            for x, y in zip(truth[i1:i2], text[j1:j2]):
                pairs[(x, y)] += 1
    return pairs


def self_test():
    def plain(a, b):
        row = list(range(len(b) + 1))
        for i, x in enumerate(a, 1):
            prev, row[0] = row[0], i
            for j, y in enumerate(b, 1):
                prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (x != y))
        return row[-1]

    rnd = random.Random(7)
    for _ in range(400):
        a = "".join(rnd.choice("abc ") for _ in range(rnd.randint(0, 80)))
        b = "".join(rnd.choice("abcd") for _ in range(rnd.randint(0, 80)))
        assert edit_distance(a, b) == plain(a, b), (a, b)
    long_a = "".join(rnd.choice("abcdefgh") for _ in range(1200))
    long_b = "".join(c if rnd.random() > 0.05 else "x" for c in long_a)
    assert edit_distance(long_a, long_b) == plain(long_a, long_b)
    assert edit_distance("kitten", "sitting") == 3
    wa, wb = word_ids("the cat sat", "the bat sat down")
    assert edit_distance(wa, wb) == 2
    assert normalize("hy-\n  phen  a\u0301\tb\f c") == "hyphen \u00e1 b c"
    assert normalize("\u201cfine\u201d \ufb01", fold=True) == '"fine" fi'
    assert confusions("rn and m", "m and m")[("r", "m")] == 0
    assert confusions("cat", "cot")[("a", "o")] == 1
    print("accuracy.py: self-test passed")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--lumen", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "..", "build", "bin", "lumen"))
    ap.add_argument("--engines", default=",".join(ENGINES),
                    help="the programs to run, of " + ", ".join(ALL_ENGINES))
    ap.add_argument("--fold", action="store_true",
                    help="fold curly quotes, dashes and fi/fl ligatures before scoring")
    ap.add_argument("--cache", help="a folder that keeps tesseract's and ocrad's answers")
    ap.add_argument("--jobs", type=int, default=1,
                    help="pages recognized at once (each program still runs on one thread)")
    ap.add_argument("--confusions", type=int, default=0, metavar="K",
                    help="list lumen's K commonest character substitutions")
    ap.add_argument("--rendered", nargs="?", metavar="TEXT",
                    const=os.path.join(eval_pages.HERE, "..", "data", "train", "eval-page.txt"),
                    help="also read rendered pages of the validation and test designs")
    ap.add_argument("--self-test", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("paths", nargs="*")
    a = ap.parse_args()
    if a.self_test:
        self_test()
        return
    if not a.paths and not a.rendered:
        ap.error("name at least one folder or page image, or --rendered")
    engines = [e for e in a.engines.split(",") if e]
    for e in engines:
        if e not in ALL_ENGINES:
            ap.error("unknown program %r (of %s)" % (e, ", ".join(ALL_ENGINES)))
    needed = {"lumen": a.lumen, "lumen-nodict": a.lumen, "tesseract": "tesseract", "ocrad": "ocrad"}
    for e in engines:
        if not shutil.which(needed[e]):
            sys.exit("accuracy: %s is not found (lumen: tools/demo.sh builds it; tesseract: "
                     "apt-get install tesseract-ocr tesseract-ocr-eng; ocrad: apt-get install "
                     "ocrad)" % needed[e])
    if not shutil.which("convert"):
        sys.exit("accuracy: ImageMagick's convert is not found (apt-get install imagemagick)")
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    scratch = tempfile.TemporaryDirectory(prefix="accuracy-")
    if "lumen-nodict" in engines:
        empty = os.path.join(scratch.name, "no-dictionaries")
        os.mkdir(empty)
        a.nodict_config = os.path.join(scratch.name, "no-dictionaries.ini")
        with open(a.nodict_config, "w", encoding="utf-8") as f:
            f.write("[Lumen\\Morphology]\nDictionaryFolder = %s\n" % empty)

    # Each table: a title and its rows, each row a label and its page images.
    tables = [("", [(os.path.basename(g.rstrip("/")),
                     [p for p in sorted(set(pages([g]))) if truth_of(p) is not None])
                    for g in a.paths])]
    if a.rendered:
        render = os.path.join(os.path.dirname(os.path.abspath(a.lumen)), "lumen-render")
        if not os.access(render, os.X_OK):
            sys.exit("accuracy: %s is not found (it is built beside lumen)" % render)
        out = os.path.join(scratch.name, "rendered")
        rendered = list(eval_pages.render_pages(render, os.path.join(
            eval_pages.HERE, "..", "data", "fonts.lock"), ("validation", "test"),
            eval_pages.SIZES, a.rendered, out))
        for split in ("validation", "test"):
            these = [r for r in rendered if r[0] == split]
            rows = [("all", [r[3] for r in these])]
            for design in dict.fromkeys(r[1] for r in these):
                rows.append((design, [r[3] for r in these if r[1] == design]))
            for style in ("regular", "italic", "bold", "bold italic"):
                rows.append((style, [r[3] for r in these if r[2] == style]))
            tables.append(("rendered pages of the %s designs (%s)" % (
                split, "choices rest on these" if split == "validation" else "reported only, never chosen on"),
                [(label, images) for label, images in rows if images]))

    header = "%-28s %-10s %6s %8s %9s %8s %9s %8s" % ("pages", "program", "pages", "chars",
                                                      "char acc", "words", "word acc", "s/page")
    all_pairs = collections.Counter()
    for title, rows in tables:
        if not rows:
            continue
        if title:
            print("\n" + title)
        print(header)
        print("-" * len(header))
        # Each page is read once per program, whatever rows it stands in.
        images = sorted({p for _, group in rows for p in group})
        results = {}
        for engine in engines:
            def measure(image):
                text, seconds = page_text(engine, image, a, env)
                truth = normalize(truth_of(image), a.fold)
                ours = normalize(text, a.fold)
                tw, ow = word_ids(truth, ours)
                pairs = confusions(truth, ours) if engine == "lumen" and a.confusions else None
                return image, (len(truth), edit_distance(truth, ours), len(tw),
                               edit_distance(tw, ow), seconds, pairs)

            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
                results[engine] = dict(pool.map(measure, images))
            for image in images:
                if results[engine][image][5]:
                    all_pairs.update(results[engine][image][5])
        for label, group in rows:
            if not group:
                print("%-28s (no page with a ground truth)" % label[:28])
                continue
            for engine in engines:
                n, e, nw, ew, seconds = (sum(results[engine][p][k] for p in group) for k in range(5))
                print("%-28s %-10s %6d %8d %8.2f%% %8d %8.2f%% %8.3f" % (
                    label[:28], engine, len(group), n, 100.0 * (n - e) / max(1, n), nw,
                    100.0 * (nw - ew) / max(1, nw), seconds / len(group)))
    if a.confusions:
        print("\nlumen's commonest substitutions (truth -> read):")
        for (x, y), count in all_pairs.most_common(a.confusions):
            print("  %r -> %r  %d" % (x, y, count))


if __name__ == "__main__":
    main()
