// Cut-location codes over drawn ink, and the codes a raster recognizer's arc reports for its
// two ends.
#include "lumen/LineFrag/CutLocation.h"

#include <gtest/gtest.h>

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

}  // namespace
