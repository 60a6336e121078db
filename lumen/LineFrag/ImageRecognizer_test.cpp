// Width quality, arc order, variant clean-up, confidence levels, the dash test and outer
// variants, on hand-made variant lists; the recognizer class on a drawn line: its copies, the
// fragment description, the arc order through real cuts and the structural decision.
#include "lumen/LineFrag/ImageRecognizer.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace LineFrag;

int G(const char* name) { return GetGraphemeByName(name); }

CShortRecResult List(std::initializer_list<std::pair<const char*, int>> entries)
{
    CShortRecResult list;
    for (const auto& [name, weight] : entries) {
        CRecVariant v;
        v.grapheme = G(name);
        v.weight = static_cast<int16_t>(weight);
        list.Insert(v);
    }
    return list;
}

TEST(ImageRecognizer, WidthQuality)
{
    struct Case { int width, height; bool japanese; int quality; } cases[] = {
        {0, 40, false, 256},    {40, 40, false, 256},  {200, 40, false, 976},
        {200, 40, true, 2256},  {400, 40, false, 976}, {80, 40, false, 436},  // x=200: 256+720*100/400
        {3, 40, true, 256},     {40, 0, false, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidthQuality(c.width, c.height, c.japanese), c.quality) << c.width << "/" << c.height;
    EXPECT_EQ(RaiseWeightByQuality(40, 256), 40);
    // 55 - ceil(15 * 256 / 512) = 55 - 8.
    EXPECT_EQ(RaiseWeightByQuality(40, 512), 47);
    EXPECT_EQ(RaiseWeightByQuality(41, 512), 48);  // ceil(7) = 7
}

TEST(ImageRecognizer, ArcOrder)
{
    // Equal scores: the arc whose target lies further left first.
    EXPECT_FALSE(IsArcAfter({40, 0, 10}, {40, 0, 20}));
    EXPECT_TRUE(IsArcAfter({40, 0, 20}, {40, 0, 10}));
    // The target strength outweighs quality.
    EXPECT_TRUE(IsArcAfter({50, 0, 10}, {35, 1, 20}));
    EXPECT_FALSE(IsArcAfter({30, 2, 10}, {55, 1, 20}));
    EXPECT_THROW(CompareArcs({10, 3, 0}, {10, 0, 0}), Mrw::CInternalError);
}

TEST(ImageRecognizer, StrokeLosesToTwoStrokeLetter)
{
    CShortRecResult list = List({{"n", 52}, {"||", 40}});
    CleanVariants(list, 0, false);
    ASSERT_GE(list.Count(), 1);
    EXPECT_EQ(list[0].grapheme, G("n"));
    EXPECT_LT(list.FindIndex(G("||")), 0);
    // Spanning a cut, the better letter keeps the stroke but drops later letters of its kind.
    CShortRecResult spanned = List({{"n", 52}, {"||", 40}, {"U", 30}});
    CleanVariants(spanned, 1, true);
    EXPECT_GE(spanned.FindIndex(G("||")), 0);
    EXPECT_LT(spanned.FindIndex(G("U")), 0);
    // A weaker letter is marked as reading the same strokes; later strokes go.
    CShortRecResult weaker = List({{"||", 45}, {"n", 40}, {"|||", 30}});
    CleanVariants(weaker, 1, true);
    EXPECT_LT(weaker.FindIndex(G("|||")), 0);
    EXPECT_EQ(weaker[weaker.FindIndex(G("n"))].unused, 1);
}

TEST(ImageRecognizer, UnknownVariant)
{
    CShortRecResult full = List({{"a", 50}, {"b", 40}, {"c", 30}, {"d", 25}, {"e", 20},
                                 {"f", 18}, {"g", 15}, {"h", 12}});
    CleanVariants(full, 0, false);
    ASSERT_EQ(full.Count(), 8);
    EXPECT_EQ(full[7].grapheme, G("UNKNOWN"));
    EXPECT_LE(full[7].weight, 10);
    EXPECT_NE(full[7].flags & RVF_MarkI, 0u);

    CShortRecResult empty;
    CleanVariants(empty, 0, true);
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty[0].weight, 10);

    CShortRecResult some = List({{"a", 20}, {"b", 8}});
    CleanVariants(some, 0, false);
    EXPECT_EQ(some[some.FindIndex(G("UNKNOWN"))].weight, 7);

    // A very good ordinary letter may stand alone; a graphic symbol may not.
    CShortRecResult good = List({{"a", 50}});
    CleanVariants(good, 0, true);
    EXPECT_EQ(good.Count(), 1);
    CShortRecResult symbol = List({{"black_square", 50}});
    CleanVariants(symbol, 0, true);
    EXPECT_EQ(symbol.Count(), 2);
}

