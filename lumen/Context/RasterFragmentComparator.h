// The image-level comparator of word readings: on top of the language rules of the fragment
// comparator it weighs what the line's fragments say of two readings of one stretch — merges
// and cuts, two-stroke letters read as one, ligatures, dots and marks, indices, small capitals,
// letter heights, the user pattern cache, numbers, diacritics, the letter O against the digit
// zero, and the structural programs that weigh a merged letter against its division. No rule
// looks at pixels: every rule reads the recognition summary line fragmentation keeps for each
// fragment, and the letters, flags and models of the readings.
//
// What the rules read of the attached word, of the fragments and of their recognition variants
// comes through protected accessors, so that a derived class (or a test) may answer them
// itself. One thread at a time; Attach, work, Detach.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lumen/Context/FragmentComparator.h"
#include "platform/Marrow/Rational.h"
#include "platform/Marrow/UnicodeSet.h"

class CGraphemeSet;

namespace Context {

// The letter O and digit zero statistics of the line so far: how many O-shaped fragments were
// taken for zeros and their mean width-to-height ratio, how many for letters O and the factor
// that, times the line's reference ratio, gives their expected ratio.
struct SOStatistics {
    int zeroCount = 0;
    Mrw::rational zeroRatio;
    int letterCount = 0;
    Mrw::rational letterFactor;
};

// What the image rules read of the attached word besides the fragment comparator's facts.
struct SRasterWordFacts {
    bool smallCapsFirst = false;   // the small-capitals bit of the first parameter block
    bool smallCapsSecond = false;  // ... of the second
    bool translationGeometry = false;  // byte 1 bit 0 of the word's parameters
    uint32_t upperCaseCheck = 0;   // the upper-case check word of the second parameter block
    int32_t xHeight = 0;           // the line's x-height and capital height
    int32_t capitalHeight = 0;
    int32_t baseHeight = 0;        // the line's base height
    bool lineGeometry = false;     // the heights above were measured on the line
    int32_t referenceHeight = 0;   // a reference height of the line and two of its counters
    int32_t lineCounter1 = 0;
    int32_t lineCounter2 = 0;
    int32_t geometryHeight = 0;    // the height estimate of the line's geometry source
    int16_t lineLanguage = 0;      // the single language of the line, 0 for none
    int16_t analyzerLanguage = 0;  // the analyzer's language
    int32_t sansSerifOneNum = 0;   // the ratio of the sans-serif "1" test
    int32_t sansSerifOneDen = 1;
    bool capitalContext = false;   // the word stands in a capital context
    SOStatistics oStatistics{};
    Mrw::rational referenceRatio{};  // the line's width-to-height reference
};

// The recognition summary of a fragment. Width and height are right - left and bottom - top;
// the rectangle is empty when left is not below right or top not below bottom.
struct SRasterArcFacts {
    // Flags byte 1.
    static constexpr uint8_t HasImage = 0x02, LeftCut = 0x08, RightCut = 0x10, CheckedOnce = 0x20,
                             CheckedTwice = 0x40, ReferenceConfident = 0x80;
    // Flags byte 2.
    static constexpr uint8_t Filtered = 0x01, SansSerifOne = 0x02, BadOpenBound = 0x04, SuspiciousMerge = 0x08,
                             Flag2Bit6 = 0x40, Flag2Bit7 = 0x80;
    static constexpr int32_t NoXHeight = 0x7FFF;

    int32_t height = 0, descent = 0, xHeight = NoXHeight;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t bestGrapheme = 0;
    int32_t bestWeight = 0;
    int32_t referenceGrapheme = 0;
    int32_t referenceWeight = 0;
    int32_t startVertex = 0, endVertex = 0;
    int32_t arcNumber = 0;
    uint8_t flags1 = 0, flags2 = 0;
    uint32_t recognitionFlags = 0;  // the fragment's recognition flags
    uint32_t textType = 0;          // the text-type mask of the fragment's recognition parameters
    int variantCount = 0;
    // The fragment's two shape classes: the first describes its right border, the second its
    // left border.
    int32_t firstClass = 0, secondClass = 0;

