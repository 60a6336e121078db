// The cut rows of an accented character image: the rows where a part above the letter (an
// upper accent) or below it (a lower accent) can be split off. Found from the empty rows of the
// image, with the metric image's cut candidates where the image has none, and thinned to a
// few rows so that few base parts are recognized.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

class CMetricImage;

// One row of the image: right margin (width minus the end of the last run), left margin
// (start of the first run), run count after a three-row median filter (missing neighbours
// count 0) and black pixels. An empty row has both margins equal to the width, both counts 0.
struct CAccentRowRecord {
    int32_t rightMargin = 0;
    int32_t leftMargin = 0;
    int32_t runCount = 0;
    int32_t blackCount = 0;
    bool IsEmpty() const { return blackCount == 0; }
};

std::vector<CAccentRowRecord> BuildAccentRowProfile(const CRLEImage& image);

// Cut rows of one side. Entry 0 means no cut (0 for the upper list, the image height for the
// lower one); best indexes the row preferred for a cut.
struct CAccentCutList {
    std::vector<int32_t> rows;
    int best = 0;
    int Size() const { return int(rows.size()); }
    int Last() const { return rows.back(); }
};

// Keeps entry 0 and the best entry and brings the list to at most 4 entries.
void ThinAccentCuts(CAccentCutList& list);

// What the search reads of the character beside its row profile.
struct CAccentCutSetting {
    int32_t baseLine = 0;      // counted from the image top
    int32_t letterHeight = 0;
    int32_t frameTop = 0;      // frame rectangle, frame coordinates
    int32_t frameBottom = 0;
    int32_t frameHeight = 0;
    bool weak = false;         // a weak whole-image reading: wider upper region, no removals
    bool stacked = false;      // stacked-accent mode: the lowest upper cut is preferred
};

struct CAccentCuts {
    CAccentCutList upper;  // ascending
    CAccentCutList lower;  // descending
    bool upperFromMetric = false;
    bool lowerFromMetric = false;
};

// The cut rows of metric's image with the profile of its rows. The metric image is asked for
// its cut candidates only when a side has no empty-row cut (it is given the frame height then).
// Internal error when an upper cut does not lie above every lower cut.
CAccentCuts FindAccentCuts(const std::vector<CAccentRowRecord>& profile, const CAccentCutSetting& setting,
                           CMetricImage& metric);
