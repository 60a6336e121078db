// Texture removal: the typical run length, the splice across a rectangle's edge, the regions
// set aside for a second pass, and the sparse regions put back.
#include <gtest/gtest.h>

#include "lumen/page/TextureExtractor.h"
#include "lumen/page/TextureFixture_test.h"

namespace {

using namespace TextureTest;

CTextureRegion Region(const Mrw::CRect& r, int kind, int dotPixels, int dotSize) {
    CTextureRegion region;
    region.SetRect(r);
    region.kind = kind;
    region.dotPixels = dotPixels;
    region.dotSize = dotSize;
    return region;
}

TEST(TextureRemoval, TypicalRunLength) {
    // Runs of 2 every other column: typical length 2.
    std::string dots;
    for (int i = 0; i < 20; ++i) dots += "##..";
    const CRLEImage short2 = FromRows({dots, dots});
    EXPECT_TRUE(CTextureExtractor::TypicalRunLengthBelow(Mrw::CRect(0, 0, 80, 2), short2, 4));
    EXPECT_FALSE(CTextureExtractor::TypicalRunLengthBelow(Mrw::CRect(0, 0, 80, 2), short2, 2));
    // No run shorter than min(64, width): nothing counted, the answer is false.
    const CRLEImage bars = FromRows({std::string(70, '#'), std::string(4, '.') + std::string(66, '#')});
    EXPECT_FALSE(CTextureExtractor::TypicalRunLengthBelow(Mrw::CRect(0, 0, 70, 2), bars, 64));
    // A region 2 wide counts only runs shorter than 2, over whole lines.
    EXPECT_FALSE(CTextureExtractor::TypicalRunLengthBelow(Mrw::CRect(0, 0, 2, 2), short2, 64));
}

TEST(TextureRemoval, SpliceAcrossAnEdge) {
    const CRLEImage base = FromRows({"##########", "##########", "##########"});
    const CRLEImage insert = FromRows({"..........", "...#..#...", ".........."});
    // The base's run crossing the left edge keeps its part left of it; inside, the insert.
    EXPECT_TRUE(SpliceRect(base, insert, Mrw::CRect(2, 1, 7, 2))
                    .IsEqual(FromRows({"##########", "##.#..####", "##########"})));
    // Clipped to the image; images of different sizes are refused.
    EXPECT_TRUE(SpliceRect(base, insert, Mrw::CRect(5, -3, 40, 2))
                    .IsEqual(FromRows({"#####.....", "#####.#...", "##########"})));
    EXPECT_THROW(SpliceRect(base, FromRows({"..."}), Mrw::CRect(0, 0, 1, 1)), Mrw::CInternalError);
}

TEST(TextureRemoval, EmptyRegionListLeavesTheImage) {
    const CRLEImage image = FromRows({"..##..", "#....#"});
    CTextureExtractor extractor(image, 300);
    CRLEImage cleaned, texture;
    extractor.BuildFilteredImage({}, cleaned, texture);
    EXPECT_EQ(cleaned.GetData(), image.GetData());
    EXPECT_EQ(texture.GetWidth(), 6);
    EXPECT_EQ(texture.GetHeight(), 2);
    EXPECT_EQ(texture.GetBlackPixelCount(), 0);
    CRLEImage held = image;
    EXPECT_THROW(extractor.BuildFilteredImage({}, cleaned, held), Mrw::CInternalError);
}

TEST(TextureRemoval, DotRegionsWhoseRunsStayShortAreLeftAlone) {
    // Squares of 2 x 2 too big for the region's dots, and single pixels that are: the runs stay
    // short after both passes.
    std::vector<std::string> rows(8, std::string(40, '.'));
    for (int x = 0; x < 40; x += 4) rows[1][x] = rows[1][x + 1] = rows[2][x] = rows[2][x + 1] = '#';
    for (int x = 1; x < 40; x += 4) rows[5][x] = '#';
    const CRLEImage image = FromRows(rows);
    const Mrw::CRect all(0, 0, 40, 8);
    CTextureExtractor extractor(image, 300);
    // Kind 0: not spliced, the input stays as it was.
    CRLEImage cleaned, texture;
    extractor.BuildFilteredImage({Region(all, 0, 1, 1)}, cleaned, texture);
    EXPECT_TRUE(cleaned.IsEqual(image));
    // Kind 1: spliced in the second pass, which takes the single pixels out into the texture.
    CRLEImage cleaned1, texture1;
    extractor.BuildFilteredImage({Region(all, 1, 1, 1)}, cleaned1, texture1);
    EXPECT_EQ(cleaned1.GetBlackPixelCount(), 40);
    EXPECT_EQ(texture1.GetBlackPixelCount(), 10);
}

TEST(TextureRemoval, SparseLightTextureIsPutBack) {
    // A kind 1 candidate of 100 x 10: restored with 1 to 20 four-connected objects, not with 21
    // or with none.
    const int w = 120, h = 30;
    const Mrw::CRect band(10, 10, 110, 20);
    const CRLEImage cleaned = FromRows(std::vector<std::string>(h, std::string(w, '.')));
    for (int objects : {0, 1, 20, 21}) {
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (int i = 0; i < objects; ++i) rows[12 + i % 2][12 + 4 * i] = '#';
        const CRLEImage texture = FromRows(rows);
        CTextureExtractor extractor(cleaned, 300);
        const CRLEImage restored =
            extractor.RestoreSparseTexture(cleaned, texture, {Region(Mrw::CRect(0, 0, w, h), 1, 4, 2)}, band);
        const bool expected = objects >= 1 && objects <= 20;
        EXPECT_EQ(restored.GetBlackPixelCount(), expected ? objects : 0) << objects;
        if (!expected) {
            EXPECT_EQ(restored.GetData(), cleaned.GetData()) << objects;
        }
    }
    // Kinds 2 and 3 never take part; a band without texture returns the cleaned image unscanned.
    std::vector<std::string> rows(h, std::string(w, '.'));
    rows[12][20] = '#';
    const CRLEImage texture = FromRows(rows);
    CTextureExtractor extractor(cleaned, 300);
    EXPECT_EQ(extractor.RestoreSparseTexture(cleaned, texture, {Region(band, 2, 4, 2)}, band).GetData(), cleaned.GetData());
    EXPECT_EQ(extractor.RestoreSparseTexture(cleaned, texture, {Region(band, 1, 4, 2)}, Mrw::CRect(0, 20, w, 30)).GetData(),
              cleaned.GetData());
    EXPECT_THROW(extractor.RestoreSparseTexture(cleaned, texture, {}, Mrw::CRect(0, 0, w + 1, 5)), Mrw::CInternalError);
}

}  // namespace
