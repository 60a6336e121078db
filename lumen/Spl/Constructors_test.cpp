// Tests of the value constructors, constants and conversions: points, lines, segments, vectors
// and rectangles built from their parts with their checks, the constants programs write as
// words, the accessors of points and lines, and integers to numbers and back.
#include <gtest/gtest.h>

#include <climits>

#include "lumen/Spl/AngleGeometry.h"
#include "lumen/Spl/Entries_test.h"

namespace {

using namespace Spl;
using namespace SplTest;

CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
CImagePoint P(int x, int y) { return CImagePoint(x, y); }

}  // namespace

TEST(SplConstructors, PointsLinesSegmentsAndVectors) {
    EXPECT_EQ(EntryOutcome<10>(0, Push<int32_t, int32_t>(70000, -1)), "(4464, -1)");
    EXPECT_EQ(EntryOutcome<10>(0, Push<int32_t, int32_t>(-32768, 5)), "(-32768, 5)");  // no check
    EXPECT_EQ(EntryOutcome<11>(0, Push(P(3, 4), int32_t(-32768))), "(3, 4) at -32768");
    EXPECT_EQ(EntryOutcome<12>(0, Push(P(1, 2), CImagePoint())), "(1, 2)-(-32768, -32768)");
    EXPECT_EQ(EntryOutcome<13>(0, Push<int32_t, int32_t>(3, -4)), "<3, -4>");
    EXPECT_EQ(EntryOutcome<13>(0, Push<int32_t, int32_t>(INT_MIN, INT_MAX)), "<-2147483648, 2147483647>");
    const struct {
        CImagePoint a, b;
        std::string line;
    } through[] = {{P(0, 0), P(5, 0), "(0, 0) at 0"},
                   {P(0, 0), P(0, 5), "(0, 0) at 90"},
                   {P(0, 0), P(-5, 0), "(0, 0) at 180"},
                   {P(0, 0), P(0, -5), "(0, 0) at -90"},
                   {P(2, 2), P(2, 2), kCheck},
                   {CImagePoint(), CImagePoint(), kCheck},
                   // An undefined point takes part like any other.
                   {CImagePoint(-32768, 0), P(0, 0), "(-32768, 0) at 0"}};
    for (const auto& c : through) EXPECT_EQ(EntryOutcome<11>(1, Push(c.a, c.b)), c.line) << ValueText(c.a);
}

TEST(SplConstructors, Rectangles) {
    const CImagePoint c = P(10, 10);
    const struct {
        int slot;
        TPush push;
        std::string result;
    } cases[] = {
        {0, Push(P(1, 2), P(1, 2)), "[1, 2, 1, 2]"},  // equal corners
        {0, Push(P(1, 2), P(5, 9)), "[1, 2, 5, 9]"},
        {0, Push(P(2, 2), P(1, 9)), kCheck},
        {0, Push(P(1, 3), P(5, 2)), kCheck},
        {0, Push(CImagePoint(), P(5, 9)), kCheck},
        {0, Push(P(1, 2), CImagePoint()), kCheck},
        // Extents right, left, down, up.
        {1, Push(c, Raw(0), Raw(0), Raw(0), Raw(0)), "[10, 10, 10, 10]"},
        {1, Push(c, Raw(1536), Raw(-1536), Raw(511), Raw(-512)), "[9, 10, 12, 10]"},
        {1, Push(c, Raw(-1), Raw(0), Raw(0), Raw(0)), kCheck},
        {1, Push(c, Raw(0), Raw(1), Raw(0), Raw(0)), kCheck},
        {1, Push(c, Raw(0), Raw(0), Raw(-1), Raw(0)), kCheck},
        {1, Push(c, Raw(0), Raw(0), Raw(0), Raw(1)), kCheck},
        {1, Push(CImagePoint(), Raw(0), Raw(0), Raw(0), Raw(0)), kCheck},
        {1, Push(P(32767, 0), Raw(1024), Raw(0), Raw(0), Raw(0)), "[32767, 0, -32768, 0]"},  // 16 bits
        // The left and top round towards the centre, the right and bottom away from it.
        {2, Push(c, Raw(1536), Raw(0)), "[9, 10, 12, 10]"},
        {2, Push(c, Raw(-1), Raw(0)), kCheck},
        {2, Push(c, Raw(0), Raw(-1)), kCheck},
        {2, Push(CImagePoint(), Raw(0), Raw(0)), kCheck},
        {3, Push(c, Raw(1536)), "[9, 9, 12, 12]"},
        {3, Push(c, Raw(-1)), kCheck},
        {4, Push<int32_t, int32_t, int32_t, int32_t>(1, 2, 1, 2), "[1, 2, 1, 2]"},
        {4, Push<int32_t, int32_t, int32_t, int32_t>(-5, 70000, 3, 70001), "[-5, 4464, 3, 4465]"},
        {4, Push<int32_t, int32_t, int32_t, int32_t>(2, 0, 1, 0), kCheck},
        {4, Push<int32_t, int32_t, int32_t, int32_t>(0, 1, 0, 0), kCheck},
    };
    for (const auto& k : cases) EXPECT_EQ(EntryOutcome<14>(k.slot, k.push), k.result) << "rectangle slot " << k.slot;
}