    int32_t Width() const noexcept { return right - left; }
    int32_t Height() const noexcept { return bottom - top; }
    bool IsEmpty() const noexcept { return left >= right || top >= bottom; }
    bool Has1(uint8_t bit) const noexcept { return (flags1 & bit) != 0; }
    bool Has2(uint8_t bit) const noexcept { return (flags2 & bit) != 0; }
};

// One recognition variant of a fragment.
struct SRasterVariantFacts {
    static constexpr uint32_t FromCache = 0x01, Omnifont = 0x02, Contour = 0x08, Merged = 0x400, FromCache2 = 0x80;
    uint32_t flags = 0;
    int32_t grapheme = 0;
    int16_t weight = 0;
    int16_t omnifont = 0;  // the omnifont and contour classifiers' values (flags Omnifont, Contour)
    int16_t contour = 0;
    int caseCode = 0;  // the signed 3-bit case field: 1 lower, 2 upper, 3 title case
    // 0 none, 1 lower index, 2 upper index.
    int IndexPosition() const noexcept { return int(flags >> 14) & 3; }
};

// A division question for the structural linear division expert. The expert writes the text
// type and the mirrored flag.
struct SDivisionRequest {
    uint32_t textType = 0;
    bool mirrored = false;
    const LineFrag::CContextVariant* a = nullptr;
    const LineFrag::CContextVariant* b = nullptr;
    int firstA = 0, lastA = 0;  // inclusive letter ranges
    int firstB = 0, lastB = 0;
};

// The grapheme and character sets of the image rules, built once from the start-up constants
// by their first reader; read-only afterwards.
struct SRasterSets {
    // Sets of this comparator.
    const CGraphemeSet *uLike, *vLike, *colonLike, *apostropheOrBullet, *dotComma, *dotComma2, *signOrBullet,
        *dotCommaBlank, *sLike, *geLike, *openingRound, *closingRound, *roundDigits, *digits29, *separators,
        *nLike, *rLike, *lowerIndexConfusables, *upperIndexConfusables, *upperIndexMarks, *lowerIndexMarks;
    // Shared sets of other units.
    const CGraphemeSet *stick, *stickOrBracket, *lLike, *iComma, *twoStem, *threeStem, *doubleBar, *wideMarks,
        *narrowPunctuation, *dashLike, *dotLike, *doubleQuoteLow, *cutProne, *ligatures, *distinctiveA,
        *distinctiveB, *bullets;
    // Single graphemes.
    int32_t a1, c, gO, l1, L, El, El1, J, colon, backslash, T, d, m, f, invertedExclamation, h, apostrophe, O, one,
        l, I, bar, twoBars, threeBars, newLine, unknown, B, dot;
    // Character sets.
    const Mrw::CUnicodeSet *nCharacters, *cyrillicI, *cyrillicDotlessI, *cyrillicYi, *digitCharacters;
    // The seven bracket pairs, opening and closing, in the order they are tried.
    const Mrw::CUnicodeSet* openingBrackets[7];
    const Mrw::CUnicodeSet* closingBrackets[7];
};
const SRasterSets& RasterSets();

class CRasterFragmentComparator : public CFragmentComparator {
public:
    // Reading flags the image rules read.
    static constexpr uint32_t OrdinaryWord = LineFrag::CContextVariant::CV_FirstVariants;
    static constexpr uint32_t SmallCaps = LineFrag::CContextVariant::CV_CapitalSelector;
    static constexpr uint32_t Number = LineFrag::CContextVariant::CV_Ordering;
    static constexpr uint32_t Spelled = LineFrag::CContextVariant::CV_Spelled;
    // Record flags: filled (language and height), and two further states of the height.
    static constexpr uint8_t RecordFilled = 0x02, RecordHeightBit0 = 0x01, RecordHeightBit4 = 0x10;

    explicit CRasterFragmentComparator(const IComparatorOwner* owner) noexcept;
    ~CRasterFragmentComparator() override;

    // The fragment comparator's Attach, then the image facts of the word.
    void Attach(const CContextFragment* fragment, const CContextFragment* link) override;
    const SRuleMap& BonusMap() const override;
    const SRuleMap& ComparisonMap() const override;
    const SRuleMap& VariantBonusMap() const override;
    const SRuleEntry* TieBreakTable() const override;

    const SRasterWordFacts& Word() const noexcept { return m_word; }

