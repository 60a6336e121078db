// Contour images of small figures: start points, codes, nesting and measures.
#include "lumen/VidOvide/contours/ContourImage.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

using ContourTest::FromRows;

// One digit per step, so a whole path can be compared as a string.
std::string Codes(const CContour& c) {
    std::string s;
    for (int i = 0; i < c.GetCodeCount(); ++i) s += char('0' + c.GetCodes()[i]);
    return s;
}

// Boundary pixels are built by default because perimeter, diameter and stroke width fail without
// them.
Mrw::CPtr<CContourImage> Make(const std::vector<std::string>& rows, bool pixels = true) {
    return Mrw::CPtr<CContourImage>(new CContourImage(FromRows(rows), pixels));
}

// The crack points of a contour, start point first.
std::vector<CShortPair> CrackPoints(const CContour& c) {
    std::vector<CShortPair> points{c.GetStartPoint()};
    // The last step is left out, as it only returns to the start. A corner passed twice stays in
    // the list twice.
    for (int i = 0; i + 1 < c.GetCodeCount(); ++i) {
        CShortPair p = points.back();
        int code = c.GetCodes()[i];
        points.emplace_back(p.x + ContourCodes::kStepX[code], p.y + ContourCodes::kStepY[code]);
    }
    return points;
}

TEST(ContourImage, SinglePixel) {
    auto img = Make({"....", "..#.", "...."});
    ASSERT_EQ(img->GetChildCount(), 1);
    CContour& c = *img->GetFirstChild();
    // The pixel (2, 1) has its bottom right corner at (3, 2); from there the path goes left, up,
    // right and down.
    EXPECT_EQ(c.GetStartPoint(), CShortPair(3, 2));
    EXPECT_EQ(Codes(c), "2301");
    EXPECT_EQ(c.GetArea(), 1);
    EXPECT_EQ(c.GetCrackRect(), CImageRect(2, 1, 3, 2));
    EXPECT_EQ(c.GetPixelRect(), CImageRect(2, 1, 2, 1));
    ASSERT_EQ(c.GetPixelCount(), 1);
    EXPECT_EQ(c.GetPixels()[0], CShortPair(2, 1));
    // The polygon runs through pixel centres, so one pixel has no length.
    EXPECT_EQ(c.GetPerimeter(), 0);
    // P = 0 and A = 1 make the discriminant 4 * 4 - 16 = 0, which takes the branch without a root:
    // 4 / 4 * 1024.
    EXPECT_EQ(img->GetStrokeWidth().value, 1024);
    CImageSegment d = c.GetDiameter();
    EXPECT_EQ(d.first, CShortPair(2, 1));
    EXPECT_EQ(d.second, CShortPair(2, 1));
    EXPECT_EQ(img->GetBoundingRect(), CImageRect(2, 1, 3, 2));
}

TEST(ContourImage, BarHasUnitStrokeWidth) {
    auto img = Make({"##"});
    CContour& c = *img->GetFirstChild();
    EXPECT_EQ(c.GetArea(), 2);
    // One pixel step there and one back.
    EXPECT_EQ(c.GetPerimeter(), 2);
    EXPECT_EQ(c.GetPixelCount(), 2);
    // P = 2 and A = 2 give 6 * 6 - 32 = 4, root 2 and (6 - 2) / 4 = 1 pixel.
    EXPECT_EQ(img->GetStrokeWidth().value, 1024);
    CImageSegment d = c.GetDiameter();
    // With two pixels the ends come in array order, and the pixel above the starting crack is the
    // right one.
    EXPECT_EQ(d.first, CShortPair(1, 0));
    EXPECT_EQ(d.second, CShortPair(0, 0));
}

TEST(ContourImage, DiagonalPixelsShareOneContourThroughTheirCorner) {
    auto img = Make({"#.", ".#"});
    ASSERT_EQ(img->GetChildCount(), 1);
    CContour& c = *img->GetFirstChild();
    EXPECT_EQ(c.GetCodeCount(), 8);
    EXPECT_EQ(c.GetArea(), 2);
    int through = 0;
    for (CShortPair p : CrackPoints(c)) through += p == CShortPair(1, 1);
    // Both pixels have (1, 1) as a corner, so the single path passes it once for each of them.
    EXPECT_EQ(through, 2);
    EXPECT_FALSE(c.HasChildren());
}

