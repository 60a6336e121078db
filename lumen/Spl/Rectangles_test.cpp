// Tests of the rectangle entries: moves, unions, halves, fractions, areas and the frames of
// contour objects and images.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
using R = CImageRect;
const R kEmpty(32767, 32767, -32768, -32768);

std::string Text(const R& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

}  // namespace

TEST(SplRectangles, ValuesOfOurRules) {
    const R r(0, 0, 5, 5);
    const struct {
        int slot;
        TPush push;
        R result;
    } cases[] = {
        {9, Push(r, R(3, -2, 4, 9)), R(0, -2, 5, 9)},
        // No operand is taken for empty: the empty rectangle leaves the other as it is.
        {9, Push(kEmpty, r), r},
        {9, Push(r, kEmpty), r},
        {9, Push(R(5, 5, 0, 0), R(1, 1, 2, 2)), R(1, 1, 2, 2)},
        {10, Push(r, R(-1, 7, 0, 8), kEmpty), R(-1, 0, 5, 8)},
        {11, Push(kEmpty, R(9, 9, 9, 9), r, R(-4, 2, -3, 3)), R(-4, 0, 9, 9)},
        {6, Push(CImageVector(10, -1), R(1, 2, 3, 4)), R(11, 1, 13, 3)},
        {7, Push(R(1, 2, 3, 4), CImageVector(10, -1)), R(11, 1, 13, 3)},
        {8, Push(R(1, 2, 3, 4), CImageVector(10, -1)), R(-9, 3, -7, 5)},
        {7, Push(R(32767, 0, 32767, 0), CImageVector(1, 65536)), R(-32768, 0, -32768, 0)},  // 16 bits wrap
        {5, Push(CImageSegment{P(9, 2), P(3, 7)}), R(3, 2, 9, 7)},
        {14, Push(CImageSegment{P(9, 2), P(3, 7)}), R(3, 2, 9, 7)},
        {13, Push(P(4, -2)), R(4, -2, 4, -2)},
        {13, Push(CImagePoint()), R(-32768, -32768, -32768, -32768)},  // no check
        {15, Push(R(0, 0, 10, 20), Raw(0), Raw(0), Raw(512), Raw(512)), R(0, 0, 5, 10)},
        {15, Push(R(0, 0, 10, 20), Raw(1024), Raw(-512), Raw(0), Raw(1536)), R(10, -10, 0, 30)},  // any order
        {15, Push(R(0, 0, 3, 3), Raw(512), Raw(-512), Raw(0), Raw(0)), R(2, -1, 0, 0)},          // halves up
        // Halves: of an even count of columns they share none, of an odd count one.
        {16, Push(R(0, 0, 9, 9)), R(0, 0, 4, 9)},
        {17, Push(R(0, 0, 9, 9)), R(5, 0, 9, 9)},
        {16, Push(R(0, 0, 4, 0)), R(0, 0, 2, 0)},
        {17, Push(R(0, 0, 4, 0)), R(2, 0, 4, 0)},
        {16, Push(R(0, 0, 3, 0)), R(0, 0, 1, 0)},
        {17, Push(R(0, 0, 3, 0)), R(2, 0, 3, 0)},
        {18, Push(R(0, 0, 0, 9)), R(0, 0, 0, 4)},
        {19, Push(R(0, 0, 0, 9)), R(0, 5, 0, 9)},
        {16, Push(R(5, 0, 0, 0)), R(5, 0, 3, 0)},  // the halving truncates toward zero
        {17, Push(R(5, 0, 0, 0)), R(3, 0, 0, 0)},
        {16, Push(kEmpty), R(32767, 32767, 0, -32768)},
    };
    for (const auto& c : cases) {
        const R got = Entry<14>(c.slot, c.push);
        EXPECT_EQ(got, c.result) << "slot " << c.slot << ": " << Text(got);
    }
}

TEST(SplRectangles, AreaAndDefinedness) {
    EXPECT_EQ(Entry<2>(0, Push(R(2, 3, 2, 3))), 1);
    EXPECT_EQ(Entry<2>(0, Push(R(0, 0, 9, 4))), 50);
    EXPECT_EQ(Entry<2>(0, Push(kEmpty)), -262140);  // (-65534)^2 in 32 bits
    EXPECT_EQ(Entry<2>(0, Push(R(-32768, -32768, 32767, 32767))), 0);  // 65536^2 wraps to 0
    EXPECT_FALSE(Entry<3>(72, Push(kEmpty)));
    EXPECT_FALSE(Entry<3>(72, Push(R(32767, 0, 0, 0))));
    EXPECT_TRUE(Entry<3>(72, Push(R(5, 5, 0, 0))));  // only the left is looked at
}

