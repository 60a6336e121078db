// The classifier front end as the page folder and the splitters reach it: the image context
// of one character, the request of the single-character path, and the accents recognizer
// behind a factory that its folder installs. Until one is installed, the stand-in answers no
// variants.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Rect.h"

// The recognition image of the classifiers: a character image with its rectangle, the two
// values the caller passes through and the two limits of the search.
struct CClassifierImage {
    CRLEImage image;
    Mrw::CRect rect;
    int32_t value1 = 1;
    int32_t value2 = 0;
    int32_t upperLimit = 0x7FFFFFFF;
    int32_t lowerLimit = 1;
};

// The context of a single-character request as the classifiers read it.
struct CSingleCharRequest {
    bool hasImage = false;
    CClassifierImage image;
    uint32_t styleWord = 0;
    uint32_t modeMask = 0;
    uint32_t extraFlags = 0;
};

// One answer of a classifier: grapheme, 16-bit weight and the classifier's variant flags.
struct CClassifierVariant {
    int32_t grapheme = 0;
    int16_t weight = 0;
    uint32_t flags = 0;
    // The larger of the variant's raster and omnifont weights; -1 when neither classifier
    // weighed it.
    int16_t patternWeight = -1;
};

// The pattern sets of the current text type (each may be absent).
struct CCharPatternSets {
    Mrw::CPtr<IPatternSet> raster, structural, omnifont, contour;
};

class IAccentsRecognizer {
public:
    virtual ~IAccentsRecognizer() = default;
    // Classifies with the omnifont and contour sets (either may be null).
    virtual void Run(IPatternSet* omnifont, IPatternSet* contour) = 0;
    // The variants in the classifier's order, valid until the recognizer goes.
    virtual const std::vector<CClassifierVariant>& GetVariants() const = 0;
    // The result flag of the run.
    virtual bool GetResultFlag() const = 0;
};

// Builds an accents recognizer over the request's image, the raster patterns and the session's
// recognizer context (null when it has none).
using CreateAccentsRecognizerFunction = std::unique_ptr<IAccentsRecognizer> (*)(const CSingleCharRequest& request,
                                                                              IPatternSet* raster,
                                                                              void* recognizerContext);
// Installs the factory (null: the stand-in). Set at start-up or by tests; not thread-safe.
void SetAccentsRecognizerFactory(CreateAccentsRecognizerFunction create) noexcept;
std::unique_ptr<IAccentsRecognizer> CreateAccentsRecognizer(const CSingleCharRequest& request, IPatternSet* raster,
                                                            void* recognizerContext);
