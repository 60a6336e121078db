// The built-in source of the global translation table: the readings of every grapheme, expanded
// with accented and lower-case variants, sorted, merged and indexed by grapheme.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class CGridAccentTable;
class CLetterAccentTable;

// The level descriptors of vertical geometry, six signed values each.
enum TGlyphLevelName : uint8_t {
    GL_A1, GL_A2, GL_A3, GL_A4, GL_A5, GL_A6, GL_A7, GL_A8,
    GL_B1, GL_B2, GL_B3, GL_B4,
    GL_H1, GL_H2,
    GL_P1, GL_P2, GL_P3, GL_P4, GL_P5,
    GL_Count
};
// The six values of a level.
const int32_t* GlyphLevelValues(TGlyphLevelName level);

// A built-in geometry: top, body top, bottom, body bottom. Compared by value.
struct COldGeometry {
    TGlyphLevelName top = GL_A1, bodyTop = GL_A1, bottom = GL_B1, bodyBottom = GL_B1;
    friend bool operator==(const COldGeometry&, const COldGeometry&) = default;
};
inline constexpr COldGeometry DefaultOldGeometry{};
inline constexpr COldGeometry HebrewPunctuationGeometry{GL_H1, GL_A1, GL_H2, GL_B1};
// The geometry of a decimal digit 0..9.
COldGeometry DigitGeometry(int digit);
// Every level replaced by its small-letter counterpart (A5 by A2, A6 by A4, A8 by A7).
COldGeometry LowerCaseGeometry(const COldGeometry& geometry);
// The geometry of a letter that carries an accent of the kind (1..64).
COldGeometry AccentedGeometry(const COldGeometry& geometry, int kind);

// Row flags of this table.
enum : uint32_t {
    OTF_NoAccents = 0x0001,
    OTF_ConfuseOnlyAccented = 0x0800,
    OTF_NeverBare = 0x1000,
    OTF_LowerVariant = 0x4000,
    OTF_HasLower = 0x8000,
};

struct COldTranslationRow {
    int32_t grapheme;
    char16_t text[4];  // 1 to 3 characters and a zero
    COldGeometry geometry;
    uint32_t flags;
    int Length() const noexcept;
};

// Immutable after construction; every inconsistency of the rows is an internal error.
class COldTranslationTable {
public:
    // From the data file data/graphemes/translations.txt and the built-in accent tables.
    COldTranslationTable();
    // From rows in that file's form (grapheme name, text as U+XXXX or character names,
    // geometry as four level names, flags in hexadecimal).
    COldTranslationTable(std::string_view sourceRows, const CGridAccentTable& grid,
                         const CLetterAccentTable& letters);

    std::span<const COldTranslationRow> Rows() const noexcept { return m_rows; }
    int Count() const noexcept { return static_cast<int>(m_rows.size()); }
    // Rows [first, last) of the grapheme; empty for a grapheme without rows.
    std::pair<int, int> Range(int grapheme) const noexcept;

private:
    void Build(std::string_view sourceRows, const CGridAccentTable& grid, const CLetterAccentTable& letters);
    std::vector<COldTranslationRow> m_rows;
    std::vector<int> m_index;
};

const COldTranslationTable& GetOldTranslationTable();
