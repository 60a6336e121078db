// The installed accent recognizer on the single-character route: over an omnifont set that the
// patterns manager loads from a written base it answers the grapheme whose pattern the image
// matches; without bases it answers nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

using namespace classifiers_test;
using namespace omnifont_test;

namespace {

// The image as the single-character front sees it: its base line at its bottom, its height
// the letter height.
CMetricImage FrontImage(const CRLEImage& image) {
    return CMetricImage(image, image.GetHeight(), image.GetHeight(), Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight()),
                        CMetricImage::kNoLowerLimit, 1, CMetricImage::kNoUpperLimit, false);
}

TEST(AccentRecognizerSetup, SingleCharacterRouteAnswersThroughTheInstalledRecognizer) {
    const int o = GetGraphemeByName("o"), l = GetGraphemeByName("l");
    const CRLEImage ring = MakeImage(kRingRows), bar = MakeImage(kBarRows);
    CScratchFolder folder("accent_setup");
    COmnifontPatterns written(u"Normal");
    written.SetPatterns({PatternOfImage(o, FrontImage(ring)), PatternOfImage(l, FrontImage(bar))});
    written.Write(U(folder / "Omnifont.pat"));

    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(U(folder / ""));
    CContextGraphemeSet graphemes;
    graphemes.Add(o);
    graphemes.Add(l);
    manager.Update(graphemes);
    InstallAccentsRecognizer(&CreateAccentPartsFromSets);
    {
        Mrw::CPtr<IPatternSet> omnifont = manager.GetPatterns(0, u"Omnifont");
        ASSERT_TRUE(omnifont);
        for (const auto& [image, expected] : {std::pair{ring, o}, std::pair{bar, l}}) {
            CSingleCharRequest request;
            request.hasImage = true;
            request.image.image = image;
            request.image.rect = Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight());
            request.modeMask = OCR_Omnifont;
            std::unique_ptr<IAccentsRecognizer> front = CreateAccentsRecognizer(request, nullptr, nullptr);
            front->Run(omnifont.Get(), nullptr);
            ASSERT_FALSE(front->GetVariants().empty()) << GetGraphemeName(expected).ToUtf8();
            EXPECT_EQ(front->GetVariants()[0].grapheme, expected);
            EXPECT_GT(front->GetVariants()[0].weight, 0);

            // Without bases the factory gives no part recognizer: no variants.
            EXPECT_EQ(CreateAccentPartsFromSets(request, nullptr, nullptr, nullptr, nullptr), nullptr);
            front = CreateAccentsRecognizer(request, nullptr, nullptr);
            front->Run(nullptr, nullptr);
            EXPECT_TRUE(front->GetVariants().empty());
        }
    }
    InstallAccentsRecognizer(nullptr);
    manager.Empty();
}

}  // namespace
