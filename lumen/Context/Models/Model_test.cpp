#include "lumen/Context/Models/Model.h"

#include <gtest/gtest.h>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "modules/RegExp/RegExpEngine.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::CFixedModel;
using modeltest::OneLanguage;
using modeltest::Reading;
using namespace Models;

class ModelBase : public ::testing::Test {
protected:
    Mrw::CPtr<testhost::CTextLanguage> text = OneLanguage(LF_LetterCase);
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    void Make(uint32_t flags = 0)
    {
        analyzer = std::make_unique<modeltest::CFlaggedAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), flags);
    }
    const IRecognitionLanguage* Language() const { return modeltest::FirstLanguage(*text); }
};

// A rendered line read by the oracle as one fragment, whose space marks and gap widths the
// fragment set on its vertices; its path read as one reading whose letters sit on those arcs.
struct SReadWord {
    explicit SReadWord(const std::string& text) : read(text), piece(read.Piece())
    {
        fragment = LineFrag::CreateFragment(*read.line.line, &context, piece, 0, nullptr);
        fragment->Recognize();
        std::vector<LineFrag::SPathItem> path;
        for (CImageRecognizer* arc : fragment->GetPath()) {
            EXPECT_FALSE(arc->GetResult().IsEmpty());
            if (!arc->GetResult().IsEmpty()) path.push_back({arc, 0, arc->GetResult()[0].grapheme});
        }
        std::unique_ptr<CContextVariant> v(
            CContextVariant::Create(path.data(), int(path.size()), 0, GetGlobalTranslationTable()));
        EXPECT_NE(v, nullptr);
        if (v != nullptr) reading = *v;
    }
    // The vertex after letter i.
    CImageSplitter& After(int i) const { return *reading.Letters[i].Arc->GetTarget(); }
    static bool IsSpace(const CImageSplitter& s)
    {
        return (s.GetFlags() & (CImageSplitter::SF_SpaceCandidate | CImageSplitter::SF_SureSpace)) != 0;
    }

    wordtest::CReadLine read;
    CQueuedPiece piece;
    CLeftContext context;
    Mrw::CPtr<CLineFragment> fragment;
    CContextVariant reading;
};

// Words whose reference height is given.
class CHeightContext : public LineFrag::CWordContextStandIn {
public:
    explicit CHeightContext(int height) : m_height(height) {}
    LineFrag::SHeightStatistics HeightStatistics(const CLeftContext&) const override
    {
        LineFrag::SHeightStatistics s;
        s.referenceHeight = m_height;
        return s;
    }

private:
    int m_height;
};

TEST_F(ModelBase, WeightTablesAndTheEstimate)
{
    struct Row {
        int length, word, number, digitWord, dictionary;
    };
    const Row rows[] = {{0, 0, 0, 0, 0},    {1, 0, 2, 0, 3},     {2, 0, 5, 0, 6},    {3, 3, 7, 0, 13},
                        {4, 6, 9, 0, 18},   {5, 11, 13, 6, 25},  {6, 14, 16, 9, 35}, {7, 17, 19, 12, 45},
                        {8, 17, 19, 15, 55}, {9, 17, 19, 17, 65}, {12, 17, 19, 17, 95}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        EXPECT_EQ(WordWeight(r.length), r.word);
        EXPECT_EQ(NumberWeight(r.length), r.number);
        EXPECT_EQ(DigitWordWeight(r.length), r.digitWord);
        EXPECT_EQ(DictionaryWeight(r.length), r.dictionary);
    }
    // m + (d - m) * p / 100, the product rounded half away from zero.
    struct Estimate {
        int m, d, p, expected;
    };
    const Estimate estimates[] = {
        {0, 13, 100, 13}, {3, 13, 0, 3},  {3, 13, 50, 8},   // 5.0
        {0, 3, 50, 2},                                     // 1.5 rounds up
        {0, 1, 49, 0},                                     // 0.49 rounds down
        {3, 0, 50, 1},                                     // -1.5 rounds to -2
        {-1, 0, 50, 0},                                    // 0.5 rounds to 1
        {17, 13, 100, 13}, {17, 13, 25, 16},                // -1.0
        {6, 5, 50, 5},                                     // -0.5 rounds to -1
    };
    for (const Estimate& e : estimates) {
        SCOPED_TRACE(std::to_string(e.m) + " " + std::to_string(e.d) + " " + std::to_string(e.p));
        EXPECT_EQ(EstimateWeight(e.m, e.d, e.p), e.expected);
    }
}

