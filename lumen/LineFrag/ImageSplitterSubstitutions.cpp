// Merged hypotheses: two neighbouring fragments that a glue rule reads as one character ("r"
// then "n" as "m"). The walk runs from the vertex between them over the rules of the left
// fragment's grapheme and the arcs leaving the vertex; a rule may ask the structural-language
// layer for a correction of the merged weight.
//
// The rules leave some measures of the line to us. Ours:
// - the scale measure is the vertex's average character width over the line's letter height,
//   16.16 fixed point (a line whose characters are many times wider than its letters are tall
//   has no sound letter height to judge fragments by);
// - the line measure is the line's letter height, and the vertex's relative position is the
//   width of the left fragment's image (its ink: the cuts of a vertex may span a whole gap);
// - a fragment image "of kind 1" is one whose cut runs through ink: the vertex's cut for the
//   vertex, the left arc's source cut for the left fragment, the right arc's target cut for
//   the right fragment;
// - the line flags are CLine::GetLineFlags (bit 0 the base-line flag; our 16 bits never carry
//   0x40000, so the narrower scale bound always holds);
// - the strong-variant test asks the left arc's best variant to be above 44;
// - a grapheme's translation is its glue-rule class representative.
#include <algorithm>
#include <cstdint>
#include <span>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/SessionRecognitionParameters.h"
#include "lumen/VidOvide/classifiers/GlueRules.h"
#include "lumen/VidOvide/features/CompGrid.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

const LineFrag::SSubstitutionHook* g_hook = nullptr;

// Rule flag bits.
enum : uint32_t {
    GR_LineFlag = 0x0001,
    GR_BaseAbove = 0x0002,       // the pair test's first answer
    GR_BaseBelow = 0x0004,       // its second answer
    GR_InkCut = 0x0008,          // the vertex's cut runs through ink
    GR_NarrowLeft = 0x0010,      // the left fragment is narrow
    GR_LeftMarkA = 0x0020,       // the left variant's flag 0x8000
    GR_RightMarkA = 0x0040,      // the right variant's flag 0x8000
    GR_LeftMarkB = 0x0080,       // the left variant's flag 0x4000
    GR_RightMarkB = 0x0100,      // the right variant's flag 0x4000
    GR_RightMarkC = 0x0200,      // the right variant's flag 0x0400
    GR_LeftInk = 0x0400,         // the left fragment's own left cut runs through ink
    GR_RightInk = 0x0800,        // the right fragment's right cut runs through ink
    GR_StrongLeft = 0x1000,      // the left arc must read strongly
    GR_Estimate = 0x2000,        // ask for a structural estimate
};

constexpr int kIndexedIds = Lumen::CGlueRuleTable::IndexedIdsCount;
constexpr int kRecursionFloor = -15;

int Translated(const Lumen::CGlueRuleTable& table, int g) { return g >= 0 && g < kIndexedIds ? table.GetClass(g) : g; }

bool ListedComposition(int target, int g1, int g2)
{
    const CCompGrid& grid = CompositeGraphemes();
    for (const CCompGridEntry* e = grid.FindEntry(target); e != nullptr; e = grid.GetNextEntry(e))
        if (e->First == g1 && e->Second == g2) return true;
    return false;
}

bool Allowed(int target)
{
    const LineFrag::SSessionRecognitionParameters p = LineFrag::CurrentSessionRecognitionParameters();
    return p.alphabet == nullptr || p.alphabet->Has(target);
}

bool EstimatesOn() { return setupUseStructMergeEstimations2.IsBuilt() && setupUseStructMergeEstimations2->Get(); }

// The joined arc of one pair, made when first needed and deleted unless it was attached.
class CJoined {
public:
    CJoined(CImageRecognizer& left, CImageRecognizer& right) : m_left(left), m_right(right) {}
    ~CJoined() { delete m_arc; }
    CJoined(const CJoined&) = delete;
    CJoined& operator=(const CJoined&) = delete;

    CImageRecognizer* Get()
    {
        if (!m_made) {
            m_made = true;
            m_arc = m_left.GetSource()->CreateJoinedArc(m_left, m_right);
        }
        return m_arc;
    }
    // The arc was attached: the graph owns it now.
    void Release() noexcept { m_arc = nullptr; }

private:
    CImageRecognizer& m_left;
    CImageRecognizer& m_right;
    CImageRecognizer* m_arc = nullptr;
    bool m_made = false;
};

}  // namespace

