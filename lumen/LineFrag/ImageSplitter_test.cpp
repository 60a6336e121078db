// Image splitters over a drawn line: growing a scripted graph through real cuts, absorbing cuts
// that enclose nothing, the aspect test, the arc check in both modes, the base line along
// accepted arcs, the good-arc hooks, the work limit, confident variants and finishing.
#include "lumen/LineFrag/ImageSplitter.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace {

using namespace SplitterFixture;

struct SGrown {
    explicit SGrown(int endX = 70) : fragment(*line, endX) {}

    Mrw::CPtr<CTypesetLine> line = ThreeLetters();
    CScriptFragment fragment;
    SLineScript script;
    CScriptGraph graph;

    void Start(int x = 0) { graph.Start(new CScriptSplitter(x, fragment, script)); }
    CScriptSplitter& At(int x)
    {
        CScriptSplitter* v = graph.Find(x);
        EXPECT_NE(v, nullptr) << x;
        return *v;
    }
};

std::vector<std::pair<int, int>> Arcs(const CScriptGraph& g)
{
    std::vector<std::pair<int, int>> arcs;
    for (CGLDVertex* v = g.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i)
            arcs.push_back({static_cast<CScriptSplitter*>(v)->X, static_cast<CScriptSplitter*>(v->Arc(i).Target)->X});
    return arcs;
}

TEST(ImageSplitter, FirstCutAtTheEndIsOneFinalVertex)
{
    SGrown t(0);
    t.Start(0);
    EXPECT_TRUE(t.graph.EndReached());
    ASSERT_EQ(t.graph.VertexCount(), 1);
    EXPECT_TRUE(t.graph.First()->IsFinal());
    EXPECT_EQ(t.graph.First()->ArcCount(), 0);
}

TEST(ImageSplitter, GrowsAndPrunesAScriptedLine)
{
    SGrown t;
    t.fragment.Mode = LineFrag::FM_Strict;
    t.script.targets = {{0, {25, 45}}, {25, {45, 70}}, {45, {70}}};
    t.script.arcs[{0, 25}].variants = {{"a", 50}};
    t.script.arcs[{0, 45}].variants = {{"m", 15}};  // below 20: strict mode rejects it
    t.script.arcs[{25, 45}].variants = {{"b", 48}};
    t.script.arcs[{25, 70}].variants = {{"w", 12}};
    t.script.arcs[{45, 70}].variants = {{"c", 52}};
    t.Start();
    EXPECT_TRUE(t.graph.EndReached());
    EXPECT_EQ(t.graph.Cuts(), (std::vector<int>{0, 25, 45, 70}));
    // Every arc was recognized when attached and completed when checked, once.
    EXPECT_EQ(t.script.log.recognized, 5);
    EXPECT_EQ(t.script.log.completed, 5);
    // Sorted best first: the arc to 25 before the arc to 45.
    EXPECT_EQ(static_cast<CScriptSplitter*>(t.graph.First()->Arc(0).Target)->X, 25);
    EXPECT_EQ(t.fragment.Settings.arcTotal, 5);
    EXPECT_EQ(t.At(0).GetBestArcQuality(), 50);
    t.graph.Prune();
    EXPECT_EQ(Arcs(t.graph), (std::vector<std::pair<int, int>>{{0, 25}, {25, 45}, {45, 70}}));
    // Splitters and recognizers were counted in 32-bit record sizes, pictures by their bytes
    // (20 rows of at most two runs each: well below 400).
    const int64_t records = 4 * LineFrag::WorkUnits(LineFrag::EWork::Splitter) +
                            5 * LineFrag::WorkUnits(LineFrag::EWork::Recognizer);
    EXPECT_GT(t.fragment.Work, records + 5 * 4 * 20);
    EXPECT_LT(t.fragment.Work, records + 5 * 400);
}

TEST(ImageSplitter, AllRejectedStillLeavesTheBestArc)
{
    SGrown t;
    t.fragment.Mode = LineFrag::FM_Strict;
    t.script.targets = {{0, {25, 45}}, {25, {70}}, {45, {70}}};
    t.script.arcs[{0, 25}].variants = {{"a", 12}};
    t.script.arcs[{0, 45}].variants = {{"m", 18}};
    t.script.arcs[{25, 70}].variants = {{"x", 40}};
    t.script.arcs[{45, 70}].variants = {{"x", 40}};
    t.Start();
    t.graph.Prune();
    // The arc with the better score (18) is taken though strict mode rejected both.
    EXPECT_EQ(Arcs(t.graph), (std::vector<std::pair<int, int>>{{0, 45}, {45, 70}}));
}