TEST(ImageRecognizer, ConfidenceLevels)
{
    CShortRecResult list = List({{"a", 40}, {"b", 20}, {"UNKNOWN", 10}});
    CRecVariant marked;
    marked.grapheme = G("c");
    marked.weight = 16;
    marked.flags = RVF_Minus;
    list.Insert(marked);
    SetConfidenceLevels(list);
    const auto at = [&](const char* n) -> const CRecVariant& { return list[list.FindIndex(G(n))]; };
    EXPECT_EQ(ConfidenceLevelA(at("a")), 4);
    EXPECT_EQ(ConfidenceLevelB(at("a")), 4);
    EXPECT_EQ(ConfidenceLevelA(at("b")), 4);
    EXPECT_EQ(ConfidenceLevelB(at("b")), 1);
    EXPECT_EQ(ConfidenceLevelA(at("UNKNOWN")), 1);
    EXPECT_EQ(ConfidenceLevelA(at("c")), 2);
    // An empty candidate still gets its unknown variant and its levels.
    CShortRecResult empty;
    CleanVariants(empty, 0, false);
    SetConfidenceLevels(empty);
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(ConfidenceLevelA(empty[0]), 1);
    EXPECT_EQ(ConfidenceLevelB(empty[0]), 4);
}

TEST(ImageRecognizer, DashRules)
{
    EXPECT_FALSE(IsDashVariant(List({{"a", 50}}), false));
    EXPECT_TRUE(IsDashVariant(List({{"-", 20}}), false));
    EXPECT_TRUE(IsDashVariant(List({{"a", 40}, {"-", 35}}), false));
    EXPECT_FALSE(IsDashVariant(List({{"a", 50}, {"-", 35}}), false));
    EXPECT_FALSE(IsDashVariant(List({{".", 40}, {"-", 39}}), false));
    EXPECT_FALSE(IsDashVariant(List({{",", 40}, {"-", 39}}), false));
    EXPECT_FALSE(IsDashVariant(List({{"a", 35}, {"-", 29}}), false));
    EXPECT_TRUE(IsDashVariant(List({{"black_square", 55}, {"-", 30}}), false));
    // Vertical text reads its own dash.
    EXPECT_FALSE(IsDashVariant(List({{"-", 40}}), true));
    EXPECT_TRUE(IsDashVariant(List({{"g_=", 40}}), true));
}

TEST(ImageRecognizer, OuterVariant)
{
    // Above the best on a weak cut: the list is raised and the new variant goes second.
    CShortRecResult list = List({{"a", 35}, {"b", 30}});
    EXPECT_TRUE(AddOuterVariant(list, G("c"), 40, 256, 0));
    EXPECT_EQ(list[0].grapheme, G("a"));
    EXPECT_EQ(list[0].weight, 40);
    EXPECT_EQ(list[1].grapheme, G("c"));
    EXPECT_EQ(list[1].weight, 39);
    EXPECT_NE(list[1].flags & RVF_MarkM, 0u);
    // On a strong cut it is only inserted.
    CShortRecResult strong = List({{"a", 35}});
    EXPECT_FALSE(AddOuterVariant(strong, G("c"), 40, 256, 1));
    EXPECT_EQ(strong[0].grapheme, G("c"));
    // A protected sign first is raised even on a strong cut: "%", and the Cyrillic sign "нм"
    // (Windows-1251 name).
    for (const char* sign : {"%", "\xED\xEC"}) {
        ASSERT_GT(G(sign), 0) << sign;
        CShortRecResult protectedFirst = List({{sign, 35}});
        EXPECT_TRUE(AddOuterVariant(protectedFirst, G("c"), 40, 256, 1)) << sign;
        EXPECT_EQ(protectedFirst[0].grapheme, G(sign));
    }
    // An equal weight goes one below.
    CShortRecResult equal = List({{"a", 35}});
    AddOuterVariant(equal, G("c"), 35, 256, 1);
    EXPECT_EQ(equal[1].weight, 34);
}

