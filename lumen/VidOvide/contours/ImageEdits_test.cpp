#include "lumen/VidOvide/contours/ImageEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

// A ring with a speck in its hole, and a blob beside it.
const std::vector<std::string> kRows = {
    "#######......###",
    "#.....#......###",
    "#..#..#.........",
    "#.....#.........",
    "#######.........",
    "................",
};

CContour* ContourWithBoxLeft(CRecognizerImage& image, int left) {
    for (CContour* c : image.GetContourImage())
        if (c->GetPixelRect().left == left) return c;
    return nullptr;
}

TEST(ImageEdits, KeepPixelsInsideContourKeepsWhatTheContourEncloses) {
    auto image = Make(kRows);
    CContour* ring = ContourWithBoxLeft(*image, 0);
    ASSERT_NE(ring, nullptr);
    const CConnectedContour contour(ring);
    KeepPixelsInsideContour(*image, contour);
    // The ring and the speck in its hole stay; the blob beside it goes, and the box shrinks.
    PixelSet want;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            if (kRows[size_t(y)][size_t(x)] == '#') want.emplace(x, y);
    EXPECT_EQ(PixelsOf(*image), want);
    EXPECT_EQ(image->GetBoundingRect(), CImageRect(0, 0, 6, 4));

    // Keeping the blob leaves the blob only.
    auto again = Make(kRows);
    CContour* blob = ContourWithBoxLeft(*again, 13);
    ASSERT_NE(blob, nullptr);
    KeepPixelsInsideContour(*again, CConnectedContour(blob));
    EXPECT_EQ(PixelsOf(*again), (PixelSet{{13, 0}, {14, 0}, {15, 0}, {13, 1}, {14, 1}, {15, 1}}));

    // No contour: nothing changes, even on a frozen image.
    auto frozen = Make(kRows);
    frozen->SetFrozen(true);
    KeepPixelsInsideContour(*frozen, CConnectedContour());
    EXPECT_EQ(PixelsOf(*frozen), PixelsOf(*Make(kRows)));
    EXPECT_THROW(KeepPixelsInsideContour(*frozen, contour), Mrw::CInternalError);
}

TEST(ImageEdits, CutByLineBesideBandSparesTheBandOnTheClearedSide) {
    std::mt19937 rng(11);
    const PixelSet start = RandomSet(rng, 0, 0, 24, 24, 55);
    const struct {
        int angle, reference;
        double width;
    } cases[] = {{90, 0, 2.0}, {90, 180, 3.5}, {0, 90, 1.0}, {45, 135, 2.5}, {-60, 10, 4.0}, {170, 170, 0.75}};
    const CImagePoint at(11, 12);
    for (const auto& c : cases) {
        auto image = FromSet(start);
        CutByLineBesideBand(*image, at, c.angle, c.reference, c.width);
        const bool plus = ((c.angle - c.reference) % 360 + 360) % 360 >= 180;
        const double a = c.angle * M_PI / 180;
        const PixelSet got = PixelsOf(*image);
        for (auto p : start) {
            // The signed distance of the pixel's centre from the line, towards angle + 90.
            const double side = -(p.first - at.x) * std::sin(a) + (p.second - at.y) * std::cos(a);
            const double beyond = plus ? -side : side;  // > 0 on the cleared side
            const double margin = beyond - c.width;
            // The tables round sin and cos: only pixels within a hair of the band's edge may
            // differ from the exact rule.
            if (std::abs(margin) < 0.06) continue;
            EXPECT_EQ(got.count(p) != 0, margin < 0) << c.angle << " " << c.reference << " at " << p.first << ","
                                                      << p.second;
        }
    }
    // No width: the image's own cut.
    auto mine = FromSet(start), theirs = FromSet(start);
    CutByLineBesideBand(*mine, at, 30, 300, 0.0);
    theirs->CutByLine(at, 30, 300);
    EXPECT_EQ(PixelsOf(*mine), PixelsOf(*theirs));
    CutByLineBesideBand(*mine, at, 30, 300, std::nan(""));
    EXPECT_EQ(PixelsOf(*mine), PixelsOf(*theirs));
}

}  // namespace
