// The image comparator's rules on hand-built readings: the fragments' summaries, the chosen
// recognition variants, the cache and the configuration are stated by a derived comparator.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lumen/Context/FragmentComparatorFixture_test.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CRasterFragmentComparator;
using Context::RuleHandler;
using Context::SRasterArcFacts;
using Context::SRasterVariantFacts;
using Context::SRasterWordFacts;
using Context::SRuleArgs;
using Context::SRuleContext;
using FragcompTest::Arc;
using FragcompTest::CTestModel;
using FragcompTest::G;
using FragcompTest::Make;
using FragcompTest::SReading;
using LineFrag::CContextVariant;
using LineFrag::EModelKind;
using C = CRasterFragmentComparator;

class CFakeComparator : public CRasterFragmentComparator {
public:
    CFakeComparator() : CRasterFragmentComparator(nullptr) {}

    void AttachWith(const Context::SFragmentFacts& f, const SRasterWordFacts& w)
    {
        facts = f;
        word = w;
        Attach(reinterpret_cast<const CContextFragment*>(this), nullptr);
    }

    Context::SFragmentFacts facts;
    SRasterWordFacts word;
    std::map<int, SRasterArcFacts> arcs;                        // by arc token
    std::map<std::pair<int, int>, SRasterVariantFacts> choices;  // by (arc token, variant index)
    std::optional<CGraphemeSet> caches[2];
    bool dontUseSuspiciousMerge = true;
    bool fullHeight = false;

protected:
    static int Token(const CImageRecognizer* arc) { return int((uintptr_t(arc) - 0x1000) / 16); }
    Context::SFragmentFacts ReadFragment(const CContextFragment&) const override { return facts; }
    SRasterWordFacts ReadRasterWord(const CContextFragment&) const override { return word; }
    SRasterArcFacts ReadRasterArc(const CImageRecognizer* arc) const override
    {
        auto it = arcs.find(Token(arc));
        return it != arcs.end() ? it->second : SRasterArcFacts{};
    }
    SRasterVariantFacts ReadRecVariant(const CImageRecognizer* arc, int index) const override
    {
        auto it = choices.find({Token(arc), index});
        return it != choices.end() ? it->second : SRasterVariantFacts{};
    }
    const CGraphemeSet* UserCacheGraphemes(int which) const override
    {
        return caches[which] ? &*caches[which] : nullptr;
    }
    bool DontUseSuspiciousMergeCompare() const override { return dontUseSuspiciousMerge; }
    bool FullHeightLevels(const CContextVariant&, int, bool) const override { return fullHeight; }
    int32_t CutHeuristicsScore(const CContextVariant& v, int start, int end) const override
    {
        auto it = cutScores.find({v.Id, start, end});
        return it != cutScores.end() ? it->second : 0;
    }

public:
    // The cut score by (reading, first letter, end letter).
    std::map<std::tuple<uint32_t, int, int>, int32_t> cutScores;
};

// A fragment summary: rectangle, heights and flags; the best grapheme by name.
SRasterArcFacts Frag(int left, int top, int right, int bottom, uint8_t flags1 = 0, uint8_t flags2 = 0,
                     const char* best = nullptr)
{
    SRasterArcFacts f;
    f.left = left, f.top = top, f.right = right, f.bottom = bottom;
    f.height = bottom - top;
    f.flags1 = flags1, f.flags2 = flags2;
    if (best != nullptr) f.bestGrapheme = G(best);
    return f;
}

CGraphemeSet Graphemes(std::initializer_list<const char*> names)
{
    CGraphemeSet set;
    set.Clear();
    for (const char* n : names) set.Add(G(n));
    return set;
}

Context::SFragmentFacts TextType(uint32_t flags)
{
    Context::SFragmentFacts f;
    f.textType = flags;
    return f;
}

class RasterComparisonRules : public FragcompTest::CFragcompTest {
protected:
    void SetUp() override { comparator.AttachWith({}, word); }

    // A reading of graphemes by name, letter i on arc arcs[i], with texts (the grapheme names
    // when not given).
    static CContextVariant Reading(const std::vector<const char*>& graphemes, const std::vector<int>& arcs,
                                   const LineFrag::CModel* model = nullptr, uint32_t flags = 0,
                                   std::vector<std::u16string> texts = {})
    {
        SReading r;
        for (size_t i = 0; i < graphemes.size(); ++i) {
            r.graphemes.push_back(G(graphemes[i]));
            r.texts.push_back(i < texts.size() ? texts[i] : std::u16string(u"x"));
        }
        r.arcs = arcs;
        r.model = model;
        r.flags = flags;
        return Make(r);
    }

    // Runs a stretch rule over a's letters fa..la and b's fb..lb.
    int32_t Stretch(RuleHandler rule, const CContextVariant& a, int fa, int la, const CContextVariant& b, int fb,
                    int lb)
    {
        SRuleArgs r;
        r.a = &a, r.b = &b;
        r.contextA = &contextA, r.contextB = &contextB;
        r.firstA = fa, r.closingA = la, r.firstB = fb, r.closingB = lb;
        return rule(comparator, r);
    }
    // A pair on letters 0 and 1 of pair against a single letter 0: both orders, which must mirror.
    int32_t PairFirst(RuleHandler rule, const CContextVariant& pair, const CContextVariant& single)
    {
        const int32_t forward = Stretch(rule, pair, 0, 1, single, 0, 0);
        EXPECT_EQ(-forward, Stretch(rule, single, 0, 0, pair, 0, 1));
        return forward;
    }
    int32_t Whole(RuleHandler rule, const CContextVariant& a, const CContextVariant& b)
    {
        SRuleArgs r;
        r.a = &a, r.b = &b;
        r.contextA = &contextA, r.contextB = &contextB;
        return rule(comparator, r);
    }

