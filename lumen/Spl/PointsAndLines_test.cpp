// Tests of the vector, point and line entries: our rules by hand, the points and lines read out
// of contour pixels, contour parts and images against the contour services they call, and
// every arithmetic entry against the runtime function on random operands.
#include <gtest/gtest.h>

#include <climits>

#include "lumen/Spl/AngleGeometry.h"
#include "lumen/Spl/Entries_test.h"
#include "lumen/VidOvide/contours/BlackCentroid.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace Spl;
using namespace SplTest;

// Takes the stored integer, not the number it stands for. The tables show 1024 units to one:
// Raw(512) halves a vector, and dividing by Raw(4096) takes a quarter.
CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
CImagePoint P(int x, int y) { return CImagePoint(x, y); }
CImageSegment S(int x0, int y0, int x1, int y1) { return {P(x0, y0), P(x1, y1)}; }

// A ring in a frame away from the origin, and a context over it.
class SplPointsAndLines : public ::testing::Test {
protected:
    // Must stay declared above outer and context, because members are initialised in declaration
    // order and both of those are built from image. The 10, 20 placement makes a result that
    // forgets the frame's offset differ from the expected one.
    Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make(kRingRows, 10, 20);
    CContour* outer = RecognizerTest::FirstContour(*image);
    CCalligraphAnalyzerContext context{image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr};
    using TPart = Mrw::CPtr<CSingleContourPart>;
    // Both ends are pixel indices in outer and both belong to the part. An end smaller than the
    // start is allowed: the part then runs past the contour's last pixel and on from index 0.
    TPart Part(int start, int end) { return TPart(new CSingleContourPart(outer, start, end)); }
};

}  // namespace

TEST_F(SplPointsAndLines, Vectors) {
    // Scaling rounds to the nearest integer with halves going up, not away from zero: 3 * 0.5 =
    // 1.5 gives 2 and -1.5 gives -1, while -10 / 4 = -2.5 gives -2. Sums, differences and negation
    // wrap at 32 bits, so INT_MAX + 1 becomes INT_MIN and INT_MIN negated stays itself.
    const struct {
        int slot;
        TPush push;
        // The expected text of either a value or an error, so failing operands sit in the same
        // table as ordinary ones.
        std::string result;
    } cases[] = {
        {3, Push(CImageVector(3, -4)), "<-3, 4>"},
        {3, Push(CImageVector(INT_MIN, 0)), "<-2147483648, 0>"},
        {1, Push(CImageVector(INT_MAX, 1), CImageVector(1, 2)), "<-2147483648, 3>"},
        {2, Push(CImageVector(INT_MIN, 1), CImageVector(1, 2)), "<2147483647, -1>"},
        {4, Push(CImageVector(3, -3), Raw(512)), "<2, -1>"},
        {4, Push(CImageVector(1, 1), Raw(512)), "<1, 1>"},
        {4, Push(CImageVector(-1, -1), Raw(512)), "<0, 0>"},
        {5, Push(Raw(512), CImageVector(3, -3)), "<2, -1>"},
        {6, Push(CImageVector(10, -10), Raw(4096)), "<3, -2>"},
        {6, Push(CImageVector(1, 0), Raw(3072)), "<0, 0>"},
        {6, Push(CImageVector(2, 0), Raw(3072)), "<1, 0>"},
        {6, Push(CImageVector(2, 0), Raw(0)), kCheck},  // a zero factor is our check
    };
    for (const auto& c : cases) EXPECT_EQ(EntryOutcome<13>(c.slot, c.push), c.result) << "vector slot " << c.slot;
}