    // Accessors for the rules and experts.
    SRasterArcFacts ArcFacts(const CImageRecognizer* arc) const { return ReadRasterArc(arc); }
    SRasterVariantFacts RecVariant(const CImageRecognizer* arc, int index) const { return ReadRecVariant(arc, index); }
    // The recognition variant letter i of v chose.
    SRasterVariantFacts ChosenVariant(const LineFrag::CContextVariant& v, int i) const;
    // What Raster::RankingLetters keeps of the readings while a ranking runs (see there).
    struct SLettersMemo;
    SLettersMemo& LettersMemo() const;
    // The letter height of v: its context's height when valid, else the x-height, else (with
    // capitalFallback) the capital height when that is not positive either.
    int32_t LetterHeight(const SRuleContext* context, bool capitalFallback = false) const;
    // The next letter after i on another fragment (v.Length when none).
    static int NextFragmentLetter(const LineFrag::CContextVariant& v, int i) noexcept;
    // For a stretch rule: 1 when a's stretch is the pair and b's the single letter, -1 in the
    // mirrored case, 0 for any other shape.
    static int PairSide(const SRuleArgs& r) noexcept;

    // Bonus rules (kind 1).
    static int32_t SmallCapsBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t EnglishNumbersBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CuttedNarrowPunctBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadCacheCaseBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t MismatchedPunctBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t UnmodelSuperscriptBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SansSerifOneBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t NumberApostropheWordBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadAbbreviationBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadTranslationBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t TranslationGeometryBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t LocalGeometryBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t StructApprovedSubstitutionBonus(CDiffComparator& c, const SRuleArgs& r);

    // Variant bonus rules (kind 1, summed over the whole reading).
    static int32_t IntegralCutBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t IntegralDotsBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SuperscriptBonus(CDiffComparator& c, const SRuleArgs& r);

    // Tie-break rules of this layer (kind 3).
    static int32_t GlobalGeometryCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CapitalizationCompare(CDiffComparator& c, const SRuleArgs& r);

    // Whole comparisons (kind 3).
    static int32_t LetterHeightCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SmallCapsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ForeignDiacriticsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t IlCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SpanishExclCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t PunctIndexCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t RomanIICompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t AbbreviationCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t WeightsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t OLetterDigitCompare(CDiffComparator& c, const SRuleArgs& r);

    // Local comparisons (kind 5).
    static int32_t CacheCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CutCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t NotSpelledCutCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t MergeCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t DotsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ICompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t TwoStemCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t LiUCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CuttedLRusCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CuttedSlashCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CldCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t RnmCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t DiaeresisCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SuspiciousMergeCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t StructLinearDivisionCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CuttedColonCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t FilteredPunctCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t FilterCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t UkrainainFlexCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CuttedLigatureCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadOpenBoundCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ParenthesisCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t PseudoLigatureCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t LigatureWithGapCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t HliCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t TwoStem1Compare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t RomanIISansSerifCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CuttedSmallFCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CapitalLCompare(CDiffComparator& c, const SRuleArgs& r);

    // The character conflict test: whether character c of letter i of v belongs, in the word's
    // language, to another grapheme than the letter's own.
    bool HasCharacterConflict(const LineFrag::CContextVariant& v, int letter, char16_t c) const;

    // The letter O against the digit zero.
    // The O-shaped letters whose reading agrees with their width, weighted by the digit evidence.
    int ZeroWidthConsistency(const LineFrag::CContextVariant& v) const;
    // The run of zeros that ends v after a separator.
    int TrailingZeroGroupLength(const LineFrag::CContextVariant& v) const;
    // 0, or a penalty for a lone letter O among digits or a lone zero among letters.
    int MixedZeroPenalty(const LineFrag::CContextVariant& v) const;
    // -2 to +2 for one disputed fragment of width w and height h; positive favours the
    // reading that stands first.
    static int RateOShape(const SOStatistics& statistics, int32_t w, int32_t h, const Mrw::rational& reference,
                          bool firstReadsDigit, bool earlierPenalty);

    // The structural linear division expert: positive favours request.a's reading.
    int32_t CompareDivisions(SDivisionRequest& request) const;

