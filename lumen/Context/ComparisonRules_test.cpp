// The comparison rules of the fragment comparator, each family as one table of cases: whole
// readings (with and without their links) and the stretches where two readings differ.
#include <functional>

#include "lumen/Context/FragmentComparator.h"
#include "lumen/Context/FragmentComparatorFixture_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace FragcompTest {
namespace {

using C = Context::CFragmentComparator;

// The class adds nothing of its own; GoogleTest builds a new object of it for each test, so
// changes to the fixture's comparator do not reach the next test. Tests whose rows alter arcs go
// further and build a local comparator per row.
class ComparisonRules : public CFragcompTest {};

// The rule's verdict on the readings a and b, no more told.
int32_t Compared(Context::RuleHandler rule, CTestComparator& comparator, const SReading& a, const SReading& b)
{
    // The arguments hold plain pointers to these two locals, which is enough because the rule
    // answers with a number before they go out of scope. Contexts, links and stretch bounds keep
    // their defaults, so the helper suits only rules that can decide from the two readings and the
    // attached facts.
    const CContextVariant va = Make(a), vb = Make(b);
    SRuleArgs args;
    args.a = &va;
    args.b = &vb;
    return rule(comparator, args);
}

// One row of the pair table. The sign of the expected value tells the winner: positive prefers a,
// negative prefers b, and 0 means the rule has no opinion and leaves the choice open.
struct SPairCase {
    const char* what;
    Context::RuleHandler rule;
    SReading a, b;
    // Runs before the facts are attached, so a row can fill the facts and also plant arcs and
    // letter variants in the comparator that will judge it.
    std::function<void(CTestComparator&, SFragmentFacts&)> setup;
    // When false, the rule still receives pointers to contexts, but to default-constructed ones.
    // Such rows therefore show how a rule treats a context that is not valid, not how it treats a
    // null pointer.
    bool contexts;  // both contexts valid, in German
    int32_t expected;
};

const uint32_t kSpelled = CContextVariant::CV_Spelled, kCore = CContextVariant::CV_HasCore;

// The class goes into the second model word, and the flag declares the reading as checked. The row
// "one reading not trigram-checked" builds its second reading without this helper and expects 0,
// so both readings need the flag before their classes count.
SReading Trigrams(std::vector<std::u16string> texts, int16_t cls, const LineFrag::CModel* model)
{
    SReading r{std::move(texts), model, CContextVariant::CV_TrigramChecked};
    r.modelWords[1] = cls;
    return r;
}

// Sets the third model word, which holds a percentage for spelled words. With 60 against 45,
// EqualSpellCompare answers the plain difference, 15.
SReading WithThird(SReading r, int16_t third)
{
    r.modelWords[2] = third;
    return r;
}

// Every row is asked three times: outside a ranking, at the first call inside one, and again when
// the facts read by that call may be reused. All three must give the same verdict, so a rule that
// keeps a wrong or incomplete fact fails here even if its direct answer is right.
TEST_F(ComparisonRules, PairRules)
{
    // Readings refer to their model by pointer, so the models must outlive all rows; static
    // storage ensures that.
    static const CTestModel english(EModelKind::Word, "EnglishUnitedStates");
    static const CTestModel german(EModelKind::Word, "German");
    static const CTestModel german2(EModelKind::Word, "German", 0x01, true);
    static const CTestModel roman(EModelKind::RomanNumber);
    static const CTestModel number(EModelKind::Number);
    static const CTestModel suffix(EModelKind::NumberPlusSuffix);
    static const CTestModel dual(EModelKind::DualLangWord, "German");
    static const CTestModel regexp(EModelKind::RegExp);
    static const CTestModel none(EModelKind::Unmodel);
    // Not const, unlike its neighbours, because a second kind is added to it on the next line.
    static CTestModel langDigits(EModelKind::LangDigitWord, "EnglishUnitedStates");
    // The comma expression hides the call in the initialiser of a static, so the second kind is
    // added exactly once even if the test body runs again in the same process, where the model
    // itself also survives.
    static const bool once = (langDigits.Also(EModelKind::NumberPlusSuffix), true);
    (void)once;
    auto plain = [](CTestComparator&, SFragmentFacts&) {};
    // The text type that the digit-context rows rely on. It turns the first Roman row from 1 to
    // -1, yet against a number with suffix the Roman reading still gets 1.
    auto digits = [](CTestComparator&, SFragmentFacts& f) { f.textType = 0x100; };
    auto neutral = [](CTestComparator&, SFragmentFacts& f) { f.textType = 0x800; };
    // Making English the main language turns the German models into foreign ones. That is why the
    // dual-language word loses to the German dictionary word by 4 but draws with an English word.
    auto foreignMode2 = [](CTestComparator&, SFragmentFacts& f) {
        f.mainLanguage = LangInfo::GetLanguageId("EnglishUnitedStates");
        f.foreignWordMode = 2;
    };
    // Grapheme codes are looked up by name once and reused, so the rows do not depend on their
    // numeric values.
    const int32_t stroke = G("l"), bang = G("!");
    // In a reading, the two numbers after the flags bound the core, with the end excluded: 0, 1
    // for "a'" leaves the apostrophe outside, and an end of -1 is given where nothing trails. The
    // last list names the arc of each character. Rows that omit it count arcs from 1, which is why
    // they prepare Arc(2) for the second character. Several rows come in pairs that differ in one
    // condition and expect 0 once it is gone; keep such pairs together when changing a rule.
    const SPairCase cases[] = {
        {"Roman against a number", &C::RomanNumbersCompare, {{u"I", u"V"}, &roman}, {{u"1", u"V"}, &number}, plain, false, 1},
        {"Roman against a number, digit context", &C::RomanNumbersCompare, {{u"I", u"V"}, &roman}, {{u"1", u"V"}, &number}, digits, false, -1},
        {"number against Roman, digit context", &C::RomanNumbersCompare, {{u"1", u"V"}, &number}, {{u"I", u"V"}, &roman}, digits, false, 1},
        {"Roman against a number with suffix", &C::RomanNumbersCompare, {{u"I", u"V"}, &roman}, {{u"1", u"V"}, &suffix}, digits, false, 1},
        {"Roman against a word", &C::RomanNumbersCompare, {{u"I", u"V"}, &roman}, {{u"I", u"V"}, &english}, plain, false, 0},
        {"trigram classes 1 and 2 at lengths 3 and 6", &C::TrigrammsCompare, Trigrams({u"a", u"b", u"c"}, 1, &english),
         Trigrams({u"a", u"b", u"c", u"d", u"e", u"f"}, 2, &english), plain, false, 6},
        {"trigram class 0", &C::TrigrammsCompare, Trigrams({u"a", u"b", u"c", u"d"}, 0, &english),
         Trigrams({u"a", u"b", u"c", u"d"}, 1, &english), plain, false, 3},
        {"one reading not trigram-checked", &C::TrigrammsCompare, Trigrams({u"a", u"b", u"c"}, 1, &english),
         {{u"a", u"b", u"c", u"d", u"e", u"f"}, &english}, plain, false, 0},
        {"foreign dictionary word against a dual-language word", &C::DualLangCompare, {{u"a"}, &german2}, {{u"a"}, &dual},
         foreignMode2, false, 4},
        {"dual-language word against a foreign dictionary word", &C::DualLangCompare, {{u"a"}, &dual}, {{u"a"}, &german2},
         foreignMode2, false, -4},
        {"dual-language word against a word of the main language", &C::DualLangCompare, {{u"a"}, &dual}, {{u"a"}, &english},
         foreignMode2, false, 0},
        {"structural decisions", &C::StructDecisionCompare, {{u"a"}, &english}, {{u"b"}, &number}, plain, true, 0},
        {"spelled attributes", &C::SpellWordAttributesCompare, {{u"a"}, &english, kSpelled | CContextVariant::CV_Model40},
         {{u"a"}, &english, kSpelled}, plain, false, 1},
        {"attributes of an unspelled reading", &C::SpellWordAttributesCompare,
         {{u"a"}, &english, kSpelled | CContextVariant::CV_Model40}, {{u"a"}, &english}, plain, false, 0},
        {"first path", &C::FirstPathCompare, {{u"a"}, &english}, {{u"a"}, &english, CContextVariant::CV_FirstVariants}, plain, false, -1},
        {"regular expression first", &C::EqualSpellCompare, {{u"a"}, &regexp}, {{u"a"}, &english, kSpelled}, plain, false, 1},
        {"spelled with a carried line end", &C::EqualSpellCompare, {{u"a"}, &english, kSpelled},
         {{u"a", std::u16string(1, UnicodeLangInfo::GetCharacter("CARRY"))}, &english, kSpelled}, plain, false, -1},
        {"spelled percentages", &C::EqualSpellCompare, WithThird({{u"a"}, &english, kSpelled}, 60),
         WithThird({{u"a"}, &english, kSpelled}, 45), plain, false, 15},
        {"spelled against unspelled", &C::EqualSpellCompare, {{u"a"}, &english}, {{u"a"}, &english, kSpelled}, plain, false, -1},
        {"English one-letter word in a German context", &C::RightLangCompare, {{u"a"}, &english, kSpelled},
         {{u"a"}, &german, kSpelled}, plain, true, -3},
        {"one-letter word, neutral text", &C::RightLangCompare, {{u"a"}, &english, kSpelled}, {{u"a"}, &german, kSpelled},
         neutral, true, 0},
        {"one-letter word without valid contexts", &C::RightLangCompare, {{u"a"}, &english, kSpelled},
         {{u"a"}, &german, kSpelled}, plain, false, 0},
        {"English word that is no one-letter word", &C::RightLangCompare, {{u"b"}, &english, kSpelled},
         {{u"a"}, &german, kSpelled}, plain, true, 0},
        {"language list order", &C::RightLangCompare1, {{u"b"}, &english}, {{u"b"}, &german},
         [](CTestComparator&, SFragmentFacts& f) {
             // German stands before English here, so the German reading b wins with -1. The
             // following row lists English alone, and the same two readings then give 1, because a
             // listed language beats one that is missing.
             f.languages = {LangInfo::GetLanguageId("German"), LangInfo::GetLanguageId("EnglishUnitedStates")};
         },
         false, -1},
        {"language missing from the list", &C::RightLangCompare1, {{u"b"}, &english}, {{u"b"}, &german},
         [](CTestComparator&, SFragmentFacts& f) { f.languages = {LangInfo::GetLanguageId("EnglishUnitedStates")}; }, false, 1},
        {"main language first", &C::RightLangCompare1, {{u"b"}, &english}, {{u"b"}, &german},
         [](CTestComparator&, SFragmentFacts& f) {
             // German is listed second this time, so list order alone would favour the English
             // reading a. The expected -1 proves that the main language is considered before the
             // order of the list.
             f.mainLanguage = LangInfo::GetLanguageId("German");
             f.languages = {LangInfo::GetLanguageId("EnglishUnitedStates"), LangInfo::GetLanguageId("German")};
         },
         false, -1},
        {"a model without language", &C::RightLangCompare1, {{u"b"}, &none}, {{u"b"}, &german}, plain, false, -1},
        {"language compatibility decides first", &C::RightLangCompare1, {{u"a"}, &english, kSpelled},
         {{u"a"}, &german, kSpelled}, plain, true, -3},
        {"digit word with a hyphen", &C::LangWithDigitsCompare, {{u"5", u"-", u"a"}, &langDigits}, {{u"5", u"-", u"a"}, &english},
         plain, false, -2},
        {"digit word without hyphen", &C::LangWithDigitsCompare, {{u"5", u"a"}, &langDigits}, {{u"5", u"a"}, &english},
         plain, false, 0},
        {"substituted exclamation", &C::SubstitutedExclamationCompare,
         {{u"a", u"!"}, &english, kSpelled, 0, 1, {0, bang}},
         {{u"a", u"l"}, &none, 0, 0, -1, {0, stroke}},
         [](CTestComparator& c, SFragmentFacts&) {
             // Arc(2) lies under the second character of both readings. Its first grapheme agrees
             // with the "l" of reading b, while reading a has "!" in that place.
             c.arcs[Arc(2)].firstGrapheme = G("l");
             // This mark is the only thing the next row leaves out, and the verdict there drops
             // from -50 to 0. A matching first grapheme alone must not trigger the rule.
             c.variants[Arc(2)].flags = SLetterVariantFacts::SubstitutedMark;
         },
         false, -50},
        {"exclamation without the substitution mark", &C::SubstitutedExclamationCompare,
         {{u"a", u"!"}, &english, kSpelled, 0, 1, {0, bang}},
         {{u"a", u"l"}, &none, 0, 0, -1, {0, stroke}},
         [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(2)].firstGrapheme = G("l"); }, false, 0},
        {"unexpected digit before a small letter", &C::UnexpectedDigitsCompare, {{u"S", u"a"}, &english},
         {{u"5", u"a"}, &english}, plain, true, 1},
        {"one before a small letter, digit context", &C::UnexpectedDigitsCompare, {{u"S", u"a"}, &english},
         {{u"1", u"a"}, &english}, digits, true, 0},
        {"one before a small letter", &C::UnexpectedDigitsCompare, {{u"S", u"a"}, &english}, {{u"1", u"a"}, &english},
         plain, true, 1},
        {"digits without valid contexts", &C::UnexpectedDigitsCompare, {{u"S", u"a"}, &english},
         {{u"5", u"a"}, &english}, plain, false, 0},
        {"conditional garbage", &C::ConditionalGarbageCompare, {{u"a"}, &english}, {{u"a"}, &english, 0, 0, -1, {}, {7}},
         [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(7)].garbageFlags = SArcFacts::ConditionalGarbage; }, false, 1},
        {"accent read without its mark", &C::DiacriticsCompare, {{u"e"}, &english, 0, 0, -1, {G("e/")}},
         {{u"e"}, &english, 0, 0, -1, {G("e")}}, plain, false, -1},
        {"apostrophe against its arc read as a letter", &C::ApostropheCompare, {{u"a", u"b"}, &english, 0, 0, -1, {}, {1, 2}},
         {{u"'", u"a", u"b"}, &english, CContextVariant::CV_LeadingPunctuator, 1, -1, {}, {1, 2, 3}},
         [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(1)].grapheme = G("'"); }, false, -5},
        {"apostrophe against a capital T", &C::ApostropheCompare, {{u"T", u"a"}, &english, 0, 0, -1, {}, {5, 2}},
         {{u"'", u"a"}, &english, CContextVariant::CV_LeadingPunctuator, 1, -1, {}, {1, 2}},
         [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(5)] = {0, 0, 8, 20, 0x20, G("T")}; }, false, -5},
        {"trailing apostrophe against an unmodelled word", &C::ApostropheCompare,
         {{u"a", u"'"}, &english, CContextVariant::CV_TrailingPunctuator, 0, 1},
         {{u"a", u"b"}, &none}, [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(2)].grapheme = G("'"); }, false, 5},
    };
    for (const SPairCase& c : cases) {
        // A new comparator for each row keeps the arcs and variant flags planted by one setup from
        // influencing the rows after it.
        CTestComparator local(&owner);
        SFragmentFacts f;
        // Must come before AttachWith, which hands over the facts that the setup has just filled.
        c.setup(local, f);
        local.AttachWith(f);
        const CContextVariant a = Make(c.a), b = Make(c.b);
        SRuleContext contextA, contextB;
        // Both sides get the same German context, so any difference in the verdict comes from the
        // readings. The one-letter word rows depend on it: -3 with valid contexts, 0 without.
        if (c.contexts) contextA = contextB = ValidContext("German");
        SRuleArgs args;
        args.a = &a;
        args.contextA = &contextA;
        args.b = &b;
        args.contextB = &contextB;
        EXPECT_EQ(c.rule(local, args), c.expected) << c.what;
        // Inside a ranking, where what a rule reads of each reading is kept, the answer stays.
        local.RankByHand(true);
        // The first call inside the ranking has to gather the facts of both readings, and the
        // second one can find them already kept. Dropping either call would leave one of the two
        // paths untested.
        EXPECT_EQ(c.rule(local, args), c.expected) << c.what << " (ranking)";
        EXPECT_EQ(c.rule(local, args), c.expected) << c.what << " (ranking, kept)";
        local.RankByHand(false);
    }
}

