// Cut-location codes over drawn ink, and the codes a raster recognizer's arc reports for its
// two ends.
#include "lumen/LineFrag/CutLocation.h"

#include <gtest/gtest.h>

#include <climits>

#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/LineFrag/SplitterFixture_test.h"

namespace {

using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;
using SplitterFixture::MakeLine;

TEST(CutLocation, CodesOfAVerticalCutAtTen)
{
    // The character's rows run from 1 to the base line at 25 (h = 24); its thirds are taken
    // down to the base line.
    struct SCase {
        const char* what;
        std::vector<SplitterFixture::SBox> ink;
        int code;
    } cases[] = {
        {"a short bar in the upper third", {{5, 3, 15, 7}}, 2},
        {"a short bar in the middle third", {{5, 11, 15, 15}}, 1},
        {"a short bar in the lower third", {{5, 18, 15, 22}}, 0},
        {"a stroke of the whole height", {{5, 1, 15, 25}}, 3},
        {"a whole height broken by a third", {{5, 1, 15, 9}, {5, 17, 15, 25}}, 4},
        {"ink beside the cut only", {{2, 1, 9, 25}, {11, 1, 18, 25}}, 7},
        {"two crossings, short interruption", {{5, 8, 15, 12}, {5, 15, 15, 17}}, 6},
        {"two thin crossings far apart", {{5, 5, 15, 6}, {5, 20, 15, 21}}, 5},
        // Ink meeting across the cut at a corner joins the crossing, which is no longer short.
        {"a bar with a corner below it", {{5, 11, 15, 13}, {5, 13, 10, 14}, {10, 14, 15, 15}}, 6},
    };
    for (const SCase& c : cases) {
        Mrw::CPtr<CTypesetLine> line = MakeLine(40, c.ink);
        const std::vector<LineFrag::SCutRow> rows = LineFrag::TraceCut(CutAt(*line, 10), line->GetRaster());
        ASSERT_EQ(rows.size(), size_t(line->GetRaster().GetHeight())) << c.what;
        EXPECT_EQ(LineFrag::GetCutLocationCode(rows, 1, 25, 25), c.code) << c.what;
    }
    EXPECT_EQ(LineFrag::GetCutLocationCode({}, 1, 25, 25), LineFrag::kCutNoRows);
}

TEST(CutLocation, ArcEndsReportTheirCodes)
{
    // A stroke of the whole height [5, 15) cut at 10, a clean gap at 20 and a bar touching a
    // second stroke [20, 35) high up, cut at 30.
    Mrw::CPtr<CTypesetLine> line = MakeLine(40, {{5, 5, 15, 25}, {22, 5, 35, 9}, {22, 5, 26, 25}});
    CScriptFragment fragment(*line, 40);
    CGLD graph;
    auto* a = new CPlainRasterSplitter(CutAt(*line, 10), 25, fragment);
    auto* b = new CPlainRasterSplitter(CutAt(*line, 20), 25, fragment);
    auto* c = new CPlainRasterSplitter(CutAt(*line, 30), 25, fragment);
    graph.Append(a);
    graph.Append(b);
    graph.Append(c);
    auto arc = [&](CImageSplitter* from, CImageSplitter* to) {
        const SExtractedPiece piece = CGraphBound::ExtractImage(from->GetCut(), to->GetCut(), false);
        auto* r = new CRasterImageRecognizer(CMetricImage(piece.rect, piece.image, 25 - piece.rect.top, 20), *line,
                                             fragment, &from->GetCut());
        from->AddArc(r, to);
        return r;
    };
    const CRasterImageRecognizer* ab = arc(a, b);
    const CRasterImageRecognizer* bc = arc(b, c);
    ASSERT_EQ(a->GetCutKind(), 1);
    ASSERT_EQ(b->GetCutKind(), 0);
    EXPECT_EQ(ab->GetLeftCutKind(), 3);
    EXPECT_EQ(ab->GetRightCutKind(), 10);  // a cut at a gap has no traced rows
    EXPECT_EQ(bc->GetLeftCutKind(), 10);
    EXPECT_EQ(bc->GetRightCutKind(), 2);
}

// Each code from synthetic traces of a cut at x = 10, with the boundaries of the thirds.
TEST(CutLocation, EveryCodeAndItsBoundaries)
{
    const LineFrag::SCutRow ink{10, 5, INT_MIN}, clear{10, INT_MAX, INT_MIN};
    // rows 0..n-1, crossing in [first, end) pieces
    auto trace = [&](int n, std::initializer_list<std::pair<int, int>> crossings) {
        std::vector<LineFrag::SCutRow> rows(size_t(n), clear);
        for (auto [a, b] : crossings)
            for (int y = a; y < b; ++y) rows[size_t(y)] = ink;
        return rows;
    };
    const struct {
        std::vector<LineFrag::SCutRow> rows;
        int top, bottom, reference, code;
        const char* why;
    } cases[] = {
        {{}, 0, 30, 30, 10, "no traced rows"},
        {trace(30, {}), 0, 30, 30, 7, "no ink"},
        {trace(16, {{0, 16}}), 0, 16, 16, 3, "the whole height"},
        {trace(16, {{0, 6}, {11, 16}}), 0, 16, 16, 4, "the whole height, broken by more than a quarter"},
        {trace(16, {{0, 6}, {10, 16}}), 0, 16, 16, 3, "broken by a quarter"},
        {trace(30, {{18, 22}}), 0, 30, 30, 0, "3 mid = t + 2r"},
        {trace(30, {{17, 21}}), 0, 30, 30, 1, "just above the lowest third"},
        {trace(30, {{8, 12}}), 0, 30, 30, 2, "3 mid = r + 2t"},
        {trace(30, {{9, 13}}), 0, 30, 30, 1, "just below the upper third"},
        {trace(30, {{5, 25}}), 0, 30, 30, 6, "unbroken but longer than 3/5"},
        {trace(30, {{5, 9}, {12, 15}}), 0, 30, 30, 6, "broken by fewer rows than it crosses"},
        {trace(30, {{5, 7}, {20, 22}}), 0, 30, 30, 5, "broken by more than a quarter and its crossing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineFrag::GetCutLocationCode(c.rows, c.top, c.bottom, c.reference), c.code) << c.why;

    // Ink that meets across the cut only at a corner: a run ending at the cut above a run
    // starting at it. No row crosses, so the code is that of no ink.
    std::vector<LineFrag::SCutRow> corner = trace(4, {});
    corner[1] = {10, INT_MAX, 10};
    corner[2] = {10, 10, INT_MIN};
    const LineFrag::SCutCrossing crossing = LineFrag::AnalyseCutCrossing(corner);
    EXPECT_EQ(crossing.count, 0);
    EXPECT_EQ(crossing.first, 2);
    EXPECT_EQ(crossing.end, 2);
    EXPECT_EQ(LineFrag::GetCutLocationCode(corner, 0, 4, 4), 7);
}

}  // namespace
