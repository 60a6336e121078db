// The division expert on a scripted line: the comparator hands the structural runner the image
// of the disputed stretch and the rule's pattern pair, and turns its answer into a preference.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/DivisionPatternHook.h"
#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace {

using namespace SplitterFixture;
using LineFrag::CContextVariant;

// What the runner was handed, and what it answers.
struct SSeen {
    const CMetricImage* image = nullptr;
    Mrw::CRect rect;
    int baseLine = 0;
    std::pair<int32_t, int32_t> pair;
    int runs = 0;
};
SSeen g_seen;
std::optional<int32_t> g_answer;

std::optional<int32_t> FakeRunner(const CMetricImage& image, uint32_t, int32_t first, int32_t second)
{
    g_seen.image = &image;
    g_seen.rect = image.GetRect();
    g_seen.baseLine = image.GetBaseLine();
    g_seen.pair = {first, second};
    ++g_seen.runs;
    return g_answer;
}

int Named(const char* name) { return GetGraphemeByName(Lumen::ToNameList(name).Ptr()); }

class CRunComparator : public Context::CRasterFragmentComparator {
public:
    CRunComparator() : CRasterFragmentComparator(nullptr) {}
    using CRasterFragmentComparator::RunDivisionPattern;
};

// "r" [10,16) and "n" [19,28) on a line of letter height 20, base line 25: cuts 9, 18 and 29,
// with the arcs "r" 9-18, "n" 18-29 and "m" 9-29 in the graph.
struct CRunLine {
    CRunLine()
    {
        LineFrag::SetDivisionPatternRunner(&FakeRunner);
        g_seen = {};
        g_answer = 23;
        script.targets[9] = {18, 29};
        script.targets[18] = {29};
        script.arcs[{9, 18}].variants = {{"r", 50}};
        script.arcs[{18, 29}].variants = {{"n", 50}};
        script.arcs[{9, 29}].variants = {{"m", 50}};
        graph.Start(new CScriptSplitter(9, fragment, script));
        r = ArcOf(9, 18), n = ArcOf(18, 29), m = ArcOf(9, 29);
    }
    ~CRunLine() { LineFrag::SetDivisionPatternRunner(nullptr); }
    CRunLine(const CRunLine&) = delete;
    CRunLine& operator=(const CRunLine&) = delete;

    CImageRecognizer* ArcOf(int from, int to) const
    {
        CScriptSplitter* v = graph.Find(from);
        if (v == nullptr) return nullptr;
        for (int i = 0; i < v->ArcCount(); ++i) {
            auto& arc = static_cast<CImageRecognizer&>(v->Arc(i));
            if (static_cast<CScriptSplitter*>(arc.GetTarget())->X == to) return &arc;
        }
        return nullptr;
    }
    static CContextVariant Word(const std::vector<CImageRecognizer*>& arcs)
    {
        CContextVariant v;
        v.Length = int16_t(arcs.size());
        v.CoreEnd = v.Length;
        v.Letters = new CContextVariant::SLetter[arcs.size()];
        for (size_t i = 0; i < arcs.size(); ++i) {
            v.Letters[i].Arc = arcs[i];
            v.Letters[i].Grapheme = arcs[i]->GetResult()[0].grapheme;
        }
        return v;
    }
    std::optional<int32_t> Run(const CContextVariant& a, const CContextVariant& b)
    {
        Context::SDivisionRequest q;
        q.a = &a, q.b = &b;
        q.firstA = 0, q.lastA = a.Length - 1, q.firstB = 0, q.lastB = b.Length - 1;
        return comparator.RunDivisionPattern(q, 3, 7);
    }

    Mrw::CPtr<CTypesetLine> line = MakeLine(34, {{10, 5, 16, 25}, {19, 5, 28, 25}});
    CScriptFragment fragment{*line, 29};
    SLineScript script;
    CScriptGraph graph;
    CImageRecognizer *r = nullptr, *n = nullptr, *m = nullptr;
    CRunComparator comparator;
};

TEST(LinearDivision, RunSeesTheSingleFragmentElseTheLineBetweenTheCuts)
{
    CRunLine t;
    ASSERT_TRUE(t.r && t.n && t.m);
    CImageRecognizer *r = t.r, *n = t.n, *m = t.m;
    const auto Run = [&](const CContextVariant& a, const CContextVariant& b) { return t.Run(a, b); };
    const CContextVariant rn = CRunLine::Word({r, n}), merged = CRunLine::Word({m});
    // A's single fragment, then B's.
    EXPECT_EQ(Run(merged, rn), 23);
    EXPECT_EQ(g_seen.image, &m->GetWorkingImage());
    EXPECT_EQ(g_seen.pair, std::make_pair(3, 7));
    EXPECT_EQ(Run(rn, merged), 23);
    EXPECT_EQ(g_seen.image, &m->GetWorkingImage());
    // Neither single: the line's image from the cut before "r" to the cut after "n", with the
    // line's base line.
    EXPECT_EQ(Run(rn, rn), 23);
    EXPECT_NE(g_seen.image, &r->GetWorkingImage());
    EXPECT_NE(g_seen.image, &n->GetWorkingImage());
    EXPECT_EQ(g_seen.rect.left, 10);
    EXPECT_EQ(g_seen.rect.right, 28);
    EXPECT_EQ(g_seen.rect.top + g_seen.baseLine, 25);
    EXPECT_EQ(g_seen.runs, 3);
    // No runner installed: no pattern.
    LineFrag::SetDivisionPatternRunner(nullptr);
    EXPECT_EQ(Run(rn, merged), std::nullopt);
}

TEST(LinearDivision, RunAsksTheRulesPairAndSignsItsAnswerForA)
{
    CRunLine t;
    ASSERT_TRUE(t.r && t.n && t.m);
    CImageRecognizer *r = t.r, *n = t.n, *m = t.m;
    CRunComparator& comparator = t.comparator;
    const CContextVariant rn = CRunLine::Word({r, n}), merged = CRunLine::Word({m});
    const int32_t rnPattern = Named("merge_r_n"), mPattern = Named("merge_m");
    ASSERT_GT(rnPattern, 0);
    ASSERT_GT(mPattern, 0);
    const std::pair<int32_t, int32_t> pair = std::minmax(rnPattern, mPattern);
    // Positive answers favour the smaller pattern grapheme: "r" "n" when merge_r_n is smaller.
    const int32_t forRn = rnPattern < mPattern ? 23 : -23;
    const struct {
        const CContextVariant *a, *b;
        std::optional<int32_t> answer;
        int32_t expected;
    } cases[] = {
        {&rn, &merged, 23, forRn},
        {&merged, &rn, 23, -forRn},
        {&rn, &merged, INT32_MAX, 0},      // no decision
        {&rn, &merged, std::nullopt, 0},   // no pattern for the pair
        {&rn, &rn, 23, 0},                 // two divisions: no rule, no run
    };
    for (const auto& c : cases) {
        g_answer = c.answer;
        g_seen = {};
        Context::SDivisionRequest q;
        q.a = c.a, q.b = c.b;
        q.firstA = 0, q.lastA = c.a->Length - 1, q.firstB = 0, q.lastB = c.b->Length - 1;
        EXPECT_EQ(comparator.CompareDivisions(q), c.expected) << c.a->Length << " " << c.b->Length;
        if (c.a->Length != c.b->Length) {
            EXPECT_EQ(g_seen.pair, pair);
            EXPECT_EQ(g_seen.image, &m->GetWorkingImage());
        } else {
            EXPECT_EQ(g_seen.runs, 0);
        }
    }
}

}  // namespace
