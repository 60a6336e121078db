// Tests of the relations of two sticks: the common pixels against a pixel-set reference, the
// overlap fractions of crossing and stacked bars, the products, the coverage measure and the
// relation code chosen from its four degrees.
#include "lumen/VidOvide/contours/StickRelations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Exception.h"

namespace {

using RecognizerTest::PixelSet;

// A stick along angle over the pixels of set (its own image).
CImageStick StickOver(const PixelSet& set, int angle) {
    return CImageStick(10, 10, angle, 3, 3, 3, 10, RecognizerTest::FromSet(set), angle);
}

PixelSet Rect(int l, int t, int r, int b) {
    PixelSet set;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) set.emplace(x, y);
    return set;
}

PixelSet Common(const PixelSet& a, const PixelSet& b) {
    PixelSet out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

TEST(StickRelations, CommonPixelsAndCoverageAgainstPixelSets) {
    std::mt19937 rng(57);
    for (int round = 0; round < 40; ++round) {
        const PixelSet a = RecognizerTest::RandomSet(rng, 0, 0, 12, 9);
        const PixelSet b = RecognizerTest::RandomSet(rng, 3, 2, 12, 9, 30 + round);
        if (a.empty() || b.empty()) continue;
        const CImageStick s1 = StickOver(a, 90), s2 = StickOver(b, 0);
        const PixelSet both = Common(a, b);
        EXPECT_EQ(RecognizerTest::PixelsOf(*IntersectStickImages(s1, s2)), both);
        const int64_t q = (int64_t(both.size()) + 1) * 1024 / (int64_t(std::min(a.size(), b.size())) + 1);
        EXPECT_EQ(GetSticksOverlapMeasure(s1, s2), std::clamp<int64_t>(2 * q - 1024, 0, 1024));
        EXPECT_EQ(AreSticksDisjoint(s1, s2), both.empty() ? 1024 : 0);
        // The operands' images are not changed.
        EXPECT_EQ(RecognizerTest::PixelsOf(s1.GetObject()), a);
    }
}

TEST(StickRelations, FractionsOfCrossingAndStackedBars) {
    // A vertical stem 3 x 30 and a horizontal bar 30 x 3 crossing at its top: the common
    // square covers a tenth of each, far from the whole length.
    const PixelSet stem = Rect(10, 0, 12, 29), bar = Rect(0, 0, 29, 2);
    const CImageStick vertical = StickOver(stem, 90), horizontal = StickOver(bar, 0);
    const auto common = IntersectStickImages(vertical, horizontal);
    EXPECT_EQ(GetStickOverlapFraction(vertical, *common), 0);
    EXPECT_EQ(GetStickOverlapFraction(horizontal, *common), 0);
    EXPECT_EQ(GetSticksOverlapNeither(vertical, horizontal), 1024);
    EXPECT_EQ(GetSticksOverlapBoth(vertical, horizontal), 0);
    EXPECT_EQ(GetSticksRelationCode(vertical, horizontal), kSticksNeitherOnCommon);
    // A stem against a longer one holding all of it: the first lies wholly on the common
    // pixels, the second for 20 of its 30 rows (an excess of a third: 1024 - 5/3 * 1024 < 0).
    const PixelSet shorter = Rect(10, 5, 12, 24);
    const CImageStick inner = StickOver(shorter, 90);
    const auto held = IntersectStickImages(inner, vertical);
    EXPECT_EQ(GetStickOverlapFraction(inner, *held), 1024);
    EXPECT_EQ(GetStickOverlapFraction(vertical, *held), 0);
    EXPECT_EQ(GetSticksOverlapSecondOnly(vertical, inner), 1024);
    EXPECT_EQ(GetSticksOverlapSecondOnly(inner, vertical), 0);
    // 28 of 30 rows: an excess of 2/30, 1024 - 5 * 1024 * 2 / 30 cut toward zero.
    const CImageStick most = StickOver(Rect(10, 1, 12, 28), 90);
    EXPECT_EQ(GetStickOverlapFraction(vertical, *IntersectStickImages(most, vertical)), 1024 - 5 * 1024 * 2 / 30);
    // Held wholly in the longer one, the smaller image is covered: the measure wins.
    EXPECT_EQ(GetSticksOverlapMeasure(inner, vertical), 1024);
    EXPECT_EQ(GetSticksRelationCode(inner, vertical), kSticksOverlap);
    // The same stick twice lies on the common pixels wholly.
    EXPECT_EQ(GetSticksOverlapBoth(vertical, vertical), 1024);
}

TEST(StickRelations, DisjointAndEmptyImages) {
    const CImageStick left = StickOver(Rect(0, 0, 2, 20), 90), right = StickOver(Rect(10, 0, 12, 20), 90);
    EXPECT_EQ(AreSticksDisjoint(left, right), 1024);
    EXPECT_EQ(GetSticksOverlapMeasure(left, right), 0);
    // No common pixel: both fractions 512, every product 256, below the disjoint degree.
    EXPECT_EQ(GetSticksOverlapBoth(left, right), 256);
    EXPECT_EQ(GetSticksOverlapNeither(left, right), 256);
    EXPECT_EQ(GetSticksRelationCode(left, right), kSticksDisjoint);
    const CImageStick empty = StickOver({}, 90);
    EXPECT_EQ(AreSticksDisjoint(left, empty), 1024);
    EXPECT_EQ(GetSticksOverlapBoth(empty, left), 256);
    EXPECT_EQ(GetSticksRelationCode(empty, left), kSticksDisjoint);
}

// The codes are those the integer constants of structural programs name: 1 overlap and 0
// disjoint (a tie of the two goes to disjoint), 3 the second stick only and 4 the first only.
TEST(StickRelations, TheCodeIsTheStrongestDegreeInTheConstantsCodes) {
    const struct {
        int32_t overlap, disjoint, f1, f2, code;
    } kCases[] = {
        {0, 0, 512, 512, kSticksNeitherOnCommon},  // m = 256 above a best of 0; 512 is not above
        {300, 0, 512, 512, kSticksOverlap},     // m = 256 <= 300
        {0, 1024, 1024, 1024, kSticksDisjoint}, // m = 1024 ties the best
        {600, 0, 1024, 1024, kSticksBothOnCommon},
        {0, 0, 600, 600, kSticksBothOnCommon},
        {0, 0, 512, 600, kSticksSecondOnlyOnCommon},  // 512 is not above one half
        {0, 0, 600, 512, kSticksFirstOnlyOnCommon},
        {0, 0, 100, 1000, kSticksSecondOnlyOnCommon},
        {0, 0, 1000, 0, kSticksFirstOnlyOnCommon},
        {0, 0, 0, 0, kSticksNeitherOnCommon},
        {0, 0, 512, 0, kSticksNeitherOnCommon},
        {900, 0, 0, 100, kSticksNeitherOnCommon},  // m = 1024 * 924 >> 10 = 924 > 900
        {1024, 0, 0, 0, kSticksOverlap},  // m = 1024 ties the best
        {1000, 1024, 0, 0, kSticksDisjoint},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetStickRelationFromDegrees(c.overlap, c.disjoint, c.f1, c.f2), c.code)
            << c.overlap << " " << c.disjoint << " " << c.f1 << " " << c.f2;
}

TEST(StickRelations, AnUndefinedStickIsTheSticksError) {
    const CImageStick good = StickOver(Rect(0, 0, 2, 20), 90);
    for (const auto& run : {+[](const CImageStick& a, const CImageStick& b) { return GetSticksRelationCode(a, b); },
                            +[](const CImageStick& a, const CImageStick& b) { return AreSticksDisjoint(a, b); }}) {
        EXPECT_THROW(run(good, CImageStick()), Mrw::CInternalError);
        EXPECT_THROW(run(CImageStick(), good), Mrw::CInternalError);
    }
}

}  // namespace