TEST(ImageSplitter, TrainingTurnsStrictModeOff)
{
    SGrown t;
    t.fragment.Mode = LineFrag::FM_Strict | LineFrag::FM_Training;
    t.script.targets = {{0, {25, 45}}, {25, {70}}, {45, {70}}};
    t.script.arcs[{0, 25}].variants = {{"a", 12}};
    t.script.arcs[{0, 45}].variants = {{"m", 18}};
    t.Start();
    t.graph.Prune();
    EXPECT_EQ(t.graph.Cuts(), (std::vector<int>{0, 25, 45, 70}));
}

TEST(ImageSplitter, CutsThatEncloseNothingAreAbsorbed)
{
    SGrown t;
    // 0 and 5 both lie left of the first letter: the arc between them would be empty.
    t.script.targets = {{0, {5}}, {5, {25}}, {25, {70}}};
    t.script.arcs[{5, 25}].variants = {{"a", 50}};
    t.script.arcs[{25, 70}].variants = {{"b", 50}};
    t.Start();
    // 0 took over the arcs of 5, whose candidates were made first.
    ASSERT_EQ(t.At(0).ArcCount(), 1);
    EXPECT_EQ(static_cast<CScriptSplitter*>(t.At(0).Arc(0).Target)->X, 25);
    EXPECT_EQ(t.At(5).PreparationLevel(), 1);
    EXPECT_TRUE(t.graph.EndReached());
    t.graph.Prune();
    EXPECT_EQ(t.graph.Cuts(), (std::vector<int>{0, 25, 70}));
}

TEST(ImageSplitter, ImplausiblyWideImagesAreNotAttached)
{
    SGrown t;
    // 0 -> 70 spans three letters: 50 wide, 20 high, beyond 23/10. 0 -> 45 is 30 wide.
    t.script.targets = {{0, {70, 45}}, {45, {70}}};
    t.Start();
    EXPECT_EQ(Arcs(t.graph), (std::vector<std::pair<int, int>>{{0, 45}, {45, 70}}));
}

TEST(ImageSplitter, VerticesAreInsertedInCutOrderAndShared)
{
    SGrown t;
    t.script.targets = {{0, {45, 25}}, {25, {45}}, {45, {70}}};
    t.Start();
    EXPECT_EQ(t.graph.Cuts(), (std::vector<int>{0, 25, 45, 70}));
    // 45 was proposed twice and exists once; both arcs lead to it.
    EXPECT_EQ(t.At(25).Arc(0).Target, &t.At(45));
    EXPECT_EQ(t.At(0).ArcCount(), 2);
}

// A source at 0 with a final vertex at 70 and targets at the given cuts, not grown.
struct SManual {
    Mrw::CPtr<CTypesetLine> line = ThreeLetters();
    CScriptFragment fragment{*line, 70};
    SLineScript script;
    CScriptGraph graph;
    CScriptSplitter* source;

    explicit SManual(int lastReliableX = -1)
    {
        fragment.Settings.lastReliableX = lastReliableX;
        source = new CScriptSplitter(0, fragment, script);
        graph.Append(source);
    }
    CScriptSplitter& Vertex(int x)
    {
        if (CScriptSplitter* v = graph.Find(x)) return *v;
        CImageSplitter* v = new CScriptSplitter(x, fragment, script);
        source->InsertVertexSorted(v);
        return static_cast<CScriptSplitter&>(*v);
    }
    // An attached, recognized arc from `from` to `to` with the given best weight.
    CScriptRecognizer& Arc(int from, int to, int weight, int reserve = 0)
    {
        SArcScript& s = script.arcs[{from, to}];
        s.variants = {{"a", weight}};
        s.reserveWeight = reserve;
        CScriptSplitter& a = Vertex(from);
        CScriptSplitter& b = Vertex(to);
        bool merge = false;
        CImageRecognizer* arc = a.CreateArc(b, false, merge);
        a.AttachArc(arc, b);
        return static_cast<CScriptRecognizer&>(*arc);
    }
};

