// The fragment comparator's attachment, its maps, the case style of a reading, the context
// height and the bonus rules, on hand-built readings whose arc facts the test states.
#include "lumen/Context/FragmentComparator.h"

#include <functional>

#include "lumen/Context/FragmentComparatorFixture_test.h"
#include "lumen/Context/FragmentComparisonTables.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace FragcompTest {
namespace {

using C = Context::CFragmentComparator;

// The empty subclass gives these tests a suite of their own, so the tables of CFragcompTest are
// built once before the first test and freed after the last. The owner and comparator members are
// made anew for each test, so state can only carry over between the rows of one test's own loop.
class FragmentComparator : public CFragcompTest {};

TEST_F(FragmentComparator, AttachReadsTheWordsFlagsAndTheProfile)
{
    // Either of the text-type bits 0x100 and 0x200 alone turns on the digit context, 0x800 turns
    // on neutrality, and 0x400 turns on neither. 0xB00 is 0x800 + 0x200 + 0x100 and sets both. The
    // order of the rows matters too: 0x400 comes after 0xB00 on the same comparator, so an Attach
    // that only set its flags and did not clear them would fail there.
    const struct {
        uint32_t textType, params;
        bool digits, neutral, profileB;
    } cases[] = {
        {0, 0, false, false, false},      {0x100, 0, true, false, false}, {0x200, 0, true, false, false},
        {0x800, 0, false, true, false},   {0xB00, 0x2000000, true, true, true}, {0x400, 0x2000000, false, false, true},
    };
    for (const auto& c : cases) {
        SFragmentFacts f;
        f.textType = c.textType;
        // The facts reach the comparator through the overridden ReadFragment and the parameters
        // through CurrentParamsFlags. Both must be stored before Attach runs, which AttachWith
        // sees to.
        comparator.AttachWith(f, c.params);
        EXPECT_EQ(comparator.DigitContext(), c.digits) << std::hex << c.textType;
        EXPECT_EQ(comparator.LanguageNeutral(), c.neutral) << std::hex << c.textType;
        // The profile is recognised by its listSize alone, so this check tells A from B only as
        // long as the two profiles have different list sizes.
        EXPECT_EQ(comparator.Tuning().listSize,
                  (c.profileB ? Context::CDiffComparator::ProfileB : Context::CDiffComparator::ProfileA).listSize);
        // The next row attaches the same comparator again, and the contract is Attach, work,
        // Detach.
        comparator.Detach();
    }
}

// Flattens a rule table into strings such as "SpellingCompare/3", so that one vector comparison
// checks names, kinds and order together.
std::vector<std::u16string> Names(const Context::SRuleEntry* e)
{
    std::vector<std::u16string> names;
    // The table carries no length: the walk ends at the RK_End entry, whose name is not read, and
    // a table without that entry would be read past its end. The kind is written as one digit,
    // which holds for kinds 0 to 9. The cast is needed because u'0' + kind is an int.
    for (; e->kind != Context::RK_End; ++e) names.push_back(std::u16string(e->name) + u"/" + char16_t(u'0' + e->kind));
    return names;
}

// Pins the contents and order of the published tables. A rule that is added, moved or given
// another kind has to be changed here as well.
TEST_F(FragmentComparator, MapsListTheirRulesInOrderAndChainToTheEngine)
{
    // A plain engine comparator supplies the maps that this layer should chain to. They are
    // compared by address below, so every engine instance has to return the same map objects.
    const Context::CDiffComparator root(nullptr);
    const Context::SRuleMap* maps[] = {&comparator.BonusMap(), &comparator.ComparisonMap(), &comparator.VariantBonusMap()};
    const Context::SRuleMap* roots[] = {&root.BonusMap(), &root.ComparisonMap(), &root.VariantBonusMap()};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(maps[i]->base, roots[i]);
    EXPECT_EQ(Names(maps[0]->entries),
              (std::vector<std::u16string>{u"BadPunctuatorsBonus/1", u"BadInnerPunctBonus/1", u"SubstitutedPunctBonus/1",
                                           u"BadPunctPairBonus/1", u"LanguageBonus/1", u"BadSingleSuperscriptBonus/1",
                                           u"LApostropheBonus/1", u"IosBonus/1", u"CapitalizationBonus/1",
                                           u"ShortNumSuffBonus/1", u"BadCacheTranslationsBonus/1",
                                           u"HebrewSuperscriptOneBonus/1", u"ThaiDustFilteredBonus/1"}));
    // The kinds rise through the list: rules of kind 3 come first, then 4, then 5.
    // RightLangCompare1 is absent because it is a tie-break rule only.
    EXPECT_EQ(Names(maps[1]->entries),
              (std::vector<std::u16string>{u"SpellingCompare/3", u"RomanNumbersCompare/3", u"RightLangCompare/3",
                                           u"SubstitutedExclamationCompare/3", u"LangWithDigitsCompare/3",
                                           u"DualLangCompare/3", u"StructDecisionCompare/3",
                                           u"SpellWordAttributesCompare/3", u"ApostropheCompare/3",
                                           u"OneLetterDigitCompare/4", u"PunctSequenceCompare/4", u"UnknownsCompare/5",
                                           u"QuoteCompare/5", u"SlashWithGapCompare/5"}));
    // The emergency-word penalty has a map to itself and is not among the ordinary bonuses checked
    // above.
    EXPECT_EQ(Names(maps[2]->entries), (std::vector<std::u16string>{u"BadEmergencyWordBonus/1"}));
    // RomanNumbersCompare is expected both here and in the comparison map, so a change to that
    // rule acts in two places. RightLangCompare1 stands here in place of RightLangCompare.
    EXPECT_EQ(Names(comparator.TieBreakTable()),
              (std::vector<std::u16string>{u"TrigrammsCompare/3", u"FirstPathCompare/3", u"EqualSpellCompare/3",
                                           u"RomanNumbersCompare/3", u"UnexpectedDigitsCompare/3",
                                           u"ListingLetterDigitCompare/3", u"RightLangCompare1/3",
                                           u"DiacriticsCompare/3", u"ConditionalGarbageCompare/3"}));
}

TEST_F(FragmentComparator, CaseStyleOfTheCore)
{
    // The expected numbers are those of GetCaseStyle: 1 lowercase, 2 uppercase, 3 capitalised, 0
    // anything else. "A-Bc" gives 3 because the B follows a hyphen, while "AbC" gives 0 because
    // its second capital follows a letter.
    const struct {
        std::vector<std::u16string> texts;
        int coreBegin, expected;
    } cases[] = {
        {{u"a", u"b", u"c"}, 0, 1},
        {{u"A", u"B", u"C"}, 0, 2},
        {{u"1", u"2"}, 0, 1},                // uncased: lowercase first
        {{u"\u01C5", u"b"}, 0, 3},           // a titlecase first letter
        {{u"A", u"-", u"B", u"c"}, 0, 3},    // a capital may follow a hyphen
        {{u"A", u"b", u"C"}, 0, 0},
        {{u"a", u"B"}, 0, 0},
        {{u"(", u"A", u"b"}, 1, 3},          // leading punctuation is not the core
    };
    comparator.AttachWith({});
    for (const auto& c : cases) {
        SReading r{c.texts};
        // The core's end is left at -1, which Make turns into the reading's length. With coreBegin
        // 1, "(Ab" is therefore judged as "Ab" and gives 3.
        r.coreBegin = c.coreBegin;
        EXPECT_EQ(comparator.GetCaseStyle(Make(r)), c.expected) << std::string(c.texts[0].begin(), c.texts[0].end());
    }
}

TEST_F(FragmentComparator, ContextHeightFallsBackToTheWordsEstimates)
{
    // The first estimate is 0 on purpose: it is the value at which the fallback has to step in and
    // take the second estimate, 24.
    SFragmentFacts f;
    f.firstHeight = 0;
    f.secondHeight = 24;
    comparator.AttachWith(f);
    const SRuleContext valid = ValidContext(nullptr, 18);
    // The copy keeps its height of 18 and loses only the Valid flag. A result of 0 below thus
    // shows that the height of an invalid context is ignored, not merely missing.
    SRuleContext invalid = valid;
    invalid.flags = 0;
    EXPECT_EQ(comparator.ContextHeight(&valid), 18);
    EXPECT_EQ(comparator.ContextHeight(&invalid), 0);
    EXPECT_EQ(comparator.ContextHeight(&invalid, true), 24);
    // A null context is treated like an invalid one: the first estimate is 0, so the fallback
    // gives 24.
    EXPECT_EQ(comparator.ContextHeight(nullptr, true), 24);
}

// One row of the bonus table: a reading, the rule called on it directly, and the exact value the
// rule must return. The setup runs before the word is attached and may change the comparator's
// arc, variant and cache facts, the word's facts and the owner's mode flags.
struct SBonusCase {
    const char* what;
    Context::RuleHandler rule;
    SReading reading;
    std::function<void(CTestComparator&, SFragmentFacts&, COwner&)> setup;
    int32_t expected;
};

// A reading keeps only a pointer to its model, so the model has to outlive it. The static local
// also lets several tests share one English model.
const CTestModel& English() { static const CTestModel m(EModelKind::Word, "EnglishUnitedStates"); return m; }

TEST_F(FragmentComparator, BonusRules)
{
    // The third argument is the language's flag word: 0x01 for a language whose letters have case,
    // 0x00 for the caseless rows. The fourth says that the model has a second language, which the
    // foreign-word penalties below rely on: the foreign word whose model lacks one costs nothing.
    static const CTestModel german2(EModelKind::Word, "German", 0x01, true);
    static const CTestModel mixed(EModelKind::MixedWord, "EnglishUnitedStates");
    static const CTestModel regexp(EModelKind::RegExp, "German", 0x00, true);
    static const CTestModel numberSuffix(EModelKind::NumberPlusSuffix);
    static const CTestModel emergency(EModelKind::Emergency);
    static const CTestModel unmodel(EModelKind::Unmodel, "EnglishUnitedStates");
    static const CTestModel french(EModelKind::Word, "French");
    static const CTestModel spanish(EModelKind::Word, "Spanish");
    static const CTestModel hebrew(EModelKind::Word, "Hebrew", 0x00);
    static const CTestModel thai(EModelKind::Word, "Thai", 0x00);
    const CTestModel* english = &English();
    const uint32_t spelled = CContextVariant::CV_Spelled, core = CContextVariant::CV_HasCore;
    // Bits 14 and 15 of the variant flags hold the class, so 2 << 14 = 0x8000 and Class() gives
    // (0x8000 >> 14) & 3 = 2, the raised class.
    const uint32_t raised = 2u << 14;
    // Makes a setup in which English is the word's main language, so that the German models count
    // as foreign. The mode is captured by value because the returned function runs only later, in
    // the loop over the cases.
    auto main = [](int mode) {
        return [mode](CTestComparator&, SFragmentFacts& f, COwner&) {
            f.mainLanguage = LangInfo::GetLanguageId("EnglishUnitedStates");
            f.foreignWordMode = mode;
        };
    };
    auto none = [](CTestComparator&, SFragmentFacts&, COwner&) {};
    const char16_t plusMinus = UnicodeLangInfo::GetCharacter("pm");
    // Rows that differ in one fact show what each rule turns on. Each punctuator flag costs 5, so
    // both cost 10. A foreign single letter is free in modes 0 and 1 and costs 2 in modes 2 and 3,
    // while a foreign word of two letters costs 5 in mode 3. An emergency word with 2 of 4 letters
    // unknown is still free and with 3 of 4 gets -1000, and a reading without model is treated the
    // same way.
    const SBonusCase cases[] = {
        {"both punctuators", &C::BadPunctuatorsBonus,
         {{u"(", u"a", u")"}, english, CContextVariant::CV_LeadingPunctuator | CContextVariant::CV_TrailingPunctuator}, none, -10},
        {"one punctuator", &C::BadPunctuatorsBonus, {{u"a", u")"}, english, CContextVariant::CV_TrailingPunctuator}, none, -5},
        {"inner percent of an unmodelled word", &C::BadInnerPunctBonus, {{u"a", u"%", u"b"}, &unmodel}, none, -3},
        {"percent before the first letter", &C::BadInnerPunctBonus, {{u"%", u"a", u"b"}, &unmodel}, none, 0},
        {"inner percent of a dictionary word", &C::BadInnerPunctBonus, {{u"a", u"%", u"b"}, english}, none, 0},
        {"foreign letter, mode 0", &C::LanguageBonus, {{u"a"}, &german2}, main(0), 0},
        {"foreign letter, mode 1", &C::LanguageBonus, {{u"a"}, &german2}, main(1), 0},
        {"foreign letter, mode 2", &C::LanguageBonus, {{u"a"}, &german2}, main(2), -2},
        {"foreign letter, mode 3", &C::LanguageBonus, {{u"a"}, &german2}, main(3), -2},
        {"foreign word, mode 3", &C::LanguageBonus, {{u"a", u"b"}, &german2}, main(3), -5},
        {"foreign word, mode 2, context of its language", &C::LanguageBonus, {{u"a", u"b"}, &german2},
         [main](CTestComparator& c, SFragmentFacts& f, COwner& o) {
             // Builds the mode 2 setup and runs it at once, then adds the marker on top. The order
             // keeps the marker from depending on what that setup writes.
             main(2)(c, f, o);
             f.firstHeight = -1;  // marks the case: the context holds German
         },
         0},
        {"mixed word without mismatch", &C::LanguageBonus, {{u"a", u"b"}, &mixed}, main(3), -1},
        {"foreign word without second language", &C::LanguageBonus, {{u"a", u"b"}, english},
         [](CTestComparator&, SFragmentFacts& f, COwner&) {
             // Written out because main() fixes English as the main language. Here the roles are
             // swapped: an English reading in a German word.
             f.mainLanguage = LangInfo::GetLanguageId("German");
             f.foreignWordMode = 3;
         },
         0},
        {"caseless regular expression", &C::LanguageBonus, {{u"a", u"b"}, &regexp}, main(3), 0},
        {"lower upper lower", &C::CapitalizationBonus, {{u"a", u"B", u"c"}, english}, none, -6},
        {"upper lower upper", &C::CapitalizationBonus, {{u"A", u"b", u"C"}, english}, none, -2},
        {"lower upper lower, neutral", &C::CapitalizationBonus, {{u"a", u"B", u"c"}, english},
         [](CTestComparator&, SFragmentFacts& f, COwner&) { f.textType = 0x800; }, 0},
        {"titlecase letter inside", &C::CapitalizationBonus, {{u"a", u"\u01C5"}, english}, none, -1},
        {"digit after lowercase", &C::CapitalizationBonus, {{u"a", u"b", u"5"}, english}, none, -6},
        {"plural of an abbreviation", &C::CapitalizationBonus, {{u"A", u"B", u"s"}, english}, none, 0},
        {"spelled without core", &C::CapitalizationBonus, {{u"a", u"B", u"c"}, english, spelled}, none, 0},
        {"spelled with core", &C::CapitalizationBonus, {{u"a", u"B", u"c"}, english, spelled | core}, none, -6},
        {"5a", &C::ShortNumSuffBonus, {{u"5", u"a"}, &numberSuffix}, none, -1},
        {"55a", &C::ShortNumSuffBonus, {{u"5", u"5", u"a"}, &numberSuffix}, none, 0},
        {"5a of a dictionary word", &C::ShortNumSuffBonus, {{u"5", u"a"}, english}, none, 0},
        {"emergency word, 2 of 4 unknown", &C::BadEmergencyWordBonus,
         {{u"a", u"b", u"c", u"d"}, &emergency, 0, 0, -1, {}, {}, {}, -1, {}, 2}, none, 0},
        {"emergency word, 3 of 4 unknown", &C::BadEmergencyWordBonus,
         {{u"a", u"b", u"c", u"d"}, &emergency, 0, 0, -1, {}, {}, {}, -1, {}, 3}, none, -1000},
        {"reading without model, 3 of 4 unknown", &C::BadEmergencyWordBonus,
         {{u"a", u"b", u"c", u"d"}, nullptr, 0, 0, -1, {}, {}, {}, -1, {}, 3}, none, -1000},
        {"small unknown letter", &C::SubstitutedPunctBonus, {{u"a", u"\uFFFD"}, english, spelled, 0, -1, {0, G("UNKNOWN")}},
         [](CTestComparator& c, SFragmentFacts& f, COwner&) {
             // With no valid rule context, the word's first estimate of 30 serves as the context
             // height. Arc(2) belongs to the second letter, since Make numbers the arcs from 1.
             // That arc is 5 by 5, small against 30.
             f.firstHeight = 30;
             c.arcs[Arc(2)] = {0, 0, 5, 5};
         },
         -50},
        {"small unknown letter, no punctuation checks", &C::SubstitutedPunctBonus,
         {{u"a", u"\uFFFD"}, english, spelled, 0, -1, {0, G("UNKNOWN")}},
         [](CTestComparator& c, SFragmentFacts& f, COwner& o) {
             f.firstHeight = 30;
             c.arcs[Arc(2)] = {0, 0, 5, 5};
             // This 0x100 is a mode flag of the owner and has nothing to do with the text-type bit
             // 0x100 that sets the digit context. It turns the penalty of the row above from -50
             // into 0.
             o.modeFlags = 0x100;
         },
         0},
        {"tall unknown letter read as a dot", &C::SubstitutedPunctBonus, {{u"a", u"."}, english, spelled, 0, -1, {0, G("UNKNOWN")}},
         [](CTestComparator& c, SFragmentFacts& f, COwner&) {
             f.firstHeight = 30;
             // The arc is 25 high against a context height of 30, too tall for the dot it is read
             // as.
             c.arcs[Arc(2)] = {0, 0, 5, 25};
         },
         -50},
        {"marked arc without comma", &C::SubstitutedPunctBonus, {{u"a", u";"}, english, spelled},
         [](CTestComparator& c, SFragmentFacts&, COwner&) { c.arcs[Arc(2)] = {0, 0, 5, 25, 0x1000}; }, -5},
        {"marked arc, not spelled", &C::SubstitutedPunctBonus, {{u"a", u";"}, english},
         [](CTestComparator& c, SFragmentFacts&, COwner&) { c.arcs[Arc(2)] = {0, 0, 5, 25, 0x1000}; }, 0},
        {"plus-minus before percent", &C::BadPunctPairBonus, {{u"1", std::u16string(1, plusMinus), u"%"}, english}, none, -5},
        {"plus-minus before percent, caseless language", &C::BadPunctPairBonus,
         {{u"1", std::u16string(1, plusMinus), u"%"}, &hebrew}, none, 0},
        {"lone raised zero", &C::BadSingleSuperscriptBonus, {{u"a", u"o", u"b"}, english},
         [=](CTestComparator& c, SFragmentFacts&, COwner&) { c.variants[Arc(2)].flags = raised; }, -3},
        {"raised zero beside a raised letter", &C::BadSingleSuperscriptBonus, {{u"a", u"o", u"b"}, english},
         [=](CTestComparator& c, SFragmentFacts&, COwner&) { c.variants[Arc(2)].flags = c.variants[Arc(3)].flags = raised; }, 0},
        {"l' read as 1'", &C::LApostropheBonus, {{u"1", u"'", u"a", u"m", u"i"}, &french}, none, -10},
        {"1' in English", &C::LApostropheBonus, {{u"1", u"'", u"a", u"m", u"i"}, english}, none, 0},
        {"Ios in Spanish", &C::IosBonus, {{u"I", u"o", u"s"}, &spanish, spelled}, none, -3},
        {"Ios in English", &C::IosBonus, {{u"I", u"o", u"s"}, english, spelled}, none, 0},
        {"raised stroke in Hebrew", &C::HebrewSuperscriptOneBonus, {{u"|"}, &hebrew, 0, 0, -1, {G("|")}},
         [=](CTestComparator& c, SFragmentFacts&, COwner&) { c.variants[Arc(1)].flags = raised; }, -5},
        {"dust in Thai", &C::ThaiDustFilteredBonus, {{u"a", u"b"}, &thai},
         [](CTestComparator& c, SFragmentFacts&, COwner&) { c.arcs[Arc(1)].garbageFlags = SArcFacts::DustFiltered; }, -2},
        {"no cache", &C::BadCacheTranslationsBonus, {{u"o"}, english},
         [](CTestComparator& c, SFragmentFacts&, COwner&) {
             // The facts are in the order flags, weight, second score. Variant and pattern match
             // those of the next row, which costs 2, so the missing cache alone makes this result
             // 0.
             c.variants[Arc(1)] = {SLetterVariantFacts::FromUserCache, 40, 10};
             c.patterns[Arc(1)] = {true, u'O', false};
         },
         0},
        {"cache pattern of the other case", &C::BadCacheTranslationsBonus, {{u"o"}, english},
         [](CTestComparator& c, SFragmentFacts&, COwner&) {
             // The reading has a small o and the pattern a capital O. With the cache present, that
             // difference in case costs 2.
             c.cache = true;
             c.variants[Arc(1)] = {SLetterVariantFacts::FromUserCache, 40, 10};
             c.patterns[Arc(1)] = {true, u'O', false};
         },
         -2},
        {"cache pattern of the same letter and style", &C::BadCacheTranslationsBonus, {{u"o"}, english},
         [](CTestComparator& c, SFragmentFacts&, COwner&) {
             c.cache = true;
             c.variants[Arc(1)] = {SLetterVariantFacts::FromUserCache, 40, 10};
             c.patterns[Arc(1)] = {true, u'o', false};
         },
         0},
        {"zero read from a letter pattern", &C::BadCacheTranslationsBonus, {{u"0"}, english},
         [](CTestComparator& c, SFragmentFacts&, COwner&) {
             // Here the difference is between a digit and a letter: the text is a zero, the
             // pattern's translation a capital O.
             c.cache = true;
             c.variants[Arc(1)] = {SLetterVariantFacts::FromUserCache, 40, 10};
             c.patterns[Arc(1)] = {true, u'O', false};
         },
         -2},
        {"cache variant scored above its weight", &C::BadCacheTranslationsBonus, {{u"o"}, english},
         [](CTestComparator& c, SFragmentFacts&, COwner&) {
             // The letters differ in case as in the -2 row, but the second score of 45 is above
             // the weight of 40, and the rule then stays silent.
             c.cache = true;
             c.variants[Arc(1)] = {SLetterVariantFacts::FromUserCache, 40, 45};
             c.patterns[Arc(1)] = {true, u'O', false};
         },
         0},
    };
    for (const SBonusCase& c : cases) {
        // A new comparator for each row, because the setups fill its arc, variant and pattern maps
        // and its cache switch, and leftovers would change later rows.
        CTestComparator local(&owner);
        // The owner is shared by all rows, so the mode flags that one setup writes have to be
        // cleared before the next setup runs.
        owner.modeFlags = 0;
        SFragmentFacts f;
        c.setup(local, f, owner);
        SRuleContext context;
        // Turns the marker of the German context row back into an ordinary height of 0 and builds
        // the valid context it stands for. This has to happen before AttachWith, which hands the
        // facts to the comparator.
        if (f.firstHeight == -1) {
            f.firstHeight = 0;
            context = ValidContext("German");
        }
        local.AttachWith(f);
        const CContextVariant v = Make(c.reading);
        SRuleArgs args;
        args.a = &v;
        args.contextA = &context;
        // The rule is called outside a ranking, so a value it asks for through KeptFact is worked
        // out afresh and not taken from kept facts.
        EXPECT_EQ(c.rule(local, args), c.expected) << c.what;
    }
    owner.modeFlags = 0;
}

// The rules rank a caller's items: a comparison rule by the digit context, a bonus, and the
// tie-break list when every rule is silent.
TEST_F(FragmentComparator, RulesRankTheItems)
{
    static const CTestModel roman(EModelKind::RomanNumber);
    static const CTestModel number(EModelKind::Number);
    // The first two rows use the same pair of readings. Only the text type differs, and the digit
    // context of 0x100 turns the winner from the Roman numeral to the number. In the third row the
    // readings differ only in the punctuator flag, so the flag and not the bracket itself costs
    // the place. In the last they differ only in CV_FirstVariants, which leaves the decision to
    // the tie-break list.
    const struct {
        const char* what;
        SReading first, second;
        uint32_t textType;
        int winner;  // index of the reading ranked first
    } cases[] = {
        {"Roman numeral in text", {{u"I", u"V"}, &roman}, {{u"1", u"V"}, &number}, 0, 0},
        {"Roman numeral among digits", {{u"I", u"V"}, &roman}, {{u"1", u"V"}, &number}, 0x100, 1},
        {"punctuators cost", {{u"(", u"a"}, &English(), CContextVariant::CV_LeadingPunctuator}, {{u"(", u"a"}, &English()}, 0, 1},
        {"first path breaks the tie", {{u"a", u"b"}, &English()}, {{u"a", u"b"}, &English(), CContextVariant::CV_FirstVariants},
         0, 1},
    };
    for (const auto& c : cases) {
        SFragmentFacts f;
        f.textType = c.textType;
        comparator.AttachWith(f);
        // The items hold pointers into this array, and the winner is recognised by its address, so
        // the array must stay in place until the check is done.
        CContextVariant readings[2] = {Make(c.first), Make(c.second)};
        std::vector<Context::SComparisonItem> items{{nullptr, &readings[0], 0, 0, {}}, {nullptr, &readings[1], 0, 0, {}}};
        comparator.CompareItems(items);
        // An assertion that ends the test, because the next line reads items[0].
        ASSERT_FALSE(items.empty()) << c.what;
        EXPECT_EQ(items[0].variant, &readings[c.winner]) << c.what;
        comparator.Detach();
    }
}

// The rule accepts modes 0 to 3 only. The reading and main language are those of the
// foreign-letter rows in BonusRules, so mode 4 is the only thing that differs, and it must throw
// instead of returning a bonus.
TEST_F(FragmentComparator, ForeignWordModeOutsideItsRangeIsAnInternalError)
{
    static const CTestModel german(EModelKind::Word, "German", 0x01, true);
    SFragmentFacts f;
    f.mainLanguage = LangInfo::GetLanguageId("EnglishUnitedStates");
    f.foreignWordMode = 4;
    comparator.AttachWith(f);
    const CContextVariant v = Make({{u"a"}, &german});
    SRuleArgs args;
    args.a = &v;
    EXPECT_THROW(C::LanguageBonus(comparator, args), Mrw::CInternalError);
}

TEST_F(FragmentComparator, LookAlikeTableReadsTheLetterRings)
{
    const auto& pairs = Context::FragmentComparisonTables().lookAlikes;
    // The copy below takes begin() + 11, which is valid only if the table is long enough. The
    // twelfth pair asks for at least one entry beyond the fixed ones.
    ASSERT_GE(pairs.size(), 12u);
    const std::vector<std::pair<char16_t, char16_t>> first(pairs.begin(), pairs.begin() + 11);
    EXPECT_EQ(first, (std::vector<std::pair<char16_t, char16_t>>{{u'O', u'0'}, {u'o', u'0'}, {u'\u041E', u'0'},
                                                                  {u'\u043E', u'0'}, {u'\u039F', u'0'}, {u'\u03BF', u'0'},
                                                                  {u'\u0417', u'3'}, {u'\u0437', u'3'}, {u'\u0431', u'6'},
                                                                  {u'l', u'1'}, {u'I', u'1'}}));
    // Every member of the ring of "I" reads as "1" too, and the Ukrainian capital I.
    const CLetterAccentTable& accents = GetLetterAccentTable();
    std::vector<char16_t> ring;
    for (char16_t c = accents[u'I'].next; c != 0 && c != u'I'; c = accents[c].next) ring.push_back(c);
    ring.push_back(u'\u0406');
    // Only membership is checked here, so these pairs may stand anywhere in the table and in any
    // order.
    for (char16_t c : ring)
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::make_pair(c, u'1')), pairs.end()) << int(c);
}

}  // namespace
}  // namespace FragcompTest
