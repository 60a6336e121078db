#include "lumen/Context/Models/ModelRefinement.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lumen/Context/Trigramms/TestVariant_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

using LineFrag::CContextVariant;
using Models::CModelRefinement;
using Models::CVariantList;

namespace {

constexpr int kSuperscript = 2;
constexpr char16_t kCarry = 0xE001, kNewLine = 0xE002, kMiddleDot = 0x00B7, kBullet = 0x2022, kSquare = 0x25A0;
// The test's stand-in for the model's must-be-in-dictionary mark.
constexpr uint32_t kMustBeInDictionary = 0x10000000;

// Letter facts by letter index, the same for every reading of a test.
class CTestHost : public Models::IRefinementModel {
public:
    bool needsDictionary = true;
    std::map<int, int> scripts, widths;
    std::set<int> capitals;

    bool NeedsDictionaryCheck(const CContextVariant&) const override { return needsDictionary; }
    void MarkMustBeInDictionary(CContextVariant& v) const override { v.Flags |= kMustBeInDictionary; }
    int LetterScript(const CContextVariant&, int letter) const override { return Find(scripts, letter, 0); }
    int LetterWidth(const CContextVariant&, int letter) const override { return Find(widths, letter, 10); }
    bool IsCapitalRequired(const CContextVariant&, int letter) const override { return capitals.count(letter) != 0; }

private:
    static int Find(const std::map<int, int>& m, int key, int otherwise) {
        auto it = m.find(key);
        return it == m.end() ? otherwise : it->second;
    }
};

Mrw::CUnicodeSet SetOf(std::u16string_view text) {
    Mrw::CUnicodeSet s;
    for (char16_t c : text) s.Add(c);
    return s;
}

std::u16string Letters() {
    std::u16string s;
    for (char16_t c = u'a'; c <= u'z'; ++c) s += c;
    for (char16_t c = u'A'; c <= u'Z'; ++c) s += c;
    return s;
}

// A reading, one cell a letter with its candidates.
CContextVariant Reading(const std::vector<std::u16string>& cells, int bodyBegin = 0, int bodyEnd = -1) {
    return std::move(*TrigrammTest::Variant(cells, bodyBegin, bodyEnd));
}
CContextVariant Reading(std::u16string_view word) { return Reading(TrigrammTest::Cells(word)); }

// "lead|body|trail", a letter of several candidates in brackets; CARRY as '~', NewLine as '$',
// the middle dot as '.', a bullet as '*'; a '?' after a doubtful reading, a '!' after one that
// must be in the dictionary.
std::string Describe(const CContextVariant& v) {
    std::string s;
    for (int i = 0; i <= v.Length; ++i) {
        if (i == v.CoreBegin) s += '|';
        if (i == v.CoreEnd) s += '|';
        if (i == v.Length) break;
        std::string letter;
        for (const char16_t* c = v.Letters[i].Text; *c != 0; ++c) {
            switch (*c) {
            case kCarry: letter += '~'; break;
            case kNewLine: letter += '$'; break;
            case kMiddleDot: letter += '.'; break;
            case kBullet: case kSquare: letter += '*'; break;
            default: letter += *c < 128 ? char(*c) : '#';
            }
        }
        s += letter.size() == 1 ? letter : "[" + letter + "]";
    }
    if (v.Has(CContextVariant::CV_Doubtful)) s += '?';
    if (v.Has(kMustBeInDictionary)) s += '!';
    return s;
}

std::vector<std::string> Describe(const CVariantList& list) {
    std::vector<std::string> out;
    for (const CContextVariant& v : list) out.push_back(Describe(v));
    return out;
}

using Strings = std::vector<std::string>;

// A word model of a case-sensitive Latin language: quotes and brackets around words,
// superscript footnote marks after them, "'" neutral, "/" and "-" separators.
class ModelRefinement : public testing::Test {
protected:
    ModelRefinement() {
        sets[0] = SetOf(u"(\"");
        sets[2] = SetOf(u"*");
        sets[3] = SetOf(Letters() + u"'/-" + kCarry + kNewLine + kMiddleDot + u"|");
        sets[4] = SetOf(u"0123456789");
        sets[5] = SetOf(u"0123456789");
        sets[6] = SetOf(u".,;:)\"!" + std::u16string(1, kNewLine));
        sets[8] = SetOf(u"0123456789-,_");
        neutral = SetOf(u"'");
        separators = SetOf(u"/-");
        bullets = SetOf(std::u16string(1, kBullet) + kSquare);
        for (int i = 0; i < 9; ++i) model.sets[i] = &sets[i];
        model.neutral = &neutral;
        model.separators = &separators;
        model.bullets = &bullets;
        model.caseSensitive = true;
        model.languageId = LangInfo::GetLanguageId("EnglishUnitedStates");
    }

