// Tests of the angle entries, the arc test and the sine and cosine of the number group: our
// rules by hand as one table, the sine table against the C library, and every entry against
// the function compiled programs call on random operands.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "lumen/Spl/AngleGeometry.h"
#include "lumen/Spl/Entries_test.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace Spl;
using namespace SplTest;

CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
constexpr int32_t kUndefined = kUndefinedDirection;

}  // namespace

TEST(SplAngles, NormalisationKeepsAHalfOpenTurn) {
    const struct {
        int32_t a, normal;
    } cases[] = {{-180, 180}, {540, 180}, {-181, 179}, {180, 180}, {-179, -179}, {1000, -80},
                 {INT_MIN, -128}, {INT_MAX, 127}, {-32768, -8}};
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizedAngle(c.a), c.normal) << c.a;
        // The loops of the contour rule give the same.
        if (c.a > -100000 && c.a < 100000) EXPECT_EQ(NormalizeAngle(c.a), c.normal) << c.a;
    }
}

TEST(SplAngles, EntriesByHand) {
    const struct {
        int slot;
        TPush push;
        std::string result;
    } cases[] = {
        {1, Push<int32_t>(-181), "181"},  // not normalised
        {1, Push<int32_t>(INT_MIN), "-2147483648"},
        {2, Push<int32_t, int32_t>(170, 20), "-170"},
        {2, Push<int32_t, int32_t>(-170, -10), "180"},
        {2, Push<int32_t, int32_t>(1000, 0), "-80"},
        {3, Push<int32_t, int32_t>(100, 100), "-160"},
        {4, Push<int32_t, int32_t>(kUndefined, 0), "-8"},  // no undefined test
        {5, Push<int32_t, int32_t>(-90, 90), "180"},
        {6, Push<int32_t, int32_t>(10, 350), "20"},
        {7, Push<int32_t, int32_t>(10, 350), "20"},
        {8, Push<int32_t, int32_t>(10, 350), "20"},
        {8, Push<int32_t, int32_t>(kUndefined, 0), "-8"},
        {9, Push<int32_t>(-180), "180"},
        {9, Push<int32_t>(400), "-400"},  // not normalised
        {10, Push<int32_t, CFixedNumber>(90, Raw(512)), "45"},
        {10, Push<int32_t, CFixedNumber>(90, Raw(1536)), "135"},
        {10, Push<int32_t, CFixedNumber>(-90, Raw(512)), "-45"},
        {10, Push<int32_t, CFixedNumber>(3, Raw(512)), "2"},  // 1.5 rounds up
        {10, Push<int32_t, CFixedNumber>(-3, Raw(512)), "-1"},
        {11, Push<CFixedNumber, int32_t>(Raw(1536), 90), "135"},
        {12, Push<int32_t, CFixedNumber>(90, Raw(2048)), "45"},
        {12, Push<int32_t, CFixedNumber>(1, Raw(3072)), "0"},
        {12, Push<int32_t, CFixedNumber>(90, Raw(0)), kCheck},
        {13, Push<int32_t, int32_t>(350, 10), "20"},  // the turn from 350 to 10
        {13, Push<int32_t, int32_t>(170, -170), "20"},
        {14, Push<int32_t, int32_t>(170, -170), "-20"},
        {13, Push<int32_t, int32_t>(kUndefined, 10), kCheck},
        {13, Push<int32_t, int32_t>(10, kUndefined), kCheck},
        {14, Push<int32_t, int32_t>(kUndefined, 10), kCheck},
        {14, Push<int32_t, int32_t>(10, kUndefined), kCheck},
        {15, Push<>(), "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryOutcome<6>(c.slot, c.push), c.result) << "angle slot " << c.slot;
}

// Where the two descriptions of the division differ: one forms a * 2^20 / b exactly, the other
// takes a * 1024 in 32 bits first. Ours is the first, the rule of a vector component divided
// by a number; they differ from |a| = 2^21 on, where the quotient still fits and the dividend
// would wrap.
TEST(SplAngles, DivisionDoesNotWrapTheDividend) {
    const int32_t a = (1 << 21) + 90;
    EXPECT_EQ(EntryOutcome<6>(12, Push<int32_t, CFixedNumber>(a, Raw(2048))), ValueText(NormalizedAngle(a / 2)));
    const int32_t wrapped = int32_t(uint32_t(a) << 10) / 2;  // the raw quotient from a wrapped dividend
    EXPECT_NE(NormalizedAngle(RoundFixedToPixels(wrapped)), NormalizedAngle(a / 2));
}

TEST(SplAngles, OrderingsNormaliseAndEqualitiesDoNot) {
    // Boolean slots 24 to 27 order, 31 and 38 compare raw values.
    const struct {
        int slot;
        int32_t a, b;
        bool result;
    } cases[] = {{24, 170, -170, false}, {24, -179, 181, false}, {26, -179, 181, true}, {31, -179, 181, false},
                 {38, -179, 181, true},  {25, 181, 0, false},    {27, -180, 180, true}};
    for (const auto& c : cases)
        EXPECT_EQ(EntryOutcome<3>(c.slot, Push<int32_t, int32_t>(c.a, c.b)), ValueText(c.result))
            << c.slot << " " << c.a << " " << c.b;
}

TEST(SplAngles, TheArcTestHoldsBothEndsAndNoUndefined) {
    const struct {
        int32_t a, from, to;
        bool result;
    } cases[] = {{5, 350, 20, true},          {30, 350, 20, false},         {350, 350, 20, true},
                 {20, 350, 20, true},         {350, 350, 350, true},        {351, 350, 350, false},
                 {kUndefined, 350, 20, false}, {5, kUndefined, 20, false},  {5, 350, kUndefined, false},
                 {-170, 170, -160, true}};
    for (const auto& c : cases)
        EXPECT_EQ(EntryOutcome<3>(53, Push<int32_t, int32_t, int32_t>(c.a, c.from, c.to)), ValueText(c.result))
            << c.a << " in " << c.from << ".." << c.to;
}

TEST(SplAngles, SineAndCosineOfAnyAngle) {
    const struct {
        int32_t a;
        int32_t sine, cosine;
    } cases[] = {{90, 1024, 0}, {-30, -512, 887}, {180, 0, -1024}, {0, 0, 1024}, {-180, 0, -1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(Entry<4>(21, Push<int32_t>(c.a)).value, c.sine) << c.a;
        EXPECT_EQ(Entry<4>(22, Push<int32_t>(c.a)).value, c.cosine) << c.a;
    }
    // Outside -180..180, as slots that do not normalise hand them on.
    for (const int32_t a : {-269, 1000, 450, -270, INT_MIN, INT_MAX}) {
        EXPECT_EQ(Entry<4>(21, Push<int32_t>(a)).value, Entry<4>(21, Push<int32_t>(NormalizedAngle(a))).value) << a;
        EXPECT_EQ(Entry<4>(22, Push<int32_t>(a)).value, Entry<4>(22, Push<int32_t>(NormalizedAngle(a))).value) << a;
    }
    // The table is 1024 sin d rounded, for every whole degree.
    for (int d = -180; d <= 180; ++d) {
        const double r = d * std::numbers::pi / 180.0;
        EXPECT_EQ(SineOfAngle(d).value, std::lround(1024.0 * std::sin(r))) << d;
        EXPECT_EQ(CosineOfAngle(d).value, std::lround(1024.0 * std::cos(r))) << d;
    }
}

TEST(SplAngles, EntriesAgreeWithTheRuntimeOnRandomOperands) {
    CRandomOperands r;
    for (int i = 0; i < 300; ++i) {
        const int32_t a = r.Int(), b = r.Int();
        const CFixedNumber n = r.Number();
        ExpectAsRuntime<6>(2, AddAngles, a, b);
        ExpectAsRuntime<6>(3, AddAngles, a, b);
        ExpectAsRuntime<6>(4, AddAngles, a, b);
        for (int slot : {5, 6, 7, 8}) ExpectAsRuntime<6>(slot, SubtractAngles, a, b);
        ExpectAsRuntime<6>(1, AbsInt, a);
        ExpectAsRuntime<6>(9, [](int32_t v) { return FixedGeometry::WrapSub(0, v); }, a);
        ExpectAsRuntime<6>(10, ScaleAngle, a, n);
        ExpectAsRuntime<6>(11, [](CFixedNumber f, int32_t v) { return ScaleAngle(v, f); }, n, a);
        ExpectAsRuntime<6>(12, DivideAngleByNumber, a, n);
        ExpectAsRuntime<6>(13, GetAngleDifference, a, b);
        ExpectAsRuntime<6>(14, GetAngleDifferenceReversed, a, b);
        ExpectAsRuntime<4>(21, SineOfAngle, a);
        ExpectAsRuntime<4>(22, CosineOfAngle, a);
    }
}

TEST(SplAngles, SkewOfAnImageAndTurnsOfAnArc) {
    Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make({"##", "##"});
    image->Shear(7);
    EXPECT_EQ(Entry<6>(20, Push(image)), image->GetSlant());
    EXPECT_EQ(EntryOutcome<6>(20, Push(Mrw::CPtr<CRecognizerImage>())), kNullObject);
    CImageArc arc;
    arc.meanTurn = 400;  // as stored, not normalised
    arc.secondTurn = -2;
    arc.firstTurn = 3;
    EXPECT_EQ(Entry<6>(21, Push(arc)), 400);
    EXPECT_EQ(Entry<6>(22, Push(arc)), -2);
    EXPECT_EQ(Entry<6>(23, Push(arc)), 3);
    for (int slot : {21, 22, 23}) EXPECT_EQ(Entry<6>(slot, Push(CImageArc())), 0);
}
