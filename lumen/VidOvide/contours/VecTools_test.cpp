#include "lumen/VidOvide/contours/VecTools.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "lumen/VidOvide/contours/ContourPixel.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// No entry of any table lies within rounding noise of a half: the rule has one answer.
void ExpectNoTie(double v) { EXPECT_GT(std::abs(v - std::floor(v) - 0.5), 1e-9) << v; }

TEST(ContourTables, EveryEntryFollowsItsRule) {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            double length = std::hypot(a, b);
            double angle = std::atan2(b, a) / kDegree;
            ExpectNoTie(length);
            if (a && b) ExpectNoTie(angle);
            ASSERT_EQ(VecTables::length[a][b], std::lround(length)) << a << "," << b;
            ASSERT_EQ(VecTables::angle[a][b], std::lround(angle)) << a << "," << b;
        }
    EXPECT_EQ(VecTables::length[63][63], 89);
    EXPECT_EQ(VecTables::angle[0][5], 90);
    EXPECT_EQ(VecTables::angle[0][0], 0);
    for (int t = -270; t <= 90; ++t)
        ASSERT_EQ(CosDegreesFixed(t), std::lround(1024.0 * std::cos(t * kDegree))) << t;
    for (int t = -180; t <= 180; ++t)
        ASSERT_EQ(SinDegreesFixed(t), std::lround(1024.0 * std::sin(t * kDegree))) << t;
    EXPECT_EQ(CosDegreesFixed(0), 1024);
    EXPECT_EQ(CosDegreesFixed(60), 512);
    EXPECT_EQ(CosDegreesFixed(-60), 512);
    EXPECT_EQ(CosDegreesFixed(90), 0);
    EXPECT_EQ(CosDegreesFixed(180), -1024);
    EXPECT_EQ(CosDegreesFixed(450), 0);
    EXPECT_THROW(CosDegreesFixed(451), Mrw::CInternalError);
    EXPECT_THROW(SinDegreesFixed(-181), Mrw::CInternalError);
}

TEST(ContourTables, AnglesAndLengths) {
    struct Case {
        int dx, dy, angle;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{0, 1, 90}, Case{-1, 0, 180}, Case{0, -1, -90},
                          Case{-1, -1, -135}, Case{200, 1, 0}, Case{1, 1, 45}, Case{-3, 4, 127}})
        EXPECT_EQ(GetVectorAngle(CShortPair(0, 0), CShortPair(c.dx, c.dy)), c.angle) << c.dx << "," << c.dy;
    EXPECT_THROW(GetVectorAngle(CShortPair(4, 4), CShortPair(4, 4)), Mrw::CInternalError);

    EXPECT_EQ(GetVectorLength(CShortPair(0, 0), CShortPair(3, 4)), 5);
    EXPECT_EQ(GetVectorLength(CShortPair(0, 0), CShortPair(100, 0)), 100);
    EXPECT_EQ(GetVectorLength(CShortPair(0, 0), CShortPair(127, 0)), 126);
    EXPECT_EQ(GetVectorLength(CShortPair(5, 5), CShortPair(5, 5)), 0);
    EXPECT_EQ(GetVectorLength(-32, 32), 45);

    // INT32_MIN has a magnitude: its halvings end and read inside the tables.
    EXPECT_EQ(GetVectorAngle(INT32_MIN, 0), 180);
    EXPECT_EQ(GetVectorAngle(0, INT32_MIN), -90);
    EXPECT_EQ(GetVectorAngle(INT32_MIN, INT32_MIN), -135);
    EXPECT_EQ(GetVectorAngle(-1000, -1), 180);  // the halvings leave dy 0: not -180
    EXPECT_EQ(GetVectorLength(INT32_MIN, 0), INT32_MIN);  // 2^31 wraps in 32 bits
    EXPECT_EQ(GetVectorLength(-(1 << 30), 0), 1 << 30);

    struct Norm {
        int in, out;
    };
    for (const Norm& n : {Norm{-180, 180}, Norm{540, 180}, Norm{-181, 179}, Norm{180, 180},
                          Norm{-179, -179}, Norm{721, 1}})
        EXPECT_EQ(NormalizeAngle(n.in), n.out) << n.in;
    EXPECT_EQ(ReverseAngle(0), 180);
    EXPECT_EQ(ReverseAngle(90), -90);
    EXPECT_EQ(ReverseAngle(180), 0);
}

