// The blackletter splitter's window and its rejection rules.
#include "lumen/LineFrag/GothicSplitter.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"

namespace {

using namespace RasterFixture;
using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;

TEST(GothicSplitter, WindowCappedAtTwoPointFourLineHeights)
{
    // The blob's gap lies 2.5 line heights (50) from the cut: the window stops at 48.
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::MakeLine(120, {{5, 5, 55, 25}});
    CScriptFragment fragment(*line, 120);
    CGothicImageSplitter splitter(CutAt(*line, 0), 25, fragment);
    splitter.UpdateSearchLimits();
    EXPECT_EQ(splitter.GetMaxCharWidth(), 48);
    EXPECT_LE(splitter.GetLimits().nextHigh, splitter.GetCutRightX() + 48);
    EXPECT_LE(splitter.GetLimits().searchHigh, splitter.GetCutRightX() + 48);
}

TEST(GothicSplitter, ArcRejection)
{
    struct Case {
        const char* what;
        int from, to;
        const char* grapheme;
        int spanned, reserve, leftKind;
        bool rejected;
    } cases[] = {
        {"stop cut out of ink", 15, 25, ".", 0, 0, 7, true},
        {"stop between clean cuts", 0, 50, ".", 0, 0, 7, false},
        {"long-s ligature over a spanned cut", 0, 50, "g_st", 1, 0, 7, true},
        {"confirmed long-s ligature", 0, 50, "g_st", 1, 40, 7, false},
        {"blackletter l piece with a weak end", 15, 25, "g_l", 0, 0, 4, true},
        {"blackletter l piece with a plain end", 15, 25, "g_l", 0, 0, 7, false},
    };
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::MakeLine(50, {{10, 5, 40, 25}});
    for (const Case& c : cases) {
        CScopedTable table;
        Table().leftKind = c.leftKind;
        Table().spanned = c.spanned;
        CScriptFragment fragment(*line, 50);
        CGLD graph;
        auto* source = new CGothicImageSplitter(CutAt(*line, c.from), 25, fragment);
        auto* target = new CGothicImageSplitter(CutAt(*line, c.to), 25, fragment);
        graph.Append(source);
        graph.Append(target);
        bool merge = false;
        CImageRecognizer* arc = source->CreateArc(*target, true, merge);
        ASSERT_NE(arc, nullptr) << c.what;
        source->AddArc(arc, target);
        CRecVariant v;
        v.grapheme = GetGraphemeByName(c.grapheme);
        v.weight = 50;
        arc->GetResult().Insert(v);
        if (c.reserve > 0) {
            arc->GetReserve().grapheme = v.grapheme;
            arc->GetReserve().weight = int16_t(c.reserve);
        }
        EXPECT_EQ(source->IsArcRejected(*arc), c.rejected) << c.what;
    }
}

}  // namespace

namespace {

// Blackletter lines: no arc wider than the window of ceil(2.4 h) from its cut, and no vertex
// at a weak cut-finder candidate (half of the line's candidates are made weak).
TEST(GothicSplitter, RenderedLinesUseOnlyStrongCandidates)
{
    for (int font = 0; font < 1; ++font) {
        SRendered s = RenderLine("Die alte Stadt am Fluss", "Gothic", font);
        // Every other candidate of the line made weak.
        CCutFinder* finder = s.line->GetCutFinder();
        ASSERT_NE(finder, nullptr);
        for (int i = 0; i < finder->GetCutCount(); i += 2) finder->Cuts()[i].simple = 0;
        oracle::COracle answers(oracle::GlyphsOf(s.truth));
        CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
        CGLD graph;
        graph.Start(new CGothicImageSplitter(CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment));
        EXPECT_TRUE(graph.EndReached()) << font;
        const int window = (12 * s.line->GetLetterHeight() + 4) / 5;
        for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) {
            const auto* source = static_cast<const CImageSplitter*>(v);
            for (int i = 0; i < v->ArcCount(); ++i) {
                const auto& arc = static_cast<const CImageRecognizer&>(v->Arc(i));
                if ((arc.State & CGLDArc::DefaultArc) != 0) continue;
                EXPECT_LE(arc.GetTarget()->GetCutLeftX(), source->GetCutRightX() + window) << font;
            }
        }
        int strong = 0, weak = 0;
        CandidateVertices(*s.line, graph, strong, weak);
        EXPECT_EQ(weak, 0) << font;
        EXPECT_GT(strong, 0) << font;
    }
}

}  // namespace

namespace {

// Blackletter lines under the oracle: the best path reads every glyph whose ink stands clear of
// its neighbours' (long s, ligature pieces and kerned capitals may reach over).
TEST(GothicSplitter, RenderedLinesReadOnTheBestPath)
{
    for (const char* text : {"Die alte Stadt am Fluss", "Gruss aus dem Norden 1907"}) {
        SRendered s = RenderLine(text, "Gothic", 0);
        const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
        const SOracleReading r = ReadWithOracle<CGothicImageSplitter>(s, glyphs);
        EXPECT_TRUE(r.endReached) << text;
        std::printf("blackletter: %d of %d glyphs read on the best path (%d stand clear)\n", r.read,
                    int(glyphs.size()), r.clear);
        EXPECT_GE(r.read, r.clear) << text;
    }
}

}  // namespace