TEST_F(SplPointsAndLines, PointsOfSegmentsRectanglesAndMoves) {
    // A default point has x = -32768, the mark of an undefined point. The selecting slots 15 to 18
    // must let it win over the defined end: they all give x = -32768, with 7, the y of the first
    // end.
    const CImageSegment undefinedSecond{P(3, 7), CImagePoint()};
    // Coordinates are cut to 16 bits: 70000 + 1 = 70001, less 65536, is 4465. Middles and
    // fractions round halves up as vectors do, so the middle of 0 and -3 is -1 and a quarter of 10
    // is 3. Rectangle fractions count from the left top corner: 10 + 2 * (20 - 10) = 30.
    const struct {
        int slot;
        TPush push;
        std::string result;
    } cases[] = {
        {1, Push<>(), "(-32768, -32768)"},
        {2, Push<>(), "(-32768, -32768)"},
        {4, Push(CImageVector(70000, -1), P(1, 1)), "(4465, 0)"},  // 16 bits
        {5, Push(CImagePoint(), CImageVector(1, 1)), "(-32767, -32767)"},  // moved like any other
        {6, Push(P(1, 1), CImageVector(2, -3)), "(-1, 4)"},
        {11, Push(CImageLine(P(4, 5), 6)), "(4, 5)"},
        {12, Push(S(1, 2, 3, 4)), "(1, 2)"},
        {13, Push(S(1, 2, 3, 4)), "(3, 4)"},
        {14, Push(S(0, 0, 3, 0)), "(2, 0)"},
        {14, Push(S(3, 0, 0, 0)), "(2, 0)"},
        {14, Push(S(0, 0, -3, 5)), "(-1, 3)"},
        // Ties: max by x and max by y the second, min by x and upper the first.
        {15, Push(S(5, 1, 5, 9)), "(5, 9)"},
        {16, Push(S(5, 1, 5, 9)), "(5, 1)"},
        {17, Push(S(2, 4, 7, 4)), "(2, 4)"},
        {18, Push(S(2, 4, 7, 4)), "(7, 4)"},
        {15, Push(S(9, 1, 5, 9)), "(9, 1)"},
        {16, Push(S(9, 1, 5, 9)), "(5, 9)"},
        {17, Push(S(2, 4, 7, 3)), "(7, 3)"},
        {18, Push(S(2, 5, 7, 4)), "(2, 5)"},
        {15, Push(undefinedSecond), "(-32768, 7)"},
        {16, Push(undefinedSecond), "(-32768, 7)"},
        {17, Push(undefinedSecond), "(-32768, 7)"},
        {18, Push(undefinedSecond), "(-32768, 7)"},
        {19, Push(S(0, 0, 10, 20), Raw(256)), "(3, 5)"},
        {19, Push(S(0, 0, 10, 20), Raw(2048)), "(20, 40)"},  // extrapolates
        {20, Push(CImageRect(1, 2, 3, 4)), "(1, 2)"},
        {21, Push(CImageRect(1, 2, 3, 4)), "(3, 2)"},
        {22, Push(CImageRect(1, 2, 3, 4)), "(1, 4)"},
        {23, Push(CImageRect(1, 2, 3, 4)), "(3, 4)"},
        {24, Push(CImageRect(10, 10, 20, 30)), "(15, 20)"},
        {24, Push(CImageRect(-3, -3, 0, 0)), "(-1, -1)"},
        {25, Push(CImageRect(10, 10, 20, 30), Raw(512), Raw(512)), "(15, 20)"},
        {25, Push(CImageRect(10, 10, 20, 30), Raw(2048), Raw(0)), "(30, 10)"},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryOutcome<10>(c.slot, c.push), c.result) << "point slot " << c.slot;
    // Just definedness is asked here, so the coordinates that come with an undefined result are
    // left open.
    EXPECT_FALSE(Entry<10>(19, Push(undefinedSecond, Raw(512))).IsDefined());
}

TEST_F(SplPointsAndLines, Lines) {
    const CImagePoint p = P(3, 3);
    // Slot 4 turns angle a into 180 - a and brings it into the range above -180 up to 180: -30
    // gives 210, hence -150, and 720 gives -540, hence 180. Slot 6 compares the line with a guide
    // angle: 10 against -79 differs by 89 and stays, against -80 by 90 and becomes 190, hence
    // -170. A guide beyond 180 either way is an error. Slot 10 needs two different ends, and takes
    // its direction from the first to the second.
    const struct {
        int slot;
        TPush push;
        std::string result;
    } cases[] = {
        {2, Push<>(), "(-32768, -32768) at 0"},
        {3, Push<>(), "(-32768, -32768) at 0"},
        {4, Push(CImageLine(p, 30)), "(3, 3) at 150"},
        {4, Push(CImageLine(p, -30)), "(3, 3) at -150"},
        {4, Push(CImageLine(p, 90)), "(3, 3) at 90"},
        {4, Push(CImageLine(p, 0)), "(3, 3) at 180"},
        {4, Push(CImageLine(CImagePoint(), 720)), "(-32768, -32768) at 180"},  // unchecked
        // Kept within 89 degrees either way, turned at 90.
        {6, Push(CImageLine(P(0, 0), 10), int32_t(-79)), "(0, 0) at 10"},
        {6, Push(CImageLine(P(0, 0), 10), int32_t(-80)), "(0, 0) at -170"},
        {6, Push(CImageLine(P(0, 0), 10), int32_t(100)), "(0, 0) at -170"},
        {6, Push(CImageLine(P(0, 0), 10), int32_t(99)), "(0, 0) at 10"},
        {6, Push(CImageLine(P(0, 0), 10), int32_t(181)), ErrorText("VectorGeometry", 34)},
        {6, Push(CImageLine(P(0, 0), 10), int32_t(-181)), ErrorText("VectorGeometry", 34)},
        {10, Push(S(1, 1, 1, 1)), kCheck},
        {10, Push(CImageSegment{CImagePoint(-32768, 0), P(4, 4)}), kCheck},
        {10, Push(S(1, 1, 1, -4)), "(1, 1) at -90"},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryOutcome<11>(c.slot, c.push), c.result) << "line slot " << c.slot;
}

