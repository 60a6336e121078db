#include "lumen/Context/CutHeuristics.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace Context {
namespace {

constexpr int kGraphemeIds = 131072;

bool Matches(int ruleCode, int code) { return ruleCode == code || (ruleCode == kAnyCrossing && code < kAnyCrossing); }

// Merges every member into representative's class. The representative must be classed, its own
// representative and head no other members yet; each member must still be its own.
void MergeIntoClass(std::vector<int32_t>& classOf, int representative, const std::vector<int>& members)
{
    if (representative < 0 || representative >= kCutClassedIds || classOf[size_t(representative)] != representative)
        MRW_INTERNAL_ERROR();
    for (int g = 0; g < kCutClassedIds; ++g)
        if (g != representative && classOf[size_t(g)] == representative) MRW_INTERNAL_ERROR();
    for (int m : members) {
        if (m < 0 || m >= kCutClassedIds || classOf[size_t(m)] != m) MRW_INTERNAL_ERROR();
        classOf[size_t(m)] = representative;
    }
}

std::vector<int32_t> BuildClasses()
{
    const Lumen::CGraphemeClasses& unit = Lumen::ModuleConstants().Get<Lumen::CGraphemeClasses>("CutHeuristicsClasses");
    std::vector<int32_t> classOf(kCutClassedIds);
    for (int g = 0; g < kCutClassedIds; ++g) classOf[size_t(g)] = unit.GetClass(g);

    const int i = GetGraphemeByName("i");
    const CGridAccentTable& accents = GetAccentTable();
    std::vector<int> ring;
    for (int g = accents[i].next; g != i && int(ring.size()) < kCutClassedIds; g = accents[g].next)
        if (IsAccentAbove(accents[g].kind)) ring.push_back(g);
    MergeIntoClass(classOf, i, ring);

    std::vector<int> bullets;
    static constexpr std::string_view kBullets =
        "black_triangle_up white_triangle_up black_triangle_down white_triangle_down black_diamond white_diamond "
        "black_circle white_circle bullseye black_square white_square black_star white_star black_triangle_right "
        "white_triangle_right black_triangle_left white_triangle_left black_diamond_x tick ";
    for (size_t at = 0; at < kBullets.size();) {
        const size_t end = kBullets.find(' ', at);
        bullets.push_back(GetGraphemeByName(std::string(kBullets.substr(at, end - at)).c_str()));
        at = end + 1;
    }
    MergeIntoClass(classOf, GetGraphemeByName("blt"), bullets);
    return classOf;
}

}  // namespace

CCutRuleTable::CCutRuleTable(std::vector<SRule> rules, std::vector<int32_t> classOf)
    : m_rules(std::move(rules)), m_classOf(std::move(classOf)), m_ranges(kCutClassedIds, {0, 0}),
      m_left(kGraphemeIds), m_right(kGraphemeIds)
{
    if (m_classOf.size() != size_t(kCutClassedIds)) MRW_INTERNAL_ERROR();
    for (const SRule& r : m_rules) {
        if (r.left == 0 && r.right == 0) MRW_INTERNAL_ERROR();
        for (int g : {r.left, r.right}) {
            if (g < 0 || g >= kGraphemeIds || ClassOf(g) != g) MRW_INTERNAL_ERROR();
        }
        m_left[size_t(r.left)] = true;
        m_right[size_t(r.right)] = true;
    }
    // Our rule: a stable sort, so overlapping rules of one left grapheme keep their list order.
    std::stable_sort(m_rules.begin(), m_rules.end(), [](const SRule& a, const SRule& b) { return a.left < b.left; });
    for (int k = 0; k < RuleCount(); ++k) {
        const int g = m_rules[size_t(k)].left;
        if (g >= kCutClassedIds) continue;  // never looked up
        auto& range = m_ranges[size_t(g)];
        if (range.first == range.second) range.first = k;
        range.second = k + 1;
    }
}

