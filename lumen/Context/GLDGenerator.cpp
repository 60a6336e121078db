/*
 * Builds the graph of one stretch of a line in three passes and then searches it for readings, one
 * per request. The forward pass records at each position the variants that can follow from the
 * start, the pruning pass drops those that cannot reach an allowed end, and the scoring pass
 * orders the rest by their best completion. The passes need that order, since each reads the masks
 * or entries left by the one before. The search then grows a tree of nodes over these sorted
 * lists: GetNextPath starts or resumes it, Extend runs one branch to its end, and AddNode queues
 * the next alternative of each node.
 */
#include "lumen/Context/GLDGenerator.h"

#include <algorithm>
#include <climits>

#include "lumen/Context/CutHeuristics.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace Context {
namespace {

// Our rule: scores are 64-bit and "no completion" is a value of its own, never a number that
// a sum could reach.
constexpr int64_t kNone = INT64_MIN;

// A missing completion absorbs the sum, which also keeps INT64_MIN out of the arithmetic, where
// adding a negative score would overflow.
int64_t Plus(int64_t a, int64_t b) { return a == kNone || b == kNone ? kNone : a + b; }

// Level masks hold lead as 1, body as 2 and tail as 4. After a body (2) may come body or tail (2 |
// 4 = 6); after a tail only a tail, because the shifted bit 8 is masked off.
uint8_t Successors(uint8_t m) { return uint8_t((m | (m << 1)) & 7); }
// The inverse step: a tail (4) may follow a body or a tail (6), a lead (1) only a lead.
uint8_t Predecessors(uint8_t m) { return uint8_t(m | (m >> 1)); }
int ClassOf(const SGeneratorVariant& v) { return int((v.flags >> 14) & 3); }

}  // namespace

// Scales the weight's distance from 55 by multiplier / 256, rounding halves away from zero. Weight
// 40 at multiplier 128 gives 1920, then (1920 + 128) / 256 = 8, so the score is -8; a weight above
// 55 scores positive.
int64_t CGLDGenerator::VariantScore(const SGeneratorVariant& v, int32_t multiplier, bool structuralBonus)
{
    const int64_t product = int64_t(55 - v.weight) * multiplier;
    int64_t s = -((product > 0 ? product + 128 : product - 128) / 256);
    if (structuralBonus && !v.structuralSubstitute && (v.flags & 0x10) != 0 && (v.packed & 0x18) == 0x10) s += 1;
    return s;
}

CGLDGenerator::CGLDGenerator(SGeneratorStretch stretch, const CGraphemeSet* const sets[9],
                             const CTranslationTable& translations, const CDominanceTable& dominance,
                             const CCutRuleTable* cutRules, bool propagate, const ITrigramChecker* checker,
                             Mrw::CPtr<INondeterministicMachineState> initial, int language)
    : m_stretch(std::move(stretch)), m_translations(translations), m_dominance(dominance), m_cutRules(cutRules),
      m_checker(checker), m_initial(std::move(initial)), m_language(language)
{
    if (m_stretch.first > m_stretch.last) MRW_INTERNAL_ERROR();
    if (int(m_stretch.vertices.size()) != m_stretch.last - m_stretch.first + 1) MRW_INTERNAL_ERROR();
    for (int i = 0; i < 9; ++i) {
        if (sets[i] == nullptr) MRW_INTERNAL_ERROR();
        m_sets[i] = sets[i];
    }
    m_structuralBonus = setupUseStructResultInGenerator2.IsBuilt() && setupUseStructResultInGenerator2->Get();
    m_checkPrefixes = m_checker != nullptr;
    m_positions.resize(m_stretch.vertices.size());
    for (SPosition& p : m_positions) std::fill(std::begin(p.best), std::end(p.best), kNone);
    // With no initial state the start position stays without one, and the forward pass then skips
    // the machine test.
    if (propagate) At(m_stretch.first).state = m_initial;
    ForwardPass(propagate);
    PruningPass();
    ScoringPass();
}

