#include "lumen/VidOvide/classifiers/GlueRules.h"

#include <algorithm>
#include <tuple>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

std::unique_ptr<CGlueRuleTable> g_table;

bool Less(const SGlueRule& a, const SGlueRule& b) {
    return std::tie(a.left, a.right, a.glued) < std::tie(b.left, b.right, b.glued);
}

bool Resolve(const std::string& name, int32_t& id) {
    int found = -1;
    if (!FindGraphemeByName(ToNameList(name).Ptr(), found)) return false;
    id = found;
    return true;
}

}  // namespace

CGlueRuleTable::CGlueRuleTable()
    : m_classes(ModuleConstants().Get<CGraphemeClasses>("GlueRuleClasses")),
      m_excluded(ModuleConstants().Get<CGraphemeSet>("GlueRuleExcluded")) {
    Build(ModuleConstants().Get<CGlueRuleRows>("GlueRules"));
}

CGlueRuleTable::CGlueRuleTable(const CGlueRuleRows& rows, const CGraphemeClasses& classes,
                               const CGraphemeSet& excluded)
    : m_classes(classes), m_excluded(excluded) {
    Build(rows);
}

void CGlueRuleTable::Build(const CGlueRuleRows& rows) {
    m_rightFragments.Clear();
    for (const SGlueRuleRow& row : rows) {
        SGlueRule rule{0, 0, 0, row.flags, row.firstPenalty, row.secondPenalty};
        // A rule is only as good as its three graphemes: without one of them it cannot match.
        if (!Resolve(row.left, rule.left) || !Resolve(row.right, rule.right) ||
            !Resolve(row.glued, rule.glued)) {
            m_leftOut.push_back(row.left + " " + row.right + " " + row.glued);
            continue;
        }
        m_rules.push_back(rule);
    }
    // Equal keys (names that share a grapheme) keep their table order.
    std::stable_sort(m_rules.begin(), m_rules.end(), Less);
    m_index.assign(IndexedIdsCount, SRange{});
    for (uint32_t r = 0; r < m_rules.size(); ++r) {
        const SGlueRule& rule = m_rules[r];
        m_rightFragments.Add(rule.right);
        if (rule.left < 0 || rule.left >= IndexedIdsCount) continue;
        SRange& range = m_index[rule.left];
        if (range.first == range.end) range.first = r;
        range.end = r + 1;
    }
}

std::span<const SGlueRule> CGlueRuleTable::Find(int left) const noexcept {
    if (left < 0 || left >= IndexedIdsCount) return {};
    const SRange range = m_index[left];
    return std::span<const SGlueRule>(m_rules).subspan(range.first, range.end - range.first);
}

bool CGlueRuleTable::ExtendSetOnce(CGraphemeSet& set) const {
    bool changed = false;
    auto add = [&](int id) {
        if (set.Has(id)) return;
        set.Add(id);
        changed = true;
    };
    CGraphemeSet fragments;
    fragments.Clear();
    for (const SGlueRule& rule : m_rules)
        if (set.Has(rule.glued)) {
            add(rule.left);
            add(rule.right);
            fragments.Add(rule.left);
            fragments.Add(rule.right);
        }
    ForEachDefinedGrapheme(0, IndexedIdsCount - 1, [&](int id) {
        if (m_excluded.Has(id)) return;
        const int representative = m_classes.GetClass(id);
        if (representative != id && fragments.Has(representative)) add(id);
    });
    return changed;
}

void CGlueRuleTable::ExtendSet(CGraphemeSet& set) const {
    if (!set.IsBuilt()) MRW_INTERNAL_ERROR();
    while (ExtendSetOnce(set)) {
    }
}

void CreateGlueRuleTable() {
    if (g_table) MRW_INTERNAL_ERROR();
    g_table = std::make_unique<CGlueRuleTable>();
}

void DestroyGlueRuleTable() noexcept { g_table.reset(); }

const CGlueRuleTable& GetGlueRuleTable() {
    if (!g_table) MRW_INTERNAL_ERROR();
    return *g_table;
}

}  // namespace Lumen
