// The cut heuristics of context analysis: a fixed list of rules that scores two adjacent
// characters by how the cut between them crosses ink (the cut location codes of the line's
// arcs), for example "n" before "i" across two cuts through the upper third. The scores are
// taken from path scores and summed over the readings of words.
//
// The rules and the two merged grapheme classes are built once, on first use, and only read
// afterwards, from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace LineFrag {
class CContextVariant;
}

namespace Context {

// Graphemes of the classed ids (below 16384) are replaced by their class representative before
// a rule is looked up; ids above have no class.
constexpr int kCutClassedIds = 16384;
// A rule code that matches every crossing code (0..7), none of 10 and above.
constexpr int kAnyCrossing = 8;

// The rules indexed by their left grapheme, and the graphemes the rules name on each side.
class CCutRuleTable {
public:
    struct SRule {
        int32_t left, leftCode, right, rightCode, value;
    };
    // rules: in list order; sorted stably by left grapheme, so the first of two overlapping
    // rules of one left grapheme stays first. A rule with neither grapheme, or with a grapheme
    // that is not its class's representative under classOf, is an internal error.
    CCutRuleTable(std::vector<SRule> rules, std::vector<int32_t> classOf);

    int RuleCount() const noexcept { return static_cast<int>(m_rules.size()); }
    // The representative of grapheme's class.
    int ClassOf(int grapheme) const noexcept;
    bool IsRightGrapheme(int grapheme) const noexcept;
    bool IsLeftGrapheme(int grapheme) const noexcept;
    // The value of the first rule under left (0 for any) that matches right (0 for any) and
    // both codes; 0 when none does or left is 16384 or more.
    int32_t FindCutRule(int left, int right, int leftCode, int rightCode) const;

private:
    std::vector<SRule> m_rules;
    std::vector<int32_t> m_classOf;
    std::vector<std::pair<int32_t, int32_t>> m_ranges;  // by left grapheme: [begin, end)
    std::vector<bool> m_left, m_right;
};

// The grapheme classes of the cut rules: the unit's class table, with every accented form of
// "i" (accent kinds 1 to 57, its ring of the accent table) in the class of "i" and the 19 bullet
// shapes in the class of "blt". Built once, on first use; the start-up constants must be built.
const std::vector<int32_t>& InitCutheurGraphemeSets();
// The table of language index 0, the only one; built once, on first use, after the classes.
const CCutRuleTable& GetCutRuleTable();

// The summed rules of a left and a right grapheme (mapped to their classes): the exact pair,
// any before the right one and the left one before any. leftCode is the right cut code of the
// left character's arc, rightCode the left cut code of the right one's.
int32_t CutPairScore(int left, int right, const CCutRuleTable& table, int leftCode, int rightCode);
// CutPairScore over the pairs of adjacent arcs among letters start..end of variant (the
// letters of one arc are one character); a pair counts when both arcs have valid cut codes and
// one of the two facing codes is below 10. 0 <= start <= end <= Length, internal error
// otherwise.
int32_t GetWordCutPenalty(const LineFrag::CContextVariant& variant, const CCutRuleTable& table, int start, int end);
// The same over every pair of adjacent arcs of the variant.
int32_t GetVariantCutPenalty(const LineFrag::CContextVariant& variant, const CCutRuleTable& table);

}  // namespace Context
