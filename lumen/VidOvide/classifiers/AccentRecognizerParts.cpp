/*
 * Runs a fresh character recognizer for each image over a working copy of the caller's variants,
 * then writes the leading entries back. The kind of image and the mode bits decide which pattern
 * bases it gets; the raster base also supplies the parameters for stick images.
 */
#include "lumen/VidOvide/classifiers/AccentRecognizerParts.h"

#include <algorithm>

#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

bool COmnifontAccentParts::RecognizeImage(const CAccentRecognition& what, CRecResult& variants, CRecVariant& extra,
                                          CAccentVerdicts* verdicts) {
    MRW_ASSERT(what.image && what.alphabet);
    // Declared before the recognizer, which gets a bare pointer to it, so that it is destroyed
    // after it.
    Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(*what.image, nullptr));
    std::vector<CRecVariant> list;
    list.reserve(32);
    for (int n = 0; n < variants.Count(); ++n) list.push_back(variants[n]);
    const bool accent = what.kind == CAccentRecognition::Accent;
    COmnifontCharRecognizer recognizer(image.Get(), what.key1, what.key2, list, what.mode, what.options,
                                       what.textType, &extra, *what.alphabet, 0, accent ? nullptr : m_bases.cache);
    // Accent parts are tested first, so they get their bases whatever the mode. With mode 0x1,
    // which shares no bit with 0x70BFFE, a whole image or base part gets none.
    if (accent) {
        recognizer.SetOmnifontBase(m_bases.accents);
        recognizer.SetRasterBase(m_bases.accentRaster);
    } else if (what.mode & kAccentPatternModeBits) {
        recognizer.SetOmnifontBase(m_bases.omnifont);
        recognizer.SetRasterBase(m_bases.raster);
        recognizer.SetContourBase(m_bases.contour);
        recognizer.SetStructuralChecks(m_bases.structural);
    }
    if (what.preliminary) recognizer.RecognizeRasterAndCache();
    const bool merged = recognizer.Recognize();
    if (verdicts) {
        verdicts->comma = recognizer.CommaVerdict() ? 1 : 0;
        verdicts->one = recognizer.OneVerdict() ? 1 : 0;
        verdicts->descriptor = image->GetDescription();
    }
    // The working list began with these variants, so adding without clearing would repeat them. Of
    // 11 entries the first 8 are kept, in list order.
    variants.RemoveAll();
    for (size_t n = 0; n < std::min<size_t>(list.size(), 8); ++n) variants.Add(list[n]);
    return merged;
}

CRLEImage COmnifontAccentParts::BuildStick(const CMetricImage& image) {
    if (!m_bases.raster) return image.GetImage();
    return BuildStickImage(image, m_bases.raster->Params());
}
