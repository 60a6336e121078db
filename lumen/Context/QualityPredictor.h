// The best reading a stretch of a line can give at all: a backward search over the stretch's
// positions in three states (lead, body, tail) that takes, on each arc and in each state, the
// first usable variant whose grapheme the state's set holds. The language processors and the
// fragment analysis read its score as the bound a reading can reach.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/GLDGenerator.h"
#include "lumen/LineFrag/ContextVariant.h"

class CGraphemeSet;

namespace Context {

class CContextAnalyzer;

class CQualityPredictor {
public:
    static constexpr int32_t Undefined = INT32_MIN;

    // sets: nine sets, kind k (a variant's class) and state s at index 3k + s; none may be
    // null. The stretch's vertices must match its positions (internal error otherwise).
    CQualityPredictor(const SGeneratorStretch& stretch, const CGraphemeSet* const sets[9]);

    // Over the grapheme sets of analyzer (its union of the processors' set of a class and
    // level for each kind and state), which must outlive the predictor. The overload without
    // analyzer takes the current parameters' one; none is an internal error.
    static CQualityPredictor ConstructFromAnalyzer(const SGeneratorStretch& stretch, const CContextAnalyzer& analyzer);
    static CQualityPredictor ConstructFromAnalyzer(const SGeneratorStretch& stretch);

    // The best path from the first position: its score (Undefined and an empty path when there
    // is none). Internal error for fewer than two positions.
    const std::vector<LineFrag::SPathItem>& FindBestPath(int32_t& bestScore);

private:
    struct SNodeEntry {
        int64_t score;
        int next;
        const SGeneratorArc* arc;
        int variant;
        int32_t grapheme;
        int nextState;
    };
    void EvaluatePosition(int p);
    // The first usable variant of arc for state j, or -1.
    int FindSetVariant(const SGeneratorArc& arc, int state) const;

    const SGeneratorStretch& m_stretch;
    const CGraphemeSet* m_sets[9];
    int m_count;
    std::vector<SNodeEntry> m_nodes;  // three a position
    std::vector<LineFrag::SPathItem> m_path;
};

}  // namespace Context