    SRasterWordFacts word;
    SRuleContext contextA, contextB;
    CFakeComparator comparator;
};

constexpr uint8_t kLeftCut = SRasterArcFacts::LeftCut, kRightCut = SRasterArcFacts::RightCut,
                  kChecked = SRasterArcFacts::CheckedOnce, kImage = SRasterArcFacts::HasImage,
                  kConfident = SRasterArcFacts::ReferenceConfident;
constexpr uint8_t kFiltered = SRasterArcFacts::Filtered, kMerge = SRasterArcFacts::SuspiciousMerge;

// Single against pair: the pair reads on arcs 1 and 2, the single letter on arc 3. Each case
// states the three fragments and the value the pair gets when it stands first.
TEST_F(RasterComparisonRules, SingleAgainstPair)
{
    struct SCase {
        const char* what;
        RuleHandler rule;
        const char* first;
        const char* second;
        const char* single;
        SRasterArcFacts f1, f2, fs;
        int32_t expected;
        uint32_t singleFlags = 0;
    };
    const SRasterArcFacts plain = Frag(0, 0, 10, 20);
    const SRasterArcFacts c20 = Frag(0, 0, 10, 20), l20 = Frag(10, 0, 20, 20);
    const SRasterArcFacts c17 = Frag(0, 3, 10, 20);
    const uint32_t spelled = CContextVariant::CV_Spelled;
    const SCase cases[] = {
        {"rn against m", &C::RnmCompare, "r", "n", "m", plain, plain, plain, 5},
        {"rn with a right cut on r", &C::RnmCompare, "r", "n", "m", Frag(0, 0, 10, 20, kRightCut), plain, plain, -5},
        {"m on a suspicious merge", &C::RnmCompare, "r", "n", "m", plain, plain, Frag(0, 0, 10, 20, 0, kMerge), 0},
        {"rn against |||", &C::RnmCompare, "r", "n", "|||", plain, plain, plain, 5},
        {"rn against n", &C::RnmCompare, "r", "n", "n", plain, plain, plain, 0},
        // (100 - 100 * 100 / 115) rounded up: 14.
        {"c as tall as l", &C::CldCompare, "c", "l", "d", c20, l20, plain, 14},
        {"c below 100/115 of l", &C::CldCompare, "c", "l", "d", c17, l20, plain, 0},
        {"c of no height", &C::CldCompare, "c", "l", "d", Frag(0, 5, 10, 5), l20, plain, 0},
        {"cl against a", &C::CldCompare, "c", "l", "a", c20, l20, plain, 0},
        {"U against ll, checked", &C::TwoStemCompare, "l", "l", "U", plain, plain, Frag(0, 0, 10, 20, kChecked), 3},
        {"U against l1 l in a word of type 0", &C::TwoStemCompare, "l1", "l", "U", plain, plain,
         Frag(0, 0, 10, 20, kChecked), 0},
        {"spelled U against ll", &C::TwoStemCompare, "l", "l", "U", plain, plain, Frag(0, 0, 10, 20, kChecked), 0,
         spelled},
        {"U against L i,", &C::LiUCompare, "L", "i,", "U", plain, plain, Frag(0, 0, 10, 20, kChecked), 7},
        {"U against L l", &C::LiUCompare, "L", "l", "U", plain, plain, Frag(0, 0, 10, 20, kChecked), 5},
        {"U unchecked against L l", &C::LiUCompare, "L", "l", "U", plain, plain, plain, 0},
        {"spelled U against L l", &C::LiUCompare, "L", "l", "U", plain, plain, Frag(0, 0, 10, 20, kChecked), 0,
         spelled},
        {"J against , l, checked", &C::CuttedLRusCompare, ",", "l", "J", plain, plain, Frag(0, 0, 10, 20, kChecked),
         5},
        {"J against , T, unchecked", &C::CuttedLRusCompare, ",", "T", "J", plain, plain, plain, -5},
        {"spelled J against , l", &C::CuttedLRusCompare, ",", "l", "J", plain, plain, plain, 0, spelled},
        {"L against l .", &C::CapitalLCompare, "l", ".", "L", plain, plain, Frag(0, 0, 10, 20, kChecked), 2},
        {"spelled L against l .", &C::CapitalLCompare, "l", ".", "L", plain, plain, Frag(0, 0, 10, 20, kChecked), 0,
         spelled},
        {"; against ' .", &C::CuttedColonCompare, ".", "'", ";", plain, plain, plain, -10},
        {"TM filtered against TM .", &C::FilteredPunctCompare, "TM", ".", "TM", plain, plain,
         Frag(0, 0, 10, 20, 0, kFiltered), 10},
        {"oe against o e on two shape-6 borders", &C::PseudoLigatureCompare, "o", "e", "oe",
         [] { SRasterArcFacts f = Frag(0, 0, 10, 20); f.firstClass = 6; return f; }(),
         [] { SRasterArcFacts f = Frag(10, 0, 20, 20); f.secondClass = 6; return f; }(), plain, -3},
        {"|| against 1 l, sans-serif one", &C::TwoStem1Compare, "1", "l", "||",
         Frag(0, 0, 5, 20, 0, SRasterArcFacts::SansSerifOne, "1"), Frag(5, 0, 10, 20, 0, 0, "l"),
         Frag(0, 0, 10, 20, 0, 0, "||"), 12},
        {"|| against 1 l", &C::TwoStem1Compare, "1", "l", "||", Frag(0, 0, 5, 20, 0, 0, "1"),
         Frag(5, 0, 10, 20, 0, 0, "l"), Frag(0, 0, 10, 20, 0, 0, "||"), 4},
        {"short || against 1 l", &C::TwoStem1Compare, "1", "l", "||", Frag(0, 0, 5, 10, 0, 0, "1"),
         Frag(5, 0, 10, 10, 0, 0, "l"), Frag(0, 10, 10, 20, 0, 0, "||"), 0},
        // The apostrophe to the left of the letter's right edge: the diaeresis reading wins.
        {"i: against i '", &C::DiaeresisCompare, "i", "'", "i:", Frag(0, 0, 10, 20, 0, 0, "i"),
         Frag(2, 0, 6, 4, 0, 0, "'"), Frag(0, 0, 10, 20, 0, 0, "i:"), -5},
        {"i: against i ' to its right", &C::DiaeresisCompare, "i", "'", "i:", Frag(0, 0, 10, 20, 0, 0, "i"),
         Frag(8, 0, 14, 4, 0, 0, "'"), Frag(0, 0, 10, 20, 0, 0, "i:"), 0},
        {"a: against i '", &C::DiaeresisCompare, "i", "'", "a:", Frag(0, 0, 10, 20, 0, 0, "i"),
         Frag(2, 0, 6, 4, 0, 0, "'"), Frag(0, 0, 10, 20, 0, 0, "a:"), 0},
        {"h against l i, not sought", &C::SuspiciousMergeCompare, "l", "i,", "h", plain, plain,
         Frag(0, 0, 10, 20, 0, kMerge), 0},
    };
    word.xHeight = 12;
    word.capitalHeight = 20;
    comparator.AttachWith({}, word);
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.what);
        comparator.arcs = {{1, k.f1}, {2, k.f2}, {3, k.fs}};
        const CContextVariant pair = Reading({k.first, k.second}, {1, 2});
        const CContextVariant single = Reading({k.single}, {3}, nullptr, k.singleFlags);
        EXPECT_EQ(k.expected, PairFirst(k.rule, pair, single));
    }
}

