#include "lumen/VidOvide/contours/ContourQueries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

std::vector<std::string> RandomRows(std::mt19937& rng, int w, int h) {
    std::bernoulli_distribution ink(0.45);
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    for (auto& row : rows)
        for (char& c : row) c = ink(rng) ? '#' : '.';
    return rows;
}

// Every contour crosses the vertical line between columns v and v + 1 once for each edge
// between a black and a white pixel of column v one above the other, counting white outside
// the image; the horizontal line between rows likewise.
TEST(ContourQueries, LineCrossingsCountTheColourChangesAlongTheLine) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        const int w = 9, h = 7;
        const std::vector<std::string> rows = RandomRows(rng, w, h);
        CContourImage image(ContourTest::FromRows(rows), true);
        const auto black = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h && rows[size_t(y)][size_t(x)] == '#';
        };
        for (int v = 0; v < w; ++v) {
            int changes = 0;
            for (int y = 0; y <= h; ++y) changes += black(v, y - 1) != black(v, y);
            int crossings = 0;
            for (CContour* c = image.GetFirstChild(); c; c = image.NextContour(c))
                crossings += CountLineCrossings(*c, CImageLine(CImagePoint(int16_t(v), 0), 90));
            EXPECT_EQ(crossings, changes) << "column " << v;
        }
        for (int v = 0; v < h; ++v) {
            int changes = 0;
            for (int x = 0; x <= w; ++x) changes += black(x - 1, v) != black(x, v);
            int crossings = 0;
            for (CContour* c = image.GetFirstChild(); c; c = image.NextContour(c))
                crossings += CountLineCrossings(*c, CImageLine(CImagePoint(0, int16_t(v)), 180));
            EXPECT_EQ(crossings, changes) << "row " << v;
        }
    }
    CContourImage one(ContourTest::FromRows({"#"}), true);
    EXPECT_THROW(CountLineCrossings(*one.GetFirstChild(), CImageLine(CImagePoint(0, 0), 30)),
                 Mrw::CInternalError);
    EXPECT_THROW(CountLineCrossings(*one.GetFirstChild(), CImageLine()), Mrw::CInternalError);
}

TEST(ContourQueries, AllContoursComeOuterFirstThenTheirInnerOnes) {
    Mrw::CPtr<CContourImage> image(
        new CContourImage(ContourTest::FromRows({"#####.##", "#.#.#.##", "#####..."}), true));
    Mrw::CPtr<CMultipleContourParts> all = CollectAllContours(*image);
    ASSERT_EQ(all->GetContourCount(), 4);
    // Whichever outer contour comes first, the frame's two holes follow it directly.
    int frame = -1;
    for (int i = 0; i < 4; ++i)
        if (all->GetWholeContour(i).GetContour()->GetChildCount() == 2) frame = i;
    ASSERT_TRUE(frame == 0 || frame == 1);
    for (int i : {frame + 1, frame + 2}) {
        EXPECT_LT(all->GetWholeContour(i).GetContour()->GetArea(), 0);
        EXPECT_TRUE(all->GetWholeContour(frame).GetContour()->IsAncestorOf(
            all->GetWholeContour(i).GetContour()));
    }
    // The other contours of a hole: the frame, the other hole and the second block.
    EXPECT_EQ(GetOtherContours(all->GetWholeContour(frame + 1))->GetContourCount(), 3);
    EXPECT_THROW(GetOtherContours(CConnectedContour()), Mrw::CInternalError);
    EXPECT_THROW(GetContoursWithoutPart(CSingleContourPart()), Mrw::CInternalError);
}

}  // namespace
