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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> WordList()
{
    const char* root = std::getenv("LUMEN_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/testdata/render/words.txt");
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);)
        if (!w.empty() && w[0] != '#') words.push_back(w);
    return words;
}

// Whether two glyph masks touch: an ink pixel of one next to (or on) an ink pixel of the other.
bool Touch(const LumenRender::SGlyphMask& a, const LumenRender::SGlyphMask& b)
{
    for (int y = a.box.top; y < a.box.bottom; ++y)
        for (int x = a.box.left; x < a.box.right; ++x) {
            if (!a.Ink(x, y)) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (b.Ink(x + dx, y + dy)) return true;
        }
    return false;
}

// Lines of words at 6 pt, 300 dpi, without ligatures, until each font has 50 pairs of glyphs
// whose masks touch: a cut of the second-pass graph must lie within 1 px of the boundary
// between the two glyphs of at least 95 % of them.
TEST(RasterImageSplitter, RenderedTouchingPairs)
{
    const std::vector<std::string> words = WordList();
    ASSERT_GT(words.size(), 100u);
    struct Font {
        const char* name;
        int index;
    } fonts[] = {{"Liberation Serif", 0}, {"Liberation Sans", 1}, {"DejaVu Sans", 2}};
    size_t next = 0;
    for (const Font& font : fonts) {
        int pairs = 0, found = 0;
        for (int line = 0; line < 2000 && pairs < 50; ++line) {
            std::string text;
            for (int k = 0; k < 8; ++k) text += (k ? " " : "") + words[next++ % words.size()];
            SRendered s = RenderLine(text, "Normal", font.index, 6, false);
            const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
            oracle::COracle answers(glyphs);
            CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
            CGLD graph;
            graph.Start(new CSecondPassSplitter(CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment));
            std::vector<std::pair<int, int>> cuts;
            for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) {
                auto* sp = static_cast<CImageSplitter*>(v);
                cuts.push_back({sp->GetCutLeftX(), sp->GetCutRightX()});
            }
            const auto& clusters = s.truth.clusters;
            for (size_t i = 0; i + 1 < clusters.size(); ++i) {
                const auto& a = clusters[i];
                const auto& b = clusters[i + 1];
                if (a.masks.empty() || b.masks.empty() || a.ink.IsRectEmpty() || b.ink.IsRectEmpty()) continue;
                bool touching = false;
                for (int ma : a.masks)
                    for (int mb : b.masks)
                        touching = touching || Touch(s.out.masks[size_t(ma)], s.out.masks[size_t(mb)]);
                if (!touching) continue;
                ++pairs;
                const int lo = std::min(a.ink.right, b.ink.left) - 1, hi = std::max(a.ink.right, b.ink.left) + 1;
                for (auto [l, r] : cuts)
                    if (r >= lo && l <= hi) {
                        ++found;
                        break;
                    }
            }
        }
        std::printf("%s: touching-pair recall %d of %d (%.1f %%)\n", font.name, found, pairs,
                    pairs ? 100.0 * found / pairs : 0.0);
        EXPECT_GE(pairs, 50) << font.name;
        EXPECT_GE(100 * found, 95 * pairs) << font.name;
    }
}

}  // namespace

// A joined image is doubtful when it reaches beyond both parts (above their higher top or
// below their lower bottom) and stands taller than one and a half letter heights.
TEST(RasterImageSplitter, JoinedImageBeyondBothPartsAndTooTallIsDoubtful)
{
    const Mrw::CRect first(0, 10, 10, 34), second(10, 12, 20, 40);  // tops 10 and 12, bottoms 34 and 40
    struct SCase {
        Mrw::CRect joined;
        bool doubtful;
    } kCases[] = {
        {Mrw::CRect(0, 10, 20, 40), false},  // within the parts
        {Mrw::CRect(0, 3, 20, 40), true},    // above both, 37 rows
        {Mrw::CRect(0, 4, 20, 40), false},   // above both, 36 rows: exactly 3/2 of 24
        {Mrw::CRect(0, 10, 20, 47), true},   // below both, 37 rows
        {Mrw::CRect(0, 11, 20, 48), true},   // below both; its top lies inside
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(LineFrag::IsDoubtfulJoin(c.joined, first, second, 24), c.doubtful)
            << c.joined.top << " " << c.joined.bottom;
    // a taller letter height takes the same image in
    EXPECT_FALSE(LineFrag::IsDoubtfulJoin(Mrw::CRect(0, 3, 20, 40), first, second, 25));
}
