// The experts behind the image-level comparison of word readings: the check of each letter's
// text against the representations of its grapheme, the letter O against the digit zero, and
// the table of known divisions of a stretch into two letters or one. Each works on a plain
// description of the reading's letters and of their fragments, so that the comparator fills it
// from the line's graph and a test writes it by hand.
//
// Everything here is read-only after start-up and may be used from any thread; a call keeps no
// pointer to its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lumen/Context/RasterFragmentComparator.h"
#include "platform/Marrow/Rational.h"

class CTranslationTable;

namespace Lumen {
class CGraphemeClasses;
struct SDivisionRuleRow;
using CDivisionRuleRows = std::vector<SDivisionRuleRow>;
}

namespace Context::Raster {

// One letter of a reading with what the experts read of its fragment and of the recognition
// variant it was taken from. Width and height are right - left and bottom - top; the rectangle
// is empty when left is not below right or top not below bottom.
struct SRasterLetter {
    int32_t grapheme = 0;
    std::u16string_view text;
    int16_t language = 0;
    const void* fragment = nullptr;  // identifies the fragment; letters of one fragment share it
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int indexPosition = 0;        // of the chosen variant: 0 none, 1 lower index, 2 upper index
    int variantIndex = 0;         // the chosen variant's place among the fragment's variants
    int32_t variantGrapheme = 0;  // the chosen variant's grapheme
    int32_t bestGrapheme = 0;     // the fragment's best reading
    bool sansSerifOne = false;    // the fragment was read as the sans-serif digit one
    bool checkedTwice = false;    // a recognizer check of the fragment counted at least 2
    int firstBorderClass = 0, secondBorderClass = 0;  // the fragment's two shape classes

