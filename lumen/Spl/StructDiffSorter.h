// The structural differential sorter: after a classifier ranked the variants of one character
// image, the differential structural patterns judge the best variant against each of the next
// few; a variant that wins moves to the top, and the weights are then reshaped so that each
// gap shows how clearly its pair was decided.
#pragma once

#include <cstdint>
#include <span>

#include "lumen/Spl/StructPatternSet.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Object.h"

class CRasterPatterns;
class COmnifontPatterns;
class CContourPatterns;

class CStructDiffSorter {
public:
    // Which pairs the restricted mode judges beyond the basic tests.
    enum EOptions : int32_t {
        SO_GeometryVeto = 0x3,  // either bit: a wide, tall image vetoes the pair
        SO_CyrillicLookAlikes = 0x4,
    };
    // The score that decides nothing.
    static constexpr int32_t kNoScore = 0x7FFFFFFF;

    // Works in place on variants (best first). An image and at least two variants are
    // required (internal error otherwise).
    CStructDiffSorter(std::span<CRecVariant> variants, const CStructPatternSet& patternSet,
                      Mrw::CPtr<CRecognizerImage> image);

    // The bases handed to the programs' context.
    const CRasterPatterns* raster = nullptr;
    const COmnifontPatterns* omnifont = nullptr;
    const CContourPatterns* contour = nullptr;
    // When restricted, only the pairs that the eligibility rules name are judged; mode must
    // then be 0 (normal text) or 1 (text read upside down).
    bool restricted = false;
    int32_t options = 0;
    int32_t mode = 2;
    int32_t preferredGrapheme = 0;

    // Sorts, then, when any pattern gave a score, adjusts the weights so that the new best
    // variant gets topWeight. Weights saturate at the 16-bit limits.
    void Run(int16_t topWeight);

    // The steps of Run, for callers that want them apart.
    void Sort();
    void AdjustWeights(int16_t topWeight);
    // Whether the pair (top, candidate) is judged.
    bool IsEligible(const CRecVariant& top, const CRecVariant& candidate) const;
    // The pair's score from top's side: positive favours top, negative the candidate,
    // kNoScore when no pattern decides.
    int32_t ScorePair(const CRecVariant& top, const CRecVariant& candidate, CCalligraphAnalyzerContext& context);

    // How many top variants the sort took part with.
    int32_t GetConsidered() const noexcept { return m_considered; }
    // Whether a pattern gave a score.
    bool IsApplied() const noexcept { return m_applied; }

private:
    int32_t m_considered = 0;
    std::span<CRecVariant> m_variants;
    const CStructPatternSet* m_patternSet;
    Mrw::CPtr<CRecognizerImage> m_image;
    bool m_applied = false;
};
