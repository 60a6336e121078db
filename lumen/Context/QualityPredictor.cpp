/*
 * Finds the highest-scoring way through a stretch by working from its last position back to its
 * first. FindBestPath has EvaluatePosition fill three nodes a position, with FindSetVariant
 * choosing the variant an arc may use in a state, and then follows the stored links forward from
 * state 0 to collect the path. The state stays or rises by one at an arc, and a reading must reach
 * state 1 before it can end. The stretch and the grapheme sets are held by address and must
 * outlive the predictor.
 */
#include "lumen/Context/QualityPredictor.h"

#include <climits>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace Context {
namespace {

constexpr int64_t kUndefined = INT64_MIN;  // our rule: 64-bit sums with a value of its own for none
constexpr int kEnd = INT_MAX;

}  // namespace

CQualityPredictor CQualityPredictor::ConstructFromAnalyzer(const SGeneratorStretch& stretch,
                                                           const CContextAnalyzer& analyzer)
{
    // The predictor's sets are by kind and state, the analyzer's by level and class.
    const CGraphemeSet* sets[9];
    // Kind 1 in state 2 is slot 5 here and comes from index 7 of the analyzer.
    for (int kind = 0; kind < 3; ++kind)
        for (int state = 0; state < 3; ++state) sets[3 * kind + state] = &analyzer.ClassLevelGraphemes(3 * state + kind);
    return CQualityPredictor(stretch, sets);
}

CQualityPredictor CQualityPredictor::ConstructFromAnalyzer(const SGeneratorStretch& stretch)
{
    const CContextAnalyzer* analyzer = CContextAnalyzer::Current();
    if (analyzer == nullptr) MRW_INTERNAL_ERROR();
    return ConstructFromAnalyzer(stretch, *analyzer);
}

CQualityPredictor::CQualityPredictor(const SGeneratorStretch& stretch, const CGraphemeSet* const sets[9])
    : m_stretch(stretch), m_count(stretch.last - stretch.first + 1)
{
    if (int(stretch.vertices.size()) != m_count) MRW_INTERNAL_ERROR();
    for (int i = 0; i < 9; ++i) {
        if (sets[i] == nullptr) MRW_INTERNAL_ERROR();
        m_sets[i] = sets[i];
    }
}

int CQualityPredictor::FindSetVariant(const SGeneratorArc& arc, int state) const
{
    for (int v = 0; v < int(arc.variants.size()); ++v) {
        const SGeneratorVariant& var = arc.variants[size_t(v)];
        // Kind 3 has no set, so such a variant is passed over. The first fit wins, whatever its
        // weight.
        const int kind = int((var.flags >> 14) & 3);
        if (!var.excluded && kind < 3 && m_sets[3 * kind + state]->Has(var.grapheme)) return v;
    }
    return -1;
}

void CQualityPredictor::EvaluatePosition(int p)
{
    SNodeEntry* here = &m_nodes[size_t(3 * p)];
    for (int j = 0; j < 3; ++j) here[j] = {kUndefined, kEnd, nullptr, 0, 0, 0};
    const SGeneratorVertex& vertex = m_stretch.vertices[size_t(p)];
    if (p == m_count - 1 || (vertex.final && m_stretch.lastIsGraphEnd)) {
        // State 0 stays undefined at an end, which bars a reading made of lead arcs alone.
        here[1].score = here[2].score = 0;
        return;
    }
    for (const SGeneratorArc& arc : vertex.arcs) {
        const int t = arc.target - m_stretch.first;
        if (t < p) MRW_INTERNAL_ERROR();
        if (t >= m_count) continue;
        for (int j = 0; j < 3; ++j) {
            const int64_t next = m_nodes[size_t(3 * t + j)].score;
            if (next == kUndefined) continue;
            const int v = FindSetVariant(arc, j);
            if (v < 0) continue;
            const SGeneratorVariant& var = arc.variants[size_t(v)];
            const int64_t c = int64_t(55 - var.weight) * arc.multiplier;
            // Rounds to nearest, halves away from zero: weight 50 and multiplier 256 give c = 1280
            // and d = 5, so the score falls by 5.
            const int64_t d = c > 0 ? (c + 128) / 256 : (c - 128) / 256;
            const int64_t s = next - d;
            // The arc is read in state j, so it can be entered from j or from the state before it.
            for (int k = j; k >= 0 && k >= j - 1; --k) {
                SNodeEntry& e = here[k];
                // On equal scores a link into state 1 is kept; another link gives way to the later
                // candidate.
                if (e.score < s || (e.score == s && e.nextState != 1)) e = {s, t, &arc, v, var.grapheme, j};
            }
        }
    }
}

const std::vector<LineFrag::SPathItem>& CQualityPredictor::FindBestPath(int32_t& bestScore)
{
    if (m_count < 2) MRW_INTERNAL_ERROR();
    m_nodes.assign(size_t(3 * m_count), {kUndefined, kEnd, nullptr, 0, 0, 0});
    // Backward, since a position reads the finished nodes of its arcs' targets.
    for (int p = m_count - 1; p >= 0; --p) EvaluatePosition(p);
    m_path.clear();
    const int64_t best = m_nodes[0].score;
    if (best == kUndefined) {
        bestScore = Undefined;
        return m_path;
    }
    // Our rule: a score beyond 32 bits is clamped above the undefined value.
    bestScore = int32_t(std::max<int64_t>(INT32_MIN + 1, std::min<int64_t>(INT32_MAX, best)));
    int p = 0, state = 0;
    for (;;) {
        const SNodeEntry& e = m_nodes[size_t(3 * p + state)];
        if (e.score == kUndefined) MRW_INTERNAL_ERROR();
        if (e.next == kEnd) break;
        m_path.push_back({e.arc->arc, e.variant, e.grapheme});
        if (e.next <= p || e.next >= m_count) MRW_INTERNAL_ERROR();
        p = e.next;
        state = e.nextState;
    }
    if (m_path.empty()) MRW_INTERNAL_ERROR();
    return m_path;
}

}  // namespace Context
