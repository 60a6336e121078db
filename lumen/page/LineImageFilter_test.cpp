// The line image filter: the limits of its area record for every flag and style, the solid-bar
// test at its boundary, a dithered line with marks beside its text, and its pool step in the
// session initializer list.
#include "lumen/page/LineImageFilter.h"

#include <gtest/gtest.h>

#include "lumen/engine/EnginePools.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/page/TextureFixture_test.h"
#include "lumen/page/TopLevelLineImage.h"
#include "platform/Marrow/Rational.h"

namespace {

using namespace TextureTest;

// The limits written out once more, with the object library's rationals.
void DirectLimits(const CLineBox& b, int r, int& U, int& D, int& s) {
    const int T = b.bandUpper, B = b.bandLower, H = B - T;
    auto round = [](int64_t num) { return Mrw::rational(num, 100).round_half_away(); };
    U = T - Mrw::rational(int64_t(H) * 50, 100).trunc();
    D = B + Mrw::rational(int64_t(H) * 40, 100).trunc();
    if (b.lowerLimitFlag)
        D = std::min(D, std::max(b.lowerReferenceRow - round(int64_t(b.lowerReferenceHeight) * 50),
                                 B + round(int64_t(H) * ((b.style & 0x20) ? 20 : 0))));
    if (b.upperLimitFlag)
        U = std::max(U, std::min(b.upperReferenceRow + round(int64_t(b.upperReferenceHeight) * 30), T - round(int64_t(H) * 15)));
    if (!b.upperNeighbour.IsRectEmpty()) U = std::max(U, b.upperNeighbour.bottom);
    if (!b.lowerNeighbour.IsRectEmpty()) D = std::min(D, b.lowerNeighbour.top);
    U = std::min(U, T);
    D = std::max(D, B);
    s = (b.style & 0x400) ? std::max(Mrw::rational(r, 5).round_half_up(), H) / 6 : 0;
}

TEST(LineImageFilter, LimitsForEveryFlagAndStyle) {
    for (int combination = 0; combination < 64; ++combination) {
        for (int H : {7, 33}) {
            CLineBox b;
            b.height = 100;
            b.bandUpper = 40;
            b.bandLower = 40 + H;
            b.style = ((combination & 1) ? 0x20 : 0) | ((combination & 2) ? 0x400 : 0);
            b.upperLimitFlag = combination & 4;
            b.lowerLimitFlag = combination & 8;
            b.upperReferenceRow = 25;
            b.upperReferenceHeight = 21;
            b.lowerReferenceRow = 40 + H + 19;
            b.lowerReferenceHeight = 15;
            if (combination & 16) b.upperNeighbour = Mrw::CRect(0, 0, 50, 31);
            if (combination & 32) b.lowerNeighbour = Mrw::CRect(0, 40 + H + 5, 50, 100);
            for (int r : {200, 300, 302}) {
                int U, D, s, u, d, small;
                CLineAreaRecord::ComputeLimits(b, r, U, D, s);
                DirectLimits(b, r, u, d, small);
                EXPECT_EQ(U, u) << combination << " " << H << " " << r;
                EXPECT_EQ(D, d) << combination << " " << H << " " << r;
                EXPECT_EQ(s, small) << combination << " " << H << " " << r;
            }
        }
    }
}

TEST(LineImageFilter, SolidBarAtThreeQuartersFill) {
    CLineAreaRecord record;
    record.resolution = 300;
    record.box.rowFirst = 10;
    record.box.rowLast = 20;
    CLineArea bar;
    bar.rect = Mrw::CRect(0, 15, 300, 45);  // 300 wide, 30 high: 9000 pixels of rectangle
    bar.pixels = 6750;
    EXPECT_TRUE(record.IsSolidBar(bar));
    bar.pixels = 6749;
    EXPECT_FALSE(record.IsSolidBar(bar));
    bar.pixels = 9000;
    bar.rect = Mrw::CRect(0, 21, 300, 51);  // below the rows
    EXPECT_FALSE(record.IsSolidBar(bar));
    bar.rect = Mrw::CRect(0, 15, 299, 45);  // narrower than the resolution
    EXPECT_FALSE(record.IsSolidBar(bar));
}

TEST(LineImageFilter, MarkOverABody) {
    CLineAreaRecord record;
    record.box.bandUpper = 20;
    record.box.bandLower = 50;  // H 30
    CLineArea body, accent;
    body.rect = Mrw::CRect(100, 20, 120, 50);
    accent.rect = Mrw::CRect(105, 10, 112, 16);  // gap 4, centre 108
    EXPECT_TRUE(record.IsMarkOverBody(accent, body, false, false));
    EXPECT_FALSE(record.IsMarkOverBody(accent, body, true, false));  // wide: below 4/3 of H
    CLineArea tall = body;
    tall.rect.bottom = 60;
    EXPECT_TRUE(record.IsMarkOverBody(accent, tall, true, false));
    accent.rect = Mrw::CRect(117, 10, 124, 16);  // centre 120: on the edge
    EXPECT_TRUE(record.IsMarkOverBody(accent, body, false, false));
    EXPECT_FALSE(record.IsMarkOverBody(accent, tall, true, false));
    accent.rect = Mrw::CRect(105, 4, 112, 5);  // gap 15: not below H / 2
    EXPECT_FALSE(record.IsMarkOverBody(accent, body, false, false));
    body.rect.top = 27;  // 23 high: below 4/5 of H
    EXPECT_FALSE(record.IsMarkOverBody(accent, body, false, false));
}

LumenRender::SBitImage Line() { return RenderLine("Dithered background behind a line of letters here"); }

TEST(LineImageFilter, DitheredLineWithMarksBesideTheText) {
    const LumenRender::SBitImage clean = Line();
    const int x0 = clean.width / 4, w = clean.width / 2;
    LumenRender::SBitImage dirty = Overlay(clean, DitheredRamp(w, clean.height, 30, 90, "-floyd"), x0, 0);
    // Marks beyond the text's right limit: a bar and some dots.
    const int limit = clean.width - 30;
    for (int y = 10; y < 40; ++y)
        for (int x = limit + 5; x < limit + 12; ++x) dirty.bits[size_t(y) * dirty.width + x] = 1;
    LumenRender::SBitImage truth = clean;
    for (int y = 0; y < clean.height; ++y)
        for (int x = limit; x < clean.width; ++x) truth.bits[size_t(y) * clean.width + x] = 0;
    const CRLEImage image = LumenRender::ToRLEImage(dirty);
    CLineBox box;
    box.width = image.GetWidth();
    box.height = image.GetHeight();
    box.bandUpper = clean.height / 5;
    box.bandLower = clean.height * 3 / 4;
    box.rightLimit = limit;
    CLineObstacle object;
    object.left = limit + 5;
    object.right = limit + 12;
    box.objects.Add(object);
    CLineImageFilter filter(box, image, CRLEImage(), 300, CLineFilterOptions());
    int missing = 0, extra = 0;
    Compare(truth, filter.GetImage(), missing, extra);
    EXPECT_LE(50 * missing, Ink(truth));
    EXPECT_LE(10 * extra, Ink(truth));
    EXPECT_EQ(filter.GetImage().GetWidth(), image.GetWidth());
    EXPECT_EQ(filter.GetImage().GetHeight(), image.GetHeight());
    // A second image of another size is refused.
    EXPECT_THROW(CLineImageFilter(box, image, LumenRender::ToRLEImage(clean).CropToRect(Mrw::CRect(0, 0, 10, 10)), 300,
                                  CLineFilterOptions()),
                 Mrw::CInternalError);
}

TEST(LineImageFilter, DitheringStageSetsTheFlag) {
    // Small letters in the middle of a box three times their height, over a gray near one half
    // dithered by pgmtopbm (ordered) but for 10 rows at the top and the bottom; the texture stage
    // is left out so that the dithering stage sees the texture.
    const LumenRender::SBitImage clean = RenderLine("Dithered background behind a line of letters here", 6);
    LumenRender::SBitImage tall;
    tall.width = clean.width;
    tall.height = 3 * clean.height;
    tall.bits.assign(size_t(tall.width) * tall.height, 0);
    tall = Overlay(tall, clean, 0, clean.height);
    const CRLEImage image =
        LumenRender::ToRLEImage(Overlay(tall, DitheredRamp(tall.width, tall.height - 20, 123, 123, "-dither8"), 0, 10));
    CLineBox box;
    box.width = image.GetWidth();
    box.height = image.GetHeight();
    box.bandUpper = clean.height + clean.height / 4;
    box.bandLower = clean.height + clean.height * 3 / 4;
    CLineFilterOptions options;
    options.texture = false;
    options.area = false;
    CLineImageFilter filter(box, image, CRLEImage(), 300, options);
    EXPECT_EQ(filter.GetDitheringFlag(), 1);
    EXPECT_LT(filter.GetImage().GetBlackPixelCount() * 4, image.GetBlackPixelCount());
    EXPECT_GT(filter.GetImage().GetBlackPixelCount(), 0);
}

TEST(LineImageFilter, TopLevelLineImageHandsOutTheFiltersImage) {
    const LumenRender::SBitImage clean = Line();
    const CRLEImage plain = LumenRender::ToRLEImage(clean);
    CLineGeometry g;
    g.entry.upperBound = 0;
    g.entry.lowerBound = plain.GetHeight();
    g.entry.top = plain.GetHeight() / 5;
    g.entry.base = plain.GetHeight() * 3 / 4;
    CTopLevelLineImage line(plain, g, 0, 300);
    EXPECT_TRUE(line.GetFilteredVersion(0).IsEqual(plain));  // nothing to take out
    // Line gaps on the filtered areas: the rows above all ink are clean, the letters' rows not.
    const Mrw::CRect box = plain.GetBlackBox();
    EXPECT_TRUE(line.IsCleanLineGap(0, box.top - 1));
    EXPECT_FALSE(line.IsCleanLineGap(g.entry.base - 10, g.entry.base - 8));
    CLineGeometry styled = g;
    styled.lineStyle = 0x20;
    EXPECT_FALSE(CTopLevelLineImage(plain, styled, 0, 300).IsCleanLineGap(0, box.top - 1));
    const CRLEImage dithered =
        LumenRender::ToRLEImage(Overlay(clean, DitheredRamp(clean.width / 2, clean.height, 30, 90, "-dither8"), 100, 0));
    CTopLevelLineImage dirty(dithered, g, 0, 300);
    const CRLEImage& filtered = dirty.GetFilteredVersion(0);
    EXPECT_LT(filtered.GetBlackPixelCount(), dithered.GetBlackPixelCount() * 9 / 10);
    EXPECT_EQ(dirty.GetFilteredVersion(1).GetData(), filtered.GetData());
    EXPECT_EQ(dirty.GetFilterFlag(1), dirty.GetFilterFlag(0));
}

TEST(LineImageFilter, SessionStepSixResetsThePoolOnlyWhenTheSessionEnds) {
    const CInitializerListEntry& step = sessionSteps[5];
    EXPECT_EQ(step.initialize, nullptr);
    ASSERT_NE(step.deinitialize, nullptr);
    ASSERT_TRUE(lineFilterPool68.IsBuilt());
    void* block = lineFilterPool68->Allocate();
    ASSERT_NE(block, nullptr);
    step.deinitialize();
    // The pool starts empty again and still serves blocks.
    void* again = lineFilterPool68->Allocate();
    EXPECT_NE(again, nullptr);
    lineFilterPool68->Free(again);
}

}  // namespace
