// The cell of a vertex of a line fragment's graph, for the page text's word coordinates.
#pragma once

#include "lumen/LineFrag/LineFragment.h"

// The entry at the vertex's position in the cell table of the fragment that owns it. A vertex
// that belongs to no fragment, or whose position lies outside the table, is an internal error.
const SFragmentCell& GetVertexCell(const CImageSplitter& vertex);
