// The texture rules of a gray strip: which cells are isolated spots, which 32-column bands are
// cleaned of them, and the dominant size of the binarized strip's areas.
#include "lumen/VidOvide/images/GrayTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

// Parameters of a strip of height h whose core is rows [coreStart, coreEnd).
CBinarizationParams StripParams(int h, int coreStart, int coreEnd) {
    CBinarizationParams p;
    p[0] = coreEnd;
    p[1] = coreStart;
    p[2] = h;
    return p;
}

constexpr int kCell = 4;
constexpr uint8_t kLevel = 20;       // the level of every column
constexpr uint8_t kBackground = 10;  // below the level: its cells have the value 0
constexpr uint8_t kInk = 30;         // a cell of it has the value 100 * (30 - 20) = 1000

struct CCell {
    int i, j;  // on the plain grid of 4-pixel cells
};

CGrayImage Strip(int w, int h, const std::vector<CCell>& inked) {
    CGrayImage image = CGrayImage::Create(w, h, 300);
    std::fill(image->Data(), image->Data() + image->DataSize(), kBackground);
    for (const CCell& c : inked)
        for (int y = c.j * kCell; y < (c.j + 1) * kCell; ++y)
            for (int x = c.i * kCell; x < (c.i + 1) * kCell; ++x) image->Row(y)[x] = kInk;
    return image;
}

CThresholds Levels(int w) {
    CThresholds levels = CThresholds::Create(uint32_t(w));
    std::fill(levels->Data(), levels->Data() + w, kLevel);
    return levels;
}

// The plain-grid cells of a 40 x 40 strip that one plain pass marks as spots, as "i,j" texts.
std::vector<std::string> SpotCells(const std::vector<CCell>& inked) {
    const CGrayImage image = Strip(40, 40, inked);
    CGrayTextureExtractor extractor(image, StripParams(40, 12, 28), Levels(40), kCell);
    extractor.MarkSpots(0, 0);
    std::vector<std::string> spots;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const int n = extractor.SpotCount(i * kCell, j * kCell);
            // A cell is marked whole.
            for (int y = j * kCell; y < (j + 1) * kCell; ++y)
                for (int x = i * kCell; x < (i + 1) * kCell; ++x) EXPECT_EQ(extractor.SpotCount(x, y), n);
            if (n) spots.push_back(std::to_string(i) + "," + std::to_string(j));
        }
    return spots;
}

}  // namespace

TEST(GrayTexture, SpotMarking) {
    const struct {
        const char* name;
        std::vector<CCell> inked;
        std::vector<std::string> spots;
    } cases[] = {
        // Each of the two has one strong neighbour, and nothing strong lies beyond it.
        {"a pair on blank paper", {{4, 4}, {5, 4}}, {"4,4", "5,4"}},
        {"a diagonal pair", {{4, 4}, {5, 5}}, {"4,4", "5,5"}},
        // The middle cell has two strong neighbours; each end finds the third cell beyond its
        // best neighbour.
        {"three in a row", {{4, 4}, {5, 4}, {6, 4}}, {}},
        {"exactly two strong neighbours", {{4, 4}, {5, 4}, {4, 5}}, {}},
        // The best neighbour of a lone cell is blank, so m is 0 and every cell beyond it
        // counts as strong.
        {"a lone cell", {{4, 4}}, {}},
        // On the grid's edge there is no column beyond the best neighbour.
        {"a pair on the right edge", {{8, 1}, {9, 1}}, {"8,1", "9,1"}},
        {"ink below the levels only", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SpotCells(c.inked), c.spots) << c.name;
}

// The shifted grid starts with a half cell: with cells of 4 the first column and row of cells
// are 2 pixels wide, the others cover [4i - 2, 4i + 2). Counts of the two passes add up.
TEST(GrayTexture, ShiftedGridAndPassesAddUp) {
    CGrayImage image = Strip(40, 40, {});
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 10; ++x) image->Row(y)[x] = kInk;  // shifted cells (1, 1) and (2, 1)
    CGrayTextureExtractor extractor(image, StripParams(40, 12, 28), Levels(40), kCell);
    EXPECT_EQ(extractor.HalfCell(), 2);
    extractor.MarkSpots(extractor.HalfCell(), extractor.HalfCell());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(extractor.SpotCount(x, y), x >= 2 && x < 10 && y >= 2 && y < 6) << x << "," << y;
    extractor.MarkSpots(extractor.HalfCell(), extractor.HalfCell());
    EXPECT_EQ(extractor.SpotCount(2, 2), 2);
    extractor.ClearSpots();
    EXPECT_EQ(extractor.SpotCount(2, 2), 0);
}

