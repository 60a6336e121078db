/*
 * Turns the piece of a word's segmentation graph that its best path covers into plain generator
 * input, then draws alternative paths through it stage by stage. BuildWordStretch copies cuts,
 * arcs and recognition records; CWordPathSearch adds twin dominance and an optional trigram check
 * and hands everything to one generator. A caller picks a stage with SetStage, then takes paths
 * from NextPath while HasMorePaths holds. A stage whose machine or checker is absent yields no
 * paths.
 */
#include "lumen/Context/Models/WordPathSearch.h"

#include <set>

#include "lumen/Context/CutHeuristics.h"
#include "lumen/Context/TwinGraphemesTable.h"
#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"

namespace Models {

namespace {

// A cut code no cut rule names: the pair penalties count only between arcs whose codes were
// measured on their images.
constexpr int kNoCutCode = 255;

int SpaceGrapheme()
{
    // Looked up by name once and kept, since GeneratorArc asks for it for each record of an arc.
    static const int g = GetGraphemeByName("SPACE");
    return g;
}

Context::SGeneratorArc GeneratorArc(CImageRecognizer& arc, int target)
{
    Context::SGeneratorArc out;
    out.arc = &arc;
    out.target = target;
    out.multiplier = arc.GetScoreMultiplier();
    const bool measured = (arc.GetContextFlags() & CImageRecognizer::CF_CutCodesValid) != 0;
    out.leftCut = measured ? arc.GetLeftCutKind() : kNoCutCode;
    out.rightCut = measured ? arc.GetRightCutKind() : kNoCutCode;
    const CShortRecResult& result = arc.GetResult();
    for (int i = 0; i < result.Count(); ++i) {
        Context::SGeneratorVariant v;
        v.grapheme = result[i].grapheme;
        v.weight = result[i].weight;
        v.flags = result[i].flags;
        v.packed = result[i].packed;
        // A space record is marked, not skipped, so variant i still stands for record i of the
        // arc's result.
        v.excluded = result[i].grapheme == SpaceGrapheme();
        out.variants.push_back(v);
    }
    return out;
}

}  // namespace

// Returns nullopt when there is no path or graph, or when the path breaks off. Otherwise it takes
// in the arcs between the path's first and last cut, not just those on the path.
std::optional<Context::SGeneratorStretch> BuildWordStretch(const CContextFragment& word,
                                                           const std::vector<LineFrag::SPathItem>& bestPath)
{
    if (bestPath.empty() || word.Source == nullptr || word.Source->Graph() == nullptr) return std::nullopt;
    const CNormalHypothesis& h = word.Hypothesis();
    // The best path must run from cut to cut without a hole: where it leaves one (an arc read as
    // a space) the word's characters are not one stretch of the graph.
    int first = -1, last = -1;
    for (const LineFrag::SPathItem& item : bestPath) {
        if (item.arc == nullptr) return std::nullopt;
        const int from = h.CutIndexOf(item.arc->Source), to = h.CutIndexOf(item.arc->Target);
        // A cut the hypothesis doesn't hold gives a negative index and is refused here too. Arcs
        // 0-2 and 2-3 give first 0 and last 3; arcs 0-2 and 3-4 fail because 3 is not 2.
        if (from < 0 || to <= from || (last >= 0 && from != last)) return std::nullopt;
        if (first < 0) first = from;
        last = to;
    }
    Context::SGeneratorStretch s;
    s.first = first;
    s.last = last;
    s.lastIsGraphEnd = last == h.CutCount() - 1;
    // Both end cuts are included: first 2 and last 5 make four vertices, with cut 3 at index 1.
    // Arc targets keep the hypothesis's own cut numbers, so an arc from 3 to 5 has target 5.
    s.vertices.resize(size_t(last - first + 1));
    for (int p = first; p <= last; ++p) {
        CGLDVertex& vertex = h.Cut(p);
        Context::SGeneratorVertex& out = s.vertices[size_t(p - first)];
        out.final = vertex.IsFinal();
        // The last cut gets its final mark but no arcs, as they would leave the stretch.
        if (p == last) continue;
        for (int i = 0; i < vertex.ArcCount(); ++i) {
            auto* arc = dynamic_cast<CImageRecognizer*>(&vertex.Arc(i));
            if (arc == nullptr) continue;
            const int to = h.CutIndexOf(arc->Target);
            // Drops arcs that end at no cut of the hypothesis, don't move forward or overshoot the
            // stretch.
            if (to <= p || to > last) continue;
            out.arcs.push_back(GeneratorArc(*arc, to));
        }
    }
    return s;
}

// Pairs a grapheme with a twin only if both are offered somewhere in the stretch, not necessarily
// on the same arc. The set holds each grapheme once, so repeated records don't repeat table
// entries.
Context::CDominanceTable TwinDominance(const Context::SGeneratorStretch& stretch, const Lumen::CTwinGraphemesTable& twins)
{
    std::set<int32_t> offered;
    for (const Context::SGeneratorVertex& v : stretch.vertices)
        for (const Context::SGeneratorArc& a : v.arcs)
            for (const Context::SGeneratorVariant& var : a.variants) offered.insert(var.grapheme);
    Context::CDominanceTable table;
    for (int32_t g : offered)
        for (const Lumen::CTwinGrapheme& t : twins.GetTwins(g))
            if (t.rankDifference >= 0 && t.grapheme != g && offered.count(t.grapheme) != 0)
                table[g].push_back({t.grapheme, 0});
    return table;
}

bool CProcessorTrigramCheck::Check(const int32_t* graphemes, int count, int) const
{
    // An empty sequence passes without asking the checker.
    if (count <= 0) return true;
    return Trigramms::Check(count, 0, m_checker, graphemes);
}

CWordPathSearch::CWordPathSearch(Context::SGeneratorStretch stretch, const CGraphemeSet* const sets[9],
                                 const CTranslationTable& translations, const Lumen::CTwinGraphemesTable* twins,
                                 const Trigramms::CTrigrammChecker* checker,
                                 Mrw::CPtr<INondeterministicMachineState> initial)
    : m_hasMachine(static_cast<bool>(initial))
{
    // Must come before the stretch is moved into the generator below. The checker is also made
    // first, because the generator receives a plain pointer to the one owned here.
    if (twins != nullptr) m_dominance = TwinDominance(stretch, *twins);
    if (checker != nullptr) m_checker = std::make_unique<CProcessorTrigramCheck>(*checker);
    // The graph is built once for all three stages, so it is not narrowed to the machine's arcs.
    m_generator = std::make_unique<Context::CGLDGenerator>(std::move(stretch), sets, translations, m_dominance,
                                                           &Context::GetCutRuleTable(), false, m_checker.get(),
                                                           std::move(initial));
}

void CWordPathSearch::SetStage(int stage)
{
    // Without a machine or a checker, stages 0 and 1 are both idle and stage 2 is the first to
    // give paths. An idle stage leaves the generator in its previous mode.
    m_idle = (stage == 0 && !m_hasMachine) || (stage == 1 && m_checker == nullptr);
    if (!m_idle) m_generator->SetMode(stage);
}

bool CWordPathSearch::HasMorePaths() const
{
    return !m_idle && m_generator->HasMorePaths();
}

std::vector<LineFrag::SPathItem> CWordPathSearch::NextPath()
{
    // An empty path means the stage is idle or exhausted.
    if (!HasMorePaths()) return {};
    return m_generator->GetNextPath();
}

}  // namespace Models
