// Tests of substitution tables: building, finalization, lookups, the module's tables built from
// data/substitutions, and the accent extension checked against ICU's decompositions.
#include "lumen/VidOvide/results/SubstitutionTable.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <map>
#include <set>

#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "platform/Marrow/Exception.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }

// A UTF-8 name as the 8-bit lookups take it.
int GU(const char* utf8) {
    // Borrows the list parser for its conversion to 8-bit text, wrapping the name in a one-row
    // group list. The letter T serves only to label errors.
    std::string names = ParseGroupList(std::string(utf8) + "\t0\t0\n", 'T')[0].names;
    return GetGraphemeByName(names.c_str());
}

std::vector<CSubstitution> Entries(const CSubstitutionTable& t) {
    return {t.Entries().begin(), t.Entries().end()};
}

// The accessors fail until the module's tables exist, so each test asks for them first. A throw
// there is a fatal failure in SetUp, and the test body is not run.
class SubstitutionTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(ResultsTest::BuildModuleTables()); }
};

TEST_F(SubstitutionTable, GroupsGiveEveryOrderedPair) {
    for (const char* names : {"a b", "a b c", "a b c d e"}) {
        CSubstitutionTable table(std::vector<CSubstitutionGroupRow>{{names, -3, 0x10}});
        std::vector<int> members = GraphemeListFromString(names);
        size_t n = members.size();
        // Two names give 2 entries, three give 6 and five give 20.
        EXPECT_EQ(table.Entries().size(), n * (n - 1)) << names;
        // Comparing with a != b also checks that no member substitutes itself.
        for (int a : members)
            for (int b : members) EXPECT_EQ(table.CanSubstitute(a, b), a != b) << names;
        for (const CSubstitution& s : table.Entries()) {
            EXPECT_EQ(s.cost, -3);
            EXPECT_EQ(s.flags, 0x10u);
        }
    }
}

TEST_F(SubstitutionTable, FinalizationSortsAndKeepsTheCheapestOfEqualEntries) {
    CSubstitutionTable table;
    int a = G("a"), b = G("b"), c = G("C");
    table.Add(b, a, 0, 0);
    table.Add(a, c, -5, 1);
    table.Add(a, c, -2, 1);  // same flags: only the larger cost stays
    table.Add(a, c, -3, 2);  // other flags: an entry of its own
    table.Add(a, b, -5, 1);
    table.Add(a, b, -2, 2);  // lies between the two entries of flags 1 after sorting by cost
    // With costs sorted first, the entries of a to b would stand as (-2, 1), (-2, 2), (-5, 1). The
    // two of flags 1 would not be neighbours, and removing adjacent duplicates would keep both.
    table.Add(a, b, -2, 1);
    table.Finalize();
    // Seven entries go in and five remain: one a-to-b and one a-to-C entry of flags 1 lose to a
    // larger cost.
    std::vector<CSubstitution> expected = {
        {a, b, -2, 1}, {a, b, -2, 2}, {a, c, -2, 1}, {a, c, -3, 2}, {b, a, 0, 0}};
    // The order follows grapheme ids, and the test does not rely on whether b or C has the smaller
    // one. It does take a to come before b.
    if (b > c) std::swap(expected[0], expected[2]), std::swap(expected[1], expected[3]);
    auto entries = Entries(table);
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].source, expected[i].source) << i;
        EXPECT_EQ(entries[i].target, expected[i].target) << i;
        EXPECT_EQ(entries[i].cost, expected[i].cost) << i;
        EXPECT_EQ(entries[i].flags, expected[i].flags) << i;
    }
    // Two entries for b and two for C; C itself occurs only as a target, so its range is empty.
    EXPECT_EQ(table.Range(a).size(), 4u);
    EXPECT_EQ(table.Range(b).size(), 1u);
    EXPECT_TRUE(table.Range(c).empty());
}

