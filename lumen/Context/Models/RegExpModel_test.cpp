/*
 * Checks the expression model's preparation and its final filter, the latter against hand-written
 * results and against PCRE2 as an independent judge. The tests put readings straight into
 * m_variants through a derived model, so no word search is involved. The fixture owns the
 * analyzer, the language and the descriptions that the models refer to, and each test prepares its
 * model before filtering.
 */
#include "lumen/Context/Models/RegExpModel.h"

#include <gtest/gtest.h>

// pcre2.h demands this definition ahead of its inclusion; 16 fits the char16_t units of the
// expressions and words.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/RegExpCompanion_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

// Whether PCRE2 matches the whole word.
bool Pcre2Matches(const std::u16string& expression, const std::u16string& word)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Anchoring at both ends makes this a whole-word match: A1 must not be found inside A12. For
    // (A|AB)(1|B1) the matcher still tries the other alternatives until one reaches the end of the
    // word.
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(expression.data()), expression.size(),
                                           PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    // An expression PCRE2 rejects fails the test here, and the early return keeps the null code
    // away from the calls below.
    EXPECT_NE(code, nullptr);
    if (code == nullptr) return false;
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    const int rc =
        pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(word.data()), word.size(), 0, 0, data, nullptr);
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
    // PCRE2 returns a negative number both for no match and for an error, so either counts as a
    // refusal.
    return rc >= 0;
}

// Every spelling a reading's letters allow.
void Spellings(const CContextVariant& v, int from, std::u16string& prefix, std::vector<std::u16string>& out)
{
    // Goes over the whole reading, not just its core. The prefix is shared by all levels, so each
    // character pushed is popped again before the next one is tried.
    if (from == v.Length) {
        out.push_back(prefix);
        return;
    }
    for (const char16_t* c = v.Letters[from].Text; *c != 0; ++c) {
        prefix.push_back(*c);
        Spellings(v, from + 1, prefix, out);
        prefix.pop_back();
    }
}

// The letters AB and 01 give A0, A1, B0 and B1, in that order.
std::vector<std::u16string> Spellings(const CContextVariant& v)
{
    std::vector<std::u16string> out;
    std::u16string prefix;
    Spellings(v, 0, prefix, out);
    return out;
}

// Keeps each letter's alternatives together as one string, so a comparison also sees their order:
// AB and BA differ.
std::vector<std::u16string> Texts(const CContextVariant& v)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < v.Length; ++i) out.emplace_back(v.Letters[i].Text);
    return out;
}

// Gives the final filter its readings.
class CTestRegExpModel : public CRegExpModel {
public:
    static const SModelKindTag Tag;
    CTestRegExpModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                     const IRegExpDictionaryDescription* description)
        : CRegExpModel(analyzer, language, description)
    {
        AddKindTag(&Tag);
    }
    using CRegExpModel::m_variants;
};
const SModelKindTag CTestRegExpModel::Tag{&typeid(CTestRegExpModel)};

class RegExpModel : public ::testing::Test {
protected:
    // A model of the expression over a language of these letters and digits.
    std::unique_ptr<CTestRegExpModel> Make(const char16_t* expression)
    {
        Mrw::CPtr<testhost::CRegExpDictionary> d(new testhost::CRegExpDictionary);
        d->expression = Mrw::CUnicodeString(expression);
        // The model keeps only a plain pointer to its description, so the fixture holds the
        // dictionary for as long as the test runs.
        descriptions.push_back(d);
        return std::make_unique<CTestRegExpModel>(analyzer, modeltest::FirstLanguage(*text), d.Get());
    }

    const modeltest::SGlobalTable global;
    // Declared ahead of the analyzer, so the factories are registered before it is built and
    // removed after it is gone. Prepare and the filter look up their objects by these names.
    const modeltest::SRegExpCompanion companion;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase, u"ABCDabcd0123456789");
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(text.Get()), 0};
    std::vector<Mrw::CPtr<testhost::CRegExpDictionary>> descriptions;
};

TEST_F(RegExpModel, PrepareKeepsWhatTheExpressionReads)
{
    auto model = Make(u"[AB][0-9]+x?");
    ASSERT_TRUE(model->CheckAndPrepare());
    EXPECT_EQ(model->Kind(), LineFrag::EModelKind::RegExp);
    EXPECT_TRUE(model->HasKindTag(RegExpModelTag()));
    ASSERT_NE(model->Machine(), nullptr);
    const Mrw::CUnicodeSet& body = model->GetSet(PartBody, ScriptNormal);
    for (char16_t c : std::u16string(u"AB09")) EXPECT_TRUE(body.Has(c)) << int(c);
    // Not in the expression, or not of the language ("x").
    for (char16_t c : std::u16string(u"Cax")) EXPECT_FALSE(body.Has(c)) << int(c);
    // Prepare adds the unknown character to the body before compiling; it must be gone again
    // because this expression does not read it.
    EXPECT_FALSE(body.Has(UnknownCharacter()));
    EXPECT_FALSE(model->IsCaseSensitive());
    EXPECT_TRUE(model->IsDigitModel());
    EXPECT_TRUE(model->NeedsDictionaryCheck(Reading({u"A"})));
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(model->GetModelWeight(n), NumberWeight(n));

    // An expression sharing no character with the language leaves the model unusable.
    EXPECT_FALSE(Make(u"[xyz]+")->CheckAndPrepare());
    // The description is checked in the constructor, so the error comes without any call of
    // Prepare.
    EXPECT_THROW(CRegExpModel(analyzer, modeltest::FirstLanguage(*text), nullptr), Mrw::CInternalError);
    // A host expression that does not compile is the host's error, named as the compiler names it.
    try {
        // The group is never closed. The failure below is reached only if no exception was thrown.
        Make(u"A(1")->CheckAndPrepare();
        ADD_FAILURE() << "compiled";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_REGEXP_SYNTAX"));
    }
}

