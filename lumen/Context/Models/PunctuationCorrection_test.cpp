/*
 * Exercises the punctuation corrections on readings built by hand. A reading carries the model
 * whose kind and analyzer choose the rules, the corrections rewrite its letters in place, and Text
 * reads them back for comparison. The first test runs single corrections from a table, the second
 * the whole line step under two modes, the third the line-end marks and the internal errors. The
 * last two filter forbidden forms, first through the free functions and then through a language
 * processor. The pair rules also need image records, so the fixture keeps a rendered line whose
 * arcs supply boxes and weights.
 */
#include "lumen/Context/Models/PunctuationCorrection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/Context/Models/LanguageProcessor.h"
#include "lumen/Context/Models/LineArcs_test.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/RegExpCompanion_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;
using namespace Models;

// A model of a given kind over a language with letter case.
class CKindModel : public CModel {
public:
    CKindModel(EModelKind kind, Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
        : CModel(kind, analyzer, language, 2, nullptr)
    {
    }
    int GetModelWeight(int) const override { return 0; }
};

// Takes the first character of a letter and ignores its other choices: a letter offering "38"
// shows as "3". A choice that is still open therefore can't be seen in the returned text.
std::u16string Text(const CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) s += v.Letters[i].Text[0];
    return s;
}

// Turns a character name into a string of length one, so that it can be joined to a text or added
// to the choices of a letter.
std::u16string Ch(const char* name) { return std::u16string(1, UnicodeLangInfo::GetCharacter(name)); }

// One letter per character of text; body [begin, end).
CContextVariant Letters(const std::u16string& text, int begin, int end, const CModel& model)
{
    // One string for each UTF-16 unit gives letters with a single choice, as the leader and mark
    // corrections demand.
    std::vector<std::u16string> letters;
    for (char16_t c : text) letters.emplace_back(1, c);
    CContextVariant v = modeltest::Reading(letters);
    v.CoreBegin = int16_t(begin);
    // Body and tail end at the same place, so what follows in the text is trailing punctuation.
    // For "$1.234.567" with body [1, 10) the dollar sign is leading punctuation and nothing
    // trails.
    v.CoreEnd = v.TailEnd = int16_t(end);
    // The reading keeps the address of the model, so the model has to outlive it.
    v.Model = &model;
    return v;
}

// Readings whose letters lie on the fragments of a rendered line: their boxes and their weights
// are real records. The suite's engine tells which languages the abbreviation rule knows.
class PunctuationCorrection : public dictfixture::CDictionarySuite {
protected:
    void SetUp() override
    {
        // The pair cases put the next word on arc 5, which needs six arcs.
        ASSERT_GE(arcs.size(), 6u);
    }
    // Letter k of v on arc at[k] (none where at is shorter), reading with weight.
    void Place(CContextVariant& v, const std::vector<int>& at, int weight = 50)
    {
        // Stops at the shorter of the two: "words..." has eight letters and six places, so its
        // last two stops get no arc here.
        for (size_t k = 0; k < at.size() && int(k) < v.Length; ++k) {
            CImageRecognizer* arc = arcs.at(size_t(at[k]));
            // The weight is written into the arc's own first record, which VariantIndex 0 then
            // selects. Letters on the same arc share it, and it stays there until the next call
            // overwrites it.
            arc->GetResult()[0].weight = int16_t(weight);
            v.Letters[k].Arc = arc;
            v.Letters[k].VariantIndex = 0;
        }
    }

    modeltest::SLineArcs line{"abcdefg"};
    std::vector<CImageRecognizer*>& arcs = line.arcs;
    // Members are built in the order of declaration, so the text language has to stand before the
    // analyzer and the language pointer made from it.
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    modeltest::CFlaggedAnalyzer analyzer{text, 0};
    const IRecognitionLanguage* english = modeltest::FirstLanguage(*text);
};

