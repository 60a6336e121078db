// The second reading of a word that the line agreement has settled: every reading of the word
// is copied and adjusted by its model, the digit zero is told from the letter O by the letters'
// proportions, whole hyphen-separated segments get their letter-case readings, and every letter
// that still offers several characters is narrowed (geometry, the recognizer's case verdicts,
// the digit one and the grapheme's own readings, letter trigrams, the heuristic translations
// filter) until each offers one. The punctuation machines filter the result last.
//
// Works for one word on the session's thread; keeps nothing between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"

class CContextFragment;
class CTranslationTable;

namespace Context {
class CContextAnalyzer;
}

namespace Models {

using CVariantList = std::vector<LineFrag::CContextVariant>;

// The mark of a reading whose ambiguous letters were forced to their first character.
inline constexpr uint32_t VF_CandidatesForced = 0x40000000;

// What the second pass reads of the recognition record a letter chose.
struct SSecondPassRecord {
    uint8_t flags = 0;     // the first flag byte of the record
    int caseVerdict = 0;   // signed 3-bit: 1 lower, 2 upper, 3 title case
    int32_t grapheme = 0;  // the record's grapheme
};

// A segment of a word between joining punctuation: cells [start, end) and its case mask.
struct SCaseSegment {
    int start = 0, end = 0;
    uint8_t mask = 0;
};
// Case mask bits and the case patterns (pattern p answers mask bit 1 << p).
enum : uint8_t { CM_Mixed = 1, CM_Lower = 2, CM_Upper = 4, CM_Capitalised = 8 };
enum : int { CP_Lower = 1, CP_Upper = 2, CP_Capitalised = 3 };

// The pass over one word. The virtual readers answer what the word, its fragments and its
// models say; a test derives to answer them itself.
class CSecondPass {
public:
    // agreementValue: the value of the line agreement's node the word is read under;
    // smallLetterHeight: the small-letter height measured on the word's line, 0 when it was not
    // measured (MeasureSmallLetterHeight).
    CSecondPass(const CContextFragment* word, int32_t agreementValue, int32_t smallLetterHeight = 0)
        : m_word(word), m_agreement(agreementValue), m_smallLetterHeight(smallLetterHeight)
    {
    }
    virtual ~CSecondPass() = default;
    CSecondPass(const CSecondPass&) = delete;
    CSecondPass& operator=(const CSecondPass&) = delete;

    // The whole pass over readings (not changed), into result (empty on entry), which the
    // caller then owns.
    void CompareSecondPass(const CVariantList& readings, CVariantList& result);

    // The steps, in the order CompareSecondPass runs them.
    void BuildSecondPassVariants(const CVariantList& readings, CVariantList& result);
    // work must hold exactly one reading (internal error otherwise); it may gain a second.
    void DecideZeroOrO(CVariantList& work);
    void AddCasePatternVariants(const LineFrag::CContextVariant& v, CVariantList& result);
    std::vector<SCaseSegment> FindCaseSegments(const LineFrag::CContextVariant& v) const;
    static uint8_t GetCasePatterns(const LineFrag::CContextVariant& v, int start, int end);
    // patterns: one per segment (another count is an internal error).
    static void AddCasePatternVariant(const LineFrag::CContextVariant& v, const std::vector<SCaseSegment>& segments,
                                      const std::vector<int>& patterns, CVariantList& result);
    // A letter left without characters, or another pattern, is an internal error.
    static void ApplyCasePattern(LineFrag::CContextVariant& v, const SCaseSegment& segment, int pattern);
    void NarrowAmbiguousLetters(CVariantList& result);
    bool NarrowByGeometry(LineFrag::CContextVariant& v);
    bool NarrowByCaseVerdict(LineFrag::CContextVariant& v);
    bool NarrowByReadings(LineFrag::CContextVariant& v);
    void KeepGraphemeReadings(LineFrag::CContextVariant& v, int cell);
    void WeighByTrigramms(CVariantList& result);
    void ApplyHeuristicFilter(CVariantList& result);
    // An empty result is an internal error.
    void RunPunctuationMachines(CVariantList& result);
    // Readings for small capitals without a lower-case character go, while others remain.
    static void DropSmallCapitalsWithoutLowerCase(CVariantList& result);

protected:
    // The word's text-type flags (bit 0x200 switches the zero decision off).
    virtual uint32_t TextTypeFlags(const LineFrag::CContextVariant& v) const;
    // The digit-one ratio n/d of the word; n of 0 when there is none.
    virtual void DigitOneRatio(int64_t& n, int64_t& d) const;
    // The count of the word the agreement value is weighed against.
    virtual int32_t WordCount() const;
    // The width and height of the fragment of cell i (0 and 0 without one).
    virtual void CellSize(const LineFrag::CContextVariant& v, int i, int32_t& width, int32_t& height) const;
    virtual bool IsSansSerifOne(const LineFrag::CContextVariant& v, int i) const;
    virtual SSecondPassRecord CellRecord(const LineFrag::CContextVariant& v, int i) const;
    // The model's own adjustment of a reading's copies.
    virtual void AdjustVariants(const LineFrag::CContextVariant& v, CVariantList& work);
    // Whether v's model reads the "User" language.
    virtual bool IsUserLanguage(const LineFrag::CContextVariant& v) const;
    // Whether the small-letter height of the word's line was measured on the line; without
    // it the geometry penalties have no scale and give no opinion.
    virtual bool LineGeometryMeasured() const;
    // The two geometry penalties of cell i read as c, summed (0 while LineGeometryMeasured is
    // false).
    virtual int GeometryPenalty(const LineFrag::CContextVariant& v, int i, char16_t c) const;
    // The translation table of the analyzer; null: the reading filters keep everything.
    virtual const CTranslationTable* Translations(const LineFrag::CContextVariant& v) const;
    // The conflict of character c at cell i with the word's language.
    virtual bool HasCharacterConflict(const LineFrag::CContextVariant& v, int i, char16_t c) const;
    // The trigram weighing of one reading.
    virtual void CheckTrigrams(LineFrag::CContextVariant& v);
    // The heuristic translations filter on one reading.
    virtual void FilterTranslations(LineFrag::CContextVariant& v);
    // The prohibiting and speller machines of the analyzer of result's first reading: moves
    // the readings they reject from result to rejected. An analyzer without the machines'
    // holder is an internal error.
    virtual void RunMachines(CVariantList& result, CVariantList& rejected);

    // The analyzer of v's model; the current one for a reading without a model of its own.
    static Context::CContextAnalyzer* AnalyzerOf(const LineFrag::CContextVariant& v);

    const CContextFragment* m_word;
    int32_t m_agreement;
    int32_t m_smallLetterHeight;
};

// The small-letter height of a line measured on its own letters: the median height of the
// fragments, each counted once, that a reading of the line gives only characters standing on
// the base line and reaching the small-letter line ("a", "e", "n"; not "o", which may be "O",
// nor "d" or "p"), in the line's normal script; 0 when fewer than three fragments are that
// certain. readings: one reading of each word of the line (their first), none null.
int32_t MeasureSmallLetterHeight(const std::vector<const LineFrag::CContextVariant*>& readings);

// The pass with the readers of the word's own fragments and models; line: the words of the
// word's line, whose first readings measure the line's small-letter height.
void CompareSecondPass(CVariantList& result, const CContextFragment& word, int32_t agreementValue,
                       const std::vector<const CContextFragment*>& line);

// Installs the pass as the line agreement's reading of a word (a second install changes
// nothing), and restores the reading it replaced. Done by the module's start-up.
void InstallSecondPass();
void RemoveSecondPass();

}  // namespace Models