// What a ranking keeps of a reading is made again for a reading changed in place, and read
// afresh by the next ranking.
TEST_F(ComparisonRules, ARankingKeepsWhatItReadOfAReadingUntilItEnds)
{
    static const CTestModel english(EModelKind::Word, "EnglishUnitedStates");
    comparator.AttachWith({});
    // Outside a ranking nothing is kept, and the lookup answers with a null pointer.
    EXPECT_EQ(comparator.RankingFacts(Make({{u"a"}, &english})), nullptr);
    CContextVariant clean = Make({{u"a"}, &english});
    // Tied to Arc(7), which carries no garbage flag yet. The first comparison therefore answers 0
    // and makes the ranking remember that state for this reading.
    CContextVariant dirty = Make({{u"a"}, &english, 0, 0, -1, {}, {7}});
    SRuleArgs args;
    args.a = &clean;
    args.b = &dirty;
    comparator.RankByHand(true);
    EXPECT_EQ(C::ConditionalGarbageCompare(comparator, args), 0);
    // The arc changes but the reading does not, so the kept fact is still used and the verdict
    // stays 0. Arcs must thus be settled before a ranking starts; later changes to them go
    // unnoticed.
    comparator.arcs[Arc(7)].garbageFlags = SArcFacts::ConditionalGarbage;
    EXPECT_EQ(C::ConditionalGarbageCompare(comparator, args), 0) << "kept while the ranking runs";
    // The arguments point to this very object, so the change is seen without rebuilding them. The
    // added flag has nothing to do with garbage; it only makes the kept facts stale, and the
    // reread finds the arc flag set above.
    dirty.Flags |= CContextVariant::CV_Spelled;
    EXPECT_EQ(C::ConditionalGarbageCompare(comparator, args), 1) << "a reading whose flags changed is read again";
    // Cleared while the ranking still remembers a flagged arc. Should the next ranking inherit
    // that fact it would answer 1, whereas a fresh reading answers 0.
    comparator.arcs[Arc(7)].garbageFlags = 0;
    comparator.RankByHand(false);
    EXPECT_EQ(comparator.RankingFacts(dirty), nullptr);
    comparator.RankByHand(true);
    EXPECT_EQ(C::ConditionalGarbageCompare(comparator, args), 0) << "a new ranking reads afresh";
    comparator.RankByHand(false);
    comparator.Detach();
}