namespace LineFrag {

void SetSubstitutionHook(const SSubstitutionHook* hook) noexcept { g_hook = hook; }

int MergedWeightUnheld(int rightWeight, int leftWeight, int penalty, int estimate) noexcept
{
    const int e = penalty >= 0 ? std::min(estimate, 0) : std::min(estimate, -penalty);
    return rightWeight + e + leftWeight + penalty - 55;
}

int MergedWeight(int rightWeight, int leftWeight, int penalty, int estimate) noexcept
{
    // Weights run up to 55: a stronger merge is still certain, not more.
    return std::clamp(MergedWeightUnheld(rightWeight, leftWeight, penalty, estimate), 0, 55);
}
const SSubstitutionHook* GetSubstitutionHook() noexcept { return g_hook; }

}  // namespace LineFrag

void CImageSplitter::ProposeSubstitutionsFor(CImageRecognizer& left)
{
    if (g_hook == nullptr || g_hook->rules == nullptr || left.IsMerged() || left.IsDecided() || left.GetTarget() != this)
        return;
    const Lumen::CGlueRuleTable& table = g_hook->rules();
    // A copy: the walk adds arcs to left's source, whose array may move.
    const CShortRecResult variants = left.GetResult();
    // Most graphemes glue to nothing: the line's gate is asked only for those that do.
    bool glues = false;
    for (int v = 0; v < variants.Count() && !glues; ++v) glues = !table.Find(Translated(table, variants[v].grapheme)).empty();
    if (!glues || (g_hook->propose != nullptr && !g_hook->propose(m_fragment->GetSettings().textType))) return;
    for (int v = 0; v < variants.Count(); ++v)
        ProposeSubstitutions(left, Translated(table, variants[v].grapheme), variants[v].weight, variants[v].flags, 1);
}

