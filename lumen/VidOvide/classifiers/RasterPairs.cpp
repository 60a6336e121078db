/*
 * Keeps difference records for pairs of pattern identifiers and scores two recognition variants
 * with them. The records lie back to back in one byte buffer, sorted entries mark where the
 * records of a first identifier start, and an index by grapheme narrows the search. Whatever
 * changes the entries has to be followed by BuildIndex before Find is used. RasterDifference puts
 * the two variants in stored order, and PairMeasure finds their record and evaluates it on the
 * caller's cells.
 */
#include "lumen/VidOvide/classifiers/RasterPairs.h"

#include "lumen/VidOvide/classifiers/RasterCompare.h"

#include <algorithm>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"

namespace {

// A record's head is the second identifier (grapheme at 0, number at 2), bias at 4, scale at 6,
// coefficient at 8, kind at 10 and term count at 11. Two bytes a term follow, so two terms make 16
// bytes.
constexpr size_t kRecordHead = 12;
constexpr int kIndexSize = GraphemeIdsCount + 1;


// Low byte first, as RasterInt16 reads it: -1 becomes FF FF and reads back as -1.
void PutInt16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Whether the record at p (within end) is whole and sound for an entry of first identifier
// first and a raster of cells pixels; its size is added to the offset.
bool CheckRecord(const uint8_t* p, size_t left, const CPatternId& first, int cells, size_t& size) {
    // Has to precede the field reads below, which touch all 12 bytes of the head.
    if (left < kRecordHead) return false;
    const CPatternId second(RasterInt16(p), RasterInt16(p + 2));
    const int scale = RasterInt16(p + 6);
    const int kind = p[10];
    const size_t terms = p[11];
    size = kRecordHead + 2 * terms;
    // PairMeasure divides by the scale, so zero and negative values are refused here.
    if (size > left || scale <= 0) return false;
    // Kind 3 and a second number of -1 must occur together or not at all.
    if (kind > 3 || (kind == 3) != (second.number == -1)) return false;
    if (first.IsEmpty() || !IsValidPatternIdPair(first, second)) return false;
    // PairMeasure uses this byte as an index into the cells without testing it again.
    for (size_t t = 0; t < terms; ++t)
        if (p[kRecordHead + 2 * t] >= cells) return false;
    return true;
}

}  // namespace

CRasterDiffPatterns::CRasterDiffPatterns() { BuildIndex(); }

// Everything is read into a local table that replaces this one only at the end, so leaving early
// by an exception keeps this object empty.
void CRasterDiffPatterns::Read(Mrw::CArchive& archive, const CPatternList* filter, int cells) {
    MRW_ASSERT(IsEmpty());
    CRasterDiffPatterns table;
    const int32_t bytes = archive.ReadInt<int32_t>();
    archive.Check(bytes >= 0);
    archive.CheckCount(uint64_t(bytes), 1);
    table.m_records.resize(size_t(bytes));
    archive.Read(table.m_records.data(), table.m_records.size());
    const int32_t entries = archive.ReadInt<int32_t>();
    archive.Check(entries >= 0);
    // An entry takes 8 bytes: two int16 fields and a uint32 offset.
    archive.CheckCount(uint64_t(entries), 8);
    table.m_entries.resize(size_t(entries));
    for (CEntry& e : table.m_entries) {
        e.grapheme = archive.ReadInt<int16_t>();
        e.number = archive.ReadInt<int16_t>();
        e.offset = archive.ReadInt<uint32_t>();
    }
    // Sorted entries with offsets that never fall, each range filled exactly by sound records.
    for (size_t e = 0; e < table.m_entries.size(); ++e) {
        const CEntry& entry = table.m_entries[e];
        const CPatternId first(entry.grapheme, entry.number);
        archive.Check(!first.IsEmpty() && IsValidPatternId(first));
        // Only the graphemes need to be in order, for the index; Find scans the numbers within a
        // grapheme one by one.
        if (e > 0) archive.Check(table.m_entries[e - 1].grapheme <= entry.grapheme);
        const uint32_t end = table.EntryEnd(e);
        archive.Check(entry.offset <= end && end <= table.m_records.size());
        if (e == 0) archive.Check(entry.offset == 0);
        // An accepted record is at least 12 bytes and at most what is left, so the walk advances
        // each time and stops exactly at end.
        for (size_t at = entry.offset, size = 0; at < end; at += size)
            archive.Check(CheckRecord(table.m_records.data() + at, end - at, first, cells, size));
    }
    // Without entries the loop above looks at nothing, so leftover record bytes are refused here.
    archive.Check(!table.m_entries.empty() || table.m_records.empty());
    // Filter steps by the stored term counts without checking them, so it must come after the
    // validation.
    if (filter) table.Filter(*filter);
    table.BuildIndex();
    *this = std::move(table);
}