TEST(ImageSplitter, ArcCheckInNormalAndStrictMode)
{
    struct Case {
        uint32_t mode;
        int strength, q, bestTwoStep;
        bool accepted;
    } cases[] = {
        {0, 1, 5, 50, true},      {0, 0, 35, 50, true},     {0, 0, 34, 50, false},
        {0, 2, 1, 50, true},      {LineFrag::FM_Strict, 1, 19, 0, false},
        {LineFrag::FM_Strict, 1, 20, 50, true},              {LineFrag::FM_Strict, 0, 40, 50, true},
        {LineFrag::FM_Strict, 0, 39, 50, false},             {LineFrag::FM_Strict, 2, 1, 50, true},
        {LineFrag::FM_Strict | LineFrag::FM_Training, 0, 35, 50, true},
    };
    for (const Case& c : cases) {
        SManual m;
        m.fragment.Mode = c.mode;
        // The best two-step quality comes from an accepted arc into the final vertex.
        m.Vertex(25).SetFinal();
        CScriptRecognizer& best = m.Arc(0, 25, c.bestTwoStep);
        m.source->OnArcAccepted(best);
        ASSERT_EQ(m.source->GetBestTwoStepQuality(), c.bestTwoStep);
        m.script.strengths[45] = c.strength;
        CScriptRecognizer& arc = m.Arc(0, 45, c.q);
        EXPECT_EQ(m.source->CheckArc(arc), c.accepted)
            << c.mode << " " << c.strength << " " << c.q << " " << c.bestTwoStep;
        EXPECT_EQ(m.Vertex(45).GetBestIncomingQuality(), c.accepted ? c.q : -32768);
    }
}

TEST(ImageSplitter, BaseLineAlongAcceptedArcs)
{
    struct Case {
        bool fixes;
        int q, offset, sourceReliableX;
        int baseLine, reliableX;
        bool reliable;
    } cases[] = {
        // Not fixing: the source's base line; its last reliable x below weight 50, else the end.
        {false, 40, 9, 12, 25, 12, true},
        {false, 50, 9, 12, 25, 40, true},
        {false, 40, 9, -1, 25, -1, false},
        // Fixing: the offset clamped to a sixth of the way from 10 to 40 (5).
        {true, 40, 9, 10, 30, 40, true},
        {true, 40, -3, 10, 22, 40, true},
        // No reliable x yet: the way is measured from the line's left edge (40 / 6 = 6).
        {true, 40, 9, -1, 31, 40, true},
    };
    for (const Case& c : cases) {
        SManual m(c.sourceReliableX);
        m.script.arcs[{0, 45}].fixesBaseLine = c.fixes;
        m.script.arcs[{0, 45}].baseLineOffset = c.offset;
        CScriptRecognizer& arc = m.Arc(0, 45, c.q);
        CScriptSplitter& target = m.Vertex(45);
        target.AcceptIncomingArc(arc);
        EXPECT_EQ(target.GetBaseLine(), c.baseLine) << c.fixes << " " << c.offset;
        EXPECT_EQ(target.GetLastReliableX(), c.reliableX);
        EXPECT_EQ((target.GetFlags() & CImageSplitter::SF_ReliableBase) != 0, c.reliable);
        // No better than the best incoming quality: nothing changes.
        target.SetBaseLine(0);
        target.AcceptIncomingArc(arc);
        EXPECT_EQ(target.GetBaseLine(), 0);
        target.SetBaseLine(c.baseLine);
        EXPECT_EQ(target.GetBaseLine(), c.baseLine);
    }
}

TEST(ImageSplitter, GoodArcHooks)
{
    struct Case {
        int q, reserve;
        bool rejected;
        std::vector<std::string> calls;
    } cases[] = {
        {50, 45, false, {"0:good", "0:fallback"}},
        {35, 31, false, {"0:fallback"}},  // a reserve above 29 counts only beside a best above 44
        {46, 31, false, {"0:good", "0:fallback"}},
        {29, 50, false, {}},
        {50, 50, true, {}},
    };
    for (const Case& c : cases) {
        SManual m;
        m.script.arcs[{0, 45}].rejected = c.rejected;
        m.source->Limits() = {0, 70, 0, 70};
        CScriptRecognizer& arc = m.Arc(0, 45, c.q, c.reserve);
        EXPECT_EQ(m.script.log.calls, c.calls) << c.q << " " << c.reserve;
        EXPECT_EQ(arc.IsRejected(), c.rejected);
        EXPECT_EQ(m.source->GetBestArcQuality(), c.q);
    }
    // Limits that have met stop the hooks.
    SManual m;
    m.source->Limits() = {40, 40, 0, 70};
    m.Arc(0, 45, 50, 50);
    EXPECT_TRUE(m.script.log.calls.empty());
}