void CImageSplitter::ProposeSubstitutions(CImageRecognizer& left, int g1, int w1, uint32_t flags, int depth)
{
    if (depth > 2 || g1 < 0 || g1 >= kIndexedIds || left.GetSource() == nullptr || g_hook == nullptr ||
        g_hook->rules == nullptr)
        return;
    const CLine& line = m_fragment->GetLine();
    const uint32_t lineFlags = line.GetLineFlags();
    const int64_t measure = std::max(1, line.GetLetterHeight());
    const int64_t scale = (int64_t(m_averageCharWidth) << 16) / measure;
    if (scale > ((lineFlags & 0x40000u) != 0 ? 786432 : 589824)) return;
    const int64_t position = left.GetImage().GetRect().Width();
    if (3 * position > 2 * measure) return;
    const Lumen::CGlueRuleTable& table = g_hook->rules();
    const std::span<const Lumen::SGlueRule> rules = table.Find(g1);
    if (rules.empty()) return;

    uint32_t required = 0, forbidden = 0;
    if (4 * position > measure) forbidden |= GR_NarrowLeft;
    if ((lineFlags & 1u) == 0) forbidden |= GR_LineFlag;
    const bool inkCut = GetCutKind() == 1;
    if (!inkCut) forbidden |= GR_InkCut;
    ((flags & 0x8000u) != 0 ? required : forbidden) |= GR_LeftMarkA;
    ((flags & 0x4000u) != 0 ? required : forbidden) |= GR_LeftMarkB;
    if (left.GetSource()->GetCutKind() == 1) forbidden |= GR_LeftInk;
    const bool leftSpecial = !left.GetResult().IsEmpty() && (left.GetResult()[0].flags & 0x80u) != 0;

    // Merged arcs go to left's source, never to this vertex: the indices here stay put.
    for (int i = 0; i < ArcCount(); ++i) {
        CImageRecognizer& right = static_cast<CImageRecognizer&>(Arc(i));
        if (right.IsDecided() || right.IsMerged() || right.GetTarget() == nullptr) continue;
        bool above = false, below = false;
        left.CompareBaseLines(right, above, below);
        uint32_t pairRequired = required | (above ? GR_BaseAbove : 0u) | (below ? GR_BaseBelow : 0u);
        uint32_t pairForbidden = forbidden;
        if (right.GetTarget()->GetCutKind() == 1) pairForbidden |= GR_RightInk;
        const bool special = leftSpecial || (!right.GetResult().IsEmpty() && (right.GetResult()[0].flags & 0x80u) != 0);
        CJoined joined(left, right);
        // A copy: merging never touches right, but the walk from a merged arc reads on.
        const CShortRecResult variants = right.GetResult();
        for (int v = 0; v < variants.Count(); ++v) {
            const CRecVariant& rv = variants[v];
            const int g2 = Translated(table, rv.grapheme);
            if (g2 < 0 || g2 >= kIndexedIds) continue;
            uint32_t req = pairRequired, forb = pairForbidden;
            ((rv.flags & 0x8000u) != 0 ? req : forb) |= GR_RightMarkA;
            ((rv.flags & 0x4000u) != 0 ? req : forb) |= GR_RightMarkB;
            if ((rv.flags & 0x0400u) != 0) req |= GR_RightMarkC;
            const auto first = std::lower_bound(rules.begin(), rules.end(), g2,
                                                [](const Lumen::SGlueRule& r, int g) { return r.right < g; });
            for (auto rule = first; rule != rules.end() && rule->right == g2; ++rule) {
                if ((rule->flags & req) != req || (rule->flags & forb) != 0) continue;
                const int target = rule->glued;
                if (special && !ListedComposition(target, g1, g2)) continue;
                if (!Allowed(target)) continue;
                if ((rule->flags & GR_StrongLeft) != 0 && left.GetQuality() <= 44) continue;
                int e = 0;
                bool recurse = true;
                if ((rule->flags & GR_Estimate) != 0 && EstimatesOn() && g_hook->estimate != nullptr) {
                    CImageRecognizer* j = joined.Get();
                    if (j != nullptr) {
                        e = g_hook->estimate({target, g1, g2, j->GetWorkingImage(), left, right,
                                              m_fragment->GetSettings().textType});
                        recurse = e >= kRecursionFloor;
                    }
                }
                const int p = inkCut ? rule->secondPenalty : rule->firstPenalty;
                const int weight = LineFrag::MergedWeight(rv.weight, w1, p, e);
                CImageRecognizer* const j = joined.Get();
                // The line's path weighs the merged arc against its pieces as they read then, less
                // what the rule and estimate grant it (the pieces' own rules too when left is
                // merged itself): held in 0..55 and reckoned before the pieces' later passes, the
                // weight alone could make two weak guesses cost less than the pieces.
                const int bonus = LineFrag::MergedWeightUnheld(rv.weight, w1, p, e) - (rv.weight + w1 - 55) +
                                  (left.IsMerged() ? left.GetMergeBonus() : 0);
                CImageRecognizer* merged = FindOrCreateMergedArc(left, right, target, weight, bonus, j);
                if (merged != nullptr && merged == j) joined.Release();
                if (merged == nullptr || !recurse) continue;
                CImageSplitter& next = *right.GetTarget();
                if (target >= kIndexedIds || table.Find(target).empty() || next.ArcCount() == 0) continue;
                next.ProposeSubstitutions(*merged, Translated(table, target), weight, 0, depth + 1);
            }
        }
    }
}

CImageRecognizer* CImageSplitter::FindOrCreateMergedArc(CImageRecognizer& left, CImageRecognizer& right, int target,
                                                        int weight, int bonus, CImageRecognizer* joined)
{
    CImageSplitter* source = left.GetSource();
    CImageSplitter* end = right.GetTarget();
    if (source == nullptr || end == nullptr || right.Source != left.Target) MRW_INTERNAL_ERROR();
    CRecVariant v;
    v.grapheme = target;
    v.weight = static_cast<int16_t>(weight);
    for (int i = 0; i < source->ArcCount(); ++i) {
        auto& arc = static_cast<CImageRecognizer&>(source->Arc(i));
        if (!arc.IsMerged() || arc.Target != end) continue;
        arc.GetResult().Insert(v);
        arc.SetMergeBonus(std::max(arc.GetMergeBonus(), bonus));
        return &arc;
    }
    CImageRecognizer* arc = joined != nullptr ? joined : source->CreateJoinedArc(left, right);
    if (arc == nullptr) return nullptr;
    arc->GetResult().RemoveAll();
    arc->GetResult().Insert(v);
    arc->State |= CImageRecognizer::MergedArc;
    arc->SetMergeBonus(bonus);
    arc->SetState(arc->GetState() | CImageRecognizer::RS_Offered);
    try {
        source->AddArc(arc, end);
    } catch (...) {
        delete arc;
        throw;
    }
    source->CountArcSlots();
    return arc;
}