TEST_F(SubstitutionTable, RangesAndFaults) {
    CSubstitutionTable table;
    // A new table has no index yet, and that is what Range tests, not whether the table is open.
    EXPECT_THROW(table.Range(1), Mrw::CInternalError);  // never finalized
    EXPECT_THROW(table.Add(5, 5, 0, 0), Mrw::CInternalError);
    // The largest source allowed, IndexSize - 1. The index then covers exactly IndexSize ids,
    // which Finalize still accepts.
    table.Add(131071, 7, 0, 0);
    table.Finalize();
    EXPECT_EQ(table.Range(131071).size(), 1u);
    // Ids outside the index are an ordinary question with an empty answer, not an error.
    EXPECT_TRUE(table.Range(131072).empty());
    EXPECT_TRUE(table.Range(-1).empty());
    EXPECT_FALSE(table.CanSubstitute(131072, 7));
    EXPECT_THROW(table.Add(1, 2, 0, 0), Mrw::CInternalError);

    table.Reopen();
    table.Add(3, 4, 0, 0);
    CGraphemeSet set;
    set.Clear();
    // The reopened table still has its old index, but a walk over all entries demands a closed
    // table, as the new ones are not yet sorted or merged.
    EXPECT_THROW(table.AddSourcesOfTargets(set, 0), Mrw::CInternalError);
    table.Finalize();
    EXPECT_TRUE(table.CanSubstitute(3, 4));
    // Finalizing again keeps the earlier entries beside the new one.
    EXPECT_TRUE(table.CanSubstitute(131071, 7));

    table.Reopen();
    table.Add(131072, 1, 0, 0);
    // One past the limit: the index would have to cover 131073 ids.
    EXPECT_THROW(table.Finalize(), Mrw::CInternalError);

    // The constructor looks up names directly and drops nothing, so an unknown name throws.
    EXPECT_THROW(CSubstitutionTable(std::vector<CSubstitutionPairRow>{{"a", "no such name", 0, 0}}),
                 Mrw::CInternalError);
}

TEST_F(SubstitutionTable, SourcesOfTargetsGrowDuringTheWalk) {
    CSubstitutionTable table;
    table.Add(10, 20, 0, 0x3);
    table.Add(30, 10, 0, 0x1);
    table.Add(40, 30, 0, 0x2);  // lacks bit 0 of the mask
    table.Add(5, 30, 0, 0x1);   // before 30 joins the set
    // Sorted by source, the walk meets 5 to 30, 10 to 20, 30 to 10 and 40 to 30, whatever the
    // order of the calls above.
    table.Finalize();
    CGraphemeSet set;
    set.Clear();
    set.Add(20);
    // From {20}, source 5 is passed over since 30 is not a member yet; 10 joins through 20, then
    // 30 through 10. Source 40 has a matching target by then, but its flags 0x2 lack the mask bit
    // 0x1.
    table.AddSourcesOfTargets(set, 0x1);
    std::vector<int> members;
    for (int g = set.GetFirst(); g >= 0; g = set.GetNext(g)) members.push_back(g);
    EXPECT_EQ(members, (std::vector<int>{10, 20, 30}));
}

TEST_F(SubstitutionTable, StrokeRuleWidensToTheWholeGroup) {
    std::vector<int> strokes = GraphemeListFromString("| I 1 l");
    CSubstitutionTable table;
    // A stroke as the source: the entry is made for each of the four members.
    AddByStrokeRule(table, strokes, G("l"), G("a"), -1, 4);
    // A stroke as the target: b is related to each of the four.
    AddByStrokeRule(table, strokes, G("b"), G("I"), 0, 0);
    // Neither is a stroke, so a single entry is added.
    AddByStrokeRule(table, strokes, G("b"), G("C"), 0, 0);
    table.Finalize();
    for (const char* m : {"|", "I", "1", "l"}) {
        EXPECT_TRUE(table.CanSubstitute(G(m), G("a"))) << m;
        EXPECT_TRUE(table.CanSubstitute(G("b"), G(m))) << m;
    }
    // 4 + 4 + 1 entries.
    EXPECT_EQ(table.Entries().size(), 9u);
}

TEST_F(SubstitutionTable, EveryListRowResolvesAndTheCountsHold) {
    // The expected row counts are tied to the list data: adding or removing a row in a list means
    // changing its number here. An empty list, such as C, is valid.
    struct List {
        char letter;
        bool groups;
        size_t rows;
    } lists[] = {{'A', true, 75}, {'B', false, 14}, {'C', false, 0},
                 {'D', false, 99}, {'F', false, 62}, {'G', true, 7}};
    for (const List& list : lists) {
        std::string_view text = SubstitutionListText(list.letter);
        std::vector<std::string> unresolved;
        size_t rows = 0;
        if (list.groups) {
            auto parsed = ParseGroupList(text, list.letter);
            // Taken before DropUnresolved, so that the comparison after it shows whether a group
            // was lost.
            rows = parsed.size();
            unresolved = UnresolvedNames(parsed);
            EXPECT_EQ(DropUnresolved(parsed, list.letter), 0);
            EXPECT_EQ(parsed.size(), rows);
        } else {
            auto parsed = ParsePairList(text, list.letter);
            rows = parsed.size();
            unresolved = UnresolvedNames(parsed);
        }
        EXPECT_EQ(rows, list.rows) << "list " << list.letter;
        EXPECT_TRUE(unresolved.empty()) << "list " << list.letter << ": " << ::testing::PrintToString(unresolved);
    }
}

