// Grapheme ids, the grapheme catalog and the lookups between ids, names, codes and texts.
//
// A grapheme id lies in 0..131071. Ids below 65536 are named graphemes of the catalog (id 0 is
// never defined, id 1 is "UNKNOWN"); 16384..17407 are the user graphemes, defined but without
// catalog rows; 65536 + c stands for the single UTF-16 code unit c (defined for the CJK unified
// ideographs U+4E00..U+9FFF). The catalog is the data file data/graphemes/catalog.txt compiled
// into the library; it is read on first use, and a row that breaks its rules (a name that is not
// Windows-1251, a key given to two ids) is an internal error then. Every function is
// thread-safe.
#pragma once

#include <bit>
#include <string_view>

#include "platform/Marrow/UnicodeString.h"

inline constexpr int GraphemeIdsCount = 131072;
inline constexpr int FirstCharacterGrapheme = 65536;
inline constexpr int UnknownGrapheme = 1;
inline constexpr int FirstUserGrapheme = 0x4000;
inline constexpr int LastUserGrapheme = 0x43FF;

bool IsDefinedGrapheme(int id) noexcept;

// The set of defined graphemes, for code that asks it by the names the pattern and image
// subsystems give it: one membership test over the constant table.
struct CDefinedGraphemeTable {
    bool Has(int id) const noexcept { return IsDefinedGrapheme(id); }
};
inline constexpr CDefinedGraphemeTable ValidGraphemeSet{};
inline constexpr CDefinedGraphemeTable KnownGraphemeTable{};

// 8-bit (Windows-1251) names: the aliases of the catalog, then "G+" and hexadecimal digits of a
// defined id. False when neither; id is then untouched (a "G+" form stores what it parsed).
bool FindGraphemeByName(const char* name, int& id);
// As FindGraphemeByName; an unknown name is an internal error carrying the name.
int GetGraphemeByName(const char* name);
// Wide names, texts and decoded aliases, then "G+" codes, then a single code unit c whose
// character grapheme 65536 + c is defined.
bool FindGraphemeByText(const char16_t* text, int& id);
int GetGraphemeByText(const char16_t* text);
inline int GetGraphemeByText(const Mrw::CUnicodeString& text) { return GetGraphemeByText(text.Ptr()); }

// An undefined id is an internal error for both.
Mrw::CUnicodeString GetGraphemeName(int id);
Mrw::CUnicodeString GetGraphemeText(int id);
// "G+" and five upper-case hexadecimal digits.
Mrw::CUnicodeString FormatGraphemeCode(int id);
// c = 0 is an internal error.
Mrw::CUnicodeString MakeCharacterString(char16_t c);

bool HasNamedGrapheme(int id);
int ToNamedGrapheme(int id);

// The 64-bit words of the defined set (bit i mod 64 of word i / 64), GraphemeIdsCount bits.
const unsigned long long* DefinedGraphemeWords() noexcept;
// The 64-bit words of the code units that are a text key of a catalog row by themselves (the
// character graphemes that HasNamedGrapheme names), 65536 bits.
const unsigned long long* SingleKeyUnitWords() noexcept;
// The highest id that has a catalog row.
int LastCatalogGrapheme() noexcept;

// Calls visit(id) for every defined id of first..last in ascending order: one pass over the
// words of the defined set, so that a table built from the defined graphemes touches no other id.
template <class F>
void ForEachDefinedGrapheme(int first, int last, F visit) {
    if (first < 0) first = 0;
    if (last >= GraphemeIdsCount) last = GraphemeIdsCount - 1;
    if (first > last) return;
    const unsigned long long* words = DefinedGraphemeWords();
    for (int w = first >> 6; w <= last >> 6; ++w) {
        unsigned long long bits = words[w];
        if (w == first >> 6) bits &= ~0ULL << (first & 63);
        if (w == last >> 6 && (last & 63) != 63) bits &= (1ULL << ((last & 63) + 1)) - 1;
        for (; bits != 0; bits &= bits - 1) visit(w * 64 + std::countr_zero(bits));
    }
}
template <class F>
void ForEachDefinedGrapheme(F visit) {
    ForEachDefinedGrapheme(0, GraphemeIdsCount - 1, visit);
}

// Whether the text of the grapheme (as GetGraphemeText gives it) is one code unit, stored in c;
// false for an undefined id. Builds no string.
bool GetGraphemeCharacter(int id, char16_t& c) noexcept;
// The name of the grapheme's catalog row; false when the id has no row (its name is the code
// form). The view lives as long as the module.
bool GetCatalogName(int id, std::u16string_view& name) noexcept;
