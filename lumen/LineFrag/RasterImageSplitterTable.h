// The first splitter of a raster line fragment's graph for each splitter kind.
#pragma once

#include "lumen/LineFrag/RasterLineFragment.h"

class CImageSplitter;

namespace LineFrag {

// Over cut with the base line handed in. Index lines take the index splitter and lines on a
// pitch grid the monospace splitter (a line of another class with those flags is split as
// typeset text); lines read in training mode take the teach splitter.
CImageSplitter* CreateRasterSplitter(ESplitterKind kind, const CGraphBound& cut, int baseLine, IGraphFragment& fragment);

}  // namespace LineFrag
