#include "lumen/VidOvide/contours/StickExtractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

// Pixels whose centre lies within width / 2 of the segment of the given length through
// (cx, cy) in direction degrees, and within its ends.
PixelSet Bar(double cx, double cy, double degrees, double width, double length) {
    double c = std::cos(degrees * std::numbers::pi / 180), s = std::sin(degrees * std::numbers::pi / 180);
    PixelSet set;
    int reach = int(length + width) + 2;
    for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
        for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
            double dx = x - cx, dy = y - cy, along = dx * c + dy * s, across = -dx * s + dy * c;
            if (-length / 2 <= along && along < length / 2 && -width / 2 <= across && across < width / 2)
                set.emplace(x, y);
        }
    return set;
}

int AngleDifference(int a, int b) {
    int d = ((a - b) % 180 + 180) % 180;
    return std::min(d, 180 - d);
}

TEST(StickExtractor, ApproxVectorLengths) {
    auto len = [](int x, int y) { return GetApproxVectorLength(CImageSegment{CImagePoint(0, 0), CImagePoint(x, y)}); };
    EXPECT_EQ(len(3, 4), 5);
    EXPECT_EQ(len(200, 0), 200);
    EXPECT_EQ(len(63, 63), 89);
    EXPECT_EQ(len(-3, -4), 5);
}

TEST(StickExtractor, DirectionSearchHalvesItsSteps) {
    std::vector<int> asked;
    auto record = [&](int t) {
        asked.push_back(t - 90);
        return int64_t(0);
    };
    EXPECT_EQ(SearchStickDirection(0, 10, record), 0);
    EXPECT_EQ(asked, (std::vector<int>{0, -6, 6, -3, 3, -2, 2}));
    asked.clear();
    EXPECT_EQ(SearchStickDirection(20, 0, record), 20);
    EXPECT_TRUE(asked.empty());
    // Each level searches round the best of the one before.
    auto peakAt = [](int want) { return [want](int t) { return int64_t(-std::abs(t - 90 - want)); }; };
    EXPECT_EQ(SearchStickDirection(0, 10, peakAt(5)), 6);    // 6 + 3 and 6 - 3 no better, 4 only as good
    EXPECT_EQ(SearchStickDirection(0, 10, peakAt(4)), 3);    // 6, then 6 - 3; 3 + 2 only as good
    EXPECT_EQ(SearchStickDirection(0, 10, peakAt(-9)), -9);  // -6, then -6 - 3
}

TEST(StickExtractor, ShearRoutes) {
    SStickShear at45 = GetStickShear(45), at46 = GetStickShear(46);
    EXPECT_FALSE(at45.horizontal);
    EXPECT_EQ(at45.shear, -45);
    EXPECT_EQ(at45.target, 0);
    EXPECT_TRUE(at46.horizontal);
    EXPECT_EQ(at46.shear, 44);
    EXPECT_EQ(at46.target, 90);
}

TEST(StickExtractor, FindsDrawnBars) {
    struct {
        int degrees;
        double width, length;
    } const kCases[] = {{0, 4, 30}, {90, 4, 30}, {30, 4, 30}, {45, 5, 34}, {46, 5, 34}, {90, 3, 20}, {-60, 4, 30}};
    for (const auto& c : kCases) {
        // Two marks beside the bar, as a character has more than one stroke: the across
        // profile is taken relative to its mean over the whole object.
        PixelSet set = Bar(60, 50, c.degrees, c.width, c.length);
        set.insert({{60, 85}, {61, 85}, {95, 50}, {95, 51}});
        auto image = FromSet(set);
        CStickExtractor extractor(image);
        CImageStick stick;
        extractor.ExtractSticksWithParams(stick, c.degrees, 0, CShortPair(60, 50), true, false, false, 0, false, 0,
                                          false, false);
        ASSERT_FALSE(stick.IsUndefined()) << c.degrees;
        EXPECT_NEAR(stick.GetX(), 60, 1.0) << c.degrees;
        EXPECT_NEAR(stick.GetY(), 50, 1.0) << c.degrees;
        EXPECT_LE(AngleDifference(stick.GetA(), c.degrees), 2) << c.degrees;
        // Off the axes the stick is measured on the sheared object: its length is the bar's
        // extent along the axis it was sheared onto (last index minus first), its width the
        // bar's thickness along the other axis.
        SStickShear how = GetStickShear(c.degrees);
        double rad = c.degrees * std::numbers::pi / 180;
        double cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
        double onAxis = c.degrees % 90 == 0 ? 1.0 : how.target == 0 ? cs : sn;
        double offAxis = c.degrees % 90 == 0 ? 0.0 : how.target == 0 ? sn : cs;
        EXPECT_NEAR(stick.GetL(), c.length * onAxis + c.width * offAxis - 1, 2.0) << c.degrees;
        EXPECT_NEAR(stick.GetW(), c.width / onAxis, 1.0) << c.degrees;
        EXPECT_FALSE(stick.GetObject().IsEmpty());
    }
}

TEST(StickExtractor, AcceptanceAndComparison) {
    auto image = FromSet(Bar(30, 30, 90, 4, 30));
    CStickExtractor extractor(image);
    CImageStick out;
    extractor.ExtractSticksWithParams(out, 90, 0, CShortPair(30, 30), false, false, false, 0, false, 0, false, false);
    // A band as wide as it is long is never accepted.
    CImageStick square(30, 30, 90, 10, 0, 0, 10, nullptr, 90);
    EXPECT_FALSE(extractor.IsAccepted(square));
    CImageStick good(30, 30, 90, 4, 0, 0, 28, nullptr, 90);
    EXPECT_TRUE(extractor.IsAccepted(good));
    EXPECT_FALSE(extractor.GetParams()->StartInside);
    EXPECT_EQ(extractor.Compare(CImageStick(), CImageStick()), 0);
    EXPECT_LT(extractor.Compare(good, CImageStick()), 0);
    EXPECT_GT(extractor.Compare(CImageStick(), good), 0);
    EXPECT_GT(extractor.Compare(square, good), 0);
}

TEST(StickExtractor, NothingToFind) {
    auto empty = FromSet({});
    CStickExtractor onEmpty(empty);
    CImageStick out;
    onEmpty.ExtractSticksWithParams(out, 0, 0, CShortPair(1, 1), true, false, false, 0, false, 0, false, false);
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_TRUE(out.GetObject().IsEmpty());

    auto dot = FromSet({{5, 5}});
    CStickExtractor onDot(dot);
    onDot.ExtractSticksWithParams(out, 0, 0, CShortPair(5, 5), true, false, false, 0, false, 0, false, false);
    EXPECT_TRUE(out.IsUndefined());
    onDot.ExtractSticksWithParams(out, 30, 0, CShortPair(5, 5), true, false, false, 0, false, 0, false, false);
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_THROW(onDot.ExtractSticksWithParams(out, 0, 0, CShortPair(), true, false, false, 0, false, 0, false, false),
                 Mrw::CInternalError);

    Mrw::CPtr<CStickExtractionParams> params(new CStickExtractionParams());
    params->SetStartAtEnd(true);
    params->SetStartInside(true);
    params->SetUseDenseTest(false);
    params->SetCarriedFlag(true);
    EXPECT_FALSE(params->StartAtEnd);
    EXPECT_FALSE(params->StartInside);
    EXPECT_TRUE(params->UseDenseTest);
    EXPECT_TRUE(params->CarriedFlag);
}

}  // namespace
