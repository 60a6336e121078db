// The last pass over a recognized line, after context analysis has chosen its words: it settles
// what shape alone cannot tell apart. A short word of vertical strokes read as "Ill" or "Il"
// becomes a number or capitals as the language allows, lone dashes get the character their
// length calls for, and words beside set-aside words may be set aside too.
//
// Works on the caller's line only; it reads the start-up constants, which must be built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Marrow/UnicodeSet.h"

// Recognition flags of a position.
enum : uint32_t {
    CPF_Alone = 0x100,  // recognized as a character standing on its own: a dash or a mark
};

struct CContextPosition {
    int32_t grapheme = 0;
    std::u16string alternatives;  // the characters the position may be read as
    uint32_t recognitionFlags = 0;
    int32_t width = 0;  // of the character's box, in the line's units
};

// Flags of a word entry (CContextVariant::flags).
enum : uint8_t {
    CWF_ByteBefore = 0x02,      // in the byte before: a set-aside word after it carries it along
    CWF_Kept = 0x20,            // never set aside because of the word after it
    CWF_SetAside = 0x40,
    CWF_BeforeSetAside = 0x80,  // followed by a set-aside word
};
// Flags of a chosen variant (CContextVariant::variantFlags).
enum : uint8_t {
    CVF_StrokePair = 0x02,  // two strokes covering the word may be read as "Il"
};

// A word entry of a line with its chosen variant. The variant covers the word's positions
// first..end (end exclusive) of count; positions holds the variant's own.
struct CContextVariant {
    std::vector<CContextPosition> positions;
    uint16_t first = 0, end = 0, count = 0;
    uint8_t variantFlags = 0;
    uint8_t flags = 0;
    int32_t model = 0;  // the language model that chose the word; context analysis reads it
};

struct CContextLine {
    std::vector<CContextVariant> words;
    int32_t lengthUnit = 0;  // a dash shorter than three of these is the long dash character
};

// What the fix-ups ask of context analysis about the line's language and words. The answers
// here are stand-ins, in force until context analysis overrides them: every model accepts,
// nothing is excluded, and the language holds the letters of alphabet.
class CLineFixupContext {
public:
    explicit CLineFixupContext(Mrw::CUnicodeSet alphabet) : m_alphabet(std::move(alphabet)) {}
    virtual ~CLineFixupContext() = default;

    const Mrw::CUnicodeSet& Alphabet() const noexcept { return m_alphabet; }
    // Whether the word's model lets it be read as vertical strokes at all.
    virtual bool ModelAcceptsStrokeReading(const CContextVariant&) const { return true; }
    // Whether the word is left out of the one-or-capital-I step.
    virtual bool IsExcluded(const CContextVariant&) const { return false; }
    // Whether the language settings allow c ("I" or "1") where the alphabet holds it.
    virtual bool SettingsAllow(char16_t) const { return true; }
    // Whether a set-aside word may carry its neighbour after it along.
    virtual bool PassesNeighbourTest(const CContextVariant&) const { return true; }
    // Whether the model of a word lets a set-aside word after it carry it along.
    virtual bool ModelAllowsSettingAside(const CContextVariant&) const { return true; }
    // The rest of context analysis's work on the line, between the dashes and the other steps.
    virtual void ProcessLine(CContextLine&) {}

private:
    Mrw::CUnicodeSet m_alphabet;
};

// Whether the variant may stand for "Ill", or "Il" (afterLetterOrDigit: the line has one word,
// or the word before ends in a letter or a digit), so that its strokes may be read as one
// character each.
bool CanReadAsIll(const CContextVariant& word, bool afterLetterOrDigit, const CLineFixupContext& context);

// Settles the dashes, lets context analysis process the line, then reads stroke words as
// numbers or capitals and spreads the set-aside mark to matching neighbours. A set-aside word
// whose first position does not hold exactly one character, where a neighbour is judged by
// it, is an internal error.
void FixLine(CContextLine& line, CLineFixupContext& context);
