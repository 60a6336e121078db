// Building the old translation table: accent expansion, accent confusions, lower-case variants,
// sorting, merging and the index by grapheme.
#include "lumen/VidOvide/graphemes/OldTranslationTable.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeData.h"
#include "lumen/engine/EngineConstants.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"

using namespace Lumen::GraphemeData;

namespace {

// The levels past the twelve that context analysis shares (A1..A8, B1..B4, kept once in the
// engine's records).
const int32_t kOtherLevels[GL_Count - GL_H1][6] = {
    {100, 100, 60, 110, 0, 0},      // H1 Hebrew top
    {-100, -100, -10, 30, 0, 0},    // H2 Hebrew bottom
    {100, 100, 50, 0, 0, 100},      // P1
    {-100, -100, -50, 0, 0, 0},     // P2
    {100, 100, 50, 300, 0, 0},      // P3
    {-100, -100, -50, 300, 0, 0},   // P4
    {-100, -100, -60, 300, 0, 0},   // P5
};
// GlyphLevelValues splits the levels at GL_H1, so the shared records must end exactly where
// kOtherLevels begins.
static_assert(GL_H1 == kContextGeometryRecords.size());
// Must keep the order of TGlyphLevelName, because Level casts the index to the enum: "B2" is found
// at index 9, which is GL_B2.
const char* const kLevelNames[GL_Count] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "B1", "B2",
                                           "B3", "B4", "H1", "H2", "P1", "P2", "P3", "P4", "P5"};

// The caller passes its own __LINE__ so that the error points at the check that failed. Being
// noreturn, it lets Level end without a return value.
[[noreturn]] void BadRow(std::string_view line, const char16_t* what, int at) {
    Mrw::GenerateInternalError(0, what, Mrw::CUnicodeString::FromUtf8(line), __FILE__, at);
}

TGlyphLevelName Level(std::string_view name, std::string_view line) {
    for (int i = 0; i < GL_Count; ++i)
        if (name == kLevelNames[i]) return static_cast<TGlyphLevelName>(i);
    BadRow(line, u"unknown level name", __LINE__);
}

std::u16string RowText(const COldTranslationRow& r) { return std::u16string(r.text, r.Length()); }

// The text must have 1 to 3 characters. The array starts zeroed, so the fourth place stays zero
// and ends the text for Length.
COldTranslationRow MakeRow(int grapheme, std::u16string_view text, const COldGeometry& g, uint32_t flags) {
    COldTranslationRow r{grapheme, {}, g, flags};
    MRW_ASSERT(!text.empty() && text.size() <= 3);
    std::copy(text.begin(), text.end(), r.text);
    return r;
}

// Holds references only; rows is the table's own vector, so an append here can reallocate it. The
// methods therefore work on local copies of a row, not on references into the vector.
struct CBuilder {
    const CGridAccentTable& grid;
    const CLetterAccentTable& letters;
    std::vector<COldTranslationRow>& rows;

    bool IsAccentedGrapheme(int g) const { return grid[g].kind != 0; }

    // The member of c's letter ring (from its base) of the kind; 0 when none.
    char16_t RingMember(char16_t c, int kind) const {
        // An accented letter is first taken back to its base, so any member of a ring can be the
        // start: from Á, kind 0 gives A and the grave kind gives À.
        const CLetterAccentTable::CEntry& e = letters[c];
        char16_t base = e.kind ? e.base : c;
        if (kind == 0) return base;
        return FindAccentedLetter(letters, base, kind);
    }

    // Appends row with its last character given the kind; nothing when the letter has none.
    void AddAccentedText(COldTranslationRow row, int kind, bool mark) {
        // Just the last character changes; the ones before it are kept. A marked row gets
        // OTF_NoAccents, as with the reading Â of the bare grapheme A.
        int n = row.Length();
        char16_t c = RingMember(row.text[n - 1], kind);
        if (c == 0) return;
        row.text[n - 1] = c;
        if (mark) row.flags = (row.flags & ~0xE0u) | OTF_NoAccents;
        rows.push_back(row);
    }

    void ApplyConfusions(const COldTranslationRow& row, int kind) {
        // Confusions apply to single characters; longer texts get accented forms from Expand but
        // no confused ones.
        if (row.Length() != 1) return;
        if ((row.flags & OTF_ConfuseOnlyAccented) && !IsAccentedGrapheme(row.grapheme)) return;
        // A target kind of 0 is the bare letter, which OTF_NeverBare rules out: with 0x1000 on C,
        // the cedilla grapheme is not read as plain C.
        for (const CAccentConfusion& c : GetAccentConfusions(kind))
            if (c.to != 0 || !(row.flags & OTF_NeverBare)) AddAccentedText(row, c.to, c.mark != 0);
    }

