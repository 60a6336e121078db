// The spaces of a line reconsidered from geometry once its words are chosen: every gap between
// consecutive letters is listed and sorted into letter gaps, word gaps and doubtful gaps (with
// the spacing corrections of the letters and a few local rules: digits, dashes, bullets, symbol
// words), the doubtful ones are decided by thresholds derived from the certain ones, and the
// word-level heuristic corrector runs over the words. A gap is opened (a space stands there) or
// closed; inside a word that is the later letter's space-before flag, between two words the left
// word's join and keep-space flags. Nothing else of the readings changes.
//
// The corrector lives for one call on the caller's words, on the session's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/LineSpaces.h"
#include "lumen/Context/Models/HeuristicSpaceCorrector.h"
#include "lumen/LineFrag/WordContext.h"

class CGapHistogram;
class CLineFragment;

namespace Models {

// Letter flags the correction reads and writes (LineFrag::CContextVariant::SLetter::LetterFlags).
enum : uint16_t {
    LS_MarkedStart = LineFrag::CContextVariant::LF_MarkedStart,  // starts at a recognition cut
    LS_SpaceBefore = LineFrag::CContextVariant::LF_SpaceBefore,
    LS_PartBoundary = 0x08,  // a boundary between two spelled parts
};

// What the correction reads of a letter's arc besides its box.
class ISpaceArcs : public Context::IBindingArcs {
public:
    // The descent of the arc's recognition.
    virtual int Descent(const CImageRecognizer* arc) const;
    // The image recognizer's flag word (value 1: the letter's width says nothing).
    virtual uint32_t RecognizerFlags(const CImageRecognizer* arc) const;
    // The flag word of the letter's chosen recognition variant (bits 14 and 15: script; 0x100).
    virtual uint32_t VariantFlags(const LineFrag::CContextVariant::SLetter& letter) const;
    // The number of representations of the grapheme in the translation table.
    virtual int RepresentationCount(int grapheme) const;
    // Whether the cut after the arc is a doubtful one (its cut record carries 4 or 8).
    virtual bool IsDoubtfulCutAfter(const CImageRecognizer* arc) const;
    // Whether left's right boundary is right's left boundary and a cut whose record carries 8;
    // questionable then tells whether that cut's own test finds it questionable.
    virtual bool IsSoftCutBetween(const CImageRecognizer* left, const CImageRecognizer* right,
                                  bool& questionable) const;
};
const ISpaceArcs& PlainSpaceArcs();

// Gap kinds.
enum : uint8_t { GK_Word = 0, GK_Letter = 1, GK_Doubtful = 2, GK_Decided = 3, GK_BeforePunctuation = 4 };

struct SSpaceGap {
    int32_t left = 0;        // the right coordinate of the letter before the gap
    int32_t right = 0;       // the left coordinate of the letter after it
    int32_t correction = 0;  // the letters' spacing correction, not negative
    uint8_t kind = GK_Decided;
    int16_t leftWord = -1, rightWord = -1;
    int16_t leftLetter = -1, rightLetter = -1;

    int32_t Raw() const noexcept { return right - left; }
    int32_t Corrected() const noexcept { return right - left + correction; }
};
constexpr int32_t kLineStartEdge = -65536;
constexpr int32_t kLineEndEdge = 65534;

class CSpacesPostCorrector {
public:
    // words are the line's chosen words in reading order, each with a reading of at least one
    // letter; newLineMode: a "NewLine" letter restarts the gap list instead of ending it.
    CSpacesPostCorrector(std::vector<SSpaceWord>& words, const Context::SBindingLanguage& language,
                         const ISpaceArcs& arcs = PlainSpaceArcs(), bool newLineMode = false);

    // The whole correction. pitch, when given, may keep the line's spaces (a fixed-pitch line);
    // lineFlags are the page line's flags.
    void Correct(Context::IFixedPitchSpaceCheck* pitch, uint32_t lineFlags);

