// The binding of two neighbouring words, over readings whose letters lie on arcs of known
// boxes: the gap limits, numbers and their look-alike letters, apostrophe forms, filler runs,
// sticks read as "1", and the requests the rules cannot judge.
#include "lumen/Context/WordBinding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace {

using Context::BindAdjacentWords;
using Context::SBindingLanguage;
using Context::SBindingRequest;
using LineFrag::CContextVariant;
using LineFrag::EModelKind;

class CKindModel : public LineFrag::CModel {
public:
    explicit CKindModel(EModelKind kind) : CModel(kind) {}
};

// Arcs are tokens; their boxes and first graphemes are the test's.
struct CArcs : Context::IBindingArcs {
    std::map<const CImageRecognizer*, Mrw::CRect> boxes;
    std::map<const CImageRecognizer*, int> recognized;
    Mrw::CRect Box(const CImageRecognizer* arc) const override { return boxes.at(arc); }
    bool IsMarked(const CImageRecognizer*) const override { return false; }
    int RecognizedGrapheme(const CImageRecognizer* arc) const override { return recognized.at(arc); }
    int VariantClass(const CContextVariant::SLetter&) const override { return 0; }
};

struct SLetterSpec {
    std::u16string text;
    const char* grapheme;  // null: the text's own grapheme
};

class WordBinding : public ::testing::Test {
protected:
    // A word of letters 5 wide and 10 high, 1 apart, starting at x; its core is the whole
    // reading unless told.
    CContextVariant Word(const std::vector<SLetterSpec>& letters, int x, int coreBegin = 0, int coreEnd = -1)
    {
        CContextVariant tmp;
        tmp.Length = int16_t(letters.size());
        tmp.CoreBegin = int16_t(coreBegin);
        tmp.CoreEnd = int16_t(coreEnd < 0 ? int(letters.size()) : coreEnd);
        tmp.Letters = new CContextVariant::SLetter[letters.size()];
        size_t total = 0;
        for (const SLetterSpec& l : letters) total += l.text.size() + 1;
        tmp.Characters = new char16_t[total];
        char16_t* at = tmp.Characters;
        for (size_t i = 0; i < letters.size(); ++i) {
            auto* arc = reinterpret_cast<CImageRecognizer*>(uintptr_t(0x1000 + 16 * ++m_arcs));
            const std::string name = letters[i].grapheme ? letters[i].grapheme : Mrw::CUnicodeString(letters[i].text.c_str()).ToUtf8();
            const int g = GetGraphemeByName(name.c_str());
            arcs.boxes[arc] = Mrw::CRect(x, 0, x + 5, 10);
            arcs.recognized[arc] = g;
            x += 6;
            tmp.Letters[i].Arc = arc;
            tmp.Letters[i].Grapheme = g;
            tmp.Letters[i].Text = at;
            at = std::copy(letters[i].text.begin(), letters[i].text.end(), at);
            *at++ = 0;
        }
        return CContextVariant(tmp);
    }
    static std::vector<SLetterSpec> Plain(const std::u16string& text)
    {
        std::vector<SLetterSpec> l;
        for (char16_t c : text) l.push_back({std::u16string(1, c), nullptr});
        return l;
    }
    // The right edge of a word's last letter.
    int RightOf(const CContextVariant& w) const { return arcs.boxes.at(w.Letters[w.Length - 1].Arc).right; }
    int Decide(CContextVariant& l, CContextVariant& r, int width = 10, int space = 10, int words = 3)
    {
        SBindingRequest q;
        q.left = &l;
        q.right = &r;
        q.width = width;
        q.space = space;
        q.lastWord = words - 1;
        return BindAdjacentWords(q, language, arcs);
    }
    static std::u16string TextOf(const CContextVariant& w)
    {
        std::u16string s;
        for (int i = 0; i < w.Length; ++i) s += w.Letters[i].Text;
        return s;
    }

    // The module's start-up fills the look-alike pairs; the tests' environment does not run it.
    void SetUp() override
    {
        Context::FillBindingPairs();
        language.alphabet = UnicodeLangInfo::MakeSetFromNames("a d h l m n o s t w e r O I 0 1 2 3 4 5 6 7 8 9");
    }
    void TearDown() override { Context::ClearBindingPairs(); }

    SBindingLanguage language;
    CArcs arcs;
    int m_arcs = 0;
};

// The gap against T: wider keeps the space, exactly T is vetoed, 8/10 T is not, and two digit
// words with a "1" at the inner end bind there; "2" against "5" finds no rule.
TEST_F(WordBinding, GapLimitsAndNumbers)
{
    const struct {
        const char16_t *left, *right;
        int gap, space, expected;
        const char* why;
    } cases[] = {
        {u"21", u"35", 11, 10, 1, "wider than T"},
        {u"21", u"35", 10, 10, 2, "gap T: not kept, vetoed as more than 8/10 T"},
        {u"21", u"35", 8, 10, 0, "8/10 T, wider than half the space: not wide letters, no veto"},
        {u"21", u"35", 8, 16, 0, "at most half the space"},
        {u"22", u"53", 3, 10, 2, "no stick and no stop mark at the inner ends"},
        {u"12", u"35", 3, 10, 2, "the 1 is not at the inner end"},
        {u"2", u"1", 3, 10, 0, "a single 1 after a digit"},
    };
    for (const auto& c : cases) {
        CContextVariant l = Word(Plain(c.left), 0);
        CContextVariant r = Word(Plain(c.right), RightOf(l) + c.gap);
        EXPECT_EQ(Decide(l, r, 10, c.space), c.expected) << c.why;
    }
}

