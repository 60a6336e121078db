// Line fragments over rendered and drawn lines: the best paths and space marks of a rendered
// line read by the oracle, the scratch-memory pool, vertex cells and the empty cases.
#include "lumen/LineFrag/LineFragment.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/FragmentHypothesis.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragmentRender_test.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/LineFrag/VertexCell.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/TypesetLine.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/StackManager.h"

namespace {

using namespace LumenRender;

using fragtest::RenderLine;
using fragtest::SRenderedLine;

using wordtest::PieceOf;

CContextGraphemeSet AlphabetOf(const std::vector<oracle::SGlyph>& glyphs)
{
    CContextGraphemeSet set;
    for (const oracle::SGlyph& g : glyphs) set.Add(g.grapheme);
    return set;
}

TEST(LineFragment, RenderedLineReadsAsTheTruthWithItsSpaces)
{
    const std::string text = "a bb ccc d";
    SRenderedLine s = RenderLine(text);
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    ASSERT_EQ(glyphs.size(), 7u);
    fragtest::CSession session(AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();

    // What the fragments read: each character, and whether a space follows it.
    auto read = [&](CTypesetLine& line) {
        std::string out;
        CLeftContext lc;
        const int segments = int(line.GetSegments().size());
        EXPECT_GE(segments, 1);
        for (int k = 0; k < segments; ++k) {
            const CQueuedPiece piece = PieceOf(line, k);
            Mrw::CPtr<CLineFragment> f = LineFrag::CreateFragment(line, &lc, piece, 0, nullptr);
            EXPECT_NE(dynamic_cast<CRasterLineFragment*>(f.Get()), nullptr);
            f->Recognize();
            EXPECT_FALSE(f->IsEmptyAfterRecognize());
            const std::vector<CImageRecognizer*>& path = f->GetPath();
            for (size_t i = 0; i < path.size(); ++i) {
                const CShortRecResult& r = path[i]->GetResult();
                if (r.IsEmpty()) {
                    out += '?';
                    continue;
                }
                EXPECT_EQ(r[0].weight, 55);
                out += GetGraphemeText(r[0].grapheme).ToUtf8();
                if (i + 1 < path.size()) {
                    const uint8_t marks = path[i]->GetTarget()->GetFlags();
                    if (marks & (CImageSplitter::SF_SpaceCandidate | CImageSplitter::SF_SureSpace)) out += ' ';
                }
            }
            if (k + 1 < segments) out += ' ';
            // The fragment hands its line head on through the left context's copy.
            EXPECT_EQ(f->GetHead().lineId, 1);
        }
        return out;
    };
    // The truth in the same form: the graphemes' texts and the spaces.
    std::string truth;
    for (const SClusterTruth& c : s.truth.clusters) truth += c.ink.IsRectEmpty() ? std::string(" ") : GetGraphemeText(c.grapheme).ToUtf8();
    EXPECT_EQ(truth.size(), text.size());
    // Fragments of the line's segments, parted at its word spaces.
    EXPECT_EQ(read(*s.line), truth);
    // One fragment over the whole line: its space marks must find the spaces.
    fragtest::JoinSegments(*s.line);
    EXPECT_EQ(read(*s.line), truth);
}

TEST(LineFragment, FifthStackManagerGivenBackIsDestroyed)
{
    LineFrag::DestroyFragmentStackManagers();
    std::vector<Mrw::CStackManager*> taken;
    for (int i = 0; i < 5; ++i) taken.push_back(LineFrag::TakeFragmentStackManager());
    EXPECT_EQ(LineFrag::PooledFragmentStackManagers(), 0);
    for (Mrw::CStackManager* m : taken) {
        m->Allocate(100);
        LineFrag::GiveBackFragmentStackManager(m);
    }
    EXPECT_EQ(LineFrag::PooledFragmentStackManagers(), 4);
    // Taken again from the fourth slot down: the four first given back, emptied.
    for (int i = 3; i >= 0; --i) {
        Mrw::CStackManager* m = LineFrag::TakeFragmentStackManager();
        EXPECT_EQ(m, taken[size_t(i)]);
        EXPECT_EQ(m->AllocatedSize(), 0u);
        taken[size_t(i)] = m;
    }
    EXPECT_EQ(LineFrag::PooledFragmentStackManagers(), 0);
    for (int i = 0; i < 4; ++i) LineFrag::GiveBackFragmentStackManager(taken[size_t(i)]);
    LineFrag::DestroyFragmentStackManagers();
    EXPECT_EQ(LineFrag::PooledFragmentStackManagers(), 0);
}

TEST(LineFragment, EmptyCasesAndVertexCells)
{
    SRenderedLine s = RenderLine("ab");
    fragtest::CSession session(CContextGraphemeSet{});
    CLeftContext lc;
    lc.Head().lineId = 99;
    lc.Head().kept = 12;
    const CQueuedPiece piece = PieceOf(*s.line, 0);
    CRasterLineFragment f(piece, &lc, 0, nullptr);
    // A fragment of another line than the context's starts the line head afresh.
    EXPECT_EQ(f.GetHead().lineId, 1);
    EXPECT_EQ(f.GetHead().fragmentCount, 1);
    EXPECT_EQ(f.GetHead().position, -1);
    EXPECT_EQ(f.GetHead().kept, 12);
    EXPECT_GT(f.GetInkHeight(), 0);
    // No recognition language: the common width rule, 3/4 of the letter height at most.
    const int h = s.line->GetLetterHeight();
    EXPECT_EQ(f.GetMaxCharWidth(), (6 * h + 4) / 8);
    bool hyphen = true, dash = true;
    EXPECT_FALSE(f.HasLineEndHyphen(hyphen, dash));  // no graph yet
    EXPECT_FALSE(hyphen || dash);
    EXPECT_EQ(f.FindBreakPosition(0), -1);
    f.AddBreakPosition(30);
    EXPECT_EQ(f.FindBreakPosition(0), 30);
    EXPECT_EQ(f.FindBreakPosition(30), -1);

    // Without an alphabet nothing qualifies, but the path still crosses the fragment.
    f.Recognize();
    ASSERT_FALSE(f.IsEmpty());
    EXPECT_FALSE(f.GetPath().empty());
    EXPECT_NE(f.GetSerialNumber(), CLineFragment::SerialCounter());

    auto& first = static_cast<CImageSplitter&>(*f.First());
    EXPECT_THROW(GetVertexCell(first), Mrw::CInternalError);  // no table entry yet
    f.Cells().resize(size_t(f.VertexCount()));
    f.Cells()[0].left = 7;
    EXPECT_EQ(GetVertexCell(first).left, 7);
    // A vertex that no fragment owns.
    CPlainRasterSplitter alone(f.GetEndCut(), 0, f);
    EXPECT_THROW(GetVertexCell(alone), Mrw::CInternalError);

    // A continued piece on a line with one base line: the line-head reset refuses it, and the
    // scratch manager goes back to the pool.
    ASSERT_EQ(s.line->GetFirstBaseLine(), s.line->GetSecondBaseLine());
    CQueuedPiece continued = piece;
    continued.flags = 0x40;
    const int pooled = LineFrag::PooledFragmentStackManagers();
    EXPECT_THROW(CRasterLineFragment(continued, &lc, 0, nullptr), Mrw::CInternalError);
    EXPECT_EQ(LineFrag::PooledFragmentStackManagers(), std::max(1, pooled));

    // A mark limit asks for gothic text.
    EXPECT_THROW(f.SetSpaceThresholds(10, 5, 3), Mrw::CInternalError);
    EXPECT_NO_THROW(f.SetSpaceThresholds(10, 5, 0));
    EXPECT_EQ(f.GetSpaceThreshold(), 5);
}

// The first language whose alphabet reads as the graphics type.
int16_t LanguageOfType(Lumen::TGraphicsType type)
{
    for (int id = 1; id < 1024; ++id)
        if (Lumen::GetLanguageGraphicsType(int16_t(id)) == type) return int16_t(id);
    return 0;
}

TEST(LineFragment, WidthLimitsFollowTheScript)
{
    SRenderedLine s = RenderLine("ab");
    const int h = s.line->GetLetterHeight();
    const int16_t latin = LanguageOfType(Lumen::GT_Latin), cyrillic = LanguageOfType(Lumen::GT_Cyrillic);
    ASSERT_NE(latin, 0);
    ASSERT_NE(cyrillic, 0);
    CContextGraphemeSet plain, narrow;
    plain.Add(GetGraphemeByName("a"));
    narrow = plain;
    narrow.Add(GetGraphemeByName("l"));
    struct Case {
        int16_t language;
        const CContextGraphemeSet* alphabet;
        int a, b, d;
    } cases[] = {
        {0, &plain, 3, 4, 8},         // no language
        {latin, &plain, 2, 3, 8},     // kind 0
        {cyrillic, &plain, 4, 5, 4},  // kind 1 without narrow letters
        {cyrillic, &narrow, 3, 4, 8}, // kind 1 with them
    };
    for (const Case& c : cases) {
        fragtest::CSession session(*c.alphabet, 0, uint16_t(c.language));
        CRasterLineFragment f(PieceOf(*s.line, 0), nullptr, 0, nullptr);
        EXPECT_EQ(f.GetMaxCharWidth(), LineFrag::RoundedRatio(int64_t{h} * c.a, c.b)) << c.language;
        EXPECT_EQ(f.GetMinimalCharWidth(), std::max(s.line->GetMinimalCutWidth(), LineFrag::RoundedRatio(h, c.d)));
    }
}

TEST(LineFragment, ConnectToNextAndBack)
{
    SRenderedLine s = RenderLine("a bb ccc d");
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    fragtest::CSession session(AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    ASSERT_GE(s.line->GetSegments().size(), 2u);
    const CQueuedPiece second = PieceOf(*s.line, 1), first = PieceOf(*s.line, 0);
    CRasterLineFragment next(second, nullptr, 0, nullptr);
    CRasterLineFragment f(first, nullptr, 0, nullptr);
    EXPECT_THROW(f.ConnectToNext(next), Mrw::CInternalError);  // nothing recognized yet
    f.Recognize();
    next.Recognize();
    ASSERT_EQ(f.GetPath().size(), 1u);
    const int a = f.GetPath()[0]->GetResult()[0].grapheme;

    f.ConnectToNext(next);
    CGLDVertex* end = f.Last();
    EXPECT_FALSE(end->IsFinal());
    ASSERT_EQ(end->ArcCount(), 1);
    const CImageRecognizer& link = static_cast<CImageRecognizer&>(end->Arc(0));
    EXPECT_EQ(link.GetResult()[0].grapheme, GetGraphemeByName("NewLine"));
    EXPECT_EQ(link.GetResult()[0].weight, 55);
    EXPECT_EQ(link.Target, next.First());
    // The path still reads the fragment, now ending at the open vertex.
    ASSERT_EQ(f.GetPath().size(), 1u);
    EXPECT_EQ(f.GetPath()[0]->GetResult()[0].grapheme, a);
    EXPECT_EQ(f.GetPath()[0]->Target, end);

    f.RemoveNewLineArcs();
    EXPECT_EQ(end->ArcCount(), 0);
}

TEST(LineFragment, LineEndHyphen)
{
    // A hyphen is wider than the splitters let one character be, so the oracle reads the last
    // letter of "ab l" as the hyphen; one fragment holds the whole line.
    SRenderedLine s = RenderLine("ab l");
    std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    ASSERT_EQ(glyphs.size(), 3u);
    glyphs[2].grapheme = GetGraphemeByName("-");
    fragtest::CSession session(AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    fragtest::JoinSegments(*s.line);
    CRasterLineFragment f(PieceOf(*s.line, 0), nullptr, 0, nullptr);
    f.Recognize();
    bool hyphen = false, dash = false;
    EXPECT_TRUE(f.HasLineEndHyphen(hyphen, dash));
    EXPECT_TRUE(hyphen);
    EXPECT_FALSE(dash);

    // A line that ends in a letter has none.
    SRenderedLine plain = RenderLine("ab");
    oracle::COracle letters(oracle::GlyphsOf(plain.truth));
    CRasterLineFragment g(PieceOf(*plain.line, 0), nullptr, 0, nullptr);
    g.Recognize();
    EXPECT_FALSE(g.HasLineEndHyphen(hyphen, dash));
    EXPECT_FALSE(hyphen || dash);

    // Language settings that ask for the strict scan, the narrow aspect pair and a text read
    // right to left: the strict scan looks only at a piece whose flags carry bits 2 and 3.
    struct SSettings : LineFrag::CWordContextStandIn {
        bool UsesNarrowAspect() const override { return true; }
        bool QueryLanguage(int bit) const override { return bit == 1; }
        uint32_t LanguageFlags() const override { return 0x08; }
    } settings;
    LineFrag::IWordContext* previous = LineFrag::SetWordContext(&settings);
    CRasterLineFragment strict(PieceOf(*s.line, 0), nullptr, 0, nullptr);
    strict.Recognize();
    EXPECT_FALSE(strict.HasLineEndHyphen(hyphen, dash));
    EXPECT_FALSE(hyphen || dash);
    int32_t n = 0, d = 0;
    strict.GetAspectLimit(1, n, d);
    EXPECT_EQ(std::make_pair(n, d), std::make_pair(7, 4));
    strict.GetAspectLimit(0, n, d);
    EXPECT_EQ(std::make_pair(n, d), std::make_pair(23, 10));
    struct SHypothesis : CFragmentHypothesis {
        using CFragmentHypothesis::CFragmentHypothesis;
        bool HasMarkedWord() const override { return false; }
        void MarkWords() override {}
    };
    const CQueuedPiece piece = PieceOf(*s.line, 0);
    const CLeftContext context;
    EXPECT_EQ(SHypothesis(context, &piece, 1).readingDirection, 1);
    LineFrag::SetWordContext(previous);
    EXPECT_EQ(SHypothesis(context, &piece, 1).readingDirection, 0);
    f.GetAspectLimit(1, n, d);
    EXPECT_EQ(std::make_pair(n, d), std::make_pair(23, 10));
}

}  // namespace
