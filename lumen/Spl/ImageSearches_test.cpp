// Tests of the searches for contour pixels on a character image: the ink entry and exit of
// lines and walks on a drawn two-stroke bitmap, from white and from ink, leaving the image and
// starting outside it; the extreme pixels and the row entries of a rendered glyph against its
// OpenCV pixel set; and the distance and nearest pixel of contour parts.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/GuardedOperations.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/contours/VecTools.h"

namespace {

using namespace ContourEntries;
using TImage = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;
using TPartRef = Mrw::CPtr<CImageContourPart>;
using TContourRef = Mrw::CPtr<CConnectedContour>;

enum ESlot {
    kExitInContext = 20,
    kSectorInContext = 21,
    kLineExitInContext = 22,
    kLineEntryInContext = 23,
    kNearest = 26,
    kRayHit = 27,
    kSector = 28,
    kLineExit = 29,
    kLineEntry = 30,
    kExtreme = 31,
};

// Two strokes, columns 2-4 and 10-12 of rows 1-5.
const std::vector<std::string> kTwoStrokes = {
    "................", "..###.....###...", "..###.....###...", "..###.....###...",
    "..###.....###...", "..###.....###...", "................",
};

// The point of an entry's pixel, undefined without one; both libraries agree.
template <class First, class... Rest>
CImagePoint PointOf(int slot, First first, Rest... rest) {
    const auto pixels = Values<15>(slot, Push<First, Rest...>(first, rest...));
    EXPECT_EQ(pixels[0].contour, pixels[1].contour);
    EXPECT_EQ(pixels[0].index, pixels[1].index);
    return pixels[0].IsDefined() ? GetCheckedObjectItem(pixels[0]) : CImagePoint();
}

CImageLine Line(int x, int y, int angle) { return CImageLine(CImagePoint(int16_t(x), int16_t(y)), angle); }

TEST(SplImageSearches, LineInkEntriesAndExitsOnTwoStrokes) {
    const TImage image = ImageOfRows(kTwoStrokes);
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    const CImagePoint none;
    const struct {
        CImageLine line;
        CImagePoint entry, exit;
    } kCases[] = {
        {Line(0, 3, 0), {2, 3}, {4, 3}},       // from white: the first stroke's both sides
        {Line(3, 3, 0), {10, 3}, {4, 3}},      // from ink: the entry passes the exit over
        {Line(15, 3, 180), {12, 3}, {10, 3}},  // the other way
        {Line(6, 3, 0), {10, 3}, {12, 3}},
        {Line(13, 3, 0), none, none},      // nothing ahead: the walk leaves the image
        {Line(7, 3, 90), none, none},      // down a white column
        {Line(3, 0, 90), {3, 1}, {3, 5}},  // along a stroke
        {Line(-9, 3, 0), {2, 3}, {4, 3}},  // from outside, moved onto the image's border
        {Line(-9, 3, 180), none, none},    // from outside, pointing away
        {CImageLine(CImagePoint(), 0), none, none},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.line.point.x) + "," + std::to_string(c.line.point.y) + " at " +
                     std::to_string(c.line.angle));
        EXPECT_EQ(PointOf(kLineEntry, image, c.line), c.entry);
        EXPECT_EQ(PointOf(kLineExit, image, c.line), c.exit);
        EXPECT_EQ(PointOf(kLineEntryInContext, &context, c.line), c.entry);
        EXPECT_EQ(PointOf(kLineExitInContext, &context, c.line), c.exit);
    }
}

