/*
 * Exercises the width stretchers, the slope measure, the byte conversion and the whole
 * normalization with small drawn bitmaps, then with rendered letters. The drawn cases pin exact
 * rows, so a change in how run ends are rounded shows up as a different string. The letter test is
 * statistical: it compares byte images by the number of differing positions and asks for a share
 * of successes, not perfection.
 */
#include "lumen/VidOvide/contours/StandardImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using ContourTest::FromRows;

// Reads the image back through MakeByteImage, row by row with the width as stride, so failures
// print as pictures in the notation FromRows takes.
std::vector<std::string> RowsOf(const CRLEImage& image) {
    std::vector<std::string> rows;
    std::vector<uint8_t> bytes = MakeByteImage(image);
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.GetWidth(); ++x) row += bytes[size_t(y * image.GetWidth() + x)] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(NormalizeStandardImage, StretchKeepingRuns) {
    CRLEImage image = FromRows({"...#......", "##########", "#........#"});
    // Halving sends the single pixel at column 3 to the span 1.5 to 2, whose ends both round to 2.
    // Plain rounding would drop it; the expected row keeps one pixel there.
    CRLEImage half = StretchWidthKeepingRuns(image, 5);
    EXPECT_EQ(RowsOf(half), (std::vector<std::string>{"..#..", "#####", "#...#"}));
    EXPECT_EQ(half.GetWidth(), 5);
    EXPECT_THROW(StretchWidthKeepingRuns(image, 0), Mrw::CInternalError);
    // Growing maps every run onto its rounded columns.
    EXPECT_EQ(RowsOf(StretchWidthKeepingRuns(FromRows({"#.#."}), 8)), (std::vector<std::string>{"##..##.."}));
}

TEST(NormalizeStandardImage, StretchInTwoParts) {
    CRLEImage image = FromRows({"#..##....#", "##########"});
    // Source columns before 4 go to the first 10 of 20 target columns and the rest to the others.
    // The run over columns 3 and 4 crosses the split and must come out unbroken, as columns 8 to
    // 11.
    CRLEImage two = StretchWidthInTwoParts(4, image, 20, 10);
    // Columns 0 .. 3 fill 0 .. 9 at the edges 0, 3, 5, 8, 10; columns 4 .. 9 fill 10 .. 19
    // at the edges 10, 12, 13, 15, 17, 18, 20.
    EXPECT_EQ(RowsOf(two), (std::vector<std::string>{"###.....####......##", "####################"}));
    // Both parts need at least one source and one target column: a source split at 0 or 10, or a
    // target split at 20, leaves one side with nothing.
    EXPECT_THROW(StretchWidthInTwoParts(0, image, 20, 10), Mrw::CInternalError);
    EXPECT_THROW(StretchWidthInTwoParts(4, image, 20, 20), Mrw::CInternalError);
    EXPECT_THROW(StretchWidthInTwoParts(10, image, 20, 10), Mrw::CInternalError);
}