TEST_F(RegExpModel, LettersSplitByTheStatesTheyReach)
{
    // Each case gives one reading as its letters' alternatives and the set of readings that must
    // be left, empty where the word is refused.
    struct Case {
        const char* name;
        const char16_t* expression;
        std::vector<std::u16string> letters;
        std::set<std::vector<std::u16string>> readings;
    } cases[] = {
        {"two states: two readings", u"A0|B1", {u"AB", u"01"}, {{u"A", u"0"}, {u"B", u"1"}}},
        {"one state: one letter", u"[AB][01]", {u"AB", u"01"}, {{u"AB", u"01"}}},
        {"a character that cannot step goes", u"[AB]1", {u"ACB", u"21"}, {{u"AB", u"1"}}},
        {"no character steps", u"A1", {u"BC", u"1"}, {}},
        {"an unfinished word goes", u"A12", {u"A", u"1"}, {}},
        {"too long a word goes", u"A1", {u"A", u"1", u"2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = Make(c.expression);
        ASSERT_TRUE(model->CheckAndPrepare());
        model->m_variants.push_back(Reading(c.letters));
        model->FilterFinalVariants();
        std::set<std::vector<std::u16string>> got;
        for (const CContextVariant& v : model->m_variants) got.insert(Texts(v));
        EXPECT_EQ(got, c.readings);
        // The set above ignores order but would also merge equal readings, so the count is
        // compared as well.
        EXPECT_EQ(model->m_variants.size(), c.readings.size());
    }
}

TEST_F(RegExpModel, OnlyTheFirstSixtyFourAcceptedReadingsStay)
{
    auto model = Make(u"[AB]+");
    ASSERT_TRUE(model->CheckAndPrepare());
    // Both letters have one character, so nothing splits and each reading counts once: 70 go in
    // and 64 come out.
    for (int i = 0; i < CRegExpModel::MaxAccepted + 6; ++i) model->m_variants.push_back(Reading({u"A", u"B"}));
    model->FilterFinalVariants();
    EXPECT_EQ(int(model->m_variants.size()), CRegExpModel::MaxAccepted);

}

// Each reading the filter keeps spells only words PCRE2 matches whole, and every such word of
// the readings given is spelled by exactly one reading kept.
TEST_F(RegExpModel, KeptReadingsAreTheWordsPcre2Matches)
{
    // Several of these can read a word along more than one path: (A|AB)(1|B1) reads AB1 as A then
    // B1 and as AB then 1.
    const char16_t* expressions[] = {u"[A-C]{2}[0-9]+|A1B", u"(ab|a)c?[0-9]", u"A[0-9]*B?", u"(A|AB)(1|B1)",
                                     u"[abc]d+|ab[0-9]{1,2}"};
    const std::u16string alphabet = u"ABCabcd0189";
    // A fixed seed gives the same readings on each run, so a failure can be repeated.
    std::mt19937 rng(74);
    for (const char16_t* expression : expressions) {
        SCOPED_TRACE(Mrw::CUnicodeString(expression).ToUtf8());
        auto model = Make(expression);
        ASSERT_TRUE(model->CheckAndPrepare());
        std::set<std::u16string> expected;
        for (int r = 0; r < 20; ++r) {
            // One to four letters of one to three different characters each, so a reading has at
            // most 3*3*3*3 = 81 spellings to put to PCRE2. The set keeps the characters distinct
            // and sorted.
            std::vector<std::u16string> letters(1 + rng() % 4);
            for (std::u16string& l : letters) {
                std::set<char16_t> chosen;
                const int n = 1 + int(rng() % 3);
                while (int(chosen.size()) < n) chosen.insert(alphabet[rng() % alphabet.size()]);
                l.assign(chosen.begin(), chosen.end());
            }
            const CContextVariant v = Reading(letters);
            // The expected words must be gathered before filtering, which narrows the letters. The
            // comparison at the end also needs the filter to stay below its limits, since a
            // reading dropped for a limit would take its words with it.
            for (const std::u16string& w : Spellings(v))
                if (Pcre2Matches(expression, w)) expected.insert(w);
            model->m_variants.push_back(v);
        }
        model->FilterFinalVariants();
        std::multiset<std::u16string> spelled;
        for (const CContextVariant& v : model->m_variants)
            for (const std::u16string& w : Spellings(v)) {
                // This direction shows that nothing wrong is kept; the set comparison below shows
                // that nothing right is lost.
                EXPECT_TRUE(Pcre2Matches(expression, w)) << Mrw::CUnicodeString(w).ToUtf8();
                spelled.insert(w);
            }
        // A word two readings both spelled comes twice; each of the readings given is kept once.
        EXPECT_EQ(std::set<std::u16string>(spelled.begin(), spelled.end()), expected);
    }
}

}  // namespace