TEST_F(RasterComparisonRules, SuspiciousMergeOnlyWhenAsked)
{
    comparator.arcs = {{3, Frag(0, 0, 10, 20, 0, kMerge)}};
    const CContextVariant single = Reading({"m"}, {3});
    const CContextVariant pair = Reading({"r", "n"}, {1, 2});
    EXPECT_EQ(0, Stretch(&C::SuspiciousMergeCompare, single, 0, 0, pair, 0, 1));
    comparator.dontUseSuspiciousMerge = false;
    EXPECT_EQ(-6, Stretch(&C::SuspiciousMergeCompare, single, 0, 0, pair, 0, 1));
    EXPECT_EQ(6, Stretch(&C::SuspiciousMergeCompare, pair, 0, 1, single, 0, 0));
    comparator.arcs.clear();
    EXPECT_EQ(0, Stretch(&C::SuspiciousMergeCompare, single, 0, 0, pair, 0, 1));
}

TEST_F(RasterComparisonRules, FilePathSlashKeepsTheSingleLetter)
{
    CTestModel path(EModelKind::FilePath);
    const CContextVariant pair = Reading({"\\", "l"}, {1, 2}, &path);
    const CContextVariant single = Reading({"v"}, {3}, &path);
    EXPECT_EQ(-5, PairFirst(&C::CuttedSlashCompare, pair, single));
    CTestModel word(EModelKind::Word);
    const CContextVariant other = Reading({"\\", "l"}, {1, 2}, &word);
    EXPECT_EQ(0, PairFirst(&C::CuttedSlashCompare, other, single));
}

// Two single letters are no single-against-pair place, and the segment rules that need a
// longer segment stay silent too.
TEST_F(RasterComparisonRules, SingleLetterSegmentsGiveNothing)
{
    comparator.dontUseSuspiciousMerge = false;
    comparator.caches[0] = Graphemes({"m"});
    comparator.arcs = {{1, Frag(0, 0, 10, 20, kRightCut | kChecked | kConfident, kMerge | kFiltered, "m")},
                       {2, Frag(0, 2, 10, 20, kChecked, kFiltered, "U")}};
    const CContextVariant a = Reading({"m"}, {1});
    const CContextVariant b = Reading({"U"}, {2});
    const RuleHandler rules[] = {
        &C::CacheCompare,         &C::ICompare,          &C::TwoStemCompare,          &C::LiUCompare,
        &C::CuttedLRusCompare,    &C::CuttedSlashCompare, &C::CldCompare,             &C::RnmCompare,
        &C::DiaeresisCompare,     &C::SuspiciousMergeCompare, &C::CuttedColonCompare,  &C::FilteredPunctCompare,
        &C::FilterCompare,        &C::CuttedLigatureCompare,  &C::ParenthesisCompare,  &C::PseudoLigatureCompare,
        &C::TwoStem1Compare,      &C::RomanIISansSerifCompare, &C::CapitalLCompare,
    };
    for (RuleHandler rule : rules) EXPECT_EQ(0, Stretch(rule, a, 0, 0, b, 0, 0));
}

