// Tests of the entries that build arcs, on a drawn bar and a drawn quarter annulus, and of the
// empty arc.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/VariableTexts.h"
#include "lumen/VidOvide/contours/ImageArc.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace ContourEntries;
using RecognizerTest::IndexOf;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TSingleRef = Mrw::CPtr<CSingleContourPart>;
using TSetRef = Mrw::CPtr<CMultipleContourParts>;

// Slots of group 28 that build an arc: the first takes an image and one side, the second also
// takes a set of parts for the other side.
enum EArcSlot { kMakeArc = 0, kMakeArcInParts = 1 };

// The arc's measures, its end pixels and the angles and directions the entries read.
void ExpectSameArc(const CImageArc& got, const CImageArc& want) {
    EXPECT_EQ(got.IsEmpty(), want.IsEmpty());
    EXPECT_EQ(got.valid, want.valid);
    // These members are doubles, compared to within a few units in the last place; the directions
    // and turns below are whole numbers and must match exactly.
    for (auto m : {&CImageArc::meanDistance, &CImageArc::maxDistance, &CImageArc::meanLength, &CImageArc::firstLength,
                   &CImageArc::secondLength, &CImageArc::meanRadius, &CImageArc::firstRadius,
                   &CImageArc::secondRadius})
        EXPECT_DOUBLE_EQ(got.*m, want.*m);
    for (auto m : {&CImageArc::meanStartDirection, &CImageArc::secondStartDirection, &CImageArc::firstStartDirection,
                   &CImageArc::meanEndDirection, &CImageArc::secondEndDirection, &CImageArc::firstEndDirection,
                   &CImageArc::meanTurn, &CImageArc::secondTurn, &CImageArc::firstTurn})
        EXPECT_EQ(got.*m, want.*m);
    // Just the index of each end pixel is compared, not the contour it lies on, and strokeImage is
    // not compared at all. Arcs built separately from the same operands can therefore count as the
    // same.
    EXPECT_EQ(got.startPixel.index, want.startPixel.index);
    EXPECT_EQ(got.endPixel.index, want.endPixel.index);
}

// The arc of an entry, the same in both libraries, and its angles as the angle entries read them.
CImageArc ArcOf(int slot, const TPush& push) {
    // Values returns one arc for each library. The first becomes the reference for the checks
    // below and is the one returned.
    const auto arcs = Values<28>(slot, push);
    ExpectSameArc(arcs[1], arcs[0]);
    for (int angle = 21; angle <= 23; ++angle) {
        EXPECT_EQ(Value<6>(angle, Push<CImageArc>(arcs[0])),
                  arcs[0].*(angle == 21 ? &CImageArc::meanTurn : angle == 22 ? &CImageArc::secondTurn
                                                                             : &CImageArc::firstTurn));
    }
    // The length entries read the eight reals in declared order, times 1024 cut toward zero.
    const double CImageArc::*kReals[8] = {&CImageArc::meanDistance, &CImageArc::maxDistance, &CImageArc::meanLength,
                                          &CImageArc::firstLength,  &CImageArc::secondLength, &CImageArc::meanRadius,
                                          &CImageArc::firstRadius,  &CImageArc::secondRadius};
    // Slot 81 + k reads kReals[k], so meanRadius, at k = 5, is slot 86. A stored 4.0 reads as 4096
    // and -1.0 as -1024.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Value<5>(81 + k, Push<CImageArc>(arcs[0])).value, int32_t(std::trunc(arcs[0].*kReals[k] * 1024)))
            << "length slot " << 81 + k;
    return arcs[0];
}

TEST(SplArcs, ABarAgainstItsOtherEdge) {
    // Both sides are cut two columns short of the bar's ends, x = 2 to 57, to keep the corners
    // out. The top runs left to right and the bottom right to left, following one walk around the
    // contour. The rows are y = 0 and y = 4, hence the expected distance of 4.
    const int kLength = 60, kThickness = 5;
    const TImageRef image = RecognizerTest::Make(std::vector<std::string>(kThickness, std::string(kLength, '#')));
    CContour* c = RecognizerTest::FirstContour(*image);
    const TSingleRef top(new CSingleContourPart(c, IndexOf(*c, CShortPair(2, 0)), IndexOf(*c, CShortPair(kLength - 3, 0))));
    const TSetRef bottom(new CMultipleContourParts());
    bottom->AddPart(CSingleContourPart(c, IndexOf(*c, CShortPair(kLength - 3, kThickness - 1)),
                                       IndexOf(*c, CShortPair(2, kThickness - 1))));
    const CImageArc arc = ArcOf(kMakeArcInParts, Push<TImageRef, TSingleRef, TSetRef>(image, top, bottom));
    // The entry must give what the constructor gives when called directly with the same operands.
    ExpectSameArc(arc, CImageArc(image.Get(), *top, *bottom));
    ASSERT_TRUE(arc.valid);
    EXPECT_DOUBLE_EQ(arc.meanDistance, kThickness - 1);  // edges through pixel centres
    EXPECT_EQ(arc.meanTurn, 0);
    EXPECT_EQ(arc.meanRadius, -1.0);  // a straight side does not turn
    // The arc's image is its stroke image, shared by the value, not the image it was cut from.
    const auto images = Values<27>(8, Push<CImageArc>(arc));
    // Compares pointers rather than pixels: both libraries must hand out the very image the arc
    // holds.
    EXPECT_EQ(images[0].Get(), arc.strokeImage.Get());
    EXPECT_EQ(images[1].Get(), arc.strokeImage.Get());
    EXPECT_NE(images[0].Get(), image.Get());
}