TEST(ContourImage, FrameHoleStartsAtLeftEndOfItsBottomCrack) {
    auto img = Make({"###", "#.#", "###"});
    ASSERT_EQ(img->GetChildCount(), 1);
    CContour& outer = *img->GetFirstChild();
    ASSERT_EQ(outer.GetChildCount(), 1);
    CContour& hole = *outer.GetFirstChild();
    EXPECT_EQ(hole.GetStartPoint(), CShortPair(1, 2));
    // Going right along the hole's bottom keeps the black pixel below it on the right of travel.
    EXPECT_EQ(hole.GetCodes()[0], 0);
    // Code 0 at y = 2 subtracts 2 and code 2 at y = 1 adds 1.
    EXPECT_EQ(hole.GetArea(), -1);
    // This covers the ring of black pixels around the hole, not the white pixel itself.
    EXPECT_EQ(hole.GetPixelRect(), CImageRect(0, 0, 2, 2));
    EXPECT_EQ(outer.GetArea(), 9);
    EXPECT_EQ(outer.GetTreeArea(), 8);
    EXPECT_EQ(img->GetTotalArea(), 8);
    // An outer contour starts at the right end of its bottom crack, going left.
    EXPECT_EQ(outer.GetStartPoint(), CShortPair(3, 3));
    EXPECT_EQ(outer.GetCodes()[0], 2);
    EXPECT_TRUE(outer.IsAncestorOf(&hole));
    // A contour is not its own ancestor, and the relation does not hold upwards.
    EXPECT_FALSE(outer.IsAncestorOf(&outer));
    EXPECT_FALSE(hole.IsAncestorOf(&outer));
}

TEST(ContourImage, BlobInAHoleIsTheHolesChild) {
    auto img = Make({"#####", "#...#", "#.#.#", "#...#", "#####"});
    ASSERT_EQ(img->GetChildCount(), 1);
    CContour& outer = *img->GetFirstChild();
    ASSERT_EQ(outer.GetChildCount(), 1);
    CContour& hole = *outer.GetFirstChild();
    ASSERT_EQ(hole.GetChildCount(), 1);
    CContour& blob = *hole.GetFirstChild();
    EXPECT_EQ(blob.GetArea(), 1);
    EXPECT_EQ(hole.GetArea(), -9);
    EXPECT_TRUE(outer.IsAncestorOf(&blob));
    // 25 for the outer square, less 9 for the hole, plus 1 for the blob.
    EXPECT_EQ(img->GetTotalArea(), 17);
    // Direct children alone count, so the blob inside the hole is left out.
    EXPECT_EQ(CContourImage::CountLargeContours(outer, CFixedNumber(0)), 1);
}

TEST(ContourImage, OpenShapesHaveNoHole) {
    // The white parts reach the edge of each figure, so they belong to the background and must not
    // become holes.
    for (const auto& rows : std::vector<std::vector<std::string>>{
             {"#...#", "#...#", "#####"},   // U
             {"#####", "#...#", "#...#"},   // n
             {"#.#.#", "#####", "#.#.#"}})  // comb both ways
    {
        auto img = Make(rows);
        ASSERT_EQ(img->GetChildCount(), 1);
        EXPECT_FALSE(img->GetFirstChild()->HasChildren());
    }
}

TEST(ContourImage, RunsAtBothEdgesOfTheImage) {
    auto img = Make({"#..#", "####", "#..#"});
    ASSERT_EQ(img->GetChildCount(), 1);
    EXPECT_EQ(img->GetBoundingRect(), CImageRect(0, 0, 4, 3));
    // Two black pixels in the first row, four in the second and two in the third.
    EXPECT_EQ(img->GetTotalArea(), 8);
}

TEST(ContourImage, EmptyImage) {
    auto img = Make({"....", "...."});
    EXPECT_EQ(img->GetChildCount(), 0);
    EXPECT_EQ(img->GetTotalArea(), 0);
    EXPECT_EQ(img->GetBoundingRect(), CImageRect(0, 0, 0, 0));
    EXPECT_EQ(img->CountLargeContours(CFixedNumber(0)), 0);
    // A blank image is valid input, whereas an empty handle has no body to contour.
    EXPECT_THROW(CContourImage(CRLEImage(), true), Mrw::CInternalError);
}

TEST(ContourImage, ChildrenInClosingOrder) {
    // The right blob ends a line higher, so it closes first; blobs ending on one line close
    // left to right.
    auto img = Make({"#..##", "#....", "#..#.", "...#."});
    ASSERT_EQ(img->GetChildCount(), 3);
    CContour* c = img->GetFirstChild();
    // This blob ends in row 0, the left column in row 2 and the lower right blob in row 3.
    EXPECT_EQ(c->GetPixelRect(), CImageRect(3, 0, 4, 0));
    c = c->GetNextSibling();
    EXPECT_EQ(c->GetPixelRect(), CImageRect(0, 0, 0, 2));
    c = c->GetNextSibling();
    EXPECT_EQ(c->GetPixelRect(), CImageRect(3, 2, 3, 3));
}

