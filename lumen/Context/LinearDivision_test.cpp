// The division expert: its table of known divisions as the start-up builds it, the search of a
// stretch's two readings in it, and the rule that turns the structural answer into a preference.
#include "lumen/Context/RasterExpertsFixture_test.h"

#include <climits>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RasterTest;
namespace R = Context::Raster;

// Answers what it is told and remembers the pattern pairs it was asked.
class CRunner : public R::IDivisionRunner {
public:
    explicit CRunner(int32_t answer) : answer(answer) {}
    // Notes the pair in the order the rule holds it, which shows the rule that was found. An empty
    // list afterwards means the lookup ended before the runner.
    int32_t Run(const R::SDivisionRule& rule, const R::SDivisionStretch&) override
    {
        asked.emplace_back(rule.patterns[0], rule.patterns[1]);
        return answer;
    }
    int32_t answer;
    std::vector<std::pair<int32_t, int32_t>> asked;
};

// answer is the preference after CompareDivisions has applied its sign, not the raw number the
// runner gave; mirrored is the flag the call leaves in the stretch.
struct SAsked {
    int32_t answer;
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool mirrored;
};

// Hands over both readings whole, with inclusive end indices: "r" "n" spans 0 to 1 and "m" spans 0
// to 0. The stretch is a named variable because mirrored is read back from it after the call.
SAsked Compare(const std::vector<SRasterLetter>& a, const std::vector<SRasterLetter>& b, int32_t answer,
               bool sticks = false)
{
    CRunner runner(answer);
    R::SDivisionStretch s{a, 0, int(a.size()) - 1, b, 0, int(b.size()) - 1, 0, false};
    const int32_t result = R::CompareDivisions(s, R::DivisionRules(), sticks, runner);
    return {result, runner.asked, s.mirrored};
}

std::vector<SRasterLetter> Reading(std::initializer_list<const char*> names)
{
    std::vector<SRasterLetter> v;
    for (const char* n : names) v.push_back(L(n, u"x"));
    return Spread(v);
}

TEST(LinearDivision, TheTableHoldsItsRulesWithTheSmallerPatternFirst)
{
    const auto& rows = Lumen::ModuleConstants().Get<Lumen::CDivisionRuleRows>("LinearDivisionRules");
    const auto& rules = R::DivisionRules();
    ASSERT_EQ(rows.size(), 45u);
    ASSERT_EQ(rules.size(), 45u);
    for (size_t i = 0; i < rules.size(); ++i) {
        const Lumen::SDivisionRuleRow& row = rows[i];
        const R::SDivisionRule& rule = rules[i];
        EXPECT_LT(rule.patterns[0], rule.patterns[1]) << i;
        // A row lists the pair's pattern before the merged letter's, while a rule sorts them. With
        // patterns 50 and 20 the row counts as swapped: the rule holds 20 and 50, and the merged
        // letter's key moves to first, so that key and pattern keep the same position.
        const bool swapped = row.patterns[0] > row.patterns[1];
        const R::SDivisionKey& pair = swapped ? rule.second : rule.first;
        const R::SDivisionKey& merged = swapped ? rule.first : rule.second;
        EXPECT_EQ(pair.graphemes[0], row.pair[0]) << i;
        EXPECT_EQ(pair.graphemes[1], row.pair[1]) << i;
        // 8 in a cut stands for any border class, as CutClassesMatchEqualOrAny shows, so the
        // table's rules do not depend on the cut.
        EXPECT_EQ(pair.cuts[0][0], 8) << i;
        EXPECT_EQ(pair.cuts[0][1], 8) << i;
        EXPECT_EQ(merged.graphemes[0], row.merged) << i;
        EXPECT_EQ(merged.graphemes[1], 0) << i;
    }
    // Rows as the data file writes them: "r" "n" against "m" first, the "w" rules last.
    EXPECT_EQ(rows[0].pair[0], G("r"));
    EXPECT_EQ(rows[0].merged, G("m"));
    EXPECT_EQ(rows[0].patterns[0], G("merge_r_n"));
    EXPECT_EQ(rows[41].pair[0], G("\\"));
    EXPECT_EQ(rows[41].patterns[0], G("merge_\\_v"));
    EXPECT_EQ(rows[44].merged, G("w"));
    // A table of another size is refused.
    EXPECT_THROW(R::BuildDivisionRules(Lumen::CDivisionRuleRows(rows.begin(), rows.end() - 1)), Mrw::CInternalError);
}

TEST(LinearDivision, RNAgainstMTakesTheSignOfThePatternOrder)
{
    // The test does not assume which pattern has the smaller number. A positive answer favours the
    // smaller one: 7 stays 7 when merge_r_n is smaller; otherwise "r" "n" is the rule's second
    // side, the stretch is mirrored and 7 becomes -7.
    const bool rnFirst = G("merge_r_n") < G("merge_m");
    const SAsked direct = Compare(Reading({"r", "n"}), Reading({"m"}), 7);
    EXPECT_EQ(direct.answer, rnFirst ? 7 : -7);
    EXPECT_EQ(direct.mirrored, !rnFirst);
    ASSERT_EQ(direct.asked.size(), 1u);
    EXPECT_EQ(direct.asked[0], std::make_pair(std::min(G("merge_r_n"), G("merge_m")),
                                              std::max(G("merge_r_n"), G("merge_m"))));
    // Put the other way round, the answer favours the other reading.
    EXPECT_EQ(Compare(Reading({"m"}), Reading({"r", "n"}), 7).answer, -direct.answer);
}

