// The word splitter: a vertex of the word graph of a normal hypothesis. It stands at one cut of
// the hypothesis's cut array (the cuts of all its line fragments); its arcs are context
// fragments, each one word candidate from this cut to a later word boundary. Growing the graph
// from the first splitter builds the lattice of the words that pass the admissibility rules;
// the hypothesis then picks one chain. One graph is built on one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/GLD.h"

class CContextFragment;
class CImageSplitter;
class CLineFragment;
class CNormalHypothesis;

class CWordSplitter : public CGLDVertex {
public:
    // Flag bits; the states are 2-bit values of which only 1 is used.
    enum : uint32_t {
        WS_FinalA = 1u << 0,  // set, and WS_FinalB cleared, when the splitter becomes final
        WS_FinalB = 1u << 1,
        WS_GoodEnd = 1u << 2,  // a good word ends here (and at the first cut)
        WS_OpenEnd = 1u << 3,
        WS_SpacedChain = 3u << 4,
        WS_LongWord = 3u << 6,
        WS_Continuation = 3u << 8,  // the first cut of a later line fragment
        WS_Boundary = 3u << 10,     // the first cut, a final cut or a sure space
        WS_WideBoundary = 3u << 12, // a boundary wider than its line's sure-space threshold
    };

    // The splitter at cut cutIndex; it must be linked into a normal hypothesis's word graph
    // before it is used.
    explicit CWordSplitter(int cutIndex);
    ~CWordSplitter() override;

    void PrepareCandidates() override;
    // Analyses an admissible word and counts it; answers whether it was admissible.
    bool CheckArc(CGLDArc& arc) override;
    void OnArcAccepted(CGLDArc& arc) override;
    void OnStart() override;
    int ProcessArcs() override;

    // Whether a word may end at cut; sure: the cut is a word break.
    bool IsWordBoundary(int cut, bool& sure) const;
    // Links splitter (taking ownership) into the graph in cut order and adds word (taking
    // ownership) to it; an existing splitter at the same cut takes the word instead. A
    // splitter not after this one is an internal error.
    void InsertSplitterSorted(CContextFragment* word, CWordSplitter* splitter);
    // Whether the graph from here is one chain of words to a final splitter.
    bool IsChain() const;
    bool IsAdmissible(const CContextFragment& word) const;

    CNormalHypothesis& Hypothesis() const;
    CImageSplitter& Cut() const;
    CLineFragment& CutFragment() const;
    int CutIndex() const noexcept { return m_cutIndex; }
    // The fewest words from here to a final splitter (0 there), -1 while none is known.
    int Reach() const noexcept { return m_reach; }
    int ChainWidth() const noexcept { return m_chainWidth; }
    int CheckedCount() const noexcept { return m_checked; }
    uint32_t Flags() const noexcept { return m_flags; }
    bool IsContinuation() const noexcept { return (m_flags & WS_Continuation) != 0; }
    bool IsBoundary() const noexcept { return (m_flags & WS_Boundary) != 0; }
    bool IsWideBoundary() const noexcept { return (m_flags & WS_WideBoundary) != 0; }
    bool HasFinalState() const noexcept { return (m_flags & (WS_FinalA | WS_FinalB)) != 0; }
    // Final already, or to become final when it is prepared.
    bool EndsWords() const;
    CContextFragment* ChosenWord() const noexcept { return m_chosen; }
    void SetChosenWord(CContextFragment* word) noexcept { m_chosen = word; }
    // Cut indexes whose words are checked once more after the first pass.
    std::vector<int32_t>& Recheck() noexcept { return m_recheck; }
    // Makes the splitter final: it must have no words.
    void BecomeFinal();

private:
    // Sets a 2-bit state to 1.
    void SetState(uint32_t mask) noexcept { m_flags = (m_flags & ~mask) | (mask & (~mask + 1)); }

    CContextFragment* m_chosen = nullptr;
    int32_t m_cutIndex;
    int32_t m_reach = -1;
    int32_t m_chainWidth = 0;
    int32_t m_checked = 0;
    uint32_t m_flags = 0;
    std::vector<int32_t> m_recheck;
};