// A look-alike letter after a number is read as its digit when the language writes the digit.
TEST_F(WordBinding, LookAlikeLetterBecomesADigit)
{
    CContextVariant l = Word(Plain(u"21"), 0);
    CContextVariant r = Word(Plain(u"O"), RightOf(l) + 3);
    EXPECT_EQ(Decide(l, r), 0);
    EXPECT_EQ(TextOf(r), u"0");

    language.alphabet.Remove(u'0');
    CContextVariant l2 = Word(Plain(u"21"), 0);
    CContextVariant r2 = Word(Plain(u"O"), RightOf(l2) + 3);
    // Bound as capitals beside a stick, the letter kept.
    EXPECT_EQ(Decide(l2, r2), 0);
    EXPECT_EQ(TextOf(r2), u"O");
}

TEST_F(WordBinding, ApostropheForms)
{
    const CKindModel english(EModelKind::EnglishWord), romance(EModelKind::RomanicWord), word(EModelKind::Word);
    // "don'" + "t": the enclitic, with the English model on the spelled left word.
    for (const LineFrag::CModel* model : {static_cast<const LineFrag::CModel*>(&english), static_cast<const LineFrag::CModel*>(&word)}) {
        CContextVariant l = Word(Plain(u"don'"), 0, 0, 3);
        l.Flags |= CContextVariant::CV_Spelled;
        l.Model = model;
        CContextVariant r = Word(Plain(u"t"), RightOf(l) + 3);
        EXPECT_EQ(Decide(l, r), model == &english ? 0 : 2);
    }
    // "l'" + "homme": the elision, with the Romance model on the right word.
    CContextVariant l = Word(Plain(u"l'"), 0, 0, 1);
    CContextVariant r = Word(Plain(u"homme"), RightOf(l) + 3);
    r.Model = &romance;
    EXPECT_EQ(Decide(l, r), 0);
    r.Model = &word;
    EXPECT_EQ(Decide(l, r), 2);
    // A stick in the elided letter's place is read as "l".
    CContextVariant stick = Word({{u"I", nullptr}, {u"'", nullptr}}, 0, 0, 1);
    CContextVariant homme = Word(Plain(u"homme"), RightOf(stick) + 3);
    homme.Model = &romance;
    EXPECT_EQ(Decide(stick, homme), 0);
    EXPECT_EQ(TextOf(stick), u"l'");
}

// Without "1" in the language the stick rules are not tried and nothing is read as "1".
TEST_F(WordBinding, SticksAreReadAsOneOnlyWhereTheLanguageHasIt)
{
    CContextVariant l = Word(Plain(u"5"), 0);
    CContextVariant r = Word({{u"|", "|"}}, RightOf(l) + 3);
    EXPECT_EQ(Decide(l, r), 0);
    EXPECT_EQ(TextOf(r), u"1");

    language.alphabet.Remove(u'1');
    CContextVariant l2 = Word(Plain(u"5"), 0);
    CContextVariant r2 = Word({{u"|", "|"}}, RightOf(l2) + 3);
    EXPECT_EQ(Decide(l2, r2), 2);
    EXPECT_EQ(TextOf(r2), u"|");
}

// Filler runs bind when they are of one character and the longer has five.
TEST_F(WordBinding, FillerRuns)
{
    const CKindModel punctuation(EModelKind::PunctString);
    const struct {
        const char16_t *left, *right;
        int expected;
    } cases[] = {{u"___", u"_____", 0}, {u"_____", u"___", 0}, {u"___", u"____", 2}, {u"___", u"-----", 2}};
    for (const auto& c : cases) {
        CContextVariant l = Word(Plain(c.left), 0);
        CContextVariant r = Word(Plain(c.right), RightOf(l) + 3);
        l.Model = r.Model = &punctuation;
        EXPECT_EQ(Decide(l, r), c.expected) << Mrw::CUnicodeString(c.left).ToUtf8() << " " << Mrw::CUnicodeString(c.right).ToUtf8();
    }
}

// A letter still holding two characters, or an analyzer in mode 0x100, gives no decision and
// rewrites nothing.
TEST_F(WordBinding, UnjudgeableRequestsChangeNothing)
{
    CContextVariant l = Word(Plain(u"21"), 0);
    CContextVariant r = Word({{u"OI", "O"}}, RightOf(l) + 3);
    EXPECT_EQ(Decide(l, r), 2);
    EXPECT_EQ(TextOf(r), u"OI");

    CContextVariant l2 = Word(Plain(u"21"), 0);
    CContextVariant r2 = Word(Plain(u"O"), RightOf(l2) + 3);
    language.modeFlags = 0x100;
    EXPECT_EQ(Decide(l2, r2), 2);
    EXPECT_EQ(TextOf(r2), u"O");
    language.modeFlags = 0;
    EXPECT_EQ(Decide(l2, r2, 0), 2) << "no width unit";
    EXPECT_EQ(Decide(l2, r2, 10, 0), 2) << "no space estimate";
}

}  // namespace
