// The creator through which a raster line hands its segments to the fragmentation: installed
// at start-up, withdrawn at unload. A caller that has a left context, mode flags or a reference
// fragment to give sets them for the next creation with CSegmentFragmentArguments.
#include "lumen/LineFrag/SegmentFragment.h"

#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

// One thread creates fragments; the arguments of the creation in progress.
const CSegmentFragmentArguments* g_arguments = nullptr;

Mrw::CPtr<Mrw::IObject> CreateFragmentOfSegment(CRasterLine& line, int segment)
{
    if (g_arguments != nullptr) {
        const CSegmentFragmentArguments& a = *g_arguments;
        if (a.piece.segment != segment) MRW_INTERNAL_ERROR();
        return Mrw::CPtr<Mrw::IObject>(
            CreateSegmentFragment(line, a.leftContext, a.piece, a.modeFlags, a.reference).Get());
    }
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(&line);
    piece.segment = segment;
    int dx = 0;
    piece.image = line.GetSegmentImage(segment, segment, dx);
    piece.originX = dx;
    return Mrw::CPtr<Mrw::IObject>(CreateSegmentFragment(line, nullptr, piece, 0, nullptr).Get());
}

void InstallSegmentFragmentCreator() { SetSegmentFragmentCreator(&CreateFragmentOfSegment); }
void WithdrawSegmentFragmentCreator()
{
    SetSegmentFragmentCreator(nullptr);
    DestroyFragmentStackManagers();
}

}  // namespace

CSegmentFragmentArguments::CSegmentFragmentArguments(CLeftContext* lc, const CQueuedPiece& p, uint32_t mode,
                                                     CLineFragment* ref)
    : leftContext(lc), piece(p), modeFlags(mode), reference(ref), m_previous(g_arguments)
{
    g_arguments = this;
}

CSegmentFragmentArguments::~CSegmentFragmentArguments() { g_arguments = m_previous; }

Mrw::CPtr<CLineFragment> CreateFragment(CRasterLine& line, CLeftContext* leftContext, const CQueuedPiece& piece,
                                        uint32_t modeFlags, CLineFragment* reference)
{
    CSegmentFragmentArguments arguments(leftContext, piece, modeFlags, reference);
    Mrw::CPtr<Mrw::IObject> made = line.CreateSegmentFragment(piece.segment);
    auto* fragment = dynamic_cast<CLineFragment*>(made.Get());
    if (fragment == nullptr) MRW_INTERNAL_ERROR();
    return Mrw::CPtr<CLineFragment>(fragment);
}

void InstallSegmentFragmentCreatorForTest() { InstallSegmentFragmentCreator(); }

}  // namespace LineFrag

LUMEN_STARTUP_STEP(kSegmentFragmentStep, EStartupRank::InitializerSteps, 0, "segment fragments",
                   LineFrag::InstallSegmentFragmentCreator, LineFrag::WithdrawSegmentFragmentCreator);
