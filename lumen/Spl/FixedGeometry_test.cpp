#include "lumen/Spl/FixedGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "platform/Marrow/Exception.h"

namespace {

// The source and line of the internal error f raises ("" when it raises none).
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mrw::CInternalError& e) {
        return e.File() + ":" + std::to_string(e.Line());
    }
    return "";
}
const std::string kCheck = "VidOvide/InterpreterCheck:36";

CImageSegment Seg(int x1, int y1, int x2, int y2) { return {CImagePoint(x1, y1), CImagePoint(x2, y2)}; }
const CImagePoint kUndefined = MakeUndefinedPoint();

}  // namespace

TEST(SplGeometryRuntime, PixelRoundingIsHalvesUp) {
    const struct {
        int32_t v, r;
    } cases[] = {{0, 0},     {511, 0},   {512, 1},  {1535, 1},         {1536, 2},
                 {-512, 0},  {-513, -1}, {-1536, -1}, {-1537, -2},     {INT_MAX, INT_MIN >> 10}};
    for (const auto& c : cases) EXPECT_EQ(RoundFixedToPixels(c.v), c.r) << c.v;
}

TEST(SplGeometryRuntime, SegmentPointsRoundHalvesUp) {
    EXPECT_EQ(GetSegmentMiddle(Seg(0, 0, 3, 3)), CImagePoint(2, 2));
    EXPECT_EQ(GetSegmentMiddle(Seg(0, 0, -3, -3)), CImagePoint(-1, -1));
    EXPECT_EQ(GetSegmentPointAt(Seg(10, 0, 20, 4), CFixedNumber(256)), CImagePoint(13, 1));  // 2.5 -> 3, 1
    EXPECT_EQ(GetSegmentPointAtFixed(Seg(10, 0, 20, 4), CFixedNumber(2048)), CImagePoint(30, 8));
    EXPECT_FALSE(GetSegmentPointAtFixed({kUndefined, CImagePoint(1, 1)}, CFixedNumber(0)).IsDefined());
}

TEST(SplGeometryRuntime, LengthsByTheTable) {
    EXPECT_EQ(GetSegmentLengthFixed(Seg(0, 0, 3, 4)).value, 5120);
    EXPECT_EQ(GetPointDistanceFixed(CImagePoint(3, 4), CImagePoint(0, 0)).value, 5120);
    EXPECT_EQ(GetPointDistanceFixed(CImagePoint(1, 1), CImagePoint(2, 2)).value, 45 * 32);  // sqrt 2 at 1/32
    EXPECT_EQ(GetApproxPointDistance(CImagePoint(1, 1), CImagePoint(2, 2)), 1);
    // The extreme difference of two 16-bit coordinates stays inside 32 bits.
    EXPECT_GT(GetPointDistanceFixed(CImagePoint(-32767, -32767), CImagePoint(32767, 32767)).value, 0);
    EXPECT_EQ(GetSegmentWidthFixed(Seg(5, 1, 2, 9)).value, 3 * 1024);
    EXPECT_EQ(GetSegmentHeightFixed(Seg(5, 1, 2, 9)).value, 8 * 1024);
    EXPECT_EQ(GetSegmentMaxX(Seg(5, 1, 2, 9)), 5);
    for (auto f : {+[] { GetSegmentLengthFixed({kUndefined, CImagePoint()}); },
                   +[] { GetSegmentWidthFixed({CImagePoint(1, 1), kUndefined}); },
                   +[] { GetSegmentHeightFixed({kUndefined, CImagePoint(1, 1)}); },
                   +[] { GetSegmentMaxX({kUndefined, CImagePoint(1, 1)}); },
                   +[] { GetPointDistanceFixed(kUndefined, CImagePoint(1, 1)); },
                   +[] { GetPointX(kUndefined); }, +[] { GetPointY(kUndefined); }})
        EXPECT_EQ(ErrorOf(f), kCheck);
}