    // Expects a row that Build has already stored, with an unaccented grapheme and a bare last
    // character. It adds the confusions of that row, then a row for each accented grapheme of the
    // ring that has a matching letter, with its confusions.
    void Expand(const COldTranslationRow& source) {
        ApplyConfusions(source, 0);
        // The ring is circular, so the walk ends on coming back to the source grapheme.
        for (int m = grid[source.grapheme].next; m != source.grapheme; m = grid[m].next) {
            int k = grid[m].kind;
            if (k == LookAlikeAccent || k == 0) continue;
            COldTranslationRow row = source;
            row.grapheme = m;
            row.geometry = AccentedGeometry(source.geometry, k);
            // Kind 16 borrows the letter of kind 8 and gets no confusions. Here a missing letter
            // or a longer text is an assertion failure, whereas other kinds are skipped when the
            // letter does not exist.
            if (k == 16) {
                MRW_ASSERT(source.Length() == 1);
                char16_t c = FindAccentedLetter(letters, source.text[0], 8);
                MRW_ASSERT(c != 0);
                row.text[0] = c;
                rows.push_back(row);
                continue;
            }
            int n = row.Length();
            char16_t c = RingMember(row.text[n - 1], k);
            if (c == 0) continue;
            row.text[n - 1] = c;
            rows.push_back(row);
            // The row already carries the accented letter; RingMember goes back to its base, so
            // the confused kinds are still found.
            ApplyConfusions(row, k);
        }
    }
};

void AddLowerVariants(std::vector<COldTranslationRow>& rows, const COldTranslationRow& row) {
    const int16_t english = UnicodeLangInfo::GetLanguageId("English");
    std::vector<std::u16string> added;
    std::u16string text = RowText(row);
    auto add = [&](const std::u16string& t) {
        // Several lowering modes often give the same text. A repeated row would agree in grapheme,
        // geometry and flags too, and the merge in Build reports such twins as an error.
        if (t == text || std::find(added.begin(), added.end(), t) != added.end()) return;
        added.push_back(t);
        rows.push_back(MakeRow(row.grapheme, t, LowerCaseGeometry(row.geometry), row.flags | OTF_LowerVariant));
    };
    if (text.size() == 1) {
        char16_t c = text[0];
        char16_t l0 = UnicodeLangInfo::MakeLower(c, english, 0);
        // A letter that does not come back to itself through lower and upper case gets no
        // variants.
        if (l0 == c || UnicodeLangInfo::MakeUpper(l0, english, 0) != c) return;
        for (int mode = 0; mode <= 3; ++mode) add(std::u16string(1, UnicodeLangInfo::MakeLower(c, english, mode)));
        return;
    }
    // The whole text is lowered with mode 0, then tried again with mode 1 for the first character
    // and mode 2 for the last. Both are lowered from the original text, not from the lowered one.
    std::u16string lower = text;
    for (char16_t& c : lower) c = UnicodeLangInfo::MakeLower(c, english, 0);
    add(lower);
    std::u16string first = lower;
    first.front() = UnicodeLangInfo::MakeLower(text.front(), english, 1);
    add(first);
    std::u16string last = lower;
    last.back() = UnicodeLangInfo::MakeLower(text.back(), english, 2);
    add(last);
}

void CasePass(std::vector<COldTranslationRow>& rows) {
    // The count is fixed before the loop, so the variants appended below are not visited; they are
    // lower case and would fail the assertion on OTF_LowerVariant.
    const size_t count = rows.size();
    for (size_t i = 0; i < count; ++i) {
        bool lower = false, upper = false, caseless = false;
        for (int k = 0; k < rows[i].Length(); ++k) {
            switch (UnicodeLangInfo::GetCharacterCase(rows[i].text[k])) {
                case UnicodeLangInfo::CC_Undefined: caseless = true; break;
                case UnicodeLangInfo::CC_Lower:
                case UnicodeLangInfo::CC_Title: lower = true; break;
                case UnicodeLangInfo::CC_Upper: upper = true; break;
                default: MRW_INTERNAL_ERROR();
            }
        }
        if (lower) {
            MRW_ASSERT(!(rows[i].flags & OTF_LowerVariant));
            rows[i].flags |= OTF_HasLower;
        }
        // A caseless character in the text suppresses variants. A text that mixes cases without
        // one, such as "Aa", has just been given OTF_HasLower and fails the assertion.
        if (upper && !caseless) {
            MRW_ASSERT(!(rows[i].flags & OTF_HasLower));
            // A copy, because AddLowerVariants appends to rows and may move its elements.
            COldTranslationRow row = rows[i];
            AddLowerVariants(rows, row);
        }
    }
}