// Expected values from testdata/spelling_compare.py (exact fractions, halves away from zero).
TEST_F(ComparisonRules, SpellingCompareRoundsAsExactFractions)
{
    // Lengths, model scores and percentage shares of the two readings. First row: length 3 has T
    // 13, so the result is (0 - 20) + R(13 * 50%) - R((13 - 20) * 50%) = -20 + 7 + 4 = -9. The
    // last term is -3.5 rounded to -4; rounding halves upwards would give -3 and a total of -10.
    const struct {
        int la, lb, sa, sb, qa, qb, expected;
    } cases[] = {
        {3, 3, 0, 20, 50, 50, -9},  {3, 3, 0, 0, 0, 0, 0},         {5, 4, 7, -3, 0, 0, 10},
        {4, 4, 10, 2, 25, 75, -2},  {6, 6, 35, 0, 100, 100, 0},    {7, 7, -12, 4, 33, 67, -24},
        {9, 8, 1, 60, 99, 1, -6},   {2, 2, 3, 9, 50, 50, -2},      {1, 1, 0, 5, 10, 30, -4},
        {12, 12, 20, 80, 45, 55, -34},
    };
    comparator.AttachWith({});
    for (const auto& c : cases) {
        // The score belongs to the model, not to the reading, so each row needs its own pair of
        // models. They are declared before the readings that point to them.
        const CTestModel ma(EModelKind::Word, "EnglishUnitedStates", 1, false, c.sa);
        const CTestModel mb(EModelKind::Word, "EnglishUnitedStates", 1, false, c.sb);
        SReading ra{{u"a"}, &ma}, rb{{u"b"}, &mb};
        // The length the rule works with comes from here, not from the text, which is a single
        // letter in every row.
        ra.tailEnd = c.la;
        rb.tailEnd = c.lb;
        ra.modelWords[2] = int16_t(c.qa);
        rb.modelWords[2] = int16_t(c.qb);
        const CContextVariant a = Make(ra), b = Make(rb);
        SRuleArgs args;
        args.a = &a;
        args.b = &b;
        EXPECT_EQ(C::SpellingCompare(comparator, args), c.expected) << c.la << " " << c.sa << " " << c.sb;
    }
}

