#include "lumen/VidOvide/images/GraphicImage.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

Pixels Solid(int w, int h) {
    Pixels px(w, h);
    for (auto& v : px.p) v = 1;
    return px;
}

CGraphicImage Build(const Pixels& px, int referenceHeight, int stroke = 0, int referenceRow = 0) {
    CGraphicImageSource s;
    s.ReferenceHeight = referenceHeight;
    s.StrokeSize = stroke;
    s.ReferenceRow = referenceRow;
    return CGraphicImage(Encode(px), s);
}

}  // namespace

TEST(GraphicImage, ScaleFollowsTheReferenceHeight) {
    const struct {
        int w, h, referenceHeight;
        int scaleCount, width, height, finalReference;
    } cases[] = {
        {10, 14, 14, -1, 20, 28, 28},  // small: doubled
        {60, 80, 15, 0, 60, 80, 15},   // below 61 by 81: kept
        {61, 40, 30, 1, 31, 20, 15},   // halved once: 15 / 2 is no longer above 14
        {250, 100, 60, 2, 63, 25, 15},
        {200, 2, 60, 0, 200, 2, 60},   // not larger than 2 in both directions: kept
    };
    for (const auto& c : cases) {
        const CGraphicImage g = Build(Solid(c.w, c.h), c.referenceHeight);
        EXPECT_EQ(g.ScaleCount, c.scaleCount) << c.w << "x" << c.h;
        EXPECT_EQ(g.Image.GetWidth(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(g.Image.GetHeight(), c.height) << c.w << "x" << c.h;
        EXPECT_EQ(g.ReferenceHeight, c.finalReference) << c.w << "x" << c.h;
        EXPECT_EQ(g.TransposedImage.GetWidth(), c.height);
        EXPECT_EQ(g.HorizontalScale, std::max(c.height / 3, c.width));
        EXPECT_EQ(g.VerticalScale, std::max(c.width / 3, c.height));
    }
}

TEST(GraphicImage, MapRectToSourceCoversWholeSourcePixels) {
    const CGraphicImage g = Build(Solid(250, 100), 60);
    ASSERT_EQ(g.ScaleCount, 2);
    Mrw::CRect r(1, 1, 2, 2);
    g.MapRectToSource(r);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom, 11);

    const CGraphicImage doubled = Build(Solid(5, 8), 10);
    Mrw::CRect d(1, 1, 2, 2);
    doubled.MapRectToSource(d);
    EXPECT_EQ(d.left | d.top | d.right | d.bottom, 0);
}

TEST(GraphicImage, HalvingRecordsWhatItCutAtTheTop) {
    // Ink only below row 10 of a 100 x 100 image: the halved image loses the empty rows, and
    // the reference row and the top offset say so.
    Pixels px(100, 100);
    for (int y = 10; y < 100; ++y)
        for (int x = 0; x < 100; ++x) px.set(x, y);
    const CGraphicImage g = Build(px, 40, 0, 90);
    ASSERT_EQ(g.ScaleCount, 1);
    EXPECT_EQ(g.Image.GetHeight(), 45);
    EXPECT_EQ(g.OffsetTop, 5);
    EXPECT_EQ(g.ReferenceRow, 90 / 2 - 5);
    Mrw::CRect r(0, 0, 49, 44);
    g.MapRectToSource(r);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 99);
}

TEST(GraphicImage, CleaningTrimsEmptySidesAndMapsThemBack) {
    // Four empty rows on top and three empty columns at the right.
    Pixels px(33, 50);
    for (int y = 4; y < 50; ++y)
        for (int x = 0; x < 30; ++x) px.set(x, y);
    const CGraphicImage g = Build(px, 30, 2, 40);
    EXPECT_EQ(g.ScaleCount, 0);
    EXPECT_EQ(g.TrimTop, 4);
    EXPECT_EQ(g.TrimRight, 3);
    EXPECT_EQ(g.TrimLeft + g.TrimBottom, 0);
    EXPECT_EQ(g.Image.GetWidth(), 30);
    EXPECT_EQ(g.Image.GetHeight(), 46);
    EXPECT_EQ(g.ReferenceRow, 36);
    EXPECT_EQ(Decode(g.TransposedImage), Decode(g.Image.Transpose()));
    Mrw::CRect r(0, 0, 29, 45);
    g.MapRectToSource(r);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.bottom, 49);
    EXPECT_EQ(r.right, 32);
}

TEST(GraphicImage, CleaningIsRefusedWhenItWouldCutTooMuch) {
    // A thin bar far below an empty area: trimming 30 rows exceeds a fifth of the height.
    Pixels px(20, 40);
    for (int y = 30; y < 40; ++y)
        for (int x = 0; x < 20; ++x) px.set(x, y);
    const CGraphicImage g = Build(px, 30, 1);
    EXPECT_EQ(g.TrimTop, 0);
    EXPECT_EQ(g.Image.GetHeight(), 40);
    EXPECT_EQ(Decode(g.Image), px);
}

TEST(GraphicImage, BandCleaningClosesSmallGapsOnlyNearTheSides) {
    // Every row has a gap of 2 pixels; the stroke size 2 closes it in the top and bottom bands
    // (max(2, 60 / 10) = 6 rows each) but not in the middle, and the left and right bands are
    // full columns already.
    Pixels px(40, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 18 || x >= 20) px.set(x, y);
    const CGraphicImage g = Build(px, 40, 2);
    const Pixels out = Decode(g.Image);
    for (int y = 0; y < 60; ++y) {
        const bool band = y < 6 || y >= 54;
        EXPECT_EQ(out.at(18, y), band) << y;
    }
}

TEST(GraphicImage, ShortRunLimitRemovesRareSpecksOfLargeImages) {
    Pixels px = Solid(30, 30);
    for (int x = 0; x < 30; ++x) px.set(x, 0, false);
    px.set(7, 0);  // one speck above the block
    EXPECT_EQ(GraphicImageShortRunLimit(Encode(px), 15, 15), 1);
    EXPECT_EQ(GraphicImageShortRunLimit(Encode(px), 7, 15), 0);  // too small to tell noise
    const CGraphicImage g = Build(px, 30);
    EXPECT_EQ(g.Image.GetHeight(), 29);
    EXPECT_EQ(g.TrimTop, 1);

    // A thin-stroke shape: one-pixel runs are most of the runs and stay.
    Pixels thin(30, 30);
    for (int y = 0; y < 30; ++y) thin.set(y, y);
    EXPECT_EQ(GraphicImageShortRunLimit(Encode(thin), 15, 15), 0);
}

TEST(GraphicImage, BadInputsAreInternalErrors) {
    CGraphicImageSource s;
    s.ReferenceHeight = 30;
    EXPECT_THROW(CGraphicImage(CRLEImage(), s), Mrw::CInternalError);
    s.StrokeSize = -1;
    EXPECT_THROW(CGraphicImage(Encode(Solid(20, 20)), s), Mrw::CInternalError);
}
