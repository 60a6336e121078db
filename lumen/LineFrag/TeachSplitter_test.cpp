// The teach splitter over a drawn line whose candidates read from a table, with a question
// hook that answers from a script: when it asks, what it shows first, what an answer leaves in
// the graph and the cache, and what a rollback takes back.
#include "lumen/LineFrag/TeachSplitter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/RasterFrontEndFixture_test.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/LineFrag/UserPatternCacheEntry.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace teachtest {

// The hook's script for one scope: every question is noted, then answered by the script
// (nothing set: training stopped, and the session's training state with it).
struct SQuestion {
    int cut;  // the asking vertex's cut
    std::vector<std::pair<int, int>> candidates;  // image left, right
    int index;
    bool canSkip;
};

struct SHookScript {
    std::vector<SQuestion> asked;
    std::function<void(const LineFrag::TeachCandidates&, int, LineFrag::TeachResult&)> answer;
};

inline SHookScript& Script()
{
    static SHookScript script;
    return script;
}

inline void ScriptedHook(const LineFrag::TeachCandidates& candidates, int index, bool canSkip,
                         LineFrag::TeachResult& result)
{
    SQuestion q{candidates.empty() ? -1 : candidates.front()->GetSource()->GetCutLeftX(), {}, index, canSkip};
    for (const CImageRecognizer* c : candidates) q.candidates.push_back({c->GetImage().GetRect().left, c->GetImage().GetRect().right});
    Script().asked.push_back(q);
    result.outcome = LineFrag::TO_Stop;
    if (Script().answer) Script().answer(candidates, index, result);
    // Stopping ends the training, as the training manager does.
    if (result.outcome == LineFrag::TO_Stop) CRecognizerSession::Current()->SetTrainingState(0);
}

class CScopedHook {
public:
    CScopedHook()
    {
        Script() = SHookScript{};
        LineFrag::SetTeachRequestHook(&ScriptedHook);
    }
    ~CScopedHook()
    {
        LineFrag::SetTeachRequestHook(nullptr);
        Script() = SHookScript{};
    }
    CScopedHook(const CScopedHook&) = delete;
    CScopedHook& operator=(const CScopedHook&) = delete;
};

// A real pattern cache as the session's, recording its changes as a training line does.
struct SCacheLookup : LineFrag::IUserPatternCacheLookup {
    SCacheLookup() : cache(CCache::CreateCache()), entry(cache.Get())
    {
        cache->SetUndoRecording(true);
        LineFrag::SetUserPatternCacheLookup(this);
    }
    ~SCacheLookup() override { LineFrag::SetUserPatternCacheLookup(nullptr); }
    LineFrag::IUserPatternCacheEntry* GetCacheEntry(bool) override { return &entry; }
    Mrw::CPtr<CCache> cache;
    LineFrag::CCacheEntry entry;
};

// The answer naming a candidate as grapheme name.
inline void Answer(const CImageRecognizer& edge, const char* name, LineFrag::TeachResult& result, int outcome = 0)
{
    result.outcome = outcome;
    result.endCut = edge.GetTarget()->GetCut();
    result.fragment = edge.GetImage();
    result.grapheme = GetGraphemeByName(name);
    result.name = Mrw::CUnicodeString::FromUtf8(name);
    result.style = 2;
}

}  // namespace teachtest

