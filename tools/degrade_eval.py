#!/usr/bin/env python3
"""The table of tools/degrade.py's twins: lumen beside tesseract, page by page.

    tools/degrade_eval.py [--lumen build/bin/lumen] [--cache DIR] [--jobs N] [--engines lumen,tesseract]
                          DEGRADED_FOLDER

For every degradation folder and every page in it, character accuracy of each program (scored as
tools/accuracy.py scores, zone by zone where a zone file is beside the page), and for lumen the
difference from its reading of the page's bilevel twin (folder `bilevel`). A run that fails
(an internal error, a crash) is shown as its exit status instead of a figure, and the table goes on.
"""

import argparse
import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accuracy  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--lumen", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "..", "build", "bin", "lumen"))
    ap.add_argument("--engines", default="lumen,tesseract")
    ap.add_argument("--cache", help="a folder that keeps tesseract's answers")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--only", help="comma-separated degradation names")
    ap.add_argument("--fold", action="store_true")
    ap.add_argument("folder")
    a = ap.parse_args()
    engines = a.engines.split(",")
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    degs = sorted(d for d in os.listdir(a.folder) if os.path.isdir(os.path.join(a.folder, d)))
    if a.only:
        degs = [d for d in degs if d in a.only.split(",") or d == "bilevel"]
    degs.sort(key=lambda d: (d != "bilevel", d))
    jobs = []
    names = set()
    for d in degs:
        for f in sorted(os.listdir(os.path.join(a.folder, d))):
            if f.lower().endswith(accuracy.IMAGE_ENDINGS):
                names.add(os.path.splitext(f)[0])
                for e in engines:
                    jobs.append((d, os.path.splitext(f)[0], e, os.path.join(a.folder, d, f)))
    names = sorted(names)

    def measure(job):
        d, name, engine, image = job
        try:
            text, _ = accuracy.page_text(engine, image, a, env)
        except RuntimeError as err:
            return job, None, str(err).splitlines()[0][-60:]
        truth = accuracy.normalize(accuracy.truth_of(image), a.fold)
        ours = accuracy.normalize(text, a.fold)
        return job, 100.0 * (len(truth) - accuracy.edit_distance(truth, ours)) / max(1, len(truth)), None

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        results = list(pool.map(measure, jobs))
    score, errors = {}, []
    for (d, name, engine, _), acc, err in results:
        score[(d, name, engine)] = acc
        if err:
            errors.append("%s/%s %s: %s" % (d, name, engine, err))
    width = max(len(n) for n in names)
    head = "%-13s" % "degradation" + "".join(" | %-*s" % (max(width, 20), n) for n in names)
    print(head)
    print("%-13s" % "" + "".join(" | %-*s" % (max(width, 20), "lumen (diff)  tess") for _ in names))
    print("-" * len(head))
    for d in degs:
        row = "%-13s" % d
        for n in names:
            lum, tes = score.get((d, n, "lumen")), score.get((d, n, "tesseract"))
            base = score.get(("bilevel", n, "lumen"))
            cell = ("  fail " if lum is None else "%6.2f" % lum)
            cell += ("       " if lum is None or base is None or d == "bilevel" else " (%+5.1f)" % (lum - base))
            cell += ("" if tes is None else " %6.2f" % tes)
            row += " | %-*s" % (max(width, 20), cell)
        print(row)
    for e in errors:
        print("failed:", e)


if __name__ == "__main__":
    main()
