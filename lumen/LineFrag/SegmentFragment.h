// Making the line fragment of a segment through the raster line, with the arguments the line's
// own call cannot carry.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/FragmentHypothesis.h"
#include "platform/Marrow/Object.h"

class CLineFragment;
class CRasterLine;

namespace LineFrag {

// The arguments of the fragments created while it lives (nested ones stack). piece must
// outlive it.
class CSegmentFragmentArguments {
public:
    CSegmentFragmentArguments(CLeftContext* leftContext, const CQueuedPiece& piece, uint32_t modeFlags,
                              CLineFragment* reference);
    ~CSegmentFragmentArguments();
    CSegmentFragmentArguments(const CSegmentFragmentArguments&) = delete;
    CSegmentFragmentArguments& operator=(const CSegmentFragmentArguments&) = delete;

    CLeftContext* leftContext;
    const CQueuedPiece& piece;
    uint32_t modeFlags;
    CLineFragment* reference;

private:
    const CSegmentFragmentArguments* m_previous;
};

// The fragment of piece's segment through line's installed creator. The creator must be ours
// (internal error otherwise), as must piece's line.
Mrw::CPtr<CLineFragment> CreateFragment(CRasterLine& line, CLeftContext* leftContext, const CQueuedPiece& piece,
                                        uint32_t modeFlags, CLineFragment* reference);

// Installs the creator as the module's start-up does; for test programs that run no start-up.
void InstallSegmentFragmentCreatorForTest();

}  // namespace LineFrag
