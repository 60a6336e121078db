// The raster line fragment: the splitter choice, the gaps that get space arcs, the space arcs
// of a rendered line read by the oracle, and the arc of a line's stored drop capital.
#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/LineFrag/TeachSplitter.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragmentRender_test.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/DropCapitals.h"
#include "lumen/page/TypesetLine.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace LumenRender;
using LineFrag::ESplitterKind;

TEST(RasterLineFragment, SplitterChoice)
{
    constexpr uint32_t second = LineFrag::FM_SecondPass, teach = LineFrag::FM_Training;
    struct Case {
        uint32_t mode, textType;
        bool markup;
        ESplitterKind kind;
    } cases[] = {
        {teach, 0x1, false, ESplitterKind::Teach},
        {teach | second, 0x20000, false, ESplitterKind::Teach},
        {0, 0x20000 | 0x1, false, ESplitterKind::FirstPass},
        {second, 0x20000 | 0x1, false, ESplitterKind::Gothic},
        {0, 0x1, false, ESplitterKind::FirstPass},
        {second, 0x1, false, ESplitterKind::Italic},
        {0, 0x400, true, ESplitterKind::Monospace},
        {second, 0x400, true, ESplitterKind::Italic},
        {0, 0x400, false, ESplitterKind::Index},
        {second, 0x400 | 0x10, false, ESplitterKind::Index},
        {0, 0x8000, false, ESplitterKind::FirstPass},
        {second, 0x8000, false, ESplitterKind::SecondPass},
        {second, 0x10000, false, ESplitterKind::SecondPass},
        {0, 0x10, false, ESplitterKind::Monospace},
        {second, 0x10, false, ESplitterKind::Italic},
        {0, 0, false, ESplitterKind::FirstPass},
        {second, 0x2, false, ESplitterKind::SecondPass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineFrag::ChooseSplitter(c.mode, c.textType, c.markup), c.kind) << c.mode << " " << c.textType;
}

TEST(RasterLineFragment, GapsThatGetSpaceArcs)
{
    auto gap = [](int left, int right, uint8_t flags) {
        CGap g;
        g.left = int16_t(left), g.right = int16_t(right), g.flags = flags;
        return g;
    };
    // The margins never; a gap narrower than the minimal space width neither; a wide one needs
    // its sure-space flag.
    const std::vector<CGap> gaps = {gap(0, 40, 3), gap(50, 55, 3), gap(60, 64, 3), gap(70, 82, 3),
                                    gap(90, 102, 1), gap(110, 200, 3)};
    const std::vector<LineFrag::SSpaceGap> got = LineFrag::SpaceArcGaps(gaps, 5, 10);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].gap, 1);
    EXPECT_FALSE(got[0].wide);
    EXPECT_EQ(got[1].gap, 3);
    EXPECT_TRUE(got[1].wide);
    EXPECT_EQ(got[2].gap, 4);
    EXPECT_FALSE(got[2].wide);
    EXPECT_TRUE(LineFrag::SpaceArcGaps({gap(0, 9, 3), gap(20, 30, 3)}, 1, 1).empty());
}

fragtest::SRenderedLine RenderWholeLine(const std::string& text)
{
    fragtest::SRenderedLine s = fragtest::RenderLine(text, 2);
    fragtest::JoinSegments(*s.line);
    return s;
}

// The weights of the space arcs of a recognized fragment, left to right.
std::vector<int> SpaceArcWeights(const CLineFragment& f)
{
    const int space = GetGraphemeByName("SPACE");
    std::vector<int> weights;
    for (CGLDVertex* v = f.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i) {
            const CShortRecResult& r = static_cast<CImageRecognizer&>(v->Arc(i)).GetResult();
            if (!r.IsEmpty() && r[0].grapheme == space) weights.push_back(r[0].weight);
        }
    return weights;
}