TEST(SplImageSearches, WalksRaysAndSectorsOnTwoStrokes) {
    const TImage image = ImageOfRows(kTwoStrokes);
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    // The ink exit of a walk: from ink to the stroke's edge; from white nothing, whatever the
    // direction; an undefined point finds nothing too.
    EXPECT_EQ(PointOf(kExitInContext, &context, CImagePoint(3, 3), int32_t(0)), CImagePoint(4, 3));
    EXPECT_EQ(PointOf(kExitInContext, &context, CImagePoint(3, 3), int32_t(-90)), CImagePoint(3, 1));
    for (int32_t d : {0, 45, 90, 180, -135})
        EXPECT_EQ(PointOf(kExitInContext, &context, CImagePoint(7, 3), d), CImagePoint()) << d;
    EXPECT_EQ(PointOf(kExitInContext, &context, CImagePoint(), int32_t(0)), CImagePoint());
    // The sector search from a point on the contour facing out is that point's pixel; facing
    // in, the nearest pixel in the sector round the exit on the stroke's far side.
    EXPECT_EQ(PointOf(kSectorInContext, &context, CImagePoint(2, 3), int32_t(170), int32_t(190)), CImagePoint(2, 3));
    EXPECT_EQ(PointOf(kSectorInContext, &context, CImagePoint(2, 3), int32_t(-10), int32_t(10)), CImagePoint(4, 3));
    // A ray over all contours meets the first stroke's near side, or passes between them.
    EXPECT_EQ(PointOf(kRayHit, image, CImagePoint(0, 3), int32_t(0)), CImagePoint(2, 3));
    EXPECT_EQ(PointOf(kRayHit, image, CImagePoint(7, 3), int32_t(90)), CImagePoint());
    EXPECT_EQ(PointOf(kNearest, image, CImagePoint(7, 3)), CImagePoint(4, 3));
    EXPECT_EQ(PointOf(kSector, image, CImagePoint(7, 3), int32_t(-30), int32_t(30)), CImagePoint(10, 3));
    // An image without ink has no pixel to find.
    const TImage blank = RecognizerTest::FromSet({});
    EXPECT_EQ(PointOf(kNearest, blank, CImagePoint(1, 1)), CImagePoint());
    EXPECT_EQ(PointOf(kRayHit, blank, CImagePoint(1, 1), int32_t(0)), CImagePoint());
    EXPECT_EQ(PointOf(kSector, blank, CImagePoint(1, 1), int32_t(0), int32_t(90)), CImagePoint());
    EXPECT_EQ(PointOf(kExtreme, blank, int32_t(0)), CImagePoint());
    // A missing image: "Object" 273 where the contour set is built from it, 266 in the raster
    // walks, of an image operand or of a context without one.
    EXPECT_TRUE(Raises<15>(kNearest, Push<TImage, CImagePoint>(TImage(), CImagePoint(1, 1)), "Object", 273));
    EXPECT_TRUE(Raises<15>(kSector, Push<TImage, CImagePoint, int32_t, int32_t>(TImage(), CImagePoint(1, 1), 0, 9),
                           "Object", 273));
    EXPECT_TRUE(Raises<15>(kLineExit, Push<TImage, CImageLine>(TImage(), Line(0, 3, 0)), "Object", 266));
    EXPECT_TRUE(Raises<15>(kLineEntry, Push<TImage, CImageLine>(TImage(), Line(0, 3, 0)), "Object", 266));
    EXPECT_TRUE(Raises<15>(kExtreme, Push<TImage, int32_t>(TImage(), 0), "Object", 266));
    EXPECT_TRUE(Raises<15>(32, Push<TImage, CImageRect, int32_t>(TImage(), CImageRect(0, 0, 4, 4), 0), "Object", 266));
    CCalligraphAnalyzerContext without(TImage(), Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    EXPECT_TRUE(
        Raises<15>(kExitInContext, Push<TContext, CImagePoint, int32_t>(&without, CImagePoint(1, 1), 0), "Object", 266));
    EXPECT_TRUE(Raises<15>(kSectorInContext,
                           Push<TContext, CImagePoint, int32_t, int32_t>(&without, CImagePoint(1, 1), 0, 9), "Object", 266));
    EXPECT_TRUE(Raises<15>(kLineEntryInContext, Push<TContext, CImageLine>(&without, Line(0, 3, 0)), "Object", 266));
    EXPECT_TRUE(Raises<15>(24, Push<TContext, int32_t>(&without, 0), "Object", 266));
    EXPECT_TRUE(Raises<15>(25, Push<TContext, CImageRect, int32_t>(&without, CImageRect(0, 0, 4, 4), 0), "Object", 266));
}

// A rendered "B" as an OpenCV matrix of its pixels.
cv::Mat MatOf(const LumenRender::SBitImage& bits) {
    cv::Mat m(bits.height, bits.width, CV_8U, cv::Scalar(0));
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) m.at<uint8_t>(y, x) = 255;
    return m;
}