TEST(SplGeometryRuntime, SegmentEndsAndTies) {
    const CImageSegment s = Seg(4, 7, 4, 7);
    const CImageSegment t = {CImagePoint(4, 7), CImagePoint(4, 7)};
    EXPECT_EQ(GetLeftPoint(s).y, 7);
    // Ties: the first end for the left and upper points, the second for the greatest y. The ends
    // differ only where the rule does not look.
    const CImageSegment tieX = Seg(3, 1, 3, 9), tieY = Seg(1, 5, 9, 5);
    EXPECT_EQ(GetLeftPoint(tieX), tieX.first);
    EXPECT_EQ(GetUpperPoint(tieY), tieY.first);
    EXPECT_EQ(MaxPointByY(tieY), tieY.second);
    EXPECT_EQ(GetLeftPoint(Seg(9, 0, 2, 5)), CImagePoint(2, 5));
    EXPECT_EQ(GetUpperPoint(Seg(9, 8, 2, 5)), CImagePoint(2, 5));
    EXPECT_EQ(MaxPointByY(Seg(9, 8, 2, 5)), CImagePoint(9, 8));
    EXPECT_FALSE(GetLeftPoint({kUndefined, CImagePoint(1, 1)}).IsDefined());
    EXPECT_FALSE(MaxPointByY({CImagePoint(1, 1), kUndefined}).IsDefined());
    EXPECT_TRUE(IsSegmentDefined(t));
    EXPECT_FALSE(IsSegmentDefined({CImagePoint(1, 1), kUndefined}));
}

TEST(SplGeometryRuntime, DirectionsAndOrientation) {
    EXPECT_EQ(GetSegmentDirection(Seg(0, 0, 0, 5)), 90);
    EXPECT_EQ(GetSegmentLine(Seg(1, 1, 0, 1)).angle, 180);
    EXPECT_EQ(MakeLineThroughPoints(CImagePoint(1, 1), CImagePoint(1, -4)).angle, -90);
    EXPECT_EQ(ErrorOf([] { GetSegmentDirection(Seg(2, 2, 2, 2)); }), kCheck);
    EXPECT_EQ(ErrorOf([] { MakeLineThroughPoints(CImagePoint(2, 2), CImagePoint(2, 2)); }), kCheck);
    EXPECT_EQ(ErrorOf([] { GetLineDirection(CImageLine(kUndefined, 0)); }), kCheck);

    // Kept within 89 degrees, turned at exactly 90 either way.
    const struct {
        int direction, along, result;
    } lines[] = {{89, 0, 89}, {90, 0, -90}, {-90, 0, 90}, {-89, 0, -89}, {170, -170, 170}, {0, 180, 180}};
    for (const auto& c : lines)
        EXPECT_EQ(OrientLineAlongAngle(MakeLine(CImagePoint(3, 3), c.direction), c.along).angle, c.result)
            << c.direction << " along " << c.along;
    const CImageSegment s = Seg(0, 0, 10, 0);
    EXPECT_EQ(OrientSegmentAlongAngle(s, 89).first, s.first);
    EXPECT_EQ(OrientSegmentAlongAngle(s, 90).first, s.second);
    EXPECT_EQ(ErrorOf([] { OrientLineAlongAngle(CImageLine(CImagePoint(0, 0), 0), 181); }), "VectorGeometry:34");
    EXPECT_EQ(ErrorOf([&] { OrientSegmentAlongAngle(s, -181); }), "VectorGeometry:50");
    EXPECT_EQ(ErrorOf([&] { OrientSegmentAlongAngle(s, -180); }), "");
}