int CCutRuleTable::ClassOf(int g) const noexcept
{
    return g >= 0 && g < kCutClassedIds ? m_classOf[size_t(g)] : g;
}

bool CCutRuleTable::IsRightGrapheme(int g) const noexcept { return g >= 0 && g < kGraphemeIds && m_right[size_t(g)]; }
bool CCutRuleTable::IsLeftGrapheme(int g) const noexcept { return g >= 0 && g < kGraphemeIds && m_left[size_t(g)]; }

int32_t CCutRuleTable::FindCutRule(int left, int right, int leftCode, int rightCode) const
{
    if (left < 0 || left >= kCutClassedIds) return 0;
    if (right != 0 && !IsRightGrapheme(right)) return 0;
    const auto [begin, end] = m_ranges[size_t(left)];
    for (int k = begin; k < end; ++k) {
        const SRule& r = m_rules[size_t(k)];
        if (r.right == right && Matches(r.leftCode, leftCode) && Matches(r.rightCode, rightCode)) return r.value;
    }
    return 0;
}

const std::vector<int32_t>& InitCutheurGraphemeSets()
{
    static std::once_flag once;
    static std::vector<int32_t> classes;
    std::call_once(once, [] { classes = BuildClasses(); });
    return classes;
}

const CCutRuleTable& GetCutRuleTable()
{
    static std::once_flag once;
    static const CCutRuleTable* table = nullptr;
    std::call_once(once, [] {
        const std::vector<int32_t>& classes = InitCutheurGraphemeSets();
        std::vector<CCutRuleTable::SRule> rules;
        for (const Lumen::SCutRule& r : Lumen::ModuleConstants().Get<Lumen::CCutRules>("CutRules"))
            rules.push_back({r.left, r.leftCode, r.right, r.rightCode, r.value});
        static const CCutRuleTable built(std::move(rules), classes);
        table = &built;
    });
    return *table;
}

int32_t CutPairScore(int left, int right, const CCutRuleTable& table, int leftCode, int rightCode)
{
    left = table.ClassOf(left);
    right = table.ClassOf(right);
    if (!table.IsRightGrapheme(right) && !table.IsLeftGrapheme(left)) return 0;
    return table.FindCutRule(left, right, leftCode, rightCode) + table.FindCutRule(0, right, leftCode, rightCode) +
           table.FindCutRule(left, 0, leftCode, rightCode);
}

int32_t GetWordCutPenalty(const LineFrag::CContextVariant& v, const CCutRuleTable& table, int start, int end)
{
    if (start < 0 || start > end || end > v.Length) MRW_INTERNAL_ERROR();
    int32_t sum = 0;
    for (int i = start; i < end;) {
        int j = i + 1;
        while (j < v.Length && v.Letters[j].Arc == v.Letters[i].Arc) ++j;
        if (j >= v.Length) break;
        const CImageRecognizer* a = v.Letters[i].Arc;
        const CImageRecognizer* b = v.Letters[j].Arc;
        if (a != nullptr && b != nullptr && (a->GetContextFlags() & CImageRecognizer::CF_CutCodesValid) != 0 &&
            (b->GetContextFlags() & CImageRecognizer::CF_CutCodesValid) != 0) {
            const int leftCode = a->GetRightCutKind(), rightCode = b->GetLeftCutKind();
            if (leftCode < 10 || rightCode < 10)
                sum += CutPairScore(v.Letters[i].Grapheme, v.Letters[j].Grapheme, table, leftCode, rightCode);
        }
        i = j;
    }
    return sum;
}

int32_t GetVariantCutPenalty(const LineFrag::CContextVariant& v, const CCutRuleTable& table)
{
    if (v.Length == 0) return 0;
    int last = v.Length - 1;
    while (last > 0 && v.Letters[last - 1].Arc == v.Letters[v.Length - 1].Arc) --last;
    return GetWordCutPenalty(v, table, 0, last);
}

}  // namespace Context