TEST_F(ModelBase, PrepareDropsModelsThatCanReadNoWord)
{
    Make();
    const std::u16string specials = {UnknownCharacter(), CarryCharacter(), NewLineCharacter(), u' '};
    struct Case {
        std::u16string body;
        bool usable;
    };
    const Case cases[] = {{u"", false}, {specials, false}, {std::u16string(1, UnknownCharacter()), false},
                          {u"ab", true}, {specials + u"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Mrw::CUnicodeString(c.body.c_str()).ToUtf8());
        CFixedModel model(*analyzer, Language(), c.body.c_str());
        EXPECT_EQ(model.CheckAndPrepare(), c.usable);
    }
}

TEST_F(ModelBase, DictionaryOnlyLanguagesNeedADictionaryUnlessTheModelReadsExpressions)
{
    text = OneLanguage(LF_DictionaryOnly);
    Make();
    CFixedModel words(*analyzer, Language(), u"ab");
    EXPECT_FALSE(words.CheckAndPrepare());
    EXPECT_TRUE(words.IsDictionaryOnly());
    // An expression model of the same language is not dropped for that reason.
    CFixedModel expression(*analyzer, Language(), u"ab", false);
    expression.AddKindTag(RegExpModelTag());
    EXPECT_TRUE(expression.Prepare());
    EXPECT_FALSE(expression.IsDictionaryOnly());
}

TEST_F(ModelBase, PrepareCompletesTheSets)
{
    text->sets[1] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"-x"));  // removed from every model
    text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"("));
    text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u")"));
    Make();
    const std::u16string body = std::u16string(u"abx-") + CarryCharacter() + UnknownCharacter();
    CFixedModel model(*analyzer, Language(), body.c_str());
    model.m_neutral.Add(u'\'');
    model.m_separators.Add(u'/');
    model.m_separators.Add(u'x');
    ASSERT_TRUE(model.CheckAndPrepare());
    const Mrw::CUnicodeSet& b = model.GetSet(PartBody, ScriptNormal);
    EXPECT_TRUE(b.Has(u'a') && b.Has(u'\'') && b.Has(u'/'));
    EXPECT_FALSE(b.Has(u'x') || b.Has(u'-'));
    // The removal set holds "-": no line-end hyphen for any model.
    EXPECT_FALSE(b.Has(CarryCharacter()));
    EXPECT_FALSE(b.Has(NewLineCharacter()));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptNormal).Has(NewLineCharacter()));
    // Punctuation of the text language, "/" beside the brackets of a language with case, and
    // UNKNOWN in the non-empty punctuation sets.
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(u'('));
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(u'/'));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptNormal).Has(u'/'));
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptNormal).Has(UnknownCharacter()));
    // Footnote marks in superscript.
    EXPECT_TRUE(model.GetSet(PartLeading, ScriptSuperscript).Has(u'*'));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptSuperscript).Has(u'7'));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptSuperscript).Has(u','));
    EXPECT_THROW(model.CollectPunctuationSets(), Mrw::CInternalError);
    EXPECT_THROW(model.GetSet(3, 0), Mrw::CInternalError);
}

TEST_F(ModelBase, KindTagsAreCheckedBeforePreparing)
{
    Make();
    CFixedModel untagged(*analyzer, Language(), u"ab", false);
    EXPECT_THROW(untagged.CheckAndPrepare(), Mrw::CInternalError);
    CFixedModel model(*analyzer, Language(), u"ab");
    EXPECT_THROW(model.AddKindTag(&CFixedModel::Tag), Mrw::CInternalError);
    static const SModelKindTag other{&typeid(int)};
    model.AddKindTag(&other);  // the last tag must name the model's own class
    EXPECT_THROW(model.CheckAndPrepare(), Mrw::CInternalError);
    EXPECT_THROW(model.AddKindTag(&modeltest::CFixedModel::Tag), Mrw::CInternalError);
}

