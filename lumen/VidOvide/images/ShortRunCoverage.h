// Profiles of the short black runs of a rectangle of a bilevel page, over its rows and over its
// columns, gathered into the texture rectangle calculator's histograms. Texture (dots, dashes,
// hatching) gives many short runs on every row and column; text and rules far fewer.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

// Counts over the positions lower .. upper (both included), in difference form until the
// calculator integrates them (each entry from the second on adding its predecessor).
struct CRunHistogram {
    int32_t lower = 0;
    int32_t upper = -1;
    std::vector<int32_t> values;  // upper - lower + 1 entries, position - lower

    // Zeroed over [lower, upper]; upper >= lower (internal error otherwise).
    void Init(int32_t lowerBound, int32_t upperBound);
};

// Adds weight at c(start - ramp) and c(start) and subtracts it at c(end) and c(end + ramp),
// c clamping a position into [lower, upper]. Once integrated the entries over [start, end)
// hold 2 weight and the ramp of ramp positions on each side weight, anything beyond a bound
// piled on the bound. An uninitialised histogram is an internal error.
void AddToHistogram(CRunHistogram& histogram, int start, int end, int ramp, int weight);

// The calculator's fields this gathering uses, in its order.
struct CShortRunStatistics {
    CRunHistogram columns;
    CRunHistogram rows;
    Mrw::CRect rect;        // page pixels; right and bottom exclusive
    int32_t lengthLimit = 0;  // a run counts when end - start is at most this
};

// A new image of the source's size whose lines hold only the parts of runs inside rect (taken
// within the image); lines outside it are empty. A null source is an internal error.
CRLEImage RestrictImageToRect(const CRLEImage& source, const Mrw::CRect& rect);

// For every row y of [rect.top, rect.bottom): skips the runs starting left of rect.left,
// then counts the runs of at most the length limit until the first run that ends at or beyond
// rect.right, and adds the count over [y, y + 1) with a ramp of 1. Rows outside the image
// count 0. A null image is an internal error.
void CountShortRunsPerRow(const CShortRunStatistics& statistics, CRunHistogram& histogram,
                          const CRLEImage& image, const Mrw::CRect& rect);

// Fills the row histogram from the source restricted to the rectangle, and the column
// histogram from its transposition [FillShortRunCoverage].
void CollectRunStatistics(CShortRunStatistics& statistics, const CRLEImage& source);
