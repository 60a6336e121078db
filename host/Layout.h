// The host's page layout: text blocks by recursive cuts along white gaps, then the text lines
// of each block, with the measures the recognizer asks of a host line.
//
// Everything is found from the page's connected components, judged against the page's own
// letter size (the median height of its letter-like components): rules, frame lines and black
// borders become separators; large components, dark areas and what lies inside them are
// pictures; specks far from any line are noise. The components near the letter height
// ("main" components) make the lines, and the small ones (dots, accents, punctuation, broken
// descenders) join the line they touch or stand next to. The page is taken as unskewed.
#pragma once

#include <cstdint>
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
    std::vector<Mrw::CRect> separators;  // rules, frame lines and black borders
    std::vector<Mrw::CRect> pictures;    // figures, photographs and dark areas
    int letter = 0;                      // the page's letter height in pixels (0: no text)
};

struct SComponent;

// The layout of a page of the given size from its connected components; boxes outside the
// page are clipped, empty ones ignored. ink, when not empty, is the page's black pixel count by
// cells of cell x cell pixels (cellsX a row), which tells dark areas. resolution (dpi, > 0)
// bounds the letter sizes that are believed.
SPageLayout FindLayout(std::vector<SComponent> components, int width, int height, int resolution,
                       const std::vector<std::int32_t>& ink = {}, int cell = 0, int cellsX = 0);
// The same from component boxes alone, each taken as solid.
SPageLayout FindLayout(const std::vector<Mrw::CRect>& boxes, int width, int height, int resolution);
// The same from a 1-bit image (1 black), with 8-connected components. Raises CHostError for a
// page whose runs pass the limit of host/Components.h.
SPageLayout FindLayout(Pix* bits, int resolution);
