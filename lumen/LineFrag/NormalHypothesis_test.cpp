// The normal hypothesis over rendered lines read by the oracle: the chosen chain of words against
// the rendered words, a hyphenated word joined across a line end, the pieces drawn in, the gap
// limit, the statistics of an empty reading, and what the chosen words hand to the cache and the
// speller.
#include "lumen/LineFrag/NormalHypothesis.h"

#include <gtest/gtest.h>

#include <map>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/LineFragmentRender_test.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/LineFrag/WordSplitter.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

using fragtest::SRenderedLine;
using namespace wordtest;

// A rendered word: its text and the union of its clusters' ink boxes, in line coordinates.
struct SWord {
    std::string text;
    Mrw::CRect box;
    const CLine* line = nullptr;
};

bool SameBox(const Mrw::CRect& a, const Mrw::CRect& b)
{
    return std::abs(a.left - b.left) <= 1 && std::abs(a.right - b.right) <= 1 && std::abs(a.top - b.top) <= 1 &&
           std::abs(a.bottom - b.bottom) <= 1;
}

// The truth's words of the line, each on the line.
std::vector<SWord> TruthWordsOn(const SRenderedLine& s)
{
    std::vector<SWord> words;
    for (const fragtest::STruthWord& w : fragtest::TruthWords(s)) words.push_back({w.text, w.box, s.line.Get()});
    return words;
}

// The first letter of character i of a reading (a ligature's letters are one character).
int LetterOfCharacter(const LineFrag::CContextVariant& v, int i)
{
    int letter = 0;
    while (i-- > 0) letter = v.ArcGroupEnd(letter);
    return letter;
}

// A chosen word, one part for each line its characters lie on.
std::vector<SWord> PartsOf(const CContextFragment& w)
{
    std::vector<SWord> parts;
    const LineFrag::CContextVariant* v = w.BestVariant();
    if (v == nullptr) return parts;
    for (int i = 0; i < w.CharacterCount(); ++i) {
        const ILeftContextFragment::SCharacter& c = w.Character(i);
        const CLine* line = &v->Letters[LetterOfCharacter(*v, i)].Arc->GetLine();
        if (parts.empty() || parts.back().line != line) parts.push_back({"", c.box, line});
        parts.back().text += GetGraphemeText(c.grapheme).ToUtf8();
        parts.back().box.UnionRect(parts.back().box, c.box);
    }
    return parts;
}

// The chosen words of one line each.
std::vector<SWord> ChosenWords(const CNormalHypothesis& h)
{
    std::vector<SWord> words;
    for (const CContextFragment* w : h.ChosenWords()) {
        std::vector<SWord> parts = PartsOf(*w);
        EXPECT_EQ(parts.size(), 1u);
        if (!parts.empty()) words.push_back(parts.front());
    }
    return words;
}

std::string Texts(const std::vector<SWord>& words)
{
    std::string s;
    for (const SWord& w : words) s += (s.empty() ? "" : "|") + w.text;
    return s;
}