TEST(SplGeometryRuntime, PointLineAndSegmentDistances) {
    const CImageLine x(CImagePoint(0, 0), 0);
    EXPECT_EQ(GetPointLineDistanceFixed(CImagePoint(5, 3), x).value, 3 * 1024);
    EXPECT_EQ(GetPointLineDistanceFixed(CImagePoint(5, -3), x).value, -3 * 1024);
    EXPECT_EQ(GetPointLineDistanceFixed(CImagePoint(0, 0), x).value, 0);
    EXPECT_EQ(GetPointLineDistanceFixed(CImagePoint(40, 0), CImageLine(CImagePoint(0, 0), 45)).value,
              -28 * 1024);  // 40 sin 45 = 28.28
    EXPECT_EQ(ErrorOf([&] { GetPointLineDistanceFixed(kUndefined, x); }), kCheck);
    EXPECT_EQ(ErrorOf([] { GetPointLineDistanceFixed(CImagePoint(1, 1), CImageLine(kUndefined, 0)); }), kCheck);

    const CImageSegment s = Seg(0, 0, 10, 0);
    const struct {
        CImagePoint p;
        int pixels;
    } cases[] = {{CImagePoint(5, 4), 4},    {CImagePoint(5, -4), 4}, {CImagePoint(13, 4), 5},  // beyond the second end
                 {CImagePoint(-3, -4), 5},  {CImagePoint(0, 0), 0},  {CImagePoint(10, 0), 0},
                 {CImagePoint(10, 7), 7}};  // at 90 degrees past the second end: its distance
    for (const auto& c : cases)
        EXPECT_EQ(GetPointSegmentDistanceFixed(c.p, s).value, c.pixels * 1024) << c.p.x << "," << c.p.y;
    EXPECT_EQ(GetPointSegmentDistanceFixed(CImagePoint(3, 4), Seg(0, 0, 0, 0)).value, 5 * 1024);
    EXPECT_EQ(ErrorOf([&] { GetPointSegmentDistanceFixed(kUndefined, s); }), kCheck);
    EXPECT_EQ(ErrorOf([] { GetPointSegmentDistanceFixed(CImagePoint(1, 1), {kUndefined, CImagePoint(1, 1)}); }),
              kCheck);
}

TEST(SplGeometryRuntime, VectorDivisionRoundsHalvesUp) {
    const struct {
        int32_t c, n, result;
    } cases[] = {{3, 2048, 2},  {-3, 2048, -1}, {5, 1024, 5}, {7, -1024, -7}, {1, 3072, 0},
                 {2, 3072, 1},  {-2, 3072, -1}, {1, 1, 1024}, {INT_MAX, 1, INT_MIN >> 10}};  // beyond 32 bits
    for (const auto& c : cases)
        EXPECT_EQ(DivideVectorByNumber(CImageVector(c.c, 0), CFixedNumber(c.n)).dx, c.result) << c.c << "/" << c.n;
    EXPECT_EQ(ErrorOf([] { DivideVectorByNumber(CImageVector(1, 1), CFixedNumber(0)); }), kCheck);
}

TEST(SplGeometryRuntime, RectangleSidesFractionsAndHalves) {
    const CImageRect r(10, 20, 14, 30);
    EXPECT_EQ(GetRectLeftSide(r).second, CImagePoint(10, 30));
    EXPECT_EQ(GetRectRightSide(r).first, CImagePoint(14, 20));
    EXPECT_EQ(GetRectTopSide(r).second, CImagePoint(14, 20));
    EXPECT_EQ(GetRectBottomSide(r).first, CImagePoint(10, 30));
    EXPECT_EQ(GetRelativeRect(r, CFixedNumber(0), CFixedNumber(512), CFixedNumber(512), CFixedNumber(1024)),
              CImageRect(10, 25, 12, 30));  // 4 * 0.5 = 2, 10 * 0.5 = 5
    EXPECT_EQ(GetRectPointAtFixed(r, CFixedNumber(128), CFixedNumber(-1024)), CImagePoint(11, 10));  // 0.5 up
    EXPECT_EQ(GetRectCenter(CImageRect(-3, -3, 0, 0)), CImagePoint(-1, -1));  // -3/2 toward zero

    const CImageRect odd(0, 0, 4, 4), even(0, 0, 3, 3);
    EXPECT_EQ(GetLeftHalfOfRect(odd).right, 2);
    EXPECT_EQ(GetRightHalfOfRect(odd).left, 2);
    EXPECT_EQ(GetLeftHalfOfRect(even).right, 1);
    EXPECT_EQ(GetRightHalfOfRect(even).left, 2);
    EXPECT_EQ(GetTopHalfOfRect(odd).bottom, 2);
    EXPECT_EQ(GetBottomHalfOfRect(even).top, 2);
    EXPECT_EQ(NormalizeRect(CImageRect(5, 9, 1, 2)), CImageRect(1, 2, 5, 9));
    EXPECT_EQ(GetRectArea(r), 5 * 11);
    EXPECT_EQ(GetRectWidth(r), 4);
    EXPECT_EQ(GetRectHeight(r), 10);
    EXPECT_EQ(GetRectArea(CImageRect(-32768, -32768, 32767, 32767)), 0);  // 2^32 wraps
}