TEST(ImageRecognizer, StructuralDecisionWithoutProgram)
{
    CRecVariant v;
    EXPECT_EQ(StoredStructuralDecision(v), 1);
    v.flags = RVF_Structural;
    v.packed = 2u << 3;
    EXPECT_EQ(StoredStructuralDecision(v), 2);
}


using namespace SplitterFixture;

// A source at 0 and targets in a graph over the three-letter line, with scripted arcs.
struct SLine {
    explicit SLine(Mrw::CPtr<CTypesetLine> l = ThreeLetters()) : line(std::move(l)), fragment(*line, 70)
    {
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
    CScriptRecognizer& Arc(int to, std::vector<std::pair<std::string, int>> variants)
    {
        script.arcs[{0, to}].variants = std::move(variants);
        bool merge = false;
        CImageRecognizer* arc = source->CreateArc(Vertex(to), false, merge);
        source->AttachArc(arc, Vertex(to));
        return static_cast<CScriptRecognizer&>(*arc);
    }

    Mrw::CPtr<CTypesetLine> line;
    CScriptFragment fragment;
    SLineScript script;
    CScriptGraph graph;
    CScriptSplitter* source;
};

TEST(ImageRecognizer, ConstructionAndCopies)
{
    SLine t;
    const int64_t before = t.fragment.Work;
    CScriptRecognizer& arc = t.Arc(45, {{"a", 40}});
    EXPECT_EQ(arc.GetWidthQuality(), 346);  // 30 wide on a line 20 high: x = 150, 256 + 720 * 50 / 400
    EXPECT_GT(t.fragment.Work - before, LineFrag::WorkUnits(LineFrag::EWork::Recognizer));
    arc.SetState(CImageRecognizer::RS_Doubtful | CImageRecognizer::RS_Offered);
    arc.AccentDescription()[19] = 7;

    const int serial = CImageRecognizer::SerialCounter();
    CScriptRecognizer copy(arc);
    EXPECT_EQ(copy.GetSerialNumber(), serial);
    EXPECT_EQ(copy.Source, nullptr);
    EXPECT_EQ(copy.Target, nullptr);
    EXPECT_EQ(copy.Index, arc.Index);
    EXPECT_EQ(copy.GetState(), arc.GetState());
    EXPECT_EQ(copy.GetResult().Count(), 1);
    EXPECT_EQ(copy.GetImage().GetImage().GetData(), arc.GetImage().GetImage().GetData());
    EXPECT_EQ(copy.AccentDescription()[19], 0);

    // The copy for another graph counts in that graph's fragment and is marked foreign.
    CScriptFragment other(*t.line, 70);
    const int64_t mine = t.fragment.Work;
    CScriptRecognizer foreign(arc, other);
    EXPECT_EQ(t.fragment.Work, mine);
    EXPECT_EQ(other.Work, LineFrag::WorkUnits(LineFrag::EWork::Recognizer));
    EXPECT_EQ(&foreign.GetFragment(), &other);
    EXPECT_TRUE(foreign.HasState(CImageRecognizer::RS_Foreign));
    EXPECT_FALSE(arc.HasState(CImageRecognizer::RS_Foreign));
    EXPECT_EQ(foreign.GetSerialNumber(), serial + 1);
}

TEST(ImageRecognizer, WidthQualityOfAWideCandidate)
{
    // One wide block, 100 columns on a line 20 high: five line heights.
    auto line = MakeLine(120, {{10, 5, 110, 25}});
    CScriptFragment f(*line, 120);
    SLog log;
    const CMetricImage wide(Mrw::CRect(10, 5, 110, 25), Draw(100, 20, {{0, 0, 100, 20}}), 20, 20);
    CScriptRecognizer r(wide, *line, f, SArcScript{}, log);
    EXPECT_EQ(r.GetWidthQuality(), 976);
    const CScriptRecognizer empty(CMetricImage(), *line, f, SArcScript{}, log);
    EXPECT_EQ(empty.GetWidthQuality(), 256);
    EXPECT_FALSE(empty.HasPicture());
}

TEST(ImageRecognizer, OrderThroughRealCuts)
{
    SLine t;
    CScriptRecognizer& far = t.Arc(45, {{"a", 40}});
    CScriptRecognizer& near = t.Arc(25, {{"b", 40}});
    // Equal quality and strength: the nearer target first.
    EXPECT_TRUE(far.IsAfter(near));
    EXPECT_FALSE(near.IsAfter(far));
    // A cut through ink is weaker: 20 points of quality make up for it.
    CScriptRecognizer& through = t.Arc(15, {{"c", 59}});
    EXPECT_TRUE(through.IsAfter(near));
    EXPECT_TRUE(through.TouchesWeakCut());
    EXPECT_FALSE(near.TouchesWeakCut());
    t.source->SortArcs();
    EXPECT_EQ(&t.source->Arc(0), &near);
    EXPECT_EQ(&t.source->Arc(2), &through);
}

TEST(ImageRecognizer, FragmentInfo)
{
    // The line stands at (100, 40) on the page; its runs were widened by 2 pixels.
    SLine t(MakeLine(70, {{10, 5, 20, 25}, {30, 5, 40, 25}, {50, 5, 60, 25}}, 100, 40, 2));
    CScriptRecognizer& arc = t.Arc(25, {{"a", 50}, {"o", 30}});
    arc.GetReserve().weight = 45;
    arc.SetState(CImageRecognizer::RS_Doubtful | CImageRecognizer::RS_Optional);
    t.source->SetPosition(3);
    t.Vertex(25).SetPosition(4);
    t.source->SetFlags(CImageSplitter::SF_ReliableBase);
    arc.Spanned = 1;
    arc.FillFragmentInfo();
    const CFragmentInfo& info = arc.GetInfo();
    EXPECT_EQ(info.sourcePosition, 3);
    EXPECT_EQ(info.targetPosition, 4);
    EXPECT_EQ(info.bestGrapheme, GetGraphemeByName("a"));
    EXPECT_EQ(info.bestWeight, 50);
    EXPECT_EQ(info.reserveWeight, 45);
    EXPECT_EQ(info.cutKinds, 3u | (5u << 5));
    EXPECT_EQ(info.baseLineReliable, 1);
    EXPECT_EQ(info.ascent, 20);
    EXPECT_EQ(info.descent, 0);
    // The letter [10, 20) x [5, 25) on the page, right and bottom widened.
    EXPECT_EQ(std::vector<int>({info.left, info.top, info.right, info.bottom}),
              std::vector<int>({110, 45, 122, 67}));
    EXPECT_EQ(info.flagsA, CFragmentInfo::FA_HasPicture | CFragmentInfo::FA_Certain | CFragmentInfo::FA_SpansOne |
                               CFragmentInfo::FA_ReserveConfident);
    EXPECT_EQ(info.flagsB, CFragmentInfo::FB_Doubtful | CFragmentInfo::FB_Optional);
    // The list was cleaned (the unknown variant added) and its levels set.
    const CShortRecResult& list = arc.GetResult();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2].grapheme, GetGraphemeByName("UNKNOWN"));
    EXPECT_EQ(ConfidenceLevelB(list[1]), 1);

    // An empty candidate: a zero rectangle, no picture flag, but confidence levels.
    CScriptRecognizer* empty = new CScriptRecognizer(CMetricImage(), *t.line, t.fragment, SArcScript{}, t.script.log);
    t.source->AddArc(empty, &t.Vertex(45));
    CRecVariant v;
    v.grapheme = GetGraphemeByName("x");
    v.weight = 20;
    empty->GetResult().Insert(v);
    empty->FillFragmentInfo();
    const CFragmentInfo& e = empty->GetInfo();
    EXPECT_EQ(std::vector<int>({e.left, e.top, e.right, e.bottom}), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(e.flagsA & CFragmentInfo::FA_HasPicture, 0);
    EXPECT_EQ(ConfidenceLevelA(empty->GetResult()[0]), 4);
    EXPECT_EQ(ConfidenceLevelB(empty->GetResult()[0]), 1);
}