// A name the catalog lacks costs its own substitutions, never the building of a table.
TEST_F(SubstitutionTable, NamesThatDoNotResolveAreLeftOut) {
    auto groups = ParseGroupList("a nosuch b\t0\t0\nC nosuch\t-1\t0\n", 'T');
    // The same name in two rows is reported twice.
    EXPECT_EQ(UnresolvedNames(groups), (std::vector<std::string>{"nosuch", "nosuch"}));
    // The rows must go through DropUnresolved before they reach a table; as parsed, they make the
    // constructor throw.
    EXPECT_THROW(CSubstitutionTable{groups}, Mrw::CInternalError);
    EXPECT_EQ(DropUnresolved(groups, 'T'), 2);
    ASSERT_EQ(groups.size(), 1u);  // "C" alone is no group
    EXPECT_EQ(groups[0].names, "a b");

    auto pairs = ParsePairList("a\tb\t0\t0\nnosuch\tb\t0\t0\na\tnosuch\t0\t0\n", 'T');
    EXPECT_EQ(UnresolvedNames(pairs).size(), 2u);
    // Two rows hold one unknown name each, so the count is 2 and only the row from a to b remains.
    EXPECT_EQ(DropUnresolved(pairs, 'T'), 2);
    CSubstitutionTable table(pairs);
    EXPECT_EQ(table.Entries().size(), 1u);
    EXPECT_TRUE(table.CanSubstitute(G("a"), G("b")));
}

TEST_F(SubstitutionTable, TablesOfTheLists) {
    // The text table comes from a group list, so the relation holds in both directions.
    EXPECT_TRUE(TextSubstitutions().CanSubstitute(G("6"), GU("б")));
    EXPECT_TRUE(TextSubstitutions().CanSubstitute(GU("б"), G("6")));
    EXPECT_TRUE(StandardSubstitutions().CanSubstitute(G("C"), G("G")));
    EXPECT_TRUE(StandardSubstitutions().CanSubstitute(G("l"), G("blt")));
    // This pair must be absent here and present in the Hebrew table, which takes list D in place
    // of list C.
    EXPECT_FALSE(StandardSubstitutions().CanSubstitute(G("C"), GU("kaf")));
    EXPECT_TRUE(HebrewStandardSubstitutions().CanSubstitute(G("C"), G("kaf")));
    EXPECT_TRUE(HebrewStandardSubstitutions().CanSubstitute(G("C"), G("G")));
    // Addresses are compared: the selector must hand out the very table of the accessor, not an
    // equal one.
    EXPECT_EQ(&StandardSubstitutionTable(0), &StandardSubstitutions());
    EXPECT_EQ(&StandardSubstitutionTable(1), &HebrewStandardSubstitutions());
    EXPECT_EQ(VerticalStrokeGroup(), GraphemeListFromString("| I 1 l"));

    // The two structural rows of "fl" to "A" differ in their flags and stay two.
    int rows = 0;
    for (const CSubstitution& s : StructuralSubstitutions().Range(G("fl")))
        if (s.target == G("A")) {
            ++rows;
            EXPECT_EQ(s.cost, -8);
        }
    // Their costs are equal too, so only the difference in flags keeps Finalize from merging them.
    EXPECT_EQ(rows, 2);
    for (const CSubstitution& s : StructuralSubstitutions().Range(G("m"))) {
        if (s.target == G("rn")) {
            EXPECT_EQ(s.cost, -2);
        }
    }
}

// The characters ICU decomposes into one letter and one mark, by the side of the mark:
// 1 above (combining class 230), 2 below (220, and 202 attached below).
std::map<char16_t, std::vector<std::pair<char16_t, int>>> AccentedByBase() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::map<char16_t, std::vector<std::pair<char16_t, int>>> result;
    // Every character in this range fits one UTF-16 unit, so the casts to char16_t below lose
    // nothing.
    for (UChar32 c = 0xC0; c < 0x2000; ++c) {
        icu::UnicodeString d;
        // Two units mean one letter and one mark. The decomposition is a full one, so a letter
        // with two marks has three units and is skipped.
        if (!nfd->getDecomposition(c, d) || d.length() != 2) continue;
        int ccc = u_getCombiningClass(d.char32At(1));
        // U+015A is S with an acute of class 230, side 1; U+015E is S with a cedilla of class 202,
        // side 2. Marks of other classes get 0 and are left out.
        int side = ccc == 230 ? 1 : (ccc == 220 || ccc == 202) ? 2 : 0;
        if (side) result[d.charAt(0)].push_back({static_cast<char16_t>(c), side});
    }
    return result;
}

