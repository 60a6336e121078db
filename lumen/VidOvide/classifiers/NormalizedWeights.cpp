#include "lumen/VidOvide/classifiers/NormalizedWeights.h"

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"

namespace {

void ReadEntry(Mrw::CArchive& archive, CNormalizedWeights& entry) {
    const uint8_t flag = archive.ReadInt<uint8_t>();
    archive.Check(flag <= 1);
    entry.noWeights = flag == 1;
    entry.thresholds.fill(0);
    if (!entry.noWeights)
        for (uint16_t& t : entry.thresholds) t = archive.ReadInt<uint16_t>();
}

void WriteEntry(Mrw::CArchive& archive, const CNormalizedWeights& entry) {
    archive.WriteInt<uint8_t>(entry.noWeights ? 1 : 0);
    if (!entry.noWeights)
        for (uint16_t t : entry.thresholds) archive.WriteInt<uint16_t>(t);
}

}  // namespace

int CNormalizedWeights::Apply(int v) const {
    MRW_ASSERT(!noWeights);
    int previous = 0;
    for (int k = 0; k < 20; ++k) {
        const int t = thresholds[size_t(k)];
        if (t > v) return 5 * k + 5 * (v - previous) / (t - previous);
        previous = t;
    }
    return 100;
}

CNormalizedWeightsTable::CNormalizedWeightsTable(const CNormalizedWeightsTable& other) : m_default(other.m_default) {
    for (int p = 0; p < kPages; ++p)
        if (other.m_pages[size_t(p)]) m_pages[size_t(p)] = std::make_unique<CPage>(*other.m_pages[size_t(p)]);
}

CNormalizedWeightsTable& CNormalizedWeightsTable::operator=(const CNormalizedWeightsTable& other) {
    if (this != &other) {
        CNormalizedWeightsTable copy(other);
        m_default = copy.m_default;
        m_pages.swap(copy.m_pages);
    }
    return *this;
}

void CNormalizedWeightsTable::Read(Mrw::CArchive& archive) {
    CNormalizedWeightsTable table;
    ReadEntry(archive, table.m_default);
    archive.Check(archive.ReadInt<int32_t>() == kSize);
    const int32_t words = archive.ReadInt<int32_t>();
    archive.Check(words >= 0 && words <= kPages / 32);
    uint32_t pageBits[kPages / 32] = {};
    for (int32_t w = 0; w < words; ++w) pageBits[w] = archive.ReadInt<uint32_t>();
    for (int p = 0; p < kPages; ++p) {
        if (!((pageBits[p / 32] >> (p % 32)) & 1)) continue;
        CPage& page = table.MakePage(p);
        archive.Read(page.present.data(), page.present.size());
        for (int s = 0; s < kPageSlots; ++s)
            if (page.Has(s)) ReadEntry(archive, page.entries[size_t(s)]);
    }
    *this = std::move(table);
}

void CNormalizedWeightsTable::Write(Mrw::CArchive& archive) const {
    WriteEntry(archive, m_default);
    archive.WriteInt<int32_t>(kSize);
    uint32_t pageBits[kPages / 32] = {};
    for (int p = 0; p < kPages; ++p)
        if (m_pages[size_t(p)]) pageBits[p / 32] |= 1u << (p % 32);
    int words = kPages / 32;
    while (words > 0 && pageBits[words - 1] == 0) --words;
    archive.WriteInt<int32_t>(words);
    for (int w = 0; w < words; ++w) archive.WriteInt<uint32_t>(pageBits[w]);
    for (int p = 0; p < kPages; ++p) {
        const CPage* page = m_pages[size_t(p)].get();
        if (!page) continue;
        archive.Write(page->present.data(), page->present.size());
        for (int s = 0; s < kPageSlots; ++s)
            if (page->Has(s)) WriteEntry(archive, page->entries[size_t(s)]);
    }
}

const CNormalizedWeights& CNormalizedWeightsTable::Get(int code) const noexcept {
    if (!Has(code)) return m_default;
    return m_pages[size_t(code / kPageSlots)]->entries[size_t(code % kPageSlots)];
}

bool CNormalizedWeightsTable::Has(int code) const noexcept {
    if (code < 0 || code >= kSize) return false;
    const CPage* page = m_pages[size_t(code / kPageSlots)].get();
    return page != nullptr && page->Has(code % kPageSlots);
}

void CNormalizedWeightsTable::Set(int code, const CNormalizedWeights& entry) {
    MRW_ASSERT(code >= 0 && code < kSize);
    CPage& page = MakePage(code / kPageSlots);
    const int slot = code % kPageSlots;
    page.entries[size_t(slot)] = entry;
    page.present[size_t(slot) / 8] |= uint8_t(1u << (slot % 8));
}

CNormalizedWeightsTable::CPage& CNormalizedWeightsTable::MakePage(int p) {
    std::unique_ptr<CPage>& page = m_pages[size_t(p)];
    if (!page) page = std::make_unique<CPage>();
    return *page;
}

CNormalizedWeightsTable CNormalizedWeightsTable::CopyForGridSet(const CGridSet& grid) const {
    if (grid.IsUnrestricted()) return *this;
    CNormalizedWeightsTable copy;
    copy.m_default = m_default;
    ForEachDefinedGrapheme(0, kSize - 1, [&](int code) {
        if (grid.Admits(code)) copy.Set(code, Get(code));
    });
    return copy;
}