TEST(LinearDivision, EquivalentSticksFindTheReadingsTheTableOnlyHasTheOtherWayRound)
{
    const auto li = Reading({"l", "I"}), u = Reading({"U"});
    const SAsked plain = Compare(li, u, 7);
    EXPECT_EQ(plain.answer, 0);
    EXPECT_TRUE(plain.asked.empty());
    const SAsked sticks = Compare(li, u, 7, true);
    EXPECT_NE(sticks.answer, 0);
    ASSERT_EQ(sticks.asked.size(), 1u);
    EXPECT_EQ(sticks.asked[0], std::make_pair(std::min(G("merge_l_l"), G("merge_u")),
                                              std::max(G("merge_l_l"), G("merge_u"))));
}

TEST(LinearDivision, NoOpinion)
{
    struct {
        const char* what;
        std::vector<SRasterLetter> a, b;
        int32_t answer;
    } cases[] = {
        {"no decision", Reading({"r", "n"}), Reading({"m"}), INT_MAX},
        {"two letters against two", Reading({"r", "n"}), Reading({"r", "i"}), 7},
        {"one against one", Reading({"m"}), Reading({"n"}), 7},
        {"no rule", Reading({"a", "b"}), Reading({"m"}), 7},
        {"four letters", Reading({"r", "n", "r", "n"}), Reading({"m"}), 7},
    };
    // The first case has a runner without a decision, whose INT_MAX must become 0 and not a huge
    // preference. In the others the runner would answer 7, so a zero means that no such answer was
    // used.
    for (const auto& c : cases) EXPECT_EQ(Compare(c.a, c.b, c.answer).answer, 0) << c.what;
    // Two letters read from one fragment have no cut between them: no key, and no error.
    auto shared = Reading({"r", "n"});
    shared[1].fragment = shared[0].fragment;
    const SAsked ligature = Compare(shared, Reading({"m"}), 7);
    EXPECT_EQ(ligature.answer, 0);
    // The runner stands ready with 7; the empty list shows that the zero comes from the failed key
    // and not from a run.
    EXPECT_TRUE(ligature.asked.empty());
}

TEST(LinearDivision, CutClassesMatchEqualOrAny)
{
    auto rn = Reading({"r", "n"});
    rn[0].firstBorderClass = 3;
    rn[1].secondBorderClass = 5;
    EXPECT_NE(Compare(rn, Reading({"m"}), 7).answer, 0);  // the rule's cut takes any class
    R::SDivisionKey key, other;
    ASSERT_TRUE(R::MakeDivisionKey(rn, 0, 1, key));
    // The cut between the two letters takes its first class from the left letter and its second
    // from the right one, here 3 and 5.
    EXPECT_EQ(key.cuts[0][0], 3);
    EXPECT_EQ(key.cuts[0][1], 5);
    other = key;
    EXPECT_TRUE(R::KeysMatch(key, other));
    other.cuts[0][1] = 4;
    EXPECT_FALSE(R::KeysMatch(key, other));
    // 5 against 4 differs and neither is 8, so the keys above do not match; an 8 in one key is
    // enough to match the other's 5.
    other.cuts[0][1] = 8;
    EXPECT_TRUE(R::KeysMatch(key, other));
}

// The rule asks the comparator's structural runner, under its switches.
TEST(LinearDivision, TheRuleGivesFiveEitherWay)
{
    using FragcompTest::Arc;
    CFakeRasterComparator c;
    FragcompTest::SReading ra, rb;
    ra.texts = {u"r", u"n"};
    ra.graphemes = {G("r"), G("n")};
    rb.texts = {u"m"};
    rb.graphemes = {G("m")};
    rb.arcs = {3};
    const auto a = FragcompTest::Make(ra), b = FragcompTest::Make(rb);
    c.AttachWith({}, {});
    Context::SRuleArgs args;
    args.a = &a;
    args.b = &b;
    args.firstA = 0;
    args.closingA = 1;
    args.firstB = 0;
    args.closingB = 0;
    const int sign = G("merge_r_n") < G("merge_m") ? 1 : -1;
    const auto rule = Context::CRasterFragmentComparator::StructLinearDivisionCompare;
    EXPECT_EQ(rule(c, args), 0);  // no pattern
    c.answer = 40;
    // The size of the answer is dropped and its sign kept: 40 gives 5 and -3 gives -5, both then
    // turned by the order of the patterns.
    EXPECT_EQ(rule(c, args), 5 * sign);
    c.answer = -3;
    EXPECT_EQ(rule(c, args), -5 * sign);
    c.answer = INT_MAX;
    EXPECT_EQ(rule(c, args), 0);
    // With 40 back in place a zero can come from the switches alone; lindiv is set again before
    // structuralOff so that each is tried by itself.
    c.answer = 40;
    c.lindiv = false;
    EXPECT_EQ(rule(c, args), 0);
    c.lindiv = true;
    c.structuralOff = true;
    EXPECT_EQ(rule(c, args), 0);
    c.Detach();
}

}  // namespace
