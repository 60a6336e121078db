// The raster image splitter: the position filter, proposing cuts and finding their vertices.
#include "lumen/LineFrag/RasterImageSplitter.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"

namespace {

using namespace RasterFixture;
using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;

TEST(RasterImageSplitter, PositionFilter)
{
    struct Case {
        const char* what;
        const char* grapheme;
        int weight, reserve;
        int targetX, targetKind;
        bool passes;
    } cases[] = {
        {"letter inside the limits", "a", 50, 0, 30, 0, true},
        {"letter beyond the next-cut limit", "a", 50, 0, 60, 0, false},
        {"letter before the next-cut limit", "a", 50, 0, 5, 0, false},
        {"ligature beyond the limit", "oe", 50, 0, 60, 0, true},
        {"ligature fi is not in the set", "fi", 50, 0, 60, 0, false},
        {"strong letter beyond the limit", "a", 50, 45, 60, 0, true},
        {"ink cut outside the search limits", "a", 50, 0, 45, 1, false},
        {"clean cut outside the search limits", "a", 50, 0, 45, 0, true},
    };
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::ThreeLetters();
    CScriptFragment fragment(*line, 70);
    CImageSplitter::SLimits limits;
    limits.nextLow = 10, limits.nextHigh = 50, limits.searchLow = 10, limits.searchHigh = 40;
    for (const Case& c : cases) {
        CTableRecognizer arc(CMetricImage(Mrw::CRect(0, 0, 10, 20), CRLEImage(), 20, 20), *line, fragment);
        CRecVariant v;
        v.grapheme = GetGraphemeByName(c.grapheme);
        v.weight = int16_t(c.weight);
        arc.GetResult().Insert(v);
        if (c.reserve > 0) {
            arc.GetReserve().grapheme = v.grapheme;
            arc.GetReserve().weight = int16_t(c.reserve);
        }
        EXPECT_EQ(LineFrag::PassesPositionFilter(arc, c.targetX, c.targetKind, limits), c.passes) << c.what;
    }
    // A strong arc that is both doubtful and forced is filtered like any other.
    CTableRecognizer arc(CMetricImage(Mrw::CRect(0, 0, 10, 20), CRLEImage(), 20, 20), *line, fragment);
    arc.GetReserve().weight = 50;
    arc.SetState(CImageRecognizer::RS_Doubtful | CImageRecognizer::RS_Forced);
    EXPECT_FALSE(LineFrag::PassesPositionFilter(arc, 60, 0, limits));
}

TEST(RasterImageSplitter, AddCutAndFindOrCreateVertex)
{
    CScopedTable table;
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::ThreeLetters();
    CScriptFragment fragment(*line, 45);
    CGLD graph;
    auto* first = new CSecondPassSplitter(CutAt(*line, 0), 25, fragment);
    graph.Append(first);
    // Equal to this cut, or beyond the fragment's end: nothing.
    first->AddCut(CutAt(*line, 0), false);
    first->AddCut(CutAt(*line, 60), false);
    EXPECT_EQ(graph.VertexCount(), 1);
    EXPECT_EQ(first->ArcCount(), 0);
    // A cut proposed twice has one vertex and one arc.
    first->AddCut(CutAt(*line, 25), false);
    first->AddCut(CutAt(*line, 25), false);
    EXPECT_EQ(graph.VertexCount(), 2);
    EXPECT_EQ(first->ArcCount(), 1);
    CImageSplitter& again = first->FindOrCreateVertex(CutAt(*line, 25), true);
    EXPECT_EQ(&again, first->Next());
    EXPECT_NE(again.GetFlags() & CImageSplitter::SF_MarkedCut, 0);
    // Two cuts through one letter closer than a third of the line height give no arc.
    auto* inside = new CSecondPassSplitter(CutAt(*line, 31), 25, fragment);
    graph.Append(inside);
    inside->AddCut(CutAt(*line, 36), false);
    EXPECT_EQ(inside->ArcCount(), 0);
}

TEST(RasterImageSplitter, CutsThatCrossAreInternalErrors)
{
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::ThreeLetters();
    CScriptFragment fragment(*line, 45);
    CGLD graph;
    auto* v = new CSecondPassSplitter(CutAt(*line, 25), 25, fragment);
    graph.Append(v);
    EXPECT_THROW(v->AddArcToCut(CutAt(*line, 10)), Mrw::CInternalError);
    // A splitter past the fragment's end.
    EXPECT_THROW(CSecondPassSplitter(CutAt(*line, 60), 25, fragment), Mrw::CInternalError);
}

}  // namespace