TEST_F(ModelBase, LanguageAndSecondKindMustAgree)
{
    text = OneLanguage(LF_SecondKind);
    Make();
    struct Probe : CModel {
        Probe(Context::CContextAnalyzer& a, const IRecognitionLanguage* l, int mode)
            : CModel(LineFrag::EModelKind::Word, a, l, mode, nullptr) {}
        int GetModelWeight(int) const override { return 0; }
    };
    EXPECT_TRUE(Probe(*analyzer, Language(), 2).IsSecondKind());
    EXPECT_TRUE(Probe(*analyzer, Language(), 1).IsSecondKind());
    EXPECT_THROW(Probe(*analyzer, Language(), 0), Mrw::CInternalError);
    EXPECT_FALSE(Probe(*analyzer, nullptr, 0).IsSecondKind());
    const Probe first(*analyzer, nullptr, 0);
    const Probe second(*analyzer, nullptr, 0);
    EXPECT_LT(first.SequenceNumber(), second.SequenceNumber());
}

TEST_F(ModelBase, AcceptanceWalksLeadingBodyAndTrailingParts)
{
    text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"("));
    text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u").,"));
    Make();
    CFixedModel model(*analyzer, Language(), u"abc");
    ASSERT_TRUE(model.CheckAndPrepare());
    const std::u16string nl(1, NewLineCharacter());
    struct Case {
        std::vector<std::u16string> letters;
        bool accepted;
    };
    const Case cases[] = {
        {{u"(", u"a", u"b", u")", u"."}, true},
        {{u"a", u"(", u"b"}, false},       // leading punctuation after the body
        {{u"a", u"b", nl}, true},          // a line end is a trailing character
        {{u"a", nl, u"b"}, false},         // but not inside the body
        {{u"a", u"xb", u"c"}, true},       // one candidate of the part is enough
        {{u"a", u"", u"c"}, false},        // an empty letter ends the walk
        {{u"q"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.letters.size()));
        EXPECT_EQ(model.CanAccept(Reading(c.letters)), c.accepted);
    }
    model.m_separatorRequired = true;
    model.m_separators.Add(u'b');
    EXPECT_TRUE(model.CanAccept(Reading({u"a", u"b"})));
    EXPECT_FALSE(model.CanAccept(Reading({u"a", u"c"})));
}

// A dictionary of the one word "ab", enough to give a machine.
class CWordsDictionary final : public CDictionaryRequestProcessor {
public:
    void CheckRequest(const CDictionaryRequest*, bool, CDictionaryResults&) override {}
    Mrw::CPtr<IMachine> CreateMachine() override { return RegExp::CRegExpCompiler().Compile(u"ab", nullptr, 0); }
};

TEST_F(ModelBase, ModelsWithADictionaryTakeTheAnalyzersPunctuationWhereTheLanguagesNameNone)
{
    const modeltest::SGlobalTable global;
    Make();
    analyzer->Initialize();  // fills the analyzer's punctuation strings
    const Mrw::CUnicodeSet closing = analyzer->TrailingPunctuation().GetCharacters();
    ASSERT_TRUE(closing.Has(u',') && closing.Has(u'.'));
    const auto accepts = [](CFixedModel& model, std::vector<std::u16string> letters) {
        return model.CanAccept(Reading(letters));
    };
    CFixedModel plain(*analyzer, Language(), u"ab");
    ASSERT_TRUE(plain.CheckAndPrepare());
    EXPECT_FALSE(accepts(plain, {u"a", u"b", u","}));
    // A dictionary without words gives no machine: its model keeps the languages' sets.
    CFixedModel empty(*analyzer, Language(), u"ab");
    empty.GiveDictionary();
    ASSERT_TRUE(empty.CheckAndPrepare());
    EXPECT_FALSE(accepts(empty, {u"a", u"b", u","}));
    CFixedModel words(*analyzer, Language(), u"ab");
    words.GiveDictionary(std::make_unique<CWordsDictionary>());
    ASSERT_TRUE(words.CheckAndPrepare());
    EXPECT_TRUE(accepts(words, {u"a", u"b", u","}));
    EXPECT_TRUE(accepts(words, {u"a", u"b", u".", u"."}));
    EXPECT_TRUE(words.GetSet(PartTrailing, ScriptNormal).Contains(closing));
    EXPECT_TRUE(words.GetSet(PartLeading, ScriptNormal).Contains(analyzer->LeadingPunctuation().GetCharacters()));
    EXPECT_FALSE(accepts(words, {u"a", u",", u"b"}));
    // Closing punctuation the text names is all the parts take.
    text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u")"));
    Make();
    analyzer->Initialize();
    CFixedModel named(*analyzer, Language(), u"ab");
    named.GiveDictionary(std::make_unique<CWordsDictionary>());
    ASSERT_TRUE(named.CheckAndPrepare());
    EXPECT_TRUE(accepts(named, {u"a", u"b", u")"}));
    EXPECT_FALSE(accepts(named, {u"a", u"b", u","}));
    analyzer.reset();  // before the translation table it was made with
}