void CRasterDiffPatterns::Write(Mrw::CArchive& archive) const {
    archive.WriteInt<int32_t>(int32_t(m_records.size()));
    archive.Write(m_records.data(), m_records.size());
    archive.WriteInt<int32_t>(int32_t(m_entries.size()));
    for (const CEntry& e : m_entries) {
        archive.WriteInt<int16_t>(e.grapheme);
        archive.WriteInt<int16_t>(e.number);
        archive.WriteInt<uint32_t>(e.offset);
    }
}

// Without a filter the entries are unchanged and the copied index still fits them.
CRasterDiffPatterns CRasterDiffPatterns::CopyThrough(const CPatternList* filter) const {
    CRasterDiffPatterns copy(*this);
    if (filter) {
        copy.Filter(*filter);
        copy.BuildIndex();
    }
    return copy;
}

CRasterDiffPatterns CRasterDiffPatterns::Build(std::vector<std::pair<CPatternId, CRasterPairRecord>> pairs) {
    // The stable sort brings equal first identifiers together, as the grouping below needs, and
    // keeps their records in the caller's order. If a pair occurs twice, Find returns the earlier
    // one.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
        return x.first.grapheme != y.first.grapheme ? x.first.grapheme < y.first.grapheme
                                                    : x.first.number < y.first.number;
    });
    CRasterDiffPatterns table;
    for (const auto& [first, record] : pairs) {
        // The term count is stored in one byte, hence the limit of 255.
        MRW_ASSERT(!first.IsEmpty() && IsValidPatternIdPair(first, record.second) && record.terms.size() <= 255);
        if (table.m_entries.empty() || table.m_entries.back().grapheme != first.grapheme ||
            table.m_entries.back().number != first.number)
            table.m_entries.push_back({int16_t(first.grapheme), int16_t(first.number), uint32_t(table.m_records.size())});
        std::vector<uint8_t>& out = table.m_records;
        PutInt16(out, record.second.grapheme);
        PutInt16(out, record.second.number);
        PutInt16(out, record.bias);
        PutInt16(out, record.scale);
        PutInt16(out, record.coefficient);
        out.push_back(record.kind);
        out.push_back(uint8_t(record.terms.size()));
        for (auto [pixel, mask] : record.terms) {
            out.push_back(pixel);
            out.push_back(uint8_t(mask));
        }
    }
    table.BuildIndex();
    return table;
}

// Copies the records whose two identifiers both pass into new buffers, with offsets counted
// afresh. The index is stale afterwards, and the caller rebuilds it.
void CRasterDiffPatterns::Filter(const CPatternList& filter) {
    std::vector<uint8_t> records;
    std::vector<CEntry> entries;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        const CEntry& entry = m_entries[e];
        const uint32_t end = EntryEnd(e);
        MRW_ASSERT(entry.offset <= end && end <= m_records.size());
        if (!filter.IncludesRecord(entry.grapheme, entry.number)) continue;
        const uint32_t start = uint32_t(records.size());
        for (size_t at = entry.offset; at < end;) {
            const uint8_t* p = m_records.data() + at;
            const size_t size = kRecordHead + 2 * size_t(p[11]);
            if (filter.IncludesRecord(RasterInt16(p), RasterInt16(p + 2))) records.insert(records.end(), p, p + size);
            at += size;
        }
        // An entry that lost all its records is dropped too.
        if (records.size() > start) entries.push_back({entry.grapheme, entry.number, start});
    }
    m_records = std::move(records);
    m_entries = std::move(entries);
}

