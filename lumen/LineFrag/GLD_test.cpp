// Growing, rolling back and pruning scripted graphs over integer cuts.
#include "lumen/LineFrag/GLD.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "lumen/LineFrag/WorkLimit.h"
#include "platform/Marrow/Exception.h"

namespace {

class ScriptArc : public CGLDArc {
public:
    explicit ScriptArc(int weight) : Weight(weight) {}
    bool IsAfter(const CGLDArc& other) const override
    {
        return Weight < static_cast<const ScriptArc&>(other).Weight;
    }
    CGLDArc* Clone() const override { return new ScriptArc(*this); }
    int Weight;
};

struct Edge {
    int to;
    int weight;
};

class ScriptGraph;

struct ScriptWork : LineFrag::IFragmentWork {
    int64_t WorkCounter() const override { return Counter; }
    void AddWork(int64_t units) override { Counter += units; }
    bool HasLargeWorkLimit() const override { return Large; }
    bool IsCutShort() const override { return Marks > 0; }
    void MarkCutShort(bool lastWasOpen) override
    {
        ++Marks;
        LastWasOpen = lastWasOpen;
    }
    int64_t Counter = 0;
    bool Large = false;
    int Marks = 0;
    bool LastWasOpen = false;
};

// A cut at an integer position whose candidates come from the graph's script; arcs of weight
// 30 or more are accepted.
class ScriptVertex : public CGLDVertex {
public:
    ScriptVertex(ScriptGraph& g, int cut) : G(g), Cut(cut) {}
    void PrepareCandidates() override;
    bool CheckArc(CGLDArc& arc) override { return static_cast<ScriptArc&>(arc).Weight >= 30; }
    CGLDArc* CreateDefaultArc() override;
    bool OnRollback(const CGLDRollbackException& e) override;
    void OnArcAccepted(CGLDArc& arc) override;

    ScriptGraph& G;
    int Cut;
};

class ScriptGraph : public CGLD {
public:
    ScriptVertex* Find(int cut)
    {
        for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) {
            auto* s = static_cast<ScriptVertex*>(v);
            if (s->Cut == cut) return s;
        }
        return nullptr;
    }
    ScriptVertex* FindOrCreate(int cut)
    {
        if (ScriptVertex* v = Find(cut)) return v;
        auto* v = new ScriptVertex(*this, cut);
        CGLDVertex* after = nullptr;
        for (CGLDVertex* w = First(); w != nullptr && static_cast<ScriptVertex*>(w)->Cut < cut;
             w = w->Next())
            after = w;
        InsertAfter(after, v);
        return v;
    }
    void Run(int first) { Start(new ScriptVertex(*this, first)); }
    std::vector<int> Cuts() const
    {
        std::vector<int> cuts;
        for (CGLDVertex* v = First(); v != nullptr; v = v->Next())
            cuts.push_back(static_cast<ScriptVertex*>(v)->Cut);
        return cuts;
    }

    int EndCut = 0;
    std::map<int, std::vector<Edge>> Script;
    std::map<int, Edge> DefaultArcs;
    int RollbackAt = -1;       // the vertex that rolls back the first time it is prepared
    int TakesRollback = -1;    // the vertex that takes it, then uses RebuildScript
    std::vector<Edge> RebuildScript;
    std::vector<int> RollbackSeen;
    std::vector<std::pair<int, int>> Accepted;
    ScriptWork Work;
    int WorkPerVertex = 0;
};

void ScriptVertex::PrepareCandidates()
{
    if (Cut == G.EndCut) {
        SetFinal();
        return;
    }
    G.Work.AddWork(G.WorkPerVertex);
    if (LineFrag::StopOnWorkLimit(G, G.Work)) return;
    if (Cut == G.RollbackAt) {
        G.RollbackAt = -1;
        ThrowRollback();
    }
    for (const Edge& e : G.Script[Cut]) AddArc(new ScriptArc(e.weight), G.FindOrCreate(e.to));
}

CGLDArc* ScriptVertex::CreateDefaultArc()
{
    auto it = G.DefaultArcs.find(Cut);
    if (it == G.DefaultArcs.end()) return nullptr;
    auto* arc = new ScriptArc(it->second.weight);
    AddArc(arc, G.FindOrCreate(it->second.to));
    return arc;
}

bool ScriptVertex::OnRollback(const CGLDRollbackException& e)
{
    G.RollbackSeen.push_back(Cut);
    if (Cut != G.TakesRollback) return CGLDVertex::OnRollback(e);
    DeleteAllArcs();
    G.Script[Cut] = G.RebuildScript;
    SetPreparationLevel(0);
    return true;
}

void ScriptVertex::OnArcAccepted(CGLDArc& arc)
{
    G.Accepted.push_back({Cut, static_cast<ScriptVertex*>(arc.Target)->Cut});
}

TEST(GLD, FirstCutEqualToEndCutIsOneFinalVertex)
{
    ScriptGraph g;
    g.EndCut = 0;
    g.Run(0);
    EXPECT_TRUE(g.EndReached());
    ASSERT_EQ(g.VertexCount(), 1);
    EXPECT_TRUE(g.First()->IsFinal());
    EXPECT_EQ(g.First()->ArcCount(), 0);
    g.Prune();
    EXPECT_EQ(g.VertexCount(), 1);
}

