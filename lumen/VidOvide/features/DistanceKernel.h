// The feature distance kernel: a query of 73 or 74 feature values against stored pattern
// records, by a table of weighted squared differences with an early exit, for the nearest
// record or the 16 nearest ones. Shared by the contour patterns and the omnifont classifier.
#pragma once

#include <cstddef>
#include <cstdint>

// Stored pattern record, 78 bytes in the pattern bases:
//   0 4 key (the low half names the character class)
//   4 74 coded positions: bits 7..3 the pattern value v (0..31), bits 2..0 the weight class
//        w (0..7); a record of 73 positions keeps its last byte spare.
struct __attribute__((packed)) CPatternRecord {
    uint32_t Key;
    uint8_t Coded[74];
};
static_assert(sizeof(CPatternRecord) == 78);

inline uint8_t CodePatternValue(int value, int weightClass) { return uint8_t((value << 3) | weightClass); }

// Row r (0..63), column w: floor((r - 32)^2 * c[w]) with c = 0, 1/16, 1/10, 5/32, 1/4, 2/5,
// 5/8, 1.
const int32_t (&FeatureDistanceTable())[64][8];

// One entry of the best list.
struct CBestPattern {
    uint32_t Key;
    int32_t Distance;
};
inline constexpr int BestPatternCount = 16;

// A query prepared once per search: the table row of each position. Values must lie in
// 0..32 (internal error otherwise); length is 73 or 74.
class CFeatureQuery {
public:
    CFeatureQuery(const uint8_t* values, int length);
    // For records whose positions were rearranged by order (position i of such a record is
    // position order[i] of the stored one, CFeatureOrder): the same distances.
    CFeatureQuery(const uint8_t* values, int length, const uint8_t* order);
    int Length() const { return m_length; }
    // The distance of the record, or some value >= limit once the sum reaches the limit.
    int32_t Distance(const CPatternRecord& record, int32_t limit) const;

    // The prepared table row of each position.
    const int32_t* const* Rows() const { return m_rows; }

private:
    const int32_t* m_rows[74];
    int m_length;
};

// An order of the positions for scanning records: the search stops a record once its sum
// reaches the limit, and as every term is non-negative the outcome does not depend on the
// order of the terms, so positions that usually weigh most go first and most records are
// left after fewer of them. The order is worked out from the records themselves (each
// position's mean term between a record's value and the others' codes).
class CFeatureOrder {
public:
    CFeatureOrder();  // the stored order
    CFeatureOrder(const CPatternRecord* records, size_t count, int length);
    const uint8_t* Positions() const { return m_positions; }
    // record with its first length positions in this order; a spare last byte stays.
    CPatternRecord Rearranged(const CPatternRecord& record) const;

private:
    uint8_t m_positions[74];
    int m_length = 74;
};

// The first of the nearest records whose distance is below limit, or null; limit becomes that
// distance (unchanged when none). count 0 reads nothing.
const CPatternRecord* FindNearestPattern(const CFeatureQuery& query, const CPatternRecord* records,
                                         int count, int32_t& limit);

// Merges every record whose distance is below the last entry's into the best list (sorted by
// increasing distance, equal distances in record order); the caller sets every distance to
// its limit first.
void FindNearestPatterns(const CFeatureQuery& query, const CPatternRecord* records, int count,
                         CBestPattern (&best)[BestPatternCount]);
inline void FindBestPatterns(const CFeatureQuery& query, const CPatternRecord* records, int count,
                             CBestPattern (&best)[BestPatternCount]) {
    FindNearestPatterns(query, records, count, best);
}