// Variants are taken in list order, and one that is already out no longer dominates others, so the
// order can decide the result. With a margin of 10, a variant of weight 50 removes one of weight
// 38 but not one of weight 41.
std::vector<bool> CGLDGenerator::ExcludedVariants(const SGeneratorArc& arc) const
{
    const size_t n = arc.variants.size();
    std::vector<bool> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = arc.variants[i].excluded;
    for (size_t i = 0; i < n; ++i) {
        if (out[i]) continue;
        const auto it = m_dominance.find(arc.variants[i].grapheme);
        if (it == m_dominance.end()) continue;
        for (const auto& [h, margin] : it->second)
            for (size_t j = 0; j < n; ++j)
                if (!out[j] && j != i && arc.variants[j].grapheme == h &&
                    margin <= int(arc.variants[i].weight) - arc.variants[j].weight &&
                    ClassOf(arc.variants[i]) == ClassOf(arc.variants[j]))
                    out[j] = true;
    }
    return out;
}

// Advances the machine over all translations of a grapheme. If none is longer than one character,
// their characters go into a single step as alternatives; otherwise each translation is stepped
// character by character and the surviving states are merged.
Mrw::CPtr<INondeterministicMachineState> CGLDGenerator::StepMachine(INondeterministicMachineState& state,
                                                                     int32_t grapheme, int script)
{
    const CTranslationTable::CEntry& e = m_translations.Get(grapheme);
    bool longer = false;
    for (int i = 0; i < e.count; ++i) longer = longer || e.translations[i]->Length() > 1;
    if (!longer) {
        std::u16string alternatives;
        for (int i = 0; i < e.count; ++i)
            if (e.translations[i]->Length() > 0) alternatives.push_back(e.translations[i]->Text()[0]);
        return state.Step(alternatives.c_str(), script);
    }
    Mrw::CPtr<INondeterministicMachineState> merged;
    for (int i = 0; i < e.count; ++i) {
        Mrw::CPtr<INondeterministicMachineState> s(&state);
        const char16_t* text = e.translations[i]->Text();
        for (int k = 0; s && k < e.translations[i]->Length(); ++k) {
            const char16_t one[2] = {text[k], 0};
            s = s->Step(one, script);
        }
        // A translation on which the machine dies is skipped; the result is null only when all of
        // them die.
        if (!s) continue;
        if (!merged) merged = s;
        else merged->Merge(*s);
    }
    return merged;
}

void CGLDGenerator::ForwardPass(bool propagate)
{
    const int unknown = GetGraphemeByName("UNKNOWN");
    // Stands for an imagined lead before the first character, so that the first real one may be
    // lead or body (mask 3).
    At(m_stretch.first).mask = 1;
    for (int p = m_stretch.first; p < m_stretch.last; ++p) {
        SPosition& here = At(p);
        if (here.mask == 0) continue;
        const uint8_t allowed = Successors(here.mask);
        for (const SGeneratorArc& arc : m_stretch.vertices[size_t(p - m_stretch.first)].arcs) {
            if (arc.target > m_stretch.last) continue;
            // Arcs must lead forward: positions are visited in ascending order, so a position's
            // mask and state are complete before its own arcs are read.
            if (arc.target <= p) MRW_INTERNAL_ERROR();
            const std::vector<bool> excluded = ExcludedVariants(arc);
            for (size_t v = 0; v < arc.variants.size(); ++v) {
                if (excluded[v]) continue;
                const SGeneratorVariant& var = arc.variants[v];
                const int c = ClassOf(var);
                if (c > 2) continue;  // no class 3: the variant stands in no level
                const int g = var.grapheme;
                // Bit k is set when the class's set for level k has the grapheme.
                uint8_t L = uint8_t((m_sets[3 * c]->Has(g) ? 1 : 0) | (m_sets[3 * c + 1]->Has(g) ? 2 : 0) |
                                    (m_sets[3 * c + 2]->Has(g) ? 4 : 0));
                L &= allowed;
                // An unknown grapheme may stand only in the body, unless it is the arc's first
                // variant with a weight of at least zero.
                if (g == unknown && !(v == 0 && var.weight >= 0)) L &= 2;
                if (L == 0) continue;
                SPosition& target = At(arc.target);
                if (propagate && here.state) {
                    Mrw::CPtr<INondeterministicMachineState> next = StepMachine(*here.state, g, c);
                    // Leaving before the entry is recorded keeps the target's mask free of a step
                    // the machine cannot take.
                    if (!next) continue;
                    if (!target.state) {
                        target.state = next;
                        m_holder.push_back(next);
                    } else {
                        // States of different arrivals are merged per position, so this filter
                        // does not follow single readings; mode 0 steps the machine again along
                        // each one.
                        target.state->Merge(*next);
                    }
                }
                // The entry points into m_stretch, whose vertices and arcs must therefore not be
                // changed or moved afterwards. Its best score is filled in by ScoringPass.
                here.entries.push_back({&arc, int(v), g, kNone, L, VariantScore(var, arc.multiplier, m_structuralBonus)});
                target.mask |= L;
            }
        }
    }
    m_holder.clear();
    // The records' states are not read after this pass.
    for (SPosition& p : m_positions) p.state = nullptr;
}

