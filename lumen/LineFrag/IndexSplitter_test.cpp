// The index splitter over drawn index lines.
#include "lumen/LineFrag/IndexSplitter.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/LineFrag/RasterImageSplitterTable.h"
#include "lumen/page/IndexLine.h"

namespace {

using namespace RasterFixture;
using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;

// Letters 10 wide every 18 columns from x = 5, letter height 20: the measured pitch is 10.
Mrw::CPtr<CIndexLine> IndexLine(int letters)
{
    std::vector<SplitterFixture::SBox> boxes;
    for (int k = 0; k < letters; ++k) boxes.push_back({5 + 18 * k, 5, 15 + 18 * k, 25});
    CLineRequest r = SplitterFixture::LineRequest(LT_INDEX);
    Mrw::CPtr<CIndexLine> line(new CIndexLine(SplitterFixture::Draw(18 * letters + 10, 30, boxes), r, nullptr));
    EXPECT_TRUE(line->Prepare());
    return line;
}

TEST(IndexSplitter, CutsAtEveryLetterGapAndStrongCuts)
{
    CScopedTable table;
    Mrw::CPtr<CIndexLine> line = IndexLine(5);
    ASSERT_EQ(line->GetEstimatedPitch(), 10);
    CScriptFragment fragment(*line, line->GetRaster().GetWidth());
    auto* first = new CIndexSplitter(CutAt(*line, 0), 25, fragment);
    EXPECT_EQ(first->GetCutStrength(), 2);
    CGLD graph;
    graph.Start(first);
    EXPECT_TRUE(graph.EndReached());
    // A cut in each of the four gaps between letters.
    for (int k = 0; k < 4; ++k) {
        bool found = false;
        for (int x : CutXs(graph)) found = found || (x >= 15 + 18 * k && x <= 23 + 18 * k);
        EXPECT_TRUE(found) << "gap " << k;
    }
}

TEST(IndexSplitter, LimitsFollowTheMeasuredPitch)
{
    CScopedTable table;
    Mrw::CPtr<CIndexLine> line = IndexLine(5);
    CScriptFragment fragment(*line, line->GetRaster().GetWidth());
    auto* splitter = new CIndexSplitter(CutAt(*line, 19), 25, fragment);
    CGLD graph;
    graph.Append(splitter);
    splitter->UpdateSearchLimits();
    const int r = splitter->GetCutRightX();
    // The next gap of positive width starts at 33; four fifths and four thirds of 10 from r.
    EXPECT_GE(splitter->GetLimits().nextLow, std::min(33, r + 8));
    EXPECT_LE(splitter->GetLimits().nextHigh, r + 13);
    EXPECT_LE(splitter->GetLimits().searchHigh, r + 13);
}

TEST(IndexSplitter, TableGivesIndexLinesTheirSplitter)
{
    Mrw::CPtr<CIndexLine> line = IndexLine(3);
    CScriptFragment fragment(*line, line->GetRaster().GetWidth());
    std::unique_ptr<CImageSplitter> s(
        LineFrag::CreateRasterSplitter(LineFrag::ESplitterKind::Index, CutAt(*line, 0), 25, fragment));
    EXPECT_NE(dynamic_cast<CIndexSplitter*>(s.get()), nullptr);
    // A typeset line with the index flag is split as typeset text.
    Mrw::CPtr<CTypesetLine> typeset = SplitterFixture::ThreeLetters();
    CScriptFragment other(*typeset, 70);
    std::unique_ptr<CImageSplitter> t(
        LineFrag::CreateRasterSplitter(LineFrag::ESplitterKind::Index, CutAt(*typeset, 0), 25, other));
    EXPECT_NE(dynamic_cast<CSecondPassSplitter*>(t.get()), nullptr);
    EXPECT_THROW(CIndexSplitter(CutAt(*typeset, 0), 25, other), Mrw::CInternalError);
}

}  // namespace
