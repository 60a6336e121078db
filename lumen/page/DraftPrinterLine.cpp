#include "lumen/page/DraftPrinterLine.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/Draftprn";

}  // namespace

using Mrw::rational;

CDraftPrinterLine::CDraftPrinterLine(const CRLEImage& image, const CLineRequest& description,
                                     CTopLevelLineImage* context, SMonospacePageState* state)
    : CMonospaceLine(image, description, context, state) {
    if (!(GetTextType() & LT_DRAFT_PRINTER)) Mrw::GenerateInternalError(kSource, 42);
}

int CDraftPrinterLine::GetMaxPitch() const { return (m_desc.resolution * rational(1, 10)).ceil(); }

int CDraftPrinterLine::RangeOf(rational pitch) {
    for (int k = 0; k < 3; ++k)
        if (kRanges[k].low <= pitch && pitch <= kRanges[k].high) return k;
    return -1;
}

bool CDraftPrinterLine::GapsAreSparse(const std::vector<CGridSegment>& e, rational resolution) {
    const int64_t mean = e.empty() ? 0 : (int64_t(e.back().start) - e.front().end) / int64_t(e.size());
    return rational(2) * kRanges[0].high * resolution < rational(int(std::min<int64_t>(mean, INT32_MAX)));
}

bool CDraftPrinterLine::SearchRanges(CGapsPeriodFinder& finder, rational hint) const {
    const bool hinted = hint != rational(0);
    if (hinted) {
        finder.SetSearchWindow(hint);
        if (finder.Find(1) && RangeOf(finder.GetPitchInInches()) >= 0) return true;
    }
    if (!IsPitchSearchAllowed()) return false;
    for (const SRange& r : kRanges) {
        finder.SetSearchRangeInches(r.low, r.high);
        if (finder.Find(1)) return true;
    }
    finder.MinScore = 950;
    if (hinted) {
        finder.SetSearchWindow(hint);
        if (finder.Find(3) && RangeOf(finder.GetPitchInInches()) >= 0) return true;
    }
    if (GapsAreSparse(finder.GetEntries(), m_desc.resolution)) {
        for (const SRange& r : kRanges) {
            finder.SetSearchRangeInches(r.low, r.high);
            if (finder.Find(3)) return true;
        }
    }
    return false;
}

std::unique_ptr<CGapsPeriodFinder> CDraftPrinterLine::FindPitchGrid(rational hint) {
    const int h = GetLetterHeight();
    std::unique_ptr<CGapsPeriodFinder> finder = MakeFinder(std::max(1, h / 20));
    if (SearchRanges(*finder, hint)) return finder;
    finder = MakeFinder(std::max(2, h / 10));
    if (SearchRanges(*finder, hint)) return finder;
    return nullptr;
}