TEST(ContourImage, CountLargeContoursAndLargeChildren) {
    auto img = Make({"#.###.", "..#.#.", "..###.", "......", "#####."});
    // Crack sides: 1, 3 and 5.
    EXPECT_EQ(img->CountLargeContours(CFixedNumber(0)), 3);
    // The dot's side of 1 gives exactly 1024, which the strict comparison rejects.
    EXPECT_EQ(img->CountLargeContours(CFixedNumber(1024)), 2);
    EXPECT_EQ(img->CountLargeContours(CFixedNumber(3 * 1024)), 1);
    EXPECT_EQ(img->CountLargeContours(CFixedNumber(5 * 1024)), 0);
    // The dot ends in row 0 and closes first, the frame in row 2 and the bar in row 4, so the
    // frame is the second child.
    CContour* frame = img->GetFirstChild()->GetNextSibling();
    ASSERT_EQ(frame->GetChildCount(), 1);
    // The hole's side is 1, and 1 * 1024 passes 1023 but not 1024.
    EXPECT_TRUE(frame->HasLargeChild(CFixedNumber(1023)));
    EXPECT_FALSE(frame->HasLargeChild(CFixedNumber(1024)));
}

TEST(ContourImage, PerimetersOfRectanglesAndDiagonals) {
    auto block = Make({"###", "###"});
    // Pixel centres span 2 by 1, so the way round is 2 + 1 + 2 + 1.
    EXPECT_EQ(block->GetFirstChild()->GetPerimeter(), 6);
    // Each diagonal pixel step is L[32][32] = 45 thirty-seconds, there and back.
    auto diagonal = Make({"#...", ".#..", "..#.", "...#"});
    // 270 + 16 = 286, and divided by 32 that is 8.
    EXPECT_EQ(diagonal->GetFirstChild()->GetPerimeter(), (6 * 45 + 16) / 32);
    auto ring = Make({"###", "#.#", "###"});
    CContour& outer = *ring->GetFirstChild();
    EXPECT_EQ(outer.GetPerimeter(), 8);
    // The hole's path visits the four black pixels beside it, joined by diagonals: 4 * 45 = 180,
    // which rounds to 6.
    EXPECT_EQ(outer.GetFirstChild()->GetPerimeter(), 6);
    EXPECT_EQ(outer.GetPerimeterWithHoles(false), 8);
    EXPECT_EQ(outer.GetPerimeterWithHoles(true), 14);
    EXPECT_EQ(outer.GetTreePerimeter(), 14);
    ring->CalcPerimeter();
    EXPECT_EQ(ring->GetTotalPerimeter(), 14);
}

TEST(ContourImage, ShiftMovesEverything) {
    CRLEImage rle = FromRows({"###", "#.#", "###"});
    Mrw::CPtr<CContourImage> img(new CContourImage(rle, true, 10, -2));
    CContour& outer = *img->GetFirstChild();
    // The unshifted start (3, 3) moves by (10, -2).
    EXPECT_EQ(outer.GetStartPoint(), CShortPair(13, 1));
    EXPECT_EQ(outer.GetPixelRect(), CImageRect(10, -2, 12, 0));
    EXPECT_EQ(img->GetBoundingRect(), CImageRect(10, -2, 13, 1));
    // Pixels are built after the shift, so the hole's first one, (1, 2) before it, appears at its
    // moved place.
    EXPECT_EQ(outer.GetFirstChild()->GetPixels()[0], CShortPair(11, 0));
    CContour* contour = nullptr;
    int index = -1;
    // This lookup also builds the map, which is what makes the Shift below fail.
    EXPECT_TRUE(img->FindContourByPixel(CShortPair(10, -2), 3, contour, index));
    EXPECT_THROW(img->Shift(1, 1), Mrw::CInternalError);
}

TEST(ContourImage, RectCrossingsOfOnePixel) {
    auto img = Make({"...", ".#.", "..."});
    // Crack points visited: (2,2) start, (1,2), (1,1), (2,1); the closing step is not walked.
    EXPECT_EQ(img->CountRectCrossings(CImageRect(1, 1, 1, 1)), 2);
    // The whole path is inside, so each of the three points reached counts as a turn.
    EXPECT_EQ(img->CountRectCrossings(CImageRect(0, 0, 5, 5)), 3);
    EXPECT_EQ(img->CountRectCrossings(CImageRect(2, 2, 2, 2)), 0);  // misses the pixel rectangle
}

