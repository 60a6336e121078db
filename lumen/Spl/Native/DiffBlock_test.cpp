// The shared shape of the compiled differential programs: the frame and its halves, the
// probes on the context's image, the guard rule and the classifiers' block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace D = SplNative::DiffBlock;
using D::EItem;
using DiffPairs::SPair;

// The first half ends at (a + b) / 2 and the second starts at (a + b + 1) / 2, both in integers.
// For 2 to 9 the sum is 11, so the halves are 2 to 5 and 6 to 9; for 0 to 10 both meet at 5.
TEST(NativeDiffBlock, HalfFramesCutAtTheMiddleWithTruncatingDivisions) {
    const struct {
        CImageRect frame, left, right, top, bottom;
    } cases[] = {
        // Even extents: the halves share the middle column and row.
        {{0, 0, 10, 6}, {0, 0, 5, 6}, {5, 0, 10, 6}, {0, 0, 10, 3}, {0, 3, 10, 6}},
        // Odd extents: the second half starts past the middle.
        {{2, -1, 9, 6}, {2, -1, 5, 6}, {6, -1, 9, 6}, {2, -1, 9, 2}, {2, 3, 9, 6}},
        // A single column: both halves are that column.
        {{4, 4, 4, 5}, {4, 4, 4, 5}, {4, 4, 4, 5}, {4, 4, 4, 4}, {4, 5, 4, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D::LeftHalf(c.frame), c.left);
        EXPECT_EQ(D::RightHalf(c.frame), c.right);
        EXPECT_EQ(D::TopHalf(c.frame), c.top);
        EXPECT_EQ(D::BottomHalf(c.frame), c.bottom);
    }
}

TEST(NativeDiffBlock, TheFrameIsTheGrownImageRectangleAndItsSidesAreWholePixels) {
    const TImageRef image = ImageOfRows({"......", ".###..", ".#.#..", ".###..", "......"});
    CFreshContext fresh(image);
    const CImageRect frame = D::Frame(&fresh.context);
    EXPECT_EQ(frame, GetImageRectInflated(*image));
    // Sizes are fixed-point numbers with 1024 as one pixel, and the extent is right minus left
    // without adding one: edges 5 apart give 5120.
    EXPECT_EQ(D::FrameWidth(frame).value, (frame.right - frame.left) * 1024);
    EXPECT_EQ(D::FrameHeight(frame).value, (frame.bottom - frame.top) * 1024);
}

TEST(NativeDiffBlock, ProbesFindNothingOnAnEmptyImageAndAContourOfNothingIsTheChecksError) {
    const TImageRef ring = ImageOfRows({".....", ".###.", ".#.#.", ".###.", "....."});
    const TImageRef empty = ImageOfRows({"...", "...", "..."});
    CFreshContext inked(ring), blank(empty);
    // Rows count downwards, so direction -90 looks for the topmost ink, here row 1.
    const CContourPixel top = D::ExtremePixel(&inked.context, -90);
    ASSERT_TRUE(top.IsDefined());
    EXPECT_EQ(SplNative::PixelPoint(top).y, 1);
    EXPECT_FALSE(D::ContourOf(top).IsNull());
    // The left half of the frame holds the ring's left column only.
    const CContourPixel right = D::ExtremePixelInRect(&inked.context, D::LeftHalf(D::Frame(&inked.context)), 0);
    ASSERT_TRUE(right.IsDefined());
    // Direction 0 asks for the rightmost ink. The whole ring would give column 3, so a column of
    // at most 2 shows that the search stayed inside the rectangle.
    EXPECT_LE(SplNative::PixelPoint(right).x, 2);
    // Across the ring's middle row: ink, hole, ink.
    EXPECT_EQ(D::ColourChanges(&inked.context, CImageLine(CImagePoint(0, 2), 0)), 4);
    // The ring is 3 pixels wide: larger than 2.0, not than 3.0.
    EXPECT_EQ(D::LargeContours(&inked.context, SplNative::Whole(2)), 1);
    EXPECT_EQ(D::LargeContours(&inked.context, SplNative::Whole(3)), 0);
    EXPECT_EQ(D::LargeContours(&blank.context, CFixedNumber(0)), 0);

    // Without ink the probes return an undefined pixel and do not throw; the error comes only when
    // such a pixel is used, as in the ContourOf call below.
    EXPECT_FALSE(D::ExtremePixel(&blank.context, -90).IsDefined());
    EXPECT_FALSE(D::RayEntryPixel(&blank.context, CImageLine(CImagePoint(0, 1), 0)).IsDefined());
    try {
        D::ContourOf(D::ExtremePixel(&blank.context, -90));
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CInternalError& e) {
        // The source and line are part of the expected result, since the comparisons with the
        // bytecode twins match errors by this pair.
        EXPECT_EQ(e.File(), "VidOvide/InterpreterCheck");
        EXPECT_EQ(e.Line(), 36);
    }
}

TEST(NativeDiffBlock, AFailedGuardAppendsOneUndefinedFeaturePerFeatureOfItsGroup) {
    CDiffFeaturesVector v;
    SplNative::Add(&v, int32_t(1));
    // The placeholders keep later features at their places: the 2 added next lands at index 4 even
    // though the group before it was not measured.
    D::AddUndefined(&v, 3);
    SplNative::Add(&v, int32_t(2));
    const std::vector<int32_t> expected = {1024, INT32_MIN, INT32_MIN, INT32_MIN, 2048};
    ASSERT_EQ(v.features.GetSize(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v.features[i], expected[size_t(i)]) << i;
}

TEST(NativeDiffBlock, TheBlockAppendsItsItemsInOrderAskingTheSecondWeightFirst) {
    SPair p;
    // The pair's own vector also receives the result. The estimate is 4 * first + second, so
    // graphemes 1 and 2 give 6, while swapped variants would give 9.
    D::AddBlock(&p.context, &p.pair, &p.pair, {EItem::E, EItem::dO, EItem::dR, EItem::dC, EItem::rO, EItem::cR, EItem::rC});
    // Weights: omnifont 9 and 13, raster 39 and 48, contour 5 and 8; distances: omnifont 339
    // and 278, raster 107 and 124, contour 83 and 96.
    const std::vector<int32_t> expected = {
        6 * 1024,
        (9 - 13) * 1024,
        (39 - 48) * 1024,
        (5 - 8) * 1024,
        CalligraphQueries::Relation(339, 278) * 256,
        CalligraphQueries::RasterRelation(107, 124) * 1024,
        CalligraphQueries::Relation(83, 96) * 256,
    };
    ASSERT_EQ(p.pair.features.GetSize(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(p.pair.features[int(i)], expected[i]) << i;
    // Each variant is filled once per base: the relation items rO, cR and rC reuse what the weight
    // differences already fetched, so no second round of fills appears.
    EXPECT_EQ(p.bases.fills, (std::vector<std::string>{"o2", "o1", "r2", "r1", "c2", "c1"}));
    EXPECT_EQ(p.pair.forcedDecision, 0);
}

TEST(NativeDiffBlock, AnAbsentBaseGivesZeroesNotUndefinedFeatures) {
    SPair p;
    // The context holds a pointer to these bases, so switching them off after construction still
    // takes effect.
    p.bases.omnifont = false;
    p.bases.contour = false;
    D::AddBlock(&p.context, &p.pair, &p.pair, {EItem::E, EItem::dO, EItem::dC, EItem::rO, EItem::rC});
    ASSERT_EQ(p.pair.features.GetSize(), 5);
    // With both bases off the estimate E is 0 too, and every item still takes its place, unlike a
    // failed guard, which leaves INT32_MIN.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.pair.features[i], 0) << i;
}

TEST(NativeDiffBlock, APairWithoutAVariantIsTheObjectError) {
    SPair p;
    p.pair.secondVariant = nullptr;
    try {
        D::AddWeightBlock(&p.context, &p.pair, &p.pair);
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), "Object");
        EXPECT_EQ(e.Line(), 273);
    }
    // The error must come before the first append, so the vector is not left with part of a block.
    EXPECT_EQ(p.pair.features.GetSize(), 0);
}

}  // namespace
