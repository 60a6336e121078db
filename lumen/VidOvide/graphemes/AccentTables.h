// Accent kinds and the four accent tables: per grapheme, per character, the marks and the
// confusions between marks.
//
// Kinds: 0 none, 1..57 marks above, 58..64 marks below, 65 a letter that only looks accented
// (never generated or searched for). The tables are built once from the data files of
// data/graphemes; a row that breaks their rules is an internal error when the table is built.
// Read-only afterwards and safe to read from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

inline constexpr int AccentKindsCount = 67;
inline constexpr int LookAlikeAccent = 65;
inline bool IsAccentAbove(int kind) { return kind >= 1 && kind <= 57; }
inline bool IsAccentBelow(int kind) { return kind >= 58 && kind <= 64; }

// Per grapheme code: base, next (the ring of a base and its accented forms), kind, extra.
// Untouched entries are (itself, itself, 0, 0). Only the codes up to the highest one that a row
// names are stored; every code above Size() reads as untouched.
class CGridAccentTable {
public:
    struct CEntry {
        int32_t base, next, kind, extra;
    };
    CGridAccentTable();
    CEntry operator[](int grapheme) const noexcept {
        if (grapheme >= 0 && grapheme < Size()) return m_entries[grapheme];
        return {grapheme, grapheme, 0, 0};
    }
    int Size() const noexcept { return static_cast<int>(m_entries.size()); }
    // Builds from rows (accented name, base name, kind, extra); for tests of the rules.
    explicit CGridAccentTable(std::string_view rows);

private:
    void Build(std::string_view rows);
    std::vector<CEntry> m_entries;
};

const CGridAccentTable& GetAccentTable();

// The member of the grapheme's ring with the kind (58 and 59 count as one) whose base is the
// ring's base; 0 when none. A grapheme beyond the table gives 0, or itself for kind 0. Kind 65
// is an internal error. An inexact search of a grapheme with an alias starts from the alias
// ("u1" and "r" search from themselves first and from the alias when that fails).
int FindAccentedGrapheme(bool exact, int grapheme, int kind, const CGridAccentTable& table);

// The alias list that inexact searches read, kept by context analysis: the number of alias
// entries of grapheme, with the first one's grapheme in alias. More than one is an internal
// error of the search.
using GraphemeAliasFunction = int (*)(int grapheme, int& alias);
// Null: no grapheme has an alias. Answers the function it replaces.
GraphemeAliasFunction SetGraphemeAliasFunction(GraphemeAliasFunction aliases) noexcept;

// Per character: a 16-bit base, a 16-bit next, a kind and an extra, in pages of 256 characters
// made on first use; absent entries read as all zero.
class CLetterAccentTable {
public:
    struct CEntry {
        char16_t base = 0, next = 0;
        int32_t kind = 0, extra = 0;
    };
    CLetterAccentTable();
    explicit CLetterAccentTable(std::string_view rows);
    const CEntry& operator[](char16_t c) const noexcept;

private:
    struct CPage {
        CEntry entries[256];
        uint32_t present[8] = {};
    };
    void Build(std::string_view rows);
    CEntry& Touch(char16_t c);
    std::unique_ptr<CPage> m_pages[256];
};

const CLetterAccentTable& GetLetterAccentTable();

// The member of the character's ring with the kind; the character itself for kind 0; 0 when
// it has no ring or no such member. An accented character or kind 65 is an internal error.
char16_t FindAccentedLetter(const CLetterAccentTable& table, char16_t c, int kind);

// A row of the accent mark table: the mark's grapheme, its kind, its placement (1 above,
// 2 below, 6 attached below). Row 0 is all zero; rows are sorted by (grapheme, kind).
struct CAccentMark {
    int32_t grapheme, kind, placement;
};
std::span<const CAccentMark> GetAccentMarks();
// The first row not below (grapheme, 0); landing on row 0 or past the end is an internal error.
const CAccentMark& FindAccentMark(int grapheme);
// The first row of the kind; none is an internal error.
const CAccentMark& FindAccentMarkByKind(int kind);

// A row of the accent confusion table: recognition may take a mark of kind from for one of
// kind to; mark 1 asks that the reading made from it lose flags 0x20, 0x40, 0x80 and gain 0x1.
struct CAccentConfusion {
    int32_t from, to, mark;
};
// The rows whose from kind is kind (0..66), sorted by to kind.
std::span<const CAccentConfusion> GetAccentConfusions(int kind);