void CRasterDiffPatterns::BuildIndex() {
    m_index = CGraphemeRunIndex::FromLowerBounds(m_entries.size(), kIndexSize,
                                                 [&](size_t e) { return int64_t(m_entries[e].grapheme); });
}

// Returns a pointer into m_records, which holds only while the table is unchanged, or null when
// the pair has no record. The order of the identifiers matters: a swapped pair is not tried.
const uint8_t* CRasterDiffPatterns::Find(int firstGrapheme, int firstNumber, int secondGrapheme,
                                         int secondNumber) const {
    if (firstGrapheme < 0 || firstGrapheme >= kIndexSize - 1) return nullptr;
    for (int e = m_index.First(firstGrapheme), last = m_index.End(firstGrapheme); e < last; ++e) {
        const CEntry& entry = m_entries[size_t(e)];
        if (entry.number != firstNumber) continue;
        const uint32_t end = EntryEnd(size_t(e));
        for (size_t at = entry.offset; at < end; at += kRecordHead + 2 * size_t(m_records[at + 11])) {
            const uint8_t* p = m_records.data() + at;
            if (RasterInt16(p) == secondGrapheme && RasterInt16(p + 2) == secondNumber) return p;
        }
        return nullptr;
    }
    return nullptr;
}

// Gives the signed difference of the two r[1] values relative to the smaller one, in 256ths. For
// 150 and 100: 50 * 2048 / 100 = 1024, / 8 = 128; swapped, -128. The limit of 2048 is reached when
// the difference is eight times the smaller value, and a divisor of at least 1 covers zero.
int32_t RasterRelation(const CRecVariant& a, const CRecVariant& b) {
    if (!(a.flags & RVF_REstimate) || !(b.flags & RVF_REstimate)) return 0;
    const int32_t da = a.r[1], db = b.r[1];
    if (da == db) return 0;
    if (da > db) return std::min<int32_t>(2048, ((da - db) * 2048 / std::max<int32_t>(db, 1)) / 8);
    return -std::min<int32_t>(2048, ((db - da) * 2048 / std::max<int32_t>(da, 1)) / 8);
}

namespace {

int32_t PairMeasure(const CRasterDiffPatterns& pairs, const CRecVariant& f, const CRecVariant& s, const int8_t* cells) {
    const uint8_t* record = pairs.Find(f.grapheme, f.r[2], s.grapheme, s.r[2]);
    if (record == nullptr) return kNoRasterDifference;
    const int kind = record[10];
    // Records of the other kinds are stored and found, but give no measure here.
    if (kind != 0 && kind != 1) return kNoRasterDifference;
    const int32_t scale = RasterInt16(record + 6);
    MRW_ASSERT(scale > 0);
    int32_t sum = RasterInt16(record + 4);
    // Each term adds a cell masked bit by bit, with the mask sign-extended: -1 keeps the whole
    // cell, while 3 keeps its two lowest bits, so a cell of 5 adds 1.
    for (int t = 0; t < record[11]; ++t)
        sum += int32_t(cells[record[kRecordHead + 2 * t]]) & int32_t(int8_t(record[kRecordHead + 2 * t + 1]));
    const int32_t relation = RasterRelation(f, s);
    // With relation 128, coefficient 2, sum 5 and scale 4: (256 + 1280) * 8 / 4 = 3072.
    return ((relation * RasterInt16(record + 8) + sum * 256) * 8) / scale;
}

}  // namespace

int32_t RasterDifference(const CRasterDiffPatterns& pairs, const CRecVariant& a, const CRecVariant& b,
                         const int8_t* cells) {
    if (!(a.flags & RVF_REstimate) || !(b.flags & RVF_REstimate)) return kNoRasterDifference;
    // When both r[1] values exceed 400, a measure is made only if both weights are below 30.
    if (a.r[1] > 400 && b.r[1] > 400 && !(a.weight < 30 && b.weight < 30)) return kNoRasterDifference;
    if (a.grapheme < b.grapheme) return PairMeasure(pairs, a, b, cells);
    const int32_t m = PairMeasure(pairs, b, a, cells);
    // The marker for no difference is passed on as it is; negated, callers could not recognize it.
    // Real measures change sign because the variants were swapped.
    return m == kNoRasterDifference ? m : -m;
}
