#!/usr/bin/env python3
"""Checks an hOCR file against the hOCR format's structure and property grammar.

    check_hocr.py FILE [--lines-only]

Reads FILE with Python's XML parser and checks: the ocr-system and ocr-capabilities metadata
and, when it is given, ocr-langs (every lang of an element is one of them); every element
class is one the capabilities name (ocrx_cinfo may go unnamed, as writers of character boxes
leave it); the nesting, each element within its nearest hOCR ancestor: ocr_page >
ocr_carea > ocr_par (optional) > ocr_line (or ocr_caption, ocr_textfloat, ocr_header,
ocr_footer) > ocrx_word > ocrx_cinfo (which may hold further ocrx_cinfo, one per reading);
every title is a list of properties "name value; name value" whose values have the types
hOCR gives them (bbox four integers with left <= right and top <= bottom, baseline a slope
and an offset, x_size a number, x_wconf and x_conf numbers 0 to 100, x_bboxes boxes of four
integers, x_confs numbers, ppageno an integer, image a quoted string, scan_res two integers;
other x_ properties are free); page, area, paragraph, line and word have a bbox, and every box
lies inside its page; an alternatives element holds ins and del elements of class alt, one
ins. With --lines-only: no word elements and no text at all in the body.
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
    "x_conf": FLOAT,
    "x_confs": rf"{FLOAT}(?: {FLOAT})*",
    "x_bboxes": rf"{UINT} {UINT} {UINT} {UINT}(?: {UINT} {UINT} {UINT} {UINT})*",
    "nlp": rf"{FLOAT}(?: {FLOAT})*",
    "ppageno": UINT,
    "lpageno": r"\S+",
    "image": QUOTED,
    "imagemd5": QUOTED,
    "scan_res": rf"{UINT} {UINT}",
    "textangle": FLOAT,
    "order": UINT,
}
LINES = {"ocr_line", "ocr_caption", "ocr_textfloat", "ocr_header", "ocr_footer"}
# The classes an element of each class may stand in (its nearest ancestor with an hOCR class).
PARENT = {
    "ocr_carea": {"ocr_page"},
    "ocr_par": {"ocr_carea"},
    **{line: {"ocr_carea", "ocr_par"} for line in LINES},
    "ocrx_word": LINES,
    "ocrx_cinfo": {"ocrx_word", "ocrx_cinfo"},
}
# The classes that need a bbox.
BOXED = {"ocr_page", "ocr_carea", "ocr_par", "ocrx_word"} | LINES
PERCENT = {"x_wconf", "x_conf"}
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

    def hocr_class(e):
        cls = e.get("class") or ""
        return cls if cls.startswith("ocr_") or cls.startswith("ocrx_") else None

    def hocr_parent(e):
        up = parents.get(e)
        while up is not None and hocr_class(up) is None:
            up = parents.get(up)
        return up

    def inside(box, name, where):
        if page_box and not (page_box[0] <= box[0] and page_box[1] <= box[1] and box[2] <= page_box[2]
                             and box[3] <= page_box[3]):
            faults.append(f"{where}: {name} {' '.join(map(str, box))} outside the page")

    page_box = None
    for e in root.iter():
        if e.get("class") == "alternatives":
            alts = list(e)
            if any(a.tag not in (NS + "ins", NS + "del") or a.get("class") != "alt" for a in alts):
                faults.append("alternatives holding other than ins and del of class alt")
            if sum(a.tag == NS + "ins" for a in alts) != 1:
                faults.append("alternatives without exactly one ins")
        cls = hocr_class(e)
        if cls is None:
            continue
        where = e.get("id") or cls
        if cls not in capabilities and cls != "ocrx_cinfo":
            faults.append(f"{cls} is used but not in ocr-capabilities")
        up = hocr_parent(e)
        if cls in PARENT and (up is None or up.get("class") not in PARENT[cls]):
            faults.append(f"{where}: a {cls} outside an {' or '.join(sorted(PARENT[cls]))}")
        lang = e.get("lang")
        if lang is not None:
            if langs and lang not in langs:
                faults.append(f"{where}: lang '{lang}' is not in ocr-langs")
            xml_lang = e.get("{http://www.w3.org/XML/1998/namespace}lang")
            if xml_lang is not None and xml_lang != lang:
                faults.append(f"{where}: xml:lang differs from lang")
        try:
            props = dict(properties(e.get("title", "")))
        except ValueError as err:
            faults.append(f"{where}: {err}")
            continue
        for name in PERCENT & props.keys():
            if not 0 <= float(props[name]) <= 100:
                faults.append(f"{where}: {name} {props[name]} outside 0 to 100")
        if "x_bboxes" in props:
            values = list(map(int, props["x_bboxes"].split()))
            for k in range(0, len(values), 4):
                l, t, r, b = values[k:k + 4]
                if l > r or t > b:
                    faults.append(f"{where}: x_bboxes {l} {t} {r} {b} is reversed")
                inside((l, t, r, b), "x_bboxes", where)
        if "bbox" not in props:
            if cls in BOXED:
                faults.append(f"{where}: no bbox")
            continue
        l, t, r, b = map(int, props["bbox"].split())
        if l > r or t > b:
            faults.append(f"{where}: bbox {props['bbox']} is reversed")
        if cls == "ocr_page":
            page_box = (l, t, r, b)
        else:
            inside((l, t, r, b), "bbox", where)
        if lines_only and cls == "ocr_line" and not ("x_size" in props and "baseline" in props):
            faults.append(f"{where}: a lines-only line without its measures")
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