    // The cut heuristics values of the neighbouring fragments of v whose left fragment starts
    // at a letter of first..last - 1.
    int32_t CutScore(const LineFrag::CContextVariant& v, int first, int last) const;
    // The dots value (0 or less) of the fragments of letters first..last of v.
    int32_t DotsValue(const LineFrag::CContextVariant& v, int first, int last) const;
    // v's global geometry penalty, computed once per reading.
    int32_t GlobalGeometryPenalty(const LineFrag::CContextVariant& v) const;

protected:
    // The image facts of the attached word (read once, by Attach).
    virtual SRasterWordFacts ReadRasterWord(const CContextFragment& fragment) const;
    // The summary of a fragment; a null fragment gives empty facts.
    virtual SRasterArcFacts ReadRasterArc(const CImageRecognizer* arc) const;
    // Recognition variant index of a fragment; out of range gives empty facts.
    virtual SRasterVariantFacts ReadRecVariant(const CImageRecognizer* arc, int index) const;
    // The grapheme set of the session's user pattern cache which (0 or 1); null when absent.
    virtual const CGraphemeSet* UserCacheGraphemes(int which) const;
    // The parameters' answer to option 64: the structural rules are switched off.
    virtual bool StructuralRulesOff() const;
    // The configuration values the rules read.
    virtual bool DontUseSuspiciousMergeCompare() const;
    virtual bool UseStructLindivDiffPatterns() const;
    virtual bool UseStructApprovedSubstitutionBonus() const;
    virtual bool UseEquivalentSticks() const;
    // The structural substitution bonus of v (0 or less).
    virtual int32_t StructSubstitutionBonus(const LineFrag::CContextVariant& v) const;
    // The geometry analyzer's estimates of v for an excess height over the base height.
    virtual int32_t GlobalGeometryEstimate(const LineFrag::CContextVariant& v, int32_t excess, uint32_t textType) const;
    virtual int32_t LocalGeometryEstimate(const LineFrag::CContextVariant& v, int32_t excess, uint32_t textType) const;
    // The cut heuristics values of the neighbouring fragments of v whose left fragment starts
    // at a letter of start..end - 1.
    virtual int32_t CutHeuristicsScore(const LineFrag::CContextVariant& v, int start, int end) const;
    // The size of the abbreviation collection of v's model's language.
    virtual int AbbreviationCount(const LineFrag::CContextVariant& v) const;
    // Runs the differential pattern of the two pattern graphemes (smaller first) on the image of
    // the request's stretch: nothing when there is no such pattern, INT32_MAX for no decision.
    virtual std::optional<int32_t> RunDivisionPattern(const SDivisionRequest& request, int32_t first,
                                                      int32_t second) const;
    // added for the translation check
public:
    // What a word's language says of characters (RasterExperts.h).
    class ILanguageContext;

protected:
    // The language context of v's language; null when there is none (no character conflicts).
    virtual const ILanguageContext* LanguageContextOf(const LineFrag::CContextVariant& v) const;

    // added for the comparison rules
    // The script class of a language's alphabet (0 for Latin letters).
    virtual int AlphabetGraphicsType(int16_t language) const;
    // A character without its diacritic; the character itself when it has none.
    virtual char16_t BaseCharacter(char16_t c) const;
    // The base grapheme of an accented grapheme (itself for a plain one) and its accent kind
    // (0 for none, 8 and 10 for the two diaeresis marks).
    virtual int32_t GraphemeRepresentative(int32_t grapheme) const;
    virtual int GraphemeAccentKind(int32_t grapheme) const;
    // Whether c is among the texts grapheme stands for, in its capital (smallCaps) or small
    // translations, not counting translations of the special sources.
    virtual bool GraphemeRepresents(int32_t grapheme, bool smallCaps, char16_t c) const;
    // How many letters a grapheme stands for.
    virtual int GraphemeLetterCount(int32_t grapheme) const;
    // Whether the top (upper) or bottom level of every translation of letter i of v that reads
    // one of the letter's characters is the full-height level; false when none reads one.
    virtual bool FullHeightLevels(const LineFrag::CContextVariant& v, int letter, bool upper) const;
    // Whether a reading of x where another reading has y is an accent confusion: the two are
    // members of one accent ring, or both are sticks.
    virtual bool IsAccentPair(int32_t x, int32_t y) const;

protected:
    void RankingBoundary(bool begins) noexcept override;

private:
    SRasterWordFacts m_word;
    mutable std::unique_ptr<SLettersMemo> m_letters;
    // The global geometry penalty of each reading, computed once per reading (by Id).
    mutable std::unordered_map<uint32_t, int32_t> m_globalGeometry;
};

// The division rules, built once by the module step.
void PrepareMergeRules();

}  // namespace Context
