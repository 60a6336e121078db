/*
 * Checks arc measurement from the smallest piece upwards: the mean of two directions, the measures
 * of one side, then whole arcs on drawn shapes of known geometry, a straight bar and a quarter
 * ring. Each shape's outline is taken as a contour, and sides are cut from it between the indices
 * of chosen pixels. The last tests cover empty results and compare the nearest-pixel index with an
 * exhaustive search.
 */
#include "lumen/VidOvide/contours/ImageArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

TEST(ImageArc, MeanDirectionsTakenModulo180) {
    // For 170 and -170, b - a + 270 is -70, whose remainder is 110; less 90 and halved, that adds
    // 10 and gives 180. Directions 180 apart, such as 10 and -170, count as equal and return a.
    struct {
        int a, b, mean;
    } const kCases[] = {{170, -170, 180}, {10, 30, 20}, {10, -170, 10}, {0, 0, 0}, {-90, 90, -90}, {30, 10, 20}};
    for (const auto& c : kCases) EXPECT_EQ(MeanArcDirection(c.a, c.b), c.mean) << c.a << " " << c.b;
}

TEST(ImageArc, SidesOfSevenPixelsAreTooShort) {
    auto image = Make({std::string(20, '#'), std::string(20, '#')});
    CContour* c = FirstContour(*image);
    // Starting at x = 2, even the longest side ends at x = 14, before the corner at 19, so it
    // stays straight.
    int16_t from = IndexOf(*c, CShortPair(2, 0));
    for (int length : {7, 8, 12}) {
        SArcSide side;
        side.part = new CSingleContourPart(c, from, int16_t(from + length));
        EXPECT_EQ(MeasureArcSide(side), length >= 8);
        // The length is set even for a side that is too short; the directions compared below then
        // still hold their initial 0.
        EXPECT_EQ(side.length, length);
        // Along the top edge, left to right: straight, so no radius.
        EXPECT_EQ(side.startDirection, 0);
        EXPECT_EQ(side.endDirection, 0);
        EXPECT_EQ(side.radius, -1.0);
    }
}

TEST(ImageArc, BarAgainstItsOtherEdge) {
    const int kLength = 60, kThickness = 5;
    auto image = Make(std::vector<std::string>(kThickness, std::string(kLength, '#')));
    CContour* c = FirstContour(*image);
    // The outline runs left to right along the top and back along the bottom, so the bottom part
    // starts at its right end. The top part spans x = 2 to 57, 55 steps.
    CSingleContourPart top(c, IndexOf(*c, CShortPair(2, 0)), IndexOf(*c, CShortPair(kLength - 3, 0)));
    CMultipleContourParts bottom;
    bottom.AddPart(CSingleContourPart(c, IndexOf(*c, CShortPair(kLength - 3, kThickness - 1)),
                                      IndexOf(*c, CShortPair(2, kThickness - 1))));
    CImageArc arc(image.Get(), top, bottom);
    // Fatal on failure, since the checks below dereference the stroke image and both sides.
    ASSERT_FALSE(arc.IsEmpty());
    EXPECT_TRUE(arc.valid);
    // Boundary pixels are pixel centres: the edges lie thickness - 1 apart.
    EXPECT_DOUBLE_EQ(arc.meanDistance, kThickness - 1);
    EXPECT_DOUBLE_EQ(arc.maxDistance, kThickness - 1);
    EXPECT_EQ(arc.meanTurn, 0);
    EXPECT_EQ(arc.firstTurn, 0);
    EXPECT_EQ(arc.secondTurn, 0);
    EXPECT_EQ(arc.meanRadius, -1.0);
    // The outline passes the two edges in opposite senses, yet both sides must read 0, not one of
    // them 180.
    EXPECT_EQ(arc.firstStartDirection, 0);
    EXPECT_EQ(arc.secondStartDirection, 0);
    EXPECT_EQ(arc.meanEndDirection, 0);
    EXPECT_LE(arc.firstLength, arc.secondLength);
    EXPECT_DOUBLE_EQ(arc.meanLength, (arc.firstLength + arc.secondLength) / 2);
    EXPECT_NEAR(arc.firstLength, kLength - 5, 2);
    // The sides lie on the stroke image's outline, between the two end pixels.
    EXPECT_EQ(arc.firstSide->GetContourImage().Get(), &arc.strokeImage->GetContourImage());
    EXPECT_TRUE(arc.firstSide->Contains(arc.startPixel));
    EXPECT_TRUE(arc.secondSide->Contains(arc.endPixel));

    // A copy shares the stroke image.
    CImageArc copy = arc;
    EXPECT_EQ(copy.strokeImage.Get(), arc.strokeImage.Get());
    // Reset assigns a default arc to the copy alone, so the original keeps its own references.
    copy.Reset();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_FALSE(arc.IsEmpty());
}