TEST(RasterLineFragment, SpaceArcsAcrossWordSpaces)
{
    fragtest::SRenderedLine s = RenderWholeLine("a bb ccc d");
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    CContextGraphemeSet alphabet;
    for (const oracle::SGlyph& g : glyphs) alphabet.Add(g.grapheme);
    oracle::COracle answers(glyphs);
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(s.line.Get());
    int dx = 0;
    piece.image = s.line->GetSegmentImage(0, 0, dx);

    {
        // Without the parameters' option no space arc is made.
        fragtest::CSession session(alphabet, 0);
        CRasterLineFragment f(piece, nullptr, 0, nullptr);
        f.Recognize();
        EXPECT_TRUE(SpaceArcWeights(f).empty());
    }
    {
        // With the option but an alphabet that reads no space neither.
        fragtest::CSession session(alphabet, 0x2);
        CRasterLineFragment f(piece, nullptr, 0, nullptr);
        f.Recognize();
        EXPECT_TRUE(SpaceArcWeights(f).empty());
    }
    CContextGraphemeSet withSpace = alphabet;
    withSpace.Add(GetGraphemeByName("SPACE"));
    fragtest::CSession session(withSpace, 0x2);
    CRasterLineFragment f(piece, nullptr, 0, nullptr);
    f.Recognize();
    // One arc across each word space: it weighs its cut's best quality (55), less 5 unless
    // the gap is wide.
    const std::vector<int> weights = SpaceArcWeights(f);
    const std::vector<LineFrag::SSpaceGap> gaps =
        LineFrag::SpaceArcGaps(s.line->GetGaps(), s.line->GetMinSpace(), s.line->GetMinSpace());
    ASSERT_EQ(gaps.size(), 3u);
    ASSERT_EQ(weights.size(), gaps.size());
    for (size_t i = 0; i < gaps.size(); ++i) EXPECT_EQ(weights[i], gaps[i].wide ? 55 : 50) << i;
    {
        // A gap narrower than the line's smallest space width gets no space arc, however much
        // wider than the largest letter gap it is.
        const int minSpace = s.line->GetMinSpace(), maxCharGap = s.line->GetMaxCharGap();
        int widest = 0;
        for (const LineFrag::SSpaceGap& g : gaps)
            widest = std::max(widest, s.line->GetGaps()[size_t(g.gap)].right - s.line->GetGaps()[size_t(g.gap)].left);
        s.line->SetSpaceStatistics(widest + 1, 0, -1);
        CRasterLineFragment narrow(piece, nullptr, 0, nullptr);
        narrow.Recognize();
        EXPECT_TRUE(SpaceArcWeights(narrow).empty());
        s.line->SetSpaceStatistics(minSpace, maxCharGap, s.line->GetMeanSpace());
    }
    // The best path reads through the space arcs.
    std::string read, truth;
    for (const CImageRecognizer* arc : f.GetPath()) read += GetGraphemeName(arc->GetResult()[0].grapheme).ToUtf8() + "|";
    for (const SClusterTruth& c : s.truth.clusters)
        truth += (c.ink.IsRectEmpty() ? std::string("SPACE") : GetGraphemeName(c.grapheme).ToUtf8()) + "|";
    EXPECT_EQ(read, truth);
}

// A black rectangle, one run a row.
CRLEImage Block(int width, int height)
{
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) words.insert(words.end(), {static_cast<uint32_t>(width) << 16, RLE_LINE_END});
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

