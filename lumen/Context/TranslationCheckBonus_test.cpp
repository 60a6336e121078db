// The translation check: letter costs by how a text represents its grapheme, character
// conflicts in the word's language, and the widths of zeros read for the letter O.
#include "lumen/Context/RasterExpertsFixture_test.h"

#include "lumen/VidOvide/graphemes/TranslationTable.h"

namespace {

using namespace RasterTest;
namespace R = Context::Raster;

// Representation flags: 8 ordinary letters, 4 small capitals, 1 and 2 kept out of the exact
// match, 0x20 / 0x40 / 0x80 rank marks.
class CTables {
public:
    CTables()
    {
        Add(analyzer, "a", u"a", 0x08);
        Add(analyzer, "e", u"e", 0x08);
        Add(analyzer, "1", u"1", 0x08);
        Add(analyzer, "O", u"0", 0x08);
        Add(analyzer, "O", u"O", 0x08);
        Add(analyzer, "n", u"n", 0x08);
        Add(analyzer, "a1", u"a", 0x08);
        Add(analyzer, "g", u"g", 0x08 | 0x01 | 0x80);
        Add(analyzer, "g", u"q", 0x08 | 0x01 | 0x40);
        Add(analyzer, "y", u"y", 0x08 | 0x02 | 0x20);
        Add(analyzer, "k", u"k", 0x08 | 0x01);
        Add(analyzer, "A", u"A", 0x04);
        Add(global, "a", u"a", 0x08);
        Add(global, "a", u"A", 0x04);
        Add(global, "e", u"e", 0x08);
        Add(global, "l", u"l", 0x08);
        Add(global, "rn", u"rn", 0x08);
    }
    static void Add(CTranslationTable& t, const char* name, const char16_t* text, uint16_t flags)
    {
        AddTranslation(G(name), text, flags, t, *DefaultTranslationGeometry());
    }
    CTranslationTable analyzer, global;
};

// A language that reads the characters it is told as other graphemes.
class CLanguage : public Context::CRasterFragmentComparator::ILanguageContext {
public:
    int32_t Representative(int32_t g) const override { return g; }
    char16_t Normalised(char16_t c) const override { return c == u'ä' ? u'a' : 0; }
    int32_t GraphemeOf(char16_t c) const override
    {
        auto it = reads.find(c);
        return it != reads.end() ? it->second : 0;
    }
    std::map<char16_t, int32_t> reads;
};

class TranslationCheckBonus : public FragcompTest::CFragcompTest {
protected:
    int32_t Penalty(std::vector<SRasterLetter> letters, uint32_t textType = 0, bool number = false)
    {
        letters = Spread(std::move(letters));
        R::STranslationCheck k = Check(letters);
        k.textType = textType;
        k.number = number;
        return R::TranslationCheckPenalty(k);
    }
    R::STranslationCheck Check(const std::vector<SRasterLetter>& letters)
    {
        R::STranslationCheck k;
        k.letters = letters;
        k.wordEnd = int(letters.size());
        k.analyzerTable = &tables.analyzer;
        k.globalTable = &tables.global;
        k.language = &language;
        return k;
    }
    CTables tables;
    CLanguage language;
};

SRasterLetter With(SRasterLetter l, void (*f)(SRasterLetter&))
{
    f(l);
    return l;
}

TEST_F(TranslationCheckBonus, LetterCosts)
{
    struct {
        const char* what;
        SRasterLetter letter;
        int32_t penalty;
    } cases[] = {
        {"exact", L("a", u"a"), 0},
        {"unlisted", L("a", u"q"), -3},
        {"the smallest over the text", L("a", u"qa"), 0},
        {"listed elsewhere without its accent", L("e", u"é"), -6},
        {"rank 0x80", L("g", u"g"), 0},
        {"rank 0x40", L("g", u"q"), -1},
        {"rank 0x20", L("y", u"y"), -2},
        {"unranked", L("k", u"k"), -3},
        {"unranked, read from a double bar", With(L("k", u"k"), [](SRasterLetter& l) { l.variantGrapheme = G("||"); }),
         0},
        {"double bar", L("||", u"q"), -3},
        {"n-like, exact", L("n", u"n"), 0},
        {"n-like, unlisted", L("п", u"п"), -2},
        {"I checked twice read as 1", With(L("I", u"1"), [](SRasterLetter& l) { l.checkedTwice = true; }), 0},
        {"I read as 1", L("I", u"1"), -3},
        {"a second reading of an a over an O", With(L("a1", u"q"), [](SRasterLetter& l) {
             l.variantIndex = 1;
             l.bestGrapheme = G("O");
         }),
         -3},
        {"an empty text", L("a", u""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Penalty({c.letter}), c.penalty) << c.what;
}

TEST_F(TranslationCheckBonus, SansSerifOneReadAsAnotherStickCostsAtLeastTen)
{
    SRasterLetter one = L("1", u"l");
    one.sansSerifOne = true;
    EXPECT_LE(Penalty({one}), -10);
    one.text = u"1";
    EXPECT_EQ(Penalty({one}), 0);
    // The same rule through the comparator: the flag comes from the fragment.
    CFakeRasterComparator c;
    FragcompTest::SReading r;
    r.texts = {u"l"};
    r.graphemes = {G("1")};
    const auto v = FragcompTest::Make(r);
    Context::SRasterArcFacts f;
    f.right = 3;
    f.bottom = 10;
    f.flags2 = Context::SRasterArcFacts::SansSerifOne;
    c.arcs[FragcompTest::Arc(1)] = f;
    c.AttachWith({}, {});
    Context::SRuleArgs args;
    args.a = &v;
    EXPECT_LE(Context::CRasterFragmentComparator::BadTranslationBonus(c, args), -10);
    c.Detach();
}

TEST_F(TranslationCheckBonus, ConflictsAddToEveryCharacterCost)
{
    language.reads[u'a'] = G("o");
    EXPECT_EQ(Penalty({L("a", u"a")}), -5);
    // The language reads its normal form: "ä" costs as "a" without its accent, and conflicts.
    EXPECT_EQ(Penalty({L("a", u"ä")}), -6 - 5);
    language.reads[u'a'] = G("a");
    EXPECT_EQ(Penalty({L("a", u"a")}), 0);
}

TEST_F(TranslationCheckBonus, CharacterConflictTest)
{
    language.reads = {{u'a', G("o")}, {u'A', G("o")}, {u'l', G("I")}, {u'r', G("m")}};
    const std::vector<SRasterLetter> letters = {L("a", u"a"), L("l", u"l"), L("rn", u"r")};
    R::STranslationCheck k = Check(letters);
    EXPECT_TRUE(R::HasCharacterConflict(k, 0, u'a'));
    EXPECT_FALSE(R::HasCharacterConflict(k, 0, u'x'));  // read as no grapheme
    EXPECT_FALSE(R::HasCharacterConflict(k, 1, u'l'));  // a stick
    EXPECT_FALSE(R::HasCharacterConflict(k, 2, u'r'));  // "rn" stands for two letters
    // Small capitals: the upper-case form, matched among the small-capital representations.
    k.smallCaps = true;
    EXPECT_TRUE(R::HasCharacterConflict(k, 0, u'a'));
    k.language = nullptr;
    EXPECT_FALSE(R::HasCharacterConflict(k, 0, u'a'));
}

TEST_F(TranslationCheckBonus, ZerosReadForTheLetterOMustHaveOneWidth)
{
    auto zeros = [](std::initializer_list<int32_t> widths) {
        std::vector<SRasterLetter> v{L("a", u"q")};  // a letter of cost 3
        for (int32_t w : widths) v.push_back(L("O", u"0", w, 10));
        return v;
    };
    EXPECT_EQ(Penalty(zeros({8, 9, 11})), -3 - 5);
    EXPECT_EQ(Penalty(zeros({9, 10})), -3 - 10);
    EXPECT_EQ(Penalty(zeros({9, 10}), 0x10000), -3);
    EXPECT_EQ(Penalty(zeros({9, 10}), 0x200), -3);
    EXPECT_EQ(Penalty(zeros({9, 9})), -3);
    EXPECT_EQ(Penalty(zeros({})), -3);
    // A number never weighs its zeros' widths.
    EXPECT_EQ(Penalty(zeros({8, 9, 11}), 0, true), -3);
    // A zero of no height adds no width, and no error.
    std::vector<SRasterLetter> flat = zeros({9, 10});
    flat.push_back(L("O", u"0", 30, 0));
    EXPECT_EQ(Penalty(flat), -3 - 10);
}

TEST_F(TranslationCheckBonus, LetterCWithoutUpperCaseEvidenceIsLeftAlone)
{
    std::vector<SRasterLetter> letters = Spread({L("c", u"q"), L("a", u"a")});
    R::STranslationCheck k = Check(letters);
    k.upperCaseCheck = 1;
    EXPECT_EQ(R::TranslationCheckPenalty(k), 0);
    k.spelled = true;
    EXPECT_EQ(R::TranslationCheckPenalty(k), -3);
    k.spelled = false;
    letters[1].text = u"A";  // an upper-case letter, every text one character
    EXPECT_EQ(R::TranslationCheckPenalty(k), -3 - 3);
}

}  // namespace