TEST_F(SplPointsAndLines, PointsOfPixelsAndParts) {
    ASSERT_NE(outer, nullptr);
    const int n = outer->GetPixelCount();
    // Every third pixel is enough of a sample; the expected point is read straight from the
    // contour's own pixel array.
    for (int i = 0; i < n; i += 3) {
        const CShortPair at = outer->GetPixels()[i];
        for (int slot : {3, 26}) EXPECT_EQ(EntryOutcome<10>(slot, Push(CContourPixel(outer, i))), ValueText(at));
    }
    // A default pixel belongs to no contour, which must end in the check instead of a read.
    for (int slot : {3, 26}) EXPECT_EQ(EntryOutcome<10>(slot, Push(CContourPixel())), kCheck);
    // A part that wraps past the contour's end.
    EXPECT_EQ(EntryOutcome<10>(27, Push(Part(n - 3, 2))), ValueText(outer->GetPixels()[n - 3]));
    // Index 2 itself is expected, which pins the end as inclusive: the part covers n - 3, n - 2, n
    // - 1, 0, 1 and 2.
    EXPECT_EQ(EntryOutcome<10>(28, Push(Part(n - 3, 2))), ValueText(outer->GetPixels()[2]));
    // A null reference and a part object without a contour are different failures and must keep
    // different errors.
    for (int slot : {27, 28}) {
        EXPECT_EQ(EntryOutcome<10>(slot, Push(TPart())), kNullObject);
        EXPECT_EQ(EntryOutcome<10>(slot, Push(TPart(new CSingleContourPart()))), kCheck);
    }
}

TEST_F(SplPointsAndLines, BlackCentroidsAndUnskewedPoints) {
    const CImageRect windows[] = {CImageRect(10, 20, 21, 27), CImageRect(12, 22, 17, 25),  // ink, none
                                  CImageRect(0, 22, 9, 24), CImageRect(0, 0, 5, 5)};        // beside, off
    for (const CImageRect& r : windows) {
        // The expected text comes from calling the service directly, so windows without ink are
        // held to whatever outcome it has for them, with no rule repeated here.
        const std::string expected = Outcome([&] { return GetBlackCentroidInRect(image.Get(), r); });
        // The same window goes in once through the context and once through the image itself; both
        // routes must agree with the one service result.
        EXPECT_EQ(EntryOutcome<10>(29, Push(&context, r)), expected) << ValueText(r);
        EXPECT_EQ(EntryOutcome<10>(30, Push(image, r)), expected) << ValueText(r);
    }
    EXPECT_EQ(EntryOutcome<10>(30, Push(Mrw::CPtr<CRecognizerImage>(), windows[0])), kNoImage);
    // The context exists but holds no image, so the error has to be the one for a missing image,
    // as for the null image operand above.
    CCalligraphAnalyzerContext empty{Mrw::CPtr<CRecognizerImage>(), Mrw::CUnicodeString(u"Normal"), nullptr,
                                     nullptr, nullptr};
    EXPECT_EQ(EntryOutcome<10>(29, Push(&empty, windows[0])), kNoImage);

    for (const bool horizontal : {true, false}) {
        // Shearing a clone leaves the fixture's image as it was, and each orientation starts from
        // an unsheared copy.
        Mrw::CPtr<CRecognizerImage> skewed(image->Clone());
        skewed->SetHorizontal(horizontal);
        skewed->Shear(12);
        // The last point lies left of the frame's origin, so the mapping is also compared for a
        // negative coordinate.
        for (const CImagePoint p : {P(0, 0), P(15, 24), P(-40, 90)})
            EXPECT_EQ(EntryOutcome<10>(31, Push(skewed, p)), ValueText(skewed->ShearPoint(p)));
    }
    // Slot 31 reports a null image as a null object, unlike slots 29 and 30, which report that
    // there is no image.
    EXPECT_EQ(EntryOutcome<10>(31, Push(Mrw::CPtr<CRecognizerImage>(), P(0, 0))), kNullObject);
}

