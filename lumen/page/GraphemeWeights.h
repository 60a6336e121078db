// How a measured letter weight of a grapheme is graded: a built-in table (the data file
// data/graphemeweights/weights.txt, compiled in at build time) looked up by grapheme, variant
// and measure, where a record of variant -1 answers for every variant.
#pragma once

#include <cstdint>
#include <optional>

namespace Lumen {

struct CGraphemeWeightRecord {
    int32_t Grapheme;
    int32_t Variant;  // -1: any variant
    int32_t Measure;  // 1 or 2
    int32_t Spare;    // 0
    int32_t Class;    // 0 not graded, 1 full positive grade, 2 by the thresholds
    int32_t Low, Middle, High;
};

struct CGraphemeWeightClass {
    int32_t Class;
    int32_t Low, Middle, High;
    friend bool operator==(const CGraphemeWeightClass&, const CGraphemeWeightClass&) = default;
};

// The records, sorted by (Measure, Spare, Grapheme, Variant) at build time.
extern const CGraphemeWeightRecord kGraphemeWeightRecords[];
extern const int kGraphemeWeightRecordCount;

// Whether records (sorted as above) form a valid table: every grapheme defined with a
// variant of -1 or more, and no two neighbours of one measure, spare and grapheme with equal
// variants or -1 in either.
bool IsValidGraphemeWeightTable(const CGraphemeWeightRecord* records, int count);

// The value part of the record of (grapheme, variant, measure, spare), else of the grapheme's
// record for any variant, else none. The table is checked on first use (thread-safe); a table
// that fails is an internal error.
std::optional<CGraphemeWeightClass> FindGraphemeWeightClass(int32_t grapheme, int32_t variant, int32_t measure,
                                                            int32_t spare = 0);
// The same over any sorted table.
std::optional<CGraphemeWeightClass> FindGraphemeWeightClass(const CGraphemeWeightRecord* records, int count,
                                                            int32_t grapheme, int32_t variant, int32_t measure,
                                                            int32_t spare);

// The grade of a measured value x: 0 without a record or for class 0, +100 for class 1; for
// class 2, -100 at or above High, +100 at or below Low, and linear between (truncated) through
// 0 at Middle.
int GradeLetterWeight(const std::optional<CGraphemeWeightClass>& entry, int x);

}  // namespace Lumen