TEST(SplImageSearches, ExtremesAndRowEntriesOfARenderedGlyphAgainstItsPixels) {
    const LumenRender::SBitImage bits = RenderGlyph("B", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const TImage image = ImageOfBits(bits);
    const cv::Mat m = MatOf(bits);
    std::vector<cv::Point> ink;
    cv::findNonZero(m, ink);
    ASSERT_FALSE(ink.empty());
    // The farthest contour pixel in a direction is as far as the farthest ink pixel.
    for (int d = -180; d < 180; d += 15) {
        const int c = CosDegreesFixed(NormalizeAngle(d)), s = SinDegreesFixed(NormalizeAngle(d));
        int64_t best = INT64_MIN;
        for (const cv::Point& p : ink) best = std::max(best, int64_t(p.x) * c + int64_t(p.y) * s);
        const CImagePoint got = PointOf(kExtreme, image, int32_t(d));
        ASSERT_TRUE(got.IsDefined()) << d;
        EXPECT_EQ(int64_t(got.x) * c + int64_t(got.y) * s, best) << d;
        EXPECT_EQ(m.at<uint8_t>(got.y, got.x), 255) << d;
    }
    // Along every row from the left margin: the first ink pixel, and the last of its run.
    for (int y = 0; y < m.rows; ++y) {
        const uint8_t* row = m.ptr<uint8_t>(y);
        int x0 = 0;
        while (x0 < m.cols && row[x0] == 0) ++x0;
        int x1 = x0;
        while (x1 + 1 < m.cols && row[x1 + 1] != 0) ++x1;
        const bool hit = x0 < m.cols;
        EXPECT_EQ(PointOf(kLineEntry, image, Line(0, y, 0)), hit ? CImagePoint(int16_t(x0), int16_t(y)) : CImagePoint())
            << y;
        EXPECT_EQ(PointOf(kLineExit, image, Line(0, y, 0)), hit ? CImagePoint(int16_t(x1), int16_t(y)) : CImagePoint())
            << y;
    }
}

TEST(SplImageSearches, DistanceNearestPixelAndEllipseDeviationOfParts) {
    const TImage image = ImageOfRows(kTwoStrokes);
    CContour* first = RecognizerTest::FirstContour(*image);
    const TPartRef part(new CConnectedContour(first));
    const CContour& c = *first;
    for (const CImagePoint q : {CImagePoint(7, 3), CImagePoint(0, 0), CImagePoint(3, 3), CImagePoint(30, -4)}) {
        double nearest = 1e9;
        for (const CShortPair& p : c.GetPixels()) nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
        const CFixedNumber d = Value<5>(29, Push<CImagePoint, TPartRef>(q, part));
        EXPECT_NEAR(d.value / 1024.0, nearest, 0.03 * nearest + 0.05) << q.x << "," << q.y;
        const CContourPixel pixel = Values<15>(2, Push<CImagePoint, TPartRef>(q, part))[0];
        ASSERT_TRUE(pixel.IsDefined());
        const CImagePoint at = GetCheckedObjectItem(pixel);
        EXPECT_DOUBLE_EQ(std::hypot(at.x - q.x, at.y - q.y), nearest);
    }
    EXPECT_TRUE(Raises<5>(29, Push<CImagePoint, TPartRef>(CImagePoint(1, 1), TPartRef()), "Object", 273));
    // The mean deviation from the inscribed ellipse: small for a disc, larger for a square.
    std::vector<std::string> disc(21, std::string(21, '.')), square(21, std::string(21, '#'));
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if (std::hypot(x - 10, y - 10) <= 10.2) disc[size_t(y)][size_t(x)] = '#';
    const TImage discImage = ImageOfRows(disc), squareImage = ImageOfRows(square);
    const TContourRef round(new CConnectedContour(RecognizerTest::FirstContour(*discImage)));
    const TContourRef box(new CConnectedContour(RecognizerTest::FirstContour(*squareImage)));
    const int32_t r = Value<4>(29, Push<TContourRef>(round)).value, b = Value<4>(29, Push<TContourRef>(box)).value;
    EXPECT_EQ(r, int32_t(GetEllipseDeviation(*round) * 1024));
    EXPECT_EQ(b, int32_t(GetEllipseDeviation(*box) * 1024));
    EXPECT_LT(r, 40);
    EXPECT_GT(b, 2 * r);
    EXPECT_TRUE(Raises<4>(29, Push<TContourRef>(TContourRef()), "Object", 273));
    EXPECT_TRUE(Raises<4>(29, Push<TContourRef>(TContourRef(new CConnectedContour())), kCheck, 36));
}

TEST(SplImageSearches, NearestPointsOverlapAndSameContourOfParts) {
    const TImage image = ImageOfRows(kTwoStrokes);
    CContour* first = RecognizerTest::FirstContour(*image);
    CContour* second = image->GetContourImage().NextContour(first);
    ASSERT_NE(second, nullptr);
    using TSingle = Mrw::CPtr<CSingleContourPart>;
    const auto part = [](CContour* c, int from, int to) { return TSingle(new CSingleContourPart(c, from, to)); };
    // A part with itself: length 0 at its start, also for a part running over the start.
    for (const TSingle& p : {part(first, 3, 7), part(first, 9, 2)}) {
        const CImageSegment s = Values<12>(7, Push<TSingle, TSingle>(p, p))[0];
        EXPECT_EQ(s.first, s.second);
        EXPECT_EQ(s.first, CImagePoint(first->GetPixels()[p->GetStart()]));
    }
    const struct {
        CContour *a;
        int a0, a1;
        CContour* b;
        int b0, b1;
        bool overlap;
    } kCases[] = {
        {first, 2, 5, first, 5, 9, true},    {first, 2, 5, first, 6, 9, false}, {first, 5, 9, first, 2, 5, true},
        {first, 9, 2, first, 1, 1, true},    {first, 9, 2, first, 3, 8, false}, {first, 2, 5, second, 2, 5, false},
        {first, 0, 11, second, 0, 11, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Value<3>(56, Push<TSingle, TSingle>(part(c.a, c.a0, c.a1), part(c.b, c.b0, c.b1))), c.overlap)
            << c.a0 << "-" << c.a1 << " and " << c.b0 << "-" << c.b1 << (c.a == c.b ? "" : " elsewhere");
    // On one contour: a part and the connected contour of its own contour, either way round.
    const TContourRef own(new CConnectedContour(first)), other(new CConnectedContour(second));
    EXPECT_TRUE(Value<3>(57, Push<TSingle, TContourRef>(part(first, 1, 4), own)));
    EXPECT_TRUE(Value<3>(58, Push<TContourRef, TSingle>(own, part(first, 1, 4))));
    EXPECT_FALSE(Value<3>(58, Push<TContourRef, TSingle>(other, part(first, 1, 4))));
    EXPECT_FALSE(Value<3>(57, Push<TSingle, TContourRef>(TSingle(new CSingleContourPart()), own)));
    EXPECT_TRUE(Value<3>(59, Push<TContourRef, TContourRef>(own, TContourRef(new CConnectedContour(first)))));
    // Two new empty connected contours are two objects, and neither has a contour to compare.
    const TContourRef e1 = Values<21>(0, Push<>())[0], e2 = Values<21>(0, Push<>())[0];
    EXPECT_NE(e1.Get(), e2.Get());
    EXPECT_TRUE(Raises<3>(59, Push<TContourRef, TContourRef>(e1, e2), kCheck, 36));
    EXPECT_TRUE(Raises<3>(57, Push<TSingle, TContourRef>(part(first, 1, 4), e1), kCheck, 36));
}

}  // namespace
