#include "lumen/LineFrag/DiacriticsTable.h"

#include <algorithm>
#include <memory>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

// Part flags an accent record gains.
constexpr int32_t PartAbove = 1;
constexpr int32_t PartBelow = 2;
constexpr int32_t StrokeBase = 4 | 8;
constexpr int32_t DotAbove = 8;

std::unique_ptr<CDiacriticsTable> g_table;

bool Less(const SDiacriticRecord& a, const SDiacriticRecord& b) {
    return a.composite != b.composite ? a.composite < b.composite : a.base < b.base;
}

}  // namespace

CDiacriticsTable::CDiacriticsTable() {
    Build(ModuleConstants().Get<CGraphemePairs>("DiacriticPairs"), GetAccentTable());
}

CDiacriticsTable::CDiacriticsTable(const CGraphemePairs& pairs, const CGridAccentTable& accents) {
    Build(pairs, accents);
}

void CDiacriticsTable::Build(const CGraphemePairs& pairs, const CGridAccentTable& accents) {
    m_records.clear();
    m_index.clear();
    for (const SGraphemePair& pair : pairs) {
        // The composite is stored as a one-member set in the constants.
        const int composite = pair.set.GetFirst();
        if (composite < 0 || pair.set.GetNext(composite) >= 0) MRW_INTERNAL_ERROR();
        m_records.push_back({composite, pair.grapheme, pair.value});
    }
    AddAccentRecords(accents);
    SortAndIndex();
}

void CDiacriticsTable::AddAccentRecords(const CGridAccentTable& accents) {
    // Our accent table also holds some composites of the pair list (such as "i," over "i"); the
    // pair's flags are the finer ones and stand, where two equal records would stop start-up.
    std::vector<SDiacriticRecord> pairs = m_records;
    std::sort(pairs.begin(), pairs.end(), Less);
    auto isPair = [&](const SDiacriticRecord& r) {
        return std::binary_search(pairs.begin(), pairs.end(), r, Less);
    };
    CGraphemeSet strokes;
    strokes.FromString("| I l 1 l1");
    const int stroke = GetGraphemeByName("|");
    const int capitalJ = GetGraphemeByName("J");
    ForEachDefinedGrapheme(0, AccentCodesCount - 1, [&](int code) {
        const CGridAccentTable::CEntry entry = accents[code];
        const int kind = entry.kind;
        if (kind <= 0 || kind > 64) return;
        int32_t flags = kind <= 57 ? PartAbove : PartBelow;
        const bool strokeBase = strokes.Has(entry.base);
        if (strokeBase || entry.base == capitalJ || kind == 8 || kind == 10) flags |= StrokeBase;
        if (kind == 1) flags |= DotAbove;
        const SDiacriticRecord record{code, strokeBase ? stroke : entry.base, flags};
        if (!isPair(record)) m_records.push_back(record);
    });
}

void CDiacriticsTable::SortAndIndex() {
    std::sort(m_records.begin(), m_records.end(), Less);
    for (std::size_t i = 1; i < m_records.size(); ++i)
        if (!Less(m_records[i - 1], m_records[i]))
            Mrw::GenerateInternalError(0, u"diacritic pair given twice",
                                       GetGraphemeName(m_records[i].composite) + u" " +
                                           GetGraphemeName(m_records[i].base),
                                       __FILE__, __LINE__);
    const int size = m_records.empty() ? 1 : m_records.back().composite + 2;
    m_index.assign(size, 0);
    std::size_t r = 0;
    for (int c = 0; c < size - 1; ++c) {
        while (r < m_records.size() && m_records[r].composite < c) ++r;
        m_index[c] = static_cast<int32_t>(r);
    }
    m_index[size - 1] = static_cast<int32_t>(m_records.size());
    if (!m_records.empty() && m_index[size - 2] >= m_index[size - 1]) MRW_INTERNAL_ERROR();
}

std::span<const SDiacriticRecord> CDiacriticsTable::Find(int composite) const noexcept {
    if (composite < 0 || composite + 1 >= IndexSize()) return {};
    return std::span<const SDiacriticRecord>(m_records).subspan(
        m_index[composite], m_index[composite + 1] - m_index[composite]);
}

void CreateDiacriticsTable() {
    if (g_table) MRW_INTERNAL_ERROR();
    g_table = std::make_unique<CDiacriticsTable>();
}

void EnsureDiacriticsTable() {
    if (!g_table) g_table = std::make_unique<CDiacriticsTable>();
}

void DestroyDiacriticsTable() noexcept { g_table.reset(); }

const CDiacriticsTable& GetDiacriticsTable() {
    if (!g_table) MRW_INTERNAL_ERROR();
    return *g_table;
}

}  // namespace Lumen
