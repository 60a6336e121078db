/*
 * Checks which models an identifier processor holds in either mode, and where the analyzer places
 * such processors among the others. The first test builds processors directly. The second installs
 * a creator function, lets the analyzer set itself up over three languages and reads back the kind
 * and language of its processors. The creator function is shared state, so the test puts the
 * previous one back once the analyzer is initialised.
 */
#include "lumen/Context/Models/IdentifierProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/RegExpCompanion_test.h"
#include "lumen/Context/Models/UnmodelWord.h"
#include "lumen/Context/Models/WordModel.h"
#include "lumen/Context/Models/WordProcessor.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace Models;

// The module's creator: the word processors, then the kinds of the processors' own creator.
std::unique_ptr<Context::IContextProcessor> Creator(Context::EProcessorKind kind, Context::CContextAnalyzer& analyzer,
                                                    const IRecognitionLanguage* language,
                                                    const IDictionaryDescription* description)
{
    // A word request without a language falls through to the common creator.
    if (kind == Context::EProcessorKind::Word && language != nullptr)
        return std::make_unique<CWordProcessor>(analyzer, language);
    return CreateLanguageProcessor(kind, analyzer, language, description);
}

class IdentifierProcessor : public ::testing::Test {
protected:
    // Being a member, it is set up before each test body and lasts until the body has ended.
    const modeltest::SGlobalTable global;
};

TEST_F(IdentifierProcessor, ModelsByMode)
{
    // LF_SecondKind turns mode 0 into mode 1, and with that the ParWord model goes.
    struct Case {
        uint32_t flags;
        int mode;
        std::vector<LineFrag::EModelKind> models;
    } cases[] = {
        {LF_LetterCase, 0, {LineFrag::EModelKind::Unmodel, LineFrag::EModelKind::ParWord}},
        {LF_LetterCase | LF_SecondKind, 1, {LineFrag::EModelKind::Unmodel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(c.flags);
        Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
        CIdentifierProcessor processor(analyzer, modeltest::FirstLanguage(*text));
        EXPECT_EQ(processor.GetKind(), PK_Identifier);
        EXPECT_EQ(processor.SearchKind(), SK_Identifiers);
        EXPECT_EQ(processor.Mode(), c.mode);
        std::vector<LineFrag::EModelKind> kinds;
        for (const auto& m : processor.Models()) kinds.push_back(m->Kind());
        // Compared as a list, so the order of the models counts as well as their number.
        EXPECT_EQ(kinds, c.models);
        EXPECT_TRUE(processor.Models().front()->HasKindTag(&CUnmodelWord::Tag));
    }
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    // The null is caught while the base class is being initialised, so no processor comes to
    // exist.
    EXPECT_THROW(CIdentifierProcessor(analyzer, nullptr), Mrw::CInternalError);
}

// The analyzer makes, for each language in order, a processor per expression dictionary, the
// word processor and, for a language with case, the identifier processor; the emergency
// processor comes last.
TEST_F(IdentifierProcessor, CreationOrderOverTheTextLanguages)
{
    const modeltest::SRegExpCompanion companion;
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    const Mrw::CUnicodeSet letters(Mrw::CUnicodeString(u"ABCabc0123456789"));
    testhost::CRecognitionLanguage& first = text->Add(modeltest::English(), LF_LetterCase, letters);
    // Cleared so that the two expressions added below are the only dictionaries of this language.
    first.dictionaries->items.clear();
    for (const char16_t* e : {u"[AB][0-9]+", u"C[0-9]"}) {
        Mrw::CPtr<testhost::CRegExpDictionary> d(new testhost::CRegExpDictionary);
        d->expression = Mrw::CUnicodeString(e);
        first.dictionaries->items.push_back(Mrw::CPtr<IDictionaryDescription>(d.Get()));
    }
    // Flags of 0 leave German without letter case, so it gets a word processor but no identifier
    // processor.
    text->Add(LangInfo::GetLanguageId("German"), 0, letters).dictionaries->items.clear();
    text->Add(LangInfo::GetLanguageId("French"), LF_LetterCase, letters).dictionaries->items.clear();
    // The languages have no standard dictionaries: the word processors of the module's creator
    // would be made alike.
    const Context::CreateContextProcessorFunction previous = Context::SetCreateContextProcessorFunction(&Creator);
    // The creator has to be installed before this point, since the analyzer makes its processors
    // through it.
    Context::CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    analyzer.Initialize();
    // Put back before the first ASSERT, which could leave the test early and let the creator reach
    // into later tests.
    Context::SetCreateContextProcessorFunction(previous);
    std::vector<Context::IContextProcessor*> all;
    analyzer.CopyProcessors(all);
    std::vector<std::pair<int, int16_t>> got;  // kind, language
    for (Context::IContextProcessor* p : all) {
        auto* q = dynamic_cast<CLanguageProcessor*>(p);
        // The lines below dereference q, so a processor of another class must end the test here.
        ASSERT_NE(q, nullptr);
        // The processors of numbers and mixed words come first; they are not looked at here.
        if (q->GetKind() == PK_Number || q->GetKind() == PK_MixedWords) continue;
        // A processor without a language is recorded with id 0, the value expected for the
        // emergency one.
        got.emplace_back(q->GetKind(), q->Language() != nullptr ? q->Language()->GetLanguageId() : 0);
    }
    const int16_t en = modeltest::English(), de = LangInfo::GetLanguageId("German"),
                  fr = LangInfo::GetLanguageId("French");
    // English has two expression dictionaries and letter case, hence four entries. German has
    // neither and gets one; French has only the case and gets two.
    const std::vector<std::pair<int, int16_t>> expected = {
        {PK_RegExp, en}, {PK_RegExp, en}, {PK_Word, en},     {PK_Identifier, en}, {PK_Word, de},
        {PK_Word, fr},   {PK_Identifier, fr}, {PK_Emergency, 0},
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
