// Raster differential patterns: small linear tests on chosen fragment pixels that tell two
// look-alike patterns apart, keyed by the pair of pattern identifiers, and the difference and
// relation measures of two raster variants.
//
// Stored section (little-endian), inside a raster pattern file:
//   0      4    b, the byte count of the pair records (0 <= b <= bytes left)
//   4      b    the pair records back to back, each 12 + 2n bytes:
//                 0  2  second grapheme, int16      2  2  second pattern number, int16
//                 4  2  bias, int16                 6  2  scale, int16 (> 0)
//                 8  2  distance coefficient, int16 10 1  kind: 0, 1, 2 with a second
//                 11 1  term count n                      number >= 0; 3 with -1
//                 12 2n terms: pixel index (uint8, below R·C), mask (int8)
//   4+b    4    e, the entry count (0 <= e, 8e <= bytes left)
//   8+b    8e   entries, sorted by first grapheme: first grapheme int16, first pattern number
//               int16, offset uint32 of the entry's first record; an entry's records run to
//               the next entry's offset (the last one's to b), offsets never falling
// Every record must fill its range exactly, the first identifier must be valid and the pair
// of identifiers valid (first grapheme below the second); any fault is ERR_BAD_ARCHIVE with
// the archive's name, with or without a filter.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeRunIndex.h"
#include "lumen/VidOvide/classifiers/PatternList.h"

namespace Mrw {
class CArchive;
}
struct CRecVariant;

// One pair record as the data tools give it.
struct CRasterPairRecord {
    CPatternId second;
    int16_t bias = 0;
    int16_t scale = 1;
    int16_t coefficient = 0;
    uint8_t kind = 0;
    std::vector<std::pair<uint8_t, int8_t>> terms;  // (pixel index, mask)
};

// The no-value answer of the difference measure.
inline constexpr int32_t kNoRasterDifference = 0x7FFFFFFF;

class CRasterDiffPatterns {
public:
    CRasterDiffPatterns();

    bool IsEmpty() const noexcept { return m_entries.empty() && m_records.empty(); }
    // Reads the section into an empty table (internal error otherwise), checks it for R·C
    // pixels (cells), then keeps what filter includes (everything when null). On an error the
    // table stays empty.
    void Read(Mrw::CArchive& archive, const CPatternList* filter, int cells);
    void Write(Mrw::CArchive& archive) const;
    // A copy holding what filter includes.
    CRasterDiffPatterns CopyThrough(const CPatternList* filter) const;
    // Lays out pairs given by first identifier (the order of equal first identifiers is
    // kept); the pairs must be valid (internal error otherwise).
    static CRasterDiffPatterns Build(std::vector<std::pair<CPatternId, CRasterPairRecord>> pairs);

    // The record of the pair, or null: the first entry of the first grapheme with the first
    // number, then the first of its records with the second grapheme and number.
    const uint8_t* Find(int firstGrapheme, int firstNumber, int secondGrapheme, int secondNumber) const;
    int EntryCount() const noexcept { return int(m_entries.size()); }
    int ByteCount() const noexcept { return int(m_records.size()); }

private:
    struct CEntry {
        int16_t grapheme;
        int16_t number;
        uint32_t offset;
    };
    void Filter(const CPatternList& filter);
    void BuildIndex();
    uint32_t EntryEnd(size_t e) const {
        return e + 1 < m_entries.size() ? m_entries[e + 1].offset : uint32_t(m_records.size());
    }

    std::vector<uint8_t> m_records;
    std::vector<CEntry> m_entries;
    CGraphemeRunIndex m_index;
};

// 0 unless both have raster data (flag 0x4); else the distances' relative difference in
// -2048..2048: ((da - db)·2048 / max(db, 1)) / 8 capped at 2048, negated the other way round.
int32_t RasterRelation(const CRecVariant& a, const CRecVariant& b);
// The measure of the pair's record over the fragment cells (one signed byte a pixel, -1 for
// black, row after row, R·C of them), or kNoRasterDifference: variants without raster data,
// both distances above 400 unless both weights are below 30, no record, or a record of kind
// 2 or 3. Looked up with the smaller grapheme first and negated when a's is not the smaller.
int32_t RasterDifference(const CRasterDiffPatterns& pairs, const CRecVariant& a, const CRecVariant& b,
                         const int8_t* cells);
