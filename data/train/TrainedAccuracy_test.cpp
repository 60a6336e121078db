// How the trained bases of the small set do on the test faces, whose designs nothing was fitted on:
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
    // The test faces are of designs no training or validation face shares (Palatino, Century
    // Schoolbook, Bookman), so these are the set's figures on faces it never saw: today contour
    // 91.8 % right (97.2 % of its weighty answers), raster 94.1 % (96.4 %).
    EXPECT_GE(contourScore.right * 1000, contourScore.answers * 905);
    EXPECT_GE(rasterScore.right * 1000, rasterScore.answers * 930);
    EXPECT_GE(contourScore.trustedRight * 1000, contourScore.trusted * 960);
    EXPECT_GE(rasterScore.trustedRight * 1000, rasterScore.trusted * 950);
    // Omnifont today 95.1 % right, 98.4 % of the answers its curve weighs 90 or more (its table
    // is fitted for the mean with the raster curve, where 97 carries a reliable reading); the
    // position correction adds 3 points. The differential patterns of the pairs confused on the
    // validation faces (94.0 %) read these designs about one point worse than the base alone.
    EXPECT_GE(omnifontScore.right * 1000, omnifontScore.answers * 940);
    EXPECT_GE(omnifontScore.trustedRight * 1000, omnifontScore.trusted * 975);
    EXPECT_GT(omnifontScore.right, plainScore.right);
    EXPECT_GE(difScore.right * 1000, difScore.answers * 930);
    // Both bases through the recognizer, its first reading: today 95.5 % right, 97.1 % of
    // those the weight receiver weighs 45 or more. The bases keep their default
    // distance-to-weight curves: curves fitted on the clean validation faces read rendered
    // glyphs better but real scanned pages about 5 points worse, their distances lying past the
    // clean ones. Their saturated weights tie; the closer raster match goes first.
    EXPECT_GE(bothScore.right * 1000, bothScore.answers * 945);
    EXPECT_GE(bothScore.trustedRight * 1000, bothScore.trusted * 960);
    EXPECT_GT(bothScore.right, difScore.right);
    // Afresh, as a page's accent pass reads an arc, the raster base entering through the
    // differential sort alone: today 95.3 % right, 98.2 % of the weighty answers.
    EXPECT_GE(afreshScore.right * 1000, afreshScore.answers * 945);
    EXPECT_GE(afreshScore.trustedRight * 1000, afreshScore.trusted * 970);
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