    CVariantList One(CContextVariant v) {
        CVariantList list;
        list.push_back(std::move(v));
        return list;
    }
    Strings Refine(CContextVariant v) {
        CVariantList list = One(std::move(v));
        refinement.RefineVariants(list);
        return Describe(list);
    }

    Mrw::CUnicodeSet sets[9], neutral, separators, bullets;
    Models::SRefinementModel model;
    CTestHost host;
    CModelRefinement refinement{model, host};
};

TEST_F(ModelRefinement, BoundaryLetterOfBothPartsGivesTwinBeforeItsSource) {
    sets[3].Add(u'.');
    sets[0].Add(u'\'');
    struct SCase {
        const char16_t* word;
        bool needsDictionary, hasDictionary;
        Strings expected;
    } cases[] = {
        // The full stop may end the body (an abbreviation) or trail it.
        {u"word.", true, true, {"|word.|!", "|word|."}},
        {u"word.", true, false, {"|word.|", "|word|."}},
        // A purely trailing full stop twins only for a reading that goes to the dictionary.
        {u"word.", false, true, {"|word|."}},
        // The same at the front: an apostrophe that may lead or start the body.
        {u"'word", true, true, {"|'word|!", "'|word|"}},
        {u"(word", true, true, {"(|word|"}},
        // Both ends: the trailing split twins the leading twin as well.
        {u"'word.", true, false, {"|'word.|", "|'word|.", "'|word.|", "'|word|."}},
    };
    for (const SCase& c : cases) {
        host.needsDictionary = c.needsDictionary;
        model.hasDictionary = c.hasDictionary;
        EXPECT_EQ(Refine(Reading(c.word)), c.expected) << Describe(Reading(c.word)) << " " << c.needsDictionary;
    }
}

TEST_F(ModelRefinement, SplitsLeaveTheBodyAtLeastOneLetter) {
    sets[3].Add(u'"');
    // Every letter can lead and trail: the body keeps one letter all the same.
    EXPECT_EQ(Refine(Reading(u"\"\"\"")), (Strings{"\"|\"\"|", "\"|\"|\"", "\"\"|\"|"}));
    // A reading of one letter keeps it as its body.
    EXPECT_EQ(Refine(Reading(u"(")), Strings{});
    EXPECT_EQ(Refine(Reading(u"\"")), (Strings{"|\"|"}));
}

TEST_F(ModelRefinement, PartsKeepOnlyTheirCharacters) {
    host.needsDictionary = false;
    // Each part keeps its own characters, in the twins of the two boundary letters too.
    EXPECT_EQ(Refine(Reading({u"(l", u"a", u"b1", u".l"})), (Strings{"|labl|", "|lab|.", "(|abl|", "(|ab|."}));
    EXPECT_EQ(Refine(Reading({u"(", u"a", u"b1", u".,"})), (Strings{"(|ab|[.,]"}));
    // A body letter with no body character ends the reading.
    EXPECT_EQ(Refine(Reading({u"a", u"1", u"b"})), Strings{});
}

TEST_F(ModelRefinement, SuperscriptCommasAfterAWord) {
    struct SCase {
        const char* what;
        std::vector<std::u16string> cells;
        std::map<int, int> widths;
        Strings expected;
    } cases[] = {
        {"a footnote list", {u"a", u"b", u"1", u",", u"2"}, {{2, 5}, {3, 2}, {4, 3}}, {"|ab|1,2"}},
        {"list digits too narrow for the comma", {u"a", u"b", u"1", u",", u"2"}, {{2, 4}, {3, 2}, {4, 3}}, {}},
        {"a comma ending the reading after a wide digit", {u"a", u"b", u"1", u","}, {{2, 4}, {3, 2}}, {"|ab|1,"}},
        {"a comma ending the reading after a narrow digit", {u"a", u"b", u"1", u","}, {{2, 3}, {3, 2}}, {}},
        {"a comma first in the trailing part", {u"a", u"b", u",", u"1"}, {}, {}},
        {"a raised underscore", {u"a", u"b", u"1", u"_"}, {}, {}},
    };
    host.needsDictionary = false;
    for (const SCase& c : cases) {
        host.widths = c.widths;
        host.scripts.clear();
        for (int i = 2; i < int(c.cells.size()); ++i) host.scripts[i] = kSuperscript;
        EXPECT_EQ(Refine(Reading(c.cells)), c.expected) << c.what;
    }
    // The digits beside a list comma keep only their digits.
    CVariantList list = One(Reading({u"a", u"b", u"1l", u",", u"2"}, 0, 2));
    host.widths = {{2, 5}, {3, 2}, {4, 5}};
    host.scripts = {{2, kSuperscript}, {3, kSuperscript}, {4, kSuperscript}};
    refinement.CheckSuperscriptCommas(list);
    EXPECT_EQ(Describe(list), Strings{"|ab|1,2"});
    // A comma on the base line is no footnote mark.
    host.scripts = {};
    list = One(Reading({u"a", u"b", u",", u"1"}, 0, 2));
    refinement.CheckSuperscriptCommas(list);
    EXPECT_EQ(Describe(list), Strings{"|ab|,1"});
}

TEST_F(ModelRefinement, LineBreakInsideABody) {
    const std::u16string C(1, kCarry), N(1, kNewLine);
    struct SCase {
        const char* what;
        std::vector<std::u16string> cells;
        int bodyEnd;
        bool greek, secondKind, result;
        std::string after;
    } cases[] = {
        {"two letters on each side", {u"a", u"b", C, N, u"c", u"d"}, 6, false, false, true, "|ab~$cd|"},
        {"a plain hyphen before the break", {u"a", u"b", u"-", N, u"c", u"d"}, 6, false, false, true, "|ab-$cd|"},
        {"one letter before the hyphen", {u"a", C, N, u"c", u"d"}, 5, false, false, false, ""},
        {"one letter before the hyphen, Greek", {u"a", C, N, u"c", u"d"}, 5, true, false, true, "|a~$cd|"},
        {"one letter after the break", {u"a", u"b", C, N, u"c"}, 5, false, false, false, ""},
        {"one letter after the break, Greek", {u"a", u"b", C, N, u"c"}, 5, true, false, true, "|ab~$c|"},
        {"no hyphen before the break", {u"a", u"b", u"x", N, u"c", u"d"}, 6, false, false, false, ""},
        {"a break at the body's start", {u"a", N, u"c", u"d"}, 4, true, false, false, ""},
        {"separators beside the break go", {u"a", u"b/", C, N, u"/c", u"d"}, 6, false, false, true, "|ab~$cd|"},
        {"a separator alone beside the break", {u"a", u"/", C, N, u"c", u"d"}, 6, false, false, false, ""},
        {"a line end after the word", {u"a", u"b", N}, 2, false, false, true, "|ab|$"},
        {"a line end after the word's body", {u"a", u"b", N}, 3, false, false, false, ""},
        {"a CARRY that no break follows", {u"a", u"-" + C, u"b"}, 3, false, false, true, "|a-b|"},
        {"a CARRY alone that no break follows", {u"a", C, u"b"}, 3, false, false, false, ""},
        // Readings of the second kind keep their letters in visual order.
        {"a break before a CARRY, second kind", {u"a", N, C, u"b"}, 4, false, true, true, "|a$~b|"},
        {"a break before a CARRY, first kind", {u"a", N, C, u"b"}, 4, false, false, false, ""},
    };
    for (const SCase& c : cases) {
        model.greekLetters = c.greek;
        model.secondKind = c.secondKind;
        CContextVariant v = Reading(c.cells, 0, c.bodyEnd);
        EXPECT_EQ(refinement.CheckLineBreak(v), c.result) << c.what;
        if (c.result) {
            EXPECT_EQ(Describe(v), c.after) << c.what;
        }
    }
    // Through the whole refinement: the hyphen keeps its CARRY, the full stop trails.
    host.needsDictionary = false;
    model.secondKind = false;
    model.greekLetters = false;
    EXPECT_EQ(Refine(Reading({u"a", u"b", C, N, u"c", u"d", u"."})), Strings{"|ab~$cd|."});
    EXPECT_EQ(Refine(Reading({u"a", C, N, u"c", u"d", u"."})), Strings{});
}

TEST_F(ModelRefinement, SeparatorRunsAndBodyEnds) {
    struct SCase {
        const char16_t* word;
        Strings expected;
    } cases[] = {
        {u"a/b", {"|a/b|"}},
        {u"a//b", {}},
        {u"a/-b", {}},
        // A neutral letter does not end a run; a letter does.
        {u"a/'/b", {}},
        {u"a/c/b", {"|a/c/b|"}},
        {u"a'b", {"|a'b|"}},
        // Separators may neither begin nor end a body.
        {u"/ab", {}},
        {u"ab/", {}},
    };
    host.needsDictionary = false;
    for (const SCase& c : cases) EXPECT_EQ(Refine(Reading(c.word)), c.expected);
    // An ending separator letter with another candidate keeps the other.
    EXPECT_EQ(Refine(Reading({u"a", u"b", u"/l"})), (Strings{"|abl|"}));
    // A run that ends on the last body letter is left to the end rule.
    CVariantList list = One(Reading(u"ab//"));
    refinement.CheckSeparatorRuns(list);
    EXPECT_EQ(list.size(), 1u);

    model.adjacentSeparators = true;
    model.separatorsAtEnds = true;
    EXPECT_EQ(Refine(Reading(u"/a//b/")), (Strings{"|/a//b/|"}));
}

TEST_F(ModelRefinement, CatalanMiddleDot) {
    model.languageId = LangInfo::GetLanguageId("Catalan");
    ASSERT_GE(model.languageId, 0);
    const std::u16string D(1, kMiddleDot);
    struct SCase {
        std::vector<std::u16string> cells;
        std::string expected;
    } cases[] = {
        {{u"l", D, u"l"}, "|l.l|"},
        {{u"L", D, u"L"}, "|L.L|"},
        {{u"L", D, u"l"}, "|L.l|"},
        {{u"l", D, u"L"}, "|l.L|?"},
        {{u"a", D, u"l"}, "|a.l|?"},
        {{u"a", D + u"'", u"l"}, "|a'l|"},
        {{D, u"l"}, "|.l|?"},
    };
    host.needsDictionary = false;
    for (const SCase& c : cases) {
        CVariantList list = One(Reading(c.cells));
        refinement.CheckSpecialCharacters(list);
        EXPECT_EQ(Describe(list), Strings{c.expected});
    }
    // Only in a word model of a case-sensitive Catalan language.
    for (int off = 0; off < 2; ++off) {
        model.nonWord = off == 0;
        model.caseSensitive = off == 0;
        CVariantList list = One(Reading({u"a", D, u"l"}));
        refinement.CheckSpecialCharacters(list);
        EXPECT_EQ(Describe(list), Strings{"|a.l|"});
    }
    model.nonWord = false;
    model.caseSensitive = true;
    model.languageId = LangInfo::GetLanguageId("EnglishUnitedStates");
    CVariantList list = One(Reading({u"a", D, u"l"}));
    refinement.CheckSpecialCharacters(list);
    EXPECT_EQ(Describe(list), Strings{"|a.l|"});
}

TEST_F(ModelRefinement, LeadingBullets) {
    sets[0].Add(kBullet);
    sets[0].Add(kSquare);
    const std::u16string B(1, kBullet), S(1, kSquare);
    host.needsDictionary = false;
    EXPECT_EQ(Refine(Reading({B + S, u"a", u"b"})), Strings{"[**]|ab|?"});
    EXPECT_EQ(Refine(Reading({B + u"\"", u"a", u"b"})), Strings{"\"|ab|"});
    model.wordFlags = Models::WordBulletsAllowed;
    EXPECT_EQ(Refine(Reading({B + u"\"", u"a", u"b"})), Strings{"[*\"]|ab|"});
}

TEST_F(ModelRefinement, CapitalRequiredFragments) {
    host.needsDictionary = false;
    host.capitals = {0};
    EXPECT_EQ(Refine(Reading({u"cC", u"a", u"t"})), Strings{"|Cat|"});
    // A first letter read only in lower case stays.
    EXPECT_EQ(Refine(Reading({u"c", u"a", u"t"})), Strings{"|cat|"});
    // The first letter's leading candidates are its whole set.
    EXPECT_EQ(Refine(Reading({u"(", u"a", u"t"})), Strings{"(|at|"});
    // A capital-required fragment inside the reading ends it.
    host.capitals = {1};
    EXPECT_EQ(Refine(Reading(u"cAt")), Strings{});
    host.capitals = {0};
    model.caseSensitive = false;
    EXPECT_EQ(Refine(Reading({u"cC", u"a", u"t"})), Strings{"|[cC]at|"});
}

TEST_F(ModelRefinement, VerticalBarsGoInSomeTextTypes) {
    host.needsDictionary = false;
    EXPECT_EQ(Refine(Reading({u"a", u"l|", u"b"})), Strings{"|a[l|]b|"});
    for (uint32_t type : {0x1u, 0x40u, 0x400u}) {
        model.textTypeFlags = type;
        EXPECT_EQ(Refine(Reading({u"a", u"l|", u"b"})), Strings{"|alb|"});
        EXPECT_EQ(Refine(Reading({u"a", u"|", u"b"})), Strings{});
    }
    model.caseSensitive = false;
    EXPECT_EQ(Refine(Reading({u"a", u"l|", u"b"})), Strings{"|a[l|]b|"});
}

TEST_F(ModelRefinement, OcrGraphemeReadings) {
    sets[3].Add(u"0123456789");
    host.needsDictionary = false;
    struct SCase {
        uint32_t textType;
        const char* grapheme;
        const char16_t* candidates;
        const char* expected;  // the letter after, or null when the reading goes
    } cases[] = {
        {0x2000, "O", u"O0o", "[Oo]"},
        {0x2000, "O", u"0", nullptr},
        {0x2000, "O1", u"0O", "O"},
        {0x2000, "ocra_0", u"O0", "0"},
        {0x2000, "ocra_0", u"O", nullptr},
        {0x2000, "1", u"1lI", "1"},
        {0x2000, "I", u"I1l|", "I"},
        {0x2000, "l", u"1lI", "l"},
        {0x2000, "|", u"|l", "|"},
        {0x2000, "ocrb_OU", u"O0", "[O0]"},
        {0x4000, "ocrb_OU", u"O0", "O"},
        {0x4000, "ocra_0", u"0O", "0"},
        {0x4000, "O", u"O0", "[O0]"},
        {0x6000, "ocra_0", u"O0", "0"},
        {0, "O", u"O0", "[O0]"},
    };
    for (const SCase& c : cases) {
        model.textTypeFlags = c.textType;
        CContextVariant v = Reading({u"a", c.candidates, u"b"});
        v.Letters[1].Grapheme = GetGraphemeByName(c.grapheme);
        const Strings expected = c.expected ? Strings{"|a" + std::string(c.expected) + "b|"} : Strings{};
        EXPECT_EQ(Refine(std::move(v)), expected) << c.grapheme << " " << c.textType;
    }
}

TEST_F(ModelRefinement, BadBoundsAreInternalErrors) {
    CVariantList list = One(Reading(TrigrammTest::Cells(u"ab"), 0, 3));
    EXPECT_THROW(refinement.RefineVariants(list), Mrw::CInternalError);
    list = One(Reading(TrigrammTest::Cells(u"ab"), 2, 1));
    EXPECT_THROW(refinement.FilterBody(list), Mrw::CInternalError);
}

}  // namespace