TEST_F(SubstitutionTable, AccentExtensionRelatesAccentedSiblingsOfGroupPairs) {
    const CGridAccentTable& accents = GetAccentTable();
    // The grapheme of each accented character whose ring is that of its ICU base letter.
    std::map<int, std::vector<std::pair<int, int>>> forms;  // base grapheme: (form, side)
    for (const auto& [base, accented] : AccentedByBase()) {
        int b = 0;
        char16_t text[2] = {base, 0};
        // Letters that the catalog does not have are passed over, as are missing accented forms
        // below.
        if (!FindGraphemeByText(text, b)) continue;
        for (auto [c, side] : accented) {
            char16_t t[2] = {c, 0};
            int x = 0;
            // The range test must precede the read of accents[x].
            if (!FindGraphemeByText(t, x) || x >= accents.Size() || accents[x].base != b) continue;
            // Keeps only forms on whose side the accent table and ICU agree, so that a failure
            // further down points to the extension and not to the accent data.
            if (AccentClass(accents, x) != side) continue;
            forms[b].push_back({x, side});
        }
    }
    // List A alone, without the accent extension, supplies the base pairs; the module's standard
    // table is then searched for the accented ones.
    CSubstitutionTable groupsA(ParseGroupList(SubstitutionListText('A'), 'A'));
    int checked = 0;
    bool cg = false;
    for (const CSubstitution& s : groupsA.Entries()) {
        // Only pairs of unmarked graphemes carry over to accented forms.
        if (AccentClass(accents, s.source) || AccentClass(accents, s.target)) continue;
        for (auto [x, sx] : forms[s.source])
            for (auto [y, sy] : forms[s.target]) {
                // Marks on opposite sides are not expected to be related, and a grapheme is never
                // its own substitute.
                if (sx != sy || x == y) continue;
                EXPECT_TRUE(StandardSubstitutions().CanSubstitute(x, y))
                    << GetGraphemeName(x).ToUtf8() << " to " << GetGraphemeName(y).ToUtf8();
                ++checked;
                if (s.source == G("C") && s.target == G("G")) cg = true;
            }
    }
    // The loops would also pass with nothing to compare, so a known pair, C to G, and a minimum
    // number of checks are demanded.
    EXPECT_TRUE(cg);
    EXPECT_GT(checked, 100);
}

TEST_F(SubstitutionTable, AccentExtensionRelatesRingMembers) {
    // An unaccented letter and its form with a mark below: structural at -2 with flags 0x4,
    // standard at 0; forms on the same side relate; the stroke "l" takes the whole group along.
    int s = G("S"), sCedilla = GetGraphemeByText(u"\u015E"), sAcute = GetGraphemeByText(u"\u015A");
    int sCircumflex = GetGraphemeByText(u"\u015C");
    // Compares cost and flags as well, which CanSubstitute ignores.
    auto has = [](const CSubstitutionTable& t, int a, int b, int cost, uint32_t flags) {
        for (const CSubstitution& e : t.Range(a))
            if (e.target == b && e.cost == cost && e.flags == flags) return true;
        return false;
    };
    // S has class 0 and its cedilla form class 2, so the extension adds this pair to both tables,
    // with different cost and flags.
    EXPECT_TRUE(has(StructuralSubstitutions(), s, sCedilla, -2, 0x4));
    EXPECT_TRUE(has(StandardSubstitutions(), s, sCedilla, 0, 0));
    EXPECT_TRUE(has(StandardSubstitutions(), sCedilla, s, 0, 0));
    // A mark above earns no structural entry; this pair is only in the standard table.
    EXPECT_FALSE(StructuralSubstitutions().CanSubstitute(s, sAcute));
    EXPECT_TRUE(has(StandardSubstitutions(), sAcute, sCircumflex, 0, 0));
    // Above and below in one ring: the two forms are each related to S but not to each other.
    EXPECT_FALSE(StandardSubstitutions().CanSubstitute(sAcute, sCedilla));

    int lAcute = GetGraphemeByText(u"\u013A");
    // The ring holds only l, yet the stroke rule adds four entries in each direction, one for each
    // member of the group.
    for (const char* m : {"|", "I", "1", "l"}) {
        EXPECT_TRUE(StandardSubstitutions().CanSubstitute(G(m), lAcute)) << m;
        EXPECT_TRUE(StandardSubstitutions().CanSubstitute(lAcute, G(m))) << m;
    }
}

}  // namespace