// A line whose slant moves each row a quarter of its row number back.
class CSlantedLine : public CTypesetLine {
public:
    using CTypesetLine::CTypesetLine;
    Mrw::rational GetSlant() const override { return Mrw::rational(1, 4); }
};

TEST(ImageRecognizer, FragmentInfoOfASlantedLine)
{
    CLineRequest r;
    r.baseInBand = 25;
    r.lineHeight = 20;
    r.resolution = Mrw::rational(300, 1);
    r.scale = r.unit = Mrw::rational(1, 1);
    r.modeBits = 1;
    // A stroke whose row y covers [8 + y / 4, +3), y / 4 rounded to nearest.
    std::vector<SBox> rows;
    for (int y = 5; y < 25; ++y) rows.push_back({8 + (y + 2) / 4, y, 11 + (y + 2) / 4, y + 1});
    Mrw::CPtr<CSlantedLine> line(new CSlantedLine(Draw(40, 30, rows), r, nullptr));
    line->BuildGapList();
    CScriptFragment f(*line, 40);
    SLineScript script;
    CScriptGraph graph;
    auto* a = new CScriptSplitter(0, f, script);
    graph.Append(a);
    CImageSplitter* b = new CScriptSplitter(30, f, script);
    a->InsertVertexSorted(b);
    bool merge = false;
    CImageRecognizer* arc = a->CreateArc(*b, false, merge);
    a->AttachArc(arc, *b);
    ASSERT_EQ(arc->GetImage().GetRect(), Mrw::CRect(9, 5, 17, 25));
    arc->FillFragmentInfo();
    // Every row moved back by its share of the slant: the sides of the upright stroke.
    const CFragmentInfo& info = arc->GetInfo();
    EXPECT_EQ(info.left, 8);
    EXPECT_EQ(info.right, 11);
    EXPECT_EQ(info.top, 5);
    EXPECT_EQ(info.bottom, 25);
}

