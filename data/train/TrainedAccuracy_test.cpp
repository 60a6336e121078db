// How the trained bases of the small set do on the test faces, which nothing was fitted on:
// clean glyphs at 10 to 12 pt and 300 dpi, top-1 of letters and digits for each base and the
// precision of its answers weighted 45 or more by the module's curves. Printed; the floors
// catch a harvest or training that got worse.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>

#include "data/render/ModuleBridge.h"
#include "data/train/ContourTraining.h"
#include "data/train/Harvest.h"
#include "data/train/RasterTraining.h"
#include "data/train/TrainedFixture_test.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"

namespace LumenTrain {
namespace {

using namespace TrainTest;

struct SScore {
    int answers = 0, right = 0, trusted = 0, trustedRight = 0;
    void Add(bool ok, bool weighty) {
        ++answers;
        right += ok;
        trusted += weighty;
        trustedRight += ok && weighty;
    }
    void Print(const char* what) const {
        std::printf("%s: top-1 %d of %d (%.2f %%); weight 45 or more %d, %d right (%.2f %%)\n", what, right, answers,
                    100.0 * right / std::max(answers, 1), trusted, trustedRight,
                    100.0 * trustedRight / std::max(trusted, 1));
    }
};

std::vector<SSample> TestFaceGlyphs() {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    SHarvestOptions options;
    options.characters = CharacterSet("small");
    std::vector<SSample> out;
    for (const SHarvestJob& job : MakeJobs(lock, {"NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf",
                                                  "NimbusRoman-Italic.otf", "texgyretermes-regular.otf"},
                                           {10, 11, 12})) {
        EXPECT_EQ(job.split, LumenRender::EFontSplit::test) << job.path;
        SHarvestCounts counts;
        for (SSample& s : HarvestJob(job, options, counts)) out.push_back(std::move(s));
    }
    return out;
}

TEST(TrainedAccuracy, TestFacesLettersAndDigits) {
    const SBuilt b = BuildSmallSet("accuracy", 4);
    std::set<int> alphanumeric;
    std::string missing;
    for (const std::string& c : CharacterSet("small")) {
        int id = 0;
        if (c.size() != 1 || !std::isalnum(static_cast<unsigned char>(c[0]))) continue;
        if (LumenRender::FindClusterGrapheme(std::u16string(1, char16_t(c[0])), id)) alphanumeric.insert(id);
        else missing += c;
    }
    std::printf("letters and digits without a grapheme of their own: %s\n", missing.c_str());
    ASSERT_GE(alphanumeric.size(), 59u);
    CGridSetPoolUser pool;
    CContourPatterns contour(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    CRasterPatterns raster(u"Normal");
    raster.Load(Mrw::CUnicodeString::FromUtf8(b.raster), static_cast<const CPatternList*>(nullptr));
    SScore contourScore, rasterScore;
    for (const SSample& s : TestFaceGlyphs()) {
        if (!alphanumeric.count(s.grapheme)) continue;
        const auto found = contour.Set().FindNearest(CFeatureQuery(s.features, 74));
        const bool cOk = !found.empty() && found[0].grapheme == s.grapheme;
        const bool cWeighty = !found.empty() && contour.Weights().Has(found[0].grapheme) &&
                              ContourWeightCurve(contour.Weights().GetNormalizedDistance(found[0].grapheme,
                                                                                          found[0].distance)) >= 45.0;
        contourScore.Add(cOk, cWeighty);
        const CMetricImage image = SampleMetricImage(s);
        std::vector<CRecVariant> variants;
        raster.Recognize(0, variants, image, BuildStickImage(image, raster.Params()), true);
        if (variants.empty()) {
            rasterScore.Add(false, false);
            continue;
        }
        const CRecVariant& best = *std::min_element(variants.begin(), variants.end(), [](const auto& x, const auto& y) {
            return x.r[1] != y.r[1] ? x.r[1] < y.r[1] : x.grapheme < y.grapheme;
        });
        const auto& table = raster.GetNormalizedWeightsTable();
        rasterScore.Add(best.grapheme == s.grapheme,
                        table.Has(best.grapheme) &&
                            RasterWeightCurve(table.GetNormalizedDistance(best.grapheme, best.r[1])) >= 45.0);
    }
    contourScore.Print("contour, test faces");
    rasterScore.Print("raster, test faces");
    ASSERT_GT(rasterScore.answers, 2000);
    // Today 92 % and 96.5 % right, 99.2 % and 99.7 % of the weighty answers.
    EXPECT_GE(contourScore.right * 100, contourScore.answers * 88);
    EXPECT_GE(rasterScore.right * 100, rasterScore.answers * 93);
    EXPECT_GE(contourScore.trustedRight * 1000, contourScore.trusted * 985);
    EXPECT_GE(rasterScore.trustedRight * 1000, rasterScore.trusted * 985);
}

}  // namespace
}  // namespace LumenTrain
