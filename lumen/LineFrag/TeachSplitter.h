// The splitter of a line read in training mode: a second-pass splitter that, where the line's
// fragmentation is unsure, stops and asks the user which fragment starts at its cut and what
// it is, keeps the answer as a user pattern in the cache of the line's kind, and takes the
// pattern out again when the graph rolls back over it.
//
// The splitter's four operations are the graph's own:
//   finishing the out-edges (sorting, then perhaps asking)  SortArcs, at the graph's stage 2
//   edge admission                                          CheckArc
//   the rollback hook                                       OnRollback
//   creating the successor vertex                           CreateSuccessor
// The question itself is the training manager's, which lies above this folder: it reaches the
// splitter through the teach-request hook below.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/PassSplitter.h"

class CCache;
class CGraphemeSet;
class CImageRecognizer;

namespace LineFrag {

struct TeachResult;

// The edges offered to the user, in the splitter's edge order; not owned (the graph's).
using TeachCandidates = std::vector<CImageRecognizer*>;

// Asks the user about the fragment that starts at the splitter's cut: the candidates, the one
// shown first and whether the question may be skipped. Fills result (its outcome among the
// rest); the splitter owns result and releases its references afterwards. Errors pass to the
// line's recognition. Runs on the recognizing thread and may block it in a modal loop.
using TeachRequestHook = void (*)(const TeachCandidates& candidates, int index, bool canSkip, TeachResult& result);
// Installs the hook (null: none, and then nothing is ever taught). Set at start-up or by tests.
void SetTeachRequestHook(TeachRequestHook hook) noexcept;
TeachRequestHook GetTeachRequestHook() noexcept;

// Graphemes that equal two others written in sequence (the whole, its first part, its second
// part), resolved from their names once at first use; an unknown name is an internal error.
struct SCompositeGrapheme {
    int32_t whole;
    int32_t first;
    int32_t second;
};
// The rows sorted by the whole grapheme (stable, so rows of one whole keep their order).
const std::vector<SCompositeGrapheme>& CompositeGraphemeTable();
// Whether some row has this whole and this first part.
bool IsCompositeStart(int whole, int first);

// What the splitter sets on an answered edge: its reading becomes the single taught variant
// (flags 128 plus the position in bits 14-15, the grapheme, weight 55, the attribute word from
// style, the letter case of name) and its image is added to cache (when not null) as a new
// stored user pattern of that grapheme, position and style. Grapheme 0 changes nothing.
void SetUserAnswer(CImageRecognizer& edge, int grapheme, int position, const Mrw::CUnicodeString& name, int style,
                   CCache* cache);

}  // namespace LineFrag

class CTeachImageSplitter : public CSecondPassSplitter {
public:
    CTeachImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);

    // A new untaught teach splitter over the same line fragment at cut.
    CRasterImageSplitter* CreateSuccessor(const CGraphBound& cut) override;
    // Sorts the out-edges; at the graph's stage 2, while training waits for answers (state 2)
    // and the vertex has not had its chance, collects the candidates and asks when they are
    // unsure. The vertex is then taught whether or not it asked.
    void SortArcs() override;
    // With an answer recorded here only the answered edge is admitted (another unmarked edge is
    // an internal error); otherwise the raster splitter's test decides.
    bool CheckArc(CGLDArc& arc) override;
    // Clears the edges' marks and the vertex's teaching, taking the answer's pattern out of the
    // cache again; takes the rollback (prepares itself again) when it rolls back to a later
    // vertex over an answer recorded here, or when this is the vertex the build started from.
    bool OnRollback(const CGLDRollbackException& exception) override;
    void OnStart() override;

    // The candidates: every unmarked edge the admission test accepts, in edge order; the other
    // unmarked edges are rejected.
    LineFrag::TeachCandidates CollectCandidates();
    // The candidate shown first.
    int ChoosePreselected(const LineFrag::TeachCandidates& candidates) const;
    bool NeedsTeaching(const LineFrag::TeachCandidates& candidates) const;
    // Whether an earlier vertex's taught edge reads in another slant than italic says. An
    // earlier vertex untaught, or with other than one unmarked edge, is an internal error.
    bool HasStyleConflictBefore(bool italic) const;
    // Whether a later vertex's answer is still the newest change of the cache.
    bool CanSkip() const;
    // Asks through the hook and applies the outcome: 0 the answer, 1 the answer in normal
    // position, 2 nothing (training stopped), 3 a rollback to this vertex; another outcome is
    // an internal error. Without a hook nothing happens.
    void Teach(int index, const LineFrag::TeachCandidates& candidates);
    // Records result as the answer of this vertex: saves the cache state, keeps the edge of the
    // result's end cut, rectangle and image (or makes one to a new vertex at the end cut) and
    // rejects the others, and sets the answer on it.
    void ApplyAnswer(const LineFrag::TeachResult& result);

    bool IsTaught() const noexcept { return m_taught; }
    // Whether an answer is recorded here, and the cache step saved just before it.
    bool HasSavedCacheState() const noexcept { return m_hasSavedState; }
    int32_t GetSavedCacheState() const noexcept { return m_savedCacheState; }

    // Negative when b is to be shown before a.
    static int CompareEdgesForTeaching(const CImageRecognizer& a, const CImageRecognizer& b);
    // -1, 0 or +1: which of two edges that end at different cuts is the shorter reading of a
    // composite grapheme whose first part the longer one reads.
    static int CompareCompositeReadings(const CImageRecognizer& x, const CImageRecognizer& y);

private:
    // The cache of the line's kind, or null.
    CCache* LineCache() const;

    bool m_taught = false;
    bool m_hasSavedState = false;
    int32_t m_savedCacheState = 0;
    bool m_root = false;
};