TEST_F(RasterComparisonRules, IlFollowsTheCapitalContext)
{
    const CContextVariant l = Reading({"l", "a"}, {1, 2}, nullptr, 0, {u"l", u"a"});
    const CContextVariant capital = Reading({"I", "a"}, {1, 2}, nullptr, 0, {u"I", u"a"});
    const CContextVariant one = Reading({"1", "a"}, {1, 2}, nullptr, 0, {u"1", u"a"});
    struct SCase {
        bool capitalContext;
        const CContextVariant *a, *b;
        int32_t expected;
    } const cases[] = {
        {false, &l, &capital, 1}, {false, &capital, &l, -1}, {true, &l, &capital, -1},
        {true, &capital, &l, 1},  {false, &l, &one, 0},      {false, &l, &l, 0},
    };
    for (const SCase& k : cases) {
        word.capitalContext = k.capitalContext;
        comparator.AttachWith({}, word);
        EXPECT_EQ(k.expected, Whole(&C::IlCompare, *k.a, *k.b)) << k.capitalContext;
    }
    // Two spelled readings of "|" followed by a lowercase letter leave it alone.
    const uint32_t spelled = CContextVariant::CV_Spelled;
    const CContextVariant barL = Reading({"|", "a"}, {1, 2}, nullptr, spelled, {u"l", u"a"});
    const CContextVariant barI = Reading({"|", "a"}, {1, 2}, nullptr, spelled, {u"I", u"a"});
    EXPECT_EQ(0, Whole(&C::IlCompare, barL, barI));
    const CContextVariant barCapitals = Reading({"|", "A"}, {1, 2}, nullptr, spelled, {u"I", u"A"});
    const CContextVariant barLCapitals = Reading({"|", "A"}, {1, 2}, nullptr, spelled, {u"l", u"A"});
    EXPECT_EQ(-1, Whole(&C::IlCompare, barCapitals, barLCapitals));
}

// The cache's reading of a distinctive grapheme wins over a plain segment only.
TEST_F(RasterComparisonRules, CacheReadings)
{
    const CGraphemeSet set = Graphemes({"r", "n", "m"});
    SRasterArcFacts confident = Frag(0, 0, 10, 20, kConfident);
    confident.referenceGrapheme = G("a");
    comparator.arcs = {{3, confident}};
    const CContextVariant pair = Reading({"r", "n"}, {1, 2});
    const CContextVariant single = Reading({"m"}, {3});
    EXPECT_EQ(0, Stretch(&C::CacheCompare, pair, 0, 1, single, 0, 0)) << "no cache";
    comparator.caches[0] = set;
    // The pair is plain; the single segment's one fragment reads "a" with confidence: 10 / 1.
    EXPECT_EQ(-10, Stretch(&C::CacheCompare, pair, 0, 1, single, 0, 0));
    EXPECT_EQ(10, Stretch(&C::CacheCompare, single, 0, 0, pair, 0, 1));
    // Bit 0 of the text type asks the second cache, which is absent.
    comparator.AttachWith(TextType(1), word);
    EXPECT_EQ(0, Stretch(&C::CacheCompare, pair, 0, 1, single, 0, 0));
    comparator.AttachWith({}, word);
    // Two plain segments.
    comparator.arcs.clear();
    EXPECT_EQ(0, Stretch(&C::CacheCompare, pair, 0, 1, single, 0, 0));
    // One confident fragment of two, reading a grapheme that is not distinctive: share 0; of
    // "a": round(10 / 2) = 5.
    const CContextVariant three = Reading({"r", "n", "m"}, {1, 2, 4});
    const CContextVariant other = Reading({"r", "n"}, {5, 6});
    comparator.arcs = {{1, confident}};
    EXPECT_EQ(-5, Stretch(&C::CacheCompare, other, 0, 1, three, 0, 1));
    comparator.arcs[1].referenceGrapheme = G("l");
    EXPECT_EQ(0, Stretch(&C::CacheCompare, other, 0, 1, three, 0, 1));
}

// A clean segment wins by the other's cut score; a suspicious merge or a letter sharing its
// fragment with the next one is not clean.
TEST_F(RasterComparisonRules, CutScoresOfCleanSegments)
{
    const CContextVariant pair = Reading({"r", "n", "a"}, {1, 2, 4});
    const CContextVariant single = Reading({"m", "a"}, {3, 4});
    comparator.cutScores = {{{pair.Id, 0, 1}, 4}, {{single.Id, 0, 0}, 1}};
    EXPECT_EQ(1 - 4, Stretch(&C::CutCompare, pair, 0, 1, single, 0, 0));
    EXPECT_EQ(4 - 1, Stretch(&C::CutCompare, single, 0, 0, pair, 0, 1));
    comparator.arcs[3] = Frag(0, 0, 10, 20, 0, kMerge);
    EXPECT_EQ(1, Stretch(&C::CutCompare, pair, 0, 1, single, 0, 0));
    const CContextVariant ligature = Reading({"m", "a"}, {3, 3});
    comparator.arcs.clear();
    comparator.cutScores[{ligature.Id, 0, 0}] = 2;
    EXPECT_EQ(2, Stretch(&C::CutCompare, pair, 0, 1, ligature, 0, 0));
}

TEST_F(RasterComparisonRules, FilteredFragmentsCount)
{
    comparator.arcs = {{1, Frag(0, 0, 5, 20, 0, kFiltered)}, {2, Frag(5, 0, 10, 20, 0, kFiltered)}};
    const CContextVariant pair = Reading({"r", "n"}, {1, 2});
    const CContextVariant single = Reading({"m"}, {3});
    EXPECT_EQ(-4, Stretch(&C::FilterCompare, pair, 0, 1, single, 0, 0));
    EXPECT_EQ(4, Stretch(&C::FilterCompare, single, 0, 0, pair, 0, 1));
}

TEST_F(RasterComparisonRules, DotsOverLetters)
{
    comparator.arcs = {{1, Frag(0, 0, 10, 20)}, {2, Frag(10, 17, 13, 20, kRightCut)}, {3, Frag(13, 0, 23, 20)},
                       {4, Frag(10, 17, 13, 20, kLeftCut)}};
    // "." with a right cut: 10; standing on the line with no г-like letter before it and no
    // s-like letter after it, no neighbour counts.
    const CContextVariant cut = Reading({"a", ".", "b"}, {1, 2, 3});
    EXPECT_EQ(-10, comparator.DotsValue(cut, 0, 2));
    const CContextVariant left = Reading({"a", ".", "b"}, {1, 4, 3});
    EXPECT_EQ(-3, comparator.DotsValue(left, 0, 2));
    EXPECT_EQ(-7, Stretch(&C::DotsCompare, cut, 1, 1, left, 1, 1));
    // A hanging comma below the letter before it: 7 for that letter.
    SRasterArcFacts comma = Frag(5, 18, 8, 24);
    comma.height = 2, comma.descent = 4;
    comparator.arcs[5] = comma;
    const CContextVariant hanging = Reading({"a", ",", "b"}, {1, 5, 3});
    EXPECT_EQ(-7, comparator.DotsValue(hanging, 1, 1));
}

