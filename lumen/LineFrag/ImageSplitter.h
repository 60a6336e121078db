// The image splitter: a cut of one line fragment as a vertex of the fragment's graph, and the
// behaviour every splitter shares. A splitter proposes arcs (candidate character images up to
// later cuts), recognizes and evaluates them, accepts the good ones, hands the base line along
// accepted arcs, and folds a vertex for the same cut into itself. The classes that derive from
// it decide where the next cuts lie (AddCandidateArcs and the other hooks) and make the arcs
// (CreateArc). One graph is built on one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/GLD.h"
#include "lumen/LineFrag/GraphFragment.h"
#include "lumen/page/GraphBound.h"

class CImageRecognizer;
class CMetricImage;
namespace Lumen {
class CGlueRuleTable;
}

// Whether a grapheme is one of the classes the metric image tells apart, the only ones whose
// near-best variants are recorded as confident. Installed by the classifiers' layer; until then
// every grapheme counts.
using ConfidentClassFilter = bool (*)(int grapheme);
void SetConfidentClassFilter(ConfidentClassFilter filter) noexcept;

namespace LineFrag {

// What a glue rule that asks for an estimate hands its estimator: the three graphemes, the
// image of the two fragments joined, the two fragments and the line's text type.
struct SSubstitutionRequest {
    int target;
    int first;
    int second;
    const CMetricImage& joined;
    const CImageRecognizer& left;
    const CImageRecognizer& right;
    uint32_t textType;
};

// The structural-language layer's part in merging fragments, installed at start-up. rules: the
// glue rules the walk reads (asked when a walk starts, so that they may be made on first use).
// propose: whether merged hypotheses are proposed on lines of a text
// type at all (our gate: only where structural programs are present, so that a page read
// without them is unchanged; null: everywhere). estimate: the correction of a merged
// hypothesis' weight. Without a hook nothing is merged.
struct SSubstitutionHook {
    const Lumen::CGlueRuleTable& (*rules)();
    bool (*propose)(uint32_t textType);
    int (*estimate)(const SSubstitutionRequest& request);
};
// The weight of a merged hypothesis: the right and left variants' weights, the rule's penalty
// and the estimate, which counts only when negative for a penalty of 0 or more and at most
// -penalty for a negative one; held in 0..55. Unheld: the same sum before it is held.
int MergedWeightUnheld(int rightWeight, int leftWeight, int penalty, int estimate) noexcept;
int MergedWeight(int rightWeight, int leftWeight, int penalty, int estimate) noexcept;
// The caller keeps the hook alive; null removes it.
void SetSubstitutionHook(const SSubstitutionHook* hook) noexcept;
const SSubstitutionHook* GetSubstitutionHook() noexcept;

}  // namespace LineFrag

class CImageSplitter : public CGLDVertex {
public:
    // Flag bits of a splitter. Bits 0 to 2 are the line fragment's space marks.
    enum : uint8_t {
        SF_SpaceCandidate = 1u << 0,
        SF_SureSpace = 1u << 1,
        SF_WordBreak = 1u << 2,
        SF_AdoptedCut = 1u << 3,    // the adopted cut was taken over from an absorbed vertex
        SF_MarkedCut = 1u << 4,     // proposed as a marked cut
        SF_ReliableBase = 1u << 5,  // the base line may be trusted
        SF_Mark = 1u << 6,
        SF_Derived = 1u << 7,       // left to derived splitters
    };

    // An arc and one of its variants, best weight within 15 of the arc's best.
    struct SConfidentVariant {
        CImageRecognizer* arc;
        int variant;
    };