TEST(SplRectangles, EntriesMatchTheRuntimeFunctions) {
    SplTest::ExpectEntryMatchesRuntime<14>(9, [](CGeometryOperands& r) {
        const R a = r.Rect(), b = r.Rect();
        return std::pair{Push(a, b), Direct([=] { return GetUnitedRect(a, b); })};
    });
    SplTest::ExpectEntryMatchesRuntime<14>(11, [](CGeometryOperands& r) {
        const R a = r.Rect(), b = r.Rect(), c = r.Rect(), d = r.Rect();
        return std::pair{Push(a, b, c, d), Direct([=] {
                             return R(std::min({a.left, b.left, c.left, d.left}), std::min({a.top, b.top, c.top, d.top}),
                                      std::max({a.right, b.right, c.right, d.right}),
                                      std::max({a.bottom, b.bottom, c.bottom, d.bottom}));
                         })};
    });
    SplTest::ExpectEntryMatchesRuntime<14>(8, [](CGeometryOperands& r) {
        const R a = r.Rect();
        const CImageVector v = r.Vector();
        return std::pair{Push(a, v), Direct([=] { return R(a.left - v.dx, a.top - v.dy, a.right - v.dx, a.bottom - v.dy); })};
    });
    SplTest::ExpectEntryMatchesRuntime<14>(15, [](CGeometryOperands& r) {
        const R a = r.Rect();
        const CFixedNumber f1 = r.Number(), f2 = r.Number(), f3 = r.Number(), f4 = r.Number();
        return std::pair{Push(a, f1, f2, f3, f4), Direct([=] { return GetRelativeRect(a, f1, f2, f3, f4); })};
    });
    const struct {
        int slot;
        R (*f)(R);
    } halves[] = {{16, GetLeftHalfOfRect}, {17, GetRightHalfOfRect}, {18, GetTopHalfOfRect}, {19, GetBottomHalfOfRect}};
    for (const auto& c : halves)
        SplTest::ExpectEntryMatchesRuntime<14>(c.slot, [&](CGeometryOperands& r) {
            const R a = r.Rect();
            return std::pair{Push(a), Direct([=] { return c.f(a); })};
        });
    SplTest::ExpectEntryMatchesRuntime<14>(5, [](CGeometryOperands& r) {
        const CImageSegment s = r.Segment();
        return std::pair{Push(s), Direct([=] {
                             return R(std::min(s.first.x, s.second.x), std::min(s.first.y, s.second.y),
                                      std::max(s.first.x, s.second.x), std::max(s.first.y, s.second.y));
                         })};
    });
    SplTest::ExpectEntryMatchesRuntime<2>(0, [](CGeometryOperands& r) {
        const R a = r.Rect();
        return std::pair{Push(a), Direct([=] { return int32_t(int64_t(a.right - a.left + 1) * (a.bottom - a.top + 1)); })};
    });
}

TEST(SplRectangles, FramesOfContoursAndImages) {
    // A ring: an outer contour and its hole.
    const Mrw::CPtr<CRecognizerImage> ring = RecognizerTest::Make({"#####", "#...#", "#...#", "#####"}, 3, 4);
    CContour* outer = RecognizerTest::FirstContour(*ring);
    CContour* hole = outer->GetFirstChild();
    ASSERT_NE(hole, nullptr);
    ASSERT_GT(outer->GetArea(), 0);
    ASSERT_LE(hole->GetArea(), 0);
    const Mrw::CPtr<CConnectedContour> outerContour(new CConnectedContour(outer)), holeContour(new CConnectedContour(hole));
    const R outerRect = outerContour->GetRect(), holeRect = holeContour->GetRect();
    // An outer contour's frame is one pixel larger on every side; a hole's is its rectangle.
    EXPECT_EQ(Entry<14>(24, Push(outerContour)),
              R(outerRect.left - 1, outerRect.top - 1, outerRect.right + 1, outerRect.bottom + 1));
    EXPECT_EQ(Entry<14>(24, Push(holeContour)), holeRect);
    EXPECT_EQ(Entry<14>(23, Push(Mrw::CPtr<CImageContourPart>(outerContour))), outerRect);
    const Mrw::CPtr<CImageContourPart> part(new CSingleContourPart(outer, 0, 2));
    EXPECT_EQ(Entry<14>(23, Push(part)), part->GetRect());
    EXPECT_TRUE(Raises<14>(23, Push(Mrw::CPtr<CImageContourPart>()), "Object", 273));
    EXPECT_TRUE(Raises<14>(24, Push(Mrw::CPtr<CConnectedContour>()), "Object", 273));
    EXPECT_TRUE(Raises<14>(24, Push(Mrw::CPtr<CConnectedContour>(new CConnectedContour(nullptr))), kCheckFile, 36));

    // Frame left 10, top 20, right 15 and bottom 28 exclusive.
    const Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make(std::vector<std::string>(8, "#####"), 10, 20);
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    EXPECT_EQ(Entry<14>(25, Push(&context)), R(9, 19, 15, 28));
    EXPECT_EQ(Entry<14>(26, Push(image)), R(10, 20, 14, 27));
    const Mrw::CPtr<CRecognizerImage> empty = RecognizerTest::FromSet({});
    CCalligraphAnalyzerContext emptyContext(empty, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    EXPECT_EQ(Entry<14>(25, Push(&emptyContext)), kEmpty);
    EXPECT_EQ(Entry<14>(26, Push(empty)), kEmpty);
    CCalligraphAnalyzerContext noImage(Mrw::CPtr<CRecognizerImage>(), Mrw::CUnicodeString(u"Normal"), nullptr, nullptr,
                                       nullptr);
    EXPECT_TRUE(Raises<14>(25, Push(&noImage), "Object", 266));
    EXPECT_TRUE(Raises<14>(26, Push(Mrw::CPtr<CRecognizerImage>()), "Object", 273));
}