TEST(SplConstructors, ConstantsAndConversions) {
    EXPECT_EQ(EntryOutcome<9>(0, Push<>()), "-32768");
    EXPECT_EQ(EntryOutcome<9>(1, Push<>()), "-32768");
    for (int slot : {1, 2}) {
        const CImageSegment s = Entry<12>(slot, Push<>());
        EXPECT_FALSE(s.first.IsDefined());
        EXPECT_FALSE(s.second.IsDefined());
    }
    for (int slot : {28, 30}) EXPECT_EQ(Entry<5>(slot, Push<>()).value, 1024);
    EXPECT_FALSE(Entry<3>(55, Push<>()));
    const int32_t integers[] = {2, 5, 3, 4, 1, 0};
    for (int slot = 13; slot <= 18; ++slot) EXPECT_EQ(Entry<2>(slot, Push<>()), integers[slot - 13]);
    // Accessors: the point must be defined; a line's direction comes as stored.
    EXPECT_EQ(Entry<7>(0, Push(P(-7, 9))), -7);
    EXPECT_EQ(Entry<8>(0, Push(P(-7, 9))), 9);
    EXPECT_EQ(EntryOutcome<7>(0, Push(CImagePoint())), kCheck);
    EXPECT_EQ(EntryOutcome<8>(0, Push(CImagePoint())), kCheck);
    EXPECT_EQ(Entry<9>(3, Push(CImageLine(P(0, 0), kUndefinedDirection))), kUndefinedDirection);
    EXPECT_EQ(EntryOutcome<9>(3, Push(CImageLine(CImagePoint(), 10))), kCheck);
    // Integers to numbers and back, halves up.
    EXPECT_EQ(Entry<4>(0, Push<int32_t>(3)).value, 3072);
    EXPECT_EQ(Entry<2>(19, Push(Raw(1536))), 2);
    EXPECT_EQ(Entry<2>(19, Push(Raw(-1536))), -1);
}

TEST(SplConstructors, EntriesAgreeWithTheRuntimeOnRandomOperands) {
    CRandomOperands r;
    for (int i = 0; i < 300; ++i) {
        const CImagePoint a = r.Point(), b = r.Point();
        const CFixedNumber w = r.Number(), h = r.Number(), u = r.Number(), d = r.Number();
        const int32_t x0 = r.Int(), y0 = r.Int(), x1 = r.Int(), y1 = r.Int();
        ExpectAsRuntime<10>(0, MakePoint, x0, y0);
        ExpectAsRuntime<11>(1, MakeLineThroughPoints, a, b);
        ExpectAsRuntime<14>(0, MakeRectFromCorners, a, b);
        ExpectAsRuntime<14>(1, MakeRectAroundPoint, a, w, Negate(h), u, Negate(d));
        ExpectAsRuntime<14>(2, MakeRectAroundPointSymmetric, a, w, h);
        ExpectAsRuntime<14>(3, MakeSquareAroundPoint, a, w);
        ExpectAsRuntime<14>(4, MakeRectFromCoordinates, x0, y0, x1, y1);
    }
}

// Every entry of the angle, direction, point, line and vector groups runs.
TEST(SplConstructors, TheValueGroupsHaveNoUnbuiltEntry) {
    for (const int group : {6, 9, 10, 11, 13})
        for (int slot = 0; slot < kGroups.count[group]; ++slot)
            EXPECT_TRUE(FindRow(group, uint32_t(slot))->IsBuilt()) << group << "/" << slot;
}

// A verified program builds a line through its two point parameters and answers its direction.
TEST(SplConstructors, AVerifiedProgramRunsTheEntries) {
    CCodeBuilder f;
    f.Declare(9).Assign(9).Op(9, "GetLineDirection").Op(11, "MakeLineThroughPoints").Load(10, 0).Load(10, 1).Operand(2);
    auto a = MakeAssembly({{{u"direction", 9, {10, 10}, f.Code()}}});
    for (const CRuntimeDescriptor* library : kLibraries) {
        const CRun run = RunFunction(*library, *a, 0, 0, kTraceTexts, Push(P(0, 0), P(-5, 0)));
        EXPECT_EQ(run.result, "180");
    }
}