TEST_F(ComparisonRules, SpellingCompareLengthAndShares)
{
    // The scores 2 and 0 are the ones used in the sums beside the rows. The number model has no
    // language, which also sets it apart from the word model in the row where both must have one.
    static const CTestModel word(EModelKind::Word, "EnglishUnitedStates", 1, false, 2);
    static const CTestModel number(EModelKind::Number, nullptr, 1, false, 0);
    const char16_t newLine = UnicodeLangInfo::GetCharacter("NewLine");
    auto reading = [](const LineFrag::CModel* m, std::vector<std::u16string> texts, uint32_t flags, int tail, int16_t q) {
        SReading r{std::move(texts), m, flags};
        r.tailEnd = tail;
        r.modelWords[2] = q;
        return r;
    };
    const struct {
        const char* what;
        SReading a, b;
        int32_t expected;
    } cases[] = {
        // Classes differ: the shorter length, 3 (T 13): 2 + R(11 * 50%) - R(13 * 50%) = 2 + 6 - 7.
        {"classes differ", reading(&word, {u"a"}, 0, 3, 50), reading(&number, {u"1"}, 0, 7, 50), 1},
        // Both carry a line end and one is spelled: the longer length, 7 (T 45): 0 + R(21.5) - 0.
        {"line ends", reading(&word, {std::u16string(1, newLine)}, kSpelled | kCore, 3, 50),
         reading(&word, {std::u16string(1, newLine)}, 0, 7, 0), 22},
        // Both spelled without core, both with language: the shares meet at 40: 0 + R(16.4) - R(16.4).
        {"spelled without core share the mean", reading(&word, {u"a"}, kSpelled, 5, 20),
         reading(&word, {u"b"}, kSpelled, 5, 60), 0},
        // Spelled over later variants of the same arcs: no shares, the scores alone.
        {"spelled over later variants", [&] {
             // Built in a lambda called on the spot, since the helper cannot set the variant
             // indices. The shares 90 and 10 are far apart on purpose: with T 43, which the 16.4
             // of the row above implies for length 5, they would give 2 + R(36.9) - R(4.3) = 35
             // instead of 2.
             SReading r = reading(&word, {u"a", u"b"}, kSpelled | kCore, 5, 90);
             r.modelWords[0] = 1;
             r.variantIndex = {1, 2};
             return r;
         }(),
         reading(&number, {u"a", u"b"}, 0, 5, 10), 2},
    };
    // One attachment serves all rows, because they differ only in their readings and not in the
    // facts.
    comparator.AttachWith({});
    for (const auto& c : cases) {
        EXPECT_EQ(Compared(&C::SpellingCompare, comparator, c.a, c.b), c.expected) << c.what;
    }
}