TEST(ImageArc, QuarterAnnulus) {
    // Outer radius 40, inner 34, centred at the bottom-left corner: the outline runs over the
    // top of the quarter from its left end to its right end.
    const int kOuter = 40, kInner = 34;
    std::vector<std::string> rows(size_t(kOuter + 1), std::string(size_t(kOuter + 1), '.'));
    for (int y = 0; y <= kOuter; ++y)
        for (int x = 0; x <= kOuter; ++x) {
            double r = std::hypot(x, kOuter - y);
            // The extra 0.5 admits pixels just beyond the circle: on the top row x = 6 has r =
            // 40.4 and is drawn, x = 7 has 40.6 and is not.
            if (r >= kInner && r <= kOuter + 0.5) rows[size_t(y)][size_t(x)] = '#';
        }
    auto image = Make(rows);
    CContour* c = FirstContour(*image);
    ASSERT_EQ(c->GetNextSibling(), nullptr);
    // The outer arc from the top (x = 0) to the right end (y = kOuter).
    CSingleContourPart outer(c, IndexOf(*c, CShortPair(0, 0)), IndexOf(*c, CShortPair(kOuter, kOuter)));
    CImageArc arc(image.Get(), outer);
    ASSERT_FALSE(arc.IsEmpty());
    // Fatal too: an arc that is not valid leaves its turns at 0, and the radius formula below
    // divides by the turn.
    ASSERT_TRUE(arc.valid);
    // Each end's direction is that of a chord from 1/8 to 1/4 of the way in, so on a circle
    // of turn T the measured turn is 5/8 T, and the radius L / turn is 8/5 of the true one.
    EXPECT_NEAR(arc.firstTurn, 90 * 5 / 8, 8);
    EXPECT_NEAR(arc.secondTurn, 90 * 5 / 8, 8);
    EXPECT_NEAR(arc.meanTurn, 90 * 5 / 8, 8);
    double mid = (kOuter + kInner) / 2.0;
    for (auto [length, radius, turn] : {std::tuple(arc.firstLength, arc.firstRadius, arc.firstTurn),
                                         std::tuple(arc.secondLength, arc.secondRadius, arc.secondTurn)})
        EXPECT_DOUBLE_EQ(radius, length * 180 / (std::abs(turn) * std::numbers::pi));
    EXPECT_NEAR(arc.meanRadius, mid * 8 / 5, mid * 8 / 5 * 0.25);
    EXPECT_EQ(arc.meanStartDirection, MeanArcDirection(arc.firstStartDirection, arc.secondStartDirection));
    EXPECT_EQ(arc.meanEndDirection, MeanArcDirection(arc.firstEndDirection, arc.secondEndDirection));
    // Together the sides cover about both quarter arcs and the two end cuts: 116.2 + 12 = 128.2
    // pixels.
    EXPECT_NEAR(arc.firstLength + arc.secondLength, std::numbers::pi / 2 * (kOuter + kInner) + 2 * (kOuter - kInner), 8);
    // The end cuts belong to the opposite outline as well, so outer pixels near the ends find a
    // cut closer than the inner arc, and the mean can fall below the thickness of 6.
    EXPECT_GT(arc.meanDistance, 3.0);
    EXPECT_LE(arc.maxDistance, kOuter - kInner + 1.5);
}

TEST(ImageArc, EmptyBandsAndOppositeSetsGiveTheEmptyArc) {
    auto image = Make({"######", "######"});
    // A single pixel at (100, 100), while the two edges of the bar lie only one row apart.
    auto far = Make({"#"}, 100, 100);
    CContour* c = FirstContour(*image);
    CSingleContourPart top(c, IndexOf(*c, CShortPair(0, 0)), IndexOf(*c, CShortPair(5, 0)));
    CMultipleContourParts bottom;
    bottom.AddPart(CSingleContourPart(c, IndexOf(*c, CShortPair(5, 1)), IndexOf(*c, CShortPair(0, 1))));
    // The band around the side holds none of far's pixels.
    CImageArc none(far.Get(), top, bottom);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.valid);
    for (double d : {none.meanDistance, none.maxDistance, none.meanLength, none.firstLength, none.secondLength,
                     none.meanRadius, none.firstRadius, none.secondRadius})
        EXPECT_EQ(d, -1.0);
    EXPECT_FALSE(none.startPixel.IsDefined());
    EXPECT_TRUE(CImageArc(image.Get(), top, CMultipleContourParts()).IsEmpty());
    EXPECT_THROW(CImageArc(nullptr, top, bottom), Mrw::CInternalError);
}

TEST(ImageArc, PixelIndexFindsTheNearestOfABruteForceScan) {
    std::mt19937 rng(121);
    auto image = FromSet(RandomSet(rng, 0, 0, 40, 30, 55));
    CArcPixelIndex index;
    std::vector<CContourPixel> all;
    for (CContour* c = image->GetContourImage().GetFirstChild(); c; c = image->GetContourImage().NextContour(c)) {
        index.Add(CSingleContourPart(c));
        for (int i = 0; i < c->GetPixelCount(); ++i) all.emplace_back(c, i);
    }
    index.Finish();
    for (int k = 0; k < 200; ++k) {
        CImagePoint q(int(rng() % 60) - 10, int(rng() % 50) - 10);
        int64_t best = INT64_MAX;
        for (const CContourPixel& p : all) {
            CShortPair o = p.contour->GetPixels()[p.index];
            best = std::min<int64_t>(best, int64_t(o.x - q.x) * (o.x - q.x) + int64_t(o.y - q.y) * (o.y - q.y));
        }
        CContourPixel got = index.FindNearest(q, 32767);
        ASSERT_TRUE(got.IsDefined());
        CShortPair o = got.contour->GetPixels()[got.index];
        // Squared distances are compared, not pixels, because several pixels may be equally near
        // and the scan keeps only the best distance.
        EXPECT_EQ(int64_t(o.x - q.x) * (o.x - q.x) + int64_t(o.y - q.y) * (o.y - q.y), best);
    }
    // An index without pixels examines none, so even the largest radius gives an undefined result.
    EXPECT_FALSE(CArcPixelIndex().FindNearest(CImagePoint(0, 0), 32767).IsDefined());
}

}  // namespace
