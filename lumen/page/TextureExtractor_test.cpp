// Texture regions: the scaled lengths, the classes of cells, the merging of rectangles, and
// real texture dithered by netpbm under a rendered line.
#include "lumen/page/TextureExtractor.h"

#include <gtest/gtest.h>

#include "lumen/page/TextureFixture_test.h"

namespace {

using namespace TextureTest;

TEST(TextureExtractor, LengthsScaleWithTheResolution) {
    const CTextureScales s300 = CTextureScales::For(300);
    EXPECT_EQ(s300.cellSize, 72);
    EXPECT_EQ(s300.dotSizeLimit, 15);
    const CTextureScales s = CTextureScales::For(150);
    EXPECT_EQ(s.cellSize, 36);
    EXPECT_EQ(s.dilationStep, 2);
    EXPECT_EQ(s.speckPixels, 8);
    EXPECT_EQ(s.speckSize, 2);
    EXPECT_EQ(s.dotSizeLimit, 6);
    EXPECT_EQ(s.shortRun, 1);
    EXPECT_EQ(s.largeObjectSize, 10);
    // Every length stays at least 1, however low the resolution.
    const CTextureScales s1 = CTextureScales::For(1);
    for (int v : {s1.cellSize, s1.dilationStep, s1.speckPixels, s1.speckSize, s1.shortRun, s1.largeObjectSize})
        EXPECT_EQ(v, 1);
    EXPECT_THROW(CTextureScales::For(0), Mrw::CInternalError);
}

TEST(TextureExtractor, CellClassesWithExactFractions) {
    struct Case {
        int n, s, t, g2, g4, expected;
    };
    for (const Case& c : {Case{10, 0, 0, 0, 0, 3}, Case{9, 0, 0, 0, 0, 4}, Case{40, 0, 0, 0, 0, 2},
                          Case{0, 400, 5, 7, 8, 0}, Case{0, 400, 6, 7, 8, 1}, Case{0, 400, 6, 0, 0, 3},
                          Case{0, 400, 5, 0, 0, 2}, Case{0, 199, 0, 7, 8, 4}, Case{0, 200, 6, 3, 4, 1}, Case{0, 200, 7, 3, 4, 4}})
        EXPECT_EQ(ClassifyTextureCell(c.n, c.s, c.t, c.g2, c.g4), c.expected)
            << c.n << " " << c.s << " " << c.t << " " << c.g2 << " " << c.g4;
}

CTextureRect Cell(int col, int row) {
    CTextureRect r;
    r.rect = Mrw::CRect(72 * col, 72 * row, 72 * col + 72, 72 * row + 72);
    r.specks = 1;
    r.shortRuns = 400;
    return r;
}

TEST(TextureExtractor, AdjacentCellsMergeWithinAndAcrossLists) {
    CTextureRectList a{Cell(1, 0), Cell(0, 0)}, b;
    MergeTextureRects(a, b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].rect, Mrw::CRect(0, 0, 144, 72));
    EXPECT_EQ(a[0].specks, 2);
    EXPECT_EQ(a[0].shortRuns, 800);
    // With a class 1 cell of the same row from the other list; a cell of another row that only
    // touches at a corner stays out.
    CTextureRectList first{Cell(0, 0)}, second{Cell(1, 0), Cell(2, 1)};
    MergeTextureRects(first, second);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rect, Mrw::CRect(0, 0, 144, 72));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].rect, Cell(2, 1).rect);
    // A cell half as high as its neighbour's side does not qualify at 3/5.
    CTextureRect low = Cell(1, 0);
    low.rect.bottom = 30;
    CTextureRectList c{Cell(0, 0), low}, d;
    MergeTextureRects(c, d);
    EXPECT_EQ(c.size(), 2u);
}

TEST(TextureExtractor, PlainLineHasNoRegion) {
    const CRLEImage line = LumenRender::ToRLEImage(RenderLine("A plain line of text, no texture at all."));
    CTextureExtractor extractor(line, 300);
    std::vector<CTextureRegion> regions;
    extractor.FindTextureRegions(regions);
    EXPECT_TRUE(regions.empty());
    CRLEImage cleaned, texture;
    extractor.BuildFilteredImage(regions, cleaned, texture);
    EXPECT_EQ(cleaned.GetData(), line.GetData());
    EXPECT_EQ(texture.GetBlackPixelCount(), 0);
    EXPECT_EQ(texture.GetWidth(), line.GetWidth());
    EXPECT_EQ(texture.GetHeight(), line.GetHeight());
}

TEST(TextureExtractor, DitheredRampUnderALine) {
    // Ramps from light to middle gray, Floyd-Steinberg and ordered, over the middle third.
    const LumenRender::SBitImage clean = RenderLine("Texture lies under these letters and the words go on");
    const int x0 = clean.width / 3, w = clean.width / 3;
    for (const std::string option : {"-floyd", "-dither8"}) {
        for (int light : {8, 20, 40}) {
            SCOPED_TRACE(testing::Message() << option << " " << light);
            const LumenRender::SBitImage patch = DitheredRamp(w, clean.height, light, 2 * light + 30, option);
            const CRLEImage image = LumenRender::ToRLEImage(Overlay(clean, patch, x0, 0));
            CTextureExtractor extractor(image, 300);
            std::vector<CTextureRegion> regions;
            extractor.FindTextureRegions(regions);
            ASSERT_FALSE(regions.empty());
            bool dots = false;
            for (const CTextureRegion& r : regions) {
                EXPECT_GE(r.left, x0 - 4);
                EXPECT_LE(r.right, x0 + w + 4);
                EXPECT_LE(r.dotSize, extractor.Scales().dotSizeLimit);
                dots |= r.kind <= 1;
            }
            CRLEImage cleaned, texture;
            extractor.BuildFilteredImage(regions, cleaned, texture);
            int missing = 0, extra = 0;
            Compare(clean, cleaned, missing, extra);
            EXPECT_LE(50 * missing, Ink(clean));  // the letters within 2 %
            EXPECT_LE(10 * extra, Ink(patch));    // and little of the texture left
            // The texture image holds dots of the patch; of the letters at most a few pixels that
            // the single-pixel rule cuts off thin strokes.
            LumenRender::SBitImage dotsOnly = LumenRender::SBitImage{clean.width, clean.height, {}};
            dotsOnly.bits.assign(clean.bits.size(), 0);
            for (int y = 0; y < patch.height; ++y)
                for (int x = 0; x < patch.width; ++x)
                    dotsOnly.bits[size_t(y) * clean.width + x0 + x] = patch.At(x, y);
            int outside = 0, inside = 0;
            Compare(dotsOnly, texture, inside, outside);
            EXPECT_LE(100 * outside, Ink(clean));
            if (dots) {
                EXPECT_GT(texture.GetBlackPixelCount() - outside, 0);
            }
        }
    }
}

}  // namespace