    int32_t Width() const noexcept { return right - left; }
    int32_t Height() const noexcept { return bottom - top; }
    bool EmptyRect() const noexcept { return left >= right || top >= bottom; }
};

using SRasterLetters = std::span<const SRasterLetter>;

// ---- Translation check ----

// What a word's language says of characters: its own representative of a grapheme, the form it
// normalises a character to and the grapheme it reads a character as.
using ILanguageContext = CRasterFragmentComparator::ILanguageContext;

struct STranslationCheck {
    SRasterLetters letters;
    int wordStart = 0, wordEnd = 0;  // letter indices; the end is exclusive
    bool smallCaps = false;
    bool number = false;
    bool spelled = false;
    uint32_t textType = 0;        // the text-type flags of the word's recognition parameters
    uint32_t upperCaseCheck = 0;  // the upper-case check word of the word's parameters
    const CTranslationTable* analyzerTable = nullptr;  // null: no representation matches
    const CTranslationTable* globalTable = nullptr;    // null: the process-wide table
    // The table of representatives; null: every grapheme is its own.
    const Lumen::CGraphemeClasses* representatives = nullptr;
    const ILanguageContext* language = nullptr;  // null: no character conflicts
};

// The penalty (0 or less) of a reading whose letters' texts are rare or unlisted
// representations of their graphemes, read another grapheme in the word's language, or give
// zeros of disagreeing widths where the letter O was expected. A letter with an empty text
// costs nothing; a zero whose fragment has an empty rectangle adds no width.
int32_t TranslationCheckPenalty(const STranslationCheck& check);

// Whether the character c of letter i belongs, in the word's language, to another grapheme than
// the letter's own.
bool HasCharacterConflict(const STranslationCheck& check, int i, char16_t c);

// ---- The letter O and the digit zero ----

// Count of O-shaped letters whose reading agrees with their width against the mean ratio of the
// reading's digit letters "2" to "9", weighted by how many digits there are. Counts nothing
// when a counted letter's fragment has an empty rectangle (the answer is then 0).
int ZeroWidthConsistency(SRasterLetters letters);
// The run of zeros that ends the reading after a separator ("1,000" gives 3, "100" 0).
int TrailingZeroGroupLength(SRasterLetters letters);
// 0, or a penalty for a lone capital O among digits or a lone zero among letters.
int MixedZeroPenalty(SRasterLetters letters);
// -2 to +2 for one disputed fragment of width w and height h; positive favours the reading of
// the letter when digit is false and that of the digit when it is true. 0 for h of 0 or less.
int RateOShape(const SOStatistics& statistics, int32_t w, int32_t h, const Mrw::rational& reference, bool digit,
               bool earlierPenalty);
// The comparison of two readings of one stretch that differ in O against zero; positive favours
// a. 0 for readings of different lengths, texts of more than one character, or an empty
// rectangle where the rule measures a width.
int32_t CompareLetterOAndZero(SRasterLetters a, SRasterLetters b, uint32_t textType, const SOStatistics& statistics,
                             const Mrw::rational& reference);
// What that comparison reads of one reading on its own.
struct SZeroSummary {
    std::optional<int> widthConsistency;  // as ZeroWidthConsistency; empty for an empty rectangle
    int trailingZeros = 0;                // TrailingZeroGroupLength
    int mixedPenalty = 0;                 // MixedZeroPenalty
};
SZeroSummary ZeroSummaryOf(SRasterLetters letters);
// The same comparison, with za and zb the summaries of a and b.
int32_t CompareLetterOAndZero(SRasterLetters a, SRasterLetters b, const SZeroSummary& za, const SZeroSummary& zb,
                             uint32_t textType, const SOStatistics& statistics, const Mrw::rational& reference);

// ---- Division of a stretch into two letters or one ----

// A reading of a segment: its fragments' graphemes (0 when absent) and the two border classes
// at each cut (the class of the fragment before it and of the one after it; 0 when absent).
struct SDivisionKey {
    int32_t graphemes[3] = {};
    int32_t cuts[2][2] = {};
};
// Equal graphemes, and at each cut classes that are equal or 8 on either side.
bool KeysMatch(const SDivisionKey& a, const SDivisionKey& b) noexcept;

struct SDivisionRule {
    SDivisionKey first;   // the reading that belongs to patterns[0]
    SDivisionKey second;  // the reading that belongs to patterns[1]
    int32_t patterns[2];  // patterns[0] < patterns[1]
};

// The rules as the module's start-up builds them from the "LinearDivisionRules" constant: a
// two-letter reading with class 8 at its cut against a one-letter reading, the pattern pair in
// ascending order with the readings swapped along. A table of another size than 45 rules is an
// internal error.
const std::vector<SDivisionRule>& DivisionRules();
std::vector<SDivisionRule> BuildDivisionRules(const Lumen::CDivisionRuleRows& rows);

// The key of letters first..last (inclusive) of a reading: at most three fragments. False when
// the walk over its fragments does not end at the last letter in at most two steps.
bool MakeDivisionKey(SRasterLetters letters, int first, int last, SDivisionKey& key);

struct SDivisionMatch {
    const SDivisionRule* rule = nullptr;  // null: no rule
    bool mirrored = false;                // a's reading is the rule's second
};
// The first rule whose first key matches a and second b, or (mirrored) whose second matches a
// and first b; with equivalentSticks, failing that, the same search with "| l I 1" taken as one.
SDivisionMatch FindDivisionRule(const std::vector<SDivisionRule>& rules, const SDivisionKey& a,
                                const SDivisionKey& b, bool equivalentSticks);

// A disputed stretch: letters firstA..lastA of a against firstB..lastB of b (inclusive).
struct SDivisionStretch {
    SRasterLetters a;
    int firstA = 0, lastA = 0;
    SRasterLetters b;
    int firstB = 0, lastB = 0;
    uint32_t textType = 0;  // of the recognition parameters of a's first fragment there
    bool mirrored = false;  // set by CompareDivisions: a reads the rule's second key
};

// Runs the structural comparison of a rule's two patterns on the image of the disputed stretch:
// positive favours patterns[0], 0x7FFFFFFF decides nothing (also when no pattern exists).
class IDivisionRunner {
public:
    virtual ~IDivisionRunner() = default;
    virtual int32_t Run(const SDivisionRule& rule, const SDivisionStretch& request) = 0;
};

// The expert's answer: positive favours a's reading, negative b's, 0 no opinion (segments of
// four or more letters, a segment whose fragments do not walk to its end in two steps, no
// rule, no decision).
int32_t CompareDivisions(SDivisionStretch& request, const std::vector<SDivisionRule>& rules, bool equivalentSticks,
                         IDivisionRunner& runner);

}  // namespace Context::Raster

namespace Context {

class CRasterFragmentComparator::ILanguageContext {
public:
    virtual ~ILanguageContext() = default;
    // g itself when the language has no entry for it.
    virtual int32_t Representative(int32_t g) const = 0;
    // 0 when the language leaves c as it is.
    virtual char16_t Normalised(char16_t c) const = 0;
    // 0 when the language reads c as no grapheme.
    virtual int32_t GraphemeOf(char16_t c) const = 0;
};

namespace Raster {

// The letters of v as the experts read them, from the comparator's accessors.
std::vector<SRasterLetter> LettersOf(const CRasterFragmentComparator& comparator, const LineFrag::CContextVariant& v);
// The same letters. While a ranking of the comparator runs they are read once a reading (by its
// address, storage and length) and kept until the ranking ends: the reference holds until then,
// and the fragments must not change meanwhile. Outside a ranking they are read into scratch.
const std::vector<SRasterLetter>& RankingLetters(const CRasterFragmentComparator& comparator,
                                                 const LineFrag::CContextVariant& v,
                                                 std::vector<SRasterLetter>& scratch);
// ZeroSummaryOf the reading's RankingLetters, kept alike (letters is their scratch).
const SZeroSummary& RankingZeroSummary(const CRasterFragmentComparator& comparator, const LineFrag::CContextVariant& v,
                                       std::vector<SRasterLetter>& letters, SZeroSummary& scratch);

}  // namespace Raster

}  // namespace Context