TEST_F(RasterComparisonRules, MarksAboveTheSingleLetter)
{
    comparator.arcs = {{1, Frag(0, 5, 5, 20)}, {2, Frag(5, 2, 10, 20)}, {3, Frag(0, 5, 10, 20)},
                       {4, Frag(5, 3, 10, 20, 0, SRasterArcFacts::Flag2Bit6)}};
    const CContextVariant pair = Reading({"l", "i,"}, {1, 2});
    const CContextVariant single = Reading({"n"}, {3});
    EXPECT_EQ(-15, Stretch(&C::ICompare, single, 0, 0, pair, 0, 1));
    EXPECT_EQ(15, Stretch(&C::ICompare, pair, 0, 1, single, 0, 0));
    const CContextVariant marked = Reading({"l", "i,"}, {1, 4});
    EXPECT_EQ(0, Stretch(&C::ICompare, single, 0, 0, marked, 0, 1));
    // An empty single fragment gives no opinion.
    comparator.arcs[3] = Frag(0, 5, 0, 20);
    EXPECT_EQ(0, Stretch(&C::ICompare, single, 0, 0, pair, 0, 1));
}

TEST_F(RasterComparisonRules, CutProneNeighboursOfUnspelledReadings)
{
    const uint8_t f = kImage | kRightCut | kChecked, g = kImage | kLeftCut;
    comparator.arcs = {{1, Frag(0, 0, 5, 20, f, 0, "r")}, {2, Frag(5, 0, 10, 20, g, 0, "n")}};
    const CContextVariant pair = Reading({"r", "n"}, {1, 2});
    const CContextVariant single = Reading({"m"}, {3});
    EXPECT_EQ(-3, Stretch(&C::NotSpelledCutCompare, pair, 0, 1, single, 0, 0));
    const CContextVariant spelled = Reading({"m"}, {3}, nullptr, CContextVariant::CV_Spelled);
    EXPECT_EQ(0, Stretch(&C::NotSpelledCutCompare, pair, 0, 1, spelled, 0, 0));
    // A distinctive grapheme on the right leaves the cut alone.
    comparator.arcs[2].bestGrapheme = G("a");
    EXPECT_EQ(0, Stretch(&C::NotSpelledCutCompare, pair, 0, 1, single, 0, 0));
    // A segment that ends past the last fragment is a broken walk.
    EXPECT_THROW(Stretch(&C::NotSpelledCutCompare, single, 0, 1, pair, 0, 1), Mrw::CException);
}

TEST_F(RasterComparisonRules, WholeReadingRules)
{
    // Letter height: a record filled with its first state unset costs 5, 1 in the text types
    // of bits 8 and 9.
    const CContextVariant a = Reading({"a"}, {1});
    const CContextVariant b = Reading({"a"}, {1}, nullptr, CContextVariant::CV_CapitalSelector);
    contextA.flags = 0x02;
    EXPECT_EQ(-5, Whole(&C::LetterHeightCompare, a, b));
    comparator.AttachWith(TextType(0x100), word);
    EXPECT_EQ(-1, Whole(&C::LetterHeightCompare, a, b));
    contextA.flags = 0x03;
    EXPECT_EQ(0, Whole(&C::LetterHeightCompare, a, b));
    // Small capitals follow the first parameter block.
    EXPECT_EQ(1, Whole(&C::SmallCapsCompare, a, b));
    word.smallCapsFirst = true;
    comparator.AttachWith({}, word);
    EXPECT_EQ(-1, Whole(&C::SmallCapsCompare, a, b));
    EXPECT_EQ(0, Whole(&C::SmallCapsCompare, a, a));
}

TEST_F(RasterComparisonRules, WeightsOfSecondChoices)
{
    SReading ra{.texts = {u"a", u"b"}, .graphemes = {G("a"), G("b")}, .arcs = {1, 2}, .variantIndex = {1, 0}};
    SReading rb{.texts = {u"o", u"b"}, .graphemes = {G("o"), G("b")}, .arcs = {1, 2}, .variantIndex = {0, 0}};
    const CContextVariant a = Make(ra), b = Make(rb);
    EXPECT_EQ(0, Whole(&C::WeightsCompare, a, b));
    comparator.arcs[1] = Frag(0, 0, 10, 20, 0, SRasterArcFacts::Flag2Bit7);
    EXPECT_EQ(-3, Whole(&C::WeightsCompare, a, b));
    EXPECT_EQ(3, Whole(&C::WeightsCompare, b, a));
}

TEST_F(RasterComparisonRules, AbbreviationAgainstNumber)
{
    CTestModel number(EModelKind::Number), abbreviation(EModelKind::Abbreviations);
    const CContextVariant n = Reading({"1", "0", "l"}, {1, 2, 3}, &number, 0, {u"1", u"0", u"1"});
    const CContextVariant w = Reading({"l", "0", "l"}, {1, 2, 3}, &abbreviation, 0, {u"1", u"0", u"l"});
    EXPECT_EQ(0, Whole(&C::AbbreviationCompare, n, w));
    comparator.AttachWith(TextType(0x200), word);
    // Two digit letters against one letter letter.
    EXPECT_EQ(4, Whole(&C::AbbreviationCompare, n, w));
    EXPECT_EQ(-4, Whole(&C::AbbreviationCompare, w, n));
}