void CGLDGenerator::PruningPass()
{
    // A position's mask holds the levels of the character arriving there, so 6 lets a reading end
    // in body or tail but not in lead.
    At(m_stretch.last).mask &= 6;
    for (int p = m_stretch.last - 1; p >= m_stretch.first; --p) {
        SPosition& here = At(p);
        if (m_stretch.vertices[size_t(p - m_stretch.first)].final) {
            if (!m_stretch.vertices[size_t(p - m_stretch.first)].arcs.empty()) MRW_INTERNAL_ERROR();
            here.mask &= 6;
            continue;
        }
        uint8_t acc = 0;
        auto& list = here.entries;
        for (SEntry& e : list) {
            // Targets lie further on and are already pruned, so this keeps only the levels from
            // which the end can be reached.
            e.mask &= At(e.arc->target).mask;
            acc |= e.mask;
        }
        list.erase(std::remove_if(list.begin(), list.end(), [](const SEntry& e) { return e.mask == 0; }), list.end());
        // Keeps the arriving levels that some remaining entry can follow: if only tail entries are
        // left (4), the character before must be body or tail (6).
        here.mask &= Predecessors(acc);
        if ((here.mask != 0) != !list.empty()) MRW_INTERNAL_ERROR();
    }
}

// Here best[k] is the best score of the characters still to come after one of level k. An entry of
// score -3 and mask 2 that leads to the end gives -3 for k = 0 and k = 1, and none for k = 2,
// since a body cannot follow a tail.
void CGLDGenerator::ScoringPass()
{
    for (int p = m_stretch.last; p >= m_stretch.first; --p) {
        SPosition& here = At(p);
        std::fill(std::begin(here.best), std::end(here.best), kNone);
        // Nothing is left to read at an end, so body and tail complete at no cost, while lead
        // stays without a completion.
        if (here.entries.empty() && (p == m_stretch.last || m_stretch.vertices[size_t(p - m_stretch.first)].final))
            here.best[1] = here.best[2] = 0;
        for (SEntry& e : here.entries) {
            const SPosition& t = At(e.arc->target);
            const int64_t T0 = (e.mask & 1) ? t.best[0] : kNone, T1 = (e.mask & 2) ? t.best[1] : kNone,
                          T2 = (e.mask & 4) ? t.best[2] : kNone;
            const int64_t c2 = Plus(T2, e.score), c1 = Plus(std::max(T2, T1), e.score),
                          c0 = Plus(std::max(T1, T0), e.score);
            here.best[2] = std::max(here.best[2], c2);
            here.best[1] = std::max(here.best[1], c1);
            here.best[0] = std::max(here.best[0], c0);
            e.best = std::max({c0, c1, c2});
        }
        // Extend takes the first admissible entry and AddNode the next one after it, so both
        // depend on this descending order. Nodes refer to entries by index, so the lists must not
        // be reordered later.
        std::stable_sort(here.entries.begin(), here.entries.end(),
                         [](const SEntry& a, const SEntry& b) { return a.best > b.best; });
    }
}

