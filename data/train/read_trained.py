#!/usr/bin/env python3
"""Reads a contour (.svc), raster (.pts), omnifont (.pat) or italic difference (.dif) pattern file with nothing but
struct, checks its schema and prints a JSON summary: the record count and key sum, the curve,
the weights table's default and entries, and (contour, omnifont) the provenance words. Exits 1
with the broken rule on stderr."""
import json
import struct
import sys


class Bad(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Bad(what)


def thresholds_ok(t):
    return all(a < b for a, b in zip(t, t[1:])) and t[0] > 0


def read_weights(b, at):
    def entry(at):
        need(at < len(b), 'weights entry past the end')
        flag = b[at]
        need(flag in (0, 1), 'weights flag not 0 or 1')
        at += 1
        if flag == 1:
            return None, at
        need(at + 40 <= len(b), 'weights past the end')
        t = list(struct.unpack_from('<20h', b, at))
        need(thresholds_ok(t), 'thresholds not strictly increasing from above 0')
        return t, at + 40

    default, at = entry(at)
    size, n = struct.unpack_from('<iI', b, at)
    at += 8
    need(size == 131072, 'table size not 131072')
    need(n <= 16, 'page word count above 16')
    words = struct.unpack_from('<%dI' % n, b, at)
    at += 4 * n
    entries = {}
    for p in range(32 * n):
        if not (words[p // 32] >> (p % 32)) & 1:
            continue
        need(p < 512, 'page beyond the table')
        slots = b[at:at + 32]
        need(len(slots) == 32, 'slot bitmap past the end')
        at += 32
        for s in range(256):
            if (slots[s // 8] >> (s % 8)) & 1:
                t, at = entry(at)
                entries[p * 256 + s] = t
    return default, entries, at


def read_contour(b):
    need(len(b) >= 52, 'shorter than the header')
    magic, two, version, nineteen, length, flags = struct.unpack_from('<I5i', b, 0)
    need(magic == 0x53564350, 'magic')
    need(two == 2 and version in (2, 3) and nineteen == 19 and length == 74, 'version words')
    words = struct.unpack_from('<6I', b, 24)
    at = 48
    (n,) = struct.unpack_from('<i', b, at)
    at += 4
    need(0 <= n and at + 78 * n <= len(b), 'record count')
    keys = []
    for i in range(n):
        key = struct.unpack_from('<I', b, at + 78 * i)[0]
        coded = b[at + 78 * i + 4:at + 78 * i + 78]
        need(key < 131072, 'key beyond the grapheme range')
        need(all((c >> 3) <= 30 and (c & 7) >= 1 for c in coded), 'coded value or weight class out of range')
        keys.append(key)
    need(keys == sorted(keys), 'records not sorted by key')
    at += 78 * n
    (m,) = struct.unpack_from('<i', b, at)
    at += 4
    need(2 <= m <= 64, 'curve point count')
    curve = [list(struct.unpack_from('<2i', b, at + 8 * i)) for i in range(m)]
    at += 8 * m
    need(curve[0][0] == 0, 'curve does not start at distance 0')
    need(all(p[0] < q[0] and p[1] >= q[1] for p, q in zip(curve, curve[1:])), 'curve not a falling function')
    need(all(0 <= w <= 55 for _, w in curve), 'curve weight out of 0..55')
    out = {'records': n, 'keySum': sum(keys), 'graphemes': len(set(keys)), 'curve': curve}
    if flags & 2:
        default, entries, at = read_weights(b, at)
        out['default'] = default
        out['entries'] = len(entries)
    need(at == len(b), 'bytes after the end')
    out['provenance'] = list(words) if words[0] == 0x4E52544C else None
    return out


def raster_record_size(rows, columns, mask):
    if rows == 0:
        return 12
    at = 11
    for r in range(rows):
        at += columns + 1
        if (mask >> r) & 1:
            at += at % 2 + 2
    return (at + 3) // 4 * 4


def read_raster_pairs(b, at, cells, ids):
    """The pair section: records back to back, then entries sorted by first pattern whose
    offsets split the records exactly."""
    (size,) = struct.unpack_from('<i', b, at)
    at += 4
    need(0 <= size <= len(b) - at, 'pair byte count')
    records = b[at:at + size]
    at += size
    (count,) = struct.unpack_from('<i', b, at)
    at += 4
    need(0 <= count and at + 8 * count <= len(b), 'pair entry count')
    entries = [struct.unpack_from('<2hI', b, at + 8 * i) for i in range(count)]
    at += 8 * count
    need([(g, n) for g, n, _ in entries] == sorted((g, n) for g, n, _ in entries), 'pair entries not sorted')
    need(all((g, n) in ids or (n == -1 and any(i[0] == g for i in ids)) for g, n, _ in entries),
         'pair entry names no pattern of the base')
    need(not entries or entries[0][2] == 0, 'first pair entry does not start the records')
    pair_count, term_count, key_sum = 0, 0, 0
    for i, (g, n, start) in enumerate(entries):
        end = entries[i + 1][2] if i + 1 < count else size
        need(start < end <= size, 'pair entry offsets')
        while start < end:
            need(start + 12 <= end, 'pair record past its entry')
            g2, n2, bias, scale, coefficient, kind, terms = struct.unpack_from('<5h2B', records, start)
            need(g < g2, 'pair graphemes not in order')
            need((g2, n2) in ids or (n2 == -1 and any(i[0] == g2 for i in ids)), 'pair names no pattern of the base')
            need(scale >= 1, 'pair scale below 1')
            need((kind in (0, 1, 2) and n2 >= 0) or (kind == 3 and n2 == -1), 'pair kind')
            need(start + 12 + 2 * terms <= end, 'pair terms past their entry')
            pixels = records[start + 12:start + 12 + 2 * terms:2]
            need(all(p < cells for p in pixels), 'pair term pixel beyond the raster')
            pair_count += 1
            term_count += terms
            key_sum += g + g2
            start += 12 + 2 * terms
    return {'pairEntries': count, 'pairRecords': pair_count, 'pairTerms': term_count, 'pairKeySum': key_sum}, at


def read_raster(b):
    need(len(b) >= 56, 'shorter than the header')
    magic, version, n, g, flags = struct.unpack_from('<5i', b, 0)
    need(magic == 0x00053B46 and version == 7, 'magic or version')
    rows, columns, third, mask = struct.unpack_from('<4i', b, 40)
    need(1 <= rows <= 32 and 1 <= columns <= 32, 'raster parameters')
    size = raster_record_size(rows, columns, mask)
    at = 56
    need(n >= 0 and at + size * n <= len(b), 'record count')
    keys, ids = [], []
    for i in range(n):
        rec = at + size * i
        grapheme, number = struct.unpack_from('<2h', b, rec)
        ids.append((grapheme, number))
        need(grapheme >= 0 and number >= -1, 'pattern identifier')
        off = rec + 11
        for r in range(rows):
            sums = b[off:off + columns + 1]
            need(sums[0] == 0 and all(x <= y for x, y in zip(sums, sums[1:])), 'row sums fall or exceed 255')
            off += columns + 1
            if (mask >> r) & 1:
                off += (off - rec) % 2 + 2
        keys.append(grapheme)
    need(keys == sorted(keys), 'records not sorted by grapheme')
    at += size * n
    need(0 <= g <= 131072 and at + 48 * g <= len(b), 'geometry count')
    for i in range(g):
        pairs = struct.unpack_from('<12i', b, at + 48 * i)
        need(all(pairs[2 * k] <= pairs[2 * k + 1] for k in range(6)), 'geometry minimum above maximum')
    at += 48 * g
    pairs = None
    if flags & 1:
        pairs, at = read_raster_pairs(b, at, rows * columns, set(ids))
    (m,) = struct.unpack_from('<i', b, at)
    at += 4
    need(2 <= m <= (len(b) - at) // 8, 'curve point count')
    curve = [list(struct.unpack_from('<2i', b, at + 8 * i)) for i in range(m)]
    at += 8 * m
    need(all(p[0] < q[0] for p, q in zip(curve, curve[1:])), 'curve distances not rising')
    need(all(-32768 <= d <= 32767 and 0 <= w <= 255 for d, w in curve), 'curve point out of range')
    out = {'records': n, 'keySum': sum(keys), 'graphemes': len(set(keys)), 'geometry': g, 'curve': curve}
    if pairs is not None:
        out.update(pairs)
    if flags & 0x10:
        default, entries, at = read_weights(b, at)
        out['default'] = default
        out['entries'] = len(entries)
    need(at == len(b), 'bytes after the end')
    return out


def read_curve(b, at, what):
    (m,) = struct.unpack_from('<i', b, at)
    at += 4
    need(2 <= m <= (len(b) - at) // 8, what + ' point count')
    curve = [list(struct.unpack_from('<2i', b, at + 8 * i)) for i in range(m)]
    need(all(p[0] < q[0] for p, q in zip(curve, curve[1:])), what + ' distances not rising')
    return curve, at + 8 * m


def read_omnifont(b):
    need(len(b) >= 44, 'shorter than the header')
    h = struct.unpack_from('<10i', b, 0)
    need(h[0] == 342854 and h[1] == 15 and h[2] == 30 and h[7] in (4, 5), 'magic or version words')
    need(h[3] >= 0 and h[4] >= 0 and 0 <= h[5] <= 131072, 'header counts')
    at = 40
    (n,) = struct.unpack_from('<i', b, at)
    at += 4
    need(0 <= n and at + 78 * n <= len(b), 'record count')
    keys, numbers = [], {}
    for i in range(n):
        grapheme, number = struct.unpack_from('<2h', b, at + 78 * i)
        coded = b[at + 78 * i + 4:at + 78 * i + 77]
        need(grapheme >= 0 and number >= 0, 'pattern identifier')
        need(all((c >> 3) <= 31 and (c & 7) >= 1 for c in coded), 'coded value or weight class out of range')
        keys.append(grapheme)
        numbers.setdefault(grapheme, []).append(number)
    need(keys == sorted(keys), 'records not sorted by grapheme')
    need(all(v == list(range(len(v))) for v in numbers.values()), 'pattern numbers not 0, 1, ... per grapheme')
    at += 78 * n
    curve, at = read_curve(b, at, 'main curve')
    (descriptors,) = struct.unpack_from('<i', b, at)
    at += 4
    need(descriptors >= 0, 'descriptor count')
    pairs = []
    for i in range(h[4]):
        need(at + 92 <= len(b), 'differential entry past the end')
        g1, n1, g2, n2 = struct.unpack_from('<4h', b, at)
        need((g1, n1) < (g2, n2) and min(n1, n2) >= -1, 'differential identifiers')
        (count,) = struct.unpack_from('<h', b, at + 90)
        need(count >= 0 and at + 92 + 14 * count <= len(b), 'differential descriptor count')
        pairs.append((g1, g2))
        at += 92 + 14 * count
    need(pairs == sorted(pairs), 'differential entries not sorted by grapheme pair')
    at += 10
    need(at + 32 * h[5] <= len(b), 'range records past the end')
    ranges = 0
    for i in range(h[5]):
        q = struct.unpack_from('<8i', b, at + 32 * i)
        need(all(q[2 * k] <= q[2 * k + 1] for k in range(4)), 'range minimum above maximum')
        ranges += q != (-2147483648, 2147483647) * 4
    at += 32 * h[5]
    position, at = read_curve(b, at, 'position curve')
    out = {'records': n, 'keySum': sum(keys), 'graphemes': len(set(keys)), 'curve': curve,
           'differential': h[4], 'rangeRecords': h[5], 'ownRanges': ranges, 'position': position}
    if h[6] & 1:
        (limits,) = struct.unpack_from('<i', b, at)
        need(0 <= limits <= 131072 and at + 4 + 4 * limits <= len(b), 'size limit count')
        pairs = struct.unpack_from('<%dh' % (2 * limits), b, at + 4)
        need(all(v >= 0 for v in pairs), 'negative size limit')
        out['sizeLimits'] = limits
        out['sizeLimitSum'] = sum(pairs)
        at += 4 + 4 * limits
    if h[6] & 2:
        default, entries, at = read_weights(b, at)
        out['default'] = default
        out['entries'] = len(entries)
    need(at == len(b), 'bytes after the end')
    out['provenance'] = [h[3], h[8], h[9] & 0xFFFFFFFF] if h[3] == 0x4E52544C else None
    return out


def read_italic(b):
    need(len(b) >= 44, 'shorter than the header')
    magic, version, layout, n = struct.unpack_from('<4i', b, 0)
    words = struct.unpack_from('<6I', b, 16)
    need(magic == 0x00053B47 and version == 1 and layout == 30, 'magic or version words')
    need(n >= 0 and struct.unpack_from('<i', b, 20)[0] <= 0, 'header counts')
    (total,) = struct.unpack_from('<i', b, 40)
    at = 44
    keys, descriptors, applied = [], 0, 0
    for i in range(n):
        need(at + 86 <= len(b), 'record past the end')
        bias, norm = struct.unpack_from('<2h', b, at)
        inactive = b[at + 8]
        grapheme, count = struct.unpack_from('<2h', b, at + 82)
        need(0 <= grapheme, 'grapheme')
        need(inactive != 0 or norm >= 1, 'applied pattern with a norm below 1')
        need(count >= 0 and at + 86 + 14 * count <= len(b), 'descriptor count')
        applied += inactive == 0
        keys.append(grapheme)
        descriptors += count
        at += 86 + 14 * count
    need(all(x < y for x, y in zip(keys, keys[1:])), 'records not in strictly rising grapheme order')
    need(total == descriptors, 'descriptor total')
    need(at == len(b), 'bytes after the end')
    return {'records': n, 'keySum': sum(keys), 'applied': applied, 'descriptors': descriptors,
            'provenance': list(words[2:]) if words[2] == 0x4E52544C else None}


def main():
    try:
        with open(sys.argv[1], 'rb') as f:
            data = f.read()
        if sys.argv[1].endswith('.pts'):
            summary = read_raster(data)
        elif sys.argv[1].endswith('.pat'):
            summary = read_omnifont(data)
        elif sys.argv[1].endswith('.dif'):
            summary = read_italic(data)
        else:
            summary = read_contour(data)
    except (Bad, struct.error) as e:
        print(f'{sys.argv[1]}: {e}', file=sys.stderr)
        return 1
    print(json.dumps(summary))
    return 0


if __name__ == '__main__':
    sys.exit(main())