Mrw::CUnicodeString Describe(const COldTranslationRow& r) {
    Mrw::CUnicodeString text = GetGraphemeName(r.grapheme);
    for (int k = 0; k < r.Length(); ++k) text += u" U+" + Mrw::CUnicodeString(Mrw::UnsignedToText(r.text[k], 16));
    return text;
}

}  // namespace

const int32_t* GlyphLevelValues(TGlyphLevelName level) {
    MRW_ASSERT(level < GL_Count);
    return level < GL_H1 ? kContextGeometryRecords[level].data() : kOtherLevels[level - GL_H1];
}

COldGeometry DigitGeometry(int digit) {
    MRW_ASSERT(digit >= 0 && digit <= 9);
    return {GL_A5, GL_A1, GL_B2, GL_B1};
}

// Levels without a small-letter counterpart stay. Lowering an accented capital gives the geometry
// of the accented small letter: A6 A5 B2 B1 becomes A4 A2 B2 B1, the same as accenting A2 A1 B2 B1
// from above. Such rows can then merge.
COldGeometry LowerCaseGeometry(const COldGeometry& g) {
    auto lower = [](TGlyphLevelName l) {
        switch (l) {
            case GL_A5: return GL_A2;
            case GL_A6: return GL_A4;
            case GL_A8: return GL_A7;
            default: return l;
        }
    };
    return {lower(g.top), lower(g.bodyTop), lower(g.bottom), lower(g.bodyBottom)};
}

// The accent takes over the outer level and the old one becomes the body level. A5 A1 B2 B1 turns
// into A6 A5 B2 B1 with an acute and into A5 A1 B3 B2 with a cedilla. A kind that is neither above
// nor below leaves the geometry unchanged.
COldGeometry AccentedGeometry(const COldGeometry& g, int kind) {
    COldGeometry r = g;
    if (IsAccentAbove(kind)) {
        r.bodyTop = (g.top == GL_A2 || g.top == GL_A5) ? g.top : GL_A1;
        if (g.top == GL_A2 || g.top == GL_A7)
            r.top = GL_A4;
        else if (g.top == GL_A5 || g.top == GL_A8)
            r.top = GL_A6;
    } else if (IsAccentBelow(kind)) {
        r.bodyBottom = (g.bottom == GL_B2 && kind != 61) ? GL_B2 : GL_A1;
        if (g.bottom != GL_B1) r.bottom = GL_B3;
    }
    return r;
}

int COldTranslationRow::Length() const noexcept {
    int n = 0;
    while (n < 3 && text[n]) ++n;
    return n;
}

COldTranslationTable::COldTranslationTable() {
    Build(View(kData_translations, kData_translationsSize), GetAccentTable(), GetLetterAccentTable());
}

COldTranslationTable::COldTranslationTable(std::string_view sourceRows, const CGridAccentTable& grid,
                                           const CLetterAccentTable& letters) {
    Build(sourceRows, grid, letters);
}