TEST_F(PunctuationCorrection, CorrectsDollarAmountsLeadersAndMarksBetweenWords)
{
    Mrw::CPtr<testhost::CTextLanguage> mixed = modeltest::OneLanguage(LF_LetterCase);
    // The second language makes the text no longer purely English, which is what must keep
    // "$1.234.567" unchanged in the case "beside another language".
    mixed->Add(LangInfo::GetLanguageId("German"), LF_LetterCase, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefg")));
    modeltest::CFlaggedAnalyzer bilingual{mixed, 0};
    CKindModel number(EModelKind::Number, analyzer, english);
    CKindModel prefixed(EModelKind::PrefixPlusNumber, analyzer, english);
    CKindModel numberBeside(EModelKind::Number, bilingual, modeltest::FirstLanguage(*mixed));
    CKindModel word(EModelKind::Word, analyzer, english);
    CKindModel unmodelled(EModelKind::Unmodel, analyzer, english);
    const std::u16string bullet = Ch("blt"), newLine = Ch("NewLine"), dotless = Ch("_i:");

    enum { Pair, Leaders };
    struct Case {
        const char* name;
        int what;
        const CModel* model;
        std::u16string text;
        int begin, end;
        std::u16string expected;
        // The next word (pairs): its text, body end, model and whether a dictionary spells it.
        std::u16string next = u"";
        // With body end 1, "J." is a body of one letter followed by a stop, which is what makes it
        // an initial.
        int nextEnd = 0;
        const CModel* nextModel = nullptr;
        bool gap = false;       // the letters are placed on the line with a wide gap between
        int weight = 50;        // of the next word's first letter
    };
    // In "$1.234.567" the stops at 2 and 6 each have three digits after them and become commas;
    // the stop of "$1,234.56" has two and stays. Nine of the ten leader letters in "see.........,"
    // are stops, 90 percent, so the comma follows them. In the line-end case eight of nine are
    // stops, about 89 percent; with the line end counted it would be eight of ten, which is not
    // more than 80, and the run would stay as it was.
    const std::vector<Case> cases = {
        {"dollar amount", Pair, &number, u"$1.234.567", 1, 10, u"$1,234,567"},
        {"under a prefix", Pair, &prefixed, u"$1.234", 1, 6, u"$1,234"},
        {"decimal full stop kept", Pair, &number, u"$1,234.56", 1, 9, u"$1,234.56"},
        {"cents kept", Pair, &number, u"$12.34", 1, 6, u"$12.34"},
        {"no dollar sign", Pair, &number, u"1.234.567", 0, 9, u"1.234.567"},
        {"beside another language", Pair, &numberBeside, u"$1.234.567", 1, 10, u"$1.234.567"},
        {"a word is no amount", Pair, &word, u"$1.234.567", 1, 10, u"$1.234.567"},
        {"leader of dots and a comma", Leaders, &word, u"see.........,", 0, 3, u"see.........."},
        {"asterisks and a bullet", Leaders, &word, u"see****" + bullet + u"*****", 0, 3, u"see**********"},
        {"a run of 4", Leaders, &word, u"see..,.", 0, 3, u"see..,."},
        {"two letters no look-alikes", Leaders, &word, u"see........xx", 0, 3, u"see........xx"},
        {"judged without the line end", Leaders, &word, u"see....,...." + newLine, 0, 3,
         u"see........." + newLine},
        {"full stop before a lower-case word", Pair, &word, u"words.", 0, 5, u"words,", u"then", 4, &word},
        {"not before a dotless i", Pair, &word, u"words.", 0, 5, u"words.", dotless + u"s", 2, &word},
        {"not across a wide gap", Pair, &word, u"words.", 0, 5, u"words.", u"then", 4, &word, true},
        {"not before an unmodelled word", Pair, &word, u"words.", 0, 5, u"words.", u"then", 4, &unmodelled},
        {"not after a short segment", Pair, &word, u"ab-cd.", 0, 5, u"ab-cd.", u"then", 4, &word},
        {"never after three full stops", Pair, &word, u"words...", 0, 5, u"words...", u"then", 4, &word},
        {"comma before a capitalised word", Pair, &word, u"words,", 0, 5, u"words.", u"Then", 4, &word},
        {"not below weight 40", Pair, &word, u"words,", 0, 5, u"words,", u"Then", 4, &word, false, 39},
        {"not before an initial", Pair, &word, u"words,", 0, 5, u"words,", u"J.", 1, &word},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContextVariant v = Letters(c.text, c.begin, c.end, *c.model);
        v.Flags |= CContextVariant::CV_Spelled;
        if (c.what == Leaders) {
            // Leader cases need neither arcs nor a neighbour, as the rule looks at the letters of
            // one reading.
            CorrectFillerRuns(v);
        } else {
            SPairContext pair;
            // The two word fragments stay null; the pair is judged here from its readings and
            // their arcs.
            pair.variant = &v;
            // A gap is wide from three times this width. With 0 any distance between the arcs is
            // wide, with 1000 the limit is 3000, far more than the cases need.
            pair.referenceWidth = c.gap ? 0 : 1000;
            CContextVariant next;
            // Without a next model nextVariant stays null, which means the end of the line. The
            // dollar amounts are corrected there all the same.
            if (c.nextModel != nullptr) {
                next = Letters(c.next, 0, c.nextEnd, *c.nextModel);
                next.Flags |= CContextVariant::CV_Spelled;
                // The current word lies on arc 0 and the next on arc 5, so there is a real
                // distance between them for the gap test to measure.
                Place(v, {0, 0, 0, 0, 0, 0}, 50);
                // The first letter's weight decides whether its capital is believed: at 50
                // "words," before "Then" gets its full stop, at 39 it keeps the comma.
                Place(next, {5}, c.weight);
                pair.nextVariant = &next;
            }
            CorrectPair(pair);
        }
        EXPECT_EQ(Mrw::CUnicodeString(Text(v)).ToUtf8(), Mrw::CUnicodeString(c.expected).ToUtf8());
    }
}

TEST_F(PunctuationCorrection, LineStepRunsUnlessTheModeTurnsItOff)
{
    CKindModel word(EModelKind::Word, analyzer, english);
    CKindModel number(EModelKind::Number, analyzer, english);
    CLeftContext out, in;
    // The same three words run under both modes. The fragments are made anew in the loop because
    // the step changes their readings in place, and a second pass would otherwise start from
    // corrected text.
    for (uint32_t mode : {0u, 0x100u}) {
        SCOPED_TRACE(mode);
        CContextFragment first(&out, &in, nullptr, 0, 1), second(&out, &in, nullptr, 1, 2),
            third(&out, &in, nullptr, 2, 3);
        // A letter with a choice left: the amount is set right, the marks after it are not read.
        std::vector<CContextVariant> c;
        // The body is [1, 6), from "1" to "4". The stop at 2 has three digit letters after it and
        // becomes a comma although one of them still offers "3" and "8"; the last stop lies
        // outside the body.
        c.push_back(modeltest::Reading({u"$", u"1", u".", u"2", u"38", u"4", u"."}));
        c.back().CoreBegin = 1;
        c.back().CoreEnd = 6;
        c.back().Model = &number;
        third.ReplaceVariants(std::move(c));
        std::vector<CContextVariant> a, b;
        a.push_back(Letters(u"letters.", 0, 7, word));
        a.back().Flags |= CContextVariant::CV_Spelled;
        // The seven letters after the body hold six stops and one comma, about 86 percent, so the
        // comma becomes a stop. The lower-case "then" also turns the stop of "letters." before it
        // into a comma.
        b.push_back(Letters(u"then....,..", 0, 4, word));
        b.back().Flags |= CContextVariant::CV_Spelled;
        first.ReplaceVariants(std::move(a));
        second.ReplaceVariants(std::move(b));
        // The third word has no successor, so its amount is corrected as the last pair of the
        // line.
        CorrectLinePunctuation({&first, &second, &third}, mode);
        EXPECT_EQ(Text(*third.BestVariant()), mode == 0 ? u"$1,234." : u"$1.234.");
        EXPECT_EQ(Text(*first.BestVariant()), mode == 0 ? u"letters," : u"letters.");
        EXPECT_EQ(Text(*second.BestVariant()), mode == 0 ? u"then......." : u"then....,..");
    }
}

TEST_F(PunctuationCorrection, LineEndMarksAndBrokenInvariants)
{
    CKindModel word(EModelKind::Word, analyzer, english);
    CContextVariant stop = Letters(u"words.", 0, 5, word), comma = Letters(u"words,", 0, 5, word);
    stop.Flags |= CContextVariant::CV_Spelled;
    // The next reading is left null, so CorrectPair takes both words as the last of their line and
    // sets marks on them.
    SPairContext a{nullptr, &stop}, b{nullptr, &comma};
    CorrectPair(a);
    CorrectPair(b);
    EXPECT_TRUE(stop.Has(VF_LineEndFullStop));
    EXPECT_FALSE(stop.Has(VF_LineEndComma));
    // This reading was not flagged CV_Spelled, and the comma mark is set without it.
    EXPECT_TRUE(comma.Has(VF_LineEndComma));
    EXPECT_FALSE(comma.Has(VF_LineEndFullStop));

    CContextVariant open = modeltest::Word({u"w", u"o", u"r", u"d", u".,"});
    // The body ends before the letter that offers both a stop and a comma. A mark after the body
    // with a choice left can't be corrected and counts as an internal error, unlike the open digit
    // inside the amount above.
    open.CoreEnd = open.TailEnd = 4;
    open.Model = &word;
    SPairContext c{nullptr, &open};
    EXPECT_THROW(CorrectPair(c), Mrw::CInternalError);
    // The range [1, 6) has five letters, enough to be judged as a run. Its last letter still
    // offers two characters, and that raises the error even though the first of them is a stop.
    CContextVariant leader = modeltest::Word({u"a", u".", u".", u".", u".", u".,"});
    leader.CoreEnd = leader.TailEnd = 1;
    EXPECT_THROW(CorrectFillerRun(leader, 1, 6), Mrw::CInternalError);
}

// The prohibiting machine over "ab", and the filter that takes out what it accepts.
TEST_F(PunctuationCorrection, ProhibitedFormsLeaveTheListOrAreMarked)
{
    modeltest::SRegExpCompanion companion;
    Context::CPunctuationCorrectionHolder holder;
    holder.prohibitingMachine = RegExp::CRegExpCompiler().Compile(u"ab", nullptr, 0);
    const std::u16string carry = Ch("CARRY"), newLine = Ch("NewLine");
    struct Case {
        const char* name;
        std::vector<std::u16string> letters;
        bool accepted;
    };
    // The machine must end on the form exactly: "a" stops short of it and "axb" leaves it. A
    // letter that offers CARRY may be left out or read by its other character, so both carry cases
    // come down to "ab".
    const std::vector<Case> cases = {
        {"the form", {u"a", u"b"}, true},
        {"a carry left out", {u"a", carry, u"b"}, true},
        {"a carry read", {u"a", u"b" + carry}, true},
        {"a line end skipped", {u"a", newLine, u"b"}, true},
        {"another letter", {u"a", u"x", u"b"}, false},
        {"too short", {u"a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MachineAcceptsVariant(modeltest::Word(c.letters), *holder.prohibitingMachine), c.accepted);
    }
    CVariantList list, rejected;
    list.push_back(modeltest::Word({u"a", u"x"}));
    list.push_back(modeltest::Word({u"a", u"b"}));
    // The second letter can be read as "b", so the machine accepts the reading, but "x" is still
    // possible. It stays in the list and is marked.
    list.push_back(modeltest::Word({u"a", u"bx"}));
    list.push_back(modeltest::Word({u"a", u"b", u"c"}));
    FilterByProhibitingMachine(holder, list, rejected);
    ASSERT_EQ(list.size(), 3u);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(Text(rejected[0]), u"ab");
    // The readings that stay keep their order, so after "ab" has gone the reading with the open
    // letter stands at 1, between "ax" and "abc".
    EXPECT_TRUE(list[1].Has(VF_ProhibitedForm));
    EXPECT_FALSE(list[0].Has(VF_ProhibitedForm));
    EXPECT_FALSE(list[2].Has(VF_ProhibitedForm));

    // This holder has neither a machine nor dictionaries, so both calls must leave the two lists
    // as they are, and the second does so even with a null word.
    Context::CPunctuationCorrectionHolder none;
    FilterByProhibitingMachine(none, list, rejected);
    RunSpellerMachine(none, nullptr, list, rejected);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(rejected.size(), 1u);
}

// A processor with no models of its own: enough to filter a list.
class CBareProcessor : public CLanguageProcessor {
public:
    explicit CBareProcessor(Context::CContextAnalyzer& analyzer) : CLanguageProcessor(analyzer, SK_Ordinary, 0, nullptr) {}
    int GetKind() const override { return PK_Word; }
};

TEST_F(PunctuationCorrection, TheProcessorsLeaveProhibitedReadingsOut)
{
    modeltest::SRegExpCompanion companion;
    Mrw::CPtr<testhost::CTextLanguage> forbidding = modeltest::OneLanguage(LF_LetterCase);
    // The pointer passes into a CPtr in the language's list, which holds the dictionary from then
    // on.
    auto* expression = new testhost::CRegExpDictionary;
    expression->expression = u"ab";
    forbidding->prohibiting->items.push_back(Mrw::CPtr<IDictionaryDescription>(expression));
    Context::CContextAnalyzer forbids{Mrw::CPtr<ITextLanguage>(forbidding.Get()), 0};
    // The dictionary has to be in the language by now: after this call the analyzer offers a
    // holder with the machine compiled from it. The two assertions below stop the test before a
    // missing one is used.
    forbids.Initialize();
    ASSERT_NE(forbids.PunctuationCorrection(), nullptr);
    ASSERT_TRUE(forbids.PunctuationCorrection()->prohibitingMachine);
    CBareProcessor processor(forbids);
    CVariantList list;
    list.push_back(modeltest::Reading({u"a", u"b"}));
    list.push_back(modeltest::Reading({u"a", u"c"}));
    // The processor takes one list and hands back no rejected readings; "ab" is simply gone
    // afterwards.
    processor.CorrectPunctuation(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Text(list[0]), u"ac");
}

}  // namespace
