// Comparing one candidate image with many cache patterns.
//
// A pattern keeps per row the prefix sums of its votes, so the votes under a run of the
// candidate cost one subtraction. The compare code holds the candidate's normalized run-length
// image and sums, for a position in a pattern map, the votes under all its black runs. On top
// of it: the size precheck, the size distance and the match search for the best offset of the
// candidate inside the pattern's margins.
//
// The sum is computed by a plain loop over the run words; "CacheUseCompiledCode" is read when
// a compare code is built but chooses nothing, since no code is generated at run time. Compare
// codes are independent values: any number may be alive at once, on any thread.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEImage.h"

class CCachePattern;
class CMetricImage;

struct CCacheCompareCode {
    CRLEImage image;  // normalized: at most 40 rows and 80 columns
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t sourceBaseLine = 0;
    int32_t xScale = 0;  // 16.16
    int32_t yScale = 0;  // 16.16

    // Sum over the image's rows r and runs [s, e) of P[r][e] - P[r][s], where P[r] is the map
    // row r strides below p and indices count from p. The caller keeps every index inside the
    // map (SizePrecheck and the match search do).
    int32_t Compare(const int16_t* p, int stride) const;
};

// The compare code of a candidate. A candidate without an image is an internal error.
CCacheCompareCode BuildCompareCode(const CMetricImage& candidate);
// Whether the normalized image fits the pattern's map and the source sizes and base lines are
// within a fifth (at least 4 pixels) of each other.
bool SizePrecheck(const CCacheCompareCode& code, const CCachePattern& pattern);
// dx^2 + dy^2 of the scaled differences of the source sizes.
int32_t SizeDistance(const CCacheCompareCode& code, const CCachePattern& pattern);
// The distance at the best offset a hill climb finds from the centered position, and that
// offset: x in map columns, y in map rows counted from the end of the top margin. 0 for a
// candidate black exactly where the pattern votes positive, 2000 for its negative, plus the
// square of the scaled base line difference. An image that does not fit the map gives
// kNoCacheMatch and offset (0, 0).
int32_t MatchDistance(const CCacheCompareCode& code, const CCachePattern& pattern, int& x, int& y);

constexpr int32_t kNoCacheMatch = 0x3FFFFFFF;