TEST_F(ModelBase, AddedReadingsTakeTheModelAndItsDictionaryMarks)
{
    // The final checks read the analyzer's translations.
    const modeltest::SGlobalTable global;
    modeltest::CFlaggedAnalyzer initialized(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    initialized.Initialize();
    CFixedModel model(initialized, Language(), u"abc");
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_EQ(model.GetDictionaryPercent(3, false), 0);  // no dictionary yet
    LineFrag::CContextVariant v = modeltest::Word({u"a", u"b"});
    EXPECT_EQ(model.AddVariant(std::move(v)), 1);
    ASSERT_EQ(model.Variants().size(), 1u);
    const LineFrag::CContextVariant& held = model.Variants().front();
    EXPECT_EQ(held.Model, &model);
    EXPECT_TRUE(held.Has(VF_DictionaryNotApplicable));
    EXPECT_FALSE(held.Has(VF_MustBeInDictionary));
    EXPECT_EQ(held.Letters[1].Language, modeltest::English());
    CVariantList out;
    model.FlushVariants(out);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(model.Variants().empty());
    EXPECT_EQ(out.front().Model, &model);
    const IRecognitionLanguage* languages[] = {Language(), Language(), Language()};
    EXPECT_THROW(model.AttachDictionary(3, languages, 0), Mrw::CInternalError);
    // A language without dictionaries gives the model none.
    const Mrw::CPtr<testhost::CRecognitionLanguage> bare(new testhost::CRecognitionLanguage);
    const IRecognitionLanguage* none[] = {bare.Get()};
    model.AttachDictionary(1, none, 0);
    EXPECT_FALSE(model.HasDictionary());
}

}  // namespace

