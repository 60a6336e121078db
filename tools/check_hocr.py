#!/usr/bin/env python3
"""Checks an hOCR file against the hOCR format's structure and property grammar.

    check_hocr.py FILE [--lines-only]

Reads FILE with Python's XML parser and checks: the ocr-system, ocr-capabilities and (when a
language is given) ocr-langs metadata; every element class is one the capabilities name; the
nesting ocr_page > ocr_carea > ocr_line > ocrx_word; every title is a list of properties
"name value; name value" whose values have the types hOCR gives them (bbox four integers with
left <= right and top <= bottom, baseline a slope and an offset, x_size a number, ppageno an
integer, image a quoted string, scan_res two integers; x_ properties are free); every box lies
inside its page. With --lines-only: no word elements and no text at all in the body.
Prints one line per fault and exits 1 when there is one.
"""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"
UINT = r"\d+"
INT = r"-?\d+"
FLOAT = r"-?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?"
QUOTED = r'"(?:[^"\\]|\\.)*"'
# The value grammar of each property hOCR defines that a writer of text blocks may use.
GRAMMAR = {
    "bbox": rf"{UINT} {UINT} {UINT} {UINT}",
    "baseline": rf"{FLOAT} {FLOAT}",
    "x_size": FLOAT,
    "x_descenders": FLOAT,
    "x_ascenders": FLOAT,
    "x_wconf": FLOAT,
    "ppageno": UINT,
    "lpageno": r"\S+",
    "image": QUOTED,
    "imagemd5": QUOTED,
    "scan_res": rf"{UINT} {UINT}",
    "textangle": FLOAT,
    "order": UINT,
}
PARENT = {"ocr_carea": "ocr_page", "ocr_line": "ocr_carea", "ocrx_word": "ocr_line"}
LANG = re.compile(r"[a-zA-Z]{2,3}(?:-[a-zA-Z0-9]{1,8})*$")


def properties(title):
    """The properties of a title as (name, value) pairs; raises ValueError on a bad one."""
    out = []
    rest = title.strip()
    while rest:
        m = re.match(r"([a-z][a-z0-9_]*) ", rest)
        if not m:
            raise ValueError(f"no property name at '{rest}'")
        name = m.group(1)
        rest = rest[m.end():]
        if name == "image" or name == "imagemd5":
            v = re.match(QUOTED, rest)
        else:
            v = re.match(r"[^;]*", rest)
        if not v:
            raise ValueError(f"no value for {name}")
        value = v.group(0).strip()
        rest = rest[v.end():].lstrip()
        if rest.startswith(";"):
            rest = rest[1:].lstrip()
        elif rest:
            raise ValueError(f"no ';' after {name} {value}")
        grammar = GRAMMAR.get(name)
        if grammar is None and not name.startswith("x_"):
            raise ValueError(f"unknown property {name}")
        if grammar is not None and not re.fullmatch(grammar, value):
            raise ValueError(f"bad value of {name}: '{value}'")
        out.append((name, value))
    return out


def check(path, lines_only):
    faults = []
    root = ET.parse(path).getroot()
    if root.tag != NS + "html":
        return ["the root is not an XHTML html element"]
    meta = {m.get("name"): m.get("content", "") for m in root.iter(NS + "meta") if m.get("name")}
    if not meta.get("ocr-system"):
        faults.append("no ocr-system")
    capabilities = set(meta.get("ocr-capabilities", "").split())
    if not capabilities:
        faults.append("no ocr-capabilities")
    langs = meta.get("ocr-langs", "").split()
    for lang in langs:
        if not LANG.match(lang):
            faults.append(f"ocr-langs holds '{lang}', not a language tag")

    parents = {child: parent for parent in root.iter() for child in parent}
    page_box = None
    for e in root.iter():
        cls = e.get("class")
        if not cls or not (cls.startswith("ocr_") or cls.startswith("ocrx_")):
            continue
        if cls not in capabilities:
            faults.append(f"{cls} is used but not in ocr-capabilities")
        up = parents.get(e)
        if cls in PARENT and (up is None or up.get("class") != PARENT[cls]):
            faults.append(f"{e.get('id')}: a {cls} outside an {PARENT[cls]}")
        lang = e.get("lang")
        if lang is not None:
            if lang not in langs:
                faults.append(f"{e.get('id')}: lang '{lang}' is not in ocr-langs")
            if e.get("{http://www.w3.org/XML/1998/namespace}lang") != lang:
                faults.append(f"{e.get('id')}: xml:lang differs from lang")
        try:
            props = dict(properties(e.get("title", "")))
        except ValueError as err:
            faults.append(f"{e.get('id')}: {err}")
            continue
        if "bbox" not in props:
            faults.append(f"{e.get('id')}: no bbox")
            continue
        l, t, r, b = map(int, props["bbox"].split())
        if l > r or t > b:
            faults.append(f"{e.get('id')}: bbox {props['bbox']} is reversed")
        if cls == "ocr_page":
            page_box = (l, t, r, b)
        elif page_box and not (page_box[0] <= l and page_box[1] <= t and r <= page_box[2] and b <= page_box[3]):
            faults.append(f"{e.get('id')}: bbox {props['bbox']} outside the page")
        if lines_only and cls == "ocr_line" and not ("x_size" in props and "baseline" in props):
            faults.append(f"{e.get('id')}: a lines-only line without its measures")
    if page_box is None:
        faults.append("no ocr_page")
    if lines_only:
        if "ocrx_word" in capabilities or any(e.get("class") == "ocrx_word" for e in root.iter()):
            faults.append("word elements in a lines-only file")
        body = root.find(NS + "body")
        text = "".join(body.itertext()).strip() if body is not None else ""
        if text:
            faults.append(f"text in a lines-only file: '{text[:40]}'")
    return faults


def main():
    args = [a for a in sys.argv[1:] if a != "--lines-only"]
    if len(args) != 1:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    faults = check(args[0], "--lines-only" in sys.argv[1:])
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
