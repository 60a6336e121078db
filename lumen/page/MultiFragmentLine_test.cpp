// The multi-fragment line over one segment of a drawn source line: base lines and space
// statistics from the source, one segment without forced breaks, parts at forced ones.
#include "lumen/page/MultiFragmentLine.h"

#include <gtest/gtest.h>

#include "lumen/page/LineTestDrawing_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace linedraw;

SSegmentReference Reference(const Mrw::CPtr<CTypesetLine>& line, int y = 0, uint8_t flags = 0) {
    SSegmentReference r;
    r.line = Mrw::CPtr<CLine>(line.Get());
    r.segment = 0;
    r.flags = flags;
    r.y = y;
    return r;
}

// Eight letters with word-wide gaps between them.
CRLEImage Spaced() { return Draw(300, 30, Letters(0, 24, 20, 10, {25, 25, 25, 25, 25, 25, 25})); }

TEST(MultiFragmentLine, MeanSpaceMinusOneIsKept) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine();
    src->SetSpaceStatistics(9, 4, -1);
    CLineRequest d = MoveRequestToSegment(Reference(src), 0);
    d.reserved1 = 2;
    CMultiFragmentLine line(Reference(src), d, Spaced());
    ASSERT_TRUE(line.Prepare());
    EXPECT_EQ(line.GetMeanSpace(), -1);
    EXPECT_EQ(line.GetMaxCharGap(), 6);
    EXPECT_EQ(line.GetMinSpace(), 11);
}

TEST(MultiFragmentLine, GrownSizeWordMovesTheBaseLinesUp) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine();
    src->SetBaseLinesForTest(24, 20);
    for (const int grow : {0, 3}) {
        CLineRequest d = MoveRequestToSegment(Reference(src, 2), 0);
        d.reserved1 = src->GetRequest().reserved1 + grow;
        CMultiFragmentLine line(Reference(src, 2), d, Spaced());
        ASSERT_TRUE(line.Prepare());
        EXPECT_EQ(line.GetFirstBaseLine(), 24 - 2 - grow);
        EXPECT_EQ(line.GetSecondBaseLine(), 20 - 2 - grow);
        EXPECT_EQ(line.GetState() & 2u, 0u);  // the stroke estimate is not trusted
    }
}

TEST(MultiFragmentLine, PartsOnlyAtForcedBreaks) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine();
    {
        CMultiFragmentLine line(Reference(src), Spaced(), {}, false);
        ASSERT_TRUE(line.Prepare());
        EXPECT_EQ(line.GetSegments().size(), 1u);
    }
    {
        // Breaks in the second and fifth gaps.
        CMultiFragmentLine line(Reference(src), Spaced(), {35 + 12, 4 * 35 + 12}, false);
        ASSERT_TRUE(line.Prepare());
        EXPECT_EQ(line.GetSegments().size(), 3u);
    }
}

TEST(MultiFragmentLine, KeepFlagDecidesLineFlagTwelve) {
    const Mrw::CPtr<CTypesetLine> src0 = SourceLine();
    struct SCase {
        uint8_t position;
        bool keep;
        bool bit12;
    } const kCases[] = {
        {0x10, true, false}, {0x10, false, true}, {0x18, true, true}, {0x00, true, true},
    };
    for (const SCase& c : kCases) {
        CLineRequest q = src0->GetRequest();
        q.positionBits = c.position;
        Mrw::CPtr<CTypesetLine> src(new CTypesetLine(src0->GetRaster(), q, nullptr));
        ASSERT_TRUE(src->Prepare());
        CMultiFragmentLine line(Reference(src), Spaced(), {}, c.keep);
        EXPECT_EQ((line.GetLineFlags() & 0x1000) != 0, c.bit12) << int(c.position) << c.keep;
    }
}

TEST(MultiFragmentLine, ItalicSourceIsRefused) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine(0x1);
    EXPECT_THROW(CMultiFragmentLine(Reference(src), Spaced(), {}, false), Mrw::CException);
}

}  // namespace