// Measures on random figures against independent forms: the point-in-polygon test of
// OpenCV on the crack polygon, the shoelace area of a path closed by its chord, and the
// largest distance over all boundary pixel pairs.
TEST(ContourImage, MeasuresAgreeWithIndependentForms) {
    // A fixed seed repeats the same figures on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        int w = 3 + int(rng() % 14), h = 3 + int(rng() % 12);
        std::vector<uint8_t> bits(size_t(w * h));
        // A bit over half the pixels are black, which mixes blobs, holes and diagonal contacts.
        for (uint8_t& b : bits) b = rng() % 100 < 55;
        Mrw::CPtr<CContourImage> img(new CContourImage(ContourTest::FromBytes(w, h, bits.data()), true));
        for (CContour* c = img->GetFirstChild(); c; c = img->NextContour(c)) {
            std::vector<CShortPair> crack = CrackPoints(*c);
            std::vector<cv::Point2f> polygon;
            for (CShortPair p : crack) polygon.emplace_back(float(p.x), float(p.y));
            // The range goes one pixel beyond the image on each side, so points outside are tried
            // as well.
            for (int y = -1; y <= h; ++y)
                for (int x = -1; x <= w; ++x) {
                    // Pixel centres lie half a pixel off the crack lines, so no tested point falls
                    // on an edge, where the result would be 0.
                    bool inside = cv::pointPolygonTest(polygon, cv::Point2f(x + 0.5f, y + 0.5f), false) > 0;
                    ASSERT_EQ(c->ContainsPixel(x, y), inside) << x << "," << y;
                }

            const auto& px = c->GetPixels();
            int n = px.GetSize();
            int best = 0;
            // Searches all pixels, whereas CalcDiameter looks at turning pixels alone.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < i; ++j)
                    best = std::max(best, GetVectorLength((px[i].x - px[j].x) * 32, (px[i].y - px[j].y) * 32));
            CImageSegment d = c->GetDiameter();
            // Lengths are compared rather than end points, since several pairs can be equally far
            // apart.
            EXPECT_EQ(GetVectorLength((d.first.x - d.second.x) * 32, (d.first.y - d.second.y) * 32), best);
            if (n < 2) continue;

            // Arc lengths both ways round add up to the perimeter, to a rounding each.
            int i = int(rng() % unsigned(n)), j = int(rng() % unsigned(n));
            // Equal indices make both arcs empty instead of one full round.
            int expected = i == j ? 0 : c->GetPerimeter();
            // Three values are each rounded by up to half a pixel, so the whole-number difference
            // stays within 1.
            EXPECT_LE(std::abs(c->GetArcLength(i, j) + c->GetArcLength(j, i) - expected), 1);
            // GetArcChordArea rejects equal indices.
            if (i == j) continue;
            // The steps of pixel k begin at crack point first[k].
            std::vector<int> first;
            int previous = -1;
            for (int s = 0; s < c->GetCodeCount(); ++s) {
                int code = c->GetCodes()[s];
                // Can list one more start than there are pixels when the path ends on its first
                // pixel; i and j stay below n, so that entry is not read.
                if (previous < 0 || !ContourCodes::IsRightTurn(previous, code)) first.push_back(s);
                previous = code;
            }
            int from = first[size_t(i)], to = first[size_t(j)];
            int m = c->GetCodeCount();
            long long twice = 0;
            // The modulo carries the walk past the last code, so both orders of i and j take the
            // same loop.
            for (int s = from; s != to; s = (s + 1) % m) {
                CShortPair p = crack[size_t(s)], q = crack[size_t((s + 1) % m)];
                twice += (long long)p.x * q.y - (long long)q.x * p.y;
            }
            CShortPair p = crack[size_t(to)], q = crack[size_t(from)];
            // The chord from the end of the path back to its beginning closes the polygon.
            twice += (long long)p.x * q.y - (long long)q.x * p.y;
            // The shoelace sum is twice the area, so 512 rather than 1024 brings it to fixed
            // point.
            EXPECT_EQ(c->GetArcChordArea(i, j).value, std::llabs(twice) * 512) << i << " " << j;
        }
    }
}

TEST(ContourImage, BadIndicesAreInternalErrors) {
    auto img = Make({"##", "##"});
    CContour& c = *img->GetFirstChild();
    EXPECT_THROW(c.GetArcChordArea(1, 1), Mrw::CInternalError);
    // The pixel count is one past the last valid index.
    EXPECT_THROW(c.GetArcLength(0, c.GetPixelCount()), Mrw::CInternalError);
    auto bare = Make({"##"}, false);
    // Without boundary pixels there is nothing to measure, and the call fails instead of building
    // them.
    EXPECT_THROW(bare->GetFirstChild()->GetDiameter(), Mrw::CInternalError);
}

}  // namespace
