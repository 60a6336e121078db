// The pattern body shared by the contour and omnifont pattern bases: feature records sorted by
// grapheme, an index from every grapheme code to its first record, the grid set of the covered
// graphemes and the distance-to-weight curve.
//
// Stored form (little-endian), as the readers of both bases take it from their archive:
//   0      4     n, the record count (not negative; n records must fit in the bytes left)
//   4      78·n  the records (CPatternRecord): key = grapheme code, 0..131071 and defined,
//                sorted by key (equal keys adjacent); 74 coded positions
//   4+78n  4     m, the point count of the curve (2..64)
//   8+78n  8·m   m pairs of int32 (distance, weight): distances strictly increasing from 0,
//                weights 0..55 and never rising (IsValidPointTable(0, 2147483647))
// A body that breaks any of these is ERR_BAD_ARCHIVE with the archive's name.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeRunIndex.h"
#include "lumen/VidOvide/features/DistanceKernel.h"
#include "lumen/VidOvide/features/FloatVector.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace Mrw {
class CArchive;
}

// Registers a user of the grapheme-set page pool for as long as it lives.
struct CGridSetPoolUser {
    CGridSetPoolUser() { CGraphemeSet::InitAllocator(); }
    CGridSetPoolUser(const CGridSetPoolUser&) : CGridSetPoolUser() {}
    CGridSetPoolUser& operator=(const CGridSetPoolUser&) { return *this; }
    ~CGridSetPoolUser() { CGraphemeSet::ReleaseAllocator(); }
};

// Whether points form a curve that a pattern body may carry: at least 2 pairs; with
// first < second every value in [first, second], weights at most 55 and never rising; else
// every value in [second, first], weights at most 55 and never falling. Distances must also
// increase strictly, so that the curve is a function.
bool IsValidPointTable(const std::vector<CApproximationPoint>& points, int32_t first, int32_t second);

// One (grapheme, distance) answer of a nearest-patterns search.
struct CPatternMatch {
    int32_t grapheme;
    int32_t distance;
};

class CCommonPatternSet {
public:
    static constexpr int kMaxDistance = 500;
    static constexpr int kMaxPoints = 64;

    // Empty: no records, an unbuilt grid set, the curve given.
    explicit CCommonPatternSet(std::vector<CApproximationPoint> curve);

    // Reads a stored body; keeps the records of graphemes that grid admits (all when null).
    // Builds the index and the grid set. Bad data: ERR_BAD_ARCHIVE; the set is unchanged then.
    void Read(Mrw::CArchive& archive, const CGridSet* grid);
    // Writes the body as Read reads it.
    void Write(Mrw::CArchive& archive) const;
    // Replaces the records (sorted here by grapheme, stably) and rebuilds index and grid set.
    // A record of an undefined grapheme is an internal error.
    void SetRecords(std::vector<CPatternRecord> records);
    // A copy holding the records that grid admits; the curve must be valid (internal error).
    CCommonPatternSet CopyForGridSet(const CGridSet& grid) const;

    const std::vector<CPatternRecord>& Records() const noexcept { return m_records; }
    const std::vector<CApproximationPoint>& Curve() const noexcept { return m_curve; }
    // The covered graphemes; a set never built (no body read) is an internal error.
    const CGridSet& GetGridSet() const;
    // The curve's weight of a distance.
    int32_t WeightOf(int32_t distance) const;

    // The smallest distance from query to the grapheme's records, capped at kMaxDistance;
    // kMaxDistance when it has none. Graphemes outside 0..131071 have none.
    int32_t ItemDistance(const CFeatureQuery& query, int32_t grapheme) const;
    // Up to 16 nearest (grapheme, distance) over all records, nearest first, in the order the
    // search leaves them (equal distances in record order).
    std::vector<CPatternMatch> FindNearest(const CFeatureQuery& query) const;

private:
    void BuildIndex();

    std::vector<CPatternRecord> m_records;
    CGraphemeRunIndex m_index;  // built with the records; slot g: first record of g
    CGridSetPoolUser m_poolUser;
    CGridSet m_grid;
    std::vector<CApproximationPoint> m_curve;
};