// The order matters: expansion needs the source rows, the case pass also covers the expanded rows,
// merging compares neighbours and so needs the sort, and the index is taken from the final rows.
void COldTranslationTable::Build(std::string_view sourceRows, const CGridAccentTable& grid,
                                 const CLetterAccentTable& letters) {
    CBuilder builder{grid, letters, m_rows};
    const std::vector<std::vector<std::string_view>> lines = SplitDataLines(sourceRows);
    // Accented forms and case variants make about three rows of each source row.
    m_rows.reserve(lines.size() * 3);
    for (auto& f : lines) {
        // The row as it stands in the data (fields are views of it), for the messages.
        const std::string_view line(f.front().data(),
                                    f.back().data() + f.back().size() - f.front().data());
        if (f.size() != 4) BadRow(line, u"translation row without four fields", __LINE__);
        int grapheme = GraphemeOfDataName(f[0]);
        if (grapheme < 0) BadRow(line, u"unknown grapheme name", __LINE__);
        std::u16string text;
        // Text that is not a list of code points is read as character names, which are looked up
        // in Windows-1251.
        if (!ParseCodePoints(f[1], text)) {
            Mrw::CString names = Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(f[1]));
            text = std::u16string(UnicodeLangInfo::MakeStringFromNames(names.Ptr()).View());
        }
        if (text.empty() || text.size() > 3) BadRow(line, u"translation text of 0 or more than 3 characters", __LINE__);
        COldGeometry g;
        std::string_view levels = f[2];
        TGlyphLevelName parts[4];
        // With fewer than four levels the remainder runs empty, and Level rejects the empty name.
        // "A1 A1 B1" fails that way on its fourth part.
        for (int i = 0; i < 4; ++i) {
            size_t sp = levels.find(' ');
            parts[i] = Level(levels.substr(0, sp), line);
            levels = sp == std::string_view::npos ? std::string_view() : levels.substr(sp + 1);
        }
        if (!levels.empty()) BadRow(line, u"geometry of more than four levels", __LINE__);
        g = {parts[0], parts[1], parts[2], parts[3]};
        int flags = 0;
        std::string_view hex = f[3];
        if (hex.substr(0, 2) == "0x") hex.remove_prefix(2);
        if (!Mrw::TryParseInt(hex, flags, 16) || flags < 0) BadRow(line, u"bad flags", __LINE__);
        COldTranslationRow row = MakeRow(grapheme, text, g, static_cast<uint32_t>(flags));
        m_rows.push_back(row);
        // Only bare letters of bare graphemes are expanded; a source row that is already accented
        // stands as written.
        if (!(row.flags & OTF_NoAccents) && grid[grapheme].kind == 0 &&
            letters[row.text[row.Length() - 1]].kind == 0)
            builder.Expand(row);
    }
    CasePass(m_rows);
    // Rows of one grapheme and text become neighbours, which the merge, the conflict check and the
    // index all rely on.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const COldTranslationRow& a, const COldTranslationRow& b) {
        if (a.grapheme != b.grapheme) return a.grapheme < b.grapheme;
        int c = std::u16string_view(a.text, a.Length()).compare(std::u16string_view(b.text, b.Length()));
        if (c) return c < 0;
        return a.flags < b.flags;
    });
    // Merge rows that differ only in the flags that expansion and case variants set.
    const uint32_t kMergeable = OTF_ConfuseOnlyAccented | OTF_NeverBare | OTF_LowerVariant | OTF_HasLower;
    std::vector<COldTranslationRow> merged;
    merged.reserve(m_rows.size());
    for (const COldTranslationRow& r : m_rows) {
        if (!merged.empty()) {
            COldTranslationRow& k = merged.back();
            if (k.grapheme == r.grapheme && RowText(k) == RowText(r) && k.geometry == r.geometry &&
                ((k.flags ^ r.flags) & ~kMergeable) == 0) {
                if (k.flags == r.flags)
                    Mrw::GenerateInternalError(0, u"two equal translation rows", Describe(r), __FILE__, __LINE__);
                // A case flag survives only if both rows have it; the other flags stay those of
                // the kept row. The variant b from B (0x4001) and an explicit b (0x801, then
                // 0x8801 after the case pass) merge into 0x0001.
                uint32_t both = k.flags & r.flags & (OTF_LowerVariant | OTF_HasLower);
                k.flags = (k.flags & ~(OTF_LowerVariant | OTF_HasLower)) | both;
                continue;
            }
        }
        merged.push_back(r);
    }
    m_rows = std::move(merged);
    for (size_t i = 1; i < m_rows.size(); ++i) {
        const COldTranslationRow& a = m_rows[i - 1];
        const COldTranslationRow& b = m_rows[i];
        if (a.grapheme != b.grapheme || RowText(a) != RowText(b)) continue;
        // Two geometries for one reading are accepted when one row is a generated variant and the
        // other an explicit lower-case row. Otherwise the data contradicts itself.
        bool pair = ((a.flags & OTF_LowerVariant) && (b.flags & OTF_HasLower)) ||
                    ((b.flags & OTF_LowerVariant) && (a.flags & OTF_HasLower));
        if (!pair) {
            Mrw::Warning(u"conflicting translation rows: " + Describe(a));
            Mrw::GenerateInternalError(0, u"conflicting translation rows", Describe(a), __FILE__, __LINE__);
        }
    }
    int last = m_rows.empty() ? -1 : m_rows.back().grapheme;
    // Entry g is the first row whose grapheme is g or higher, and one extra entry closes the last
    // range. Rows of graphemes 1, 1, 3 give 0, 0, 2, 2, 3, so grapheme 2 has the empty range 2 to
    // 2. An empty table keeps a single 0.
    m_index.assign(last + 2, 0);
    size_t r = 0;
    for (int g = 0; g <= last + 1; ++g) {
        while (r < m_rows.size() && m_rows[r].grapheme < g) ++r;
        m_index[g] = static_cast<int>(r);
    }
}

std::pair<int, int> COldTranslationTable::Range(int grapheme) const noexcept {
    // Ids outside the index get an empty range at the nearer end: 0 for negative ids, Count() for
    // those past the last grapheme.
    if (grapheme < 0 || grapheme + 1 >= static_cast<int>(m_index.size())) {
        int n = grapheme < 0 ? 0 : Count();
        return {n, n};
    }
    return {m_index[grapheme], m_index[grapheme + 1]};
}

const COldTranslationTable& GetOldTranslationTable() {
    // Built on the first call, with initialization guarded against concurrent callers. If the
    // build throws, the next call tries again.
    static const COldTranslationTable table;
    return table;
}