    // Over a copy of cut (sharing its body), with the base line handed on from the previous
    // vertex; fragment owns the graph and outlives the splitter.
    CImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment);
    ~CImageSplitter() override;

    void PrepareCandidates() override;
    bool CheckArc(CGLDArc& arc) override;
    void OnArcAccepted(CGLDArc& arc) override;

    // The arc over the image between this cut and target's; null when that image is empty,
    // which is an internal error unless allowEmpty. mergeTarget: the two cuts should also be
    // merged.
    virtual CImageRecognizer* CreateArc(CImageSplitter& target, bool allowEmpty, bool& mergeTarget) = 0;
    // A copy of an arc of another graph of the same page image, in this line's coordinates.
    virtual CImageRecognizer* CopyArc(const CImageRecognizer& arc) = 0;
    virtual CImageRecognizer* CreateArcForImage(const CMetricImage& image) = 0;
    // 0 for a cut through ink, 1 for a clean cut; derived splitters may answer 2 (sure).
    virtual int GetCutStrength() const;
    // Evaluates an arc once it is recognized: the best arc quality, rejection, good-arc hooks.
    virtual void ProcessFragment(CImageRecognizer& arc);
    // Called on the target of an accepted arc: takes the best incoming quality and the base
    // line along it.
    virtual void AcceptIncomingArc(CImageRecognizer& arc);
    virtual void SetMark();
    virtual bool IsMarked() const;
    virtual void AddArcsBefore();
    virtual void AddCandidateArcs();
    virtual void AddArcsAfter();
    virtual void UpdateSearchLimits();
    // The arc over two consecutive arcs; second must start where first ends.
    virtual CImageRecognizer* CreateJoinedArc(CImageRecognizer& first, CImageRecognizer& second);
    virtual void AddReusedArcs();
    virtual bool IsArcRejected(CImageRecognizer& arc);
    virtual void OnGoodArc(CImageRecognizer& arc);
    virtual void OnGoodArcFallback(CImageRecognizer& arc);
    virtual void OnGoodArcPair(CImageRecognizer& first, CImageRecognizer& second);
    virtual void OnGoodArcToGoodVertex(CImageRecognizer& arc);
    virtual void OnGoodFinalArc(CImageRecognizer& arc);
    // Proposes the arc to target; markFlag forces it. Cuts that enclose nothing are absorbed.
    virtual void TryArcTo(CImageSplitter& target, bool markFlag);
    // Folds other, a vertex for the same cut, into this one; hint is for derived splitters.
    virtual void Absorb(CImageSplitter& other, bool hint, bool mark);

    // Attaches, recognizes and evaluates an arc (once; the arc's offered bit records it). An
    // implausibly wide image that is not attached yet is deleted.
    void AttachArc(CImageRecognizer* arc, CImageSplitter& target);
    // Inserts a new vertex in cut order after this one; when a vertex with an identical cut
    // exists, vertex is deleted and replaced by it. Takes ownership of vertex.
    void InsertVertexSorted(CImageSplitter*& vertex);
    // After the build: the variants that read as the arcs' best, and the last recognition of
    // the arcs left undecided.
    void CollectConfidentVariants();
    void FinishArcs();

    // Merged hypotheses. This vertex ends left, which reads as grapheme g1 at weight w1 with the
    // variant flags given: every glue rule of g1 whose second grapheme a variant of an arc
    // leaving here reads, and whose conditions hold, makes (or strengthens) a merged arc from
    // left's source to that arc's target reading the rule's glued grapheme, and walks on from
    // there once more. depth counts from 1; nothing happens beyond 2.
    void ProposeSubstitutions(CImageRecognizer& left, int g1, int w1, uint32_t flags, int depth);
    // Starts the walk for every variant of left, an accepted arc ending here that is not merged
    // itself, when a substitution hook is installed and proposes on this line.
    void ProposeSubstitutionsFor(CImageRecognizer& left);
    // The merged arc from left's source to right's target reading target: an existing merged
    // arc between them takes target at weight (a stronger reading of it stays); else joined (the
    // caller's unattached joined arc of the pair, which becomes the graph's when it is the
    // answer) or, when null, a new joined arc is attached. Null when no joined arc can be made.
    // bonus: the reading's advantage over the pieces (the arc keeps the largest).
    CImageRecognizer* FindOrCreateMergedArc(CImageRecognizer& left, CImageRecognizer& right, int target, int weight,
                                            int bonus, CImageRecognizer* joined);

    int GetSerialNumber() const noexcept { return m_serial; }
    const CGraphBound& GetCut() const noexcept { return m_cut; }
    const CGraphBound& GetAdoptedCut() const noexcept { return m_adoptedCut; }
    // The cut's kind (1 through ink) and its leftmost and rightmost x.
    int GetCutKind() const;
    int GetCutLeftX() const;
    int GetCutRightX() const;
    LineFrag::IGraphFragment& GetFragment() const noexcept { return *m_fragment; }
    const std::vector<SConfidentVariant>& GetConfidentVariants() const noexcept { return m_confident; }
    int GetBestArcQuality() const noexcept { return m_bestArcQuality; }
    int GetBestTwoStepQuality() const noexcept { return m_bestTwoStepQuality; }
    int GetBestIncomingQuality() const noexcept { return m_bestIncomingQuality; }
    int GetBaseLine() const noexcept { return m_baseLine; }
    void SetBaseLine(int baseLine) noexcept { m_baseLine = baseLine; }
    int GetLastReliableX() const noexcept { return m_lastReliableX; }
    int GetAccumulatedExtent() const noexcept { return m_extent; }
    int GetCurrentExtent() const noexcept { return m_extentCurrent; }
    int GetAverageCharWidth() const noexcept { return m_averageCharWidth; }
    uint8_t GetFlags() const noexcept { return m_flags; }
    void SetFlags(uint8_t flags) noexcept { m_flags = flags; }
    // The vertex's number in its graph (-1 until the fragment numbers them) and its gap width.
    int GetPosition() const noexcept { return m_position; }
    void SetPosition(int position) noexcept { m_position = position; }
    int GetGapWidth() const noexcept { return m_gapWidth; }
    void SetGapWidth(int width) noexcept { m_gapWidth = width; }

    // The search limits: where the next cut may lie, and where candidate images are searched.
    struct SLimits {
        int32_t nextLow = INT32_MIN, nextHigh = INT32_MAX;
        int32_t searchLow = INT32_MIN, searchHigh = INT32_MAX;
    };
    const SLimits& GetLimits() const noexcept { return m_limits; }
    bool NextCutLimitsMet() const noexcept { return m_limits.nextLow >= m_limits.nextHigh; }

    // How many image splitters were constructed in this process.
    static int SerialCounter() noexcept;

protected:
    bool WorkLimitExceeded() const;
    void SetAspectLimit(int32_t numerator, int32_t denominator) noexcept
    {
        m_aspectNumerator = numerator;
        m_aspectDenominator = denominator;
    }

    SLimits m_limits;

private:
    void CountArcSlots();

    int32_t m_serial;
    CGraphBound m_cut;
    int32_t m_aspectNumerator = 23, m_aspectDenominator = 10;
    LineFrag::IGraphFragment* m_fragment;
    std::vector<SConfidentVariant> m_confident;
    int32_t m_bestArcQuality = 0;
    int32_t m_bestTwoStepQuality = 0;
    int32_t m_bestIncomingQuality = -32768;
    int32_t m_baseLine;
    int32_t m_lastReliableX;
    int32_t m_extent = 0, m_extentCurrent = 0;
    int32_t m_averageCharWidth = 55;
    int32_t m_position = -1;
    int32_t m_gapWidth = 0;
    int16_t m_cutRightX = 0;
    CGraphBound m_adoptedCut;
    uint8_t m_flags = 0;
    // What the arc and confident arrays have taken so far, for the work counter.
    int32_t m_arcCapacity = 8, m_confidentCapacity = 8;
};