namespace {

using namespace teachtest;
using RasterFixture::BestPathArcs;
using RasterFixture::CScopedTable;
using RasterFixture::ReadInOrder;
using RasterFixture::Table;
using SplitterFixture::CutAt;
using SplitterFixture::CScriptFragment;

CRecVariant V(const char* name, int weight, uint32_t flags = 0)
{
    CRecVariant v;
    v.grapheme = GetGraphemeByName(name);
    v.weight = int16_t(weight);
    v.flags = flags;
    return v;
}

void Read(CImageRecognizer& arc, std::initializer_list<CRecVariant> variants)
{
    arc.GetResult().RemoveAll();
    for (const CRecVariant& v : variants) arc.GetResult().Insert(v);
}

CTeachImageSplitter& Vertex(CGLD& graph, int x)
{
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
        if (static_cast<CImageSplitter*>(v)->GetCutLeftX() == x) return dynamic_cast<CTeachImageSplitter&>(*v);
    ADD_FAILURE() << "no vertex at " << x;
    return dynamic_cast<CTeachImageSplitter&>(*graph.First());
}

CImageRecognizer* ArcTo(CGLDVertex& v, int x)
{
    for (int i = 0; i < v.ArcCount(); ++i) {
        auto& arc = static_cast<CImageRecognizer&>(v.Arc(i));
        if (arc.GetTarget()->GetCutLeftX() == x) return &arc;
    }
    return nullptr;
}

std::string Describe(const CGLD& graph)
{
    std::string s;
    for (const auto& [from, to] : RasterFixture::ArcXs(graph)) s += std::to_string(from) + "->" + std::to_string(to) + " ";
    return s;
}

// Three letters [10, 20), [30, 40), [50, 60) with vertices at 0, 20, 40, 60, each letter read
// as a, b, c at weight 50 and the pairs at weight 20, on a training line of a session whose
// training waits for answers (or not).
struct STrainingLine {
    explicit STrainingLine(int trainingState = 2)
        : session(CContextGraphemeSet{}), line(SplitterFixture::ThreeLetters()), fragment(*line, 70)
    {
        session.session.SetTrainingState(trainingState);
        fragment.Mode = LineFrag::FM_Training;
        Table().answers[{10, 20}] = {"a", 50};
        Table().answers[{30, 40}] = {"b", 50};
        Table().answers[{50, 60}] = {"c", 50};
        Table().answers[{10, 40}] = {"m", 20};
        Table().answers[{30, 60}] = {"m", 20};
    }
    void Build() { graph.Start(new CTeachImageSplitter(CutAt(*line, 0), 25, fragment)); }

