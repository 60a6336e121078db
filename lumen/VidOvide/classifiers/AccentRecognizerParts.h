// The part recognizer of the accent recognizer over the omnifont character recognizer: the
// whole image and the base parts are read with the omnifont set and its companions, accent
// parts with the accent set and its raster companion only.
#pragma once

#include "lumen/VidOvide/classifiers/AccentRecognizer.h"
#include "lumen/VidOvide/classifiers/RasterCompare.h"

class COmnifontPatterns;
class CRasterPatterns;
class CContourPatterns;
class IOmnifontStructuralChecks;
class IOmnifontPatternCache;

// The bases the readings use; none is owned and each may be null (a stage whose base is
// missing does nothing).
struct CAccentPartBases {
    const COmnifontPatterns* omnifont = nullptr;
    const CRasterPatterns* raster = nullptr;         // companion of the omnifont set
    const COmnifontPatterns* accents = nullptr;      // the omnifont set's secondary set
    const CRasterPatterns* accentRaster = nullptr;   // companion of the accent set
    const CContourPatterns* contour = nullptr;
    IOmnifontStructuralChecks* structural = nullptr;
    IOmnifontPatternCache* cache = nullptr;          // the user pattern cache, when there is one
};

class COmnifontAccentParts : public IAccentPartRecognizer {
public:
    explicit COmnifontAccentParts(const CAccentPartBases& bases) : m_bases(bases) {}
    bool RecognizeImage(const CAccentRecognition& what, CRecResult& variants, CRecVariant& extra,
                        CAccentVerdicts* verdicts) override;
    // With the raster parameters of the omnifont set's companion; the image itself without one.
    CRLEImage BuildStick(const CMetricImage& image) override;

private:
    CAccentPartBases m_bases;
};
