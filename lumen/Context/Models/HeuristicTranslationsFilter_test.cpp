/*
 * Runs a table of readings through the filter and compares what each letter still offers. The
 * fixture hangs the letters on the fragments of one rendered line and writes the script into their
 * recognition records, while three models supply the language and the kind tag that the filter
 * looks at. The cases share the fragments, so each reading is built just before it is filtered.
 */
#include "lumen/Context/Models/HeuristicTranslationsFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/LineArcs_test.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/LangInfo/LangInfo.h"

namespace {

using LineFrag::CContextVariant;
using namespace Models;

std::vector<std::u16string> Alternatives(const CContextVariant& v)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < v.Length; ++i) out.emplace_back(v.Letters[i].Text);
    return out;
}

// Readings on the fragments of a rendered line, so that a letter's script is a real record.
class TranslationsFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On takes one fragment per letter; the longest case has four.
        ASSERT_GE(arcs.size(), 6u);
    }
    CContextVariant On(const std::vector<std::u16string>& letters, const CModel& model, int script = ScriptNormal)
    {
        CContextVariant v = modeltest::Word(letters);
        for (int i = 0; i < v.Length; ++i) {
            CImageRecognizer* arc = arcs.at(size_t(i));
            CRecVariant& record = arc->GetResult()[0];
            // The script goes into the bits from 14 up and the low 14 bits are kept. Every call
            // writes it, or the superscript case would carry over to the cases after it, which use
            // the same records.
            record.flags = (record.flags & 0x3FFFu) | uint32_t(script << 14);
            v.Letters[i].Arc = arc;
            // Selects record 0, the one that has just been given the script.
            v.Letters[i].VariantIndex = 0;
        }
        // Only the address is kept, so the model has to outlive the reading.
        v.Model = &model;
        return v;
    }

    modeltest::SLineArcs line{"abcdefg"};
    std::vector<CImageRecognizer*>& arcs = line.arcs;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    modeltest::CFlaggedAnalyzer analyzer{text, 0};
};

TEST_F(TranslationsFilter, NarrowsEveryRunToOneKind)
{
    Mrw::CPtr<testhost::CTextLanguage> user(new testhost::CTextLanguage);
    user->Add(LangInfo::GetLanguageId("User"), LF_LetterCase, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcl")));
    modeltest::CFixedModel word(analyzer, modeltest::FirstLanguage(*text), u"abcdefghijklmnopqrstuvwxyz");
    // Its language id is what stops the filter: "l1" stays whole although a lower-case run would
    // cover it.
    modeltest::CFixedModel userWord(analyzer, modeltest::FirstLanguage(*user), u"abcl");
    modeltest::CFixedModel unmodelled(analyzer, modeltest::FirstLanguage(*text), u"abc", false);
    // Without the tag the full stop would pass and the digit run would cover all three letters,
    // giving "1" for the last one. With it the run ends at the stop, and "l1" on its own goes to
    // lower case.
    unmodelled.AddKindTag(UnmodelWordModelTag());
    const std::u16string unknown(1, UnknownCharacter());

    struct Case {
        const char* name;
        const CModel* model;
        std::vector<std::u16string> letters;
        std::vector<std::u16string> expected;
        int script = ScriptNormal;
    };
    const std::vector<Case> cases = {
        {"the user language is left alone", &userWord, {u"a", u"l1", u"b"}, {u"a", u"l1", u"b"}},
        {"l and 1 in a lower-case run", &word, {u"a", u"l1", u"b"}, {u"a", u"l", u"b"}},
        {"l and 1 in a superscript run", &word, {u"1", u"l1", u"2"}, {u"1", u"1", u"2"}, ScriptSuperscript},
        {"unknown letters pass", &word, {u"a", unknown + u"1", u"l1"}, {u"a", unknown + u"1", u"l"}},
        {"a full stop passes", &word, {u"1", u".,", u"l1"}, {u"1", u".,", u"1"}},
        {"a full stop ends a run of an unmodelled word", &unmodelled, {u"1", u".,", u"l1"}, {u"1", u".,", u"l"}},
        {"a first capital, then lower case", &word, {u"T", u"hH", u"eE", u"n"}, {u"T", u"h", u"e", u"n"}},
        {"every letter upper case", &word, {u"T", u"hH", u"Ee", u"N"}, {u"T", u"H", u"E", u"N"}},
        {"a letter of no kind passes", &word, {u"a", u"-", u"l1"}, {u"a", u"-", u"l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContextVariant v = On(c.letters, *c.model, c.script);
        FilterHeuristicTranslations(v);
        // Whole strings are compared, so letters that must pass untouched, such as ".,", are
        // checked too.
        EXPECT_EQ(Alternatives(v), c.expected);
    }
}

}  // namespace
