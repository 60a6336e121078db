#!/usr/bin/env python3
"""Builds the grapheme catalog, the translation rows and the accent rows of data/graphemes.

Inputs: data/langinfo/character-names.txt (character names), used-names.txt (grapheme names the
recognizer's tables use), the Unicode character database of Python's unicodedata module
(decompositions, categories, names) and the glyph extents of DejaVu Sans (vertical geometry).
Outputs: catalog.txt, translations.txt, grid-accents.txt, letter-accents.txt. Ids of names that
catalog.txt already holds are kept, so that rebuilding never renumbers a grapheme.

Run from the repository root:  python3 data/graphemes/make_graphemes.py
With --check it writes nothing and fails when the files here are not what it makes.
"""
import os
import re
import struct
import sys
import unicodedata as ud

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
MAX_ID = 0x4000

# Combining marks (as NFD gives them after the base letter) -> (accent kind, name suffix).
MARKS = {
    (0x301,): (1, '/'), (0x300,): (2, '`'), (0x302,): (3, '^'), (0x303,): (4, '~'),
    (0x304,): (5, '|'), (0x306,): (6, '('), (0x307,): (7, '.'), (0x308,): (8, ':'),
    (0x30A,): (9, 'o'), (0x30B,): (10, '"'), (0x30C,): (11, 'v'), (0x312,): (12, "'"),
    (0x30D,): (13, '!'), (0x308, 0x301): (14, '/:'), (0x30A, 0x301): (15, 'o/'),
    (0x326,): (58, ','), (0x327,): (59, ','), (0x328,): (60, ','),
}
# A caron that lower-case d, l, t (and capital L) carry is written as an apostrophe: such a
# letter only looks accented.
APOSTROPHE_CARON = set('dltL')
# Letters with an attached stroke or a descender, which Unicode does not decompose.
HAND_ACCENTS = [  # (accented, base, kind)
    ('Đ', 'D', 65), ('đ', 'd', 65), ('Ł', 'L', 65), ('ł', 'l', 65), ('Ø', 'O', 65), ('ø', 'o', 65),
    ('Җ', 'Ж', 61), ('җ', 'ж', 61), ('Қ', 'К', 61), ('қ', 'к', 61), ('Ң', 'Н', 61), ('ң', 'н', 61),
    ('Ҳ', 'Х', 61), ('ҳ', 'х', 61), ('Ҷ', 'Ч', 61), ('ҷ', 'ч', 61),
    ('Ҙ', 'З', 61), ('ҙ', 'з', 61),
]
# Characters that share one grapheme with another because their shapes are the same.
SAME_SHAPE = {
    'c': 'C', 'o': 'O', '0': 'O', 'З': '3', 'з': '3',
    'А': 'A', 'В': 'B', 'Е': 'E', 'К': 'K', 'М': 'M', 'Н': 'H', 'О': 'O', 'Р': 'P', 'С': 'C',
    'Т': 'T', 'Х': 'X', 'а': 'a', 'е': 'e', 'о': 'O', 'р': 'p', 'с': 'C', 'у': 'y', 'х': 'x',
    'Ҫ': 'Ç', 'ҫ': 'Ç', 'Ѕ': 'S', 'ѕ': 's', 'І': 'I', 'і': 'i', 'Ј': 'J', 'ј': 'j',
    'Α': 'A', 'Β': 'B', 'Ε': 'E', 'Ζ': 'Z', 'Η': 'H', 'Ι': 'I', 'Κ': 'K', 'Μ': 'M', 'Ν': 'N',
    'Ο': 'O', 'Ρ': 'P', 'Τ': 'T', 'Υ': 'Y', 'Χ': 'X', 'ο': 'O',
}
FRACTIONS = {'1of2': '½', '1of4': '¼', '3of4': '¾', '1of8': '⅛', '3of8': '⅜', '5of8': '⅝',
             '7of8': '⅞'}
