#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "lumen/VidOvide/results/ProbableGraphemesMapping.h"
#include "lumen/VidOvide/results/SubstitutionTable.h"
#include "platform/Marrow/Exception.h"

using namespace Lumen;

namespace {

int G(const char* name) {
    const int g = GetGraphemeByName(name);
    EXPECT_GT(g, 0) << name;
    return g;
}

CGraphemeSet Set(std::initializer_list<const char*> names) {
    CGraphemeSet set;
    set.Clear();
    for (const char* n : names) set.Add(G(n));
    return set;
}

class ProbableGraphemes : public testing::Test {
protected:
    void SetUp() override { ResultsTest::BuildModuleTables(); }
};

}  // namespace

// The module's rows, as the structural patterns expect them (the Cyrillic pe, el and ghe by
// their Windows-1251 names).
TEST_F(ProbableGraphemes, TheModuleRows) {
    const std::tuple<const char*, const char*, int, unsigned> rows[] = {
        {"2", "z", 0, 1},    {"3", "a", 0, 1},     {"5", "s", -10, 1},    {"o", "bug", -50, 1},
        {"s", "5", 0, 1},    {"|", "]", 0, 1},     {"\xEF", "n", 0, 1},      {"\xEF", "pi", -50, 2},
        {"\xEF", "\xEB", -50, 4},  {"\xE3", "r", 0, 1},     {"t", "l1", -3, 1}};
    std::vector<std::tuple<int, int, int, unsigned>> expected, found;
    for (const auto& [from, to, weight, flags] : rows) expected.emplace_back(G(from), G(to), weight, flags);
    for (const CSubstitution& s : ProbableGraphemesMapping().Entries())
        found.emplace_back(s.source, s.target, s.cost, s.flags);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(ProbableGraphemes, Queries) {
    const CSubstitutionTable& m = ProbableGraphemesMapping();
    struct CFlagsCase {
        const char* key;
        std::initializer_list<const char*> set;
        uint32_t expected;
    };
    const CFlagsCase flags[] = {
        {"5", {"s"}, 1},
        {"5", {"s", "z"}, 9},
        {"5", {}, 0},
        {"5", {"z"}, 8},
        {"z", {"2"}, 8},               // no rows
        {"\xEF", {"n", "pi", "\xEB"}, 7},
        {"\xEF", {"n", "pi", "\xEB", "a"}, 15},
    };
    for (const CFlagsCase& c : flags) {
        EXPECT_EQ(GetMappingFlags(m, G(c.key), Set(c.set)), c.expected) << c.key << " with " << c.set.size() << " graphemes";
        EXPECT_EQ(GetProbableGraphemesMappingFlags(G(c.key), Set(c.set)), c.expected) << c.key;
    }
    EXPECT_EQ(GetMappingFlags(m, -1, Set({"s"})), 8u);
    EXPECT_EQ(GetMappingFlags(m, CSubstitutionTable::IndexSize, Set({})), 0u);

    CGraphemeSet mapped = Set({"a"});
    GetMappedGraphemes(m, G("\xEF"), 1, mapped);
    EXPECT_EQ(mapped, Set({"n"}));
    GetMappedGraphemes(m, G("\xEF"), 6, mapped);
    EXPECT_EQ(mapped, Set({"pi", "\xEB"}));
    GetMappedGraphemes(m, G("z"), 7, mapped);
    EXPECT_TRUE(mapped.IsEmpty());

    EXPECT_EQ(GetMappingWeight(m, G("t"), G("l1"), 1), -3);
    EXPECT_EQ(GetMappingWeight(m, G("t"), G("l1"), 2), INT32_MIN);
    EXPECT_EQ(GetMappingWeight(m, G("\xEF"), G("\xEB"), 7), -50);
    EXPECT_EQ(GetMappingWeight(m, G("l1"), G("t"), 7), INT32_MIN);
    EXPECT_TRUE(HasMapping(m, G("2"), G("z"), 1));
    EXPECT_FALSE(HasMapping(m, G("z"), G("2"), 1));
    EXPECT_FALSE(HasMapping(m, G("2"), G("z"), 6));
    EXPECT_FALSE(HasMapping(m, 200000, G("z"), 7));
}

// Rows that break the mapping's rules stop the query that meets them.
TEST_F(ProbableGraphemes, BrokenRowsAreInternalErrors) {
    const int a = G("a"), b = G("b"), c = G("c");
    CSubstitutionTable overlapping;
    overlapping.Add(a, b, 0, 1);
    overlapping.Add(a, c, 0, 3);
    overlapping.Finalize();
    EXPECT_THROW(GetMappingFlags(overlapping, a, Set({"b", "c"})), Mrw::CInternalError);

    CSubstitutionTable stored8;
    stored8.Add(a, b, 0, 8);
    stored8.Finalize();
    EXPECT_THROW(GetMappingFlags(stored8, a, Set({"b"})), Mrw::CInternalError);
    EXPECT_EQ(GetMappingFlags(stored8, a, Set({"c"})), 8u);  // the row is not taken

    CSubstitutionTable twice;
    twice.Add(a, b, 0, 1);
    twice.Add(a, b, -5, 2);
    twice.Finalize();
    CGraphemeSet set = Set({});
    EXPECT_THROW(GetMappedGraphemes(twice, a, 3, set), Mrw::CInternalError);
    GetMappedGraphemes(twice, a, 2, set);
    EXPECT_EQ(set, Set({"b"}));
}