TEST_F(RasterComparisonRules, IndexAgainstPlainReading)
{
    const uint32_t lower = 1u << 14;
    comparator.choices[{2, 1}] = SRasterVariantFacts{.flags = lower};
    SReading ra{.texts = {u"a", u"1", u"b"}, .graphemes = {G("a"), G("1"), G("b")}, .arcs = {1, 2, 3},
                .variantIndex = {0, 1, 0}};
    SReading rb{.texts = {u"a", u",", u"b"}, .graphemes = {G("a"), G(","), G("b")}, .arcs = {1, 2, 3}};
    const CContextVariant a = Make(ra), b = Make(rb);
    // A stick read as a lower index where the other reading has a comma inside the word.
    EXPECT_EQ(-5, Whole(&C::PunctIndexCompare, a, b));
    EXPECT_EQ(5, Whole(&C::PunctIndexCompare, b, a));
    CTestModel number(EModelKind::Number);
    ra.model = &number;
    EXPECT_EQ(0, Whole(&C::PunctIndexCompare, Make(ra), b));
    // Before both words, an upper index that continues one both readings share: +3.
    const uint32_t upper = 2u << 14;
    comparator.choices = {{{1, 1}, SRasterVariantFacts{.flags = upper}}, {{2, 1}, SRasterVariantFacts{.flags = upper}}};
    SReading rc{.texts = {u"'", u"'", u"a"}, .coreBegin = 2, .graphemes = {G("'"), G("'"), G("a")},
                .arcs = {1, 2, 3}, .variantIndex = {1, 1, 0}};
    SReading rd{.texts = {u"'", u".", u"a"}, .coreBegin = 2, .graphemes = {G("'"), G("."), G("a")},
                .arcs = {1, 2, 3}, .variantIndex = {1, 0, 0}};
    EXPECT_EQ(3, Whole(&C::PunctIndexCompare, Make(rc), Make(rd)));
    EXPECT_EQ(-3, Whole(&C::PunctIndexCompare, Make(rd), Make(rc)));
    // An index position of 3 is no position the rule knows.
    comparator.choices[{2, 1}] = SRasterVariantFacts{.flags = 3u << 14};
    rc.coreBegin = 0, rd.coreBegin = 0;
    comparator.choices.erase({1, 1});
    EXPECT_THROW(Whole(&C::PunctIndexCompare, Make(rc), Make(rd)), Mrw::CException);
}

}  // namespace

