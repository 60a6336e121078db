#include "lumen/LineFrag/CandidateGray.h"

#include <algorithm>

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/VidOvide/contours/GrayImageCalculator.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/engine/ConfigValues.h"

void PrepareCandidateGray(const CMetricImage& candidate, const IGrayImageFragment* source, int32_t* rows,
                          CCandidateGray* gray)
{
    const bool notDeskewed =
        source != nullptr && (!setupUseNotDeskewedItalicCache.IsBuilt() || setupUseNotDeskewedItalicCache->Get());
    if (!notDeskewed) {
        if (rows != nullptr && !candidate.GetImage().IsEmpty())
            std::fill(rows, rows + candidate.GetImage().GetHeight(), 0);
        if (source != nullptr && gray != nullptr) *gray = CCandidateGray{};
    }
    if (source == nullptr || gray == nullptr) return;
    CGrayImageCalculator calculator(source);
    gray->image = calculator.GetGrayImage();
    if (!gray->image) return;
    // Where the candidate's rectangle lies in the result.
    const Mrw::CRect inside = calculator.ResultFragmentRect();
    gray->left = -inside.left;
    gray->top = -inside.top;
}