TEST(ImageSplitter, AcceptedArcHooks)
{
    SManual m;
    m.source->Limits() = {0, 70, 0, 70};
    CScriptSplitter& mid = m.Vertex(45);
    mid.Limits() = {0, 70, 0, 70};
    m.Arc(45, 70, 50);
    m.Arc(45, 70, 30);  // not good enough to pair
    m.script.log.calls.clear();
    CScriptRecognizer& arc = m.Arc(0, 45, 48);
    m.script.log.calls.clear();
    m.source->OnArcAccepted(arc);
    EXPECT_EQ(m.script.log.calls, (std::vector<std::string>{"0:to-good-vertex", "0:pair->70"}));
    // Two steps: capped by the target's best arc quality.
    EXPECT_EQ(m.source->GetBestTwoStepQuality(), 48);
    m.script.log.calls.clear();
    m.Vertex(70).SetFinal();
    CScriptRecognizer& last = m.Arc(45, 70, 50);
    m.script.log.calls.clear();
    mid.OnArcAccepted(last);
    EXPECT_EQ(m.script.log.calls, (std::vector<std::string>{"45:final"}));
}

TEST(ImageSplitter, WorkLimitStopsGrowthWithAFinalLastVertex)
{
    for (bool large : {false, true}) {
        SGrown t;
        t.fragment.Large = large;
        // Two splitters fit below the limit; the first arc's recognizer passes it.
        t.fragment.Work = (large ? LineFrag::LargeWorkLimit : LineFrag::WorkLimit) -
                          2 * LineFrag::WorkUnits(LineFrag::EWork::Splitter) - 1;
        t.script.targets = {{0, {25}}, {25, {45}}, {45, {70}}};
        t.script.arcs[{0, 25}].variants = {{"a", 50}};
        t.Start();
        // The next vertex ends the line.
        EXPECT_TRUE(t.graph.EndReached()) << large;
        EXPECT_EQ(t.fragment.CutShortMarks, 1);
        t.graph.Prune();
        EXPECT_EQ(t.graph.Cuts(), (std::vector<int>{0, 25}));
        EXPECT_TRUE(t.graph.Last()->IsFinal());
    }
}

TEST(ImageSplitter, ConfidentVariantsAndFinishing)
{
    SManual m;
    CScriptRecognizer& a = m.Arc(0, 45, 50);
    a.GetResult().RemoveAll();
    for (auto [name, weight] : std::vector<std::pair<const char*, int>>{
             {"a", 50}, {"o", 35}, {"black_square", 40}, {"e", 34}}) {
        CRecVariant v;
        v.grapheme = GetGraphemeByName(name);
        v.weight = static_cast<int16_t>(weight);
        a.GetResult().Insert(v);
    }
    CScriptRecognizer& doubtful = m.Arc(0, 25, 52);
    doubtful.SetState(doubtful.GetState() | CImageRecognizer::RS_Doubtful);
    CScriptRecognizer& rejected = m.Arc(0, 15, 30);
    rejected.Reject();
    m.source->CollectConfidentVariants();
    // Within 15 of the best: a and o. The symbol is skipped on an image taller than half the
    // line height; e is 16 below.
    std::vector<std::pair<CImageRecognizer*, int>> got;
    for (const auto& c : m.source->GetConfidentVariants()) got.push_back({c.arc, c.variant});
    EXPECT_EQ(got, (std::vector<std::pair<CImageRecognizer*, int>>{{&a, 0}, {&a, 2}}));

    m.script.strengths[0] = 2;
    m.source->CollectConfidentVariants();
    EXPECT_TRUE(m.source->GetConfidentVariants().empty());

    m.script.log.finished = 0;
    m.source->FinishArcs();
    EXPECT_EQ(m.script.log.finished, 2);  // the rejected arc is not finished
    EXPECT_EQ(&m.source->Arc(0), &doubtful);
}

