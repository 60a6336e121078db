// The monospace splitter over drawn lines on a pitch grid.
#include "lumen/LineFrag/MonospaceSplitter.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ItalicSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/LineFrag/RasterImageSplitterTable.h"
#include "lumen/page/MonospaceLine.h"

namespace {

using namespace RasterFixture;
using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;

// Letters 10 wide in 16-column cells from x = 4, letter height 20, as a grid-markup line found
// on its grid with a hint of 16 pixels; cell 5 is blank.
Mrw::CPtr<CMonospaceLine> GridLine(int cells = 12)
{
    std::vector<SplitterFixture::SBox> boxes;
    for (int k = 0; k < cells; ++k)
        if (k != 5) boxes.push_back({4 + 16 * k + 3, 5, 4 + 16 * k + 13, 25});
    CLineRequest r = SplitterFixture::LineRequest(LT_GRID_MARKUP | LT_MONOSPACE);
    r.hostValue = 16;
    Mrw::CPtr<CMonospaceLine> line(
        new CMonospaceMarkupLine(SplitterFixture::Draw(16 * cells + 8, 30, boxes), r, nullptr, nullptr));
    EXPECT_TRUE(line->Prepare());
    EXPECT_NE(line->GetGrid(), nullptr);
    return line;
}

TEST(MonospaceSplitter, CutsOnTheGridAreStrong)
{
    CScopedTable table;
    Mrw::CPtr<CMonospaceLine> line = GridLine();
    ASSERT_EQ(line->GetRoundedPitch(), 16);
    CScriptFragment fragment(*line, line->GetRaster().GetWidth());
    const int b = line->GetCellBoundary(3);
    CMonospaceSplitter on(CutAt(*line, b), 25, fragment);
    EXPECT_TRUE(on.IsOnGrid());
    EXPECT_EQ(on.GetCutStrength(), 2);
    EXPECT_EQ(on.GetPreviousBoundary(), b);
    EXPECT_EQ(on.GetNextBoundary(), line->GetCellBoundary(4));
    // Through the middle of a letter: off the grid.
    CMonospaceSplitter off(CutAt(*line, b + 8), 25, fragment);
    EXPECT_FALSE(off.IsOnGrid());
    EXPECT_EQ(off.GetCutStrength(), 1);
}

TEST(MonospaceSplitter, ArcWithinOneCellAndAQuarterPitchIsRejected)
{
    CScopedTable table;
    Mrw::CPtr<CMonospaceLine> line = GridLine();
    CScriptFragment fragment(*line, line->GetRaster().GetWidth());
    // From the white just left of a letter: the letter's first columns up to a quarter pitch
    // (4) from the cut stay in the cell of the boundary before.
    const int b = line->GetCellBoundary(3);
    int letter = 7;
    while (letter <= b) letter += 16;
    auto* source = new CMonospaceSplitter(CutAt(*line, letter - 1), 25, fragment);
    ASSERT_EQ(source->GetPreviousBoundary(), b);
    CGLD graph;
    graph.Append(source);
    CImageRecognizer* narrow = source->AddArcToCut(CutAt(*line, letter + 3));
    ASSERT_NE(narrow, nullptr);
    ASSERT_EQ(static_cast<CMonospaceSplitter*>(narrow->Target)->GetPreviousBoundary(), b);
    EXPECT_FALSE(source->CheckArc(*narrow));
    EXPECT_TRUE(narrow->IsRejected());
    // An arc to the next boundary is accepted whatever the image.
    CImageRecognizer* cell = source->AddArcToCut(CutAt(*line, source->GetNextBoundary()));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(source->CheckArc(*cell));
}

TEST(MonospaceSplitter, NoBoundaryRightOfTheCutRaisesTheLowerLimitToTheEnd)
{
    CScopedTable table;
    Mrw::CPtr<CMonospaceLine> line = GridLine();
    const int width = line->GetRaster().GetWidth();
    CScriptFragment fragment(*line, width);
    const int last = line->GetCellBoundary(line->GetGrid()->GetBoundaryCount() - 1);
    auto* splitter = new CMonospaceSplitter(CutAt(*line, last), 25, fragment);
    CGLD graph;
    graph.Append(splitter);
    ASSERT_EQ(splitter->GetNextBoundary(), CMonospaceSplitter::kNoBoundaryAfter);
    splitter->UpdateSearchLimits();
    EXPECT_GE(splitter->GetLimits().searchLow, width);
    EXPECT_LT(splitter->GetLimits().nextHigh, CMonospaceSplitter::kNoBoundaryAfter);
}

TEST(MonospaceSplitter, GraphReachesTheEndOverTheBoundaries)
{
    CScopedTable table;
    Mrw::CPtr<CMonospaceLine> line = GridLine();
    CScriptFragment fragment(*line, line->GetRaster().GetWidth());
    std::unique_ptr<CImageSplitter> first(
        LineFrag::CreateRasterSplitter(LineFrag::ESplitterKind::Monospace, CutAt(*line, 0), 25, fragment));
    ASSERT_NE(dynamic_cast<CMonospaceSplitter*>(first.get()), nullptr);
    CGLD graph;
    graph.Start(first.release());
    EXPECT_TRUE(graph.EndReached());
    // A cut within the tolerance of every boundary between two letters.
    const std::vector<int> xs = CutXs(graph);
    for (int k = 1; k < 11; ++k) {
        if (k == 5 || k == 6) continue;
        const int b = line->GetCellBoundary(k);
        bool found = false;
        for (int x : xs) found = found || std::abs(x - b) <= line->GetTolerance();
        EXPECT_TRUE(found) << "boundary " << k << " at " << b;
    }
    // A typeset line with the monospace kind is split as typeset text.
    Mrw::CPtr<CTypesetLine> typeset = SplitterFixture::ThreeLetters();
    CScriptFragment other(*typeset, 70);
    std::unique_ptr<CImageSplitter> t(
        LineFrag::CreateRasterSplitter(LineFrag::ESplitterKind::Monospace, CutAt(*typeset, 0), 25, other));
    EXPECT_NE(dynamic_cast<CFirstPassSplitter*>(t.get()), nullptr);
}

}  // namespace
