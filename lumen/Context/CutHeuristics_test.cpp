// The cut rules of context analysis: the list as built, and pair scores against the rules
// worked out by hand.
#include "lumen/Context/CutHeuristics.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }

// An accented form of "i" from its ring in the accent table.
int AccentedI()
{
    const CGridAccentTable& t = GetAccentTable();
    const int i = G("i");
    for (int g = t[i].next; g != i; g = t[g].next)
        if (IsAccentAbove(t[g].kind)) return g;
    return 0;
}

TEST(CutHeuristics, TheListHoldsEveryRule)
{
    EXPECT_EQ(Lumen::ModuleConstants().Get<Lumen::CCutRules>("CutRules").size(), 189u);
    EXPECT_EQ(Context::GetCutRuleTable().RuleCount(), 189);
}

TEST(CutHeuristics, PairScores)
{
    const Context::CCutRuleTable& t = Context::GetCutRuleTable();
    const int accented = AccentedI();
    ASSERT_NE(accented, 0);
    const struct {
        int left, right, leftCode, rightCode, score;
        const char* why;
    } cases[] = {
        {G("r"), G("|"), 2, 1, 0, "-15 exact, +15 any before '|' at 1"},
        {G("|"), G("|"), 4, 4, 20, "-10 exact, +15 each side"},
        {G("n"), G("i"), 2, 2, 15, "n before i in the upper third"},
        {G("i"), G("a"), 3, 0, 15, "i at 3 before any"},
        {accented, G("a"), 3, 0, 15, "an accented i is an i"},
        {G("l"), G("|"), 4, 4, 20, "l is in the class of '|'"},
        {G("black_square"), G("t"), 0, 1, 20, "a black square is a bullet"},
        {G("blt"), G("t"), 7, 1, 20, "<8 takes 7"},
        {G("|"), G("|"), 10, 4, 0, "10 matches no rule, not even <8"},
        {G("|"), G("a"), 11, 11, 0, "nor does 11"},
        {G("c"), G(")"), 0, 4, 25, "20 of the first 'c' rule and 5 of any before ')' at 4"},
        {G("c"), G(")"), 0, 3, 10, "the second 'c' rule"},
        {G("a"), G("b"), 1, 1, 0, "no rule names either"},
        {20000, G("|"), 1, 1, 15, "an id with no class finds only any-before rules"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Context::CutPairScore(c.left, c.right, t, c.leftCode, c.rightCode), c.score) << c.why;
    // The overlap of the two "c" rules: the one listed first wins.
    EXPECT_EQ(t.FindCutRule(G("c"), G(")"), 5, 4), 20);
    EXPECT_EQ(t.FindCutRule(20000, 0, 1, 1), 0);
}

TEST(CutHeuristics, MergedClasses)
{
    const std::vector<int32_t>& classes = Context::InitCutheurGraphemeSets();
    EXPECT_EQ(classes[size_t(AccentedI())], G("i"));
    for (const char* name : {"black_triangle_up", "bullseye", "tick", "black_diamond_x", "white_star"})
        EXPECT_EQ(classes[size_t(G(name))], G("blt")) << name;
    EXPECT_EQ(classes[size_t(G("a"))], G("a"));
}

TEST(CutHeuristics, WordPenaltyChecksItsRange)
{
    const LineFrag::CContextVariant empty;
    const Context::CCutRuleTable& t = Context::GetCutRuleTable();
    EXPECT_EQ(Context::GetVariantCutPenalty(empty, t), 0);
    EXPECT_EQ(Context::GetWordCutPenalty(empty, t, 0, 0), 0);
    EXPECT_THROW(Context::GetWordCutPenalty(empty, t, 0, 1), Mrw::CInternalError);
    EXPECT_THROW(Context::GetWordCutPenalty(empty, t, -1, 0), Mrw::CInternalError);
}

TEST(CutHeuristics, RulesMustNameClassRepresentatives)
{
    std::vector<int32_t> classes = Context::InitCutheurGraphemeSets();
    EXPECT_THROW(Context::CCutRuleTable({{0, 1, 0, 1, 5}}, classes), Mrw::CInternalError);
    EXPECT_THROW(Context::CCutRuleTable({{G("l"), 1, 0, 8, 5}}, classes), Mrw::CInternalError);
    const Context::CCutRuleTable ok({{G("a"), 8, 0, 8, 5}, {0, 1, G("b"), 2, 3}}, classes);
    EXPECT_EQ(Context::CutPairScore(G("a"), G("b"), ok, 1, 2), 8);
}

}  // namespace
