#!/usr/bin/env python3
"""Whole-process speed of lumen beside tesseract and ocrad on one core, page by page.

    tools/speed.py CORPUS [--build BUILD] [--against OTHER_BUILD] [--runs N] [--core C]
    tools/speed.py CORPUS --list-pages        # the page files, one a line (for page_bench)

CORPUS is the folder of the evaluation pages (old-books/ and unlv-and-classic/); the pages are
the 30 of PAGES below. Every program runs pinned to one core (taskset), one thread, the
programs interleaved page by page and run by run, so that a machine whose speed drifts slows
them alike; each page's figure is the median of its runs and the ratios are of the sums of
those medians. CPU seconds (user + system) are the figure to compare on a shared machine;
wall seconds and peak memory (the process's largest resident size) are printed beside them.

--against OTHER_BUILD times that build's lumen as well and checks, before any timing, that the
two builds write byte-identical plain text and hOCR (with character boxes, confidences and
alternatives) for every page; a difference is named and the exit status is 1.

ocrad reads PNM only: its pages are converted with netpbm's tifftopnm beforehand, untimed.
tesseract is given 300 dpi for the old book pages, whose TIFFs carry no resolution (lumen
takes 300 dpi for a file without one).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Five pages of each of the five old books, the two UNLV magazine pages and the two classic
# test pages, and one more old book page: 30.
PAGES = [f"old-books/images/{p}.tif" for p in (
    "a013", "a021", "a029", "a043", "a057", "a070",
    "c016", "c024", "c032", "c040", "c048",
    "e010", "e022", "e036", "e044", "e056",
    "g008", "g018", "g026", "g034", "g040",
    "i013", "i021", "i027", "i033", "i037")] + [
    f"unlv-and-classic/{p}.tif" for p in ("8071_093.3B", "8087_054.3B", "phototest", "eurotext")]


def run(command, env=None):
    """Runs command pinned; answers (cpu seconds, wall seconds, peak KiB, status)."""
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, wall, usage.ru_maxrss, proc.returncode


def lumen_binary(build):
    path = os.path.join(build, "bin", "lumen")
    if not os.access(path, os.X_OK):
        sys.exit(f"speed.py: {path} is not a program (build it first)")
    return path


def check_identical(pages, lumen_a, lumen_b, scratch):
    """Byte-compares both builds' text and hOCR of every page; answers the differences."""
    differences = []
    for page in pages:
        before = len(differences)
        for name, options in (("text", []), ("hOCR", ["-f", "hocr", "--char-boxes"])):
            outputs = []
            for tag, lumen in (("a", lumen_a), ("b", lumen_b)):
                out = os.path.join(scratch, f"check-{tag}")
                result = subprocess.run([lumen, "-q", *options, page, out], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                if result.returncode not in (0, 2):
                    differences.append(f"{page}: {lumen} failed ({result.returncode}): {result.stderr.decode().strip()}")
                    outputs = None
                    break
                with open(out, "rb") as f:
                    outputs.append((result.returncode, f.read()))
            if outputs is not None and outputs[0] != outputs[1]:
                differences.append(f"{page}: the {name} differs")
        print(f"  {os.path.basename(page)}: {'same' if len(differences) == before else 'DIFFERENT'}", flush=True)
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corpus")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--against", metavar="OTHER_BUILD", help="a second build, compared for output and time")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--core", type=int, default=min(os.sched_getaffinity(0)))
    parser.add_argument("--no-others", action="store_true", help="time lumen only (no tesseract, no ocrad)")
    parser.add_argument("--check-only", action="store_true", help="with --against: the output check, no timing")
    parser.add_argument("--list-pages", action="store_true")
    args = parser.parse_args()
    if args.runs < 3 and not args.check_only:
        sys.exit("speed.py: medians need at least 3 runs")

    pages = [os.path.join(os.path.abspath(args.corpus), p) for p in PAGES]
    missing = [p for p in pages if not os.path.isfile(p)]
    if missing:
        sys.exit(f"speed.py: {len(missing)} pages missing, the first {missing[0]}")
    if args.list_pages:
        print("\n".join(pages))
        return 0

    lumen = lumen_binary(args.build)
    programs = {"lumen": lambda page, pnm: [lumen, "-q", page]}
    status = 0
    with tempfile.TemporaryDirectory(prefix="speed-") as scratch:
        if args.against:
            other = lumen_binary(args.against)
            print(f"Output of {lumen} against {other}, text and hOCR:")
            differences = check_identical(pages, lumen, other, scratch)
            for d in differences:
                print("  " + d)
            print(f"{len(pages) - len({d.split(':')[0] for d in differences})} of {len(pages)} pages byte-identical")
            status = 1 if differences else 0
            if args.check_only:
                return status
            programs["lumen (other)"] = lambda page, pnm: [other, "-q", page]
        if not args.no_others:
            for tool in ("tesseract", "ocrad", "tifftopnm"):
                if shutil.which(tool) is None:
                    sys.exit(f"speed.py: {tool} is not installed (tools/install-deps.sh)")
            programs["tesseract"] = lambda page, pnm: (
                ["tesseract", page, "stdout", "-l", "eng"] + (["--dpi", "300"] if "/old-books/" in page else []))
            programs["ocrad"] = lambda page, pnm: ["ocrad", pnm]
        pnms = {}
        for page in pages:
            pnms[page] = os.path.join(scratch, os.path.basename(page) + ".pnm")
            if not args.no_others:
                with open(pnms[page], "wb") as out:
                    subprocess.run(["tifftopnm", page], stdout=out, stderr=subprocess.DEVNULL, check=True)

        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        names = list(programs)
        figures = {name: {page: [] for page in pages} for name in names}
        for r in range(args.runs):
            print(f"run {r + 1} of {args.runs} ...", file=sys.stderr, flush=True)
            for i, page in enumerate(pages):
                # The order turns page by page, so that no program always follows the same one.
                k = (i + r) % len(names)
                for name in names[k:] + names[:k]:
                    command = ["taskset", "-c", str(args.core)] + programs[name](page, pnms[page])
                    figures[name][page].append(run(command, env))

    def total(name, field):
        return sum(statistics.median(f[field] for f in runs) for runs in figures[name].values())

    def peak(name):
        return max(statistics.median(f[2] for f in runs) for runs in figures[name].values()) / 1024

    n = len(pages)
    print(f"\n{n} pages, {args.runs} runs each, pinned to core {args.core}, interleaved; medians of the runs")
    print(f"{'program':<16}{'cpu s/page':>12}{'wall s/page':>13}{'peak MiB':>10}{'cpu ratio to lumen':>20}")
    base = total("lumen", 0)
    for name in names:
        print(f"{name:<16}{total(name, 0) / n:>12.3f}{total(name, 1) / n:>13.3f}{peak(name):>10.1f}"
              f"{total(name, 0) / base:>20.2f}")
    print(f"tesseract / lumen: {total('tesseract', 0) / base:.2f} (cpu), {total('tesseract', 1) / total('lumen', 1):.2f} (wall)"
          if "tesseract" in figures else "")
    failed = sorted({f"{name}: {os.path.basename(p)} ({runs[0][3]})" for name in names
                     for p, runs in figures[name].items() if runs[0][3] not in (0, 2) and name != "tesseract"})
    for f in failed:
        print("exit status of " + f)
    return status


if __name__ == "__main__":
    sys.exit(main())
