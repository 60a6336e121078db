#include "lumen/page/TypewriterLine.h"

#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/twline";

}  // namespace

using Mrw::rational;

CTypewriterLine::CTypewriterLine(const CRLEImage& image, const CLineRequest& description,
                                 CTopLevelLineImage* context, SMonospacePageState* state)
    : CMonospaceLine(image, description, context, state) {
    if (!(GetTextType() & LT_TYPEWRITER)) Mrw::GenerateInternalError(kSource, 29);
}

int CTypewriterLine::GetMaxPitch() const { return (m_desc.resolution * kMaxPitch).ceil(); }

std::unique_ptr<CGapsPeriodFinder> CTypewriterLine::FindPitchGrid(rational hint) {
    std::unique_ptr<CGapsPeriodFinder> finder = MakeFinder(0);
    if (hint != rational(0)) {
        finder->SetSearchWindow(hint);
        if (finder->Find(0) && IsTypewriterPitch(finder->GetPitchInInches())) return finder;
    }
    if (IsPitchSearchAllowed()) {
        finder->SetSearchRangeInches(kMinPitch, kMaxPitch);
        if (finder->Find(0)) return finder;
    }
    return nullptr;
}
