// First- and second-pass splitters over drawn and rendered lines.
#include "lumen/LineFrag/PassSplitter.h"

#include <gtest/gtest.h>

#include <set>

#include "lumen/LineFrag/ItalicSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"

namespace {

using namespace RasterFixture;
using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;

// Whether the graph holds an arc over each glyph's ink box (within 1 px), which the oracle read.
void ExpectEveryGlyphRead(const CGLD& graph, const std::vector<oracle::SGlyph>& glyphs)
{
    for (const oracle::SGlyph& g : glyphs) {
        bool found = false;
        for (CGLDVertex* v = graph.First(); v != nullptr && !found; v = v->Next())
            for (int i = 0; i < v->ArcCount() && !found; ++i) {
                const auto& arc = static_cast<const CImageRecognizer&>(v->Arc(i));
                found = !arc.GetResult().IsEmpty() && arc.GetResult()[0].grapheme == g.grapheme &&
                        std::abs(arc.GetImage().GetRect().left - g.box.left) <= 1 &&
                        std::abs(arc.GetImage().GetRect().right - g.box.right) <= 1;
            }
        EXPECT_TRUE(found) << g.box.left << "-" << g.box.right;
    }
}

// Grows graph over fragment of the line of s from its first cut, in the first pass (0) or the
// second (1).
void StartPass(CGLD& graph, CScriptFragment& fragment, const SRendered& s, int pass)
{
    const CGraphBound first = CutAt(*s.line, 0);
    if (pass == 0)
        graph.Start(new CFirstPassSplitter(first, s.line->GetBaseLineRow(), fragment));
    else
        graph.Start(new CSecondPassSplitter(first, s.line->GetBaseLineRow(), fragment));
}

TEST(PassSplitter, RenderedLinesReadInBothPasses)
{
    for (const char* text : {"a bb CCC d"}) {
        SRendered s = RenderLine(text);
        const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
        oracle::COracle answers(glyphs);
        for (int pass = 0; pass < 2; ++pass) {
            CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
            CGLD graph;
            StartPass(graph, fragment, s, pass);
            EXPECT_TRUE(graph.EndReached()) << text;
            ExpectEveryGlyphRead(graph, glyphs);
        }
    }
}

TEST(PassSplitter, DefaultArcWhenTheNextGapIsFarAway)
{
    // One 70-column blob (h = 20): its gap lies 4 line heights away, farther than the window
    // of 2.75 line heights, so the default arc ends 1.5 line heights (30) right of the cut
    // (whose right x is the blob's start, 10).
    CScopedTable table;
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::MakeLine(100, {{10, 5, 80, 25}});
    CScriptFragment fragment(*line, 100);
    auto* splitter = new CSecondPassSplitter(CutAt(*line, 0), 25, fragment);
    EXPECT_EQ(splitter->GetMaxCharWidth(), 55);
    CGLD graph;
    graph.Append(splitter);
    splitter->UpdateSearchLimits();
    CGLDArc* arc = splitter->CreateDefaultArc();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(static_cast<CImageRecognizer*>(arc)->GetImage().GetRect().right, 40);
}

// A wide letter (w, m, W, M) ends at a gap more than one line height right of its cut: the gap
// is still proposed, so the whole letter is an arc and the best path reads it, not its halves.
TEST(PassSplitter, WideLettersReachTheirGap)
{
    int wide = 0;
    for (int face : {0, 3, 4})
        for (const char* text : {"wow mom", "MUM WHOM"}) {
            SRendered s = RenderLine(text, "Normal", face);
            const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
            for (const oracle::SGlyph& g : glyphs) wide += g.box.right - g.box.left > s.line->GetLetterHeight();
            const SOracleReading first = ReadWithOracle<CFirstPassSplitter>(s, glyphs);
            const SOracleReading second = ReadWithOracle<CSecondPassSplitter>(s, glyphs);
            // Every glyph stands clear of its neighbours, so vertical cuts can part them all.
            ASSERT_EQ(first.clear, static_cast<int>(glyphs.size())) << text << " face " << face;
            EXPECT_TRUE(first.endReached && second.endReached) << text << " face " << face;
            EXPECT_EQ(first.read, static_cast<int>(glyphs.size())) << text << " face " << face;
            EXPECT_EQ(second.read, static_cast<int>(glyphs.size())) << text << " face " << face;
        }
    // The lines hold letters wider than the line height, the case the rule is about.
    EXPECT_GT(wide, 0);
}

TEST(PassSplitter, FirstPassKeepsTheMinimalWidthAndItsOwnAspectLimit)
{
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::ThreeLetters();
    CScriptFragment fragment(*line, 70);
    CFirstPassSplitter first(CutAt(*line, 25), 25, fragment);
    CSecondPassSplitter second(CutAt(*line, 25), 25, fragment);
    EXPECT_EQ(first.GetPassFlag(), 0);
    EXPECT_EQ(second.GetPassFlag(), 1);
    first.UpdateSearchLimits();
    second.UpdateSearchLimits();
    // The minimal character width (3) pushes the first pass's search start.
    EXPECT_GE(first.GetLimits().searchLow, first.GetCutRightX() + 3);
    EXPECT_LE(second.GetLimits().nextHigh, second.GetCutRightX() + 55);
}

}  // namespace