TEST(GLD, GrowsDepthFirstAlongSortedArcs)
{
    ScriptGraph g;
    g.EndCut = 3;
    g.Script[0] = {{1, 35}, {2, 50}};
    g.Script[1] = {{3, 40}};
    g.Script[2] = {{3, 45}};
    g.Run(0);
    EXPECT_TRUE(g.EndReached());
    EXPECT_EQ(g.Cuts(), (std::vector<int>{0, 1, 2, 3}));
    // The better arc to 2 is checked first and its branch is finished before the arc to 1.
    EXPECT_EQ(g.Accepted, (std::vector<std::pair<int, int>>{{2, 3}, {0, 2}, {1, 3}, {0, 1}}));
    for (CGLDVertex* v = g.First(); v != nullptr; v = v->Next()) EXPECT_EQ(v->PreparationLevel(), 3);
}

TEST(GLD, EqualArcsKeepTheirOrder)
{
    ScriptGraph g;
    g.EndCut = 9;
    g.Script[0] = {{3, 40}, {1, 40}, {2, 40}, {4, 20}, {5, 40}};
    g.Script[1] = g.Script[2] = g.Script[3] = g.Script[4] = g.Script[5] = {{9, 40}};
    g.Run(0);
    std::vector<int> order;
    for (int i = 0; i < g.First()->ArcCount(); ++i)
        order.push_back(static_cast<ScriptVertex*>(g.First()->Arc(i).Target)->Cut);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 5, 4}));
}

TEST(GLD, AllRejectedAcceptsTheBestArc)
{
    ScriptGraph g;
    g.EndCut = 3;
    g.Script[0] = {{2, 5}, {1, 10}};
    g.Script[1] = {{3, 40}};
    g.Script[2] = {{3, 40}};
    g.Run(0);
    const CGLDVertex& first = *g.First();
    ASSERT_EQ(first.ArcCount(), 2);
    // Sorted best first: the arc to 1 is undecided again (accepted), the other stays rejected.
    EXPECT_EQ(static_cast<ScriptVertex*>(first.Arc(0).Target)->Cut, 1);
    EXPECT_FALSE(first.Arc(0).IsDecided());
    EXPECT_TRUE(first.Arc(1).IsRejected());
    EXPECT_EQ(g.Find(1)->PreparationLevel(), 3);
    EXPECT_EQ(g.Find(2)->PreparationLevel(), 0);
    EXPECT_TRUE(g.EndReached());
    g.Prune();
    EXPECT_EQ(g.Cuts(), (std::vector<int>{0, 1, 3}));
}

TEST(GLD, DefaultArcWhenNoCandidates)
{
    ScriptGraph g;
    g.EndCut = 2;
    g.DefaultArcs[0] = {2, 0};
    g.Run(0);
    ASSERT_EQ(g.First()->ArcCount(), 1);
    const CGLDArc& arc = g.First()->Arc(0);
    EXPECT_NE(arc.State & CGLDArc::DefaultArc, 0u);
    EXPECT_FALSE(arc.IsDecided());
    EXPECT_TRUE(g.EndReached());
}

TEST(GLD, DeadEndDisappearsInPruning)
{
    ScriptGraph g;
    g.EndCut = 5;
    g.Script[0] = {{1, 40}};
    g.Run(0);
    EXPECT_FALSE(g.EndReached());
    g.Prune();
    EXPECT_TRUE(g.IsEmpty());
}

TEST(GLD, RollbackTakenBySecondVertexNeverReachesFirst)
{
    ScriptGraph g;
    g.EndCut = 4;
    g.Script[0] = {{1, 40}};
    g.Script[1] = {{2, 40}};
    g.Script[2] = {{3, 40}};
    g.Script[3] = {{4, 40}};
    g.RollbackAt = 3;
    g.TakesRollback = 1;
    g.RebuildScript = {{4, 40}};
    g.Run(0);
    EXPECT_EQ(g.RollbackSeen, (std::vector<int>{2, 1}));
    EXPECT_TRUE(g.EndReached());
    EXPECT_EQ(g.Find(2)->PreparationLevel(), 1);
    g.Prune();
    EXPECT_EQ(g.Cuts(), (std::vector<int>{0, 1, 4}));
}

TEST(GLD, RollbackNobodyTakesIsAnInternalError)
{
    ScriptGraph g;
    g.EndCut = 3;
    g.Script[0] = {{1, 40}};
    g.Script[1] = {{3, 40}};
    g.RollbackAt = 1;
    EXPECT_THROW(g.Run(0), Mrw::CInternalError);
    EXPECT_EQ(g.RollbackSeen, (std::vector<int>{0}));
}

