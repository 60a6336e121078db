// Narrowing of texture regions: the coverage margins, the cut of sparse fragments before a gap
// of an eighth of a cell, the short-run source.
#include "lumen/page/TextureRectCalculator.h"

#include <gtest/gtest.h>

namespace {

// Dots of width and height w at the given columns of one row band, as the object scan gives
// them.
void AddDots(CTextureRectCalculator& c, const std::vector<int>& xs, int y, int w) {
    for (int x : xs) {
        CTextureRectCalculator::AddCoverage(c.columns, x, x + w, w, 1);
        CTextureRectCalculator::AddCoverage(c.rows, y, y + w, w, 1);
    }
}

TEST(TextureRectangle, TotalBelowEightKeepsTheRegion) {
    CTextureRectCalculator c(Mrw::CRect(0, 0, 200, 100), 72, true);
    // One dot of width 1: its coverage sums to 4 on each axis.
    AddDots(c, {100}, 50, 1);
    EXPECT_EQ(c.CalculateRect(), Mrw::CRect(0, 0, 200, 100));
}

TEST(TextureRectangle, DotMarginsCountAsCoverage) {
    CTextureRectCalculator c(Mrw::CRect(0, 0, 300, 200), 72, true);
    // Dots of width 3 spanning the columns [100, 130) and the rows [80, 83).
    std::vector<int> xs;
    for (int x = 100; x < 130; x += 3) xs.push_back(x);
    AddDots(c, xs, 80, 3);
    EXPECT_EQ(c.CalculateRect(), Mrw::CRect(100 - 3, 80 - 3, 130 + 3 - 1, 83 + 3 - 1));
}

// A body of dense dots and, within the first cell, a small fragment before a gap.
Mrw::CRect FragmentCase(int gap) {
    const int window = 80, w = 2;  // G = 10
    CTextureRectCalculator c(Mrw::CRect(0, 0, 400, 50), window, true);
    // The fragment: two dots at 0 and 2, covering [0 - 2, 6) after its margins (ends at 5).
    AddDots(c, {0, 2}, 20, w);
    // The body starts gap positions after the fragment's last covered position.
    const int bodyStart = 6 + gap + w;
    std::vector<int> body;
    for (int x = bodyStart; x < 300; x += 2) body.push_back(x);
    AddDots(c, body, 20, w);
    return c.CalculateRect();
}

TEST(TextureRectangle, FragmentBeforeAGapOfAnEighthCellIsCut) {
    EXPECT_EQ(FragmentCase(10).left, 6 + 10 + 2 - 2);  // the body's first covered column
    EXPECT_EQ(FragmentCase(9).left, 0);                 // one position shorter: kept
}

TEST(TextureRectangle, ShortRunCoverageFindsTheDottedStretch) {
    // One-pixel dots on every other column from 40 to 120 and every other line from 10 to 18.
    std::vector<uint32_t> words;
    for (int y = 0; y < 30; ++y) {
        if (y >= 10 && y < 20 && y % 2 == 0)
            for (int x = 40; x < 120; x += 2) words.push_back(MakeRLERun(x, x + 1));
        words.push_back(RLE_LINE_END);
    }
    const CRLEImage image = CRLEImage::FromRunWords(160, 30, words.data(), words.size());
    CTextureRectCalculator c(Mrw::CRect(0, 0, 160, 30), 72, false);
    c.lengthLimit = 3;
    CollectRunStatistics(c, image);
    const Mrw::CRect r = c.CalculateRect();
    EXPECT_GE(r.left, 38);
    EXPECT_LE(r.left, 40);
    EXPECT_GE(r.right, 118);
    EXPECT_LE(r.right, 121);
    EXPECT_GE(r.top, 9);
    EXPECT_LE(r.bottom, 21);
}

}  // namespace