// A strip of 40 columns has a band of 32 and one of 8, each decided by its own counts. Core
// rows 12..27 (the outer band 4..36): a band has texture when its spot pixels outside the core
// exceed a hundredth of the outer span minus the core span; with fewer than 5% of its core
// span in the core, only the spots outside the core go.
TEST(GrayTexture, CleaningByBandsOf32Columns) {
    const struct {
        const char* name;
        std::vector<CCell> inked;
        // Pixels (x, y) and the value each has in the cleaned strip.
        std::vector<std::tuple<int, int, int>> expected;
    } cases[] = {
        {"spots in the core only: no texture",
         {{1, 4}, {2, 4}},
         {{4, 16, kInk}, {8, 16, kInk}, {0, 16, kBackground}}},
        {"a few core spots: only those outside go",
         {{1, 2}, {1, 3}},  // rows 8..11 outside the core, 12..15 inside
         {{4, 8, 0}, {7, 11, 0}, {4, 12, kInk}, {7, 15, kInk}, {0, 8, kBackground}}},
        {"many core spots: all go",
         {{8, 1}, {9, 1}, {8, 5}, {9, 5}},  // the narrow band, outside and inside the core
         {{32, 4, 0}, {39, 7, 0}, {32, 20, 0}, {39, 23, 0}, {31, 4, kBackground}}},
        {"the narrow band alone has texture",
         {{8, 1}, {9, 1}, {1, 4}, {2, 4}},
         {{32, 4, 0}, {4, 16, kInk}}},
    };
    for (const auto& c : cases) {
        const CGrayImage image = Strip(40, 40, c.inked);
        CGrayTextureExtractor extractor(image, StripParams(40, 12, 28), Levels(40), kCell);
        extractor.MarkSpots(0, 0);
        const CGrayImage cleaned = extractor.GetCleanedImage();
        for (const auto& [x, y, v] : c.expected) EXPECT_EQ(cleaned->Row(y)[x], v) << c.name << " at " << x << "," << y;
        // The source strip is left as it was, and the cleaned image is built once.
        const CGrayImage source = Strip(40, 40, c.inked);
        EXPECT_TRUE(std::equal(image->Data(), image->Data() + image->DataSize(), source->Data())) << c.name;
        EXPECT_EQ(extractor.GetCleanedImage().Get(), cleaned.Get()) << c.name;
    }
}

namespace {

// A binarized strip of 100 x 60 with its core in rows 20..39: a bar of text of 70 x 10 in the
// core, square dots of side 2 and 3 above the core (rows 5..) and below
// it (rows 45..).
struct CDots {
    int above2, above3, below2, below3;
};

CRLEImage DottedStrip(const CDots& dots, bool bar) {
    Pixels px(100, 60);
    if (bar)
        for (int y = 25; y < 35; ++y)
            for (int x = 15; x < 85; ++x) px.set(x, y);
    int x = 2;
    auto square = [&](int top, int side) {
        for (int y = top; y < top + side; ++y)
            for (int i = 0; i < side; ++i) px.set(x + i, y);
        x += side + 2;
    };
    for (int k = 0; k < dots.above2; ++k) square(5, 2);
    for (int k = 0; k < dots.above3; ++k) square(5, 3);
    x = 2;
    for (int k = 0; k < dots.below2; ++k) square(45, 2);
    for (int k = 0; k < dots.below3; ++k) square(45, 3);
    return Encode(px);
}

}  // namespace

TEST(GrayTexture, DominantAreaSize) {
    const CBinarizationParams core20 = StripParams(60, 20, 40);
    const struct {
        const char* name;
        CDots dots;
        bool bar;
        int resolution;
        CBinarizationParams params;
        int size;
    } cases[] = {
        // At 300 dpi the size limit is 3. n = 10 dots of 2: 10 * 4 * 1000 > 6 * (60 - 9) * 100,
        // and 2 * S = 40 < the bar's 70.
        {"dots of two", {5, 0, 5, 0}, true, 300, core20, 2},
        // Six of 3 against five of 2: 5 > 3 * 6 / 4, so the smaller size is answered.
        {"the size below when it is nearly as common", {3, 3, 2, 3}, true, 300, core20, 2},
        {"dots of three", {0, 5, 0, 5}, true, 300, core20, 3},
        // Without large areas the small ones are not texture beside text.
        {"no text", {5, 0, 5, 0}, false, 300, core20, 0},
        // The rest of the strip must hold at least 5 counted areas on either side.
        {"four below", {5, 0, 4, 0}, true, 300, core20, 0},
        {"too few dots", {3, 0, 3, 0}, true, 300, core20, 0},
        // The size limit 3 * 149 / 300 rounds to 1.
        {"149 dpi", {5, 0, 5, 0}, true, 149, core20, 0},
        {"66 dpi", {5, 0, 5, 0}, true, 66, core20, 0},
        {"150 dpi: size limit 2", {5, 0, 5, 0}, true, 150, core20, 2},
        // A core of 13 rows is below 14 * 300 / 300.
        {"a short core", {5, 0, 5, 0}, true, 300, StripParams(60, 22, 35), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindDominantAreaSize(DottedStrip(c.dots, c.bar), c.params, c.resolution), c.size) << c.name;
}

TEST(GrayTexture, BadArguments) {
    const CGrayImage image = Strip(8, 8, {});
    EXPECT_THROW(CGrayTextureExtractor(CGrayImage(), StripParams(8, 2, 6), Levels(8), kCell), Mrw::CInternalError);
    EXPECT_THROW(CGrayTextureExtractor(image, StripParams(8, 2, 6), Levels(8), 0), Mrw::CErrorException);
    EXPECT_THROW(FindDominantAreaSize(DottedStrip({}, false), StripParams(60, 20, 40), 0), Mrw::CErrorException);
}
