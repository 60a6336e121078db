// Tests of the segment entries: moving, reversing and orienting segments, the sides of
// rectangles and image frames, and the segments taken from contour objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/EntryRuns_test.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace Spl;
using SplTest::CGeometryOperands;
using SplTest::Direct;
using SplTest::Entry;
using SplTest::kCheckFile;
using SplTest::Push;
using SplTest::Raises;
using SplTest::TPush;

CImagePoint P(int x, int y) { return CImagePoint(x, y); }
CImageSegment Seg(int x1, int y1, int x2, int y2) { return {P(x1, y1), P(x2, y2)}; }

::testing::AssertionResult SameSegment(const CImageSegment& a, const CImageSegment& b) {
    if (Ops::Equal(a, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "((" << a.first.x << ", " << a.first.y << "), (" << a.second.x << ", "
                                         << a.second.y << ")) is not ((" << b.first.x << ", " << b.first.y << "), ("
                                         << b.second.x << ", " << b.second.y << "))";
}

}  // namespace

TEST(SplSegments, MovedReversedOrientedAndSides) {
    const CImageSegment s = Seg(0, 0, 10, 10), x10 = Seg(0, 0, 10, 0);
    const CImageRect r(10, 20, 30, 40);
    const struct {
        int slot;
        TPush push;
        CImageSegment result;
    } cases[] = {
        {3, Push(CImageVector(3, -2), s), Seg(3, -2, 13, 8)},
        {4, Push(s, CImageVector(3, -2)), Seg(3, -2, 13, 8)},
        {5, Push(s, CImageVector(3, -2)), Seg(-3, 2, 7, 12)},
        // Coordinates keep their low 16 bits: past 32767 is the undefined x, 65536 is no move.
        {4, Push(Seg(32767, 5, 0, 0), CImageVector(1, 65536)), Seg(-32768, 5, 1, 0)},
        {5, Push(Seg(0, 0, 0, 0), CImageVector(INT32_MIN, 1)), Seg(0, -1, 0, -1)},
        {3, Push(CImageVector(1, 1), Seg(-32768, 0, 2, 2)), Seg(-32767, 1, 3, 3)},  // undefined ends move too
        {6, Push(Seg(1, 2, 3, 4)), Seg(3, 4, 1, 2)},
        // Turned to run within 90 degrees of the direction; exactly 90 off turns it.
        {13, Push(x10, int32_t(89)), x10},
        {13, Push(x10, int32_t(90)), Seg(10, 0, 0, 0)},
        {13, Push(x10, int32_t(-90)), Seg(10, 0, 0, 0)},
        {13, Push(x10, int32_t(180)), Seg(10, 0, 0, 0)},
        {13, Push(Seg(0, 0, -10, 1), int32_t(-180)), Seg(0, 0, -10, 1)},
        {13, Push(Seg(0, 0, 3, -10), int32_t(-179)), Seg(3, -10, 0, 0)},
        {17, Push(r), Seg(10, 20, 10, 40)},
        {18, Push(r), Seg(30, 20, 30, 40)},
        {19, Push(r), Seg(10, 20, 30, 20)},
        {20, Push(r), Seg(10, 40, 30, 40)},
        {17, Push(CImageRect(32767, 32767, -32768, -32768)), Seg(32767, 32767, 32767, -32768)},
    };
    for (const auto& c : cases) EXPECT_TRUE(SameSegment(Entry<12>(c.slot, c.push), c.result)) << "slot " << c.slot;

    // The angle is tested before the segment's direction is taken.
    EXPECT_TRUE(Raises<12>(13, Push(x10, int32_t(-181)), "VectorGeometry", 50));
    EXPECT_TRUE(Raises<12>(13, Push(Seg(2, 2, 2, 2), int32_t(181)), "VectorGeometry", 50));
    EXPECT_TRUE(Raises<12>(13, Push(Seg(2, 2, 2, 2), int32_t(0)), "VidOvide/VecTools", 141));

    // Defined when the x of both ends is.
    EXPECT_TRUE(Entry<3>(71, Push(Seg(0, -32768, 1, -32768))));
    EXPECT_FALSE(Entry<3>(71, Push(Seg(0, 0, -32768, 0))));
    EXPECT_FALSE(Entry<3>(71, Push(CImageSegment{})));
}

// What the segment's other accessors read: extremes and ties, the midpoint, and a line turned
// like a segment.
TEST(SplSegments, ExtremesTiesAndMidpoints) {
    const CImageSegment flat = Seg(10, 5, 30, 5), upright = Seg(4, 1, 4, 9);
    EXPECT_EQ(Entry<8>(15, Push(flat)), 5);
    EXPECT_EQ(Entry<8>(16, Push(flat)), 5);
    EXPECT_EQ(GetUpperPoint(flat), P(10, 5));  // the first on a tie
    EXPECT_EQ(MaxPointByY(flat), P(30, 5));    // the second on a tie
    EXPECT_EQ(Entry<7>(15, Push(upright)), 4);
    EXPECT_EQ(GetLeftPoint(upright), P(4, 1));
    EXPECT_EQ(GetSegmentMiddle(Seg(0, 0, 3, 3)), P(2, 2));
    EXPECT_EQ(GetSegmentMiddle(Seg(0, 0, -3, -3)), P(-1, -1));  // halves round up
    EXPECT_EQ(OrientLineAlongAngle(CImageLine(P(1, 1), 100), 0).angle, -80);
    EXPECT_EQ(OrientLineAlongAngle(CImageLine(P(1, 1), 100), 90).angle, 100);
}

TEST(SplSegments, EntriesMatchTheRuntimeFunctions) {
    SplTest::ExpectEntryMatchesRuntime<12>(3, [](CGeometryOperands& r) {
        const CImageVector v = r.Vector();
        const CImageSegment s = r.Segment();
        return std::pair{Push(v, s), Direct([=] { return Ops::MovedSegment(s, v.dx, v.dy); })};
    });
    SplTest::ExpectEntryMatchesRuntime<12>(5, [](CGeometryOperands& r) {
        const CImageVector v = r.Vector();
        const CImageSegment s = r.Segment();
        return std::pair{Push(s, v), Direct([=] {
                             return CImageSegment{P(s.first.x - v.dx, s.first.y - v.dy), P(s.second.x - v.dx, s.second.y - v.dy)};
                         })};
    });
    SplTest::ExpectEntryMatchesRuntime<12>(13, [](CGeometryOperands& r) {
        const CImageSegment s = r.Segment();
        const int32_t a = r.Angle();
        return std::pair{Push(s, a), Direct([=] { return OrientSegmentAlongAngle(s, a); })};
    });
    const struct {
        int slot;
        CImageSegment (*f)(const CImageRect&);
    } sides[] = {{17, [](const CImageRect& r) { return GetRectLeftSide(r); }},
                 {18, [](const CImageRect& r) { return GetRectRightSide(r); }},
                 {19, [](const CImageRect& r) { return GetRectTopSide(r); }},
                 {20, [](const CImageRect& r) { return GetRectBottomSide(r); }}};
    for (const auto& c : sides)
        SplTest::ExpectEntryMatchesRuntime<12>(c.slot, [&](CGeometryOperands& r) {
            const CImageRect rect = r.Rect();
            return std::pair{Push(rect), Direct([=] { return c.f(rect); })};
        });
}

namespace {

// Two 2 x 3 blobs three columns apart and a bar of seven pixels below them.
struct CContoursFixture {
    Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make({"##...##", "##...##", "##...##", ".......", "#######"});
    CContour* left = RecognizerTest::FirstContour(*image);
    CContour* right = left->GetNextSibling();
    CContour* bar = right->GetNextSibling();

    static Mrw::CPtr<CSingleContourPart> Part(CContour* c, int from, int to) {
        return Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(c, from, to));
    }
    static Mrw::CPtr<CConnectedContour> Whole(CContour* c) {
        return Mrw::CPtr<CConnectedContour>(new CConnectedContour(c));
    }
};

// The positions of a part in its cyclic order from its first index to its last.
std::vector<CShortPair> Walk(const CContour& c, int from, int to) {
    std::vector<CShortPair> points;
    const int n = c.GetPixelCount();
    for (int i = from;; i = (i + 1) % n) {
        points.push_back(c.GetPixels()[i]);
        if (i == to) break;
    }
    return points;
}

// The first pair of least squared distance, the first part outer.
CImageSegment ClosestReference(const std::vector<CShortPair>& a, const std::vector<CShortPair>& b) {
    CImageSegment best{a[0], b[0]};
    auto d2 = [](CShortPair p, CShortPair q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); };
    for (CShortPair p : a)
        for (CShortPair q : b)
            if (d2(p, q) < d2(best.first, best.second)) best = {p, q};
    return best;
}

}  // namespace

