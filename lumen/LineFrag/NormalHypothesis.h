// The normal hypothesis: the ordinary reading of a run of queued pieces. Each piece is
// recognized as a line fragment as the line offers it (a piece that ends in a line-end hyphen
// draws the next one in, joined by "NewLine" arcs); the characters on the fragments' best paths
// are grouped into words over the word graph, whose vertices are word splitters and whose arcs
// are context fragments. One chain of words is chosen, the left context is passed through it,
// and the word statistics are summed into the statistics by which hypotheses are compared.
// Used on one thread.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lumen/LineFrag/FragmentHypothesis.h"
#include "lumen/LineFrag/GLD.h"
#include "platform/Marrow/Object.h"

class CContextFragment;
class CImageSplitter;
class CLineFragment;
class CWordSplitter;

namespace LineFrag {

// A cut as the space estimate reads it.
struct SGapCut {
    int gapWidth = 0;
    bool spaceCandidate = false;
    bool sureSpace = false;
    bool final = false;
    int strength = 1;
    bool innerGap = false;  // lies on a gap of its line that is neither the first nor the last
};

// The gap limit of a run of cuts (the first cut is the run's start): 0 when the space gaps do
// not stand apart from the others, or when no split of their widths is accepted. Widths
// outside the histogram of the space gaps (sure spaces wider than it, the negative widths of
// crooked gaps) are left out; a crooked space candidate counts as a smallest space of 0.
int EstimateGapLimit(const std::vector<SGapCut>& cuts);

}  // namespace LineFrag

class CNormalHypothesis : public CFragmentHypothesis, public CGLD {
public:
    // Word flags.
    enum : uint8_t {
        NW_Marked = 1u << 0,
        NW_MarkedLanguage = 1u << 1,
        NW_BaseLineCheck = 1u << 2,
    };

    // pieces must outlive the hypothesis; reference, when not null, is a hypothesis over the
    // same pieces whose fragments the lines are offered again.
    CNormalHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, uint32_t modeFlags,
                      const CNormalHypothesis* reference);
    ~CNormalHypothesis() override;

    void Recognize() override;
    void CountCharacter(int counted, uint32_t variantFlags) override;
    bool HasMarkedWord() const override;
    void MarkWords() override { wordFlags |= NW_Marked; }
    EHypothesisKind Kind() const override { return EHypothesisKind::Normal; }
    uint32_t FragmentModeFlags() const override { return m_modeFlags; }

    // The position of fragment in the fragment list; one not in it is an internal error.
    int FindFragmentIndex(const CLineFragment& fragment) const;
    // 1 plus the fragments before it in the list that lie on the same line.
    int CountFragmentsOnLine(const CLineFragment& fragment) const;

    // The steps of Recognize, in their order.
    bool RecognizePiece(int index);
    void AppendFragment(CLineFragment& fragment);
    void EstimateSpaces();
    void SelectWords();
    void CheckWordGap(CContextFragment& word);
    void MarkWordGaps();
    void PassLeftContext(bool trial, bool rememberedBit);
    void Evaluate();
    void CheckSuperThin();

    int FragmentCount() const noexcept { return static_cast<int>(m_fragments.size()); }
    CLineFragment& Fragment(int index) const;
    int CutCount() const noexcept { return static_cast<int>(m_cuts.size()); }
    CImageSplitter& Cut(int index) const;
    CLineFragment& CutFragment(int index) const;
    // The index of a vertex of a fragment in the cut array; -1 when it is not there.
    int CutIndexOf(const CGLDVertex* cut) const;
    CWordSplitter* FirstSplitter() const;
    // The chosen words from the first splitter on.
    std::vector<CContextFragment*> ChosenWords() const;
    // With "UseCache" on, every character of the chosen words' best readings is taught to the
    // session's user pattern cache as read (automatic learning, unknown gray level); the arcs'
    // own teach check decides. Nothing happens without a cache.
    void TeachCache() const;
    // With "UseCache" on, every character of the chosen words' best readings that the cache
    // alone gave (a cache reading whose weight is no more than its cache weight) is taught to
    // the cache again as confirmed by its word: the arc's teaching in its confirming mode, whose
    // check reads the language entry of the text. A character is taken once, at the first
    // letter its arc gives. Nothing happens without a cache.
    void TeachCacheFromWords() const;
    // With "UseSpellerCache" on, and only when the minimum character weight is above 44 and
    // the mean above 49: the best reading of every chosen word that no model takes by itself,
    // whose model is neither the emergency nor the punctuation-string model, that is not a
    // dictionary word (or is an excluded one) and that does not touch an edge of what is read
    // goes to the speller's cache. A reading whose body still offers several characters at a
    // letter is left out: the speller takes only words spelled one way.
    void AddWordsToSpellerCache() const;

    uint8_t wordFlags = 0;
    int32_t gapLimit = 0;
    int32_t analysedWords = 0;

private:
    struct SCut {
        CImageSplitter* splitter;
        CLineFragment* fragment;
    };
    void AddCuts(CLineFragment& fragment);
    void RefreshCuts(CLineFragment& fragment);
    bool ChooseChain(CWordSplitter& from);
    bool IsAcceptableTarget(const CWordSplitter& target) const;
    void CloseChain(CWordSplitter& end);

    uint32_t m_modeFlags;
    const CNormalHypothesis* m_reference;
    std::vector<Mrw::CPtr<CLineFragment>> m_fragments;
    std::vector<SCut> m_cuts;
    std::unordered_map<const CGLDVertex*, int> m_cutIndex;
};
