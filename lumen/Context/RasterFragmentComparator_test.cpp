/*
 * Checks the raster comparator's bonus and comparison rules one at a time, mostly by direct static
 * calls with invented facts. A typical test fills the facts with AttachWith, sets entries on the
 * fixture's comparator where a rule needs them, builds a reading with Make, hands it to the rule
 * through One or Two, and calls Detach before attaching different facts. The rule tables, the
 * reading of facts from a real word and the tie-break order are tested through the comparator
 * itself. Bonuses here are zero or negative, so a rule only takes points away; a positive
 * comparison favours the first reading.
 */
#include <gmpxx.h>

#include <random>
#include <string>
#include <vector>

#include "lumen/Context/RasterComparatorFixture_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/LineFrag/WordSplitter.h"

namespace RasterTest {
namespace {

using C = CRasterFragmentComparator;

// Walks the table until the RK_End entry, whose own name is not collected. The table must carry
// that end entry, because nothing else stops the loop, and the pointer must not be null.
std::vector<std::u16string> Names(const Context::SRuleEntry* e)
{
    std::vector<std::u16string> names;
    for (; e->kind != Context::RK_End; ++e) names.emplace_back(e->name);
    return names;
}

class RasterComparator : public CRasterTest {};

// The model is built on first use and then lives until the program ends, so case tables and
// readings can hold its address freely. Comparing by address also works, since each call returns
// the same object.
const CTestModel& Unmodel()
{
    static const CTestModel m(EModelKind::Unmodel);
    return m;
}
const CTestModel& EnglishWord()
{
    static const CTestModel m(EModelKind::Word, "English");
    return m;
}

TEST_F(RasterComparator, MapsListTheRulesInOrderAndChainToTheLanguageRules)
{
    // The chain is checked by address: each raster map must point at the very map the base
    // comparator returns, not at an equal copy. The order of the names matters as much as the set,
    // since the expected vectors are compared element by element.
    raster.AttachWith();
    const Context::CFragmentComparator& base = comparator;
    EXPECT_EQ(raster.BonusMap().base, &base.BonusMap());
    EXPECT_EQ(raster.ComparisonMap().base, &base.ComparisonMap());
    EXPECT_EQ(raster.VariantBonusMap().base, &base.VariantBonusMap());
    EXPECT_EQ(Names(raster.BonusMap().entries),
              (std::vector<std::u16string>{u"SmallCapsBonus", u"EnglishNumbersBonus", u"CuttedNarrowPunctBonus",
                                           u"BadCacheCaseBonus", u"MismatchedPunctBonus", u"UnmodelSuperscriptBonus",
                                           u"SansSerifOneBonus", u"NumberApostropheWordBonus", u"BadAbbreviationBonus",
                                           u"BadTranslationBonus", u"TranslationGeometryBonus", u"LocalGeometryBonus",
                                           u"StructApprovedSubstitutionBonus"}));
    EXPECT_EQ(Names(raster.VariantBonusMap().entries),
              (std::vector<std::u16string>{u"IntegralCutBonus", u"IntegralDotsBonus", u"SuperscriptBonus"}));
    EXPECT_EQ(Names(raster.TieBreakTable()),
              (std::vector<std::u16string>{u"TrigrammsCompare", u"GlobalGeometryCompare", u"FirstPathCompare",
                                           u"EqualSpellCompare", u"RomanNumbersCompare", u"UnexpectedDigitsCompare",
                                           u"ListingLetterDigitCompare", u"CapitalizationCompare",
                                           u"RightLangCompare1", u"DiacriticsCompare", u"ConditionalGarbageCompare"}));
    // Ten whole comparisons, then the twenty-nine local ones.
    const Context::SRuleEntry* e = raster.ComparisonMap().entries;
    // The stretch count doubles as an order check. A pair entry met after any stretch entry finds
    // the count above zero and fails, so equal totals cannot hide a mixed table.
    int pairs = 0, stretches = 0;
    for (; e->kind != Context::RK_End; ++e) {
        if (e->kind == Context::RK_Pair) {
            EXPECT_EQ(stretches, 0) << "whole comparisons come first";
            ++pairs;
        } else {
            EXPECT_EQ(e->kind, uint32_t(Context::RK_Stretch));
            ++stretches;
        }
    }
    EXPECT_EQ(pairs, 10);
    EXPECT_EQ(stretches, 29);
    // The three names pin the borders of the two groups: index 9 is the last of the ten pairs, 10
    // the first stretch, and 38 = 10 + 29 - 1 the last stretch.
    EXPECT_EQ(std::u16string(raster.ComparisonMap().entries[9].name), u"OLetterDigitCompare");
    EXPECT_EQ(std::u16string(raster.ComparisonMap().entries[10].name), u"CacheCompare");
    EXPECT_EQ(std::u16string(raster.ComparisonMap().entries[38].name), u"CapitalLCompare");
}

// Most cases differ from a neighbour in one input, so a changed number points at one condition.
// With English in view the plain reading costs 5; the first line counter brings that to 0 and the
// second to 10. With Russian first in the list the same reading costs 30, even though English
// follows it.
TEST_F(RasterComparator, EnglishNumbersBonus)
{
    const int16_t english = LangInfo::GetLanguageId("English"), russian = LangInfo::GetLanguageId("Russian");
    const uint32_t number = C::Number, plain = C::OrdinaryWord;
    struct Case {
        const char* what;
        SReading reading;
        std::vector<int16_t> languages;
        SRasterWordFacts word;
        int32_t expected;
    } cases[] = {
        {"not a number", {{u"1"}, &Unmodel(), 0}, {}, {}, 0},
        {"a one-letter unmodelled number out of Latin text", {{u"1"}, &Unmodel(), number}, {russian}, {}, -60},
        {"in Latin text", {{u"1"}, &EnglishWord(), number | plain}, {english}, {}, -5},
        {"the first counter clears it", {{u"1"}, &EnglishWord(), number | plain}, {english}, {.lineCounter1 = 1}, 0},
        {"the second counter raises it", {{u"1"}, &EnglishWord(), number | plain}, {english}, {.lineCounter2 = 3}, -10},
        {"a reference height far from the x-height keeps 5",
         {{u"1"}, &EnglishWord(), number | plain}, {english}, {.xHeight = 20, .referenceHeight = 30, .lineCounter1 = 1}, -5},
        {"a reference height near it lets the counter act",
         {{u"1"}, &EnglishWord(), number | plain}, {english}, {.xHeight = 20, .referenceHeight = 22, .lineCounter1 = 1}, 0},
        {"the line's language when the list has none",
         {{u"1"}, &EnglishWord(), number | plain}, {}, {.lineLanguage = english}, -5},
        {"the first listed language decides", {{u"1"}, &EnglishWord(), number | plain}, {russian, english}, {}, -30},
        {"one digit letter in a longer word", {{u"1", u"a"}, &EnglishWord(), number | plain}, {russian}, {}, -40},
        {"two digit letters", {{u"1", u"2"}, &EnglishWord(), number | plain}, {russian}, {}, -30},
    };
    // Word and fragment facts are given at attach time, so each case attaches afresh and detaches
    // before the next one. The case text is printed on failure because the numbers alone repeat
    // between cases.
    for (const Case& k : cases) {
        SFragmentFacts f;
        f.languages = k.languages;
        raster.AttachWith(f, k.word);
        const CContextVariant v = Make(k.reading);
        EXPECT_EQ(C::EnglishNumbersBonus(raster, One(v)), k.expected) << k.what;
        raster.Detach();
    }
    // Without a language in view, a filled record's language is read.
    raster.AttachWith();
    // No language list and no line language are given here, so the record is the remaining source.
    // With an English record the cost is the 5 of Latin text; without a record the same reading
    // falls back to 30.
    const CContextVariant v = Make({{u"1"}, &EnglishWord(), number | plain});
    const SRuleContext english_record = ValidContext("English");
    EXPECT_EQ(C::EnglishNumbersBonus(raster, One(v, &english_record)), -5);
    EXPECT_EQ(C::EnglishNumbersBonus(raster, One(v)), -30);
}

// The full cost of 5 needs a known height, either the word's x-height or, when that is 0, the one
// in a filled record. With neither, only 1 is taken. A word in the second small-caps block pays
// nothing, even with both heights present.
TEST_F(RasterComparator, SmallCapsBonus)
{
    const SRuleContext filled = ValidContext(nullptr, 12);
    struct Case {
        uint32_t flags;
        bool secondBlock;
        int32_t xHeight;
        const SRuleContext* record;
        int32_t expected;
    } cases[] = {
        {0, false, 10, nullptr, 0},
        {C::SmallCaps, true, 10, &filled, 0},
        {C::SmallCaps, false, 10, nullptr, -5},
        {C::SmallCaps, false, 0, &filled, -5},
        {C::SmallCaps, false, 0, nullptr, -1},
    };
    for (const Case& k : cases) {
        raster.AttachWith({}, {.smallCapsSecond = k.secondBlock, .xHeight = k.xHeight});
        const CContextVariant v = Make({{u"a"}, &EnglishWord(), k.flags});
        EXPECT_EQ(C::SmallCapsBonus(raster, One(v, k.record)), k.expected) << k.flags << " " << k.xHeight;
        raster.Detach();
    }
}

// Index positions of the letters' chosen variants: 0 none, 1 lower, 2 upper.
TEST_F(RasterComparator, IndexBonuses)
{
    raster.AttachWith();
    const int positions[] = {0, 2, 2, 0, 1, 1};
    // The index position sits in the variant's flags from bit 14 up, so 1 and 2 become 1 << 14 and
    // 2 << 14. Fragments are numbered from 1 while letters count from 0, hence i + 1.
    for (int i = 0; i < 6; ++i) raster.VariantAt(i + 1).flags = uint32_t(positions[i]) << 14;
    const std::vector<std::u16string> texts = {u"a", u"2", u"3", u"b", u"4", u"5"};
    const CContextVariant unmodelled = Make({texts, &Unmodel()});
    const CContextVariant word = Make({texts, &EnglishWord()});
    // Two changes to an index position; every index letter costs 2 whatever the model.
    EXPECT_EQ(C::UnmodelSuperscriptBonus(raster, One(unmodelled)), -10);
    EXPECT_EQ(C::UnmodelSuperscriptBonus(raster, One(word)), 0);
    EXPECT_EQ(C::SuperscriptBonus(raster, One(word)), -8);
    // Only the word letters count for the change: the leading index is punctuation around it.
    const CContextVariant cored = Make({texts, &Unmodel(), 0, 2});
    EXPECT_EQ(C::UnmodelSuperscriptBonus(raster, One(cored)), -10);
    const CContextVariant tail = Make({texts, &Unmodel(), 0, 3});
    EXPECT_EQ(C::UnmodelSuperscriptBonus(raster, One(tail)), -5);
}

// The rule looks for a letter read as "1", or with no text, whose grapheme is the stick "l" and
// whose box is narrow against the line's own proportion for a sans-serif one. Each such letter
// costs 5, so two cost 10. A numerator of 0 means there is no proportion to test against.
TEST_F(RasterComparator, SansSerifOneBonus)
{
    const int32_t l = G("l"), one = G("1"), a = G("a");
    // Ratio 1/2: a stick costs 5 when 5 w < 1.5 h, that is w / h below 0.3.
    struct Case {
        const char* what;
        std::vector<std::u16string> texts;
        std::vector<int32_t> graphemes;
        int width, height;
        bool sansSerifOnFirst;
        int32_t n;
        int32_t expected;
    } cases[] = {
        {"a narrow stick read as one", {u"1"}, {l}, 2, 10, false, 1, -5},
        {"at the ratio exactly", {u"1"}, {l}, 3, 10, false, 1, 0},
        {"wide", {u"1"}, {l}, 5, 10, false, 1, 0},
        {"read as a letter", {u"l"}, {l}, 2, 10, false, 1, 0},
        {"an empty text counts", {u""}, {l}, 2, 10, false, 1, -5},
        {"the digit's own grapheme", {u"1"}, {one}, 2, 10, false, 1, 0},
        {"not a stick", {u"1"}, {a}, 2, 10, false, 1, 0},
        {"no ratio", {u"1"}, {l}, 2, 10, false, 0, 0},
        {"two narrow sticks", {u"1", u"1"}, {l, l}, 2, 10, false, 1, -10},
        {"a sans-serif one elsewhere silences it", {u"1", u"1"}, {one, l}, 2, 10, true, 1, 0},
        {"a zero height counts as one", {u"1"}, {l}, 2, 0, false, 1, 0},
        {"so does a zero width against it", {u"1"}, {l}, 0, 0, false, 1, -5},
    };
    for (const Case& k : cases) {
        // The sans-serif mark is set below only for the cases that ask for it and is not reset
        // otherwise. Without this clearing, a mark from an earlier case could stay on the first
        // fragment and silence the later ones.
        raster.arcs.clear();
        raster.AttachWith({}, {.sansSerifOneNum = k.n, .sansSerifOneDen = 2});
        for (int i = 0; i < int(k.texts.size()); ++i) {
            SRasterArcFacts& f = raster.ArcAt(i + 1);
            // The boxes lie 100 apart so that the letters do not overlap. The rule's outcome
            // depends on right minus left and bottom minus top, not on where the box stands.
            f.left = 100 * i;
            f.right = f.left + k.width;
            f.top = 0;
            f.bottom = k.height;
        }
        // The mark goes on the first fragment while the narrow stick is the second one. The stick
        // alone would cost 5, so the expected 0 shows that one marked fragment excuses the whole
        // reading.
        if (k.sansSerifOnFirst) raster.ArcAt(1).flags2 = SRasterArcFacts::SansSerifOne;
        const CContextVariant v = Make({k.texts, &EnglishWord(), 0, 0, -1, k.graphemes});
        EXPECT_EQ(C::SansSerifOneBonus(raster, One(v)), k.expected) << k.what;
        raster.Detach();
    }
}

// The word facts of a real word on a read line: the histogram's small-letter height, the
// capitals above it, the left context's language and sans-serif "1" proportion.
class CLineHeightsContext : public LineFrag::CWordContextStandIn {
public:
    // Answers the same statistics for whichever left context is asked about. The test below
    // expects the 7 back as lineCounter1 and the 20s as xHeight and referenceHeight.
    LineFrag::SHeightStatistics HeightStatistics(const CLeftContext&) const override
    {
        LineFrag::SHeightStatistics s;
        s.count = 7, s.flag = 0, s.value = 20, s.referenceHeight = 20;
        return s;
    }
};

// Lets the attach step read word facts from a real fragment instead of from given values. The
// fragment passed in is ignored in favour of the one in real, and the qualified call goes straight
// to the production reading, past any override between the two classes.
class CRealWordComparator : public CRasterTestComparator {
public:
    using CRasterTestComparator::CRasterTestComparator;
    // Borrowed, not owned. It is dereferenced without a check, so it must be set before AttachWith
    // and must point at a fragment that is alive for as long as facts are read.
    const CContextFragment* real = nullptr;

protected:
    SRasterWordFacts ReadRasterWord(const CContextFragment&) const override
    {
        return CRasterFragmentComparator::ReadRasterWord(*real);
    }
};

TEST_F(RasterComparator, RealWordFactsReachTheRules)
{
    // Declared outside the block so that the facts outlive the line, the hypothesis and the
    // fragments they were read from. The second half of the test feeds them to the ordinary
    // fixture comparator.
    SRasterWordFacts facts;
    {
        // The read line's session builds the module tables for itself.
        struct CTablesLent {
            // The guard drops the global translation table on entry and creates it again on exit.
            // As the first object of the block it is destroyed last, after the read line and the
            // installed context are gone, so the table comes back only when the session has
            // finished with its own.
            CTablesLent() { DestroyGlobalTranslationTable(); }
            ~CTablesLent() { CreateGlobalTranslationTable(); }
        } lent;
        CLineHeightsContext heights;
        wordtest::CInstalledContext installed(heights);
        wordtest::CReadLine read("a bb");
        const CQueuedPiece piece = read.Piece();
        CLeftContext context;
        context.language = 7;
        // The proportion is kept as an exact fraction and is expected back as numerator 2 and
        // denominator 5, not as a rounded value.
        context.digitOneProportion = Mrw::rational(2, 5);
        CNormalHypothesis h(context, &piece, 1, 0, nullptr);
        h.RecognizePiece(0);
        auto* first = new CWordSplitter(0);
        h.Append(first);
        first->OnStart();
        // The fragment spans the whole piece, from cut 0 to the last cut. The two splitters carry
        // the same cut positions, and linking the fragment between them is what puts it in a word
        // graph; the loose fragment further down gets no such link.
        auto* word = new CContextFragment(&h.outputContext, &h.inputContext, nullptr, 0, h.CutCount() - 1);
        first->InsertSplitterSorted(word, new CWordSplitter(h.CutCount() - 1));

        // Hides the fixture's member of the same name for the rest of the block, so the calls
        // below go to the real-word reader.
        CRealWordComparator comparator(&owner);
        comparator.real = word;
        comparator.AttachWith();
        // The facts are copied by value while the comparator is still attached, which keeps them
        // usable after Detach and after this block ends.
        facts = comparator.Word();
        comparator.Detach();
        // Away from a word graph only the word's own height is known.
        const CContextFragment loose(&h.outputContext, &h.inputContext, word, 0, 1);
        comparator.real = &loose;
        comparator.AttachWith();
        EXPECT_EQ(comparator.Word().xHeight, 20);
        EXPECT_EQ(comparator.Word().capitalHeight, 0);
        EXPECT_EQ(comparator.Word().sansSerifOneNum, 0);
        comparator.Detach();
    }
    EXPECT_EQ(facts.xHeight, 20);
    EXPECT_EQ(facts.referenceHeight, 20);
    EXPECT_EQ(facts.capitalHeight, 29);  // 1.45 small letters on a plain Latin line
    EXPECT_EQ(facts.baseHeight, 0);
    EXPECT_EQ(facts.lineCounter1, 7);
    EXPECT_EQ(facts.lineLanguage, 7);
    EXPECT_EQ(facts.sansSerifOneNum, 2);
    EXPECT_EQ(facts.sansSerifOneDen, 5);
    EXPECT_FALSE(facts.lineGeometry);

    // The line's proportion 2/5 condemns a stick read as "1" narrower than 3/5 of it.
    const int32_t l = G("l");
    // The limit is 3/5 * 2/5 = 0.24. At height 10 a width of 2 gives 0.2 and costs 5, while 3
    // gives 0.3 and passes. In whole numbers that is 5 * 2 * 5 = 50 < 3 * 10 * 2 = 60, against 75
    // < 60.
    for (auto [width, expected] : {std::pair{2, -5}, std::pair{3, 0}}) {
        raster.arcs.clear();
        raster.AttachWith({}, facts);
        SRasterArcFacts& f = raster.ArcAt(1);
        f.right = width, f.bottom = 10;
        const CContextVariant v = Make({{u"1"}, &EnglishWord(), 0, 0, -1, {l}});
        EXPECT_EQ(C::SansSerifOneBonus(raster, One(v)), expected) << width;
        raster.Detach();
    }
}

// The sans-serif test compares two products of three 32-bit terms; GMP says what is exact.
TEST_F(RasterComparator, SansSerifOneRatioIsExactAgainstGmp)
{
    // The fixed seed makes a failing round repeat on the next run. Terms start at 1, so a zero
    // height or denominator cannot reach the GMP fractions.
    std::mt19937 random(72);
    std::uniform_int_distribution<int32_t> term(1, INT32_MAX);
    std::uniform_int_distribution<int32_t> small(1, 64);
    const CContextVariant v = Make({{u"1"}, &EnglishWord(), 0, 0, -1, {G("l")}});
    for (int i = 0; i < 2000; ++i) {
        // Half the cases with terms near the limit, half near the decision.
        const bool extreme = i % 2 == 0;
        const int32_t width = extreme ? term(random) : small(random);
        const int32_t height = extreme ? term(random) : small(random);
        const int32_t n = extreme ? term(random) : small(random);
        const int32_t d = extreme ? term(random) : small(random);
        raster.arcs.clear();
        raster.AttachWith({}, {.sansSerifOneNum = n, .sansSerifOneDen = d});
        SRasterArcFacts& f = raster.ArcAt(1);
        // Starting at INT32_MIN + 1 leaves room for the widest box: adding INT32_MAX gives exactly
        // 0. The sum is formed in 64 bits before narrowing, and right minus left still fits in 32
        // bits. The same holds for top and bottom.
        f.left = INT32_MIN + 1;
        f.right = int32_t(int64_t(f.left) + width);
        f.top = INT32_MIN + 1;
        f.bottom = int32_t(int64_t(f.top) + height);
        const mpq_class ratio{mpz_class(width), mpz_class(height)};
        const mpq_class limit = mpq_class(3, 5) * mpq_class(mpz_class(n), mpz_class(d));
        // The comparison is strict, so a box exactly at the limit costs nothing. Terms of 1 to 64
        // can produce such ties, for example 3/10 against 3/5 of 1/2.
        EXPECT_EQ(C::SansSerifOneBonus(raster, One(v)), ratio < limit ? -5 : 0)
            << width << "/" << height << " against 3/5 of " << n << "/" << d;
        raster.Detach();
    }
}

// Each cut side of a fragment costs 5, so a dot cut left and right costs 10. The rule needs an
// image and at least one cut, and either text type 0x40 or an unmodelled reading. A dot counts at
// 20 by 20, whereas another letter must also be small.
TEST_F(RasterComparator, CuttedNarrowPunctBonus)
{
    const int32_t dot = G("."), m = G("m");
    const uint8_t image = SRasterArcFacts::HasImage, left = SRasterArcFacts::LeftCut, right = SRasterArcFacts::RightCut;
    struct Case {
        const char* what;
        uint32_t textType;
        const LineFrag::CModel* model;
        int32_t grapheme;
        uint8_t flags;
        int width, height;
        int32_t expected;
    } cases[] = {
        {"a dot cut on both sides", 0x40, &EnglishWord(), dot, uint8_t(image | left | right), 20, 20, -10},
        {"an unmodelled reading", 0, &Unmodel(), dot, uint8_t(image | right), 20, 20, -5},
        {"neither the text type nor the model", 0, &EnglishWord(), dot, uint8_t(image | left | right), 20, 20, 0},
        {"no image", 0x40, &EnglishWord(), dot, uint8_t(left | right), 20, 20, 0},
        {"not cut", 0x40, &EnglishWord(), dot, image, 20, 20, 0},
        {"a small letter fragment counts by size", 0x40, &EnglishWord(), m, uint8_t(image | left), 10, 15, -5},
        {"a large letter fragment does not", 0x40, &EnglishWord(), m, uint8_t(image | left), 11, 15, 0},
    };
    for (const Case& k : cases) {
        SFragmentFacts f;
        f.textType = k.textType;
        raster.arcs.clear();
        // Size is judged against the capital height of 30. A piece of 10 by 15, a third of it wide
        // and half of it high, still counts, and one unit more in width does not.
        raster.AttachWith(f, {.capitalHeight = 30});
        SRasterArcFacts& a = raster.ArcAt(1);
        a.flags1 = k.flags;
        a.right = k.width;
        a.bottom = k.height;
        // Two letters on the fragment: it counts once.
        const CContextVariant v = Make({{u".", u"."}, k.model, 0, 0, -1, {k.grapheme, k.grapheme}, {1, 1}});
        EXPECT_EQ(C::CuttedNarrowPunctBonus(raster, One(v)), k.expected) << k.what;
        raster.Detach();
    }
}

// A letter taken from the cache carries a case code, 2 for upper and 1 for lower, and costs 3 when
// the text read has the other case. Either cache mark is enough. Code 0 asks for nothing, and a
// stick is exempt because its shape does not settle the case.
TEST_F(RasterComparator, BadCacheCaseBonus)
{
    const int32_t a = G("a"), stick = G("l");
    struct Case {
        const char* what;
        std::u16string text;
        int32_t grapheme;
        uint32_t flags;
        int caseCode;
        int32_t expected;
    } cases[] = {
        {"upper case asked, lower read", u"a", a, SRasterVariantFacts::FromCache, 2, -3},
        {"upper case asked and read", u"A", a, SRasterVariantFacts::FromCache, 2, 0},
        {"the other cache mark", u"a", a, SRasterVariantFacts::FromCache2, 2, -3},
        {"lower case asked and read", u"a", a, SRasterVariantFacts::FromCache, 1, 0},
        {"not from the cache", u"a", a, 0, 2, 0},
        {"no case code", u"a", a, SRasterVariantFacts::FromCache, 0, 0},
        {"a stick is exempt", u"l", stick, SRasterVariantFacts::FromCache, 2, 0},
    };
    for (const Case& k : cases) {
        raster.recVariants.clear();
        raster.AttachWith();
        raster.VariantAt(1) = {k.flags, k.grapheme, 40, 0, 0, k.caseCode};
        const CContextVariant v = Make({{k.text}, &EnglishWord(), 0, 0, -1, {k.grapheme}});
        EXPECT_EQ(C::BadCacheCaseBonus(raster, One(v)), k.expected) << k.what;
        raster.Detach();
    }
}

// The core range separates the word from its punctuation: marks before coreBegin can open, marks
// from coreEnd on can close. In the third case "(" is nearest to the word and matches ")"; taking
// the outer "[" instead would cost 5. A missing side leaves nothing to compare and costs nothing.
TEST_F(RasterComparator, MismatchedPunctBonus)
{
    struct Case {
        const char* what;
        std::vector<std::u16string> texts;
        int coreBegin, coreEnd;
        int32_t expected;
    } cases[] = {
        {"matching round brackets", {u"(", u"a", u")"}, 1, 2, 0},
        {"round against square", {u"(", u"a", u"]"}, 1, 2, -5},
        {"the nearest opening mark counts", {u"[", u"(", u"a", u")"}, 2, 3, 0},
        {"only an opening mark", {u"(", u"a", u"b"}, 1, 3, 0},
        {"quotes open low and close high", {u"\"", u"a", u"\""}, 1, 2, 0},
        {"a quote against a bracket", {u"\"", u"a", u")"}, 1, 2, -5},
    };
    // One attachment serves all the cases, since they vary only the reading and not the word or
    // fragment facts.
    raster.AttachWith();
    for (const Case& k : cases) {
        const CContextVariant v = Make({k.texts, &EnglishWord(), 0, k.coreBegin, k.coreEnd});
        EXPECT_EQ(C::MismatchedPunctBonus(raster, One(v)), k.expected) << k.what;
    }
}

// The two accepted models search differently. With the digit-word model, the mark must follow
// digits and come before a letter. With the unmodelled one, the search runs from the end and asks
// for a letter before the mark, so "1a." costs 2 and "a1." costs nothing.
TEST_F(RasterComparator, NumberApostropheWordBonus)
{
    static const CTestModel digits(EModelKind::LangDigitWord, "English");
    struct Case {
        const char* what;
        std::vector<std::u16string> texts;
        const LineFrag::CModel* model;
        int32_t expected;
    } cases[] = {
        {"a mark after digits, before a letter", {u"1", u"'", u"s", u"x"}, &digits, -2},
        {"a mark between digits", {u"1", u"'", u"2"}, &digits, 0},
        {"a mark at the end, after a letter", {u"1", u"a", u"."}, &Unmodel(), -2},
        {"a mark at the end, after a digit", {u"a", u"1", u"."}, &Unmodel(), 0},
        {"from the end: a mark after a letter", {u"a", u"b", u".", u"2"}, &Unmodel(), -2},
        {"another model", {u"1", u"'", u"s", u"x"}, &EnglishWord(), 0},
        {"digits only", {u"1", u"2"}, &digits, 0},
    };
    raster.AttachWith();
    for (const Case& k : cases) {
        const CContextVariant v = Make({k.texts, k.model});
        EXPECT_EQ(C::NumberApostropheWordBonus(raster, One(v)), k.expected) << k.what;
    }
    raster.Detach();
    // The reading is the first case again, which cost 2 above, so the analyzer's language alone
    // turns the result to 0. Detach comes first because the language is one of the attached facts.
    raster.AttachWith({}, {.analyzerLanguage = int16_t(LangInfo::GetLanguageId("Dutch"))});
    const CContextVariant v = Make({{u"1", u"'", u"s", u"x"}, &digits});
    EXPECT_EQ(C::NumberApostropheWordBonus(raster, One(v)), 0);
}

TEST_F(RasterComparator, BadAbbreviationBonus)
{
    static const CTestModel abbreviations(EModelKind::Abbreviations, "English");
    const int32_t l = G("l");
    // Only the first two letters count: they are read as "1" but have the grapheme of "l". The
    // third is read as "l", and the fourth has the digit's own grapheme. That gives 2 * 2 = 4.
    const CContextVariant v = Make({{u"1", u"1", u"l", u"1"}, &abbreviations, 0, 0, -1, {l, l, l, G("1")}});
    raster.AttachWith();
    EXPECT_EQ(C::BadAbbreviationBonus(raster, One(v)), -4);
    const CContextVariant word = Make({{u"1"}, &EnglishWord(), 0, 0, -1, {l}});
    EXPECT_EQ(C::BadAbbreviationBonus(raster, One(word)), 0);
    // Changed while attached, and the same reading then costs nothing, so the rule consults this
    // value on each call.
    raster.abbreviations = 3;
    EXPECT_EQ(C::BadAbbreviationBonus(raster, One(v)), 0);
}

// The cost is the estimate itself, not scaled by the height: an excess of 12 - 2 = 10 and one of
// 14 - 2 = 12 both give 7. The excess only decides whether the estimate applies, and at zero or
// below there is no cost.
TEST_F(RasterComparator, GeometryBonuses)
{
    raster.globalGeometry[u"a"] = 7;
    raster.localGeometry[u"a"] = 4;
    const CContextVariant v = Make({{u"a"}, &EnglishWord()});
    SRuleContext filled = ValidContext(nullptr, 14);
    struct Case {
        const char* what;
        uint32_t textType;
        bool translationGeometry;
        const SRuleContext* record;
        int32_t xHeight, baseHeight;
        int32_t expected;
    } cases[] = {
        {"the x-height over the base", 0, false, nullptr, 12, 2, -7},
        {"the record's height", 0, false, &filled, 0, 2, -7},
        {"no excess", 0, false, nullptr, 12, 12, 0},
        {"no height", 0, false, nullptr, 0, 0, 0},
        {"bit 18 silences it", 1u << 18, false, nullptr, 12, 2, 0},
        {"bit 17 wants the word's geometry flag", 1u << 17, false, nullptr, 12, 2, 0},
        {"bit 17 with it", 1u << 17, true, nullptr, 12, 2, -7},
        {"bit 17 and a filled record without its bit 4", 1u << 17, true, &filled, 12, 2, 0},
    };
    for (const Case& k : cases) {
        SFragmentFacts f;
        f.textType = k.textType;
        raster.AttachWith(f, {.translationGeometry = k.translationGeometry, .xHeight = k.xHeight, .baseHeight = k.baseHeight});
        EXPECT_EQ(C::TranslationGeometryBonus(raster, One(v, k.record)), k.expected) << k.what;
        raster.Detach();
    }
    // This repeats the last case with the record's bit 4 now set. No x-height is given, so the
    // record's 14 over the base of 2 supplies the excess, and the full 7 is charged.
    filled.flags |= C::RecordHeightBit4;
    SFragmentFacts f;
    f.textType = 1u << 17;
    raster.AttachWith(f, {.translationGeometry = true, .baseHeight = 2});
    EXPECT_EQ(C::TranslationGeometryBonus(raster, One(v, &filled)), -7);
    raster.Detach();
    // The local estimate over the capital height's excess.
    raster.AttachWith({}, {.capitalHeight = 20, .baseHeight = 5});
    EXPECT_EQ(C::LocalGeometryBonus(raster, One(v)), -4);
    raster.Detach();
    raster.AttachWith({}, {.capitalHeight = 5, .baseHeight = 5});
    EXPECT_EQ(C::LocalGeometryBonus(raster, One(v)), 0);
}

// The bonus passes through unchanged only when the structural part is not off and approved
// substitution is in use; the other three combinations give 0. Both switches change while the
// comparator stays attached, so the rule must read them on each call.
TEST_F(RasterComparator, StructuralSubstitutionBonusAnswersItsSwitches)
{
    raster.substitutionBonus = -50;
    const CContextVariant v = Make({{u"a"}, &EnglishWord()});
    struct Case {
        bool off, use;
        int32_t expected;
    } cases[] = {{false, true, -50}, {true, true, 0}, {false, false, 0}, {true, false, 0}};
    raster.AttachWith();
    for (const Case& k : cases) {
        raster.structuralOff = k.off;
        raster.useApprovedSubstitution = k.use;
        EXPECT_EQ(C::StructApprovedSubstitutionBonus(raster, One(v)), k.expected) << k.off << k.use;
    }
}

TEST_F(RasterComparator, IntegralCutBonusNeverRewards)
{
    const CContextVariant v = Make({{u"r", u"n"}, &EnglishWord()});
    raster.AttachWith();
    // The key {0, 2} covers the whole two-letter reading. A score of 15 is charged as -15, while
    // -15 would turn into a gain of 15 and is held at 0.
    raster.cutScores[{0, 2}] = 15;
    EXPECT_EQ(C::IntegralCutBonus(raster, One(v)), -15);
    raster.cutScores[{0, 2}] = -15;
    EXPECT_EQ(C::IntegralCutBonus(raster, One(v)), 0);
}

// The answer is the second reading's rank minus the first's, with ranks 0 to 3 in the order of the
// texts. For "abc" against "ABC" that is 2 - 0 = 2 in favour of "abc"; swapped it is -2, and a
// reading against itself gives 0.
TEST_F(RasterComparator, CapitalizationCompareRanksLowerTitleCapitalsOther)
{
    raster.AttachWith();
    const std::u16string texts[] = {u"abc", u"Abc", u"ABC", u"aBc"};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const std::u16string& ta = texts[i];
            const std::u16string& tb = texts[j];
            const CContextVariant a = Make({{ta.substr(0, 1), ta.substr(1, 1), ta.substr(2, 1)}, &EnglishWord()});
            const CContextVariant b = Make({{tb.substr(0, 1), tb.substr(1, 1), tb.substr(2, 1)}, &EnglishWord()});
            EXPECT_EQ(C::CapitalizationCompare(raster, Two(a, b)), j - i) << i << " " << j;
        }
    // Inside a ranking, where each reading's rank is kept, every answer stays, asked twice.
    std::vector<CContextVariant> readings;
    // Reserving room for all four keeps the readings at fixed addresses while the vector is
    // filled.
    readings.reserve(4);
    for (const std::u16string& t : texts)
        readings.push_back(Make({{t.substr(0, 1), t.substr(1, 1), t.substr(2, 1)}, &EnglishWord()}));
    // The first pass lets ranks be kept and the second asks for them again, so a rank stored for
    // the wrong reading would show up as a changed answer. The readings must stay alive until
    // ranking is switched off below.
    raster.RankByHand(true);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(C::CapitalizationCompare(raster, Two(readings[size_t(i)], readings[size_t(j)])), j - i)
                    << pass << " " << i << " " << j;
    raster.RankByHand(false);
}

TEST_F(RasterComparator, GlobalGeometryIsAskedOnlyWithoutAnXHeightAndOncePerReading)
{
    raster.globalGeometry[u"a"] = 3;
    raster.globalGeometry[u"b"] = 8;
    const CContextVariant a = Make({{u"a"}, &EnglishWord()});
    const CContextVariant b = Make({{u"b"}, &EnglishWord()});
    // With no x-height, the geometry height of 20 over the base of 4 leaves an excess, so the
    // estimates are compared: 8 - 3 = 5 favours the smaller one. Two comparisons need four
    // estimates but ask only twice, because each reading's estimate is kept.
    raster.AttachWith({}, {.baseHeight = 4, .geometryHeight = 20});
    EXPECT_EQ(C::GlobalGeometryCompare(raster, Two(a, b)), 5);
    EXPECT_EQ(C::GlobalGeometryCompare(raster, Two(b, a)), -5);
    EXPECT_EQ(raster.geometryAsked, 2);
    raster.Detach();
    // Counting restarts here, and the final check of 0 covers both attachments below. An x-height
    // of 10 rules the comparison out in the first, and a base equal to the geometry height in the
    // second, each before any estimate is asked for.
    raster.geometryAsked = 0;
    raster.AttachWith({}, {.xHeight = 10, .baseHeight = 4, .geometryHeight = 20});
    EXPECT_EQ(C::GlobalGeometryCompare(raster, Two(a, b)), 0);
    raster.Detach();
    raster.AttachWith({}, {.baseHeight = 20, .geometryHeight = 20});
    EXPECT_EQ(C::GlobalGeometryCompare(raster, Two(a, b)), 0);
    EXPECT_EQ(raster.geometryAsked, 0);
}

// Two readings that tie on every rule: the tie-break list decides, and its first answer stands.
TEST_F(RasterComparator, TieBreakListStopsAtTheFirstAnswer)
{
    // Two models of one kind, so that the readings sort without looking at their fragments.
    static const CTestModel first(EModelKind::Unmodel), second(EModelKind::Unmodel);
    // Runs a whole ranking and returns the text of the winner. The flag capitalsFirst swaps both
    // the input order and the models, so a result that merely followed either one would differ
    // between the two runs.
    auto order = [&](bool geometry, bool capitalsFirst) {
        raster.globalGeometry.clear();
        if (geometry) {
            raster.globalGeometry[u"a"] = 9;  // the lower-case reading fits the line worse
            raster.globalGeometry[u"A"] = 1;
        }
        raster.AttachWith({}, {.baseHeight = 4, .geometryHeight = 20});
        CContextVariant capitals = Make({{u"A", u"b"}, capitalsFirst ? &first : &second});
        CContextVariant lower = Make({{u"a", u"b"}, capitalsFirst ? &second : &first});
        // The items hold plain pointers to the two local readings, which therefore have to outlive
        // CompareItems. The list is reordered in place, with the best reading at the front.
        CContextVariant* readings[2] = {capitalsFirst ? &capitals : &lower, capitalsFirst ? &lower : &capitals};
        std::vector<Context::SComparisonItem> items{{nullptr, readings[0], 0, 0, {}}, {nullptr, readings[1], 0, 0, {}}};
        raster.CompareItems(items);
        raster.Detach();
        std::u16string first;
        for (int i = 0; i < items.at(0).variant->Length; ++i) first += items[0].variant->Letters[i].Text;
        return first;
    };
    // Capitalization alone puts the lower-case reading first; the geometry, asked before it,
    // overrules it.
    for (const bool capitalsFirst : {false, true}) {
        // Without estimates the geometry comparison ties and the list runs on to capitalization,
        // its eighth rule, which prefers "ab". With them the second rule already answers, 1
        // against 9 in favour of "Ab", and capitalization is not reached.
        EXPECT_EQ(order(false, capitalsFirst), u"ab") << capitalsFirst;
        EXPECT_EQ(order(true, capitalsFirst), u"Ab") << capitalsFirst;
    }
}

}  // namespace
}  // namespace RasterTest