// The same pair of "1" and "l" is judged by its place: at the head the digit loses (-1), at the
// tail it wins (1). The remaining rows each break one condition, such as neutral text, equal
// lengths or a core that is not empty, and expect the rule to stay silent.
TEST_F(ComparisonRules, ListingLettersAgainstDigits)
{
    const struct {
        const char* what;
        SReading a, b;
        bool neutral;
        int32_t expected;
    } cases[] = {
        {"head walk before the stop", {{u"1", u"b", u"a"}}, {{u"l", u"b", u"a"}}, true, -1},
        {"tail walk", {{u"x", u"1"}}, {{u"x", u"l"}}, true, 1},
        {"not neutral", {{u"x", u"1"}}, {{u"x", u"l"}}, false, 0},
        {"mostly digits", {{u"1", u"2", u"a"}}, {{u"l", u"2", u"a"}}, true, 0},
        {"lengths differ", {{u"x", u"1"}}, {{u"l"}}, true, 0},
        {"two characters at a letter", {{u"x", u"1l"}}, {{u"x", u"l"}}, true, 0},
        {"empty core", {{u"(", u"1"}, nullptr, 0, 1, 1}, {{u"(", u"l"}, nullptr, 0, 1, 1}, true, 0},
    };
    for (const auto& c : cases) {
        SFragmentFacts f;
        f.textType = c.neutral ? 0x800 : 0;
        // Attached anew for every row, since the text type is part of the facts and changes
        // between rows.
        comparator.AttachWith(f);
        EXPECT_EQ(Compared(&C::ListingLetterDigitCompare, comparator, c.a, c.b), c.expected) << c.what;
    }
}