namespace {

// Line-end hyphens inside a body need a dictionary and a hyphen the text may hold; a line end
// on the last letter is always a trailing character.
TEST_F(ModelBase, LineEndsInsideABodyNeedADictionaryAndAHyphen)
{
    const char16_t carry = CarryCharacter(), nl = NewLineCharacter();
    struct Case {
        const char16_t* removed;
        std::u16string body;
        bool dictionary;
        bool carryKept, newLineInBody;
    };
    const Case cases[] = {
        {u"", std::u16string(u"ab") + carry, true, true, true},
        {u"-", std::u16string(u"ab") + carry, true, false, false},  // the text holds no hyphen
        {u"", std::u16string(u"ab") + carry, false, false, false},  // no dictionary to join by
        {u"", u"ab-", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Mrw::CUnicodeString(c.body.c_str()).ToUtf8() + " removed " +
                     Mrw::CUnicodeString(c.removed).ToUtf8() + (c.dictionary ? " dictionary" : ""));
        text = OneLanguage(LF_LetterCase);
        text->sets[1] = Mrw::CUnicodeSet(Mrw::CUnicodeString(c.removed));
        Make();
        CFixedModel model(*analyzer, Language(), c.body.c_str());
        if (c.dictionary) model.GiveDictionary();
        ASSERT_TRUE(model.CheckAndPrepare());
        const Mrw::CUnicodeSet& body = model.GetSet(PartBody, ScriptNormal);
        EXPECT_EQ(body.Has(carry), c.carryKept);
        EXPECT_EQ(body.Has(nl), c.newLineInBody);
        const std::u16string line(1, nl);
        EXPECT_TRUE(model.CanAccept(Reading({u"a", u"b", line})));
        EXPECT_EQ(model.CanAccept(Reading({u"a", line, u"b"})), c.newLineInBody);
    }
}

TEST_F(ModelBase, DictionaryOnlyModelsTakeOnlyReadingsTheDictionaryMayCheck)
{
    text = OneLanguage(LF_DictionaryOnly);
    Make();
    CFixedModel model(*analyzer, Language(), u"ab");
    model.GiveDictionary();
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsDictionaryOnly());
    EXPECT_EQ(model.GetDictionaryPercent(2, false), 100);
    EXPECT_EQ(model.GetDictionaryPercent(2, true), 0);
    CContextVariant excluded = Reading({u"a", u"b"});
    excluded.Flags |= VF_DictionaryNotApplicable;
    EXPECT_FALSE(model.CanAccept(excluded));
    ASSERT_TRUE(model.CanAccept(Reading({u"a", u"b"})));
    EXPECT_EQ(model.AddVariant(Reading({u"a", u"b"})), 1);
    const CContextVariant& held = model.Variants().front();
    EXPECT_TRUE(held.Has(VF_MustBeInDictionary));
    EXPECT_FALSE(held.Has(VF_DictionaryNotApplicable));
}

// Each read line has a session of its own, so one is read at a time.
TEST_F(ModelBase, ApostrophesBesideSpacesOnARenderedLine)
{
    Make();
    CFixedModel model(*analyzer, Language(), u"abcd'");
    ASSERT_TRUE(model.CheckAndPrepare());
    {
        SReadWord spaced("ab 'cd");
        const CContextVariant& v = spaced.reading;
        ASSERT_EQ(v.Length, 5);
        ASSERT_EQ(std::u16string(v.Letters[2].Text), u"'");
        ASSERT_TRUE(SReadWord::IsSpace(spaced.After(1)));
        ASSERT_FALSE(SReadWord::IsSpace(spaced.After(2)));
        EXPECT_TRUE(model.HasApostropheNextToSpace(0, v, 5));
        EXPECT_TRUE(model.HasApostropheNextToSpace(2, v, 3));
        EXPECT_FALSE(model.HasApostropheNextToSpace(0, v, 2));  // only letters of the range count
        EXPECT_FALSE(model.HasApostropheNextToSpace(3, v, 5));
    }
    {
        SReadWord joined("ab'cd");
        ASSERT_EQ(joined.reading.Length, 5);
        EXPECT_FALSE(model.HasApostropheNextToSpace(0, joined.reading, 5));
    }
    // The first letter looks only right, the last only left, whatever the line's ends are.
    {
        SReadWord first("'ab");
        ASSERT_EQ(first.reading.Length, 3);
        CImageSplitter& start = *first.reading.Letters[0].Arc->GetSource();
        start.SetFlags(uint8_t(start.GetFlags() | CImageSplitter::SF_SureSpace));
        EXPECT_FALSE(model.HasApostropheNextToSpace(0, first.reading, 3));
        first.After(0).SetFlags(uint8_t(first.After(0).GetFlags() | CImageSplitter::SF_SpaceCandidate));
        EXPECT_TRUE(model.HasApostropheNextToSpace(0, first.reading, 3));
    }
    {
        SReadWord last("ab'");
        ASSERT_EQ(last.reading.Length, 3);
        last.After(2).SetFlags(uint8_t(last.After(2).GetFlags() | CImageSplitter::SF_SureSpace));
        EXPECT_FALSE(model.HasApostropheNextToSpace(0, last.reading, 3));
    }
}

