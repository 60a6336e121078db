// Models attach the dictionaries of their languages: one language, two, or every language of the
// page, over small dictionaries of our own.
#include <gtest/gtest.h>

#include "lumen/Context/BilingualRequestProcessor.h"
#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace dictfixture;

// Checks which dictionary processor a model ends up with after attaching one language, two, or the
// whole page, and which calls are refused. Each test starts from a text language holding English
// and German over the same 26 letters and an analyzer built on it; the models borrow both.
class ModelDictionaries : public CDictionarySuite {
protected:
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;
    void SetUp() override {
        // The order of the Add calls fixes the indices the tests use: Nth(0) is English, Nth(1)
        // German.
        text->Add(English(), 0, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefghijklmnopqrstuvwxyz")));
        text->Add(German(), 0, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefghijklmnopqrstuvwxyz")));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    }
    const IRecognitionLanguage* Nth(int i) const { return text->languages->items[size_t(i)].Get(); }
};

TEST_F(ModelDictionaries, OneLanguageMonolingualTwoBilingualPageMixed) {
    const IRecognitionLanguage* both[] = {Nth(0), Nth(1)};
    modeltest::CFixedModel one(*analyzer, Nth(0), u"abc");
    // The count selects the processor, not the array's length: with 1, the second entry of both
    // plays no part.
    one.AttachDictionary(1, both, 0);
    EXPECT_NE(dynamic_cast<CMonolingualDictionaryRequestProcessor*>(one.DictionaryProcessor()), nullptr);
    EXPECT_THROW(one.AttachDictionary(1, both, 0), Mrw::CInternalError);
    EXPECT_THROW(one.AttachMixedDictionary(), Mrw::CInternalError);

    modeltest::CFixedModel two(*analyzer, Nth(0), u"abc");
    // Refused counts must leave the model without a processor, or the valid call with 2 below
    // would throw as well.
    EXPECT_THROW(two.AttachDictionary(3, both, 0), Mrw::CInternalError);
    EXPECT_THROW(two.AttachDictionary(0, both, 0), Mrw::CInternalError);
    two.AttachDictionary(2, both, 2);
    EXPECT_NE(dynamic_cast<CBilingualDictionaryRequestProcessor*>(two.DictionaryProcessor()), nullptr);

    // No language of its own is needed here, as the mixed processor draws on the page's two
    // languages.
    modeltest::CFixedModel page(*analyzer, nullptr, u"abc");
    EXPECT_TRUE(page.AttachMixedDictionary());
    auto* mixed = dynamic_cast<CMixedDictionaryRequestProcessor*>(page.DictionaryProcessor());
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->GetDescriptionCount(), 2);

    // The processor asks with the analyzer's context object: its words weigh more.
    const CContextVariant cat = Plain(u"cat");
    CDictionaryRequest request;
    request.AddWord(cat);
    CDictionaryResults before, after;
    one.DictionaryProcessor()->CheckRequest(&request, false, before);
    // The word is added after the processor was attached and between two checks of the same
    // request, so the gain of 10 shows that the processor sees later changes to the context.
    analyzer->GetContextMorphology().AddWord(u"cat", 15, English());
    one.DictionaryProcessor()->CheckRequest(&request, false, after);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].weight, before[0].weight + 10);
}

TEST_F(ModelDictionaries, LanguagesWithoutDictionariesGiveNone) {
    const Mrw::CPtr<testhost::CRegExpDictionary> expression(new testhost::CRegExpDictionary);
    const auto onlyExpression = Language(English(), {expression});
    const IRecognitionLanguage* languages[] = {onlyExpression.Get(), Nth(1)};
    modeltest::CFixedModel one(*analyzer, onlyExpression.Get(), u"abc");
    one.AttachDictionary(1, languages, 0);
    EXPECT_FALSE(one.HasDictionary());
    // German has a dictionary, yet the pair gets none because its first language offers only an
    // expression. This second call does not throw, since the first left no processor behind.
    one.AttachDictionary(2, languages, 0);
    EXPECT_FALSE(one.HasDictionary());
}

}  // namespace