void ExpectSameWords(const std::vector<SWord>& read, const std::vector<SWord>& truth)
{
    EXPECT_EQ(Texts(read), Texts(truth));
    ASSERT_EQ(read.size(), truth.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(SameBox(read[i].box, truth[i].box)) << truth[i].text;
}

// A paragraph, its glyphs tied to their lines, and a session reading them.
struct SParagraph {
    std::vector<SRenderedLine> lines;
    std::vector<oracle::SGlyph> glyphs;
};

SParagraph Prepare(const LumenRender::SRenderResult& out)
{
    SParagraph p;
    const std::vector<LumenRender::SLineTruth>& truth = out.truth.blocks.at(0).lines;
    for (size_t i = 0; i < truth.size(); ++i) p.lines.push_back(fragtest::PrepareLine(out, truth[i], int(i) + 1));
    for (const SRenderedLine& s : p.lines)
        for (const oracle::SGlyph& g : GlyphsOf(s)) p.glyphs.push_back(g);
    return p;
}

// "mud and lamp recog- nition on a lamp" on a page just wide enough that the first line ends at
// "recog-". The glyphs are narrowed (200 by 300 dpi) so that the hyphen passes the splitters'
// width limit and the letters part. The renderer wraps only at spaces.
SParagraph HyphenatedParagraph()
{
    LumenRender::SRenderRequest r = fragtest::TextRequest("mud and lamp recog- nition on a lamp");
    LumenRender::ApplyTextType("Normal", r, 5);
    r.font.sizePt = 12;
    r.font.xDpi = 200;
    r.font.yDpi = 300;
    r.layout = LumenRender::ELayout::page;
    r.page.height = 400;
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    for (r.page.width = 300; r.page.width < 1000; r.page.width += 4) {
        renderer.Render(r, out);
        std::u16string first;
        for (const LumenRender::SClusterTruth& c : out.truth.blocks.at(0).lines.at(0).clusters) first += c.text;
        if (first.size() >= 6 && first.substr(first.size() - 6) == u"recog-") break;
    }
    return Prepare(out);
}

// text at 12 pt in the letters of a monospaced face, which the splitters part cleanly, on a
// page 500 pixels wide and height high.
SParagraph TypewriterParagraph(const char* text, int height)
{
    LumenRender::SRenderRequest r = fragtest::TextRequest(text);
    LumenRender::ApplyTextType("Typewriter", r, 0);
    r.font.sizePt = 12;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 500;
    r.page.height = height;
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    renderer.Render(r, out);
    return Prepare(out);
}

TEST(NormalHypothesis, RenderedParagraphReadsAsItsWords)
{
    const SParagraph p = TypewriterParagraph("a mud ink hills in mud much ink is on a hill in mud a hill is on ink", 600);
    ASSERT_GE(p.lines.size(), 4u);
    fragtest::CSession session(AlphabetOf(p.glyphs));
    oracle::COracle answers(p.glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();

    // Each segment of each line is one piece read by one hypothesis, and the left context goes
    // on from hypothesis to hypothesis.
    CLeftContext context;
    for (const SRenderedLine& s : p.lines) {
        std::vector<SWord> read;
        for (size_t k = 0; k < s.line->GetSegments().size(); ++k) {
            const CQueuedPiece piece = PieceOf(*s.line, int(k));
            CNormalHypothesis h(context, &piece, 1, 0, nullptr);
            h.Recognize();
            EXPECT_EQ(h.coveredPieces, 1);
            for (const SWord& w : ChosenWords(h)) read.push_back(w);
            context = h.outputContext;
        }
        ExpectSameWords(read, TruthWordsOn(s));
    }
    // The context kept the last words read.
    EXPECT_EQ(context.LastWords().size(), 5u);
}

TEST(NormalHypothesis, HyphenatedWordJoinsNextLine)
{
    SParagraph p = HyphenatedParagraph();
    ASSERT_GE(p.lines.size(), 2u);
    const std::vector<SWord> first = TruthWordsOn(p.lines[0]), second = TruthWordsOn(p.lines[1]);
    ASSERT_EQ(first.back().text, "reCOg-");
    ASSERT_EQ(second.front().text, "nitiOn");
    fragtest::CSession session(AlphabetOf(p.glyphs));
    oracle::COracle answers(p.glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    CHyphenatingContext hyphenating;
    CInstalledContext installed(hyphenating);

    std::vector<CQueuedPiece> pieces;
    for (int i = 0; i < 2; ++i) {
        fragtest::JoinSegments(*p.lines[size_t(i)].line);
        pieces.push_back(PieceOf(*p.lines[size_t(i)].line, 0));
    }
    CNormalHypothesis h(CLeftContext(), pieces.data(), 2, 0, nullptr);
    h.Recognize();
    // The first line ends in a hyphen, so the second was drawn in and joined with "NewLine".
    ASSERT_EQ(h.FragmentCount(), 2);
    EXPECT_EQ(h.coveredPieces, 2);
    bool hyphen = false, dash = false;
    EXPECT_TRUE(h.Fragment(0).HasLineEndHyphen(hyphen, dash));
    EXPECT_TRUE(hyphen && !dash);
    const CGLDVertex* end = h.Fragment(0).Last();
    ASSERT_EQ(end->ArcCount(), 1);
    EXPECT_EQ(static_cast<const CImageRecognizer&>(end->Arc(0)).GetResult()[0].grapheme, GetGraphemeByName("NewLine"));
    EXPECT_EQ(end->Arc(0).Target, h.Fragment(1).First());

    // One chosen word holds "recog-" and "nition"; the others are the lines' own words.
    std::vector<SWord> before, after;
    int joined = 0;
    for (const CContextFragment* w : h.ChosenWords()) {
        const std::vector<SWord> parts = PartsOf(*w);
        ASSERT_FALSE(parts.empty());
        if (parts.size() == 2) {
            ++joined;
            EXPECT_TRUE(SameBox(parts[0].box, first.back().box));
            EXPECT_EQ(parts[0].text.back(), '-');
            EXPECT_EQ(parts[1].text, second.front().text);
            EXPECT_TRUE(SameBox(parts[1].box, second.front().box));
            continue;
        }
        (joined == 0 ? before : after).push_back(parts.front());
    }
    EXPECT_EQ(joined, 1);
    ExpectSameWords(before, std::vector<SWord>(first.begin(), first.end() - 1));
    ExpectSameWords(after, std::vector<SWord>(second.begin() + 1, second.end()));
}

// A run of pieces that all end in a hyphen: the hypothesis draws pieces in until it holds 100
// cuts, and no further one.
TEST(NormalHypothesis, HundredCutsDrawNoFurtherPiece)
{
    SParagraph p = HyphenatedParagraph();
    fragtest::CSession session(AlphabetOf(p.glyphs));
    oracle::COracle answers(p.glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    CHyphenatingContext hyphenating;
    CInstalledContext installed(hyphenating);
    fragtest::JoinSegments(*p.lines[0].line);
    const std::vector<CQueuedPiece> pieces(40, PieceOf(*p.lines[0].line, 0));
    CNormalHypothesis h(CLeftContext(), pieces.data(), int(pieces.size()), 0, nullptr);
    h.Recognize();
    ASSERT_GT(h.FragmentCount(), 1);
    EXPECT_LT(h.FragmentCount(), int(pieces.size()));
    int last = 0;
    for (int i = 0; i < h.CutCount(); ++i) last += &h.CutFragment(i) == &h.Fragment(h.FragmentCount() - 1);
    EXPECT_GE(h.CutCount(), 100);
    EXPECT_LT(h.CutCount() - last, 100);
}

// Without words the statistics are the empty reading's: mean class 2, mean weight and score 0.
TEST(NormalHypothesis, NoCharactersGiveClassTwoAndScoreZero)
{
    SRenderedLine s = fragtest::RenderLine("ab");
    fragtest::CSession session(CContextGraphemeSet{});
    const CQueuedPiece piece = PieceOf(*s.line, 0);
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.Evaluate();
    EXPECT_EQ(h.stats.meanQualityClass, 2);
    EXPECT_EQ(h.stats.score, 0);
    EXPECT_EQ(h.stats.meanCharacterWeight, 0);
    EXPECT_EQ(h.stats.minimumCharacterWeight, 55);
    EXPECT_EQ(h.stats.characterCount, 0);
    EXPECT_EQ(h.stateBytes[0] & 0xC0, 0xC0);
}

// The super-thin mark stays only while the characters read thin; pieces that are all known
// clear it.
TEST(NormalHypothesis, AllPiecesKnownClearsTheThinBit)
{
    SRenderedLine s = fragtest::RenderLine("a bb");
    const std::vector<oracle::SGlyph> glyphs = GlyphsOf(s);
    fragtest::CSession session(AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    fragtest::JoinSegments(*s.line);
    const CQueuedPiece piece = PieceOf(*s.line, 0);
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.Recognize();
    ASSERT_FALSE(h.ChosenWords().empty());
    for (CImageRecognizer* arc : h.Fragment(0).GetPath()) arc->GetResult()[0].flags |= 1u << 4;
    h.inputContext.flags &= ~0x2;
    h.stateBytes[0] |= 0x08;
    h.CheckSuperThin();
    EXPECT_NE(h.stateBytes[0] & 0x08, 0);

    SLineSegment known = s.line->GetSegments().front();
    known.flags |= 0x4;
    s.line->SetSegmentsForTest({known});
    h.CheckSuperThin();
    EXPECT_EQ(h.stateBytes[0] & 0x08, 0);
}

// The gap limit of a run of cuts. Letter gaps 1 to 3, narrow spaces 9 and 10, wide ones 14 and
// 15: the split falls between the two kinds of space. A sure space wider than every candidate
// and the negative width of a crooked gap lie outside the histogram and change nothing.
TEST(NormalHypothesis, EstimateSpacesLeavesOutWidthsBeyondItsHistogram)
{
    using LineFrag::SGapCut;
    std::vector<SGapCut> cuts(1);
    for (int w : {1, 2, 3, 2, 1, 3, 2, 2, 3, 1}) cuts.push_back({w, false, false, false, 1, true});
    for (int w : {9, 10, 9, 14, 15, 14}) cuts.push_back({w, true, false, false, 1, true});
    cuts.push_back({0, false, false, true, 1, false});
    const int limit = LineFrag::EstimateGapLimit(cuts);
    EXPECT_GE(limit, 10);
    EXPECT_LT(limit, 14);

    std::vector<SGapCut> more = cuts;
    more.insert(more.begin() + 3, {40, true, true, false, 1, true});
    more.insert(more.begin() + 5, {-3, false, false, false, 0, true});
    EXPECT_EQ(LineFrag::EstimateGapLimit(more), limit);

    // Spaces that spread wider than their distance to the widest other gap give no limit, nor
    // do fewer than ten gaps.
    std::vector<SGapCut> spread = cuts;
    spread.push_back({10, false, false, false, 1, true});
    EXPECT_EQ(LineFrag::EstimateGapLimit(spread), 0);
    EXPECT_EQ(LineFrag::EstimateGapLimit(std::vector<SGapCut>(cuts.begin(), cuts.begin() + 5)), 0);

    // A crooked space candidate has a negative width: the smallest space counts as 0, where the
    // histogram and its statistics begin (letter gaps of strength 2 leave no widest other gap,
    // so the split is searched), and the split, searched from the first bin, parts the letter
    // gaps from the spaces.
    std::vector<SGapCut> crooked(1);
    for (int w : {1, 2, 3, 2, 1, 3, 2, 2, 3, 1}) crooked.push_back({w, false, false, false, 2, true});
    for (int w : {9, 10, 9, 14, 15, 14, -4}) crooked.push_back({w, true, false, false, 1, true});
    const int crookedLimit = LineFrag::EstimateGapLimit(crooked);
    EXPECT_GE(crookedLimit, 3);
    EXPECT_LT(crookedLimit, 9);
}

// Readings that context analysis refuses every word.
class CNoReadingsContext : public LineFrag::CWordContextStandIn {
public:
    void GenerateWordVariants(const CContextFragment&, const std::vector<LineFrag::SPathItem>&,
                              std::vector<LineFrag::CContextVariant>&) override
    {
    }
};

// "recog- nition" with "recog-" replaced by a fleck a tenth of the letter height square, one
// and a half letter heights before "nition": a piece of its own, and ink that the graph bounds
// drop as noise, so no splitter gets an image to make an arc of.
SRenderedLine FleckBeforeAWord()
{
    using namespace LumenRender;
    const SRenderedLine text = fragtest::RenderLine("recog- nition");
    const std::vector<SLineSegment>& segments = text.line->GetSegments();
    EXPECT_EQ(segments.size(), 2u);
    const SLineTruth& t = text.truth;
    const int split = segments.back().left, base = t.baseline - t.bandTop;
    const int h = text.line->GetLetterHeight(), size = h / 10, left = split - 3 * h / 2;
    SBitImage band;
    band.width = text.out.bits.width;
    band.height = t.bandBottom - t.bandTop;
    band.bits.assign(size_t(band.width) * size_t(band.height), 0);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x) {
            const bool fleck = x >= left && x < left + size && y >= base - h / 3 && y < base - h / 3 + size;
            const bool ink = x >= split && text.out.bits.bits[size_t(y + t.bandTop) * size_t(band.width) + size_t(x)] != 0;
            band.bits[size_t(y) * size_t(band.width) + size_t(x)] = fleck || ink ? 1 : 0;
        }
    SRenderedLine s;
    s.truth = t;
    s.truth.clusters.clear();
    for (const SClusterTruth& c : t.clusters)
        if (c.ink.left >= split) s.truth.clusters.push_back(c);
    s.line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(ToRLEImage(band), text.line->GetRequest(), nullptr));
    EXPECT_TRUE(s.line->Prepare());
    return s;
}

// A piece whose graph has nothing to read stops the run and leaves an empty reading, and the
// hypothesis does not fail. The context hyphenates, and the piece after the fleck reads on its
// own.
TEST(NormalHypothesis, EmptyGraphStopsTheRun)
{
    SRenderedLine s = FleckBeforeAWord();
    ASSERT_EQ(s.line->GetSegments().size(), 2u);
    const std::vector<oracle::SGlyph> glyphs = GlyphsOf(s);
    ASSERT_EQ(glyphs.size(), 6u);
    fragtest::CSession session(AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    CHyphenatingContext hyphenating;
    CInstalledContext installed(hyphenating);
    const CQueuedPiece pieces[2] = {PieceOf(*s.line, 0), PieceOf(*s.line, 1)};
    {
        CNormalHypothesis word(CLeftContext(), &pieces[1], 1, 0, nullptr);
        word.Recognize();
        ASSERT_EQ(word.ChosenWords().size(), 1u);
    }
    CNormalHypothesis h(CLeftContext(), pieces, 2, 0, nullptr);
    ASSERT_NO_THROW(h.Recognize());
    // Nothing to read: the piece's graph holds no arc (at most the one final vertex its cuts
    // merge into), the second piece is not drawn in, and the reading is empty.
    int arcs = 0;
    for (CGLDVertex* v = h.Fragment(0).First(); v != nullptr; v = v->Next()) arcs += v->ArcCount();
    EXPECT_EQ(arcs, 0);
    EXPECT_LE(h.CutCount(), 1);
    EXPECT_EQ(h.FragmentCount(), 1);
    EXPECT_EQ(h.coveredPieces, 1);
    EXPECT_TRUE(h.ChosenWords().empty());
    EXPECT_EQ(h.stats.characterCount, 0);
    EXPECT_EQ(h.stats.meanQualityClass, 2);
    EXPECT_EQ(h.stats.score, 0);
}

// Words that get no reading leave one word from the first cut to the end.
TEST(NormalHypothesis, WordsWithoutReadings)
{
    CReadLine r("recog- nition", false);
    ASSERT_EQ(r.line.line->GetSegments().size(), 2u);
    const CQueuedPiece pieces[2] = {r.Piece(0), r.Piece(1)};
    CNoReadingsContext none;
    CInstalledContext installed(none);
    CNormalHypothesis h(CLeftContext(), &pieces[1], 1, 0, nullptr);
    h.Recognize();
    ASSERT_GT(h.CutCount(), 2);
    ASSERT_EQ(h.ChosenWords().size(), 1u);
    const CContextFragment& w = *h.ChosenWords()[0];
    EXPECT_EQ(w.StartCut(), 0);
    EXPECT_EQ(w.EndCut(), h.CutCount() - 1);
    EXPECT_EQ(w.BestVariant(), nullptr);
    EXPECT_EQ(h.stats.characterCount, 0);
    EXPECT_EQ(h.stats.meanQualityClass, 2);
}

}  // namespace

namespace {

// Readings under language models (by their text: a dictionary word, an excluded dictionary
// word, a punctuation string, else an ordinary word), and the readings handed to the speller.
class CSpellingContext : public LineFrag::CWordContextStandIn {
public:
    void GenerateWordVariants(const CContextFragment& word, const std::vector<LineFrag::SPathItem>& path,
                              std::vector<LineFrag::CContextVariant>& variants) override
    {
        CWordContextStandIn::GenerateWordVariants(word, path, variants);
        for (LineFrag::CContextVariant& v : variants) {
            // Narrowed to their first characters, as the models would.
            for (int i = 0; i < v.Length; ++i) {
                const char16_t one[] = {v.Letters[i].Text[0], 0};
                v.SetLetterText(i, one);
            }
            const std::string text = TextOf(v);
            v.Model = text == "gh" ? &punctuation : &words;
            if (text == "mn") v.Flags |= LineFrag::CContextVariant::CV_Spelled;
            if (text == "ef") v.Flags |= LineFrag::CContextVariant::CV_Spelled | LineFrag::CContextVariant::CV_Excluded;
            if (text == "ij") {
                // Its first letter still offers two characters.
                char16_t two[] = u"ij";
                v.Letters[0].Text = two;
                v = LineFrag::CContextVariant(v);
            }
        }
    }
    void AddWordToSpellerCache(const LineFrag::CContextVariant& reading) override { handed.push_back(TextOf(reading)); }
    static std::string TextOf(const LineFrag::CContextVariant& v)
    {
        std::string s;
        for (int i = 0; i < v.Length; ++i) s += Mrw::CUnicodeString(v.Letters[i].Text, 1).ToUtf8();
        return s;
    }

    LineFrag::CModel words{LineFrag::EModelKind::Word};
    LineFrag::CModel punctuation{LineFrag::EModelKind::PunctString};
    std::vector<std::string> handed;
};

TEST(NormalHypothesis, GoodWordsGoToTheSpellerCache)
{
    const SParagraph p = TypewriterParagraph("ab mn ef gh ij kl", 200);
    ASSERT_GE(p.lines.size(), 1u);
    fragtest::CSession session(AlphabetOf(p.glyphs));
    oracle::COracle answers(p.glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    fragtest::JoinSegments(*p.lines[0].line);
    const CQueuedPiece piece = PieceOf(*p.lines[0].line, 0);
    CSpellingContext spelling;
    CInstalledContext installed(spelling);
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.Recognize();
    std::vector<std::string> expected;
    for (const CContextFragment* w : h.ChosenWords()) {
        ASSERT_NE(w->BestVariant(), nullptr);
        const std::string text = CSpellingContext::TextOf(*w->BestVariant());
        if ((w->wordFlags & CContextFragment::WF_EdgeWord) == 0 && text != "mn" && text != "gh" && text != "ij")
            expected.push_back(text);
    }
    // The first line's words: "mn" is a dictionary word, "gh" a punctuation string and "ij" not
    // spelled one way.
    EXPECT_EQ(expected, (std::vector<std::string>{"ab", "ef"}));
    struct SCase {
        int minimum, mean;
        bool handed;
    };
    for (const SCase& c : {SCase{44, 50, false}, SCase{45, 49, false}, SCase{45, 50, true}}) {
        spelling.handed.clear();
        h.stats.minimumCharacterWeight = c.minimum;
        h.stats.meanCharacterWeight = c.mean;
        h.AddWordsToSpellerCache();
        EXPECT_EQ(spelling.handed, c.handed ? expected : std::vector<std::string>()) << c.minimum << ' ' << c.mean;
    }
}

// The oracle's readings, those of some letters as the cache gives them (their cache weight
// by letter), and the arcs' teaching as it is asked for.
class CCacheReadingOracle : public oracle::COracleRecognizer {
public:
    using COracleRecognizer::COracleRecognizer;
    CGLDArc* Clone() const override { return new CCacheReadingOracle(*this); }
    void Recognize(bool b) override
    {
        COracleRecognizer::Recognize(b);
        FromCache();
    }
    void CompleteRecognition(bool b) override
    {
        COracleRecognizer::CompleteRecognition(b);
        FromCache();
    }
    void Teach(int grapheme, int mode, int) override { Taught().push_back({GetGraphemeText(grapheme).ToUtf8(), mode}); }

    static std::map<std::string, int>& CacheWeights()
    {
        static std::map<std::string, int> weights;
        return weights;
    }
    static std::vector<std::pair<std::string, int>>& Taught()
    {
        static std::vector<std::pair<std::string, int>> taught;
        return taught;
    }
    static CImageRecognizer* Create(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment)
    {
        return new CCacheReadingOracle(image, line, fragment);
    }

private:
    void FromCache()
    {
        if (GetResult().IsEmpty() || (GetResult()[0].flags & RVF_CEstimate) != 0) return;
        auto it = CacheWeights().find(GetGraphemeText(GetResult()[0].grapheme).ToUtf8());
        if (it == CacheWeights().end()) return;
        GetResult()[0].flags |= RVF_CEstimate;
        GetResult()[0].c[0] = int16_t(it->second);
    }
};

// Only the characters the cache alone read are taught again, once each, in the confirming
// mode: a cache reading that other evidence raised above its cache weight is not.
TEST(NormalHypothesis, CacheReadingsConfirmedByTheirWordsAreTaughtAgain)
{
    LumenRender::SRenderRequest r = fragtest::TextRequest("ab mn ef");
    LumenRender::ApplyTextType("Typewriter", r, 0);
    r.font.sizePt = 12;
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    renderer.Render(r, out);
    const SParagraph p = Prepare(out);
    ASSERT_EQ(p.lines.size(), 1u);
    fragtest::CSession session(AlphabetOf(p.glyphs));
    oracle::COracle answers(p.glyphs);
    LineFrag::SetRecognizerFactory(&CCacheReadingOracle::Create);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    // The oracle reads at weight 55: "a" and "m" as the cache alone gives them, "b" with more
    // than the cache's 40.
    CCacheReadingOracle::CacheWeights() = {{"a", 55}, {"m", 60}, {"b", 40}};
    CCacheReadingOracle::Taught().clear();
    fragtest::JoinSegments(*p.lines[0].line);
    const CQueuedPiece piece = PieceOf(*p.lines[0].line, 0);
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.Recognize();
    ASSERT_EQ(Texts(ChosenWords(h)), "ab|mn|ef");
    h.TeachCacheFromWords();
    EXPECT_EQ(CCacheReadingOracle::Taught(), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"m", 1}}));
    CCacheReadingOracle::CacheWeights().clear();
}

}  // namespace
