/*
 * Turns raw classifier distances into normalized ones through records of twenty thresholds, keeps
 * such records in a paged table that can be stored, and averages up to three classifiers into one
 * weight. Read takes fields in the order Write lays them down and refuses records that do not
 * rise, so that a lookup can divide by the step width. CalculateNormalizedWeights looks distances
 * up in its sources' tables, puts them through the curves and changes the caller's record only at
 * the end.
 */
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"

#include <algorithm>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/EngineConstants.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"

namespace {

// Takes 1 byte for an absent entry and 41 for a present one. The thresholds are zeroed first, so
// that two absent entries read here compare equal.
void ReadEntry(Mrw::CArchive& archive, CNormalizedWeights& entry) {
    const uint8_t flag = archive.ReadInt<uint8_t>();
    archive.Check(flag <= 1);
    entry.noWeights = flag == 1;
    entry.thresholds.fill(0);
    if (entry.noWeights) return;
    for (int16_t& t : entry.thresholds) t = archive.ReadInt<int16_t>();
    // Checked here, so that no lookup meets a step of zero width.
    archive.Check(entry.HasValidThresholds());
}

void WriteEntry(Mrw::CArchive& archive, const CNormalizedWeights& entry) {
    archive.WriteInt<uint8_t>(entry.noWeights ? 1 : 0);
    if (!entry.noWeights)
        for (int16_t t : entry.thresholds) archive.WriteInt<int16_t>(t);
}

}  // namespace

// With thresholds 10, 20, ..., 200 and d = 55 the search stops at k = 5: hi = 60, lo = 50, 5 * 5 /
// 10 = 2, plus 25 gives 27. A distance equal to a threshold belongs to the next interval, so 20
// gives 10.
int CNormalizedWeights::GetNormalizedDistance(int d) const {
    MRW_ASSERT(!noWeights);
    for (int k = 0; k < 20; ++k) {
        const int hi = thresholds[size_t(k)];
        if (hi <= d) continue;
        const int lo = k == 0 ? 0 : thresholds[size_t(k - 1)];
        // For k above 0 this holds by itself, since lo <= d < hi; it can fail only at k = 0, with
        // d below 0 and a first threshold not above 0. The division needs it.
        MRW_ASSERT(hi > lo);
        return (d - lo) * 5 / (hi - lo) + 5 * k;
    }
    return 100;
}

bool CNormalizedWeights::HasValidThresholds() const noexcept {
    if (noWeights || thresholds[0] <= 0) return false;
    for (size_t k = 1; k < thresholds.size(); ++k)
        if (thresholds[k] <= thresholds[k - 1]) return false;
    return true;
}

CNormalizedWeightsTable::CNormalizedWeightsTable(const CNormalizedWeightsTable& other)
    : m_default(other.m_default) {
    for (int p = 0; p < kPages; ++p)
        if (other.m_pages[size_t(p)]) m_pages[size_t(p)] = std::make_unique<CPage>(*other.m_pages[size_t(p)]);
}

// Copied first and swapped after, so a failed allocation leaves this table as it was; the old
// pages go with copy. The class declares no move operations, so an assignment from std::move comes
// here too and clones the pages.
CNormalizedWeightsTable& CNormalizedWeightsTable::operator=(const CNormalizedWeightsTable& other) {
    if (this != &other) {
        CNormalizedWeightsTable copy(other);
        m_default = copy.m_default;
        m_pages.swap(copy.m_pages);
    }
    return *this;
}

void CNormalizedWeightsTable::Read(Mrw::CArchive& archive) {
    // Filled on the side and assigned last, because a failed check can leave in the middle of
    // reading.
    CNormalizedWeightsTable table;
    ReadEntry(archive, table.m_default);
    // The stored value is the table's size, the number of addressable codes.
    archive.Check(archive.ReadInt<int32_t>() == kSize);
    const int32_t words = archive.ReadInt<int32_t>();
    archive.Check(words >= 0);
    // Checked before the loop, so a huge count is refused against the bytes left instead of being
    // walked through.
    archive.CheckCount(uint64_t(words), 4);
    uint32_t pageBits[kPages / 32] = {};
    for (int32_t w = 0; w < words; ++w) {
        const uint32_t bits = archive.ReadInt<uint32_t>();
        if (w < kPages / 32)
            pageBits[w] = bits;
        else
            archive.Check(bits == 0);  // pages of codes past the table
    }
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
    // Zero words at the end are dropped: with page 40 as the highest, bit 8 of word 1, two words
    // are stored; an empty table stores none.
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

// A present slot is returned even if its entry has no weights; the default stands in only for a
// missing slot. The reference points into the table.
const CNormalizedWeights& CNormalizedWeightsTable::Get(int code) const noexcept {
    if (!Has(code)) return m_default;
    return m_pages[size_t(code / kPageSlots)]->entries[size_t(code % kPageSlots)];
}

bool CNormalizedWeightsTable::Has(int code) const noexcept {
    if (code < 0 || code >= kSize) return false;
    const CPage* page = m_pages[size_t(code / kPageSlots)].get();
    return page != nullptr && page->Has(code % kPageSlots);
}

// Code 300 goes to page 1, slot 44, which is bit 4 of present[5]. Until that bit is set, lookups
// keep giving the default.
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
        // Get gives the default for a code without an entry, so an admitted code ends up present
        // either way, and a later SetDefault on the copy no longer reaches it.
        if (grid.Admits(code)) copy.Set(code, Get(code));
    });
    return copy;
}