TEST(NormalizeStandardImage, SmallPieces) {
    // For a size of 16 the allowed range is 4 to 12: values outside move to the nearer bound, and
    // 7 stays.
    EXPECT_EQ(ClampToMiddleHalf(16, 1), 4);
    EXPECT_EQ(ClampToMiddleHalf(16, 15), 12);
    EXPECT_EQ(ClampToMiddleHalf(16, 7), 7);
    EXPECT_EQ(MakeByteImage(FromRows({"...", "..."})), std::vector<uint8_t>(6, 0));
    // Black becomes 255 and white 0, in row order with no padding between rows.
    EXPECT_EQ(MakeByteImage(FromRows({"#.", ".#"})), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// A slanted stroke: the bottom half's centroid lies dx columns left of the top half's.
CRLEImage Slanted(int height, int dxPerRows, int rows) {
    std::vector<std::string> lines;
    // The top row has the largest offset, (height - 1) * dxPerRows / rows, and the stroke is two
    // pixels wide, so the extra 4 columns keep it inside the line.
    int width = height * dxPerRows / rows + 4;
    for (int y = 0; y < height; ++y) {
        std::string line(size_t(width), '.');
        int x = (height - 1 - y) * dxPerRows / rows;
        line[size_t(x)] = line[size_t(x) + 1] = '#';
        lines.push_back(line);
    }
    return FromRows(lines);
}

TEST(NormalizeStandardImage, SlopesAreLimited) {
    // Right-leaning by 5 columns every 6 rows: limited to 2/3.
    EXPECT_EQ(GetStandardSlope(Slanted(24, 5, 6)), Mrw::rational(2, 3));
    // A slope of 1/2 is below the limit of 2/3, so it comes back exactly.
    EXPECT_EQ(GetStandardSlope(Slanted(24, 1, 2)), Mrw::rational(1, 2));
    CRLEImage left = Slanted(24, 1, 1);
    left.MirrorHorizontally();
    EXPECT_EQ(GetStandardSlope(left), Mrw::rational(-2, 3));
    // All the black is in the top half, so there is no bottom centroid to compare with and the
    // slope is 0.
    EXPECT_EQ(GetStandardSlope(FromRows({"#...", "....", "....", "...."})), Mrw::rational(0));

    // Heights of 1 and above 1024 are never straightened: with the slant flag or without,
    // the result is the same.
    SStandardImageParams plain{16, 16, 0}, slant{16, 16, StandardImageFlags::kSlant};
    for (int height : {1, 1030}) {
        // The tall stroke leans by one column in four rows, so straightening it would visibly
        // change the result.
        CRLEImage image = height == 1 ? FromRows({"##..##"}) : Slanted(height, 1, 4);
        EXPECT_TRUE(NormalizeStandardImage(image, 99, plain).IsEqual(NormalizeStandardImage(image, 99, slant)));
    }
    // A slanted bar straightened is an upright bar.
    CRLEImage upright = NormalizeStandardImage(Slanted(30, 1, 2), 99, slant);
    CRLEImage leaning = NormalizeStandardImage(Slanted(30, 1, 2), 99, plain);
    // At height 30 straightening is allowed, so with a lean of 1/2 the flag has to make a
    // difference.
    EXPECT_FALSE(upright.IsEqual(leaning));
}

TEST(NormalizeStandardImage, ResultsAreTheStandardSizeTransposed) {
    CRLEImage tall = FromRows({"##....", "##....", "######", "##..##", "##..##", "######", "##....", "##...."});
    // Neither the flag combination nor the size word may change the output dimensions.
    for (int flags : {0, 1, 4, 5, 8, 2 | 8, 1 | 2 | 4}) {
        for (int sizeWord : {10, 40}) {
            CRLEImage out = NormalizeStandardImage(tall, sizeWord, SStandardImageParams{12, 20, flags});
            // Lines are the source's columns: width 20 (height), 12 lines (width).
            EXPECT_EQ(out.GetWidth(), 20) << flags;
            EXPECT_EQ(out.GetHeight(), 12) << flags;
            EXPECT_GT(out.GetBlackPixelCount(), 0) << flags;
        }
    }
    // An empty source stays empty instead of becoming a white image of the standard size.
    EXPECT_TRUE(NormalizeStandardImage(CRLEImage(), 40, SStandardImageParams{12, 20, 0}).IsEmpty());
}

// Letters of one face at three sizes: normalized, each agrees better with the same letter at
// another size than with any other letter there.
TEST(NormalizeStandardImage, RenderedLettersMatchAcrossSizes) {
    const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
    const double kSizes[] = {8, 12, 24};
    const SStandardImageParams params{16, 16, StandardImageFlags::kRatioRules};
    LumenRender::CRenderer renderer;
    std::vector<std::vector<std::vector<uint8_t>>> norm(3);
    for (int s = 0; s < 3; ++s)
        for (char c : kLetters) {
            LumenRender::SRenderRequest r;
            r.text = std::string(1, c);
            r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
            r.font.sizePt = kSizes[s];
            LumenRender::SRenderResult out;
            renderer.Render(r, out);
            CRLEImage image = LumenRender::ToRLEImage(out.bits);
            int top = 0, left = 0;
            // Trimming removes the placement inside the rendered bitmap and makes GetHeight the
            // letter's own height, which is passed on as the size word.
            image.TrimToBlackBounds(top, left);
            ASSERT_FALSE(image.IsEmpty()) << c;
            norm[size_t(s)].push_back(MakeByteImage(NormalizeStandardImage(image, image.GetHeight(), params)));
            // 16 by 16 gives 256 bytes. The distance below indexes both vectors by the first one's
            // size, so equal lengths are required.
            ASSERT_EQ(norm[size_t(s)].back().size(), 256u);
        }
    auto distance = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int d = 0;
        for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
        return d;
    };
    int agree = 0, total = 0;
    for (int s = 0; s < 3; ++s)
        for (int other = 0; other < 3; ++other) {
            // Six ordered pairs of sizes with 26 letters each make 156 comparisons, so the 90
            // percent bound needs at least 141 successes.
            if (other == s) continue;
            for (size_t i = 0; i < kLetters.size(); ++i) {
                int same = distance(norm[size_t(s)][i], norm[size_t(other)][i]), nearestOther = INT_MAX;
                for (size_t j = 0; j < kLetters.size(); ++j)
                    if (j != i) nearestOther = std::min(nearestOther, distance(norm[size_t(s)][i], norm[size_t(other)][j]));
                // A tie with another letter counts as a failure.
                agree += same < nearestOther;
                ++total;
            }
        }
    EXPECT_GE(agree * 100, 90 * total) << agree << " of " << total;
    RecordProperty("agreeing", agree);
    RecordProperty("pairs", total);
}

}  // namespace