TEST(GLD, ArcAddedTwice)
{
    ScriptGraph g;
    ScriptVertex* a = g.FindOrCreate(0);
    ScriptVertex* b = g.FindOrCreate(1);
    ScriptVertex* c = g.FindOrCreate(2);
    auto* arc = new ScriptArc(40);
    a->AddArc(arc, b);
    a->AddArc(arc, b);
    EXPECT_EQ(a->ArcCount(), 1);
    EXPECT_EQ(a->PeakArcCount(), 1);
    EXPECT_THROW(a->AddArc(arc, c), Mrw::CInternalError);
    c->SetFinal();
    ScriptArc refused(1);
    EXPECT_THROW(c->AddArc(&refused, b), Mrw::CInternalError);
    // An arc outside any graph's vertices is refused too.
    ScriptVertex loose(g, 7);
    ScriptArc stray(1);
    EXPECT_THROW(a->AddArc(&stray, &loose), Mrw::CInternalError);
}

TEST(GLD, MergeOfFinalVertexDropsArcs)
{
    ScriptGraph g;
    ScriptVertex* a = g.FindOrCreate(0);
    ScriptVertex* t = g.FindOrCreate(1);
    ScriptVertex* f = g.FindOrCreate(2);
    a->AddArc(new ScriptArc(40), t);
    a->AddArc(new ScriptArc(30), f);
    f->SetFinal();
    f->SetUserMark(4);
    a->SetDead(true);
    a->Merge(*f);
    EXPECT_TRUE(a->IsFinal());
    EXPECT_EQ(a->ArcCount(), 0);
    EXPECT_FALSE(a->IsDead());
    EXPECT_EQ(a->UserMark(), 1);
}

TEST(GLD, MergeClonesArcsOfTheOther)
{
    ScriptGraph g;
    ScriptVertex* a = g.FindOrCreate(0);
    ScriptVertex* b = g.FindOrCreate(1);
    ScriptVertex* t = g.FindOrCreate(2);
    b->AddArc(new ScriptArc(40), t);
    a->Merge(*b);
    ASSERT_EQ(a->ArcCount(), 1);
    EXPECT_EQ(a->Arc(0).Source, a);
    EXPECT_EQ(a->Arc(0).Target, t);
    EXPECT_NE(&a->Arc(0), &b->Arc(0));
    EXPECT_EQ(b->ArcCount(), 1);
    EXPECT_EQ(a->UserMark(), 0);
}

TEST(GLD, PruningCascadesInOnePass)
{
    ScriptGraph g;
    g.EndCut = 4;
    g.Script[0] = {{1, 40}, {3, 35}};
    g.Script[1] = {{2, 40}};   // 2 is a dead end: 1 loses its only arc, then 0 loses its arc to 1
    g.Script[3] = {{4, 40}};
    g.Run(0);
    EXPECT_EQ(g.Cuts(), (std::vector<int>{0, 1, 2, 3, 4}));
    g.Prune();
    EXPECT_EQ(g.Cuts(), (std::vector<int>{0, 3, 4}));
    ASSERT_EQ(g.First()->ArcCount(), 1);
    EXPECT_EQ(g.First()->Arc(0).Target, g.Find(3));
}

TEST(GLD, PruningDropsDeadAndRejected)
{
    ScriptGraph g;
    g.EndCut = 4;
    g.Script[0] = {{1, 40}, {2, 40}, {3, 10}};
    g.Script[1] = g.Script[2] = g.Script[3] = {{4, 40}};
    g.Run(0);
    g.Find(2)->SetDead(true);
    g.Prune();
    // 2 is dead; the arc to 3 was rejected, which leaves 3 unreached.
    EXPECT_EQ(g.Cuts(), (std::vector<int>{0, 1, 4}));
    for (CGLDVertex* v = g.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i) EXPECT_FALSE(v->Arc(i).IsDecided());
}

TEST(GLD, WorkLimitCutsShortWithAFinalLastVertex)
{
    struct Case { bool large; int perVertex; int expectedCuts; } cases[] = {
        // Each vertex adds its work before checking: the third passes 589824 and ends the line
        // there, the fourth passes 786432.
        {false, 200000, 3}, {true, 200000, 4}, {false, 1, 10},
    };
    for (const Case& c : cases) {
        ScriptGraph g;
        g.EndCut = 9;
        for (int i = 0; i < 9; ++i) g.Script[i] = {{i + 1, 40}};
        g.Work.Large = c.large;
        g.WorkPerVertex = c.perVertex;
        g.Run(0);
        EXPECT_TRUE(g.EndReached());
        EXPECT_TRUE(g.Last()->IsFinal());
        g.Prune();
        EXPECT_EQ(g.VertexCount(), c.expectedCuts) << c.large << " " << c.perVertex;
        EXPECT_EQ(g.Work.Marks, c.perVertex > 1 ? 1 : 0);
        if (c.perVertex > 1) {
            EXPECT_TRUE(g.Work.LastWasOpen);
        }
    }
    EXPECT_FALSE(LineFrag::IsWorkLimitExceeded(ScriptWork{}));
}

TEST(GLD, StartingANonEmptyGraphIsAnInternalError)
{
    ScriptGraph g;
    g.EndCut = 0;
    g.Run(0);
    auto* v = new ScriptVertex(g, 0);
    EXPECT_THROW(g.Start(v), Mrw::CInternalError);
    delete v;
}

}  // namespace
