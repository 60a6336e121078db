// The left-context translations table: per character, which grapheme the text read so far
// uses for it (the one- or two-storey "a", the upright or cursive Cyrillic forms). Left-context
// recognition starts from the built-in default shapes, teaches the table from confidently
// recognized positions of each line, and context analysis asks it which grapheme a character
// should have.
//
// Keys are base letters (an accented character shares the entry of its base letter), values
// base graphemes. A table belongs to one recognition call and is not locked; it reads the
// start-up constants, the accent tables and the global translation table, which must outlive
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Marrow/Object.h"

class CGraphemeSet;
class CGridAccentTable;
class CLetterAccentTable;
namespace Lumen {
class CGraphemeClasses;
}

// A recognized line as left-context recognition hands it over.
struct CLeftContextPosition {
    int32_t fragment = 0;  // positions of one fragment follow one another
    int32_t grapheme = 0;
    int16_t quality = 0;   // of the chosen variant
    int16_t language = 0;
    std::u16string characters;
};

enum : uint8_t {
    LCL_LowerThresholdInWord = 0x02,  // inside the word range a quality of 30 is enough
    LCL_UpperCase = 0x40,             // characters are upper-cased before learning
};

struct CLeftContextLine {
    std::vector<CLeftContextPosition> positions;
    uint8_t flags = 0;
    uint16_t wordFirst = 0, wordEnd = 0;  // the word range; wordEnd is one past its last
};

// The character test of context analysis: whether every character of the position is a
// translation of its grapheme.
class ILeftContextCharacterTest {
public:
    virtual ~ILeftContextCharacterTest() = default;
    virtual bool AreTranslations(const CLeftContextLine& line, int position) const = 0;
};

// The test on the global translation table: each character occurs in a translation of the
// position's grapheme. Context analysis installs its own.
class CTranslationCharacterTest : public ILeftContextCharacterTest {
public:
    bool AreTranslations(const CLeftContextLine& line, int position) const override;
};

// A row of a construction list: a LangInfo character name and a grapheme name, both UTF-8.
struct CLeftContextRow {
    const char* character;
    const char* grapheme;
};

// The 12 built-in default shapes.
std::span<const CLeftContextRow> DefaultLeftContextRows();

class CLeftContextTranslationsTable : public Mrw::CFastObject {
public:
    // An empty table.
    CLeftContextTranslationsTable();
    // Stores the base grapheme of each row's grapheme under the key of its character. An
    // unknown name is an internal error.
    explicit CLeftContextTranslationsTable(std::span<const CLeftContextRow> rows);
    CLeftContextTranslationsTable(const CLeftContextTranslationsTable& source);
    CLeftContextTranslationsTable& operator=(const CLeftContextTranslationsTable&) = delete;
    ~CLeftContextTranslationsTable() override;

    // The stored grapheme of the character's key, or 0.
    int Lookup(char16_t c) const noexcept;
    // The base letter of c in the letter accent table, or c.
    char16_t Key(char16_t c) const noexcept;
    // The base of g in the grid accent table, or g beyond it.
    int BaseGrapheme(int g) const noexcept;

    // Teaches c as read at the position. A stored two- or three-stem grapheme stays when the
    // new reading is the stem grapheme of its kind. A position outside the line is an internal
    // error.
    void Learn(const CLeftContextLine& line, int position, char16_t c);
    // Teaches every character of each qualifying position: a grapheme of at most one
    // character, characters that pass the test, and a quality of at least 50 (30 inside the
    // word range of a line with LCL_LowerThresholdInWord). Positions that follow a handled one
    // in the same fragment are skipped.
    void LearnLine(const CLeftContextLine& line, const ILeftContextCharacterTest& test);

private:
    struct CPage {
        int32_t entries[256];
        uint32_t present[8];
    };
    void Store(char16_t key, int grapheme);

    int32_t m_default = 0;
    std::vector<std::unique_ptr<CPage>> m_pages;
    const CGridAccentTable* m_accents;
    const CLetterAccentTable* m_letters;
};
