// The italic line over one segment of a drawn source line: its description, base lines and
// space statistics from the source, and one segment whatever its gaps.
#include "lumen/page/ItalicLine.h"

#include <gtest/gtest.h>

#include "lumen/page/LineTestDrawing_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace linedraw;

SSegmentReference Reference(const Mrw::CPtr<CTypesetLine>& line, int x, int y, uint8_t flags = 0) {
    SSegmentReference r;
    r.line = Mrw::CPtr<CLine>(line.Get());
    r.segment = 0;
    r.flags = flags;
    r.x = x;
    r.y = y;
    return r;
}

TEST(ItalicLine, NarrowSegmentTakesItsSpacesFromTheSource) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine();
    src->SetSpaceStatistics(9, 4, 12);
    // 4 letters: 49 columns, narrower than 10 h.
    const CRLEImage image = Draw(49, 30, Letters(0, 24, 20, 10, {3, 3, 3}));
    CItalicLine line(Reference(src, 4, 0), 2, Mrw::rational(1, 5), image);
    ASSERT_TRUE(line.Prepare());
    EXPECT_EQ(line.GetMinSpace(), std::max(3 * 20 / 5, 9));
    EXPECT_EQ(line.GetMaxCharGap(), 4);
    EXPECT_EQ(line.GetMeanSpace(), 12);
    EXPECT_EQ(line.GetSlant(), Mrw::rational(1, 5));
    EXPECT_EQ(line.GetRequest().originX, 100 + 4 + 2);
    EXPECT_EQ(line.GetTextType() & 1u, 1u);
    EXPECT_FALSE(line.SplitsAtSpaces());
}

TEST(ItalicLine, WideGapsNeverSplitIt) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine();
    // Letters 60 apart on a line wider than 10 h: spaces by any measure.
    const CRLEImage image = Draw(400, 30, Letters(0, 24, 20, 10, {60, 3, 60, 3, 60, 3, 60}));
    CItalicLine line(Reference(src, 0, 0), 0, Mrw::rational(1, 5), image);
    ASSERT_TRUE(line.Prepare());
    EXPECT_EQ(line.GetSegments().size(), 1u);
}

TEST(ItalicLine, BaseLinesAreTheSourcesShiftedByThePositionDifference) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine();
    src->SetBaseLinesForTest(24, 18);
    const CRLEImage image = Draw(49, 25, Letters(0, 20, 20, 10, {3, 3, 3}));
    for (const uint8_t flags : {uint8_t(0), uint8_t(0x40)}) {
        CItalicLine line(Reference(src, 4, 5, flags), 0, Mrw::rational(1, 5), image);
        ASSERT_TRUE(line.Prepare());
        EXPECT_EQ(line.GetRequest().originY, 55);
        EXPECT_EQ(line.GetRequest().baseInBand, 19);
        EXPECT_EQ(line.GetFirstBaseLine(), (flags ? 18 : 24) - 5);
        EXPECT_EQ(line.GetSecondBaseLine(), 18 - 5);
    }
}

TEST(ItalicLine, ItalicSourceIsRefused) {
    const Mrw::CPtr<CTypesetLine> src = SourceLine(0x1);
    const CRLEImage image = Draw(49, 30, Letters(0, 24, 20, 10, {3, 3, 3}));
    EXPECT_THROW(CItalicLine(Reference(src, 0, 0), 0, Mrw::rational(1, 5), image), Mrw::CException);
}

}  // namespace