TEST(SplSegments, ClosestPointsOfContourParts) {
    CContoursFixture f;
    ASSERT_NE(f.bar, nullptr);
    const int nl = f.left->GetPixelCount(), nr = f.right->GetPixelCount();
    // A part from the middle of the left contour round past its start.
    const int from = nl - 2, to = 1;
    const auto a = f.Part(f.left, from, to);
    const auto b = f.Part(f.right, 1, nr - 1);
    const std::vector<CShortPair> wa = Walk(*f.left, from, to), wb = Walk(*f.right, 1, nr - 1),
                                  wholeLeft = Walk(*f.left, 0, nl - 1), wholeRight = Walk(*f.right, 0, nr - 1);
    ASSERT_EQ(wa.size(), 4u);
    EXPECT_TRUE(SameSegment(Entry<12>(7, Push(a, b)), ClosestReference(wa, wb)));
    EXPECT_TRUE(SameSegment(Entry<12>(7, Push(b, a)), ClosestReference(wb, wa)));
    EXPECT_TRUE(SameSegment(Entry<12>(8, Push(a, f.Whole(f.right))), ClosestReference(wa, wholeRight)));
    EXPECT_TRUE(SameSegment(Entry<12>(9, Push(f.Whole(f.right), a)), ClosestReference(wholeRight, wa)));
    EXPECT_TRUE(SameSegment(Entry<12>(10, Push(f.Whole(f.left), f.Whole(f.right))), ClosestReference(wholeLeft, wholeRight)));
    const CImageSegment blobs = Entry<12>(10, Push(f.Whole(f.left), f.Whole(f.right)));
    EXPECT_EQ(blobs.second.x - blobs.first.x, 4);
    EXPECT_EQ(blobs.first.y, blobs.second.y);

    // Two parts of one contour meet at their first shared position of the first part.
    const auto overlapping = f.Part(f.left, 2, nl - 1);
    const CImageSegment meet = Entry<12>(7, Push(f.Part(f.left, 0, 3), overlapping));
    EXPECT_TRUE(meet.first == meet.second);
    EXPECT_TRUE(SameSegment(meet, ClosestReference(Walk(*f.left, 0, 3), Walk(*f.left, 2, nl - 1))));

    // The boundary connection is the contour service's, the first operand's end first.
    EXPECT_TRUE(SameSegment(Entry<12>(11, Push(a, b)), GetNearestKeyPoints(*a, *b)));
    const CImageSegment boundary = Entry<12>(11, Push(f.Part(f.left, 0, nl - 1), f.Part(f.right, 0, nr - 1)));
    EXPECT_LT(boundary.first.x, boundary.second.x);

    // A missing object stops at the operand; a part without a contour fails the check.
    const Mrw::CPtr<CSingleContourPart> none;
    const Mrw::CPtr<CSingleContourPart> undefinedPart(new CSingleContourPart());
    const Mrw::CPtr<CConnectedContour> emptyContour(new CConnectedContour(nullptr));
    EXPECT_TRUE(Raises<12>(7, Push(none, b), "Object", 273));
    EXPECT_TRUE(Raises<12>(7, Push(a, none), "Object", 273));
    EXPECT_TRUE(Raises<12>(11, Push(a, none), "Object", 273));
    EXPECT_TRUE(Raises<12>(7, Push(undefinedPart, b), kCheckFile, 36));
    EXPECT_TRUE(Raises<12>(8, Push(a, emptyContour), kCheckFile, 36));
    EXPECT_TRUE(Raises<12>(10, Push(emptyContour, f.Whole(f.left)), kCheckFile, 36));
}