TEST(RasterLineFragment, DropCapitalArc)
{
    fragtest::SRenderedLine s = RenderWholeLine("a bb");
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    CContextGraphemeSet alphabet;
    for (const oracle::SGlyph& g : glyphs) alphabet.Add(g.grapheme);
    oracle::COracle answers(glyphs);
    fragtest::CSession session(alphabet, 0);
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(s.line.Get());
    int dx = 0;
    piece.image = s.line->GetSegmentImage(0, 0, dx);
    const int start = s.line->GetSegments().front().left;
    ASSERT_GT(start, 2);

    // The capital stands left of the text, on the second line of the page's block 0: it
    // belongs to this line (page line 2) when the block begins on page line 1.
    SDropCapital cap;
    cap.block = 0;
    cap.line = 1;
    cap.rect = Mrw::CRect(1, 0, start - 1, s.line->GetRaster().GetHeight());
    cap.image = Block(cap.rect.Width(), cap.rect.Height());
    CRecVariant w;
    w.grapheme = GetGraphemeByName("W");
    w.weight = 61;
    w.flags = 0x123;
    cap.result.Insert(w);
    w.grapheme = GetGraphemeByName("V");
    w.weight = 44;
    cap.result.Insert(w);

    // The line's own reading, without a capital.
    auto reading = [](const std::vector<CImageRecognizer*>& path, size_t from) {
        std::vector<std::pair<int, int>> r;
        for (size_t i = from; i < path.size(); ++i)
            r.emplace_back(path[i]->GetResult()[0].grapheme, path[i]->GetImage().GetRect().left);
        return r;
    };
    DropCapitals::SetPageList({});
    CRasterLineFragment plain(piece, nullptr, 0, nullptr);
    plain.Recognize();
    const std::vector<std::pair<int, int>> text = reading(plain.GetPath(), 0);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), std::make_pair(glyphs.front().grapheme, start));

    struct SCase {
        const char* what;
        int firstLine;     // the block's first page line
        uint32_t modeWord;  // 0: as the line's first fragment has it
        bool arc;
    } cases[] = {
        {"the line's capital on its first fragment", 1, 0, true},
        {"a later fragment of the line", 1, 2, false},
        {"no capital stored for the line", 2, 0, false},
    };
    for (const SCase& c : cases) {
        DropCapitals::SetPageList({cap}, c.firstLine);
        CRasterLineFragment f(piece, nullptr, 0, nullptr);
        ASSERT_EQ(f.GetSettings().modeWord, 1u) << c.what;
        if (c.modeWord != 0) f.GetSettings().modeWord = c.modeWord;
        f.Recognize();
        ASSERT_FALSE(f.GetPath().empty()) << c.what;
        const CImageRecognizer& head = *f.GetPath().front();
        const CGLDVertex& first = *f.First();
        if (!c.arc) {
            EXPECT_EQ(reading(f.GetPath(), 0), text) << c.what;
            continue;
        }
        // A new first vertex with one arc to the old first vertex, over the capital's image,
        // holding the stored result whole (later variants may follow) and predefined; the best
        // path reads it first, then the line's text from the old first vertex on.
        ASSERT_EQ(first.ArcCount(), 1);
        EXPECT_EQ(first.Arc(0).Target, first.Next());
        EXPECT_EQ(&head, &first.Arc(0));
        EXPECT_TRUE(head.HasState(CImageRecognizer::RS_Continuation));
        ASSERT_GE(head.GetResult().Count(), 2);
        EXPECT_EQ(head.GetResult()[0].grapheme, GetGraphemeByName("W"));
        EXPECT_EQ(head.GetResult()[0].weight, 61);
        EXPECT_EQ(head.GetResult()[0].flags, 0x123u);
        EXPECT_EQ(head.GetResult()[1].grapheme, GetGraphemeByName("V"));
        EXPECT_EQ(head.GetImage().GetRect(), cap.rect);
        EXPECT_EQ(f.GetPath()[1]->Source, first.Next());
        EXPECT_EQ(reading(f.GetPath(), 1), text);
    }
    DropCapitals::SetPageList({});
}

TEST(RasterLineFragment, TrainingLinesAreSplitByTheTeachSplitter)
{
    fragtest::SRenderedLine s = RenderWholeLine("ab");
    fragtest::CSession session(CContextGraphemeSet{});
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(s.line.Get());
    CRasterLineFragment f(piece, nullptr, LineFrag::FM_Training, nullptr);
    EXPECT_EQ(f.GetSplitterKind(), ESplitterKind::Teach);
    // Training is not waiting for answers here: the line is read without a question.
    f.Recognize();
    ASSERT_FALSE(f.IsEmpty());
    EXPECT_NE(dynamic_cast<CTeachImageSplitter*>(f.First()), nullptr);
}

}  // namespace
