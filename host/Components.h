// Connected components of a bilevel page found on its runs, with an ink-density grid.
//
// The components are 8-connected: a run joins every run of the row above that it touches or
// meets at a corner. Only two rows of runs are held at a time; the work and the memory grow
// with the number of runs, which is bounded, so a page of noise is refused before it costs
// more than a real page would.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Marrow/Rect.h"

struct Pix;

struct SComponent {
    Mrw::CRect box;         // right and bottom exclusive
    std::int64_t pixels = 0;  // the black pixels of the component
};

struct SPageComponents {
    int width = 0, height = 0;
    std::vector<SComponent> components;
    // Black pixels by cells of cell x cell pixels, row by row (cellsX cells a row); the last
    // row and column of cells may be cut by the page's edge.
    int cell = 0, cellsX = 0, cellsY = 0;
    std::vector<std::int32_t> ink;
};

// The most runs a page of the given size is read with: one for every 3 pixels, what a page
// that is all halftone screen holds (text holds far fewer), at least 40000 and at most
// 6000000. Beyond it the page is noise, and labelling it would cost far more than a real page.
std::int64_t MaxPageRuns(int width, int height);

// The components of a 1-bit image (1 black). cell (> 0) is the side of the density grid's
// cells. Raises CHostError when the page holds more than MaxPageRuns runs, and for
// an image that is not bilevel.
SPageComponents FindComponents(Pix* bits, int cell);
