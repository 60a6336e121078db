// The path generator of a stretch of a line: hands out the readings of the stretch one at a
// time, best first. A reading chooses, over a path of the line's fragmentation graph, one
// recognition variant per arc; its characters fall into three levels (lead, body, tail) that
// never fall and rise by at most one per character, start in the lead or the body and end in
// the body or the tail. The graph is built once (a forward pass over the positions, a pruning
// pass back and a scoring pass back); the enumeration is a best-first search that keeps one
// deferred alternative per node.
//
// One thread at a time. Machine states are reference counted; the generator keeps every state
// it made until the next SetMode or its destruction.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"
#include "modules/Machines.h"
#include "platform/Marrow/Object.h"

class CGraphemeSet;
class CTranslationTable;

namespace Context {

class CCutRuleTable;

// What the generator reads of one recognition variant of an arc.
struct SGeneratorVariant {
    int32_t grapheme = 0;
    int16_t weight = 0;
    uint32_t flags = 0;   // bits 14..15 the variant's class; 0x10 a structural answer
    uint32_t packed = 0;  // the structural answer word
    bool excluded = false;
    bool structuralSubstitute = false;  // the grapheme is one of the structural substitutions'
};

struct SGeneratorArc {
    CImageRecognizer* arc = nullptr;  // handed back in the paths
    int target = 0;                   // a position
    int32_t multiplier = 256;         // the arc's score multiplier
    int leftCut = 0, rightCut = 0;    // cut codes of the two ends
    std::vector<SGeneratorVariant> variants;
};

struct SGeneratorVertex {
    bool final = false;
    std::vector<SGeneratorArc> arcs;
};

// A stretch of the graph: the vertices at positions first..last, each with the arcs leaving it.
struct SGeneratorStretch {
    int first = 0, last = 0;
    bool lastIsGraphEnd = false;  // last is the graph's last vertex position
    std::vector<SGeneratorVertex> vertices;  // index: position - first
};

// Which graphemes dominate which: a variant of grapheme g excludes a variant of grapheme h of
// the same class on the same arc when it is at least margin heavier.
using CDominanceTable = std::map<int32_t, std::vector<std::pair<int32_t, int>>>;

// The letter trigram check of a run of body graphemes.
class ITrigramChecker {
public:
    virtual ~ITrigramChecker() = default;
    // Whether the run passes (count graphemes in reading order).
    virtual bool Check(const int32_t* graphemes, int count, int language) const = 0;
};

class CGLDGenerator {
public:
    static constexpr int MaxNodes = 1000;

    // sets: nine grapheme sets, class c and level k at index 3c + k (none may be null).
    // cutRules: the pair penalties' table, null for none. With propagate, the graph keeps only
    // the arcs on which the machine can advance from its start position's state. Builds the
    // graph at once, in mode 2. Internal error when first is beyond last, on a final vertex
    // with arcs, or when the stretch's vertex count does not match its positions.
    CGLDGenerator(SGeneratorStretch stretch, const CGraphemeSet* const sets[9], const CTranslationTable& translations,
                  const CDominanceTable& dominance, const CCutRuleTable* cutRules, bool propagate,
                  const ITrigramChecker* checker, Mrw::CPtr<INondeterministicMachineState> initial,
                  int language = 0);
    CGLDGenerator(const CGLDGenerator&) = delete;
    CGLDGenerator& operator=(const CGLDGenerator&) = delete;

    // Resets the enumeration. 0: driven by the machine (needs an initial state); 1: the prefix
    // check of the trigram checker (needs one); 2: with a checker, only readings whose body it
    // rejects, else every reading. Internal error otherwise.
    void SetMode(int mode);
    // The next reading, or empty when this request found none; the enumeration continues with
    // the next request. An empty answer is also given once the search has run dry.
    const std::vector<LineFrag::SPathItem>& GetNextPath();
    // Whether a request may still give a reading.
    bool HasMorePaths() const noexcept { return !m_started || !m_open.empty(); }
    int RequestCount() const noexcept { return m_requests; }
    int NodeCount() const noexcept { return int(m_nodes.size()); }
    // The score of the reading the latest request gave: its variants' scores less the pair
    // penalties.
    int64_t LastScore() const noexcept { return m_lastScore; }

    // A variant's score on an arc of multiplier m, with the structural bonus when switched on.
    static int64_t VariantScore(const SGeneratorVariant& v, int32_t multiplier, bool structuralBonus);

private:
    struct SEntry {
        const SGeneratorArc* arc;
        int variant;
        int32_t grapheme;
        int64_t best;
        uint8_t mask;
        int64_t score;
    };
    struct SPosition {
        uint8_t mask = 0;
        Mrw::CPtr<INondeterministicMachineState> state;
        int64_t best[3];
        std::vector<SEntry> entries;
    };
    struct SNode {
        int position;
        int entry;
        int parent;
        int64_t prefix;
        uint8_t level;
        Mrw::CPtr<INondeterministicMachineState> state;
    };
    struct SOpen {
        int node;
        int64_t estimate;
        int alternative;
    };

    SPosition& At(int position) { return m_positions[size_t(position - m_stretch.first)]; }
    const SEntry& EntryOf(const SNode& node) const
    {
        return m_positions[size_t(node.position - m_stretch.first)].entries[size_t(node.entry)];
    }
    int64_t Penalty(const SNode& previous, const SNode& current) const;
    void EmitPath(int index);
    void ForwardPass(bool propagate);
    void PruningPass();
    void ScoringPass();
    std::vector<bool> ExcludedVariants(const SGeneratorArc& arc) const;
    Mrw::CPtr<INondeterministicMachineState> StepMachine(INondeterministicMachineState& state, int32_t grapheme,
                                                         int script);
    bool AddNode(const SNode& node, uint8_t allowed);
    bool CheckBody(int newest, bool whole) const;
    bool Extend(SNode node);

    SGeneratorStretch m_stretch;
    const CGraphemeSet* m_sets[9];
    const CTranslationTable& m_translations;
    const CDominanceTable& m_dominance;
    const CCutRuleTable* m_cutRules;
    const ITrigramChecker* m_checker;
    Mrw::CPtr<INondeterministicMachineState> m_initial;
    int m_language;
    bool m_structuralBonus;

    std::vector<SPosition> m_positions;
    std::vector<SNode> m_nodes;
    std::vector<SOpen> m_open;  // ascending by estimate; the best is last
    std::vector<LineFrag::SPathItem> m_path;
    mutable std::vector<int32_t> m_run;  // CheckBody's graphemes, kept to spare an allocation a check
    std::vector<Mrw::CPtr<INondeterministicMachineState>> m_holder;
    bool m_useMachine = false, m_checkPrefixes = false, m_checkWhole = false;
    int m_mode = 2;
    int m_requests = 0;
    bool m_started = false;
    int64_t m_lastScore = 0;
};

}  // namespace Context
