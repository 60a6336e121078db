// The accent tables built from data/graphemes.
#include "lumen/VidOvide/graphemes/AccentTables.h"

#include <algorithm>
#include <string>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeData.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"

using namespace Lumen::GraphemeData;

namespace {

// Turns the embedded data rows into accent rings, a sorted list of marks and an indexed list of
// confusions, and answers searches over them. Each shared table is a function-local static, so its
// rows are parsed at the first call that needs it, and a row that breaks a rule ends in BadRow
// with the row's text. A ring is a circular list threaded through next: the base points to its
// newest form and the oldest form points back to the base. Searches walk such a ring until they
// return to where they began. The alias function is the one piece of state that changes after the
// tables are built.
[[noreturn]] void BadRow(const std::vector<std::string_view>& f, const char16_t* what, int line) {
    std::string text;
    for (auto& field : f) text += std::string(field) + ' ';
    Mrw::GenerateInternalError(0, what, Mrw::CUnicodeString::FromUtf8(text), __FILE__, line);
}

int Number(const std::vector<std::string_view>& f, size_t i) {
    int value = 0;
    // The index is tested before the field is read, so a row that is too short is reported like a
    // field that is not a number.
    if (i >= f.size() || !Mrw::TryParseInt(f[i], value)) BadRow(f, u"bad number", __LINE__);
    return value;
}

}  // namespace

CGridAccentTable::CGridAccentTable() { Build(View(kData_grid_accents, kData_grid_accentsSize)); }
CGridAccentTable::CGridAccentTable(std::string_view rows) { Build(rows); }

// Works in two passes: the first parses every row and finds the highest code, the second links the
// rings. The vector thus gets its final size before any entry is referenced, and the references
// taken in the second pass stay valid.
void CGridAccentTable::Build(std::string_view rows) {
    struct CRow {
        int accented, base, kind, extra;
        // Refers into lines, which must outlive parsed; it is kept so that the second pass can
        // still quote the row in an error.
        const std::vector<std::string_view>& fields;
    };
    const std::vector<std::vector<std::string_view>> lines = SplitDataLines(rows);
    std::vector<CRow> parsed;
    parsed.reserve(lines.size());
    // With no rows this stays -1, the table gets size 0 and every code reads as untouched.
    int highest = -1;
    for (auto& f : lines) {
        if (f.size() != 4) BadRow(f, u"accent row without four fields", __LINE__);
        int accented = GraphemeOfDataName(f[0]);
        int base = GraphemeOfDataName(f[1]);
        if (accented < 0 || base < 0) BadRow(f, u"unknown grapheme name", __LINE__);
        int kind = Number(f, 2);
        int extra = Number(f, 3);
        highest = std::max({highest, accented, base});
        parsed.push_back({accented, base, kind, extra, f});
    }
    m_entries.resize(static_cast<size_t>(highest + 1));
    // An untouched grapheme is a ring of one: its next is itself, so a walk ends after one step.
    for (int i = 0; i <= highest; ++i) m_entries[i] = {i, i, 0, 0};
    for (const CRow& r : parsed) {
        CEntry& e = m_entries[r.accented];
        // Passes only an entry that is still untouched. An earlier row for the same grapheme has
        // changed its base, and an earlier row that used it as a base has changed its next. A form
        // that serves as a base for others must therefore have its own row before theirs.
        if (r.accented == r.base || e.base != r.accented || e.next != r.accented || e.kind ||
            e.extra)
            BadRow(r.fields, u"accented grapheme is its base or is given twice", __LINE__);
        if (r.kind < 1 || r.kind > LookAlikeAccent)
            BadRow(r.fields, u"accent kind out of range", __LINE__);
        e.base = r.base;
        // Inserts the form directly behind its base; the old next must be read before the line
        // below overwrites it. With base 10 and rows for 11 and then 12, the ring goes from 10,
        // 11, 10 to 10, 12, 11, 10.
        e.next = m_entries[r.base].next;
        m_entries[r.base].next = r.accented;
        e.kind = r.kind;
        e.extra = r.extra;
    }
}

const CGridAccentTable& GetAccentTable() {
    static const CGridAccentTable table;
    return table;
}

namespace {

GraphemeAliasFunction g_aliases = nullptr;

// Starts at the base of the given grapheme rather than at the grapheme, so searching from one
// accented form finds its siblings, and kind 0 leads from a form back to its plain base.
int SearchRing(int grapheme, int kind, const CGridAccentTable& table) {
    if (grapheme < 0 || grapheme >= table.Size()) return kind == 0 ? grapheme : 0;
    auto same = [kind](int k) { return k == kind || ((k == 58 || k == 59) && (kind == 58 || kind == 59)); };
    int base = table[grapheme].base;
    int m = base;
    do {
        const CGridAccentTable::CEntry& e = table[m];
        // A form may itself be the base of further forms, which then sit in the same ring with a
        // different base. The base test skips those; the ring's own base is accepted whatever its
        // base field says.
        if (same(e.kind) && (e.base == base || m == base)) return m;
        m = e.next;
    } while (m != base);
    return 0;
}

}  // namespace