// Falls from 350 at 0 through 0 at 90 to negative values; the bounds 0..100 are applied by the
// caller, to the mean.
double RasterWeightCurve(int d) {
    const CEngineNumbers& n = EngineNumbers();
    return 9000.0 / (double(d) + double(n.weightA)) - double(n.weightA1);
}

double OmnifontWeightCurve(int d) {
    const CEngineNumbers& n = EngineNumbers();
    return 10000.0 / (double(d) + double(n.weightB)) - double(n.weightB1);
}

double ContourWeightCurve(int d) {
    const CEngineNumbers& n = EngineNumbers();
    return 20000.0 / (double(d) + double(n.weightC)) - double(n.weightC1);
}

namespace {

// One classifier's normalized distance of the variant, or value unchanged.
void NormalizeOne(const INormalizedDistanceSource* base, bool hasData, int distance, const CMetricImage* image,
                  int grapheme, bool recognizeMissing, int32_t& value) {
    if (base == nullptr) return;
    const CNormalizedWeightsTable& table = base->GetNormalizedWeightsTable();
    // A present slot may hold an absent record (a clone copies the source's absent default):
    // that is no record of its own, not a lookup to fail on.
    if (!table.Has(grapheme) || table.Get(grapheme).noWeights) return;
    if (hasData) {
        value = table.GetNormalizedDistance(grapheme, distance);
    } else if (recognizeMissing) {
        MRW_ASSERT(image != nullptr);
        value = table.GetNormalizedDistance(grapheme, base->ComputeMissingDistance(*image, grapheme));
    }
}

}  // namespace

void CalculateNormalizedWeights(const INormalizedDistanceSource* raster, CNormalizedWeightsRecord& record,
                                const INormalizedDistanceSource* omnifont,
                                const INormalizedDistanceSource* contour, const CMetricImage* image,
                                const CRecVariant& variant, bool recognizeMissing) {
    // Worked on as copies, so that an internal error in a lookup leaves the record untouched.
    int32_t r = record.raster, o = record.omnifont, c = record.contour;
    const uint32_t classifierBits = RVF_CEstimate | RVF_OEstimate | RVF_REstimate | RVF_BigCEstimate;
    if ((variant.flags & classifierBits) == 0 && (variant.flags & RVF_MarkM)) recognizeMissing = true;
    const int g = variant.grapheme;
    // Distances: raster r[1], omnifont o[1] (weight, distance, pattern number), contour C[0]
    // (the contour base keeps its distance first).
    NormalizeOne(raster, variant.flags & RVF_REstimate, variant.r[1], image, g, recognizeMissing, r);
    NormalizeOne(omnifont, variant.flags & RVF_OEstimate, variant.o[1], image, g, recognizeMissing, o);
    NormalizeOne(contour, variant.flags & RVF_BigCEstimate, variant.C[0], image, g, recognizeMissing, c);

    const CEngineNumbers& n = EngineNumbers();
    // A is not a whole number, so no integer value makes a denominator zero; kept as a check.
    MRW_ASSERT(double(r) != -double(n.weightA) && double(o) != -double(n.weightB) &&
               double(c) != -double(n.weightC));
    double sum = 0;
    int count = 0;
    if (r != -1) sum += RasterWeightCurve(r), ++count;
    if (o != -1) sum += OmnifontWeightCurve(o), ++count;
    if (c != -1) sum += ContourWeightCurve(c), ++count;
    if (count > 0) {
        // The curves go in unclamped: raster 0 and omnifont 300 give 350 and 0, mean 175, weight
        // 100, where clamping each first would give 50.
        const double mean = sum / count;
        // Clamped before the conversion, so that no value outside int is converted.
        const int weight = mean >= 100.0 ? 100 : mean <= 0.0 ? 0 : int(mean);
        record.weight = uint16_t(weight);
        // A classifier that did not count keeps -1: 101 would read as off the scale.
        record.raster = r == -1 ? -1 : 100 - r;
        record.omnifont = o == -1 ? -1 : 100 - o;
        record.contour = c == -1 ? -1 : 100 - c;
        return;
    }
    if (variant.flags & RVF_CEstimate) {
        // Doubling meets the fixed 100 at 50: 30 gives 60, 49 gives 98. A negative cache weight
        // gives 0.
        const int cache = variant.c[0];
        record.weight = uint16_t(cache < 50 ? std::max(0, 2 * cache) : 100);
    }
}