// A link is the reading that follows a or b. In the full stop rows a and b are equal, so the
// verdict rests on the links alone: a comma after the stop loses to a second stop (-1), while a
// letter gives 0 because it is no punctuation.
TEST_F(ComparisonRules, LinkedRules)
{
    static const CTestModel english(EModelKind::Word, "EnglishUnitedStates");
    static const CTestModel number(EModelKind::Number);
    static const CTestModel punctuation(EModelKind::PunctString, "EnglishUnitedStates");
    const struct {
        const char* what;
        Context::RuleHandler rule;
        SReading a, linkA, b, linkB;
        std::function<void(CTestComparator&, SFragmentFacts&)> setup;
        int32_t expected;
    } cases[] = {
        {"wide O against zero", &C::OneLetterDigitCompare, {{u"O"}, &english, 0, 0, -1, {G("O")}}, {}, {{u"0"}, &number}, {},
         [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(1)] = {0, 0, 10, 10}; }, 3},
        {"zero against wide O", &C::OneLetterDigitCompare, {{u"0"}, &number}, {}, {{u"O"}, &english, 0, 0, -1, {G("O")}}, {},
         [](CTestComparator& c, SFragmentFacts&) { c.arcs[Arc(1)] = {0, 0, 10, 10}; }, -3},
        {"wide O against zero, digit context", &C::OneLetterDigitCompare, {{u"O"}, &english, 0, 0, -1, {G("O")}}, {},
         {{u"0"}, &number}, {}, [](CTestComparator& c, SFragmentFacts& f) {
             // The same square box as in the first row, so only the digit context below can
             // explain why the verdict falls from 3 to 0.
             c.arcs[Arc(1)] = {0, 0, 10, 10};
             f.textType = 0x100;
         },
         0},
        {"spelled l before a full stop", &C::OneLetterDigitCompare, {{u"l", u"."}, &english, kSpelled, 0, 1}, {},
         {{u"1", u"."}, &number, 0, 0, 1}, {}, [](CTestComparator&, SFragmentFacts&) {}, -3},
        {"letter without a look-alike digit", &C::OneLetterDigitCompare, {{u"x"}, &english}, {}, {{u"0"}, &number}, {},
         [](CTestComparator&, SFragmentFacts&) {}, 0},
        {"full stop before a comma", &C::PunctSequenceCompare, {{u"."}, &punctuation}, {{u","}, &punctuation},
         {{u"."}, &punctuation}, {{u"."}, &punctuation}, [](CTestComparator&, SFragmentFacts&) {}, -1},
        {"full stop before a letter", &C::PunctSequenceCompare, {{u"."}, &punctuation}, {{u"a"}, &punctuation},
         {{u"."}, &punctuation}, {{u"."}, &punctuation}, [](CTestComparator&, SFragmentFacts&) {}, 0},
    };
    for (const auto& c : cases) {
        CTestComparator local(&owner);
        SFragmentFacts f;
        c.setup(local, f);
        local.AttachWith(f);
        const CContextVariant a = Make(c.a), b = Make(c.b);
        const CContextVariant la = Make(c.linkA), lb = Make(c.linkB);
        // All four contexts, of the readings and of their links, point to this one, so a verdict
        // of 0 in this table cannot come from an invalid context.
        const SRuleContext valid = ValidContext("EnglishUnitedStates");
        SRuleArgs args;
        args.a = &a;
        args.b = &b;
        args.contextA = args.contextB = args.linkContextA = args.linkContextB = &valid;
        // An empty braced reading in the table means that there is no link. The variant is still
        // built, but the rule gets a null pointer instead of a reading of length zero.
        args.linkA = c.linkA.texts.empty() ? nullptr : &la;
        args.linkB = c.linkB.texts.empty() ? nullptr : &lb;
        EXPECT_EQ(c.rule(local, args), c.expected) << c.what;
    }
}