GraphemeAliasFunction SetGraphemeAliasFunction(GraphemeAliasFunction aliases) noexcept {
    GraphemeAliasFunction old = g_aliases;
    g_aliases = aliases;
    return old;
}

int FindAccentedGrapheme(bool exact, int grapheme, int kind, const CGridAccentTable& table) {
    MRW_ASSERT(kind != LookAlikeAccent);
    int alias = 0;
    // The alias function is not called for an exact search, and a missing function counts as no
    // alias.
    const int count = exact || g_aliases == nullptr ? 0 : g_aliases(grapheme, alias);
    if (count > 1) MRW_INTERNAL_ERROR();
    if (count == 0) return SearchRing(grapheme, kind, table);
    // The names are looked up once, at the first inexact search that finds an alias.
    static const int u1 = GetGraphemeByName("u1"), r = GetGraphemeByName("r");
    if (grapheme != u1 && grapheme != r) return SearchRing(alias, kind, table);
    // These two graphemes prefer a form of their own; the alias is tried only when their own ring
    // answers 0.
    const int found = SearchRing(grapheme, kind, table);
    return found != 0 ? found : SearchRing(alias, kind, table);
}

CLetterAccentTable::CLetterAccentTable() { Build(View(kData_letter_accents, kData_letter_accentsSize)); }
CLetterAccentTable::CLetterAccentTable(std::string_view rows) { Build(rows); }

const CLetterAccentTable::CEntry& CLetterAccentTable::operator[](char16_t c) const noexcept {
    static const CEntry zero;
    const CPage* page = m_pages[c >> 8].get();
    // The high byte picks the page and the low byte the entry, whose presence is one bit in eight
    // 32-bit words. U+0141 is page 1, entry 0x41, so word 2, bit 1. Absent entries share one
    // static zero entry.
    if (!page || !((page->present[(c & 255) >> 5] >> (c & 31)) & 1)) return zero;
    return page->entries[c & 255];
}

// Creates the page if needed and marks the entry present before it is filled. Pages are held by
// pointer, so a reference returned here survives later calls that create other pages.
CLetterAccentTable::CEntry& CLetterAccentTable::Touch(char16_t c) {
    auto& page = m_pages[c >> 8];
    if (!page) page = std::make_unique<CPage>();
    page->present[(c & 255) >> 5] |= 1u << (c & 31);
    return page->entries[c & 255];
}

void CLetterAccentTable::Build(std::string_view rows) {
    for (auto& f : SplitDataLines(rows)) {
        if (f.size() != 4) BadRow(f, u"accent row without four fields", __LINE__);
        char16_t accented = CharacterOfDataField(f[0]);
        char16_t base = CharacterOfDataField(f[1]);
        int kind = Number(f, 2);
        CEntry b = (*this)[base];
        // Unlike the grapheme table, letters do not nest: the base of a row must be a plain
        // character.
        if (b.kind || b.extra) BadRow(f, u"base character is itself accented", __LINE__);
        // A base named for the first time becomes a ring of one, which the insertion below relies
        // on.
        if (b.base == 0 && b.next == 0) {
            Touch(base) = {base, base, 0, 0};
        } else if (b.base != base) {
            BadRow(f, u"base character belongs to another ring", __LINE__);
        }
        CEntry a = (*this)[accented];
        // A character that already serves as a base has a nonzero base field, so it is refused
        // here as an accented one too.
        if (accented == base || a.base || a.next || a.kind || a.extra || kind == 0 || kind < 0 ||
            kind > LookAlikeAccent)
            BadRow(f, u"accented character is its base, given twice or without a kind", __LINE__);
        CEntry& baseEntry = Touch(base);
        CEntry& e = Touch(accented);
        // Takes over the base's old next before the base is pointed at the new form, so the newest
        // form comes first.
        e = {base, baseEntry.next, kind, Number(f, 3)};
        baseEntry.next = accented;
    }
}

const CLetterAccentTable& GetLetterAccentTable() {
    static const CLetterAccentTable table;
    return table;
}

char16_t FindAccentedLetter(const CLetterAccentTable& table, char16_t c, int kind) {
    MRW_ASSERT(kind != LookAlikeAccent);
    const CLetterAccentTable::CEntry& start = table[c];
    // Only a plain character may start a search. It is then the base of its ring, and the loop
    // below ends when it comes back to c.
    MRW_ASSERT(start.kind == 0);
    if (kind == 0) return c;
    // A character without an entry has next 0, so the loop would leave c's ring for character 0
    // instead of returning to c.
    if (start.base == 0 && start.next == 0) return 0;
    // Kinds must match exactly here; 58 and 59 are not joined as they are in SearchRing.
    for (char16_t m = start.next; m != c; m = table[m].next)
        if (table[m].kind == kind) return m;
    return 0;
}