TEST_F(ModelBase, FinalFilterLooksAtEveryPartAndSparesDictionaryBodies)
{
    struct Case {
        const char* text;
        int coreBegin, coreEnd;
        bool spelled;
        bool doubtful;
    };
    const Case cases[] = {
        {"ab 'cd", 0, 5, false, true},  // in the body
        {"ab 'cd", 0, 5, true, false},  // a dictionary word's body is spared
        {"ab 'cd", 3, 5, true, true},   // in the leading part
        {"ab 'cd", 0, 2, true, true},   // in the trailing part
        {"ab'cd", 0, 5, false, false},  // no space beside it
    };
    for (uint32_t flags : {0u, 0x100u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.coreBegin) + ".." + std::to_string(c.coreEnd) +
                         (c.spelled ? " spelled" : "") + " option " + std::to_string(flags));
            Make(flags);
            CFixedModel model(*analyzer, Language(), u"abcd'");
            ASSERT_TRUE(model.CheckAndPrepare());
            SReadWord w(c.text);
            ASSERT_EQ(w.reading.Length, 5);
            CContextVariant v(w.reading);
            v.CoreBegin = int16_t(c.coreBegin);
            v.CoreEnd = int16_t(c.coreEnd);
            if (c.spelled) v.Flags |= CContextVariant::CV_Spelled;
            model.m_variants.push_back(std::move(v));
            model.FilterFinalVariants();
            // The option that switches doubtful marks off leaves every reading as it was.
            EXPECT_EQ(model.Variants().front().Has(CContextVariant::CV_Doubtful), flags == 0 && c.doubtful);
            model.m_variants.clear();
        }
}

TEST_F(ModelBase, DotsBesideSpacesOrNarrowGapsInsideTheBody)
{
    // A dot's gap narrower than a tenth of the word's height, rounded up, counts as a space;
    // byGap cases take ten times the gap left of the dot, plus height, as the word's height.
    struct Case {
        const char* text;
        int coreBegin, coreEnd;
        bool byGap;
        int height;
        uint32_t flags;
        bool doubtful;
    };
    const Case cases[] = {
        {"ab. cd", 0, 5, false, 0, 0, true},       // a space to the right
        {"ab. cd", 2, 5, false, 0, 0, true},       // the first body letter looks right
        {"ab. cd", 0, 3, false, 0, 0, false},      // the last body letter looks only left
        {"ab. cd", 0, 5, false, 0, 0x100, false},  // doubtful marks switched off
        {"ab.cd", 0, 3, false, 0, 0, false},       // threshold 0: no gap is narrower
        {"ab.cd", 0, 3, true, 0, 0, false},        // threshold = the gap: not narrower
        {"ab.cd", 0, 3, true, 1, 0, true},         // rounded up: the gap is narrower
        {"ab.cd", 2, 3, true, 100, 0, false},      // a one-letter body has no side inside it
        {"ab.cd", 3, 5, true, 100, 0, false},      // a dot outside the body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.coreBegin) + ".." + std::to_string(c.coreEnd) +
                     " height " + std::to_string(c.height) + (c.byGap ? " over the gap" : ""));
        SReadWord w(c.text);
        ASSERT_EQ(w.reading.Length, 5);
        ASSERT_EQ(std::u16string(w.reading.Letters[2].Text), u".");
        ASSERT_FALSE(SReadWord::IsSpace(w.After(1)));
        if (c.text[3] == ' ') {
            ASSERT_TRUE(SReadWord::IsSpace(w.After(2)));
        }
        const int gap = w.After(1).GetGapWidth();
        ASSERT_GT(gap, 0);
        const int height = c.byGap ? 10 * gap + c.height : c.height;
        CHeightContext heights(height);
        const wordtest::CInstalledContext installed(heights);
        Make(c.flags);
        CFixedModel model(*analyzer, Language(), u"abcd.");
        ASSERT_TRUE(model.CheckAndPrepare());
        CLeftContext in, out;
        const CContextFragment word(&out, &in, nullptr, 0, 1);
        ASSERT_EQ(word.Height(), height);
        model.StartWord(word);
        CVariantList list;
        list.emplace_back(w.reading);
        list.back().CoreBegin = int16_t(c.coreBegin);
        list.back().CoreEnd = int16_t(c.coreEnd);
        model.MarkDotsNextToSpaces(list);
        EXPECT_EQ(list.back().Has(CContextVariant::CV_Doubtful), c.doubtful);
        model.FinishWord();
    }
}

}  // namespace