// Restarts the enumeration only; the graph is kept.
void CGLDGenerator::SetMode(int mode)
{
    if (mode == 0 && !m_initial) MRW_INTERNAL_ERROR();
    if (mode == 1 && m_checker == nullptr) MRW_INTERNAL_ERROR();
    if (mode < 0 || mode > 2) MRW_INTERNAL_ERROR();
    m_open.clear();
    m_nodes.clear();
    m_holder.clear();
    m_requests = 0;
    m_started = false;
    m_mode = mode;
    m_useMachine = mode == 0;
    // A checker also tests prefixes in mode 0; only mode 2 replaces that with the test of the
    // whole body.
    m_checkPrefixes = m_checker != nullptr;
    m_checkWhole = mode == 2 && m_checker != nullptr;
}

bool CGLDGenerator::AddNode(const SNode& node, uint8_t allowed)
{
    // At the node limit the queue is emptied too, which ends the enumeration instead of letting
    // later requests continue.
    if (int(m_nodes.size()) >= MaxNodes) {
        m_open.clear();
        return false;
    }
    m_nodes.push_back(node);
    const std::vector<SEntry>& list = At(node.position).entries;
    // Only the nearest admissible alternative is queued. When it is taken up it becomes a node
    // itself and queues the one after it, so the queue gains at most one item per node.
    for (int k = node.entry + 1; k < int(list.size()); ++k)
        if ((list[size_t(k)].mask & allowed) != 0) {
            // The prefix covers the characters before this one, and the entry's best covers its
            // own score and the rest, without the pair penalties still to come.
            const int64_t estimate = Plus(node.prefix, list[size_t(k)].best);
            // Equal estimates go behind those already there, so the newest of them is taken first
            // from the back.
            const auto at = std::upper_bound(m_open.begin(), m_open.end(), estimate,
                                             [](int64_t e, const SOpen& item) { return e < item.estimate; });
            m_open.insert(at, {int(m_nodes.size()) - 1, estimate, k});
            break;
        }
    return true;
}

// Collects the body run that ends at the newest node by walking the parents. The prefix test looks
// at its last three graphemes at most and passes a tail node at once; the whole test skips the
// tail and takes the full run. A path without a body passes.
bool CGLDGenerator::CheckBody(int newest, bool whole) const
{
    int n = newest;
    // A node's level is the set of levels its character may stand in: a node is of the tail
    // when the tail is its only level, of the body when the body is one of its levels.
    while (n >= 0 && m_nodes[size_t(n)].level == 4) {
        if (!whole) return true;
        n = m_nodes[size_t(n)].parent;
    }
    if (n < 0 || (m_nodes[size_t(n)].level & 2) == 0) return true;
    std::vector<int32_t>& run = m_run;
    run.clear();
    while (n >= 0 && (m_nodes[size_t(n)].level & 2) != 0 && (whole || run.size() < 3)) {
        const SNode& node = m_nodes[size_t(n)];
        run.push_back(EntryOf(node).grapheme);
        n = node.parent;
    }
    // The walk went from the last character back, while the checker expects reading order.
    std::reverse(run.begin(), run.end());
    return m_checker->Check(run.data(), int(run.size()), m_language);
}