// The expected turn is 90 * 5 / 8 = 56 in whole numbers, give or take 8. The middle radius is 37,
// so the expected radius is 59.2, give or take a quarter. The two factors cancel, so turn times
// radius stays that of the true quarter.
TEST(SplArcs, AQuarterAnnulusTurnsFiveEighthsWithEightFifthsTheRadius) {
    const int kOuter = 40, kInner = 34;
    std::vector<std::string> rows(size_t(kOuter + 1), std::string(size_t(kOuter + 1), '.'));
    for (int y = 0; y <= kOuter; ++y)
        for (int x = 0; x <= kOuter; ++x) {
            // The centre is the bottom left corner (0, 40), so the ring runs from the top left
            // pixel to the bottom right one.
            const double r = std::hypot(x, kOuter - y);
            // The extra half pixel smooths the outer rim. The end pixels (0, 0) and (40, 40) lie
            // at exactly 40 and are drawn, so both can be looked up on the contour.
            if (r >= kInner && r <= kOuter + 0.5) rows[size_t(y)][size_t(x)] = '#';
        }
    const TImageRef image = RecognizerTest::Make(rows);
    CContour* c = RecognizerTest::FirstContour(*image);
    const TSingleRef outer(
        new CSingleContourPart(c, IndexOf(*c, CShortPair(0, 0)), IndexOf(*c, CShortPair(kOuter, kOuter))));
    // Only the outer side is given here, so the constructor has to find the thickness from the
    // image.
    const CImageArc arc = ArcOf(kMakeArc, Push<TImageRef, TSingleRef>(image, outer));
    ExpectSameArc(arc, CImageArc(image.Get(), *outer));
    ASSERT_TRUE(arc.valid);
    EXPECT_NEAR(Value<6>(21, Push<CImageArc>(arc)), 90 * 5 / 8, 8);
    const double mid = (kOuter + kInner) / 2.0;
    EXPECT_NEAR(arc.meanRadius, mid * 8 / 5, mid * 8 / 5 * 0.25);
    // Slot 86 cuts the radius to 1/1024 steps, which loses less than one step; the tolerance
    // allows for that.
    EXPECT_NEAR(Value<5>(86, Push<CImageArc>(arc)).value / 1024.0, arc.meanRadius, 1.0 / 1024);
    // A program variable holding the arc reads as the frame of the arc's image.
    const CImageRect frame = arc.strokeImage->GetBoundingRect();
    Spl::CInterpreterStack stack;
    stack.PushDefined<CImageArc>(arc);
    EXPECT_EQ(stack[0].ToString(), Spl::RectText(frame));
    EXPECT_NE(frame.left, 32767);
}

TEST(SplArcs, TheEmptyArcAndMissingOperands) {
    // Slots 2 and 3 take no operands and both must yield the empty arc, which also passes through
    // the comparisons in ArcOf.
    for (int slot : {2, 3}) {
        const CImageArc arc = ArcOf(slot, Push<>());
        EXPECT_TRUE(arc.IsEmpty());
        EXPECT_FALSE(arc.valid);
        EXPECT_EQ(arc.meanRadius, -1.0);
        EXPECT_EQ(Value<6>(22, Push<CImageArc>(arc)), 0);
        EXPECT_TRUE(Values<27>(8, Push<CImageArc>(arc))[0].IsNull());
        // All eight reals of an empty arc are -1.0, not zero, so each length entry reads -1024.
        for (int length = 81; length <= 88; ++length) EXPECT_EQ(Value<5>(length, Push<CImageArc>(arc)).value, -1024);
        Spl::CInterpreterStack stack;
        // The value is pushed as defined, yet an empty arc still prints as undefined.
        stack.PushDefined<CImageArc>(arc);
        EXPECT_EQ(stack[0].ToString(), Mrw::CUnicodeString(u"Undefined"));
    }
    const TImageRef image = RecognizerTest::Make({"######", "######"});
    CContour* c = RecognizerTest::FirstContour(*image);
    const TSingleRef part(new CSingleContourPart(c, 0, 5));
    const TSetRef set(new CMultipleContourParts());
    // One operand at a time is made null while the others stay valid, so the error can come from
    // that operand alone.
    EXPECT_TRUE(Raises<28>(kMakeArc, Push<TImageRef, TSingleRef>(TImageRef(), part), "Object", 273));
    EXPECT_TRUE(Raises<28>(kMakeArc, Push<TImageRef, TSingleRef>(image, TSingleRef()), "Object", 273));
    // A part that exists but was default constructed passes the null test and fails later, in the
    // interpreter check.
    EXPECT_TRUE(Raises<28>(kMakeArc, Push<TImageRef, TSingleRef>(image, TSingleRef(new CSingleContourPart())),
                           kCheck, 36));
    EXPECT_TRUE(Raises<28>(kMakeArcInParts, Push<TImageRef, TSingleRef, TSetRef>(image, part, TSetRef()),
                           "Object", 273));
}

}  // namespace
