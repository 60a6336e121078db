/*
 * Checks CRecognizerImage by comparing it with dense sets of black pixels in frame coordinates.
 * The randomized tests apply an operation to the image and its per-pixel definition to a PixelSet,
 * then require the two to agree; fixed generator seeds keep the cases the same from run to run.
 * ExpectContoursMatch is a second check, run after edits to show that the contours describe the
 * new pixels. Other tests cover the markers of an empty image, calls that must throw, the derived
 * maps, and the pair cache, which is static state that outlives a single image.
 */
#include "lumen/VidOvide/contours/RecognizerImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

// Every black pixel is in the contour image, at frame coordinates, and the contours' signed
// areas add up to the pixel count.
void ExpectContoursMatch(CRecognizerImage& image) {
    PixelSet pixels = PixelsOf(image);
    // An empty image has nothing to trace, so asking for its contours must itself throw. Without
    // the early return the call below would end the test with that exception.
    if (pixels.empty()) {
        EXPECT_THROW(image.GetContourImage(), Mrw::CInternalError);
        return;
    }
    CContourImage& contours = image.GetContourImage();
    int64_t area = 0;
    // The walk has to reach holes as well as outer contours, because a hole's negative area
    // corrects the sum: a 4 by 3 block with a 2-pixel hole gives 12 - 2 = 10.
    for (CContour* c = contours.GetFirstChild(); c; c = contours.NextContour(c)) {
        area += c->GetArea();
        for (int i = 0; i < c->GetPixelCount(); ++i) {
            CShortPair p = c->GetPixels()[i];
            // ASSERT_TRUE leaves only this helper on failure; the calling test carries on with its
            // next statement.
            ASSERT_TRUE(pixels.count({p.x, p.y})) << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(area, int64_t(pixels.size()));
}

TEST(RecognizerImage, BoundingRectIsInclusiveAndEmptyImageHasTheMarkers) {
    CRLEImage image = ContourTest::FromRows({"#....", ".....", ".....", ".....", ".....", ".....", ".....", ".....",
                                             ".....", "....#"});
    // The metric rectangle is half open, so right 15 and bottom 30 become 14 and 29 in the
    // inclusive bounding rectangle. The base line is given relative to the top, hence 20 + 5 = 25
    // in the frame. The two corner pixels make the black bounds fill the whole rectangle.
    CMetricImage metric(Mrw::CRect(10, 20, 15, 30), image, 5, 10);
    Mrw::CPtr<CRecognizerImage> ri(new CRecognizerImage(metric, nullptr));
    EXPECT_EQ(ri->GetBoundingRect(), CImageRect(10, 20, 14, 29));
    EXPECT_EQ(ri->GetBaseLine(), 25);
    EXPECT_EQ(ri->GetLineHeight(), 10);

    Mrw::CPtr<CRecognizerImage> empty(new CRecognizerImage(CImageDescription(), 7, 9));
    EXPECT_TRUE(empty->IsEmpty());
    // The empty marker is an inverted rectangle, with left above right and top above bottom, so no
    // real image can have it.
    EXPECT_EQ(empty->GetBoundingRect(), CImageRect(32767, 32767, -32768, -32768));
    EXPECT_EQ(empty->GetRasterImage().Width(), -1);
    EXPECT_THROW(empty->GetContourImage(), Mrw::CInternalError);
    EXPECT_THROW(empty->GetOwnerObject(), Mrw::CInternalError);
    EXPECT_TRUE(empty->HasOnlySmallContours(CImagePoint(0, 0), CImagePoint(5, 5)));
    // An empty graphic image, and features of nothing: all 0, computed.
    EXPECT_TRUE(empty->GetGraphicImage().Image.IsEmpty());
    EXPECT_TRUE(empty->GetGraphicImage().TransposedImage.IsEmpty());
    const CImageFeatures& none = empty->GetFeatures();
    EXPECT_TRUE(none.IsCalculated);
    for (int i = 0; i < ImageFeatureCount; ++i) EXPECT_EQ(none.Values[i], 0) << i;
    // The constructor taking a description and line metrics accepts only an empty description; ri
    // has pixels, so it throws.
    EXPECT_THROW(CRecognizerImage(ri->GetDescription(), 1, 1), Mrw::CInternalError);
    // CreateEmpty carries the base line and line height over, which an empty image cannot derive
    // from pixels.
    Mrw::CPtr<CRecognizerImage> blank(empty->CreateEmpty());
    EXPECT_EQ(blank->GetBaseLine(), 7);
    EXPECT_EQ(blank->GetLineHeight(), 9);
}

TEST(RecognizerImage, CloneCopiesSlantAndDirectionButNoMaps) {
    auto a = Make({"##.", ".##"}, 4, 6);
    a->SetHorizontal(false);
    a->Shear(3);
    // The contours are built before cloning, so that the address comparison below would notice a
    // clone that shared them.
    a->GetContourImage();
    Mrw::CPtr<CRecognizerImage> b(a->Clone());
    EXPECT_EQ(b->GetSlant(), 3);
    EXPECT_FALSE(b->IsHorizontal());
    EXPECT_EQ(PixelsOf(*b), PixelsOf(*a));
    // Different addresses show that the clone traces contours of its own, so dropping those of one
    // image cannot affect the other.
    EXPECT_NE(&b->GetContourImage(), &a->GetContourImage());
}

TEST(RecognizerImage, EditsRefuseFrozenImagesAndImagesWithoutLineHeight) {
    auto a = Make({"###"});
    a->SetFrozen(true);
    EXPECT_THROW(a->EraseRect(CImageRect(0, 0, 0, 0)), Mrw::CInternalError);
    EXPECT_THROW(a->Shear(5), Mrw::CInternalError);
    // This image is not frozen; its line height of -1 alone must make the edit throw.
    Mrw::CPtr<CRecognizerImage> b(new CRecognizerImage(CMetricImage(Mrw::CRect(0, 0, 3, 1), ContourTest::FromRows({"###"}), 0, -1), nullptr));
    EXPECT_THROW(b->FillRect(CImageRect(0, 0, 1, 1)), Mrw::CInternalError);
}

// Each edit against its per-pixel definition, on random images at random places.
TEST(RecognizerImage, EditsMatchDensePerPixelReference) {
    std::mt19937 rng(22);
    // The range runs past the pixels on all sides (x from 2 to 23, y from 3 to 18), so rectangles
    // can miss the image, cover it or stick out of it.
    std::uniform_int_distribution<int> coord(-3, 26);
    auto randomRect = [&] {
        int l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
        // The corners are sorted because the rectangle is inclusive: equal coordinates still give
        // one row or column, never an empty rectangle.
        return CImageRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    };
    for (int round = 0; round < 60; ++round) {
        PixelSet start = RandomSet(rng, 2 + round % 5, 3, 18, 16, 40 + round % 30);
        PixelSet other = RandomSet(rng, 6, 1 + round % 7, 15, 17);
        auto image = FromSet(start);
        auto partner = FromSet(other);
        PixelSet want = start;
        CImageRect r = randomRect();
        auto inRect = [&](int x, int y) { return r.Contains(x, y); };
        SCOPED_TRACE(round);
        // Sixty rounds over six cases give each edit ten random images.
        switch (round % 6) {
            case 0:
                image->CropToRect(r);
                std::erase_if(want, [&](auto p) { return !inRect(p.first, p.second); });
                break;
            case 1:
                image->EraseRect(r);
                std::erase_if(want, [&](auto p) { return inRect(p.first, p.second); });
                break;
            case 2:
                image->FillRect(r);
                for (int y = r.top; y <= r.bottom; ++y)
                    for (int x = r.left; x <= r.right; ++x) want.emplace(x, y);
                break;
            case 3:
                image->Intersect(*partner);
                std::erase_if(want, [&](auto p) { return !other.count(p); });
                break;
            case 4:
                image->Subtract(*partner);
                std::erase_if(want, [&](auto p) { return other.count(p) != 0; });
                break;
            case 5: {
                // Contour interior edits with the first contour of the partner-free image.
                CContour* c = image->GetContourImage().GetFirstChild();
                // c belongs to the contour image, which the edit below drops. Holding a counted
                // reference keeps c alive while the edit is still reading it.
                Mrw::CPtr<CContourImage> keep(&image->GetContourImage());
                // The inside set is collected before the edit, from the contour's own pixel test,
                // so it cannot be influenced by the result being checked.
                CImageRect pr = c->GetPixelRect();
                PixelSet inside;
                for (int y = pr.top; y <= pr.bottom; ++y)
                    for (int x = pr.left; x <= pr.right; ++x)
                        if (c->ContainsPixel(x, y)) inside.emplace(x, y);
                // Case 5 is reached at rounds 5, 11, 17 and so on, so dividing by 6 before taking
                // the remainder gives 0, 1, 2 in turn. Using round % 3 would give 2 every time.
                int which = (round / 6) % 3;
                if (which == 0) {
                    image->EraseContourInterior(*c);
                    std::erase_if(want, [&](auto p) { return inside.count(p) != 0; });
                } else if (which == 1) {
                    image->FillContourInterior(*c);
                    want.insert(inside.begin(), inside.end());
                } else {
                    image->CropToContour(*c);
                    std::erase_if(want, [&](auto p) { return !inside.count(p); });
                }
                break;
            }
        }
        ASSERT_EQ(PixelsOf(*image), want);
        // An image rebuilt from the wanted pixels has tight bounds, so this fails if an edit
        // leaves blank rows or columns inside the bounding rectangle. An empty result has no such
        // bounds to compare.
        if (!want.empty()) {
            auto tight = FromSet(want);
            EXPECT_EQ(image->GetBoundingRect(), tight->GetBoundingRect());
        }
        ExpectContoursMatch(*image);
    }
}

TEST(RecognizerImage, CropOutsideLeavesEmptyAndIntersectionWithItselfKeepsPixels) {
    auto a = Make({"##.", ".##"}, 5, 5);
    PixelSet before = PixelsOf(*a);
    // The operand is the image being edited, so the result must not be written over runs that are
    // still to be read.
    a->Intersect(*a);
    EXPECT_EQ(PixelsOf(*a), before);
    auto far = Make({"#"}, 100, 100);
    auto b = Make({"##.", ".##"}, 5, 5);
    b->Intersect(*far);
    EXPECT_TRUE(b->IsEmpty());
    a->CropToRect(CImageRect(50, 50, 60, 60));
    EXPECT_TRUE(a->IsEmpty());
    a->CropToRect(CImageRect(0, 0, 100, 100));  // nothing happens to an empty image
    EXPECT_TRUE(a->IsEmpty());
}

TEST(RecognizerImage, ContourImageFollowsEveryEdit) {
    auto a = Make({"####", "####", "####"}, 3, 4);
    CContourImage* first = &a->GetContourImage();
    // The block has 12 pixels, but (4, 5) and (5, 5) are interior, which leaves 10 on the
    // boundary.
    EXPECT_EQ(first->GetFirstChild()->GetPixelCount(), 10);
    // Exactly the two interior pixels go, so the outer boundary stays whole and the gap becomes a
    // child of the outer contour.
    a->EraseRect(CImageRect(4, 5, 5, 5));  // a hole
    ExpectContoursMatch(*a);
    EXPECT_NE(a->GetContourImage().GetFirstChild()->GetFirstChild(), nullptr);
    // The new pixel lies far to the right of the block, so the canvas has to grow and a second
    // top-level contour appears.
    a->FillRect(CImageRect(20, 4, 20, 4));
    ExpectContoursMatch(*a);
    int tops = 0;
    // The range loop visits top-level contours only: the hole is not counted, and the block and
    // the single pixel give 2.
    for (CContour* c : a->GetContourImage()) tops += c != nullptr;
    EXPECT_EQ(tops, 2);
}

TEST(RecognizerImage, DrawLineSetsTheStepsOfTheSegment) {
    struct Case {
        CImagePoint a, b;
        int thickness;  // fixed point
        PixelSet want;
    };
    // Thickness is in 1/1024 pixel and is rounded up to whole pixels, so 700 still draws one pixel
    // across.
    const Case cases[] = {
        {{0, 0}, {4, 0}, 1024, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{0, 0}, {3, 3}, 700, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // Three across: one above and one below the centre row.
        {{0, 1}, {2, 1}, 3 * 1024, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
        // Two across: the centre column and the one to its right, ends ordered by y.
        {{5, 2}, {5, 0}, 2048, {{5, 0}, {6, 0}, {5, 1}, {6, 1}, {5, 2}, {6, 2}}},
        // A shallow line rounds its minor coordinate by truncation of i * D / L.
        {{0, 0}, {4, 2}, 1024, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(CImageDescription(), 0, 10));
        image->DrawLine(c.a, c.b, CFixedNumber(c.thickness));
        PixelSet got = PixelsOf(*image);
        // The canvas spans the end points only: thickness beyond it is not drawn.
        PixelSet want;
        // The wanted sets list the full band, which is then cut to the box of the end points. For
        // the segment (0, 1) to (2, 1) of thickness 3 that box is one row high, so only 3 of the 9
        // listed pixels remain.
        int l = std::min(c.a.x, c.b.x), r = std::max(c.a.x, c.b.x), t = std::min(c.a.y, c.b.y), b = std::max(c.a.y, c.b.y);
        for (auto p : c.want)
            if (p.first >= l && p.first <= r && p.second >= t && p.second <= b) want.insert(p);
        EXPECT_EQ(got, want) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
    // Over an image the canvas is the union, so the thickness shows where the image is.
    auto image = Make({"......", "......", "......"}, 0, 0);
    // Filling and then erasing the same rectangle must end in a truly empty image, not one with
    // blank rows.
    image->FillRect(CImageRect(0, 0, 5, 2));
    image->EraseRect(CImageRect(0, 0, 5, 2));
    EXPECT_TRUE(image->IsEmpty());
    auto wide = Make({"#.....", "......", ".....#"}, 0, 0);
    wide->DrawLine(CImagePoint(0, 1), CImagePoint(5, 1), CFixedNumber(3 * 1024));
    EXPECT_EQ(PixelsOf(*wide).size(), 18u);
    // Nothing for a zero thickness or a zero-length segment.
    auto same = Make({"#"}, 0, 0);
    same->DrawLine(CImagePoint(3, 3), CImagePoint(3, 3), CFixedNumber(4096));
    same->DrawLine(CImagePoint(3, 3), CImagePoint(9, 3), CFixedNumber(0));
    EXPECT_EQ(PixelsOf(*same), (PixelSet{{0, 0}}));
}

TEST(RecognizerImage, DrawLineOfAnyThicknessFillsOnlyTheCanvas) {
    // The widest thicknesses: the rounding up must not wrap, and the band is the canvas'
    // whole extent across, reached at once.
    for (int32_t raw : {INT32_MAX, INT32_MAX - 1023, 1 << 30}) {
        auto image = Make({"#.....", "......", ".....#"}, 0, 0);
        // Adding 1023 to round up would overflow int32_t for INT32_MAX and just reach the limit
        // for INT32_MAX - 1023, so these two values sit on either side of the wrap.
        image->DrawLine(CImagePoint(0, 1), CImagePoint(5, 1), CFixedNumber(raw));
        EXPECT_EQ(PixelsOf(*image).size(), 18u) << raw;
    }
    // A long segment far wider than its canvas: one column across a 2000-row canvas.
    auto tall = Make({"#"}, 0, 0);
    // The thickness amounts to 1048576 pixels across a canvas one column wide; the work has to be
    // bounded by the canvas, not by the thickness.
    tall->DrawLine(CImagePoint(0, 0), CImagePoint(0, 1999), CFixedNumber(1 << 30));
    EXPECT_EQ(PixelsOf(*tall).size(), 2000u);
    EXPECT_EQ(tall->GetBoundingRect(), CImageRect(0, 0, 0, 1999));
}

TEST(RecognizerImage, CutByLineKeepsTheSideTheReferenceChooses) {
    std::mt19937 rng(5);
    PixelSet start = RandomSet(rng, 0, 0, 20, 20, 60);
    const struct {
        int angle, reference;
    } cases[] = {{90, 0}, {90, 180}, {0, 90}, {0, -90}, {45, 135}, {225, 45}, {30, 300}, {-60, 10}, {170, 170}};
    for (auto c : cases) {
        auto image = FromSet(start);
        CImagePoint at(9, 11);
        image->CutByLine(at, c.angle, c.reference);
        // The remainder of a negative number is negative in C++, so 360 is added before the second
        // remainder: 90 - 180 = -90 becomes 270.
        int d = ((c.angle - c.reference) % 360 + 360) % 360;
        double a = c.angle * M_PI / 180;
        // The side towards angle + 90 has a positive offset along (-sin, cos).
        PixelSet want;
        for (auto p : start) {
            double side = -(p.first - at.x) * std::sin(a) + (p.second - at.y) * std::cos(a);
            // The kept side is the one the reference direction points to. For angle 90 and
            // reference 0, d is 90, so negative offsets stay: side is 9 - x, which keeps x > 9.
            // Reference 180 gives d = 270 and keeps x < 9.
            bool plus = d >= 180;
            // Pixels on the line belong to the kept part whichever side is chosen; the tolerance
            // absorbs the rounding of sin and cos in double.
            if (std::abs(side) < 1e-9 || (plus ? side > 0 : side < 0)) want.insert(p);
        }
        // The tables round sin and cos, so pixels within a hair of the line may differ.
        PixelSet got = PixelsOf(*image);
        int differ = 0;
        for (auto p : start)
            if (got.count(p) != want.count(p)) {
                double side = -(p.first - at.x) * std::sin(a) + (p.second - at.y) * std::cos(a);
                // A disagreement is accepted only this close to the line, and the count below
                // allows two per case, so a wrong side or a shifted line still fails.
                EXPECT_LT(std::abs(side), 0.05) << c.angle;
                ++differ;
            }
        EXPECT_LE(differ, 2) << c.angle << " " << c.reference;
    }
}

TEST(RecognizerImage, ShearMovesRowsAsRunImageShearAndColumnsThroughTheTransposed) {
    std::mt19937 rng(9);
    for (int angle : {5, -5, 12, -30, 44, 170}) {
        for (bool horizontal : {true, false}) {
            PixelSet start = RandomSet(rng, 7, 13, 14, 18);
            auto image = FromSet(start);
            image->SetHorizontal(horizontal);
            Mrw::CRect r = image->GetRect();
            image->Shear(angle);
            int a = NormalizeAngle(angle);
            // The slope uses the same fixed-point tables as the image, not std::tan, and is
            // rounded half away from zero to thousandths. A slope computed more exactly could move
            // some rows by a pixel.
            double slopeD = 1000.0 * SinDegreesFixed(a) / CosDegreesFixed(a);
            int slope = int(slopeD < 0 ? slopeD - 0.5 : slopeD + 0.5);
            // The reference: the run image's own shear of the rows (or of the transposed).
            auto source = FromSet(start);
            PixelSet want;
            int left = 0;
            if (horizontal) {
                CRLEImage copy = source->GetImage();
                // The last argument ties the shift to the frame row, not to the row within the
                // image, so images at different heights shear consistently. left returns how far
                // the left edge moved.
                copy.Shear(slope, 1000, left, nullptr, r.top);
                CMetricImage m(Mrw::CRect(r.left + left, r.top, r.left + left + copy.GetWidth(), r.bottom), copy, 0, 1);
                want = PixelsOf(CRecognizerImage(m, nullptr));
            } else {
                CRLEImage copy = source->GetImage().Transpose();
                // Transposing swaps the axes, so columns are sheared as rows, with the sign of the
                // slope reversed and the frame's left edge as the origin. The returned offset then
                // moves the top, not the left.
                copy.Shear(-slope, 1000, left, nullptr, r.left);
                copy = copy.Transpose();
                CMetricImage m(Mrw::CRect(r.left, r.top + left, r.right, r.top + left + copy.GetHeight()), copy, 0, 1);
                want = PixelsOf(CRecognizerImage(m, nullptr));
            }
            EXPECT_EQ(PixelsOf(*image), want) << angle << " " << horizontal;
            EXPECT_EQ(image->GetSlant(), angle);
            // ShearPoint moves each old pixel onto a black pixel of the sheared image.
            PixelSet moved;
            for (auto p : start) {
                // ShearPoint is called after the shear but takes the old coordinates. Comparing
                // the whole sets shows that no pixel is lost and none appears.
                CImagePoint q = image->ShearPoint(CImagePoint(p.first, p.second));
                moved.emplace(q.x, q.y);
            }
            EXPECT_EQ(moved, want) << angle << " " << horizontal;
            ExpectContoursMatch(*image);
        }
    }
    auto image = Make({"#..", ".#.", "..#"}, 3, 3);
    PixelSet before = PixelsOf(*image);
    image->Shear(0);
    EXPECT_EQ(PixelsOf(*image), before);
    image->Shear(5);
    // Slants add up, so 5 and -5 give 0. Only the slant is checked here, not the pixels.
    image->Shear(-5);
    EXPECT_EQ(image->GetSlant(), 0);
    // The tangent has no finite value at 90 degrees, so the angle is refused, with CErrorException
    // in place of the internal error used elsewhere.
    EXPECT_THROW(image->Shear(90), Mrw::CErrorException);
}

TEST(RecognizerImage, PairCacheAnswersSwappedOperandsAndAnyResetClearsIt) {
    // The cache is static, so it is cleared first to keep earlier tests from deciding the outcome.
    CRecognizerImage::ReleaseGlobalSharedObjects();
    auto a = Make({"####", "####"}, 0, 0);
    auto b = Make({".##.", ".##.", ".##."}, 1, 1);
    // Without users the cache is neither read nor written.
    a->Intersect(*b);
    EXPECT_FALSE(CRecognizerImage::HasPairCacheEntry());
    {
        // The cache works only while such an object exists, which is why this block has its own
        // scope.
        CPairCacheUser user;
        auto c = Make({"####", "####"}, 0, 0);
        c->Intersect(*b);
        EXPECT_TRUE(CRecognizerImage::HasPairCacheEntry());
        int hits = CRecognizerImage::GetPairCacheHits();
        PixelSet first = PixelsOf(*c);
        // c already holds the intersection, pixels (2, 1) and (3, 1), so intersecting b with it
        // must give the same set; the hit counter proves that the result was not computed again.
        b->Intersect(*c);  // the swapped pair: answered from the cache
        EXPECT_EQ(CRecognizerImage::GetPairCacheHits(), hits + 1);
        EXPECT_EQ(PixelsOf(*b), first);
        auto d = Make({"#"}, 0, 0);
        auto e = Make({"#"}, 0, 0);
        d->Intersect(*e);
        EXPECT_TRUE(CRecognizerImage::HasPairCacheEntry());
        auto f = Make({"##"}, 0, 0);
        // f has no part in the cached pair, yet its edit clears the entry: invalidation is global,
        // not per image.
        f->EraseRect(CImageRect(0, 0, 0, 0));  // any reset clears it
        EXPECT_FALSE(CRecognizerImage::HasPairCacheEntry());
        d->Intersect(*e);
        EXPECT_TRUE(CRecognizerImage::HasPairCacheEntry());
    }
    EXPECT_FALSE(CRecognizerImage::HasPairCacheEntry());  // the last user cleared it
    // An image not held through a counted pointer is intersected but never cached.
    CPairCacheUser user;
    // A cache user exists here too, so the missing entry can only come from the image living on
    // the stack.
    CRecognizerImage plain(CMetricImage(Mrw::CRect(0, 0, 2, 1), ContourTest::FromRows({"##"}), 0, 1), nullptr);
    auto partner = Make({".#"}, 0, 0);
    plain.Intersect(*partner);
    EXPECT_FALSE(CRecognizerImage::HasPairCacheEntry());
    EXPECT_EQ(PixelsOf(plain), (PixelSet{{1, 0}}));
}

TEST(RecognizerImage, CanvasBeyondTheLargestImageIsRefused) {
    Mrw::CPtr<CRecognizerImage> empty(new CRecognizerImage(CImageDescription(), 0, 10));
    // Both ends fit in 16 bits, but the width between them is 60001 columns, so the extent has to
    // be checked and not just the coordinates.
    EXPECT_THROW(empty->FillRect(CImageRect(-30000, 0, 30000, 0)), Mrw::CInternalError);
    auto dot = Make({"#"}, 0, 0);
    EXPECT_THROW(dot->DrawLine(CImagePoint(-20000, 0), CImagePoint(20000, 5), CFixedNumber(1024)), Mrw::CInternalError);
    // The refusal comes before any change: the old pixel is still there after the throw.
    EXPECT_EQ(PixelsOf(*dot), (PixelSet{{0, 0}}));
}

TEST(RecognizerImage, DerivedMapsAreBuiltOnceAndDroppedByEdits) {
    auto a = Make({".###.", "#...#", "#...#", "#...#", ".###."}, 2, 3);
    const CRasterImage* raster = &a->GetRasterImage();
    // Equal addresses show that the second call returns the stored map.
    EXPECT_EQ(raster, &a->GetRasterImage());
    EXPECT_EQ(a->GetTransposedImage().GetWidth(), 5);
    EXPECT_TRUE(a->GetFeatures().IsCalculated);
    EXPECT_TRUE(a->EnsureContourFeatures().computed);
    EXPECT_FALSE(a->GetGraphicImage().Image.IsEmpty());
    // The same ring is too large for the first limit and small for the second, so the threshold
    // lies between them.
    EXPECT_FALSE(a->HasOnlySmallContours(CImagePoint(0, 0), CImagePoint(10, 10)));
    EXPECT_TRUE(a->HasOnlySmallContours(CImagePoint(0, 0), CImagePoint(30, 30)));
    // Erasing the two left columns leaves columns 4 to 6. Maps kept from before the edit would
    // still report 5 in the checks below.
    a->EraseRect(CImageRect(2, 3, 3, 7));
    EXPECT_EQ(a->GetTransposedImage().GetHeight(), 3);
    EXPECT_EQ(a->GetRasterImage().Width(), 3);
}

}  // namespace
