/*
 * Checks the connected contour against a single part over the same contour and against numbers
 * read off small rasters drawn as strings. Make turns a drawing into an image, at a page offset
 * where one is given, and FirstContour hands back the outline the checks start from; from the
 * ring, the hole is the first child and the dot the next sibling. Drawing is checked through a
 * canvas that stores what it receives. The last test takes the empty contour through queries that
 * answer nothing and queries that throw.
 */
#include "lumen/VidOvide/contours/ConnectedContour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

// Copies the points of each polyline it is given and keeps them across Draw calls, so a test that
// reuses a canvas counts the lines of all its calls.
class CRecordingCanvas : public IContourDrawing {
public:
    void DrawPolylines(const SContourDrawArgs&, const Mrw::CArray<CShortPair>* const* arrays, int count) override {
        for (int i = 0; i < count; ++i) lines.emplace_back(arrays[i]->begin(), arrays[i]->end());
    }
    std::vector<std::vector<CShortPair>> lines;
};

// A ring of thickness 2 round a 3 x 2 hole at (3, 3), and a dot.
const std::vector<std::string> kRing = {"#######.", "#######.", "##...##.", "##...##.", "#######.",
                                        "#######.", "........", ".......#"};

TEST(ConnectedContour, ContainsEveryPixelOfItsContourOnly) {
    auto image = Make(kRing, 1, 1);
    CContour* ring = FirstContour(*image);
    CContour* dot = ring->GetNextSibling();
    ASSERT_NE(dot, nullptr);
    CConnectedContour whole(ring);
    for (int i = 0; i < ring->GetPixelCount(); ++i) EXPECT_TRUE(whole.Contains(CContourPixel(ring, i)));
    // Index 0 exists in the ring too, so the answer has to depend on the pixel's contour as well
    // as its index.
    EXPECT_FALSE(whole.Contains(CContourPixel(dot, 0)));
    EXPECT_FALSE(whole.Contains(CContourPixel(ring->GetFirstChild(), 0)));
    EXPECT_EQ(whole.GetContourImage().Get(), &image->GetContourImage());
    // The whole-part answers are those of a single part over the whole contour.
    CSingleContourPart part(ring);
    for (int angle : {0, 45, 90, 180, -135}) {
        EXPECT_EQ(whole.GetExtremePixel(angle).index, part.GetExtremePixel(angle).index);
        EXPECT_EQ(whole.GetExtent(angle), part.GetExtent(angle));
    }
    EXPECT_EQ(whole.GetNearestPixel(CImagePoint(9, 9)).index, part.GetNearestPixel(CImagePoint(9, 9)).index);
    EXPECT_EQ(whole.GetDistance(CImagePoint(20, 2)), part.GetDistance(CImagePoint(20, 2)));
    EXPECT_EQ(whole.GetStrokeWidth(), part.GetStrokeWidth());
}

TEST(ConnectedContour, LengthIsTheClosedPerimeter) {
    auto image = Make(kRing);
    CContour* ring = FirstContour(*image);
    CConnectedContour whole(ring);
    int length = whole.GetLength();
    EXPECT_EQ(length, ring->GetPerimeter());
    EXPECT_EQ(whole.GetLength(), length);
    // The outer outline steps from pixel centre to pixel centre round the 7 x 6 block.
    EXPECT_EQ(length, 2 * 6 + 2 * 5);
    // The part ends at pixel n - 1; the perimeter also counts the step back to pixel 0.
    EXPECT_GT(length, CSingleContourPart(ring).GetLength());
}

TEST(ConnectedContour, FrameRectanglesOfOuterContoursAndHoles) {
    auto image = Make(kRing, 10, 20);
    CContour* ring = FirstContour(*image);
    CConnectedContour outer(ring), hole(ring->GetFirstChild());
    // The ring fills columns 0 to 6 and rows 0 to 5 of the drawing; moved by (10, 20), with
    // inclusive edges, that is 10 to 16 and 20 to 25.
    EXPECT_EQ(outer.GetRect(), CImageRect(10, 20, 16, 25));
    EXPECT_EQ(GetCheckedObjectFrameRect(outer), CImageRect(9, 19, 17, 26));
    // A hole's rectangle is that of the black pixels round it, and its frame is the same.
    EXPECT_EQ(hole.GetRect(), CImageRect(11, 21, 15, 24));
    EXPECT_EQ(GetCheckedObjectFrameRect(hole), hole.GetRect());
    EXPECT_TRUE(IsInsideContourOf(hole, outer));
    EXPECT_FALSE(IsInsideContourOf(outer, hole));
    EXPECT_FALSE(IsInsideContourOf(outer, outer));
}