TEST(ContourTables, SignedDistanceFromLine) {
    CShortPair a(0, 0), b(10, 0);
    EXPECT_EQ(GetSignedDistanceFromLine(a, b, CShortPair(5, 3)), 3);
    EXPECT_EQ(GetSignedDistanceFromLine(a, b, CShortPair(5, -3)), -3);
    EXPECT_EQ(GetSignedDistanceFromLine(a, b, a), 0);
    EXPECT_EQ(GetSignedDistanceFromLine(a, b, CShortPair(7, 0)), 0);
    EXPECT_EQ(GetSignedDistanceFromLine(a, CShortPair(0, 10), CShortPair(4, 5)), -4);
    EXPECT_THROW(GetSignedDistanceFromLine(a, a, CShortPair(1, 1)), Mrw::CInternalError);
}

TEST(ContourTables, ValueTypes) {
    CImagePoint undefined;
    EXPECT_FALSE(undefined.IsDefined());
    EXPECT_EQ(uint16_t(undefined.x), 0x8000);
    EXPECT_TRUE(CImagePoint(0, 0).IsDefined());
    EXPECT_TRUE(CImageRect(3, 0, 2, 5).IsEmpty());
    EXPECT_FALSE(CImageRect(2, 2, 2, 2).IsEmpty());

    CImageLine line(CImagePoint(1, 1), CImagePoint(1, 9));
    EXPECT_EQ(line.angle, 90);
    EXPECT_THROW(CImageLine(CImagePoint(1, 1), CImagePoint(1, 1)), Mrw::CInternalError);
    EXPECT_EQ(CImageVector(), CImageVector(0, 0));

    EXPECT_EQ(DoubleToFixed(1.5).value, 1536);
    EXPECT_EQ(DoubleToFixed(-0.0009).value, 0);
    EXPECT_EQ(DoubleToFixed(-1.9999).value, -2047);
    EXPECT_DOUBLE_EQ(FixedToDouble(CFixedNumber(-512)), -0.5);
    EXPECT_EQ(AbsFixed(Negate(CFixedNumber(7))).value, 7);
    EXPECT_EQ(SubtractFixed(CFixedNumber(3), CFixedNumber(10)).value, -7);
    // Wrapping in 32 bits, never a signed overflow.
    EXPECT_EQ(CFixedNumber::FromInt(1 << 21).value, INT32_MIN);
    EXPECT_EQ(CFixedNumber::FromInt(-3).value, -3072);
    EXPECT_EQ(Negate(CFixedNumber(INT32_MIN)).value, INT32_MIN);
    EXPECT_EQ(AbsFixed(CFixedNumber(INT32_MIN)).value, INT32_MIN);
    EXPECT_EQ(SubtractFixed(CFixedNumber(INT32_MIN), CFixedNumber(1)).value, INT32_MAX);
    EXPECT_EQ(DoubleToFixed(3e6).value, INT32_MIN);
    EXPECT_EQ(kUndefinedFixed.value, -1024);
}

TEST(ContourTables, FindMaxIndexTakesTheFirstMaximum) {
    const int32_t values[] = {3, 9, 2, 9, 1};
    EXPECT_EQ(FindMaxIndex(values, 0, 5), 1);
    EXPECT_EQ(FindMaxIndex(values, 2, 5), 3);
    EXPECT_EQ(FindMaxIndex(values, 4, 2), 4);
    EXPECT_EQ(FindMaxIndex(values, 2, 3), 2);
    EXPECT_THROW(FindMaxIndex(static_cast<const int32_t*>(nullptr), 0, 1), Mrw::CInternalError);
}

