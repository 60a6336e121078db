#!/usr/bin/env python3
"""Writes the grapheme catalog's lookup tables as a C++ source, at build time.

Input: data/graphemes/catalog.txt (id, name, text, aliases; see data/graphemes/README.md).
Output: the rows in id order, the text keys (name, text and every further alias of a row, as
UTF-16 code units) and the name keys (every alias as its Windows-1251 bytes), each key table
sorted as the library searches it and free of repeats. The rows are checked as the library once
checked them at start-up; a bad row fails the build with its line.

Usage: make_catalog_tables.py CATALOG OUTPUT
       make_catalog_tables.py --self-test     # bad rows are refused, good ones sorted
"""
import os
import re
import sys

FIRST_USER_GRAPHEME = 0x4000


class BadCatalog(Exception):
    pass


def fail(line, what):
    raise BadCatalog("%s: %s" % (what, line))


def data_lines(text):
    for line in text.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        # A comment starts with '#'; "#" and a tab is a row for the grapheme named "#".
        if not line or (line.startswith("#") and not line.startswith("#\t")):
            continue
        yield line.split("\t")


def units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return tuple(int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2))


def code_points(field):
    out = []
    while field:
        if len(field) < 3 or not field.startswith("U+"):
            return None
        field = field[2:]
        end = field.find(" ")
        digits = field if end < 0 else field[:end]
        try:
            value = int(digits, 16)
        except ValueError:
            return None
        if not digits or value > 0xFFFF or not all(c in "0123456789abcdefABCDEF" for c in digits):
            return None
        out.append(value)
        field = "" if end < 0 else field[end + 1:]
    return tuple(out) if out else None


def sort_unique(table, what):
    table = sorted(set(table))
    for a, b in zip(table, table[1:]):
        if a[0] == b[0]:
            fail(a[0], what)
    return table


def build(text):
    rows = {}
    texts, names = [], []
    for f in data_lines(text):
        line = f[0]
        if len(f) != 4:
            fail(line, "catalog row without four fields")
        ident = int(f[0]) if re.fullmatch(r"[0-9]{1,9}", f[0]) else -1
        if ident < 1 or ident >= FIRST_USER_GRAPHEME or ident in rows:
            fail(line, "catalog id out of range or given twice")
        row_text = code_points(f[2])
        if row_text is None:
            fail(line, "catalog text is not U+XXXX code points")
        name = units(f[1])
        if not name:
            fail(line, "catalog row without a name")
        rows[ident] = (name, row_text)
        texts.append((name, ident))
        texts.append((row_text, ident))
        aliases = f[3].split(" ") if f[3] else []
        if not aliases:
            fail(line, "catalog row without aliases")
        for i, alias in enumerate(aliases):
            if i == 0 and units(alias) != name:
                fail(line, "the first alias is not the name")
            try:
                data = alias.encode("cp1251")
            except UnicodeEncodeError:
                data = b""
            if not data or b"\0" in data:
                fail(line, "alias not expressible in Windows-1251")
            names.append((data, ident))
            # The first alias is the name, whose text key the row holds already.
            if i > 0:
                texts.append((units(alias), ident))
    texts = sort_unique(texts, "a catalog text or alias names two graphemes")
    names = sort_unique(names, "a catalog alias names two graphemes")
    return rows, texts, names


def write(rows, texts, names, output):
    pool = []  # UTF-16 code units of every row field and text key
    where = {}

    def place(key):
        if key not in where:
            where[key] = len(pool)
            pool.extend(key)
        return where[key]

    row_lines = []
    for ident in sorted(rows):
        name, text = rows[ident]
        row_lines.append("    {%d, %d, %d, %d, %d}," % (ident, place(name), len(name), place(text), len(text)))
    text_lines = ["    {%d, %d, %d}," % (place(k), len(k), i) for k, i in texts]
    data = bytearray()
    name_lines = []
    for k, i in names:
        name_lines.append("    {%d, %d, %d}," % (len(data), len(k), i))
        data.extend(k)

    def numbers(values, per_line):
        values = list(values) or [0]
        return "\n".join("    " + " ".join("%d," % v for v in values[i:i + per_line])
                         for i in range(0, len(values), per_line))

    source = """// Generated from data/graphemes/catalog.txt at build time by make_catalog_tables.py; edit
// the data file instead.
#include "lumen/VidOvide/graphemes/CatalogTables.h"

namespace Lumen::CatalogTables {

const char16_t kUnits[] = {
%s
};
const unsigned char kNameBytes[] = {
%s
};
const SRow kRows[] = {
%s
};
const int kRowCount = %d;
const SKey kTexts[] = {
%s
};
const int kTextCount = %d;
const SKey kNames[] = {
%s
};
const int kNameCount = %d;

}  // namespace Lumen::CatalogTables
""" % (numbers(pool, 16), numbers(data, 20), "\n".join(row_lines), len(row_lines),
       "\n".join(text_lines), len(text_lines), "\n".join(name_lines), len(name_lines))
    with open(output + ".tmp", "w", encoding="utf-8") as out:
        out.write(source)
    os.replace(output + ".tmp", output)


def self_test():
    good = "# a comment\n\n2\tb\tU+0062\tb\r\n1\tA\tU+0041\tA Alpha \u0410\n3\t#\tU+0023\t#\n"
    rows, texts, names = build(good)
    assert sorted(rows) == [1, 2, 3], rows
    assert rows[3] == ((0x23,), (0x23,)), rows[3]
    assert [k for k, _ in names] == sorted(k for k, _ in names)
    assert (b"\xc0", 1) in names, names  # the Cyrillic alias as its Windows-1251 byte
    assert ((0x41,), 1) in texts and ((0x410,), 1) in texts
    bad = [
        ("1\tA\tU+0041\n", "four fields"),
        ("0\tA\tU+0041\tA\n", "out of range"),
        ("16384\tA\tU+0041\tA\n", "out of range"),
        ("1\tA\tU+0041\tA\n1\tB\tU+0042\tB\n", "given twice"),
        ("1\tA\t0041\tA\n", "code points"),
        ("1\tA\tU+10000\tA\n", "code points"),
        ("1\t\tU+0041\t\n", "without a name"),
        ("1\tA\tU+0041\tB\n", "first alias"),
        ("1\tA\tU+0041\t\n", "without aliases"),
        ("1\t\u4e00\tU+4E00\t\u4e00\n", "Windows-1251"),
        ("1\tA\tU+0041\tA\n2\tB\tU+0041\tB\n", "names two graphemes"),
        ("1\tA\tU+0041\tA X\n2\tB\tU+0042\tB X\n", "names two graphemes"),
    ]
    for text, what in bad:
        try:
            build(text)
        except BadCatalog as e:
            assert what in str(e), (text, str(e))
        else:
            raise AssertionError("accepted: %r" % text)
    print("make_catalog_tables self-test passed")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        try:
            rows, texts, names = build(f.read())
        except BadCatalog as e:
            sys.exit("%s: %s" % (sys.argv[1], e))
    write(rows, texts, names, sys.argv[2])


if __name__ == "__main__":
    main()