# Italic Cyrillic letters that share the shape of another grapheme.
EXTRA_READINGS = {'delta': 'б', 'г1|': 'г', 'u1|': 'п', 'ш|': 'т'}
# Graphemes whose readings are not the characters their names spell.
SPECIAL_TEXTS = {'UNKNOWN': '\ue000', 'SPACE': ' ', 'NewLine': '\ue002', 'j_CHO-6': '丁'}
# Graphemes named by a short name of the one character they stand for (currency, mathematical,
# card and arrow signs, the geometric shapes and stars used as bullets, the OCR-A and E-13B
# special symbols), by its Unicode name.
SYMBOLS = {
    'Fr': 'FRENCH FRANC SIGN', 'Pts': 'PESETA SIGN', 'Lira': 'LIRA SIGN',
    'Sheqel': 'NEW SHEQEL SIGN', 'cent': 'CENT SIGN', 'inf': 'INFINITY',
    'mul': 'MULTIPLICATION SIGN', 'div': 'DIVISION SIGN', '!=': 'NOT EQUAL TO',
    '<=': 'LESS-THAN OR EQUAL TO', '>=': 'GREATER-THAN OR EQUAL TO', '~=': 'ALMOST EQUAL TO',
    '==': 'IDENTICAL TO', '||': 'DOUBLE VERTICAL LINE', 'par': 'SECTION SIGN',
    'c/o': 'CARE OF', 'female': 'FEMALE SIGN', 'male': 'MALE SIGN',
    'spades': 'BLACK SPADE SUIT', 'clubs': 'BLACK CLUB SUIT', 'hearts': 'BLACK HEART SUIT',
    'black_diamond': 'BLACK DIAMOND', 'white_diamond': 'WHITE DIAMOND',
    'black_diamond_x': 'BLACK DIAMOND MINUS WHITE X',
    'black_triangle_up': 'BLACK UP-POINTING TRIANGLE', 'white_triangle_up': 'WHITE UP-POINTING TRIANGLE',
    'black_triangle_down': 'BLACK DOWN-POINTING TRIANGLE',
    'white_triangle_down': 'WHITE DOWN-POINTING TRIANGLE',
    'black_triangle_right': 'BLACK RIGHT-POINTING TRIANGLE',
    'white_triangle_right': 'WHITE RIGHT-POINTING TRIANGLE',
    'black_triangle_left': 'BLACK LEFT-POINTING TRIANGLE',
    'white_triangle_left': 'WHITE LEFT-POINTING TRIANGLE',
    'black_circle': 'BLACK CIRCLE', 'white_circle': 'WHITE CIRCLE', 'bullseye': 'BULLSEYE',
    'black_square': 'BLACK SQUARE', 'white_square': 'WHITE SQUARE', 'black_star': 'BLACK STAR',
    'white_star': 'WHITE STAR', 'tick': 'CHECK MARK', 'arr_L': 'LEFTWARDS ARROW', 'arr_U': 'UPWARDS ARROW',
    'arr_R': 'RIGHTWARDS ARROW', 'arr_D': 'DOWNWARDS ARROW', 'arr_LR': 'LEFT RIGHT ARROW',
    'arr_UD': 'UP DOWN ARROW', 'arr_UD_': 'UP DOWN ARROW WITH BASE',
    'ocra_hook': 'OCR HOOK', 'ocra_chair': 'OCR CHAIR', 'ocra_fork': 'OCR FORK',
    'ocra_forki': 'OCR INVERTED FORK', 'ocra_belt': 'OCR BELT BUCKLE', 'ocra_bowtie': 'OCR BOW TIE',
    'micr_A': 'OCR BRANCH BANK IDENTIFICATION', 'micr_B': 'OCR AMOUNT OF CHECK',
    'micr_C': 'OCR DASH', 'micr_D': 'OCR CUSTOMER ACCOUNT NUMBER',
    'Тц': 'CYRILLIC CAPITAL LIGATURE TE TSE', 's1t': 'LATIN SMALL LIGATURE LONG S T',
}
# Ligature characters of the font tables stand for their letters: the grapheme "fi" is read
# and written as the two letters, as the recognizer's word models expect.
LETTER_LIGATURES = {chr(c) for c in range(0xFB00, 0xFB07)} - {'\ufb05'}
# Readings that differ from the character a grapheme's text is.
READINGS = {'s1t': 'st'}
# Shapes whose names spell no character: letters with a stroke, hook or descender, Greek
# capitals with the tonos before them, the Hebrew forms of punctuation, Armenian signs, and
# letters with a vertical line above (no precomposed character: the letter and U+030D).
SHAPE_READINGS = {
    '01': '0', 'H|': 'Ħ', 'T|': 'Ŧ', 't|': 'ŧ', "'n": 'ŉ', 'o_': 'º', 'over': '‾', 'ocra_0': '0', 'ocrb_OU': 'O',
    "'A": 'Ά', "'E": 'Έ', "'H": 'Ή', "'I": 'Ί', "'O": 'Ό', "'Y": 'Ύ', "'Omega": 'Ώ',
    "O'": "O'", "G'1": 'Ģ', 'К-1': 'Ҟ', 'К-2': 'Ҝ', 'k-2': 'ҟ', 'Ч-1': 'Ҹ', 'г1-1': 'ғ',
    'П,': 'Ԥ', 'X,': 'Ҳ', "Г'": 'Ґ', 'oe/': 'œ\u0301', '|||': '|||', 'g_O1:': 'ö',
    'ГОтат': 'ГӨ',
    'h_(': '(', 'h_)': ')', 'h_,': ',', 'h_.': '.', 'h_-': '\u05be',
    'ar_:': '\u0589', 'ar_etern': '\u058d',
    'I!': 'I\u030d', 'O!': 'O\u030d', 'U!': 'U\u030d', 'a1!': 'a\u030d', 'i!:': 'ï\u030d',
}
# Further readings of a grapheme: the slashed zero is read as a zero and as the letter Ø.
READINGS_OF = {'01': ['Ø']}
# Latin spellings under which some tables list a Cyrillic grapheme (the same shape at the same
# place of the lists): further aliases of that grapheme.
LATIN_SPELLINGS = {'Ха': ['Xa']}
# Graphemes of one shape for a capital and its small letter.
CASE_PAIRS = {'Атат': 'Әә', 'Отат': 'Өө'}