int g_runs = 0;
int AnswerTwo(const CMetricImage&, uint32_t, CRecVariant& v)
{
    ++g_runs;
    return v.grapheme == GetGraphemeByName("a") ? 2 : -1;
}

TEST(ImageRecognizer, StructuralDecision)
{
    SLine t;
    CScriptRecognizer& arc = t.Arc(25, {{"a", 50}, {"b", 40}});
    // Without the structural mode bit: 1, and no program runs.
    LineFrag::SetStructuralDecisionRunner(AnswerTwo);
    g_runs = 0;
    EXPECT_EQ(arc.GetVariantDecision(0), 1);
    EXPECT_EQ(g_runs, 0);
    t.fragment.Mode = LineFrag::FM_Structural;
    EXPECT_EQ(arc.GetVariantDecision(0), 2);
    EXPECT_EQ(arc.GetVariantDecision(1), 1);  // no structural pattern for b
    EXPECT_EQ(g_runs, 2);
    // A stored decision is answered as it stands.
    arc.GetResult()[1].flags |= RVF_Structural;
    arc.GetResult()[1].packed = 3u << 3;
    EXPECT_EQ(arc.GetVariantDecision(1), 3);
    // Without a program: 1, not an error.
    LineFrag::SetStructuralDecisionRunner(nullptr);
    EXPECT_EQ(arc.GetVariantDecision(0), 1);
    EXPECT_THROW(arc.GetVariantDecision(2), Mrw::CInternalError);
    EXPECT_THROW(arc.GetVariantDecision(-1), Mrw::CInternalError);
}

TEST(ImageRecognizer, OuterVariantRecollectsConfidentVariants)
{
    SLine t;
    CScriptRecognizer& arc = t.Arc(15, {{"a", 35}});  // a cut through ink: strength 0
    t.source->CollectConfidentVariants();
    ASSERT_EQ(t.source->GetConfidentVariants().size(), 1u);
    arc.AddOuterVariant(GetGraphemeByName("c"), 40, t.Vertex(15), *t.source);
    // Raised to 40 with the new variant at 39 beside it: both confident now.
    EXPECT_EQ(arc.GetQuality(), 40);
    EXPECT_EQ(t.source->GetConfidentVariants().size(), 2u);
}

TEST(ImageRecognizer, ThicknessAndRunCount)
{
    SLine t(MakeLine(70, {{10, 5, 20, 25}, {30, 5, 40, 25}, {50, 5, 60, 25}}, 0, 0, 3));
    CScriptRecognizer& arc = t.Arc(25, {{"a", 50}});
    int accumulator = 1;
    EXPECT_NEAR(arc.GetThicknessAndCount(accumulator), 10.0, 1e-9);
    // 20 rows of one run and a terminator, times the stroke correction 3.
    EXPECT_EQ(accumulator, 1 + 40 * 3);
    // Asked again (the page text asks in every description of the word): the same thickness,
    // and the runs counted again.
    EXPECT_NEAR(arc.GetThicknessAndCount(accumulator), 10.0, 1e-9);
    EXPECT_EQ(accumulator, 1 + 2 * 40 * 3);
}

}  // namespace