TEST(ImageSplitter, AbsorbTakesTheFurtherCutAndTheBetterQualities)
{
    SManual m;
    CScriptSplitter& a = m.Vertex(25);
    CScriptSplitter& b = m.Vertex(45);
    m.Arc(45, 70, 50);
    a.Limits() = {25, 60, 28, 65};
    b.Limits() = {45, 70, 48, 70};
    a.Absorb(b, false, false);
    EXPECT_EQ(a.GetAdoptedCut().Bound().GetBody(), b.GetCut().Bound().GetBody());
    EXPECT_NE(a.GetFlags() & CImageSplitter::SF_AdoptedCut, 0);
    EXPECT_EQ(a.GetBestArcQuality(), 50);
    ASSERT_EQ(a.ArcCount(), 1);
    EXPECT_EQ(a.Arc(0).Target, &m.Vertex(70));
    // b's limits were set again when its candidates were made: its cut ends at 50, the end
    // cut's ink at 60.
    EXPECT_EQ(a.Limits().nextLow, 50);
    EXPECT_EQ(a.Limits().searchLow, 53);
    EXPECT_EQ(a.Limits().nextHigh, 60);
    EXPECT_EQ(a.Limits().searchHigh, 65);

    // With mark, gained arcs become copies, and copies gained again are rejected.
    SManual n;
    CScriptSplitter& c = n.Vertex(25);
    CScriptSplitter& d = n.Vertex(45);
    CScriptRecognizer& fresh = n.Arc(45, 70, 50);
    CScriptRecognizer& copy = n.Arc(45, 70, 40);
    copy.SetState(copy.GetState() | CImageRecognizer::RS_Copied);
    (void)fresh;
    c.Absorb(d, false, true);
    ASSERT_EQ(c.ArcCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto& arc = static_cast<const CImageRecognizer&>(c.Arc(i));
        EXPECT_EQ(arc.IsRejected(), arc.GetQuality() == 40);
        EXPECT_TRUE(arc.HasState(CImageRecognizer::RS_Copied));
    }
    EXPECT_EQ(c.GetAdoptedCut().Bound().GetBody(), d.GetCut().Bound().GetBody());
}

TEST(ImageSplitter, OfferingTwice)
{
    SManual m;
    CScriptRecognizer& arc = m.Arc(0, 45, 50);
    m.source->AttachArc(&arc, m.Vertex(45));  // attached: nothing happens
    EXPECT_EQ(m.source->ArcCount(), 1);
    EXPECT_EQ(m.script.log.recognized, 1);
    EXPECT_THROW(m.source->AttachArc(&arc, m.Vertex(25)), Mrw::CInternalError);
    // A wide arc is deleted at its first offering; an unattached arc offered again is an error.
    bool merge = false;
    CImageRecognizer* loose = m.source->CreateArc(m.Vertex(25), false, merge);
    loose->SetState(CImageRecognizer::RS_Offered);
    EXPECT_THROW(m.source->AttachArc(loose, m.Vertex(25)), Mrw::CInternalError);
    delete loose;
}

TEST(ImageSplitter, ConstructionReadsTheFragment)
{
    auto line = ThreeLetters();
    CScriptFragment f(*line, 70);
    f.WidthSum = 25;
    f.WidthCount = 2;  // 12.5 rounds away from zero
    f.Settings.lastReliableX = 0;
    SLineScript script;
    const int serial = CImageSplitter::SerialCounter();
    CScriptSplitter near(25, f, script);  // 25 - 0 <= 5 * 20: reliable
    EXPECT_EQ(near.GetAverageCharWidth(), 13);
    EXPECT_NE(near.GetFlags() & CImageSplitter::SF_ReliableBase, 0);
    EXPECT_EQ(near.GetSerialNumber(), serial);
    EXPECT_EQ(CImageSplitter::SerialCounter(), serial + 1);
    EXPECT_EQ(near.GetBestIncomingQuality(), -32768);
    EXPECT_EQ(near.GetCutStrength(), 1);
    f.WidthCount = 0;
    f.Settings.lastReliableX = -1;
    CScriptSplitter none(25, f, script);
    EXPECT_EQ(none.GetAverageCharWidth(), 55);
    EXPECT_EQ(none.GetFlags() & CImageSplitter::SF_ReliableBase, 0);
    // A cut through a letter is weak.
    CScriptSplitter through(15, f, script);
    EXPECT_EQ(through.GetCutKind(), 1);
    EXPECT_EQ(through.GetCutStrength(), 0);
    EXPECT_EQ(f.Work, 3 * LineFrag::WorkUnits(LineFrag::EWork::Splitter));
}

}  // namespace
