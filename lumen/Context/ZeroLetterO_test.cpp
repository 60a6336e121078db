// The letter O against the digit zero: digit widths, trailing zero groups, a lone letter among
// digits, the line's ratios, and the rule that asks them in order.
#include "lumen/Context/RasterExpertsFixture_test.h"

namespace {

using namespace RasterTest;
using Context::SOStatistics;
using Mrw::rational;
namespace R = Context::Raster;

// "1,000" with its O-shapes read as zeros or as letters O.
std::vector<SRasterLetter> Thousand(const char16_t* o)
{
    return Spread({L("1", u"1", 4), L(",", u",", 3, 4), L("O", o, 7), L("O", o, 7), L("O", o, 7)});
}

TEST(ZeroLetterO, ThousandWithZerosBeatsLettersOByItsTrailingGroup)
{
    const auto zeros = Thousand(u"0"), letters = Thousand(u"O");
    EXPECT_EQ(R::ZeroWidthConsistency(zeros), 0);  // "1" is not a digit of the width test
    EXPECT_EQ(R::CompareLetterOAndZero(zeros, letters, 0, {}, rational(1)), 3);
    EXPECT_EQ(R::CompareLetterOAndZero(letters, zeros, 0, {}, rational(1)), -3);
}

TEST(ZeroLetterO, TrailingZeroGroups)
{
    struct {
        std::vector<SRasterLetter> letters;
        int run;
    } cases[] = {
        {Thousand(u"0"), 3},
        {Spread({L("O", u"0"), L(",", u","), L("O", u"0"), L("O", u"0")}), 2},
        {Spread({L(",", u","), L("O", u"0"), L("O", u"0"), L("O", u"0")}), 0},
        {Spread({L("1", u"1"), L("O", u"0"), L("O", u"0")}), 0},
        {Spread({L("1", u"1"), L(",", u","), L("O", u"0"), L("O", u"0"), L("O", u"0"), L("a", u"a")}), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(R::TrailingZeroGroupLength(c.letters), c.run);
    // A zero in an index breaks the group, and what follows it is no group either.
    auto raised = Thousand(u"0");
    raised[3].indexPosition = 2;
    EXPECT_EQ(R::TrailingZeroGroupLength(raised), 0);
}

std::vector<SRasterLetter> Word(const char16_t* first, int others, bool digits)
{
    std::vector<SRasterLetter> v{L("O", first)};
    for (int i = 0; i < others; ++i) v.push_back(digits ? L("2", u"2") : L("a", u"a"));
    return Spread(v);
}

TEST(ZeroLetterO, MixedZeroPenaltyByTheCountOfOthers)
{
    struct {
        const char16_t* o;
        int others;
        bool digits;
        int penalty;
    } cases[] = {
        {u"O", 3, true, -1}, {u"O", 1, true, 0},   {u"O", 8, true, -2},  {u"0", 2, false, -1}, {u"0", 7, false, -1},
        {u"0", 8, false, -2}, {u"0", 11, false, -2}, {u"0", 1, false, 0}, {u"0", 3, true, 0},   {u"O", 3, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::MixedZeroPenalty(Word(c.o, c.others, c.digits)), c.penalty)
            << c.others << (c.digits ? " digits" : " letters");
}

TEST(ZeroLetterO, WidthConsistencyWeighsAgreeingShapesByTheDigits)
{
    // Digits of ratio 6/10; an O of the same ratio agrees when read as zero, a wide one (9/10)
    // when read as a letter.
    auto with = [](int digits, const char16_t* o, int32_t w) {
        std::vector<SRasterLetter> v;
        for (int i = 0; i < digits; ++i) v.push_back(L("5", u"5", 6));
        v.push_back(L("O", o, w));
        return Spread(v);
    };
    EXPECT_EQ(R::ZeroWidthConsistency(with(2, u"0", 6)), 1);
    EXPECT_EQ(R::ZeroWidthConsistency(with(6, u"0", 6)), 2);
    EXPECT_EQ(R::ZeroWidthConsistency(with(2, u"O", 6)), 0);
    EXPECT_EQ(R::ZeroWidthConsistency(with(2, u"O", 9)), 1);
    EXPECT_EQ(R::ZeroWidthConsistency(with(1, u"O", 9)), 0);  // a wide letter needs two digits
    EXPECT_EQ(R::ZeroWidthConsistency(with(2, u"o", 9)), 0);  // lower case does not count
    EXPECT_EQ(R::ZeroWidthConsistency(with(0, u"0", 6)), 0);
}

TEST(ZeroLetterO, TextTypeBitsFourAndFiveSkipTheWidthTest)
{
    // A wide O among two digits: the width test prefers the letter, the lone-letter penalty the
    // zero.
    const auto letter = Spread({L("5", u"5", 6), L("5", u"5", 6), L("O", u"O", 9)});
    const auto zero = Spread({L("5", u"5", 6), L("5", u"5", 6), L("O", u"0", 9)});
    EXPECT_EQ(R::CompareLetterOAndZero(letter, zero, 0, {}, rational(1)), 1);
    EXPECT_EQ(R::CompareLetterOAndZero(letter, zero, 0x10, {}, rational(1)), -1);
    EXPECT_EQ(R::CompareLetterOAndZero(letter, zero, 0x20, {}, rational(1)), -1);
}

TEST(ZeroLetterO, DifferentShapesOfReadingsGiveNoOpinion)
{
    const auto zeros = Thousand(u"0");
    auto shorter = zeros;
    shorter.pop_back();
    EXPECT_EQ(R::CompareLetterOAndZero(zeros, shorter, 0, {}, rational(1)), 0);
    auto wide = Thousand(u"O");
    wide[0].text = u"1.";
    EXPECT_EQ(R::CompareLetterOAndZero(zeros, wide, 0, {}, rational(1)), 0);
}

TEST(ZeroLetterO, RateOShapeOnTheLinesRatios)
{
    SOStatistics zerosOnly{3, rational(3, 5), 0, rational(0)};
    SOStatistics lettersOnly{0, rational(0), 3, rational(1)};
    SOStatistics banded{3, rational(3, 5), 3, rational(1)};    // Z 0.6, T 1: M 0.8
    SOStatistics close{3, rational(4, 5), 3, rational(19, 20)};  // Z 0.8, T 0.95: M 0.875
    SOStatistics equal{3, rational(1), 3, rational(1)};
    struct {
        const SOStatistics& s;
        int32_t w, h;
        bool digit, earlier;
        int rate;
    } cases[] = {
        {{}, 6, 10, false, false, 0},
        {zerosOnly, 6, 10, false, false, -2},  // the digit reading by 2
        {zerosOnly, 6, 10, true, false, 2},
        {zerosOnly, 7, 10, false, false, 1},   // the letter by 1
        {zerosOnly, 5, 10, false, false, -1},
        {lettersOnly, 10, 10, false, false, 2},
        {lettersOnly, 8, 10, false, false, -1},
        {lettersOnly, 8, 10, false, true, 0},
        {lettersOnly, 7, 10, false, true, -1},
        {banded, 8, 10, false, false, -1},  // the midpoint: -1 either way
        {banded, 8, 10, true, false, -1},
        {banded, 7, 10, false, false, -1},
        {banded, 85, 100, false, false, 1},
        {banded, 10, 10, false, false, 2},
        {banded, 6, 10, true, false, 2},
        {close, 7, 8, false, false, -1},    // the midpoint again
        {close, 7, 8, true, false, -1},
        {close, 86, 100, false, false, -1},
        {close, 86, 100, true, false, 1},
        {close, 9, 10, false, false, 1},
        {equal, 10, 10, false, false, 0},
        {zerosOnly, 6, 0, false, false, 0},  // no height: no opinion
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::RateOShape(c.s, c.w, c.h, rational(1), c.digit, c.earlier), c.rate)
            << c.w << "/" << c.h << (c.digit ? " digit" : " letter");
    // The expected letter ratio is the factor times the line's reference.
    EXPECT_EQ(R::RateOShape(lettersOnly, 20, 10, rational(2), false, false), 2);
}

TEST(ZeroLetterO, DisputedFragmentsAreRatedAgainstTheLine)
{
    SOStatistics zerosOnly{3, rational(3, 5), 0, rational(0)};
    const auto zero = Spread({L("a", u"a"), L("b", u"b"), L("O", u"0", 6)});
    const auto letter = Spread({L("a", u"a"), L("b", u"b"), L("O", u"O", 6)});
    // The zero among two letters costs its reading 1; the ratio of the line's zeros wins 2.
    EXPECT_EQ(R::CompareLetterOAndZero(zero, letter, 0, zerosOnly, rational(1)), -1 + 2);
    EXPECT_EQ(R::CompareLetterOAndZero(letter, zero, 0, zerosOnly, rational(1)), 1 - 2);
    // Bit 9 of the text type keeps the ratios out.
    EXPECT_EQ(R::CompareLetterOAndZero(zero, letter, 0x200, zerosOnly, rational(1)), -1);
    // A lower-case reading is not disputed.
    auto small = letter;
    small[2].text = u"o";
    EXPECT_EQ(R::CompareLetterOAndZero(zero, small, 0, zerosOnly, rational(1)), -1);
    // Nor are fragments of different rectangles.
    auto moved = letter;
    moved[2].left += 1;
    moved[2].right += 1;
    EXPECT_EQ(R::CompareLetterOAndZero(zero, moved, 0, zerosOnly, rational(1)), -1);
}

TEST(ZeroLetterO, AnEmptyRectangleGivesNoOpinion)
{
    auto digits = Spread({L("5", u"5", 6), L("5", u"5", 6), L("O", u"O", 9)});
    auto zero = Spread({L("5", u"5", 6), L("5", u"5", 6), L("O", u"0", 9)});
    digits[1].bottom = digits[1].top;  // a digit of no height
    zero[1].bottom = zero[1].top;
    EXPECT_EQ(R::ZeroWidthConsistency(digits), 0);
    EXPECT_EQ(R::CompareLetterOAndZero(digits, zero, 0, {}, rational(1)), 0);
    auto flat = Spread({L("5", u"5", 6), L("5", u"5", 6), L("O", u"0", 9, 0)});
    EXPECT_EQ(R::ZeroWidthConsistency(flat), 0);
    SOStatistics zerosOnly{3, rational(3, 5), 0, rational(0)};
    const auto a = Spread({L("a", u"a"), L("b", u"b"), L("O", u"0", 6, 0)});
    const auto b = Spread({L("a", u"a"), L("b", u"b"), L("O", u"O", 6, 0)});
    EXPECT_EQ(R::CompareLetterOAndZero(a, b, 0, zerosOnly, rational(1)), -1);
}

// The fragments of five letters side by side, each 7 wide and 10 high, and a word attached.
void PlaceArcs(CFakeRasterComparator& c)
{
    for (int i = 0; i < 5; ++i) {
        Context::SRasterArcFacts f;
        f.left = 10 * i;
        f.right = 10 * i + 7;
        f.bottom = 10;
        c.arcs[FragcompTest::Arc(i + 1)] = f;
    }
    c.AttachWith({}, {});
}

Context::SRuleArgs Pair(const LineFrag::CContextVariant& a, const LineFrag::CContextVariant& b)
{
    Context::SRuleArgs args;
    args.a = &a;
    args.b = &b;
    return args;
}

// The rule reads the letters through the comparator's fragment facts.
TEST(ZeroLetterO, TheRuleReadsTheFragmentsOfTheReadings)
{
    using FragcompTest::Arc;
    CFakeRasterComparator c;
    const char16_t* zeros[] = {u"1", u",", u"0", u"0", u"0"};
    const char16_t* letters[] = {u"1", u",", u"O", u"O", u"O"};
    FragcompTest::SReading ra, rb;
    for (int i = 0; i < 5; ++i) {
        ra.texts.push_back(zeros[i]);
        rb.texts.push_back(letters[i]);
        const int32_t g = i == 0 ? G("1") : i == 1 ? G(",") : G("O");
        ra.graphemes.push_back(g);
        rb.graphemes.push_back(g);
    }
    PlaceArcs(c);
    const auto a = FragcompTest::Make(ra), b = FragcompTest::Make(rb);
    EXPECT_EQ(Context::CRasterFragmentComparator::OLetterDigitCompare(c, Pair(a, b)), 3);
    EXPECT_EQ(c.TrailingZeroGroupLength(a), 3);
    c.Detach();
}

// The rule answers some pairs from the readings alone, without reading their fragments: its
// answer must be the one the letters give.
TEST(ZeroLetterO, TheRuleAgreesWithTheLettersOfItsReadings)
{
    struct Side {
        std::vector<std::u16string> texts;
        std::vector<const char*> graphemes;
    };
    const struct {
        const char* what;
        Side a, b;
    } cases[] = {
        {"digits without zeros", {{u"1", u"2", u"3"}, {"1", "2", "3"}}, {{u"1", u"2", u"8"}, {"1", "2", "8"}}},
        {"letters without an O", {{u"a", u"b"}, {"a", "b"}}, {{u"a", u"h"}, {"a", "h"}}},
        {"a thousand in zeros or letters O",
         {{u"1", u",", u"0", u"0", u"0"}, {"1", ",", "O", "O", "O"}},
         {{u"1", u",", u"O", u"O", u"O"}, {"1", ",", "O", "O", "O"}}},
        {"an O on one side only", {{u"2", u"3", u"O"}, {"2", "3", "O"}}, {{u"2", u"3", u"8"}, {"2", "3", "8"}}},
        {"a zero read as another grapheme", {{u"2", u"0", u"0"}, {"2", "8", "8"}}, {{u"2", u"8", u"8"}, {"2", "8", "8"}}},
        {"a letter without text", {{u"2", u"", u"0"}, {"2", "3", "O"}}, {{u"2", u"3", u"O"}, {"2", "3", "O"}}},
        {"letters of two characters", {{u"1", u"00"}, {"1", "O"}}, {{u"1", u"OO"}, {"1", "O"}}},
        {"readings of unequal length", {{u"1", u"0"}, {"1", "O"}}, {{u"1", u"O", u"O"}, {"1", "O", "O"}}},
    };
    for (const auto& k : cases) {
        CFakeRasterComparator c;
        FragcompTest::SReading ra, rb;
        for (auto [side, reading] : {std::pair{&k.a, &ra}, std::pair{&k.b, &rb}}) {
            reading->texts = side->texts;
            for (const char* g : side->graphemes) reading->graphemes.push_back(G(g));
        }
        PlaceArcs(c);
        const auto a = FragcompTest::Make(ra), b = FragcompTest::Make(rb);
        const int32_t letters = R::CompareLetterOAndZero(R::LettersOf(c, a), R::LettersOf(c, b), c.Fragment().textType,
                                                        c.Word().oStatistics, c.Word().referenceRatio);
        EXPECT_EQ(Context::CRasterFragmentComparator::OLetterDigitCompare(c, Pair(a, b)), letters) << k.what;
        c.Detach();
    }
}

}  // namespace

namespace {

// A comparator that counts the fragments it reads and runs rankings by hand.
class CCountingComparator : public CFakeRasterComparator {
public:
    void RankByHand(bool begins) noexcept { Ranking(begins); }
    mutable int reads = 0;

protected:
    Context::SRasterArcFacts ReadRasterArc(const CImageRecognizer* arc) const override
    {
        ++reads;
        return CFakeRasterComparator::ReadRasterArc(arc);
    }
};

// The letters' readings and places.
bool SameLetters(const std::vector<SRasterLetter>& a, const std::vector<SRasterLetter>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].grapheme != b[i].grapheme || a[i].text != b[i].text || a[i].left != b[i].left ||
            a[i].right != b[i].right || a[i].fragment != b[i].fragment)
            return false;
    return true;
}

FragcompTest::SReading Digits(std::vector<std::u16string> texts)
{
    FragcompTest::SReading r;
    for (const auto& t : texts) r.graphemes.push_back(t == u"0" ? G("O") : G("2"));
    r.texts = std::move(texts);
    return r;
}

// The letters a ranking keeps: read once a reading while one runs (also nested), read again for
// a reading rebuilt in the same place, forgotten when the outermost ranking ends.
TEST(ZeroLetterO, ARankingReadsTheFragmentsOfEachReadingOnce)
{
    using FragcompTest::Arc;
    CCountingComparator c;
    PlaceArcs(c);
    auto v = FragcompTest::Make(Digits({u"2", u"0", u"0"}));
    std::vector<SRasterLetter> scratch;
    R::RankingLetters(c, v, scratch);
    EXPECT_EQ(&R::RankingLetters(c, v, scratch), &scratch);
    EXPECT_EQ(c.reads, 6) << "outside a ranking every request reads";
    EXPECT_TRUE(SameLetters(scratch, R::LettersOf(c, v)));

    c.reads = 0;
    c.RankByHand(true);
    c.RankByHand(true);
    const std::vector<SRasterLetter>& kept = R::RankingLetters(c, v, scratch);
    EXPECT_EQ(&R::RankingLetters(c, v, scratch), &kept);
    EXPECT_TRUE(SameLetters(kept, R::LettersOf(c, v)));
    c.reads = 0;
    c.RankByHand(false);
    R::RankingLetters(c, v, scratch);
    EXPECT_EQ(c.reads, 0) << "an inner ranking's end keeps what the outer one read";

    v = FragcompTest::Make(Digits({u"2", u"2"}));
    const std::vector<SRasterLetter>& rebuilt = R::RankingLetters(c, v, scratch);
    EXPECT_EQ(c.reads, 2);
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[1].text, u"2");
    c.RankByHand(false);

    c.arcs[Arc(1)].left = 99;
    c.RankByHand(true);
    EXPECT_EQ(R::RankingLetters(c, v, scratch)[0].left, 99) << "a new ranking reads the fragments again";
    c.RankByHand(false);
    c.Detach();
}

}  // namespace
