/*
 * Finds the fragment cell behind a graph vertex by its position.
 */
#include "lumen/LineFrag/VertexCell.h"

#include "lumen/LineFrag/ImageSplitter.h"
#include "platform/Marrow/Exception.h"

const SFragmentCell& GetVertexCell(const CImageSplitter& vertex)
{
    // The cast gives null for a null graph and for another graph type, so one test covers both.
    const auto* fragment = dynamic_cast<const CLineFragment*>(vertex.Graph());
    if (fragment == nullptr) MRW_INTERNAL_ERROR();
    const int i = vertex.GetPosition();
    if (i < 0 || i >= static_cast<int>(fragment->Cells().size())) MRW_INTERNAL_ERROR();
    return fragment->Cells()[static_cast<size_t>(i)];
}
