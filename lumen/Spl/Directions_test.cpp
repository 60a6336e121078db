// Tests of the direction entries: vector directions against std::atan2, the directions of
// lines and segments, and the directions read out of contour parts, contour pixels, arcs and
// sticks, against the contour services they call.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "lumen/Spl/AngleGeometry.h"
#include "lumen/Spl/Entries_test.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace Spl;
using namespace SplTest;

const std::string kZeroVector = ErrorText("VidOvide/VecTools", 141);

// The true direction of (dx, dy) in degrees, -180..180.
double TrueDirection(int32_t dx, int32_t dy) { return std::atan2(double(dy), double(dx)) * 180.0 / std::numbers::pi; }

// A ring: contour pixels whose directions point every way.
class SplDirections : public ::testing::Test {
protected:
    Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make(kRingRows);
    CContour* outer = RecognizerTest::FirstContour(*image);
    CCalligraphAnalyzerContext context{image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr};
};

}  // namespace

TEST_F(SplDirections, VectorsFollowTheArctangent) {
    const struct {
        int32_t dx, dy, direction;
    } cases[] = {{1, 0, 0},          {0, 1, 90},          {-1, 0, 180},       {0, -1, -90},      {1, 1, 45},
                 {-1, -1, -135},     {200, 100, 27},      {0, -5, -90},       {-5, 0, 180},      {INT_MIN, 0, 180},
                 {0, INT_MIN, -90},  {INT_MIN, INT_MIN, -135}};
    for (const auto& c : cases)
        for (int slot : {4, 11})
            EXPECT_EQ(EntryOutcome<9>(slot, Push(CImageVector(c.dx, c.dy))), ValueText(c.direction))
                << c.dx << ", " << c.dy;
    for (int slot : {4, 11}) EXPECT_EQ(EntryOutcome<9>(slot, Push(CImageVector(0, 0))), kZeroVector);

    std::mt19937 rng(54);
    for (int i = 0; i < 20000; ++i) {
        // Half below 64 in both components, half of every magnitude.
        const bool small = i % 2 == 0;
        const int32_t dx = small ? int32_t(rng() % 127) - 63 : int32_t(rng()) >> (rng() % 31);
        const int32_t dy = small ? int32_t(rng() % 127) - 63 : int32_t(rng()) >> (rng() % 31);
        if (dx == 0 && dy == 0) continue;
        const int32_t ours = GetVectorDirection(CImageVector(dx, dy));
        double error = std::abs(ours - TrueDirection(dx, dy));
        error = std::min(error, 360.0 - error);  // 180 and -180 are one direction
        EXPECT_LE(error, small ? 0.5 + 1e-9 : 2.5) << dx << ", " << dy;
        EXPECT_TRUE(ours > -180 && ours <= 180) << dx << ", " << dy;
    }
}

TEST_F(SplDirections, LinesSegmentsAndConstants) {
    const CImageLine undefinedPoint(CImagePoint(), 77);
    EXPECT_EQ(Entry<9>(9, Push(undefinedPoint)), 77);
    EXPECT_EQ(EntryOutcome<9>(3, Push(undefinedPoint)), kCheck);
    EXPECT_EQ(Entry<9>(3, Push(CImageLine(CImagePoint(1, 2), -45))), -45);
    EXPECT_EQ(Entry<9>(3, Push(CImageLine(CImagePoint(1, 2), kUndefinedDirection))), kUndefinedDirection);
    EXPECT_EQ(Entry<9>(2, Push<int32_t>(400)), 400);
    EXPECT_EQ(Entry<9>(0, Push<>()), -32768);
    EXPECT_EQ(Entry<9>(1, Push<>()), -32768);
    const struct {
        CImageSegment s;
        std::string result;
    } segments[] = {{{CImagePoint(0, 0), CImagePoint(0, -5)}, "-90"},
                    {{CImagePoint(3, 3), CImagePoint(3, 3)}, kCheck},
                    {{CImagePoint(), CImagePoint()}, kCheck},  // equal before undefined
                    {{CImagePoint(), CImagePoint(4, 4)}, kCheck},
                    {{CImagePoint(4, 4), CImagePoint()}, kCheck},
                    {{CImagePoint(10, 10), CImagePoint(-190, -90)}, "-153"}};
    for (const auto& c : segments) EXPECT_EQ(EntryOutcome<9>(10, Push(c.s)), c.result) << ValueText(c.s);
}

