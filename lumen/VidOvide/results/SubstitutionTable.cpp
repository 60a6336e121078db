#include "lumen/VidOvide/results/SubstitutionTable.h"

#include <algorithm>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

CSubstitutionTable::CSubstitutionTable() = default;

CSubstitutionTable::CSubstitutionTable(std::span<const CSubstitutionGroupRow> groups) {
    for (const auto& row : groups) AddGroup(row);
    Finalize();
}

CSubstitutionTable::CSubstitutionTable(std::span<const CSubstitutionGroupRow> groups,
                                       std::span<const CSubstitutionPairRow> pairs1,
                                       std::span<const CSubstitutionPairRow> pairs2) {
    for (const auto& row : groups) AddGroup(row);
    for (const auto& row : pairs1) AddPair(row);
    for (const auto& row : pairs2) AddPair(row);
    Finalize();
}

CSubstitutionTable::CSubstitutionTable(std::span<const CSubstitutionPairRow> pairs) {
    for (const auto& row : pairs) AddPair(row);
    Finalize();
}

void CSubstitutionTable::Add(int source, int target, int cost, uint32_t flags) {
    if (!m_open || source == target) MRW_INTERNAL_ERROR();
    m_entries.push_back({source, target, cost, flags});
}

void CSubstitutionTable::AddGroup(const CSubstitutionGroupRow& row) {
    std::vector<int> list = GraphemeListFromString(row.names.c_str());
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = 0; j < list.size(); ++j)
            if (j != i) Add(list[i], list[j], row.cost, row.flags);
}

void CSubstitutionTable::AddPair(const CSubstitutionPairRow& row) {
    int target = GetGraphemeByName(row.target.c_str());
    int source = GetGraphemeByName(row.source.c_str());
    Add(source, target, row.cost, row.flags);
}

void CSubstitutionTable::Finalize() {
    // Entries equal in source, target and flags must meet whatever their costs, so they are
    // grouped by flags first; the one of the largest cost stays. Then the table takes its
    // order: source, target, cost (larger first), and flags last so that the order is defined.
    auto byFlags = [](const CSubstitution& a, const CSubstitution& b) {
        if (a.source != b.source) return a.source < b.source;
        if (a.target != b.target) return a.target < b.target;
        if (a.flags != b.flags) return a.flags < b.flags;
        return a.cost > b.cost;
    };
    std::stable_sort(m_entries.begin(), m_entries.end(), byFlags);
    auto same = [](const CSubstitution& a, const CSubstitution& b) {
        return a.source == b.source && a.target == b.target && a.flags == b.flags;
    };
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), same), m_entries.end());
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CSubstitution& a, const CSubstitution& b) {
                         if (a.source != b.source) return a.source < b.source;
                         if (a.target != b.target) return a.target < b.target;
                         if (a.cost != b.cost) return a.cost > b.cost;
                         return a.flags < b.flags;
                     });

    // The index stops after the largest source, and is filled a run of sources at a time: one
    // position for every id would cost the start-up more (in pages and in time) than the few
    // thousand entries themselves.
    const int indexed = m_entries.empty() ? 0 : m_entries.back().source + 1;
    if (!m_entries.empty() && (m_entries.front().source < 0 || indexed > IndexSize))
        MRW_INTERNAL_ERROR();  // a source outside the index
    auto index = std::make_unique_for_overwrite<uint32_t[]>(indexed + 1);
    uint32_t* first = index.get();
    int next = 0;  // the first id whose position is not yet written
    for (size_t p = 0; p < m_entries.size();) {
        const int source = m_entries[p].source;
        std::fill(first + next, first + source + 1, static_cast<uint32_t>(p));
        next = source + 1;
        while (p < m_entries.size() && m_entries[p].source == source) ++p;
    }
    first[indexed] = static_cast<uint32_t>(m_entries.size());
    m_indexed = indexed;
    m_index = std::move(index);
    m_open = false;
}

std::span<const CSubstitution> CSubstitutionTable::Range(int source) const {
    if (!m_index) MRW_INTERNAL_ERROR();
    if (source < 0 || source >= m_indexed) return {};
    return std::span<const CSubstitution>(m_entries).subspan(m_index[source],
                                                             m_index[source + 1] - m_index[source]);
}

bool CSubstitutionTable::CanSubstitute(int source, int target) const {
    for (const CSubstitution& s : Range(source))
        if (s.target == target) return true;
    return false;
}

void CSubstitutionTable::AddSourcesOfTargets(CGraphemeSet& set, uint32_t mask) const {
    if (m_open) MRW_INTERNAL_ERROR();
    for (const CSubstitution& s : m_entries)
        if ((s.flags & mask) == mask && set.Has(s.target)) set.Add(s.source);
}
