#include "lumen/Spl/StructDivision.h"

#include <climits>
#include <utility>

#include "lumen/LineFrag/DivisionPatternHook.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/Spl/StructPatternsSelection.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Exception.h"

std::optional<int32_t> RunStructDivisionPattern(const CMetricImage& image, uint32_t textType, int32_t first,
                                                int32_t second)
{
    // A page read without structural programs reads as before.
    if (!StructuralProgramsPresent()) return std::nullopt;
    const Mrw::CPtr<IPatternSet> keep = CRecognizerPatternsManager::Instance().GetPatterns(textType, u"Structural");
    const auto* selection =
        keep ? dynamic_cast<const CStructPatternsSelection*>(keep->GetBody().Get()) : nullptr;
    const CStructPatternSet* set = selection ? selection->GetPatternSet() : nullptr;
    if (set == nullptr) Mrw::GenerateInternalError("StructLinearDivisionExpert", 1);

    const bool swapped = first > second;
    if (swapped) std::swap(first, second);
    // The file stores graphemes in 16 bits: beyond them no pattern exists.
    if (first <= 0 || first == second || second > INT16_MAX) return std::nullopt;
    const int32_t index = set->FindDiffPattern(first, -1, second, -1);
    if (index < 0) return std::nullopt;

    // The bases resolve lazily and live on with the selection; the image, the context (which
    // makes the stick image with the raster base's parameters when a query needs it) and the
    // variants are this call's own.
    const Mrw::CPtr<CRecognizerImage> recognizerImage(new CRecognizerImage(image, nullptr));
    CCalligraphAnalyzerContext context(recognizerImage, selection->GetName(), selection->GetRasterPatterns(),
                                       selection->GetOmnifontPatterns(), selection->GetContourPatterns());
    CRecVariant a{}, b{};
    a.grapheme = first;
    b.grapheme = second;
    a.weight = b.weight = 0;
    CDiffFeaturesVector features;
    features.firstVariant = &a;
    features.secondVariant = &b;
    features.context = &context;
    const int32_t score = set->GetPattern(index).Compute(features);
    if (!swapped || score == INT32_MAX) return score;
    // The largest answer that still decides stands for a score that cannot be negated.
    return score == INT32_MIN ? INT32_MAX - 1 : -score;
}

namespace {

void InstallDivisionPatternRunner() { LineFrag::SetDivisionPatternRunner(&RunStructDivisionPattern); }
void RemoveDivisionPatternRunner() { LineFrag::SetDivisionPatternRunner(nullptr); }

}  // namespace

LUMEN_STARTUP_STEP(kDivisionPatternStep, EStartupRank::CreatableClasses, 11, "division pattern runner",
                   InstallDivisionPatternRunner, RemoveDivisionPatternRunner);