TEST_F(ComparisonRules, PunctuationSequencesNeedSingleCharacters)
{
    static const CTestModel punctuation(EModelKind::PunctString, "EnglishUnitedStates");
    comparator.AttachWith({});
    // The first reading holds two characters in one text, which the rule refuses with an internal
    // error. The other reading and both links are single full stops, so nothing else can be the
    // cause of the exception.
    const CContextVariant a = Make({{u".,"}, &punctuation}), b = Make({{u"."}, &punctuation});
    const SRuleContext valid = ValidContext();
    SRuleArgs args;
    args.a = &a;
    args.linkA = &b;
    args.b = &b;
    args.linkB = &b;
    args.linkContextA = args.linkContextB = &valid;
    EXPECT_THROW(C::PunctSequenceCompare(comparator, args), Mrw::CInternalError);
}

// These rules judge a stretch given by its first and closing character. For unknowns, an equal
// count lets the longer stretch win by 25, two against none cost 100, and a spelled core on the
// side without them silences the rule.
TEST_F(ComparisonRules, StretchRules)
{
    const std::u16string unknown(1, UnicodeLangInfo::GetCharacter("UNKNOWN"));
    const int32_t open = G("<<"), less = G("<"), slash = G("/");
    const struct {
        const char* what;
        Context::RuleHandler rule;
        SReading a, b;
        std::function<void(CTestComparator&, SFragmentFacts&)> setup;
        int32_t expected;
    } cases[] = {
        {"one unknown each, one letter against two", &C::UnknownsCompare, {{unknown}}, {{unknown, u"a"}},
         [](CTestComparator&, SFragmentFacts&) {}, -25},
        {"one unknown each, two letters against one", &C::UnknownsCompare, {{unknown, u"a"}}, {{unknown}},
         [](CTestComparator&, SFragmentFacts&) {}, 25},
        {"more unknowns lose", &C::UnknownsCompare, {{u"a"}}, {{unknown, unknown}}, [](CTestComparator&, SFragmentFacts&) {}, 100},
        {"unknown inside a spelled core", &C::UnknownsCompare, {{u"a"}, nullptr, kSpelled}, {{unknown, unknown}},
         [](CTestComparator&, SFragmentFacts&) {}, 0},
        {"small opening quote", &C::QuoteCompare, {{u"\u00AB"}, nullptr, 0, 0, -1, {open}}, {{u"<", u"<"}, nullptr, 0, 0, -1, {less, less}},
         [](CTestComparator& c, SFragmentFacts& f) {
             // The quote's box is 10 high against a second height of 20, and the single quote wins
             // by 5. The next row changes only the box height to 30 and expects 0.
             f.secondHeight = 20;
             c.arcs[Arc(1)] = {0, 0, 8, 10};
         },
         5},
        {"tall opening quote", &C::QuoteCompare, {{u"\u00AB"}, nullptr, 0, 0, -1, {open}}, {{u"<", u"<"}, nullptr, 0, 0, -1, {less, less}},
         [](CTestComparator& c, SFragmentFacts& f) {
             f.secondHeight = 20;
             c.arcs[Arc(1)] = {0, 0, 8, 30};
         },
         0},
        {"two marks against a small quote", &C::QuoteCompare, {{u"<", u"<"}, nullptr, 0, 0, -1, {less, less}},
         {{u"\u00AB"}, nullptr, 0, 0, -1, {open}, {9}},
         [](CTestComparator& c, SFragmentFacts& f) {
             // The sides are swapped here, so the quote's arc is Arc(9) of reading b and the sign
             // must turn to -5.
             f.secondHeight = 20;
             c.arcs[Arc(9)] = {0, 0, 8, 10};
         },
         -5},
        {"slash against two pieces apart", &C::SlashWithGapCompare, {{u"/"}, nullptr, 0, 0, -1, {slash}, {9}},
         {{u"l", u"l"}, nullptr, 0, 0, -1, {}, {1, 2}},
         [](CTestComparator& c, SFragmentFacts&) {
             // Boxes are given as left, lower, right and upper bound. The two pieces span 0 to 4
             // and 8 to 12 across, leaving a gap of 4, and the pieces win over the slash.
             c.arcs[Arc(9)] = {0, 0, 10, 30};
             c.arcs[Arc(1)] = {0, 20, 4, 30};
             c.arcs[Arc(2)] = {8, 0, 12, 8};
         },
         -5},
        {"slash against two pieces too close", &C::SlashWithGapCompare, {{u"/"}, nullptr, 0, 0, -1, {slash}, {9}},
         {{u"l", u"l"}, nullptr, 0, 0, -1, {}, {1, 2}},
         [](CTestComparator& c, SFragmentFacts&) {
             c.arcs[Arc(9)] = {0, 0, 10, 30};
             c.arcs[Arc(1)] = {0, 20, 4, 30};
             // Moved 2 to the left with its height unchanged, which narrows the gap to 6 - 4 = 2.
             // That alone makes the rule give no verdict.
             c.arcs[Arc(2)] = {6, 0, 10, 8};
         },
         0},
    };
    for (const auto& c : cases) {
        CTestComparator local(&owner);
        SFragmentFacts f;
        c.setup(local, f);
        local.AttachWith(f);
        const CContextVariant a = Make(c.a), b = Make(c.b);
        SRuleArgs args;
        args.a = &a;
        args.firstA = 0;
        // The closing index is inclusive, so the stretch covers the whole reading: 0 to 0 for a
        // single quote, 0 to 1 for two marks. A row with an empty reading would yield -1 here, and
        // the table has none.
        args.closingA = a.Length - 1;
        args.b = &b;
        args.firstB = 0;
        args.closingB = b.Length - 1;
        EXPECT_EQ(c.rule(local, args), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace FragcompTest