def cp1251(s):
    try:
        s.encode('cp1251')
        return True
    except UnicodeEncodeError:
        return False


def read_char_names():
    names = {}
    for line in open(os.path.join(ROOT, 'data/langinfo/character-names.txt'), encoding='utf-8'):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        f = line.split('\t')
        if len(f) >= 2 and f[1].startswith('U+'):
            names[f[0]] = chr(int(f[1][2:], 16))
    for c in range(0x21, 0x7F):
        names.setdefault(chr(c), chr(c))
    return names


def glyph_extents(path):
    """(yMin, yMax) of every character of the font's Unicode cmap, and the font's metrics."""
    data = open(path, 'rb').read()
    ntables = struct.unpack('>H', data[4:6])[0]
    tables = {}
    for i in range(ntables):
        tag, _, off, ln = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag.decode()] = (off, ln)
    head = tables['head'][0]
    loc_long = struct.unpack('>h', data[head + 50:head + 52])[0]
    os2 = tables['OS/2'][0]
    x_height, cap_height = struct.unpack('>hh', data[os2 + 86:os2 + 90])
    cmap = tables['cmap'][0]
    n = struct.unpack('>H', data[cmap + 2:cmap + 4])[0]
    sub = None
    for i in range(n):
        pid, eid, off = struct.unpack('>HHI', data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        if pid == 3 and eid == 1:
            sub = cmap + off
    segx2 = struct.unpack('>H', data[sub + 6:sub + 8])[0]
    seg = segx2 // 2
    ends = struct.unpack('>%dH' % seg, data[sub + 14:sub + 14 + segx2])
    starts = struct.unpack('>%dH' % seg, data[sub + 16 + segx2:sub + 16 + 2 * segx2])
    deltas = struct.unpack('>%dh' % seg, data[sub + 16 + 2 * segx2:sub + 16 + 3 * segx2])
    ro_at = sub + 16 + 3 * segx2
    ros = struct.unpack('>%dH' % seg, data[ro_at:ro_at + segx2])
    loca = tables['loca'][0]
    glyf = tables['glyf'][0]

    def glyph_offset(g):
        if loc_long:
            return struct.unpack('>II', data[loca + 4 * g:loca + 4 * g + 8])
        a, b = struct.unpack('>HH', data[loca + 2 * g:loca + 2 * g + 4])
        return a * 2, b * 2

    ext = {}
    for s in range(seg):
        for c in range(starts[s], ends[s] + 1):
            if c == 0xFFFF:
                continue
            if ros[s] == 0:
                g = (c + deltas[s]) & 0xFFFF
            else:
                at = ro_at + 2 * s + ros[s] + 2 * (c - starts[s])
                g = struct.unpack('>H', data[at:at + 2])[0]
                if g:
                    g = (g + deltas[s]) & 0xFFFF
            if not g:
                continue
            a, b = glyph_offset(g)
            if b > a:
                ymin, _, ymax = struct.unpack('>hhh', data[glyf + a + 4:glyf + a + 10])
                ext[chr(c)] = (ymin, ymax)
    return ext, x_height, cap_height


EXT, XH, CAPH = glyph_extents(FONT)
if XH <= 0 or CAPH <= 0:  # an OS/2 table before version 2 has no heights: measure x and H
    XH, CAPH = EXT['x'][1], EXT['H'][1]


def geometry(text):
    """The level names (top, body top, bottom, body bottom) of a text from the font's extents:
    tall or small-letter top, base line or descender bottom; symbols take the default."""
    if not text or not all(ud.category(c)[0] in 'LN' and c in EXT for c in text):
        return 'A1 A1 B1 B1'
    ymin = min(EXT[c][0] for c in text)
    ymax = max(EXT[c][1] for c in text)
    top = 'A5' if ymax > (XH + CAPH) / 2 else 'A2'
    bottom = 'B3' if ymin < -XH / 8 else 'B2'
    return f'{top} A1 {bottom} B1'


def decompose(ch):
    """(base, kind, suffix) for a precomposed letter whose marks we know, else None."""
    d = ud.normalize('NFD', ch)
    if len(d) < 2 or ud.category(d[0])[0] != 'L':
        return None
    marks = tuple(ord(c) for c in d[1:])
    if marks not in MARKS:
        return None
    kind, suffix = MARKS[marks]
    if marks == (0x30C,) and d[0] in APOSTROPHE_CARON:
        kind, suffix = 65, "'"
    if marks == (0x327,) and d[0] == 'g':  # the small g carries its cedilla above, turned
        kind, suffix = 12, "'"
    return d[0], kind, suffix


def thai_name(ch):
    n = ud.name(ch, '').replace('THAI CHARACTER ', '')
    if not n or n.startswith('THAI DIGIT'):
        return None
    if n.startswith('SARA '):
        return 'sara' + ''.join(w.capitalize() for w in n[5:].split())
    if n.startswith('MAI '):
        return n[4:].lower().replace('-', '_').replace(' ', '')
    return n.lower().replace(' ', '').replace('-', '_')


def kana_name(ch):
    n = ud.name(ch, '')
    prefix = 'hir_' if n.startswith('HIRAGANA') else 'kat_'
    w = n.split()
    syl = w[-1].lower()
    return prefix + (syl + '1' if 'SMALL' in w else syl)


def greek_name(ch):
    n = ud.name(ch, '')
    m = re.match(r'GREEK (CAPITAL|SMALL) LETTER (\w+)$', n)
    if not m:
        return None
    base = m.group(2).lower()
    if base == 'final':
        return None
    return base.capitalize() if m.group(1) == 'CAPITAL' else base


OUTPUTS = ('catalog.txt', 'grid-accents.txt', 'letter-accents.txt', 'translations.txt')


def main():
    """Writes the files here; with --check, into a scratch folder, and fails when they differ
    from the files here (a data file edited by hand, or a generator change not yet run)."""
    if sys.argv[1:] == ['--check']:
        import filecmp
        import tempfile
        with tempfile.TemporaryDirectory() as scratch:
            build(scratch)
            stale = [f for f in OUTPUTS
                     if not filecmp.cmp(os.path.join(scratch, f), os.path.join(HERE, f), shallow=False)]
        if stale:
            print('not what make_graphemes.py makes: ' + ' '.join(stale), file=sys.stderr)
            sys.exit(1)
        return
    if sys.argv[1:]:
        sys.exit('usage: make_graphemes.py [--check]')
    build(HERE)


def build(out_dir):
    char_names = read_char_names()
    name_of_char = {}
    for name, ch in char_names.items():
        if name.startswith('_') and len(name) > 1 and '\u0400' <= name[1] <= '\u04ff':
            name = name[1:]  # Cyrillic character names carry a leading underscore
        name_of_char.setdefault(ch, name)
    used = [l.rstrip('\n') for l in open(os.path.join(HERE, 'used-names.txt'), encoding='utf-8')
            if l.strip()]

    # The characters the catalog covers.
    chars = set(char_names.values())
    chars |= {chr(c) for c in range(0x21, 0x7F)}
    for lo, hi in [(0xA1, 0x24F), (0x1E00, 0x1EFF), (0x386, 0x3CE), (0x400, 0x4FF),
                   (0x5D0, 0x5EA), (0xE01, 0xE5B), (0x3041, 0x3096), (0x30A1, 0x30FA)]:
        for c in range(lo, hi + 1):
            ch = chr(c)
            cat = ud.category(ch)
            if cat[0] in 'LNPS' or (0xE01 <= c <= 0xE5B and cat[0] == 'M'):
                if 0x00 <= c < 0x250 or 0x1E00 <= c <= 0x1EFF:
                    if cat[0] == 'L' and len(ud.normalize('NFD', ch)) > 1 and not decompose(ch):
                        continue  # no accent kind for its marks
                    if 0x180 <= c < 0x250 and ch not in name_of_char and not decompose(ch):
                        continue
                chars.add(ch)
    chars -= {'\ue000', '\ue001', '\ue002'}
    chars -= LETTER_LIGATURES  # named by their letters ("fi"), see LETTER_LIGATURES
    # Fullwidth or compatibility forms are left to character graphemes.
    chars = {c for c in chars if ud.category(c) != 'Cn' and not ('\u02b0' <= c <= '\u036f')}

    decomp = {}
    for ch, b, k in HAND_ACCENTS:
        decomp[ch] = (b, k, None)
    for ch in sorted(chars):
        d = decompose(ch)
        if d and d[0] in chars:
            decomp.setdefault(ch, d)

    def shape_key(ch):
        if ch in SAME_SHAPE:
            return SAME_SHAPE[ch]
        if ch in decomp and decomp[ch][2] is not None:
            b, k, _ = decomp[ch]
            kb = shape_key(b)
            if kb != b:
                comp = ud.normalize('NFC', kb + ud.normalize('NFD', ch)[1:])
                if len(comp) == 1 and comp in chars:
                    return comp
        return ch

    def char_name(ch):
        """An 8-bit name for one character, or None."""
        if '!' <= ch <= '~':
            return ch
        # Symbols of the code page go by their short names ("TM", "<<"); letters by themselves.
        if ch in name_of_char and cp1251(name_of_char[ch]) and ud.category(ch)[0] not in 'LN':
            return name_of_char[ch]
        if cp1251(ch) and ud.category(ch)[0] in 'LNPS':
            return ch
        if ch in name_of_char and cp1251(name_of_char[ch]):
            return name_of_char[ch]
        if ch in decomp and decomp[ch][2] is not None:
            b, k, suffix = decomp[ch]
            bn = char_name(b)
            if bn:
                return bn + suffix
        if '\u0e00' <= ch <= '\u0e7f':
            return thai_name(ch)
        if '\u3040' <= ch <= '\u30ff':
            return kana_name(ch)
        if '\u0370' <= ch <= '\u03ff':
            return greek_name(ch)
        return None

    groups = {}
    for ch in sorted(chars):
        groups.setdefault(shape_key(ch), []).append(ch)
    rows = {}  # name -> (text, [aliases], members)
    taken = set()
    for key in sorted(groups):
        name = char_name(key)
        if not name or name in taken:
            print('no name for', 'U+%04X' % ord(key), file=sys.stderr)
            continue
        members = groups[key]
        aliases = [name]
        if cp1251(key) and key != name and key not in taken and ud.category(key)[0] in 'PS':
            aliases.append(key)  # the code page's own character for a symbol with a short name
        for m in members:
            a = char_name(m)
            if a and a not in taken and a not in aliases:
                aliases.append(a)
        aliases += [a for a in LATIN_SPELLINGS.get(name, []) if a not in taken]
        taken.update(aliases)
        rows[name] = (key, aliases, members)

    # The names the tables use that no character gave.
    def resolve(name):
        if name in SYMBOLS:
            return ud.lookup(SYMBOLS[name])
        if name in rows:
            r = rows[name]
            reading = r[3] if len(r) > 3 else r[0]
            return ud.normalize('NFKC', reading) if reading in LETTER_LIGATURES else reading
        if name in char_names:
            return char_names[name]
        if '_' + name in char_names:  # Cyrillic and other letters named with an underscore
            return char_names['_' + name]
        m = re.fullmatch(r'j_U\+([0-9A-F]{4})', name)
        if m:
            return chr(int(m.group(1), 16))
        if name in FRACTIONS:
            return FRACTIONS[name]
        m = re.match(r'^[gG]_(.+)$', name)
        if m and m.group(1) not in ('e_up',):
            r = resolve(m.group(1).replace(':e', ':'))
            if r:
                return r
        m = re.match(r'^(.*\D)\d+$', name)
        if m:
            return resolve(m.group(1))
        for suffix in sorted({v[1] for v in MARKS.values()}, key=len, reverse=True):
            if name.endswith(suffix) and len(name) > len(suffix):
                base = resolve(name[:-len(suffix)])
                if base and len(base) == 1:
                    for marks, (k, s) in MARKS.items():
                        if s == suffix:
                            comp = ud.normalize('NFC', base + ''.join(map(chr, marks)))
                            if len(comp) == 1:
                                return comp
                if base and len(base) > 1:
                    for marks, (k, s) in MARKS.items():
                        if s == suffix:
                            comp = ud.normalize('NFC', base[-1] + ''.join(map(chr, marks)))
                            if len(comp) == 1:
                                return base[:-1] + comp
        if re.fullmatch(r'[a-zA-Z]{2,3}', name) or re.fullmatch(r'[а-яА-ЯёЁ]{2,3}', name):
            return name
        return None

    mark_names = {l.split('\t')[0] for l in open(os.path.join(HERE, 'accent-marks.txt'), encoding='utf-8')
             if l.strip() and not l.startswith('#')}

    def single(name):
        """The one character a grapheme name reads as, or None."""
        r = SHAPE_READINGS.get(name) or resolve(name)
        return r if r and len(r) == 1 else None

    def shape_reading(name):
        """Readings of names that spell no character: the shapes of SHAPE_READINGS, raised
        forms and mirrored forms of a grapheme, and glued pairs or triples of graphemes."""
        if name in SHAPE_READINGS:
            return SHAPE_READINGS[name]
        if name in mark_names or name in EXTRA_READINGS:
            return None  # an accent mark is read only with its letter
        for suffix in ('_up', 'rev'):
            if name.endswith(suffix) and len(name) > len(suffix):
                base = name[:-len(suffix)]
                r = resolve(base) or shape_reading(base)
                if not r and all(single(c) for c in base):
                    r = ''.join(single(c) for c in base)
                return r if r and len(r) <= 3 else None

        def split(rest, parts):
            if not rest:
                return parts
            if len(parts) == 3:
                return None
            for n in range(len(rest), 0, -1):
                c = single(rest[:n]) if rest[:n] != name else None
                if c:
                    found = split(rest[n:], parts + [c])
                    if found:
                        return found
            return None
        parts = split(name, [])
        return ''.join(parts) if parts and len(parts) > 1 else None

    suffixes = sorted({v[1] for v in MARKS.values()}, key=len, reverse=True)
    kinds_of_suffix = {}
    for marks, (k, sfx) in MARKS.items():
        kinds_of_suffix.setdefault(sfx, []).append(k)
    # The letter accent table as the old translation table reads it: (base, kind) -> letter.
    letter_of = {(b, k): ch for ch, (b, k, _) in decomp.items() if b not in decomp}

    def accent_form(name):
        """(base grapheme, kind, reading) when name is a grapheme of the catalog followed by an
        accent suffix and the base's reading takes that accent on its last letter."""
        b = name[:-2]
        if name.endswith(':e') and b in rows and b not in accent_of:
            # A small e above (kind 16), the old German form of the diaeresis of its letter.
            r = rows[b]
            reading = r[3] if len(r) > 3 else r[0]
            if len(reading) == 1 and letter_of.get((reading, 8)):
                return b, 16, letter_of[(reading, 8)]
        for sfx in suffixes:
            b = name[:-len(sfx)]
            if not name.endswith(sfx) or not b or b not in rows or b in accent_of:
                continue
            r = rows[b]
            reading = r[3] if len(r) > 3 else r[0]
            if not reading or reading[-1] in decomp:
                continue
            for k in kinds_of_suffix[sfx]:
                comp = letter_of.get((reading[-1], k))
                if comp:
                    return b, k, reading[:-1] + comp
        return None

    keys = set()  # every name, text and alias given so far (the keys of the text table)
    for name, (text, aliases, members) in rows.items():
        keys.add(name)
        keys.add(text)
        keys.update(aliases)
    accent_of = {}
    for name in used:
        if name in taken:
            continue
        form = None if name in SYMBOLS or name in CASE_PAIRS else accent_form(name)
        if name in CASE_PAIRS:
            readings = CASE_PAIRS[name][0]
        elif form:
            accent_of[name] = form[:2]
            readings = form[2]
        else:
            readings = SPECIAL_TEXTS.get(name) or resolve(name) or shape_reading(name)
        if readings and readings in LETTER_LIGATURES:
            readings = ud.normalize('NFKC', readings)
        # The catalog text: the one character a short name stands for ("TM" is "™"), the
        # accented letter of an accented shape variant with its digit ("a1`" is "à1"), else
        # the name itself; never a text that already names another grapheme.
        text = name
        if name not in ('UNKNOWN', 'SPACE', 'NewLine') and readings:
            if form and re.search(r'\d$', form[0]) and len(readings) == 1:
                candidate = readings + form[0][-1]
            elif form or len(readings) == 1:
                candidate = readings
            else:
                candidate = name
            if candidate not in keys:
                text = candidate
        if name in READINGS:
            readings = READINGS[name]
        aliases = [name]
        if name == '(c)':
            aliases.append('(C)')
        if name == 'ют':
            aliases.append('ЮТ')
        taken.update(aliases)
        keys.update(aliases)
        keys.add(text)
        rows[name] = (text, aliases, [], readings)
    rows = {n: (v + (None,))[:4] if len(v) == 3 else v for n, v in rows.items()}

    # Stable ids: keep those of catalog.txt, number new names after the highest.
    old = {}
    path = os.path.join(HERE, 'catalog.txt')
    if os.path.exists(path):
        for line in open(path, encoding='utf-8'):
            if line.startswith('#') or not line.strip():
                continue
            f = line.rstrip('\n').split('\t')
            old[f[1]] = int(f[0])
    ids = dict(old)
    ids.setdefault('UNKNOWN', 1)
    ids.setdefault('SPACE', 2)
    used_ids = set(ids.values())
    nxt = max(used_ids | {2}) + 1
    for name in sorted(rows, key=lambda n: (n not in SPECIAL_TEXTS, len(rows[n][0]) != 1,
                                             rows[n][0], n)):
        if name not in ids:
            while nxt in used_ids:
                nxt += 1
            ids[name] = nxt
            used_ids.add(nxt)
    assert max(ids[n] for n in rows) < MAX_ID

    def u(text):
        return ' '.join('U+%04X' % ord(c) for c in text)

    with open(os.path.join(out_dir, 'catalog.txt'), 'w', encoding='utf-8') as out:
        out.write('# Generated by make_graphemes.py; see README.md. id, name, text, aliases.\n')
        for name in sorted(rows, key=lambda n: ids[n]):
            text, aliases, _, _ = rows[name]
            if name in ('UNKNOWN', 'SPACE', 'NewLine'):
                text = name  # special graphemes are written by name; their readings differ
            out.write('%d\t%s\t%s\t%s\n' % (ids[name], name, u(text), ' '.join(aliases)))

    # Accent rows: an accented grapheme from its base grapheme.
    grapheme_of = {}
    for name, (text, aliases, members, _) in rows.items():
        for m in members:
            grapheme_of[m] = name
    grid_rows = []  # (accented, base, kind, extra) in file order
    for name in sorted(rows, key=lambda n: ids[n]):
        key = rows[name][0]
        if key in decomp and len(rows[name][2]) > 0 and decomp[key][0] not in decomp:
            # A letter whose base is itself accented (Ǿ from Ø) is left out: in the ring of the
            # plain letter it would be read as the plain letter with the accent (Ó).
            b, k, _ = decomp[key]
            base = grapheme_of.get(shape_key(b))
            if base and base != name:
                grid_rows.append((name, base, k, 0))
        elif name in accent_of:
            # Accented forms of shape variants and ligatures; the extra word marks an accent
            # over a letter inside a ligature.
            base, k = accent_of[name]
            grid_rows.append((name, base, k, 1 if name == 'fe/' else 0))
    with open(os.path.join(out_dir, 'grid-accents.txt'), 'w', encoding='utf-8') as out:
        out.write('# Generated by make_graphemes.py; see README.md. accented, base, kind, extra.\n')
        for row in grid_rows:
            out.write('%s\t%s\t%d\t%d\n' % row)
    with open(os.path.join(out_dir, 'letter-accents.txt'), 'w', encoding='utf-8') as out:
        out.write('# Generated by make_graphemes.py; see README.md. accented, base, kind, extra.\n')
        for ch in sorted(decomp):
            b, k, _ = decomp[ch]
            if b not in decomp:
                out.write('U+%04X\tU+%04X\t%d\t0\n' % (ord(ch), ord(b), k))

    # Translation rows: the readings of each grapheme. An accented form gets its readings when
    # the table is built, from a reading of its base that takes the accent; only when no
    # reading of the base can (one marked not to expand, or of another letter) are its own
    # readings written.
    def own_texts(name, of_shape=True):
        """The readings written for name; of_shape False leaves out those its shape gives,
        which the table makes for an accented form from its base."""
        text, aliases, members, readings = rows[name]
        texts = []
        if not of_shape:
            pass
        elif members:
            keycat = ud.category(text)[0]
            for m in members:
                texts.append((m, 0 if ud.category(m)[0] == keycat else 0x31))
        elif readings and 1 <= len(readings) <= 3:
            texts.append((readings, 0))
        for t in READINGS_OF.get(name, []):
            texts.append((t, 0))
        if name == '-':
            texts.append(('\ue001', 0))
        if name in EXTRA_READINGS:
            texts.append((EXTRA_READINGS[name], 0))
        if name in CASE_PAIRS:
            texts.append((CASE_PAIRS[name][1], 0))
        good = []
        for t, flags in texts:
            cats = {ud.category(c) for c in t}
            if 'Lu' in cats and cats & {'Ll', 'Lt'} and cats <= {'Lu', 'Ll', 'Lt'}:
                # A capital with small letters and nothing caseless has no lower-case variant,
                # which the table's case pass refuses: such a reading is a name we could not
                # resolve to its characters, and it is left out rather than guessed.
                print('no reading for', name, file=sys.stderr)
                continue
            good.append((t, flags))
        return good

    kind_of = {n: k for n, _, k, _ in grid_rows}

    def expands_to(base, kind):
        """Whether a reading of base becomes a reading of its accented form of kind."""
        if base in kind_of:
            return False
        for t, flags in own_texts(base):
            last = t[-1]
            if flags & 1 or last in decomp:
                continue
            if kind == 16:
                if len(t) == 1 and letter_of.get((t, 8)):
                    return True
            elif letter_of.get((last, kind)):
                return True
        return False

    generated = {n for n, b, k, _ in grid_rows if k != 65 and expands_to(b, k)}
    with open(os.path.join(out_dir, 'translations.txt'), 'w', encoding='utf-8') as out:
        out.write('# Generated by make_graphemes.py; see README.md. grapheme, text, '
                  'geometry (top, body top, bottom, body bottom), flags.\n')
        for name in sorted(rows, key=lambda n: ids[n]):
            for t, flags in own_texts(name, name not in generated):
                out.write('%s\t%s\t%s\t0x%X\n' % (name, u(t), geometry(t), flags))

if __name__ == '__main__':
    main()