TEST(SplGeometryRuntime, RectangleConstruction) {
    EXPECT_EQ(MakeRectFromPoint(CImagePoint(3, 4)), CImageRect(3, 4, 3, 4));
    CImageRect r;
    InitRectFromPoint(r, CImagePoint(-1, 2));
    EXPECT_EQ(r, CImageRect(-1, 2, -1, 2));
    EXPECT_EQ(MakeRectFromCorners(CImagePoint(1, 2), CImagePoint(1, 5)), CImageRect(1, 2, 1, 5));
    EXPECT_EQ(MakeRectFromFixed(CFixedNumber(-512), CFixedNumber(-513), CFixedNumber(512), CFixedNumber(1535)),
              CImageRect(0, -1, 1, 1));
    // Compared before rounding: -100 and -200 both round to 0, yet -100 > -200 fails.
    EXPECT_EQ(ErrorOf([] { MakeRectFromFixed(CFixedNumber(-100), CFixedNumber(0), CFixedNumber(-200), CFixedNumber(0)); }),
              kCheck);
    EXPECT_EQ(MakeRectAroundPointSymmetric(CImagePoint(10, 10), CFixedNumber(512), CFixedNumber(1024)),
              CImageRect(10, 9, 11, 11));
    EXPECT_EQ(MakeRectAroundPoint(CImagePoint(10, 10), CFixedNumber(2048), CFixedNumber(-1024), CFixedNumber(0),
                                  CFixedNumber(-3072)),
              CImageRect(9, 7, 12, 10));
    for (auto f : {+[] { MakeRectFromCorners(CImagePoint(2, 2), CImagePoint(1, 5)); },
                   +[] { MakeRectFromCorners(CImagePoint(1, 6), CImagePoint(1, 5)); },
                   +[] { MakeRectFromCorners(kUndefined, CImagePoint(1, 5)); },
                   +[] { MakeRectAroundPoint(CImagePoint(0, 0), CFixedNumber(-1), {}, {}, {}); },
                   +[] { MakeRectAroundPoint(CImagePoint(0, 0), {}, CFixedNumber(1), {}, {}); },
                   +[] { MakeRectAroundPoint(CImagePoint(0, 0), {}, {}, CFixedNumber(-1), {}); },
                   +[] { MakeRectAroundPoint(CImagePoint(0, 0), {}, {}, {}, CFixedNumber(1)); },
                   +[] { MakeRectAroundPoint(kUndefined, {}, {}, {}, {}); },
                   +[] { MakeRectAroundPointSymmetric(CImagePoint(0, 0), CFixedNumber(-1), {}); },
                   +[] { MakeRectAroundPointSymmetric(kUndefined, {}, {}); }})
        EXPECT_EQ(ErrorOf(f), kCheck);

    CImageRect u(0, 0, 2, 2);
    UniteRect(u, CImageRect(-1, 1, 1, 5));
    EXPECT_EQ(u, CImageRect(-1, 0, 2, 5));
    EXPECT_EQ(GetUnitedRect3(CImageRect(0, 0, 1, 1), CImageRect(5, 5, 6, 6), CImageRect(-2, 3, -1, 4)),
              CImageRect(-2, 0, 6, 6));
    EXPECT_TRUE(AreRectsEqual(u, CImageRect(-1, 0, 2, 5)));
    EXPECT_FALSE(AreRectsEqual(u, CImageRect(-1, 0, 2, 6)));
}

