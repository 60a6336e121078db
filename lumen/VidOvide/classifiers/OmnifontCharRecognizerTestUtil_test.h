// Helpers of the recognizer tests: graphemes and variants by name, recognizer images of drawn
// rasters with their line metrics, and the names of a variant list.
#pragma once

#include <string>
#include <vector>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"

namespace recognizer_test {

inline int G(const char* name) { return GetGraphemeByName(name); }

inline CRecVariant V(const char* name, int weight, uint32_t flags = 0) {
    CRecVariant v;
    v.grapheme = G(name);
    v.weight = int16_t(weight);
    v.flags = flags;
    return v;
}

// A recognizer image of a drawn raster with its base-line row and letter height.
inline Mrw::CPtr<CRecognizerImage> Image(const std::vector<std::string>& rows, int baseLine, int letterHeight) {
    const CRLEImage image = classifiers_test::MakeImage(rows);
    const Mrw::CRect rect(0, 0, image.GetWidth(), image.GetHeight());
    return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(CMetricImage(rect, image, baseLine, letterHeight), nullptr));
}

inline Mrw::CPtr<CRecognizerImage> Block(int w, int h, int baseLine, int letterHeight) {
    return Image(std::vector<std::string>(size_t(h), std::string(size_t(w), '#')), baseLine, letterHeight);
}

inline std::vector<std::string> Names(const std::vector<CRecVariant>& v) {
    std::vector<std::string> out;
    for (const CRecVariant& x : v) out.push_back(GetGraphemeName(x.grapheme).ToUtf8());
    return out;
}

}  // namespace recognizer_test