TEST(ConnectedContour, EllipseDeviationAndConcavity) {
    auto dot = Make({"#"}, 5, 5);
    CConnectedContour one(FirstContour(*dot));
    // The one pixel gives 0.25 whether u and v both come out as 0 (|0 - 0.25|) or both at an end
    // of their range (|0.25 + 0.25 - 0.25|).
    EXPECT_DOUBLE_EQ(GetEllipseDeviation(one), 0.25);
    EXPECT_EQ(GetContourConcavityDepth(one, kUndefinedFixed).value, 0);

    auto disc = Make({"....###....", "..#######..", ".#########.", ".#########.", "###########", "###########",
                      "###########", ".#########.", ".#########.", "..#######..", "....###...."});
    auto square = Make(std::vector<std::string>(11, std::string(11, '#')));
    double round = GetEllipseDeviation(CConnectedContour(FirstContour(*disc)));
    double corner = GetEllipseDeviation(CConnectedContour(FirstContour(*square)));
    EXPECT_LT(round, 0.05);
    // A corner of the square has u and v at the ends of their range and adds 0.25 to the sum, the
    // middle of a side adds 0; the disc stays near 0 all round.
    EXPECT_GT(corner, 2 * round);

    // A U opens upwards three pixels deep; a block has no concavity.
    auto u = Make({"##...##", "##...##", "##...##", "#######", "#######"});
    // A fixed number holds 1024 to the unit, so the bound is two pixels, one less than the open
    // rows of the U.
    EXPECT_GT(GetContourConcavityDepth(CConnectedContour(FirstContour(*u)), kUndefinedFixed).value, 2 * 1024);
    EXPECT_EQ(GetContourConcavityDepth(CConnectedContour(FirstContour(*square)), kUndefinedFixed).value, 0);
}

TEST(ConnectedContour, DrawingClosesThePolyline) {
    auto image = Make({"###", "###"});
    CContour* c = FirstContour(*image);
    CRecordingCanvas canvas;
    CConnectedContour(c).Draw(&canvas, 1, 1, 0, 0);
    ASSERT_EQ(canvas.lines.size(), 1u);
    ASSERT_EQ(int(canvas.lines[0].size()), c->GetPixelCount() + 1);
    EXPECT_EQ(canvas.lines[0].front(), canvas.lines[0].back());
    auto dot = Make({"#"});
    CConnectedContour(FirstContour(*dot)).Draw(&canvas, 1, 1, 0, 0);
    // The count is still that of the block drawn before: the dot has one pixel and adds no line.
    EXPECT_EQ(canvas.lines.size(), 1u);
}

TEST(ConnectedContour, EmptyContourAnswersNothingOrFailsTheCheck) {
    CConnectedContour empty;
    EXPECT_FALSE(empty.IsDefined());
    EXPECT_EQ(empty.GetStrokeWidth().value, -1024);
    EXPECT_FALSE(empty.GetNearestPixel(CImagePoint(1, 1)).IsDefined());
    EXPECT_FALSE(empty.GetPixelOnRay(CImagePoint(1, 1), 0).IsDefined());
    CRecordingCanvas canvas;
    empty.Draw(&canvas, 1, 1, 0, 0);
    EXPECT_TRUE(canvas.lines.empty());
    EXPECT_THROW(empty.GetRect(), Mrw::CInternalError);
    EXPECT_THROW(empty.GetLength(), Mrw::CInternalError);
    EXPECT_THROW(empty.Contains(CContourPixel()), Mrw::CInternalError);
    EXPECT_THROW(GetEllipseDeviation(empty), Mrw::CInternalError);
    EXPECT_THROW(GetCheckedObjectFrameRect(empty), Mrw::CInternalError);
}

}  // namespace