TEST(SplGeometryRuntime, Angles) {
    EXPECT_EQ(ScaleAngle(100, CFixedNumber(3 * 1024)), -60);
    EXPECT_EQ(ScaleAngle(3, CFixedNumber(512)), 2);    // 1.5 up
    EXPECT_EQ(ScaleAngle(-3, CFixedNumber(512)), -1);  // -1.5 up
    EXPECT_TRUE(IsAngleLess(350, 0));                  // -10 < 0
    EXPECT_TRUE(IsAngleGreater(-180, 179));            // 180 > 179
    EXPECT_TRUE(IsAngleGreaterOrEqual(540, 180));
    EXPECT_FALSE(IsAngleGreaterOrEqual(0, 1));

    EXPECT_TRUE(IsAngleInArc(30, 30, 30));
    EXPECT_TRUE(IsAngleInArc(390, 30, 30));
    EXPECT_FALSE(IsAngleInArc(31, 30, 30));
    EXPECT_TRUE(IsAngleInArc(-170, 170, -160));  // across 180
    EXPECT_FALSE(IsAngleInArc(0, 170, -160));
    EXPECT_TRUE(IsAngleInArc(-160, 170, -160));
    EXPECT_FALSE(IsAngleInArc(kUndefinedDirection, 0, 90));
    EXPECT_FALSE(IsAngleInArc(45, kUndefinedDirection, 90));
    EXPECT_FALSE(IsAngleInArc(45, 0, kUndefinedDirection));
    EXPECT_TRUE(IsAngleInArc(INT_MIN, INT_MIN, INT_MIN));  // wraps, never overflows

    EXPECT_EQ(GetAngleDifference(170, -170), 20);
    EXPECT_EQ(GetAngleDifference(-170, 170), -20);
    EXPECT_EQ(GetAngleDifference(0, 180), 180);
    EXPECT_EQ(ErrorOf([] { GetAngleDifference(kUndefinedDirection, 0); }), kCheck);
    EXPECT_EQ(ErrorOf([] { GetAngleDifference(0, kUndefinedDirection); }), kCheck);
}

TEST(SplGeometryRuntime, Numbers) {
    EXPECT_EQ(MinInt(3, -2), -2);
    EXPECT_EQ(Max(3, -2), 3);
    EXPECT_EQ(MinFixed(CFixedNumber(3), CFixedNumber(-2)).value, -2);
    EXPECT_EQ(MaxFixed(CFixedNumber(3), CFixedNumber(-2)).value, 3);
    EXPECT_EQ(FixedFromDifference(3, 7).value, -4096);
    EXPECT_EQ(FixedFromReverseDifference(3, 7).value, 4096);
    EXPECT_EQ(FixedFromDifference(INT_MIN, 1).value, int32_t(uint32_t(INT_MAX) << 10));

    // Both divisions truncate toward zero.
    EXPECT_EQ(DivideFixed(-7, 2).value, -3584);
    EXPECT_EQ(DivideToFixedChecked(-7, 2).value, -3584);
    EXPECT_EQ(DivideFixed(1, 3).value, 341);
    EXPECT_EQ(DivideToFixedChecked(1, 3).value, 341);
    EXPECT_EQ(DivideFixed(-1, 3).value, -341);
    // a * 1024 wraps in 32 bits first; INT_MIN / -1 is INT_MIN, not a trap.
    EXPECT_EQ(DivideFixed(1 << 21, 1).value, INT_MIN);
    EXPECT_EQ(DivideFixed(1 << 21, -1).value, INT_MIN);
    EXPECT_EQ(DivideToFixedChecked(1 << 21, 1).value, INT_MIN);  // beyond int32 in the double
    EXPECT_EQ(DivideFixedByInt(CFixedNumber(-7), 2).value, -3);
    EXPECT_EQ(DivideFixedByInt(CFixedNumber(INT_MIN), -1).value, INT_MIN);
    EXPECT_EQ(DivideChecked(1.0, 4.0), 0.25);
    for (auto f : {+[] { DivideFixed(1, 0); }, +[] { DivideToFixedChecked(1, 0); },
                   +[] { DivideFixedByInt(CFixedNumber(1), 0); }})
        EXPECT_EQ(ErrorOf(f), kCheck);
    EXPECT_EQ(ErrorOf([] { DivideChecked(1.0, 0.0); }), "BasicCompilerTypes:579");
    EXPECT_EQ(ErrorOf([] { DivideChecked(1.0, -0.0); }), "BasicCompilerTypes:579");

    bool flag = true;
    EXPECT_FALSE(AndIntoFlag(true, flag));
    EXPECT_TRUE(AndIntoFlag(false, flag));
    EXPECT_TRUE(AndIntoFlag(true, flag));  // stays false
    EXPECT_FALSE(flag);
    EXPECT_TRUE(IsLessInt(-1, 0));
    EXPECT_TRUE(IsLessOrEqualInt(0, 0));
    EXPECT_TRUE(IsNotEqual(1, 2));
    const uint32_t a = 5, b = 6;
    EXPECT_EQ(MakeWordPair(&a, &b), MakeWordPair(5, 6));
    EXPECT_EQ(MakeWordPair(5, 6).first, 5u);
}
