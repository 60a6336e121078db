// The context fragment: one word candidate of a normal hypothesis, an arc of its word graph from
// the word splitter at one cut to the word splitter at a later cut. It covers the characters of
// the line fragments' best paths between the two cuts, asks context analysis for the readings
// of the word (best first), and derives the word statistics and word tests that the normal
// hypothesis sums and turns into its state bits. It is also the fragment the left context is
// brought up to date with. Created and used on one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/GLD.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/WordContext.h"

class CLineFragment;
class CNormalHypothesis;
class CWordSplitter;

namespace Mrw {
class CStackManager;
}

namespace LineFrag {

// The scratch memory of every word analysis (65536-byte blocks, emptied before each one).
// Session step 9 creates it and deletes it; creating one that exists, or deleting none, changes
// nothing. Process-wide and not locked.
void CreateContextFragmentStackManager();
void DestroyContextFragmentStackManager() noexcept;
Mrw::CStackManager* GetContextFragmentStackManager() noexcept;
// Gives session step 9 the two functions above, and takes them away again.
void FillContextFragmentStep();
void ClearContextFragmentStep();

}  // namespace LineFrag

class CContextFragment : public CGLDArc, public ILeftContextFragment {
public:
    // Word flags.
    enum : uint16_t {
        WF_Analysed = 1u << 0,
        WF_SureEnd = 1u << 1,     // the cut where it ends is a word break
        WF_EdgeWord = 1u << 2,    // it touches the start or the end of what is read
        WF_AnalysisMark = 1u << 3,
        WF_ModelDoubt = 1u << 4,  // the model does not confirm the reading
        WF_Unknown = 1u << 6,     // a character is unknown or weighs below 10
        WF_StartsLine = 1u << 7,  // it starts the first fragment of its line
        WF_Good = 1u << 8,        // its best reading has no penalty and only good characters
        WF_StateMarkA = 1u << 9,
        WF_DoubtfulSpace = 1u << 11,
        WF_StateMarkB = 1u << 12,
        WF_Joinable = 1u << 13,   // lost when the word is joined to the next one
    };

    // A word from cut startCut to cut endCut of the hypothesis's cut array. The contexts are
    // the hypothesis's and outlive the word; enclosing, when not null, gives the word's
    // reference height.
    CContextFragment(CLeftContext* output, const CLeftContext* input, const CContextFragment* enclosing, int startCut,
                     int endCut);
    ~CContextFragment() override;

    // Sorts after other: a lower class (0 a word to a continuation splitter, 3 a word between
    // two boundary splitters, else 1 or 2 by the hypothesis's gap limit), or the same class
    // and a later end.
    bool IsAfter(const CGLDArc& other) const override;
    // Words are never copied: an internal error.
    CGLDArc* Clone() const override;

    // Generates and orders the readings and computes the statistics. The word must be attached
    // to the word graph of a normal hypothesis.
    void Analyze();

    // The word tests (false or 0 without a reading).
    bool IsWeak() const;
    // Our rule: every character is good (the all-good flag) and none is unknown.
    bool IsRecognitionSure() const;
    // Our rule: the best reading is a dictionary word.
    bool IsLanguageConfirmed() const;
    bool IsModelConfirmed() const;
    // Our rule: the word ends at a word break and no space inside it or after it is doubtful.
    bool IsSpacingSure() const;
    int GetQualityClass() const;
    int CountDoubtful() const;

    // The first reading, or null.
    const LineFrag::CContextVariant* BestVariant() const;
    const std::vector<LineFrag::CContextVariant>& Variants() const noexcept { return m_variants; }
    const std::vector<LineFrag::CContextVariant>& SetAsideVariants() const noexcept { return m_setAside; }
    // Context analysis of the whole line replaces the readings (the best first) and may narrow
    // their letters; the word statistics stay those of the word's own analysis.
    void ReplaceVariants(std::vector<LineFrag::CContextVariant> variants) { m_variants = std::move(variants); }
    std::vector<LineFrag::CContextVariant>& EditVariants() noexcept { return m_variants; }
    // Whether the word's target is the first cut of the next line read after a line-end hyphen
    // (not a dash) of the fragment before it.
    bool EndsAtHyphenatedLineEnd() const;
    bool IsPunctuationString() const;

    CNormalHypothesis& Hypothesis() const;
    CWordSplitter& SourceSplitter() const;
    CWordSplitter& TargetSplitter() const;
    int StartCut() const noexcept { return m_startCut; }
    int EndCut() const noexcept { return m_endCut; }
    // The characters of the best reading; 0 without one.
    int Width() const;
    int Height() const noexcept { return m_height; }
    int AnalysisHeight() const noexcept { return m_analysisHeight; }
    int32_t Identifier() const noexcept { return m_identifier; }

    // ILeftContextFragment, over the best reading.
    uint8_t FirstMarkByte() const override { return 0; }
    uint8_t SecondMarkByte() const override { return IsRecognitionSure() ? 0x2 : 0; }
    uint32_t ContextFlags() const override { return 0; }
    int CharacterCount() const override { return static_cast<int>(m_characters.size()); }
    const SCharacter& Character(int index) const override;
    int16_t LanguageEntry(int index) const override;
    int32_t WordIdentifier() const override { return m_identifier; }
    // Our rule: a word goes on with the context's word when it starts the first fragment of a
    // line and the text before it ended in a line-end hyphen (bit 0 of the context's flags).
    bool ContinuesWord(const CLeftContext& context) const override;
    // Keeps the word among the context's last words.
    void UpdateBookkeeping(CLeftContext& context) const override;
    const LineFrag::CContextVariant* Reading() const override { return BestVariant(); }
    // The line of the fragment the word starts in.
    bool GetHistogramLine(SHistogramLine& line) const override;

    uint16_t wordFlags = 0;
    // The space after the word as the line's space correction left it: byte 0 value 0x02 joins
    // the word to the next one; byte 1 value 0x20 confirms the space, 0x08 marks it narrow,
    // 0x40 marks a symbol word. All clear: the space the words were chosen with.
    uint8_t spaceFlags[2] = {};
    // Nine counters, summed by the hypothesis: [2] the runs of characters that share one arc;
    // [6], [7], [8] the agreeing, disagreeing and neutral characters (all neutral here, as
    // long as no italic patterns tell the classes apart).
    int32_t counters[9] = {};
    int32_t modelScore = INT32_MIN;
    // Word statistics over the best reading; characters that share one arc count once.
    int32_t countedCharacters = 0;
    int32_t weightSum = 0;
    int32_t goodCount = 0;
    int32_t omnifontSum = 0, omnifontCount = 0;
    int32_t allGood = 1;
    int32_t minimumWeight = 55;
    int32_t failedCharacters = 0;

private:
    void ComputeStatistics();
    int Class() const;
    bool IsEdgeWord() const;

    std::vector<LineFrag::CContextVariant> m_variants;
    std::vector<LineFrag::CContextVariant> m_setAside;
    CLeftContext* m_output;
    const CLeftContext* m_input;
    int32_t m_height = 0;
    int32_t m_analysisHeight = 0;
    int32_t m_startCut, m_endCut;
    int32_t m_identifier;
    std::vector<SCharacter> m_characters;
};
