#include "lumen/VidOvide/contours/ContourProfile.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

// A U one pixel thick, seven wide and four high; its part walks down the left arm, along
// the bottom and up the right arm.
struct SU {
    Mrw::CPtr<CRecognizerImage> image = Make({"#.....#", "#.....#", "#.....#", "#######"}, 10, 20);
    CContour* contour = image->GetContourImage().GetFirstChild();
    CSingleContourPart part{contour, IndexOf(*contour, {10, 20}), IndexOf(*contour, {16, 20})};
};

TEST(DirectionalProfile, AxisProfilesAreWholePixels) {
    SU u;
    CContourProfile down(u.part, 90), left(u.part, 180), right(u.part, 0), up(u.part, -90);
    ASSERT_EQ(down.GetSize(), u.part.GetPixelCount());
    EXPECT_TRUE(down.IsAxis());
    for (int k = 0; k < down.GetSize(); ++k) {
        CShortPair p = u.part.PixelAt(k);
        EXPECT_EQ(down[k], -p.y);
        EXPECT_EQ(up[k], p.y);
        EXPECT_EQ(left[k], p.x);
        EXPECT_EQ(right[k], -p.x);
    }
    CContourProfile slanted(u.part, 60);
    EXPECT_FALSE(slanted.IsAxis());
    EXPECT_EQ(slanted.Scale(), 32);
}

TEST(DirectionalProfile, AUHasOneValleyDownAndNoneUp) {
    SU u;
    // The arm tops lie at y 20, the bottom at y 23: a valley three pixels deep.
    EXPECT_EQ(GetProfileValleyDepth(u.part, 90).value, 3 * 1024);
    EXPECT_EQ(GetDeepestValleyDepth(u.part, 90, false).value, 3 * 1024);
    CContourPixel bottom = GetDeepestValleyPixel(u.part, 90, false);
    ASSERT_TRUE(bottom.IsDefined());
    EXPECT_EQ(*GetCheckedObjectItemPtr(bottom), CShortPair(13, 23));  // the middle of the flat bottom
    EXPECT_EQ(CountProfileValleys(u.part, 90, CFixedNumber(0), false), 1);
    EXPECT_EQ(CountProfileValleys(u.part, 90, CFixedNumber(5 * 1024), false), 0);
    EXPECT_EQ(GetValleyMouthWidth(u.part, 90, false), 5);
    EXPECT_EQ(GetValleyMouthWidth(u.part, 90), 5);
    // Seen from below the U is a hump.
    EXPECT_EQ(GetProfileValleyDepth(u.part, -90).value, 0);
    EXPECT_EQ(GetDeepestValleyDepth(u.part, -90, false).value, 0);
    EXPECT_FALSE(GetDeepestValleyPixel(u.part, -90, true).IsDefined());
    EXPECT_EQ(CountProfileValleys(u.part, -90, CFixedNumber(0), true), 0);
    EXPECT_EQ(GetValleyMouthWidth(u.part, -90, true), 0);
    // Nearly downwards the depth is nearly the same, in 1/32 pixel.
    EXPECT_NEAR(GetProfileValleyDepth(u.part, 85).value / 1024.0, 3.0, 0.6);
    EXPECT_THROW(GetValleyMouthWidth(u.part, 45, false), Mrw::CInternalError);
}

TEST(DirectionalProfile, TwoValleysAreCountedAndCut) {
    // A W: two valleys seen from above.
    auto w = Make({"#...#...#", "#...#...#", "#...#...#", "#########"}, 0, 0);
    CContour* c = w->GetContourImage().GetFirstChild();
    CSingleContourPart part(c, IndexOf(*c, {0, 0}), IndexOf(*c, {8, 0}));
    EXPECT_EQ(CountProfileValleys(part, 90, CFixedNumber(0), false), 2);
    EXPECT_EQ(CountProfileValleys(part, 90, CFixedNumber(4 * 1024), false), 0);
    EXPECT_EQ(GetDeepestValleyDepth(part, 90, false).value, 3 * 1024);
}

TEST(DirectionalProfile, PartsBelowThreePixelsHaveNoValley) {
    SU u;
    for (int length : {1, 2}) {
        CSingleContourPart small(u.contour, int16_t(u.part.GetStart()), int16_t(u.part.GetStart() + length - 1));
        ASSERT_EQ(small.GetPixelCount(), length);
        for (int angle : {90, -90, 0, 30}) {
            EXPECT_EQ(GetProfileValleyDepth(small, angle).value, 0);
            EXPECT_EQ(GetDeepestValleyDepth(small, angle, true).value, 0);
            EXPECT_FALSE(GetDeepestValleyPixel(small, angle, false).IsDefined());
            EXPECT_EQ(CountProfileValleys(small, angle, CFixedNumber(0), true), 0);
        }
        EXPECT_EQ(GetValleyMouthWidth(small, 90, true), 0);
        EXPECT_EQ(GetValleyMouthWidth(small, 180), 0);
    }
    EXPECT_THROW(GetProfileValleyDepth(CSingleContourPart(), 90), Mrw::CInternalError);
}

}  // namespace