namespace {

// A letter before the two-stem letter that stands lower than it: its top and, with its own
// x-height known, its x-height tell how much taller the two-stem letter is.
TEST_F(RasterComparisonRules, TwoStemAgainstItsNeighbour)
{
    word.xHeight = 12;
    comparator.AttachWith({}, word);
    comparator.fullHeight = true;
    SRasterArcFacts before = Frag(0, 8, 10, 20);
    comparator.arcs = {{1, before}, {2, Frag(11, 0, 21, 20, kChecked)}};
    const CContextVariant single = Reading({"x", "U"}, {1, 2});
    const CContextVariant pair = Reading({"x", "l", "l"}, {1, 3, 4});
    // 3 for the checked U, and 8 x 35 / 20 for the difference of the tops.
    EXPECT_EQ(17, Stretch(&C::TwoStemCompare, pair, 1, 2, single, 1, 1));
    EXPECT_EQ(-17, Stretch(&C::TwoStemCompare, single, 1, 1, pair, 1, 2));
    // With the neighbour's x-height at the line's: (8 x 35 / 20) / 2 more.
    comparator.arcs[1].xHeight = 12;
    comparator.arcs[1].height = 12;
    EXPECT_EQ(24, Stretch(&C::TwoStemCompare, pair, 1, 2, single, 1, 1));
    // An x-height far from the line's stops that step.
    comparator.arcs[1].xHeight = 6;
    EXPECT_EQ(17, Stretch(&C::TwoStemCompare, pair, 1, 2, single, 1, 1));
    // A gap wider than half the letter height, or a fragment of no height: the base alone.
    comparator.arcs[2] = Frag(18, 0, 28, 20, kChecked);
    EXPECT_EQ(3, Stretch(&C::TwoStemCompare, pair, 1, 2, single, 1, 1));
    comparator.arcs[2] = Frag(11, 0, 21, 0, kChecked);
    EXPECT_EQ(3, Stretch(&C::TwoStemCompare, pair, 1, 2, single, 1, 1));
    // Outside the word there is no neighbour to weigh.
    comparator.arcs[2] = Frag(11, 0, 21, 20, kChecked);
    EXPECT_EQ(3, Stretch(&C::TwoStemCompare, Reading({"l", "l"}, {3, 4}), 0, 1, Reading({"U"}, {2}), 0, 0));
}

// Two languages of one script, the second reading without the accent: the diacritic wins when
// the image backs it.
TEST_F(RasterComparisonRules, ForeignDiacritics)
{
    CTestModel french(EModelKind::Word, "French"), german(EModelKind::Word, "German");
    const uint32_t word = 0x04;
    // One fragment read as "e/": its translations hold the accented letter only.
    comparator.arcs = {{2, Frag(10, 0, 20, 20, 0, 0, "e/")}};
    const CContextVariant accented = Reading({"t", "e/"}, {1, 2}, &french, word, {u"t", u"\u00E9"});
    const CContextVariant plain = Reading({"t", "e"}, {1, 2}, &german, word, {u"t", u"e"});
    EXPECT_EQ(6, Whole(&C::ForeignDiacriticsCompare, accented, plain));
    EXPECT_EQ(-6, Whole(&C::ForeignDiacriticsCompare, plain, accented));
    // One language, or readings of other kinds: no opinion.
    const CContextVariant plainFrench = Reading({"t", "e"}, {1, 2}, &french, word, {u"t", u"e"});
    EXPECT_EQ(0, Whole(&C::ForeignDiacriticsCompare, accented, plainFrench));
    const CContextVariant other = Reading({"t", "e"}, {1, 2}, &german, 0, {u"t", u"e"});
    EXPECT_EQ(0, Whole(&C::ForeignDiacriticsCompare, accented, other));
    // A fragment read as "e" does not stand for the accent.
    comparator.arcs[2].bestGrapheme = G("e");
    EXPECT_EQ(0, Whole(&C::ForeignDiacriticsCompare, accented, plain));
    // Two fragments of one stretch: the plain one filtered and better, the other an accented
    // form of the plain one's grapheme.
    SRasterArcFacts a = Frag(10, 0, 20, 20, 0, 0, "e/"), b = Frag(10, 4, 20, 20, 0, kFiltered, "e");
    a.bestWeight = 60, b.bestWeight = 40;
    comparator.arcs = {{2, a}, {3, b}};
    const CContextVariant apart = Reading({"t", "e"}, {1, 3}, &german, word, {u"t", u"e"});
    EXPECT_EQ(6, Whole(&C::ForeignDiacriticsCompare, accented, apart));
    comparator.arcs[3].flags2 = 0;
    EXPECT_EQ(0, Whole(&C::ForeignDiacriticsCompare, accented, apart));
}

TEST_F(RasterComparisonRules, InvertedExclamationWithoutDescent)
{
    word.capitalHeight = 30;
    comparator.AttachWith({}, word);
    SRasterArcFacts mark = Frag(0, 0, 5, 20);
    mark.descent = 3;
    comparator.arcs = {{1, mark}};
    SReading rx{.texts = {u"\u00A1", u"a"}, .coreBegin = 1, .graphemes = {G("!1"), G("a")}, .arcs = {1, 2}};
    SReading ry{.texts = {u"i", u"a"}, .graphemes = {G("i"), G("a")}, .arcs = {1, 2}};
    const CContextVariant x = Make(rx), y = Make(ry);
    EXPECT_EQ(-2, Whole(&C::SpanishExclCompare, x, y));
    EXPECT_EQ(2, Whole(&C::SpanishExclCompare, y, x));
    // A descent beyond a tenth of the capital height is the mark's own.
    comparator.arcs[1].descent = 4;
    EXPECT_EQ(0, Whole(&C::SpanishExclCompare, x, y));
}

TEST_F(RasterComparisonRules, RomanTwo)
{
    word.xHeight = 12;
    comparator.AttachWith({}, word);
    CTestModel roman(EModelKind::RomanNumber);
    comparator.arcs = {{1, Frag(0, 0, 5, 20, 0, 0, "I")}, {2, Frag(5, 0, 10, 20, 0, 0, "I")},
                       {3, Frag(0, 0, 10, 20, 0, 0, "||")}};
    const CContextVariant two = Reading({"I", "I"}, {1, 2}, &roman);
    const CContextVariant bars = Reading({"||"}, {3});
    EXPECT_EQ(4, Whole(&C::RomanIICompare, two, bars));
    EXPECT_EQ(-4, Whole(&C::RomanIICompare, bars, two));
    // Sticks no taller than four thirds of the line's height.
    contextA = ValidContext(nullptr, 15);
    EXPECT_EQ(0, Whole(&C::RomanIICompare, two, bars));
    EXPECT_EQ(0, Whole(&C::RomanIICompare, Reading({"I", "I"}, {1, 2}), bars));
    comparator.arcs[1].bestGrapheme = comparator.arcs[2].bestGrapheme = G("|");
    EXPECT_EQ(4, PairFirst(&C::RomanIISansSerifCompare, two, bars));
    comparator.arcs[2].bestGrapheme = G("I");
    EXPECT_EQ(0, PairFirst(&C::RomanIISansSerifCompare, two, bars));
}

TEST_F(RasterComparisonRules, PlacesOfSeveralLetters)
{
    // "f" cut at two places: the one that reaches further wins.
    comparator.arcs = {{1, Frag(0, 0, 8, 20)}, {2, Frag(0, 0, 10, 20)}};
    comparator.arcs[1].endVertex = 3, comparator.arcs[2].endVertex = 4;
    const CContextVariant shortF = Reading({"f", "i"}, {1, 3}), longF = Reading({"f", "l"}, {2, 4});
    EXPECT_EQ(-4, Stretch(&C::CuttedSmallFCompare, shortF, 0, 1, longF, 0, 1));
    EXPECT_EQ(4, Stretch(&C::CuttedSmallFCompare, longF, 0, 1, shortF, 0, 1));
    // Bad open bounds, each fragment once.
    comparator.arcs[5] = Frag(0, 0, 10, 20, 0, SRasterArcFacts::BadOpenBound);
    const CContextVariant bad = Reading({"f", "i"}, {5, 5});
    EXPECT_EQ(-10, Stretch(&C::BadOpenBoundCompare, bad, 0, 1, shortF, 0, 1));
    // A ligature against its letters standing apart: the letters win, more so when the
    // ligature's fragment was checked twice.
    comparator.arcs[6] = Frag(0, 0, 12, 20);
    comparator.arcs[7] = Frag(0, 0, 5, 20);
    comparator.arcs[8] = Frag(7, 0, 12, 20);
    const CContextVariant ligature = Reading({"f", "i"}, {6, 6}), apart = Reading({"f", "i"}, {7, 8});
    EXPECT_EQ(-5, Stretch(&C::LigatureWithGapCompare, ligature, 0, 0, apart, 0, 1));
    EXPECT_EQ(5, Stretch(&C::LigatureWithGapCompare, apart, 0, 1, ligature, 0, 0));
    comparator.arcs[6].flags1 = SRasterArcFacts::CheckedTwice;
    EXPECT_EQ(-10, Stretch(&C::LigatureWithGapCompare, ligature, 0, 0, apart, 0, 1));
    comparator.arcs[8].left = 5;
    EXPECT_EQ(0, Stretch(&C::LigatureWithGapCompare, ligature, 0, 0, apart, 0, 1));
}

TEST_F(RasterComparisonRules, MergedFragments)
{
    SRasterVariantFacts merged;
    merged.flags = SRasterVariantFacts::Merged;
    comparator.choices[{3, 0}] = merged;
    SRasterArcFacts m = Frag(0, 0, 10, 20, kChecked | kLeftCut);
    m.referenceWeight = 20;
    comparator.arcs = {{3, m}};
    const CContextVariant pair = Reading({"r", "n"}, {1, 2});
    const CContextVariant single = Reading({"m"}, {3});
    EXPECT_EQ(10, Stretch(&C::MergeCompare, pair, 0, 1, single, 0, 0));
    EXPECT_EQ(-10, Stretch(&C::MergeCompare, single, 0, 0, pair, 0, 1));
    // A pair cut on the right of its first fragment, against a single letter: no opinion.
    comparator.arcs[1] = Frag(0, 0, 5, 20, kRightCut);
    EXPECT_EQ(0, Stretch(&C::MergeCompare, pair, 0, 1, single, 0, 0));
    comparator.arcs.erase(1);
    comparator.arcs[3].referenceWeight = 30;
    EXPECT_EQ(0, Stretch(&C::MergeCompare, pair, 0, 1, single, 0, 0));
}

TEST_F(RasterComparisonRules, NumbersAndUkrainianEndings)
{
    CTestModel number(EModelKind::Number);
    // "1(0)5" read as "1" "0" "5": the round digit inside the number wins.
    const CContextVariant digits = Reading({"1", "0", "5", "5"}, {1, 2, 4, 5}, &number);
    const CContextVariant brackets = Reading({"1", "(", ")", "5", "5"}, {1, 6, 7, 4, 5}, &number);
    EXPECT_EQ(5, Stretch(&C::ParenthesisCompare, digits, 1, 1, brackets, 1, 2));
    EXPECT_EQ(-5, Stretch(&C::ParenthesisCompare, brackets, 1, 2, digits, 1, 1));
    // A pair that ends the number.
    EXPECT_EQ(0, Stretch(&C::ParenthesisCompare, digits, 1, 1, Reading({"1", "(", ")"}, {1, 6, 7}, &number), 1, 2));
    // A Ukrainian word ending in "и" against "і" + "ї" read from two sticks.
    CTestModel ukrainian(EModelKind::Word, "Ukrainian");
    const CContextVariant single = Reading({"a", "u"}, {1, 2}, &ukrainian, 0, {u"a", u"\u0438"});
    const CContextVariant pair = Reading({"a", "l", "l"}, {1, 3, 4}, &ukrainian, 0, {u"a", u"\u0456", u"\u0457"});
    EXPECT_EQ(5, Stretch(&C::UkrainainFlexCompare, single, 1, 1, pair, 1, 2));
    EXPECT_EQ(-5, Stretch(&C::UkrainainFlexCompare, pair, 1, 2, single, 1, 1));
    CTestModel russian(EModelKind::Word, "Russian");
    const CContextVariant other = Reading({"a", "u"}, {1, 2}, &russian, 0, {u"a", u"\u0438"});
    EXPECT_EQ(0, Stretch(&C::UkrainainFlexCompare, other, 1, 1, pair, 1, 2));
}

TEST_F(RasterComparisonRules, HAgainstLAndStick)
{
    word.capitalHeight = 20;
    comparator.AttachWith({}, word);
    comparator.arcs = {{1, Frag(0, 0, 10, 20, 0, 0, "h")}, {2, Frag(0, 0, 5, 20, 0, 0, "l")},
                       {3, Frag(5, 8, 10, 20, 0, 0, "i,")}};
    const CContextVariant h = Reading({"h"}, {1});
    const CContextVariant li = Reading({"l", "i,"}, {2, 3});
    // A short second stroke: the reading "h" loses.
    EXPECT_EQ(6, Stretch(&C::HliCompare, h, 0, 0, li, 0, 1));
    EXPECT_EQ(-6, Stretch(&C::HliCompare, li, 0, 1, h, 0, 0));
    comparator.arcs[3].height = 17;
    EXPECT_EQ(-6, Stretch(&C::HliCompare, h, 0, 0, li, 0, 1));
    comparator.arcs[3].flags2 = SRasterArcFacts::Flag2Bit6;
    EXPECT_EQ(0, Stretch(&C::HliCompare, h, 0, 0, li, 0, 1));
}

TEST_F(RasterComparisonRules, CutLigatureKeepsItsLetters)
{
    comparator.arcs = {{1, Frag(0, 2, 5, 20, kRightCut)}, {2, Frag(5, 4, 10, 20, kLeftCut, kFiltered)},
                       {3, Frag(0, 0, 10, 20)}};
    const CContextVariant pair = Reading({"f", "i"}, {1, 2});
    const CContextVariant single = Reading({"fi"}, {3});
    EXPECT_EQ(-10, PairFirst(&C::CuttedLigatureCompare, pair, single));
    comparator.arcs[3].top = 3;
    EXPECT_EQ(0, PairFirst(&C::CuttedLigatureCompare, pair, single));
    EXPECT_EQ(0, PairFirst(&C::CuttedLigatureCompare, pair, Reading({"m"}, {3})));
}

}  // namespace