    CScopedTable table;
    CScopedHook hook;
    SCacheLookup lookup;
    fragtest::CSession session;
    Mrw::CPtr<CTypesetLine> line;
    CScriptFragment fragment;
    CGLD graph;
};

TEST(TeachSplitter, CompositeTableResolvesEveryRow)
{
    const std::vector<LineFrag::SCompositeGrapheme>& table = LineFrag::CompositeGraphemeTable();
    ASSERT_EQ(table.size(), 29u);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LE(table[i - 1].whole, table[i].whole);
    EXPECT_TRUE(LineFrag::IsCompositeStart(GetGraphemeByName("\""), GetGraphemeByName("'")));
    // The three rows of one whole are all found; a second part is not a first.
    for (const char* first : {"\xFC"}) EXPECT_TRUE(LineFrag::IsCompositeStart(GetGraphemeByName("\xFB"), GetGraphemeByName(first)));
    EXPECT_TRUE(LineFrag::IsCompositeStart(GetGraphemeByName("l'"), GetGraphemeByName("l1")));
    EXPECT_FALSE(LineFrag::IsCompositeStart(GetGraphemeByName("d'"), GetGraphemeByName("'")));
}

// Which vertex asks: a sure single candidate asks nothing; any doubt, a taught reading or two
// candidates ask.
TEST(TeachSplitter, OneSureCandidateAsksNothingAnyDoubtAsks)
{
    STrainingLine t(0);
    t.Build();
    CTeachImageSplitter& v = Vertex(t.graph, 0);
    CImageRecognizer* a = ArcTo(v, 20);
    CImageRecognizer* ab = ArcTo(v, 40);
    ASSERT_TRUE(a != nullptr && ab != nullptr) << Describe(t.graph);
    struct Case {
        const char* what;
        std::vector<CRecVariant> variants;
        bool asks;
    } cases[] = {
        {"weight 45 leading by 5", {V("a", 45), V("o", 40)}, false},
        {"alone at 45", {V("a", 45)}, false},
        {"weight 44", {V("a", 44), V("o", 30)}, true},
        {"leading by 4", {V("a", 50), V("o", 46)}, true},
        {"no variants", {}, true},
        {"a taught reading", {V("a", 55, RVF_MarkU55)}, true},
    };
    for (const Case& c : cases) {
        a->GetResult().RemoveAll();
        for (const CRecVariant& r : c.variants) a->GetResult().Insert(r);
        EXPECT_EQ(v.NeedsTeaching({a}), c.asks) << c.what;
    }
    EXPECT_FALSE(v.NeedsTeaching({}));
    Read(*a, {V("a", 55)});
    Read(*ab, {V("m", 55)});
    EXPECT_TRUE(v.NeedsTeaching({a, ab}));
}

// The walk over the earlier answers (the conflict itself is an answer's, below): nothing before
// the first vertex; an earlier vertex that never had its chance is a broken graph.
TEST(TeachSplitter, StyleWalkNeedsEveryEarlierVertexTaught)
{
    STrainingLine t(0);
    t.Build();
    CTeachImageSplitter& first = Vertex(t.graph, 0);
    CTeachImageSplitter& second = Vertex(t.graph, 20);
    // Before the first vertex there is nothing to walk.
    EXPECT_FALSE(first.HasStyleConflictBefore(false));
    // An untaught earlier vertex.
    EXPECT_THROW(second.HasStyleConflictBefore(false), Mrw::CInternalError);
}

// While training waits, a vertex with two candidates asks once; without waiting, none asks.
// A rollback over a vertex makes it ask again.
TEST(TeachSplitter, TwoCandidatesAskOnceUntilARollback)
{
    {
        STrainingLine t(0);
        t.Build();
        EXPECT_TRUE(Script().asked.empty());
    }
    STrainingLine t;
    t.Build();
    // The first question stops the training; nothing more is asked.
    ASSERT_EQ(Script().asked.size(), 1u) << Describe(t.graph);
    EXPECT_EQ(Script().asked[0].cut, 0);
    EXPECT_EQ(Script().asked[0].candidates, (std::vector<std::pair<int, int>>{{10, 20}, {10, 40}}));
    EXPECT_FALSE(Script().asked[0].canSkip);
    CTeachImageSplitter& v = Vertex(t.graph, 0);
    EXPECT_TRUE(v.IsTaught());
    // Answered: each vertex asks once, and sorting again after the build asks nothing.
    t.session.session.SetTrainingState(2);
    Script().answer = [](const LineFrag::TeachCandidates& candidates, int index, LineFrag::TeachResult& result) {
        Answer(*candidates[size_t(index)], "a", result);
    };
    v.SortArcs();
    EXPECT_EQ(Script().asked.size(), 1u);
    const size_t asked = Script().asked.size();
    // A rollback to a later vertex resets the vertex, which asks again when prepared.
    CTeachImageSplitter& later = Vertex(t.graph, 40);
    v.OnRollback(CGLDRollbackException(&later));
    EXPECT_FALSE(v.IsTaught());
    v.EnsurePreparationLevel(3);
    ASSERT_EQ(Script().asked.size(), asked + 1);
    EXPECT_EQ(Script().asked.back().cut, 0);
}

// An answer keeps only its edge, marks the others rejected and stores the answer as a user
// pattern; only that edge is admitted afterwards, and a rollback takes the pattern out again.
TEST(TeachSplitter, AnswerKeepsItsEdgeAndRollbackTakesThePatternOut)
{
    STrainingLine t;
    Script().answer = [](const LineFrag::TeachCandidates& candidates, int, LineFrag::TeachResult& result) {
        // The wider candidate, named as the user sees it.
        const CImageRecognizer* wide = nullptr;
        for (const CImageRecognizer* c : candidates)
            if (c->GetImage().GetRect().right == 40) wide = c;
        if (wide == nullptr) return;
        Answer(*wide, "w", result);
        result.position = 2;
        result.style = 2 | 4;
    };
    const int32_t before = t.lookup.cache->CurrentStep();
    t.Build();
    CTeachImageSplitter& v = Vertex(t.graph, 0);
    ASSERT_TRUE(v.HasSavedCacheState()) << Describe(t.graph);
    EXPECT_EQ(v.GetSavedCacheState(), before);
    CImageRecognizer* answered = ArcTo(v, 40);
    ASSERT_NE(answered, nullptr);
    for (int i = 0; i < v.ArcCount(); ++i) EXPECT_EQ(v.Arc(i).IsDecided(), &v.Arc(i) != answered) << i;
    ASSERT_EQ(answered->GetResult().Count(), 1);
    const CRecVariant& r = answered->GetResult()[0];
    EXPECT_EQ(r.grapheme, GetGraphemeByName("w"));
    EXPECT_EQ(r.weight, 55);
    EXPECT_EQ(r.flags, RVF_MarkU55 | RVF_Plus);
    ASSERT_EQ(t.lookup.cache->PatternCount(), 1);
    const CCachePattern& p = *t.lookup.cache->Patterns().GetHead();
    EXPECT_TRUE(p.stored);
    EXPECT_EQ(p.key.grapheme, GetGraphemeByName("w"));
    EXPECT_EQ(p.key.position, 2);
    EXPECT_EQ(p.key.styleFlags, 6);
    EXPECT_EQ(r.cNumber, p.id);
    // The answered edge passes, another does not; another edge left unmarked beside the
    // answered one is a broken answer.
    EXPECT_TRUE(v.CheckArc(*answered));
    CImageRecognizer* other = ArcTo(v, 20);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(v.CheckArc(*other));
    other->Undecide();
    EXPECT_THROW(v.CheckArc(*answered), Mrw::CInternalError);
    other->Reject();
    // The later vertex saw the answered vertex's italic reading: an upright reading conflicts.
    CTeachImageSplitter& after = Vertex(t.graph, 40);
    EXPECT_TRUE(after.HasStyleConflictBefore(false));
    EXPECT_FALSE(after.HasStyleConflictBefore(true));
    // So a sure upright reading there is asked about after all.
    CImageRecognizer* last = ArcTo(after, 60);
    ASSERT_NE(last, nullptr);
    Read(*last, {V("c", 50)});
    EXPECT_TRUE(after.NeedsTeaching({last}));
    // The rollback takes the pattern out and lets the edges be checked afresh.
    EXPECT_TRUE(v.OnRollback(CGLDRollbackException(&after)));
    EXPECT_EQ(t.lookup.cache->PatternCount(), 0);
    EXPECT_EQ(t.lookup.cache->CurrentStep(), before);
    EXPECT_FALSE(v.HasSavedCacheState());
    for (int i = 0; i < v.ArcCount(); ++i) EXPECT_FALSE(v.Arc(i).IsDecided()) << i;
}

// A fragment the user drew that no edge matches gets an edge of its own to a new vertex at
// its end cut; an answer in normal position drops the script position.
TEST(TeachSplitter, DrawnFragmentGetsANewEdgeAndVertex)
{
    STrainingLine t;
    const CLine* line = t.line.Get();
    Script().answer = [line](const LineFrag::TeachCandidates&, int, LineFrag::TeachResult& result) {
        if (!Script().asked.empty() && Script().asked.size() > 1) return;
        const CGraphBound from = CutAt(*line, 0), to = CutAt(*line, 35);
        const SExtractedPiece piece = CGraphBound::ExtractImage(from, to, false);
        result.outcome = LineFrag::TO_AcceptNormal;
        result.endCut = to;
        result.fragment = CMetricImage(piece.rect, piece.image, 25 - piece.rect.top, 20);
        result.grapheme = GetGraphemeByName("d");
        result.name = u"d";
        result.position = 1;
        result.style = 2;
    };
    t.Build();
    EXPECT_TRUE(RasterFixture::HasCut(t.graph, 35)) << Describe(t.graph);
    CTeachImageSplitter& v = Vertex(t.graph, 0);
    CImageRecognizer* drawn = ArcTo(v, 35);
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(drawn->IsDecided());
    for (int i = 0; i < v.ArcCount(); ++i)
        if (&v.Arc(i) != drawn) EXPECT_TRUE(v.Arc(i).IsDecided()) << i;
    ASSERT_EQ(drawn->GetResult().Count(), 1);
    EXPECT_EQ(drawn->GetResult()[0].grapheme, GetGraphemeByName("d"));
    EXPECT_EQ(drawn->GetResult()[0].flags, RVF_MarkU55);
    EXPECT_EQ(t.lookup.cache->PatternCount(), 1);
    EXPECT_NE(dynamic_cast<CTeachImageSplitter*>(drawn->GetTarget()), nullptr);
}

// Between a shorter candidate read as " and a longer one read as ', the shorter is shown first
// in both orders while their weights differ by at most 10; further apart, the surer is.
TEST(TeachSplitter, ShorterDoubleQuoteShownBeforeLongerQuote)
{
    STrainingLine t(0);
    t.Build();
    CTeachImageSplitter& v = Vertex(t.graph, 0);
    CImageRecognizer* shorter = ArcTo(v, 20);
    CImageRecognizer* longer = ArcTo(v, 40);
    ASSERT_TRUE(shorter != nullptr && longer != nullptr) << Describe(t.graph);
    struct Case {
        int shortWeight, longWeight;
        bool shorterFirst;
    } cases[] = {{40, 50, true}, {50, 40, true}, {45, 45, true}, {39, 50, false}};
    for (const Case& c : cases) {
        Read(*shorter, {V("\"", c.shortWeight)});
        Read(*longer, {V("'", c.longWeight)});
        EXPECT_EQ(v.ChoosePreselected({shorter, longer}) == 0, c.shorterFirst) << c.shortWeight << "/" << c.longWeight;
        EXPECT_EQ(v.ChoosePreselected({longer, shorter}) == 1, c.shorterFirst) << c.shortWeight << "/" << c.longWeight;
    }
    // A taught reading comes first whatever else holds.
    Read(*shorter, {V("\"", 45)});
    Read(*longer, {V("'", 45, RVF_MarkU55)});
    EXPECT_EQ(v.ChoosePreselected({shorter, longer}), 1);
}

TEST(TeachSplitter, UnknownOutcomeIsAnInternalError)
{
    STrainingLine t;
    Script().answer = [](const LineFrag::TeachCandidates& candidates, int, LineFrag::TeachResult& result) {
        Answer(*candidates.front(), "a", result, 7);
    };
    EXPECT_THROW(t.Build(), Mrw::CInternalError);
}

// A line of DejaVu Sans, 12 pt at 300 dpi, with the fi ligature and symbols that the pattern
// base (letters and digits of two other faces) lacks, read in training mode with every question
// answered as the renderer drew the line: the cache then holds the taught patterns, and the
// line read again without training takes its characters from them.
TEST(TeachSplitter, RenderedLineTaughtByScript)
{
    using namespace FrontEndFixture;
    CScratchFolder folder("teach_rendered_line");
    WriteTwoFontBase(folder, kLetters);
    CScopedFrontEnd frontEnd(U(folder / ""));
    const RasterFixture::SRendered s =
        RasterFixture::RenderLine("fifty files & 25% off @ office", "Normal", 2, 12, true);
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    CContextGraphemeSet alphabet;
    bool ligature = false;
    for (const oracle::SGlyph& g : glyphs) {
        alphabet.Add(g.grapheme);
        ligature = ligature || GetGraphemeText(g.grapheme).Length() > 1;
    }
    ASSERT_TRUE(ligature) << "the line holds no ligature";
    CScopedHook hook;
    SCacheLookup lookup;
    fragtest::CSession session(alphabet);
    session.session.SetTrainingState(2);
    const CLine& line = *s.line;
    // The user at the teach dialog, seeing the line as the renderer drew it: picks the candidate
    // cut as the glyph that starts at the vertex, or draws the glyph's box, and types its text.
    int drawn = 0, refused = 0;
    Script().answer = [&](const LineFrag::TeachCandidates& candidates, int index, LineFrag::TeachResult& result) {
        const int x = candidates.front()->GetSource()->GetCutLeftX();
        // The glyph that starts at the cut: the first whose ink centre lies right of it.
        const oracle::SGlyph* next = nullptr;
        for (const oracle::SGlyph& g : glyphs)
            if ((g.box.left + g.box.right) / 2 > x) {
                next = &g;
                break;
            }
        LineFrag::CSessionTeachingEnvironment environment;
        LineFrag::CTeacherInformation teacher(candidates, index, 0, environment);
        result.outcome = LineFrag::TO_Accept;
        if (next == nullptr) {
            LineFrag::FillTeachResult(teacher, result);
            return;
        }
        const auto cutAsGlyph = [&] {
            const Mrw::CRect& r = teacher.GetFragment().GetRect();
            return std::abs(r.left - next->box.left) <= 1 && std::abs(r.right - next->box.right) <= 1;
        };
        while (!cutAsGlyph() && teacher.HasPrevious()) teacher.SelectPrevious();
        while (!cutAsGlyph() && teacher.HasNext()) teacher.SelectNext();
        if (!cutAsGlyph()) {
            const Mrw::CRect& ink = teacher.GetInkRect();
            teacher.SetFragmentRect(Mrw::CRect(next->box.left - ink.left, 0, next->box.right - ink.left,
                                               ink.bottom - ink.top));
            ++drawn;
        }
        refused += teacher.SetName(GetGraphemeText(next->grapheme)) ? 0 : 1;
        LineFrag::FillTeachResult(teacher, result);
    };
    {
        CScriptFragment fragment(line, line.GetRaster().GetWidth());
        fragment.Mode = LineFrag::FM_Training;
        CGLD graph;
        graph.Start(new CTeachImageSplitter(CutAt(line, 0), line.GetBaseLineRow(), fragment));
        EXPECT_TRUE(graph.EndReached());
    }
    ASSERT_FALSE(Script().asked.empty());
    EXPECT_EQ(refused, 0);
    // Every grapheme of the line that the base has no pattern of was asked and is in the cache.
    const CCache& cache = *lookup.cache;
    std::string missing;
    for (const oracle::SGlyph& g : glyphs) {
        const std::string name = GetGraphemeName(g.grapheme).ToUtf8();
        const bool inBase = name.size() == 1 && std::string(kLetters).find(name) != std::string::npos;
        if (!inBase && !cache.Graphemes().Has(g.grapheme)) missing += name + " ";
    }
    EXPECT_TRUE(missing.empty()) << "not taught: " << missing;

    // The same line again, without training, in the modes of a page whose parameters have a
    // user pattern cache (its candidates are proposed where the cache's patterns fit): the best
    // path's own readings, in the truth's order, counting only those that came from the cache.
    session.session.SetTrainingState(0);
    CScriptFragment fragment(line, line.GetRaster().GetWidth());
    fragment.Mode = LineFrag::FM_SecondPass | LineFrag::FM_UserCache;
    CGLD graph;
    graph.Start(new CSecondPassSplitter(CutAt(line, 0), line.GetBaseLineRow(), fragment));
    EXPECT_TRUE(graph.EndReached());
    std::vector<int> byCache;
    std::string others;
    for (const CImageRecognizer* arc : BestPathArcs(graph, glyphs)) {
        const CShortRecResult& v = arc->GetResult();
        const bool cached = !v.IsEmpty() && (v[0].flags & RVF_CEstimate) != 0;
        byCache.push_back(cached ? v[0].grapheme : 0);
        if (!cached) others += (v.IsEmpty() ? std::string("(none)") : GetGraphemeName(v[0].grapheme).ToUtf8()) + " ";
    }
    const int fromCache = ReadInOrder(byCache, glyphs);
    std::printf("read from the cache: %d of %zu characters on the best path (%d %%), %zu questions (%d drawn), %d "
                "patterns%s%s\n",
                fromCache, glyphs.size(), int(fromCache * 100 / int(glyphs.size())), Script().asked.size(), drawn,
                cache.PatternCount(), others.empty() ? "" : "; not from the cache: ", others.c_str());
    EXPECT_GE(fromCache * 100, int(glyphs.size()) * 95);
}

}  // namespace