// A stretch of one contour, as contour parts present themselves to the accessors.
struct SPart {
    CContour* contour;
    int start, end;
    CContour* GetContour() const { return contour; }
    int GetStart() const { return start; }
    int GetEnd() const { return end; }
};

TEST(ContourTables, CheckedAccessorsAndCyclicShifts) {
    Mrw::CPtr<CContourImage> img(new CContourImage(ContourTest::FromRows({"###", "#.#", "###"}), true));
    CContour* c = img->GetFirstChild();
    int n = c->GetPixelCount();
    ASSERT_EQ(n, 8);

    CContourPixel last(c, n - 1);
    EXPECT_EQ(last.image.Get(), img.Get());
    EXPECT_EQ(ShiftCyclicIndexForward(last, 1).index, 0);
    EXPECT_EQ(ShiftCyclicIndexBack(CContourPixel(c, 0), 1).index, n - 1);
    EXPECT_EQ(ShiftCyclicIndexForward(CContourPixel(c, 3), n).index, 3);
    EXPECT_EQ(ShiftCyclicIndexBack(CContourPixel(c, 3), n).index, 3);
    EXPECT_EQ(ShiftCyclicIndexBack(CContourPixel(c, 3), 2 * n + 5).index, 6);
    EXPECT_EQ(*GetCheckedObjectItemPtr(CContourPixel(c, 2)), c->GetPixels()[2]);

    SPart part{c, 6, 1};
    EXPECT_EQ(GetCheckedObject(&part), c);
    EXPECT_EQ(*GetCheckedStartPoint(&part), c->GetPixels()[6]);
    EXPECT_EQ(*GetCheckedEndPoint(&part), c->GetPixels()[1]);
    EXPECT_EQ(GetStartPixel(&part).index, 6);
    EXPECT_EQ(GetEndPixel(&part).image.Get(), img.Get());
    EXPECT_EQ(GetCheckedObjectHeight(&part), 3);
    EXPECT_EQ(GetCheckedObjectWidth(&part), 3);
    CImageSegment d = GetCheckedContourDiameter(&part);
    EXPECT_EQ(GetVectorLength(d.first, d.second), 3);  // two opposite corners: 2.83 rounds to 3
    EXPECT_EQ(GetTopLeftPoint(c->GetCrackRect()), CImagePoint(0, 0));

    const SPart* none = nullptr;
    SPart empty{nullptr, 0, 0};
    EXPECT_THROW(GetCheckedObject(none), Mrw::CInternalError);
    EXPECT_THROW(GetCheckedStartPoint(&empty), Mrw::CInternalError);
    EXPECT_THROW(GetCheckedObjectWidth(none), Mrw::CInternalError);
    EXPECT_THROW(ShiftCyclicIndexForward(CContourPixel(), 1), Mrw::CInternalError);
    EXPECT_THROW(GetCheckedObjectItemPtr(CContourPixel()), Mrw::CInternalError);
    EXPECT_THROW(GetCheckedObjectItemPtr(CContourPixel(c, n)), Mrw::CInternalError);
    // A negative shift walks the other way.
    EXPECT_EQ(ShiftCyclicIndexForward(last, -1).index, n - 2);
    EXPECT_EQ(ShiftCyclicIndexBack(CContourPixel(c, 0), -1).index, 1);
    EXPECT_EQ(ShiftCyclicIndexForward(CContourPixel(c, 0), INT_MIN).index, ((INT_MIN % n) + n) % n);
    SPart beyond{c, 0, n};
    EXPECT_THROW(GetCheckedEndPoint(&beyond), Mrw::CInternalError);
    EXPECT_FALSE(IsObjectRefSet(CContourPixel().image));
    EXPECT_TRUE(IsObjectRefSet(last.image));
}

}  // namespace