// Follows one branch, always taking the first admissible entry, until it is complete or rejected.
// False means that this request gives no reading, not that the search is over.
bool CGLDGenerator::Extend(SNode node)
{
    for (;;) {
        const uint8_t allowed = Successors(node.parent < 0 ? 1 : m_nodes[size_t(node.parent)].level);
        const SEntry& e = EntryOf(node);
        node.level = uint8_t(e.mask & allowed);
        if (node.level == 0) MRW_INTERNAL_ERROR();
        node.state = nullptr;
        // Added before the tests below, so that a rejected node has still queued its alternative.
        if (!AddNode(node, allowed)) return false;
        const int index = int(m_nodes.size()) - 1;
        if (m_checkPrefixes && !m_checkWhole && !CheckBody(index, false)) return false;
        if (m_useMachine) {
            INondeterministicMachineState& from =
                node.parent < 0 ? *m_initial : *m_nodes[size_t(node.parent)].state;
            Mrw::CPtr<INondeterministicMachineState> next =
                StepMachine(from, e.grapheme, ClassOf(e.arc->variants[size_t(e.variant)]));
            if (!next) return false;
            // Stored in the node list, because children find their parent's state through its
            // index.
            m_nodes[size_t(index)].state = next;
            m_holder.push_back(next);
        }
        const int target = e.arc->target;
        // No test of the last level is needed, since PruningPass left only body and tail at these
        // ends.
        const bool complete = target >= m_stretch.last ||
                              (m_stretch.lastIsGraphEnd && m_stretch.vertices[size_t(target - m_stretch.first)].final);
        if (complete) {
            // In this mode a reading whose body passes is dropped.
            if (m_checkWhole && CheckBody(index, true)) return false;
            if (m_useMachine && !m_nodes[size_t(index)].state->IsAccepting()) return false;
            EmitPath(index);
            return true;
        }
        const int64_t penalty = node.parent < 0 ? 0 : Penalty(m_nodes[size_t(node.parent)], node);
        const uint8_t next = Successors(node.level);
        const std::vector<SEntry>& list = At(target).entries;
        int first = 0;
        while (first < int(list.size()) && (list[size_t(first)].mask & next) == 0) ++first;
        if (first == int(list.size())) return false;
        // The new prefix adds this character's score and takes off its pair penalty with the
        // parent.
        node = {target, first, index, node.prefix + e.score - penalty, 0, nullptr};
    }
}

int64_t CGLDGenerator::Penalty(const SNode& previous, const SNode& current) const
{
    if (m_cutRules == nullptr) return 0;
    const SEntry& a = EntryOf(previous);
    const SEntry& b = EntryOf(current);
    return CutPairScore(a.grapheme, b.grapheme, *m_cutRules, a.arc->rightCut, b.arc->leftCut);
}

// Recomputes the score from the nodes while walking back: scores -3 and -5 with a pair penalty of
// 2 give -10. A request without a reading leaves the last score as it was.
void CGLDGenerator::EmitPath(int index)
{
    m_path.clear();
    int64_t score = 0;
    for (int n = index; n >= 0; n = m_nodes[size_t(n)].parent) {
        const SNode& node = m_nodes[size_t(n)];
        const SEntry& e = EntryOf(node);
        m_path.push_back({e.arc->arc, e.variant, e.grapheme});
        score += e.score;
        if (node.parent >= 0) score -= Penalty(m_nodes[size_t(node.parent)], node);
    }
    std::reverse(m_path.begin(), m_path.end());
    m_lastScore = score;
}

// Each request tries one branch, so an empty answer can come while others are still queued; loop
// on HasMorePaths instead. The returned list is overwritten by the next request.
const std::vector<LineFrag::SPathItem>& CGLDGenerator::GetNextPath()
{
    m_path.clear();
    if (!m_started) {
        m_started = true;
        ++m_requests;
        if (!m_nodes.empty()) MRW_INTERNAL_ERROR();
        if (At(m_stretch.first).entries.empty()) return m_path;
        Extend({m_stretch.first, 0, -1, 0, 0, nullptr});
        return m_path;
    }
    // Our rule: a request once the search has run dry answers no reading; callers ask
    // HasMorePaths first.
    if (m_open.empty()) return m_path;
    ++m_requests;
    const SOpen item = m_open.back();
    m_open.pop_back();
    // A copy, because Extend adds to m_nodes and could invalidate a reference. It keeps the
    // position, parent and prefix and changes only the entry; Extend sets level and state anew.
    SNode node = m_nodes[size_t(item.node)];
    if (item.alternative >= int(At(node.position).entries.size())) MRW_INTERNAL_ERROR();
    node.entry = item.alternative;
    Extend(node);
    return m_path;
}

}  // namespace Context
