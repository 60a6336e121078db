// The host's page layout: text blocks by recursive cuts along white gaps, then the text lines
// of each block, with the measures the recognizer asks of a host line.
//
// Everything is found from the bounding boxes of the page's connected components: the
// components that are not much smaller than the page's typical letter ("main" components) make
// the lines, and the small ones (dots, accents, punctuation) join the nearest line. The page
// is taken as unskewed, without pictures, frames or tables.
#pragma once

#include <vector>

#include "platform/Marrow/Rect.h"

struct Pix;

// One text line in page coordinates (right and bottom exclusive).
struct SLayoutLine {
    Mrw::CRect box;     // the ink of the line's components
    int base = 0;       // the row below the letters that stand on the base line
    int top = 0;        // the top row of the line's letters
    int upper = 0;      // the band of image rows read for the line: [upper, lower)
    int lower = 0;
    int left = 0;       // the columns of the line: [left, right)
    int right = 0;
};

struct SLayoutBlock {
    Mrw::CRect box;  // holds every line's band and columns
    std::vector<SLayoutLine> lines;  // top to bottom
};

struct SPageLayout {
    std::vector<SLayoutBlock> blocks;  // in reading order: columns left to right, then down
};

// The layout of a page of the given size from the boxes of its connected components; boxes
// outside the page are clipped, empty ones ignored. resolution (dpi, > 0) sets the size of
// the specks that are left out as noise.
SPageLayout FindLayout(std::vector<Mrw::CRect> components, int width, int height, int resolution);
// The most connected components a page of the given size is read with: one for every 100
// pixels, ten times what dense small print holds, and at least 20000, at most 2000000.
// Beyond it the page is noise or a halftone, and its labelling would take memory without
// bound.
long MaxComponents(int width, int height);

// The same from a 1-bit image (1 black), with 8-connected components. The components are
// counted first, strip by strip, and a page with more than MaxComponents raises CHostError;
// so does a failure of Leptonica.
SPageLayout FindLayout(Pix* bits, int resolution);