TEST_F(SplPointsAndLines, LinesOfParts) {
    const int n = outer->GetPixelCount();
    for (int start : {0, n / 3, n - 2}) {
        // The modulo makes the late start wrap: with n = 20, start 18 and length 5 give end 3, so
        // a part across the contour's end is measured too.
        const TPart part = Part(start, (start + n / 4) % n);
        // A second part with the same ends, so that the expected lines are computed on an object
        // the entries have not been given.
        const CSingleContourPart fresh(outer, part->GetStart(), part->GetEnd());
        EXPECT_EQ(EntryOutcome<11>(11, Push(part)), ValueText(GetMainLine(fresh))) << start;
        // As fractions these are 0, 0.5, 1 and 4, so values at and beyond one are compared as well
        // as those below.
        for (const int32_t t : {0, 512, 1024, 4096}) {
            EXPECT_EQ(EntryOutcome<11>(12, Push(part, Raw(t))), ValueText(GetDominantRowLine(fresh, Raw(t))));
            EXPECT_EQ(EntryOutcome<11>(13, Push(part, Raw(t))), ValueText(GetDominantColumnLine(fresh, Raw(t))));
        }
    }
    for (int slot : {11, 12, 13}) {
        // Slots 12 and 13 take a number after the part, slot 11 takes the part alone; the pushed
        // operands must match that count for the intended error to be the one reached.
        const TPush null = slot == 11 ? Push(TPart()) : Push(TPart(), Raw(0));
        const TPush noContour = slot == 11 ? Push(TPart(new CSingleContourPart())) : Push(TPart(new CSingleContourPart()), Raw(0));
        EXPECT_EQ(EntryOutcome<11>(slot, null), kNullObject);
        EXPECT_EQ(EntryOutcome<11>(slot, noContour), kCheck);
    }
}

TEST_F(SplPointsAndLines, EntriesAgreeWithTheRuntimeOnRandomOperands) {
    CRandomOperands r;
    for (int i = 0; i < 300; ++i) {
        // New operands are drawn on each of the 300 rounds and shared by the checks below, so one
        // round tries many entries on the same values.
        const CImageVector v = r.Vector(), w = r.Vector();
        const CImagePoint p = r.Point();
        const CFixedNumber f = r.Number(), g = r.Number();
        const CImageSegment s{r.Point(), r.Point()};
        const CImageRect rect(r.Int(), r.Int(), r.Int(), r.Int());
        const CImageLine l(r.Point(), r.Int());
        ExpectAsRuntime<13>(1, AddVectors, v, w);
        ExpectAsRuntime<13>(2, SubtractVectors, v, w);
        ExpectAsRuntime<13>(3, NegateVector, v);
        ExpectAsRuntime<13>(4, MultiplyVectorByNumber, v, f);
        ExpectAsRuntime<13>(5, [](CFixedNumber k, CImageVector u) { return MultiplyVectorByNumber(u, k); }, f, v);
        // Slot 5 takes the number before the vector, the reverse of the runtime function, so the
        // lambda swaps them back. Passing the function directly would not match the order of the
        // operands.
        ExpectAsRuntime<13>(6, DivideVectorByNumber, v, f);
        // Here too the entry's order, vector then point, is the reverse of the function's; slot 5
        // below takes them in the function's own order.
        ExpectAsRuntime<10>(4, [](CImageVector u, CImagePoint q) { return AddVectorToPoint(q, u); }, v, p);
        ExpectAsRuntime<10>(5, AddVectorToPoint, p, v);
        ExpectAsRuntime<10>(6, SubtractVectorFromPoint, p, v);
        ExpectAsRuntime<10>(14, GetSegmentMiddle, s);
        ExpectAsRuntime<10>(15, MaxPointByX, s);
        ExpectAsRuntime<10>(16, GetLeftPoint, s);
        ExpectAsRuntime<10>(17, GetUpperPoint, s);
        ExpectAsRuntime<10>(18, MaxPointByY, s);
        ExpectAsRuntime<10>(19, GetSegmentPointAtFixed, s, f);
        ExpectAsRuntime<10>(24, GetRectCenter, rect);
        ExpectAsRuntime<10>(25, GetRectPointAtFixed, rect, f, g);
        ExpectAsRuntime<11>(4, MirrorLine, l);
        // The guide angle is a fresh draw, independent of the angle already inside l.
        ExpectAsRuntime<11>(6, OrientLineAlongAngle, l, r.Int());
        ExpectAsRuntime<11>(10, GetSegmentLine, s);
    }
}
