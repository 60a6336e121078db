#include "lumen/VidOvide/classifiers/GlueRules.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {
namespace {

int G(const std::string& name) { return GetGraphemeByName(ToNameList(name).Ptr()); }

CGraphemeSet SetOf(const std::string& names) {
    CGraphemeSet set;
    set.FromString(ToNameList(names).Ptr());
    return set;
}

class GlueRules : public testing::Test {
protected:
    static void SetUpTestSuite() { CreateGlueRuleTable(); }
    static void TearDownTestSuite() { DestroyGlueRuleTable(); }
    const CGlueRuleTable& table = GetGlueRuleTable();

    const SGlueRule* FindRule(const std::string& left, const std::string& right,
                              const std::string& glued) const {
        for (const SGlueRule& r : table.Find(G(left)))
            if (r.right == G(right) && r.glued == G(glued)) return &r;
        return nullptr;
    }
};

// Every row resolves but the four whose names the catalog lacks; those are left out, named,
// in table order, and start-up goes on.
TEST_F(GlueRules, RowsResolveButTheFourTheCatalogLacks) {
    const CGlueRuleRows& rows = ModuleConstants().Get<CGlueRuleRows>("GlueRules");
    ASSERT_EQ(rows.size(), 210u);
    EXPECT_EQ(table.LeftOut(), (std::vector<std::string>{"м- | м", "м- i м", "h_' h_' h_\"",
                                                         "h_, h_, h_\"1"}));
    EXPECT_EQ(table.Rules().size(), 206u);
    // The double-quote rows and the class heads are in the catalog.
    EXPECT_NE(FindRule("'", "'", "\""), nullptr);
    EXPECT_NE(FindRule(",", ",", "\"1"), nullptr);
    EXPECT_EQ(table.GetClass(G("l1")), G("|"));
    EXPECT_EQ(table.GetClass(G("и-")), G("н-"));
    EXPECT_EQ(table.GetClass(G("!1")), G("i"));
    EXPECT_EQ(table.GetClass(G("tick")), G("blt"));
    EXPECT_EQ(table.GetClass(G("x")), G("x"));
}

// The rows that carry their own conditions and penalties keep them; the others never read better
// than their pieces and ask for a structural estimate.
TEST_F(GlueRules, RowsKeepTheirFlagsAndPenalties) {
    struct Case {
        const char *left, *right, *glued;
        uint32_t flags;
        int32_t first, second;
    };
    for (const Case& c : {Case{"|", "|", "||", 0, -1, -1}, Case{"г", "i", "П", 0x2001, -1, 2},
                          Case{"'", "|", "1", 0x40C, -2, 2}, Case{"ь", "|", "ы", 0, 6, 6},
                          Case{"j", "|", "л", 0, -10, -5}, Case{"blt", ",", ";", 0x17, -1, -55},
                          Case{";", "|", "a", 0x1C00, 1, -55}, Case{"|", ".", "L", 0xC02, -9, -55},
                          Case{"A", "E", "AE", 8, 0, -3}, Case{"'", "A", "'A", 6, 1, 1},
                          Case{"(", ")", "o", 0x2000, -55, -55}, Case{"h_,", "h_,", "h_\"1", 0x2000, -55, -55}}) {
        int unused = 0;
        if (!FindGraphemeByName(ToNameList(c.glued).Ptr(), unused)) continue;  // left out above
        const SGlueRule* rule = FindRule(c.left, c.right, c.glued);
        ASSERT_NE(rule, nullptr) << c.left << " " << c.right << " " << c.glued;
        EXPECT_EQ(std::make_tuple(rule->flags, rule->firstPenalty, rule->secondPenalty),
                  std::make_tuple(c.flags, c.first, c.second))
            << c.left << " " << c.right << " " << c.glued;
    }
}

// The rules are sorted by left, right and glued id; each left id's range holds exactly its
// rules, the ranges cover the table, and ids outside the index have none.
TEST_F(GlueRules, IndexCoversTheSortedRules) {
    const auto rules = table.Rules();
    for (std::size_t i = 1; i < rules.size(); ++i)
        EXPECT_LE(std::tie(rules[i - 1].left, rules[i - 1].right, rules[i - 1].glued),
                  std::tie(rules[i].left, rules[i].right, rules[i].glued));
    std::size_t covered = 0;
    for (int id = 0; id < CGlueRuleTable::IndexedIdsCount; ++id) {
        for (const SGlueRule& r : table.Find(id)) EXPECT_EQ(r.left, id);
        covered += table.Find(id).size();
    }
    EXPECT_EQ(covered, rules.size());
    // г starts six rules for П and n and one for m.
    EXPECT_EQ(table.Find(G("г")).size(), 7u);
    EXPECT_TRUE(table.Find(G("z")).empty());
    EXPECT_TRUE(table.Find(-1).empty());
    EXPECT_TRUE(table.Find(CGlueRuleTable::IndexedIdsCount).empty());
    EXPECT_TRUE(table.Find(GraphemeIdsCount).empty());
    for (const SGlueRule& r : rules) EXPECT_TRUE(table.RightFragments().Has(r.right));
    for (int id = table.RightFragments().GetFirst(); id >= 0; id = table.RightFragments().GetNext(id)) {
        bool isRight = false;
        for (const SGlueRule& r : rules) isRight |= r.right == id;
        EXPECT_TRUE(isRight) << GetGraphemeName(id).ToUtf8();
    }
}

// Closing {П}: its fragments, their class mates but the excluded !1, the fragments of the
// class mate 1, and the class mates of blt, and nothing more.
TEST_F(GlueRules, ExtendSetClosesOverFragmentsAndClassMates) {
    CGraphemeSet set = SetOf("П");
    table.ExtendSet(set);
    const CGraphemeSet expected = SetOf(
        "П г r | i т- I l 1 l1 ! ' blt black_triangle_up white_triangle_up black_triangle_down "
        "white_triangle_down black_diamond white_diamond black_circle white_circle bullseye "
        "black_square white_square black_star white_star black_triangle_right "
        "white_triangle_right black_triangle_left white_triangle_left black_diamond_x tick");
    EXPECT_EQ(set.ToString().ToUtf8(), expected.ToString().ToUtf8());
    EXPECT_FALSE(set.Has(G("!1")));
}

// A set holding no glued grapheme comes back as it was, the empty set too; an unbuilt set is
// an internal error.
TEST_F(GlueRules, ExtendSetLeavesSetsWithoutGluedGraphemes) {
    for (const char* names : {"z Z 7 |", ""}) {
        CGraphemeSet set = SetOf(names);
        for (const SGlueRule& r : table.Rules()) ASSERT_FALSE(set.Has(r.glued)) << names;
        const CGraphemeSet before = set;
        table.ExtendSet(set);
        EXPECT_EQ(set, before) << names;
    }
    CGraphemeSet unbuilt;
    EXPECT_THROW(table.ExtendSet(unbuilt), Mrw::CInternalError);
}

// Built from rows given out of order: a row with an unknown name is left out, not an error,
// and the others are sorted within their left grapheme.
TEST_F(GlueRules, UnknownNameLeavesItsRowOut) {
    const CGlueRuleRows rows{{"г", "|", "П", 1, 2, 3},
                             {"no-such-grapheme", "|", "П", 0, 0, 0},
                             {"г", "i", "n", 4, 5, 6},
                             {"(", ")", "no-such-glued", 0, 0, 0},
                             {"г", "i", "П", 7, 8, 9}};
    const CGraphemeClasses classes(std::vector<std::vector<int>>{{G("|"), G("I")}});
    CGraphemeSet excluded;
    excluded.Clear();
    const CGlueRuleTable small(rows, classes, excluded);
    EXPECT_EQ(small.LeftOut(), (std::vector<std::string>{"no-such-grapheme | П", "( ) no-such-glued"}));
    ASSERT_EQ(small.Rules().size(), 3u);
    const auto found = small.Find(G("г"));
    ASSERT_EQ(found.size(), 3u);
    for (std::size_t i = 1; i < found.size(); ++i)
        EXPECT_LE(std::tie(found[i - 1].right, found[i - 1].glued), std::tie(found[i].right, found[i].glued));
    EXPECT_TRUE(small.Find(G("(")).empty());
    CGraphemeSet set = SetOf("П");
    small.ExtendSet(set);
    EXPECT_EQ(set, SetOf("П г | i I"));
}

}  // namespace
}  // namespace Lumen