TEST(SplSegments, ContourDiameter) {
    CContoursFixture f;
    const CImageSegment bar = Entry<12>(21, Push(f.Whole(f.bar)));
    EXPECT_EQ(std::abs(bar.second.x - bar.first.x), 6) << "the bar's ends";
    EXPECT_EQ(bar.first.y, 4);
    EXPECT_TRUE(SameSegment(bar, f.bar->GetDiameter()));  // the cached value, asked again
    EXPECT_TRUE(Raises<12>(21, Push(Mrw::CPtr<CConnectedContour>()), "Object", 273));
    EXPECT_TRUE(Raises<12>(21, Push(Mrw::CPtr<CConnectedContour>(new CConnectedContour(nullptr))), kCheckFile, 36));
}

TEST(SplSegments, SidesOfImageFramesAndBounds) {
    // Frame left 10, top 20, right 15 and bottom 28 exclusive.
    const Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make(std::vector<std::string>(8, "#####"), 10, 20);
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    CCalligraphAnalyzerContext* c = &context;
    // The context's frame is grown by one pixel: (9, 19, 15, 28); the image's bounds are
    // (10, 20, 14, 27).
    EXPECT_TRUE(SameSegment(Entry<12>(22, Push(c)), Seg(9, 19, 9, 28)));
    EXPECT_TRUE(SameSegment(Entry<12>(23, Push(c)), Seg(15, 19, 15, 28)));
    EXPECT_TRUE(SameSegment(Entry<12>(24, Push(c)), Seg(9, 19, 15, 19)));
    EXPECT_TRUE(SameSegment(Entry<12>(25, Push(c)), Seg(9, 28, 15, 28)));
    EXPECT_TRUE(SameSegment(Entry<12>(26, Push(image)), Seg(10, 20, 10, 27)));
    EXPECT_TRUE(SameSegment(Entry<12>(27, Push(image)), Seg(14, 20, 14, 27)));
    EXPECT_TRUE(SameSegment(Entry<12>(28, Push(image)), Seg(10, 20, 14, 20)));
    EXPECT_TRUE(SameSegment(Entry<12>(29, Push(image)), Seg(10, 27, 14, 27)));

    // An image without pixels has the empty rectangle.
    const Mrw::CPtr<CRecognizerImage> empty = RecognizerTest::FromSet({});
    CCalligraphAnalyzerContext emptyContext(empty, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    EXPECT_TRUE(SameSegment(Entry<12>(26, Push(empty)), Seg(32767, 32767, 32767, -32768)));
    EXPECT_TRUE(SameSegment(Entry<12>(22, Push(&emptyContext)), Seg(32767, 32767, 32767, -32768)));

    CCalligraphAnalyzerContext noImage(Mrw::CPtr<CRecognizerImage>(), Mrw::CUnicodeString(u"Normal"), nullptr, nullptr,
                                       nullptr);
    for (int slot = 22; slot <= 25; ++slot) {
        EXPECT_TRUE(Raises<12>(slot, Push(&noImage), "Object", 266));
        EXPECT_TRUE(Raises<12>(slot, Push(static_cast<CCalligraphAnalyzerContext*>(nullptr)), "Object", 273));
    }
    for (int slot = 26; slot <= 29; ++slot) EXPECT_TRUE(Raises<12>(slot, Push(Mrw::CPtr<CRecognizerImage>()), "Object", 273));
}
