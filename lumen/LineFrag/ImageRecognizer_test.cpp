// Width quality, arc order, variant clean-up, confidence levels, the dash test and outer
// variants, on hand-made variant lists.
#include "lumen/LineFrag/ImageRecognizer.h"

#include <gtest/gtest.h>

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

}  // namespace
