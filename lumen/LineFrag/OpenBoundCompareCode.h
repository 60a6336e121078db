// Comparing a candidate whose right bound is open with cache patterns.
//
// A candidate cut to the right of a splitter's cut may run into the next character. Its votes
// are summed like those of a closed candidate (CacheCompareCode.h), but every run is first
// clipped at a column limit, the glyph's right edge, so that whatever lies beyond the glyph
// does not count; the rows that take part are chosen per call, one placement at a time.
//
// The sums are computed by a plain loop over the run words; "CacheUseOpenBoundCompiledCode" is
// read when a code is built but chooses nothing, since no code is generated at run time. Codes
// are independent values: any number may be alive at once, on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

class CCachePattern;
class CMetricImage;

struct COpenBoundCompareCode {
    CRLEImage image;  // the candidate's own image, not normalized
    int32_t baseLine = 0;
    int32_t xScale = 0;       // 16.16
    int32_t columnBound = 0;  // 127 for an image at most 127 columns wide, else unbounded
    // Index into the run words where row r starts; one more entry ends the last row.
    std::vector<uint32_t> rowEntries;

    // Sum over candidate rows [firstRow, endRow) and their runs [s, e) of
    // P[min(e, limit)] - P[min(s, limit)], where P is the map row (endRow - firstRow) strides
    // below p for the last row. The caller keeps every index inside the map.
    int32_t Compare(int firstRow, int endRow, const int16_t* p, int stride, int limit) const;
};

// The open-bound code of a candidate. A candidate without an image is an internal error.
COpenBoundCompareCode BuildOpenBoundCode(const CMetricImage& candidate);

// The distance of the candidate placed at its best offset in a full-size pattern, with its
// right side clipped at the glyph's right edge, and that offset: x the map column of the
// candidate's left edge, y its top row relative to the glyph's top. A pattern without a map
// gives kNoCacheMatch and offset (0, 0).
int32_t OpenBoundMatchDistance(const COpenBoundCompareCode& code, const CCachePattern& pattern,
                               int& x, int& y);
