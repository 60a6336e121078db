// How the trained bases of the small set do on the test faces, which nothing was fitted on:
// clean glyphs at 10 to 12 pt and 300 dpi, top-1 of letters and digits for each base and the
// precision of its answers weighted 45 or more by the module's curves (90 on the omnifont
// curve, which never falls below 51), and of the omnifont recognizer's first reading with both
// bases, weighed by the weight receiver. Printed; the floors
// catch a harvest or training that got worse.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>

#include "data/render/ModuleBridge.h"
#include "data/train/ContourTraining.h"
#include "data/train/Evaluate.h"
#include "data/train/Harvest.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/RasterTraining.h"
#include "data/train/TrainedFixture_test.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/features/FloatVector.h"

namespace LumenTrain {
namespace {

using namespace TrainTest;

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
    int alphanumeric = 0;
    for (const std::string& c : CharacterSet("small")) {
        int id = 0;
        alphanumeric += std::isalnum(static_cast<unsigned char>(c[0])) &&
                        LumenRender::FindClusterGrapheme(std::u16string(1, char16_t(c[0])), id) &&
                        IsLetterOrDigitGrapheme(id);
    }
    ASSERT_EQ(alphanumeric, 62);
    CGridSetPoolUser pool;
    CContourPatterns contour(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    CRasterPatterns raster(u"Normal");
    raster.Load(Mrw::CUnicodeString::FromUtf8(b.raster), static_cast<const CPatternList*>(nullptr));
    const std::vector<SSample> glyphs = TestFaceGlyphs();
    const auto letterOrDigit = [](const SSample& s) { return IsLetterOrDigitGrapheme(s.grapheme); };
    const SScore contourScore = ScoreContour(contour, glyphs, letterOrDigit);
    const SScore rasterScore = ScoreRaster(raster, glyphs, letterOrDigit);
    COmnifontPatterns omnifont(u"Normal");
    LoadOmnifontFile(omnifont, b.omnifont);
    const SScore omnifontScore = ScoreOmnifont(omnifont, glyphs, letterOrDigit);
    const SScore plainScore = ScoreOmnifont(omnifont, glyphs, letterOrDigit, false);
    const SScore bothScore = ScoreOmnifontAndRaster(omnifont, raster, glyphs, letterOrDigit);
    const SScore afreshScore = ScoreOmnifontAndRaster(omnifont, raster, glyphs, letterOrDigit, EFlow::afresh);
    const SScore difScore = ScoreOmnifontWithDifs(omnifont, glyphs, letterOrDigit);
    std::printf("%s\n%s\n%s\n%s\n%s\n%s\n%s\n", contourScore.Line("contour, test faces").c_str(),
                rasterScore.Line("raster, test faces").c_str(),
                omnifontScore.Line("omnifont with position correction, test faces", "weight 90 or more on its curve").c_str(),
                plainScore.Line("omnifont without position correction, test faces", "weight 90 or more on its curve").c_str(),
                difScore.Line("omnifont, best two by the differential patterns, test faces", "weight 90 or more on its curve")
                    .c_str(),
                bothScore.Line("omnifont and raster as the recognizer combines them, test faces").c_str(),
                afreshScore.Line("omnifont and raster, the full pipeline afresh as a page's accent pass, test faces")
                    .c_str());
    ASSERT_GT(rasterScore.answers, 2000);
    // Today 95 % and 99 % right (the raster base learnt from FreeSerif, of the test faces'
    // design), 99.5 % of the weighty answers of each.
    EXPECT_GE(contourScore.right * 100, contourScore.answers * 90);
    EXPECT_GE(rasterScore.right * 100, rasterScore.answers * 97);
    EXPECT_GE(contourScore.trustedRight * 1000, contourScore.trusted * 985);
    EXPECT_GE(rasterScore.trustedRight * 1000, rasterScore.trusted * 985);
    // Omnifont today 92.5 % right, 99.6 % of the answers its curve weighs 90 or more (its table
    // is fitted for the mean with the raster curve, where 97 carries a reliable reading); the
    // position correction adds 3 points.
    EXPECT_GE(omnifontScore.right * 100, omnifontScore.answers * 89);
    EXPECT_GE(omnifontScore.trustedRight * 1000, omnifontScore.trusted * 985);
    EXPECT_GT(omnifontScore.right, plainScore.right);
    // The differential patterns of the pairs confused on the validation faces add about one.
    EXPECT_GT(difScore.right, omnifontScore.right);
    // Both bases through the recognizer, its first reading: today 99.3 % right, 99.55 % of
    // those the weight receiver weighs 45 or more; at least 99 % of each is asked of the data. The bases keep their default distance-to-weight
    // curves: curves fitted on the clean validation faces read these glyphs about 2 points
    // better but real scanned pages about 5 points worse, their distances lying past the
    // clean ones. Their saturated weights tie; the closer raster match goes first.
    EXPECT_GE(bothScore.right * 1000, bothScore.answers * 990);
    EXPECT_GE(bothScore.trustedRight * 1000, bothScore.trusted * 990);
    EXPECT_GT(bothScore.right, difScore.right);
    // Afresh, as a page's accent pass reads an arc, the raster base entering through the
    // differential sort alone: today 96.6 % right, 99.5 % of the weighty answers.
    EXPECT_GE(afreshScore.right * 1000, afreshScore.answers * 955);
    EXPECT_GE(afreshScore.trustedRight * 1000, afreshScore.trusted * 990);
}

// The raster term of a differential test moves its score by the asked number of spreads at the
// measure's full 15 (one spread is three divisors); inactive tests keep theirs, and a huge
// divisor saturates instead of wrapping.
TEST(TrainedAccuracy, RasterTermScalesWithEachTestsSpread) {
    COmnifontPatterns base(u"Normal");
    const struct {
        int lower, upper, divisor;
        bool applied;
    } tests[] = {{20, 78, 100, true}, {27, 54, 7, true}, {52, 73, 100, false}, {71, 82, 32767, true}};
    for (const auto& t : tests) {
        CDiffPatternBody body;
        body.divisor = int16_t(t.divisor);
        body.inactive = t.applied ? 0 : 1;
        base.DifPatterns().SetBody(base.DifPatterns().Insert(CPatternId(t.lower, -1), CPatternId(t.upper, -1)), body);
    }
    SetRasterTerm(base, 16);
    const auto a2 = [&](int lower, int upper) {
        return base.DifPatterns().Pattern(base.DifPatterns().Find(lower, -1, upper, -1)).body.a2;
    };
    EXPECT_EQ(a2(20, 78), 320);
    EXPECT_EQ(a2(27, 54), 22);
    EXPECT_EQ(a2(52, 73), 0);
    EXPECT_EQ(a2(71, 82), 32767);
    SetRasterTerm(base, 0);
    EXPECT_EQ(a2(20, 78), 0);
}

}  // namespace
}  // namespace LumenTrain