namespace {

template <class Row>
bool RowLess(const Row& a, const Row& b) {
    if (a.grapheme != b.grapheme) return a.grapheme < b.grapheme;
    return a.kind < b.kind;
}

// The zero row is placed first and kept out of the sort. Each other grapheme must be above 0, so
// the whole list is still in order and FindAccentMark can search it by halves.
const std::vector<CAccentMark>& Marks() {
    static const std::vector<CAccentMark> marks = [] {
        std::vector<CAccentMark> rows{{0, 0, 0}};
        for (auto& f : SplitDataLines(View(kData_accent_marks, kData_accent_marksSize))) {
            if (f.size() != 3) BadRow(f, u"mark row without three fields", __LINE__);
            int grapheme = GraphemeOfDataName(f[0]);
            if (grapheme <= 0) BadRow(f, u"unknown mark grapheme", __LINE__);
            rows.push_back({grapheme, Number(f, 1), Number(f, 2)});
        }
        std::sort(rows.begin() + 1, rows.end(), RowLess<CAccentMark>);
        return rows;
    }();
    return marks;
}

struct CConfusions {
    std::vector<CAccentConfusion> rows;
    // Entry k is the position of the first row whose from is at least k, so the rows of k run from
    // index[k] to index[k + 1]. The extra last entry closes the range of the highest kind.
    int index[AccentKindsCount + 1];
    CConfusions() {
        for (auto& f : SplitDataLines(View(kData_accent_confusions, kData_accent_confusionsSize))) {
            if (f.size() != 3) BadRow(f, u"confusion row without three fields", __LINE__);
            CAccentConfusion r{Number(f, 0), Number(f, 1), Number(f, 2)};
            if (r.from == r.to || r.from == LookAlikeAccent || r.to == LookAlikeAccent || r.from < 0 ||
                r.to < 0 || r.from >= AccentKindsCount || r.to >= AccentKindsCount)
                BadRow(f, u"confusion of a kind with itself, with kind 65 or out of range", __LINE__);
            rows.push_back(r);
        }
        std::sort(rows.begin(), rows.end(), [](const CAccentConfusion& a, const CAccentConfusion& b) {
            return a.from != b.from ? a.from < b.from : a.to < b.to;
        });
        // Sorting has brought equal pairs together, so comparing neighbours finds every duplicate.
        for (size_t i = 1; i < rows.size(); ++i)
            MRW_ASSERT(rows[i].from != rows[i - 1].from || rows[i].to != rows[i - 1].to);
        size_t r = 0;
        // The row position only moves forward while k rises. For from values 1, 1, 3 the index
        // begins 0, 0, 2, 2, 3, which gives kind 2 an empty range.
        for (int k = 0; k <= AccentKindsCount; ++k) {
            while (r < rows.size() && rows[r].from < k) ++r;
            index[k] = static_cast<int>(r);
        }
        MRW_ASSERT(index[AccentKindsCount] == static_cast<int>(rows.size()));
    }
};

const CConfusions& Confusions() {
    static const CConfusions table;
    return table;
}

}  // namespace

std::span<const CAccentMark> GetAccentMarks() { return Marks(); }

// Kind 0 in the key sorts before the positive kinds, so the search stops at the first row of the
// grapheme. For a grapheme without a row it stops at the next higher one, and the assertion checks
// the position only, not the grapheme.
const CAccentMark& FindAccentMark(int grapheme) {
    const auto& rows = Marks();
    size_t low = 0, high = rows.size();
    CAccentMark key{grapheme, 0, 0};
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (RowLess(rows[middle], key))
            low = middle + 1;
        else
            high = middle;
    }
    MRW_ASSERT(low > 0 && low < rows.size());
    return rows[low];
}

const CAccentMark& FindAccentMarkByKind(int kind) {
    const auto& rows = Marks();
    // Begins behind the zero row, so that row is never the answer for kind 0.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].kind == kind) return rows[i];
    MRW_INTERNAL_ERROR();
}

std::span<const CAccentConfusion> GetAccentConfusions(int kind) {
    // The bound also keeps index[kind + 1] inside the array: for kind 66 it is entry 67, the last
    // one.
    MRW_ASSERT(kind >= 0 && kind < AccentKindsCount);
    const CConfusions& c = Confusions();
    return std::span<const CAccentConfusion>(c.rows.data() + c.index[kind], c.rows.data() + c.index[kind + 1]);
}