TEST_F(SplDirections, ContourPixelsTakeTheRasterDirection) {
    ASSERT_NE(outer, nullptr);
    bool belowHalfTurn = false;
    for (int i = 0; i < outer->GetPixelCount(); ++i) {
        const CContourPixel pixel(outer, i);
        const int32_t d = GetContourDirectionAt(*image, pixel);
        EXPECT_EQ(Entry<9>(13, Push(&context, pixel)), d) << i;
        EXPECT_EQ(Entry<9>(15, Push(image, pixel)), d) << i;
        // The normal is not normalised.
        EXPECT_EQ(Entry<9>(14, Push(&context, pixel)), d - 90) << i;
        EXPECT_EQ(Entry<9>(16, Push(image, pixel)), d - 90) << i;
        belowHalfTurn = belowHalfTurn || d - 90 < -179;
    }
    EXPECT_TRUE(belowHalfTurn);
}

TEST_F(SplDirections, MissingObjectsReport) {
    const CContourPixel pixel(outer, 0);
    CCalligraphAnalyzerContext empty{Mrw::CPtr<CRecognizerImage>(), Mrw::CUnicodeString(u"Normal"), nullptr,
                                     nullptr, nullptr};
    for (int slot : {13, 14}) {
        EXPECT_EQ(EntryOutcome<9>(slot, Push(&empty, pixel)), kNoImage);
        EXPECT_EQ(EntryOutcome<9>(slot, Push(static_cast<CCalligraphAnalyzerContext*>(nullptr), pixel)), kNullObject);
        EXPECT_EQ(EntryOutcome<9>(slot, Push(&context, CContourPixel())), kCheck);
    }
    for (int slot : {15, 16}) {
        EXPECT_EQ(EntryOutcome<9>(slot, Push(Mrw::CPtr<CRecognizerImage>(), pixel)), kNoImage);
        EXPECT_EQ(EntryOutcome<9>(slot, Push(image, CContourPixel())), kCheck);
    }
}

TEST_F(SplDirections, ContourPartsTakeTheirMainDirection) {
    const int n = outer->GetPixelCount();
    for (int start : {0, n / 4, n / 2}) {
        Mrw::CPtr<CSingleContourPart> part(new CSingleContourPart(outer, start, (start + n / 5) % n));
        const int32_t expected = GetMainDirection(CSingleContourPart(*part));
        EXPECT_EQ(Entry<9>(12, Push(part)), expected) << start;
    }
    EXPECT_EQ(EntryOutcome<9>(12, Push(Mrw::CPtr<CSingleContourPart>())), kNullObject);
    EXPECT_EQ(EntryOutcome<9>(12, Push(Mrw::CPtr<CSingleContourPart>(new CSingleContourPart()))), kCheck);
}

TEST_F(SplDirections, ArcsAndSticks) {
    CImageArc arc;
    arc.meanStartDirection = 1;
    arc.secondStartDirection = 2;
    arc.firstStartDirection = 3;
    arc.meanEndDirection = 4;
    arc.secondEndDirection = -5;
    arc.firstEndDirection = 600;
    const int32_t fields[6] = {1, 2, 3, 4, -5, 600};
    for (int slot = 17; slot <= 22; ++slot) EXPECT_EQ(Entry<9>(slot, Push(arc)), fields[slot - 17]) << slot;
    const CImageStick stick(2.5, -2.5, 33, 3.0, 1.0, 1.0, 9.0, nullptr, 0);
    EXPECT_EQ(Entry<9>(23, Push(stick)), stick.GetA());
    // The undefined stick reports through its own accessor.
    EXPECT_EQ(EntryOutcome<9>(23, Push(CImageStick())), ErrorText("VidOvide/ImageStick", 0));
}

TEST_F(SplDirections, EntriesAgreeWithTheRuntimeOnRandomOperands) {
    CRandomOperands r;
    for (int i = 0; i < 300; ++i) {
        const CImageVector v = r.Vector();
        ExpectAsRuntime<9>(4, GetVectorDirection, v);
        ExpectAsRuntime<9>(11, GetVectorDirection, v);
        const CImageSegment s{r.Point(), r.Point()};
        ExpectAsRuntime<9>(10, GetSegmentDirection, s);
        const CImageLine l(r.Point(), r.Int());
        ExpectAsRuntime<9>(3, GetLineDirection, l);
    }
}