namespace {

// Weak cut-finder candidates are proposed in the second pass only: the line's candidates are
// all made weak.
TEST(PassSplitter, WeakCandidatesInTheSecondPassOnly)
{
    int weakFirst = 0, weakSecond = 0;
    for (const char* text : {"minimum rainfall", "Hammer and anvil", "wavy lines run on"}) {
        SRendered s = RenderLine(text, "Normal", 0, 8);
        CCutFinder* finder = s.line->GetCutFinder();
        ASSERT_NE(finder, nullptr);
        ASSERT_GT(finder->GetCutCount(), 0);
        for (int i = 0; i < finder->GetCutCount(); ++i) finder->Cuts()[i].simple = 0;
        oracle::COracle answers(oracle::GlyphsOf(s.truth));
        for (int pass = 0; pass < 2; ++pass) {
            CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
            CGLD graph;
            StartPass(graph, fragment, s, pass);
            int strong = 0, weak = 0;
            CandidateVertices(*s.line, graph, strong, weak);
            (pass == 0 ? weakFirst : weakSecond) += weak;
        }
    }
    EXPECT_EQ(weakFirst, 0);
    EXPECT_GT(weakSecond, 0);
}

}  // namespace

namespace {

// A confident descender letter whose right cut runs through its tail takes the tail in: its
// vertex absorbs the vertex where the tail ends, once.
TEST(PassSplitter, DescenderTakesItsTailOnce)
{
    CScopedTable table;
    // A letter [10, 30) on the base line (row 25) with a tail [26, 32) down to row 29; h = 20.
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::MakeLine(60, {{10, 5, 30, 25}, {26, 25, 32, 29}});
    CScriptFragment fragment(*line, 60);
    CGLD graph;
    auto* source = new CSecondPassSplitter(CutAt(*line, 0), 25, fragment);
    auto* target = new CSecondPassSplitter(CutAt(*line, 28), 25, fragment);
    graph.Append(source);
    graph.Append(target);
    ASSERT_EQ(target->GetCutKind(), 1);
    auto answer = [&](const char* name) {
        bool merge = false;
        CImageRecognizer* arc = source->CreateArc(*target, true, merge);
        source->AddArc(arc, target);
        CRecVariant v;
        v.grapheme = GetGraphemeByName(name);
        v.weight = 50;
        arc->GetResult().Insert(v);
        return arc;
    };
    // Not a descender letter: nothing moves.
    target->AcceptIncomingArc(*answer("o"));
    EXPECT_FALSE(target->DescenderHandled());
    const int vertices = graph.VertexCount();
    target->AcceptIncomingArc(*answer("u,"));
    EXPECT_TRUE(target->DescenderHandled());
    EXPECT_NE(target->GetFlags() & CImageSplitter::SF_AdoptedCut, 0);
    EXPECT_EQ(target->GetAdoptedCut().Bound()->LeftEnd(), 32);
    const int after = graph.VertexCount();
    EXPECT_EQ(after, vertices + 1);
    // A second confident descender into the same vertex moves nothing.
    target->AcceptIncomingArc(*answer("u,"));
    EXPECT_EQ(graph.VertexCount(), after);
}

}  // namespace

namespace {

// Kerned pairs and ligatures: a T's bar over the next letter, an f's hook over an o, the ff of
// "offer" leaning on its e leave crooked gaps, white passages that bend round the overhang.
// The cut at such a gap follows the passage, so both letters are arcs of their own, and every
// ligature glyph (ff, fi, fl, ffi) is one arc; the best path reads every glyph under the
// oracle, in both passes.
TEST(PassSplitter, KernedPairsAndLigaturesPartAtTheirCrookedGaps)
{
    const std::set<int> ligatures = {GetGraphemeByName("ff"), GetGraphemeByName("fi"), GetGraphemeByName("fl"),
                                     GetGraphemeByName("ffi")};
    int overlapping = 0, ligatureGlyphs = 0;
    for (int face : {0, 3, 4, 6, 8})
        for (const char* text : {"efforts offer fifty flat offices", "Tr Tu To Ta fo fa Vo Wa Ye"}) {
            SRendered s = RenderLine(text, "Normal", face);
            const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
            for (size_t i = 0; i < glyphs.size(); ++i) {
                ligatureGlyphs += ligatures.count(glyphs[i].grapheme) != 0;
                overlapping += i > 0 && glyphs[i - 1].box.right > glyphs[i].box.left;
            }
            const SOracleReading first = ReadWithOracle<CFirstPassSplitter>(s, glyphs);
            const SOracleReading second = ReadWithOracle<CSecondPassSplitter>(s, glyphs);
            EXPECT_TRUE(first.endReached && second.endReached) << text << " face " << face;
            EXPECT_EQ(first.read, static_cast<int>(glyphs.size())) << text << " face " << face;
            EXPECT_EQ(second.read, static_cast<int>(glyphs.size())) << text << " face " << face;
        }
    // The lines hold what the rule is about: glyphs whose ink overlaps the next one's columns,
    // and ligature glyphs.
    EXPECT_GT(overlapping, 10);
    EXPECT_GT(ligatureGlyphs, 10);
}

}  // namespace