    // The steps, in the order Correct runs them; public for tests.
    void ComputeAverageLetterWidth();
    void BuildGaps();
    void ApplyFirstGapRule();
    void ApplyEdgeGapRules();
    void ApplyNeighbourWidthRule();
    void ApplyThresholds();

    // The gap record between two letters, its kind from the rules.
    void AddLetterGap(int leftWord, int leftLetter, int rightWord, int rightLetter);
    // Whether the digit rule decides the gap (it then is of kind 3). A left letter of no height
    // gives the rule no opinion.
    bool TryDigitGap(SSpaceGap& gap);
    uint8_t ClassifyGapInsideWord(const SSpaceGap& gap);
    uint8_t ClassifyGapBetweenWords(SSpaceGap& gap);
    static bool HasLongWordsOnBothSides(const LineFrag::CContextVariant& left, const LineFrag::CContextVariant& right);

    // Whether the letters beside an inner gap can tell a letter gap: neither offers "1" nor a
    // character outside letters and digits, and both are of normal script.
    bool IsCharacterGapCandidate(const SSpaceGap& gap) const;
    // The narrow-gap pass: the letter gaps inside words up to limit give the width t below
    // which three quarters of them lie (at least their peak + 2); every inner gap up to t
    // between two letters alike (script, letter or digit) is closed and decided. Nothing
    // without such gaps.
    void CorrectNarrowGaps(int32_t limit);
    // The wide-gap pass: with at least 5 inner gaps that pass the character-gap test, the run
    // of occupied widths from their peak upward (a single empty width bridged); when it ends
    // below 3/2 limit and at most at limit / 2, each such gap wider than its end is opened and
    // every other one closed, all decided.
    void CorrectWideGaps(int32_t limit);

    // Opens or closes a gap between two letters; the gap is then decided.
    void Decide(SSpaceGap& gap, bool open);

    std::vector<SSpaceGap>& Gaps() noexcept { return m_gaps; }
    int32_t AverageLetterWidth() const noexcept { return m_averageWidth; }
    int32_t ReferenceSize() const noexcept { return m_referenceSize; }
    bool DigitStop() const noexcept { return m_digitStop; }

private:
    const LineFrag::CContextVariant::SLetter& Letter(int word, int letter) const;
    Mrw::CRect Box(int word, int letter) const;
    // The one character of a letter; 0 when it offers more than one.
    char16_t Single(int word, int letter) const;

    std::vector<SSpaceWord>& m_words;
    const Context::SBindingLanguage& m_language;
    const ISpaceArcs& m_arcs;
    std::vector<SSpaceGap> m_gaps;
    int32_t m_referenceSize = 0;
    bool m_newLineMode = false;
    int32_t m_averageWidth = 0;
    bool m_digitStop = false;
};

// The line step: the space correction of the line's chosen words, their space flags kept on the
// words. Words without a reading are passed over; nothing is done without a current analyzer.
// Installed as the line driver's space correction at start-up.
void CorrectLineSpaces(const std::vector<CContextFragment*>& words, Context::IFixedPitchSpaceCheck* pitch,
                       uint32_t lineFlags);

// The space estimates of one recognized line fragment from the gap histogram of its best path
// (scale 0 takes the line height). A fragment of at least three letters on a line that pitch
// finds fixed-pitch keeps its spaces: nothing is estimated. pitch may be null.
LineFrag::SSpaceEstimate SpacesPostCorrection(const CLineFragment& fragment, int scale,
                                              Context::IFixedPitchSpaceCheck* pitch);
// The space threshold and the character-gap threshold of a gap histogram: true when a valley
// of the histogram settles them; otherwise characterGapKnown tells whether the character-gap
// threshold was found all the same.
bool FindGapWidthThreshold(CGapHistogram& gaps, int32_t& space, int32_t& characterGap, bool& characterGapKnown);

}  // namespace Models
