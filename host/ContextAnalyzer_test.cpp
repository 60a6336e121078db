// The module's contexts through liblumen.so: a session gets the context analyzer of the host's
// languages, the line fragments and text recognition read its answers, and the host's
// languages travel with the parameters' serialization.
#include <gtest/gtest.h>

#include "host/HostParams.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/FragmentComparisonTables.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/ObjectBlob.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

// The module's session, made by name as a host makes it, and the module's own object behind it.
struct SModuleSession {
    SModuleSession() {
        RegisterHostClasses();
        guard = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
        session = CRecognizerSession::Current();
    }
    uint32_t Attach(IRecognizerParams* params) { return guard->AttachParams(Mrw::CPtr<IRecognizerParams>(params)); }
    Mrw::CPtr<IRecognizerSession> guard;
    CRecognizerSession* session = nullptr;
};

bool HasLetter(const CContextGraphemeSet& set, char16_t c) {
    const char16_t text[2] = {c, 0};
    int id = -1;
    return FindGraphemeByText(text, id) && set.Has(id);
}

void RegisterTestParams() {
    static const bool done = [] {
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new testhost::CParams); },
                                          typeid(testhost::CParams), u"PageTestParams");
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new testhost::CContextParams); },
                                          typeid(testhost::CContextParams), u"PageTestContextParams");
        return true;
    }();
    (void)done;
}

TEST(ContextAnalyzer, SessionBuildsAnalyzer) {
    SModuleSession m;
    ASSERT_NE(m.session, nullptr);
    const int16_t english = LangInfo::GetLanguageId("English");
    const uint32_t handle = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, english));
    m.session->SelectParams(handle, 1);
    IRecognizerContext& context = m.session->Pool().GetContext(handle);
    auto* analyzer = dynamic_cast<Context::CContextAnalyzer*>(&context);
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(Context::CContextAnalyzer::Current(), analyzer);
    EXPECT_EQ(analyzer->MainLanguage(), english);
    EXPECT_EQ(context.GetLanguage(), uint16_t(english));

    // The letters are the English alphabet's; digits and punctuation stay readable.
    const CContextGraphemeSet* set = context.GetGraphemeSet();
    ASSERT_NE(set, nullptr);
    const Mrw::CUnicodeSet letters = UnicodeLangInfo::GetLanguageAlphabet(english);
    for (const char16_t c : u"azAZqW\u00E4\u00DF\u00E9\u0436\u0416\u03B1\u05D0") {
        if (c == 0) break;
        int id = -1;
        const char16_t text[2] = {c, 0};
        if (!FindGraphemeByText(text, id)) continue;
        EXPECT_EQ(set->Has(id), letters.Has(c)) << int(c);
    }
    EXPECT_TRUE(HasLetter(*set, u'7') && HasLetter(*set, u'.') && HasLetter(*set, u','));

    // The line fragments and text recognition read the analyzer: English has letter case (the
    // option byte's bit 0), is not dictionary-only and reads left to right.
    EXPECT_EQ(LineFrag::GetWordContext().LanguageOptionByte(), 0x01);
    EXPECT_FALSE(LineFrag::GetWordContext().IsMarkedLanguage());
    EXPECT_FALSE(FragmRec::GetTextContext().ReadsRightToLeft());
    EXPECT_FALSE(FragmRec::GetTextContext().DefersLines());

    // Parameters whose language is dictionary-only and carries property bit 4, in a text that
    // reads right to left: every answer follows the current parameters.
    RegisterTestParams();
    Mrw::CPtr<testhost::CParams> other(new testhost::CParams);
    other->context->text->flags = 0x08;
    other->context->text->Add(LangInfo::GetLanguageId("Hebrew"), 0x12, {});
    const uint32_t second = m.Attach(other.Get());
    m.session->SelectParams(second, 1);
    EXPECT_TRUE(LineFrag::GetWordContext().IsMarkedLanguage());
    EXPECT_TRUE(LineFrag::GetWordContext().UsesNarrowAspect());
    EXPECT_TRUE(LineFrag::GetWordContext().QueryLanguage(1));
    EXPECT_EQ(LineFrag::GetWordContext().LanguageFlags() & 0x08, 0x08u);
    EXPECT_TRUE(FragmRec::GetTextContext().ReadsRightToLeft());
    EXPECT_TRUE(FragmRec::GetTextContext().DefersLines());
    m.session->SelectParams(handle, 1);
    EXPECT_FALSE(LineFrag::GetWordContext().IsMarkedLanguage());
    EXPECT_FALSE(FragmRec::GetTextContext().DefersLines());
}

// The analyzer ranks readings with the image rules on top of the language rules, whose tables
// the module's start-up builds; a reading without a model's language reads the analyzer's
// languages.
TEST(ContextAnalyzer, ComparatorRanksWithTheLanguageRules) {
    SModuleSession m;
    const uint32_t handle = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, LangInfo::GetLanguageId("English")));
    m.session->SelectParams(handle, 1);
    auto* analyzer = dynamic_cast<Context::CContextAnalyzer*>(&m.session->Pool().GetContext(handle));
    ASSERT_NE(analyzer, nullptr);
    Context::CFragmentComparator& comparator = analyzer->Comparator();
    ASSERT_NE(dynamic_cast<Context::CRasterFragmentComparator*>(&comparator), nullptr);
    EXPECT_EQ(std::u16string(comparator.ComparisonMap().entries[0].name), u"LetterHeightCompare");
    ASSERT_NE(comparator.ComparisonMap().base, nullptr);
    EXPECT_EQ(std::u16string(comparator.ComparisonMap().base->entries[0].name), u"SpellingCompare");
    EXPECT_EQ(std::u16string(comparator.TieBreakTable()[0].name), u"TrigrammsCompare");
    EXPECT_EQ(std::u16string(comparator.TieBreakTable()[1].name), u"GlobalGeometryCompare");
    // Every set the image rules read is among the start-up constants.
    const Context::SRasterSets& sets = Context::RasterSets();
    EXPECT_TRUE(sets.uLike->Has(GetGraphemeByName("U")));
    EXPECT_TRUE(sets.closingBrackets[0]->Has(u')'));
    EXPECT_TRUE(sets.openingBrackets[5]->Has(u'"'));
    EXPECT_FALSE(sets.closingBrackets[5]->Has(u'('));
    EXPECT_EQ(Context::FragmentComparisonTables().oneLetterWords->size(), 8u);
    EXPECT_GE(Context::FragmentComparisonTables().lookAlikes.size(), 12u);
    const LineFrag::CContextVariant unmodelled;
    EXPECT_TRUE(comparator.LanguageTest(unmodelled));
}

TEST(HostLanguages, TextLanguageTravelsWithTheParameters) {
    SModuleSession m;
    const int16_t german = LangInfo::GetLanguageId("German");
    const int16_t english = LangInfo::GetLanguageId("English");
    Mrw::CPtr<CHostParams> params(new CHostParams(TEXT_TYPE_NORMAL, german));
    const Mrw::CPtr<IRecognizerParams> copy = BlobToObject<IRecognizerParams>(ObjectToBlob(*params));
    const Mrw::CPtr<ITextLanguage> text = copy->GetContextParams()->GetTextLanguage();
    ASSERT_TRUE(text);
    const auto languages = text->GetRecognitionLanguages();
    ASSERT_EQ(languages->GetCount(), 1);
    const auto german0 = languages->GetItem(0);
    EXPECT_EQ(german0->GetLanguageId(), german);
    EXPECT_EQ(german0->GetFlags(), uint32_t(LANGUAGE_HAS_CASE));
    EXPECT_TRUE(german0->GetCharacterSet(0).Has(u'\u00E4'));
    const auto dictionaries = german0->GetDictionaryDescriptions();
    ASSERT_EQ(dictionaries->GetCount(), 1);
    const auto* standard = dynamic_cast<const IStandardDictionaryDescription*>(dictionaries->GetItem(0).Get());
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetType(), DICTIONARY_STANDARD);
    EXPECT_EQ(standard->GetWeight(), 100);
    EXPECT_EQ(standard->GetLanguageIdentifier(), german);

    // Equal languages share one pooled context; another language gets its own.
    const uint32_t a = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, german));
    const uint32_t b = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, german));
    const uint32_t c = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, english));
    CRecognizerParamsPool& pool = m.session->Pool();
    EXPECT_EQ(&pool.GetContext(a), &pool.GetContext(b));
    EXPECT_NE(&pool.GetContext(a), &pool.GetContext(c));
    EXPECT_EQ(pool.GetContext(a).GetLanguage(), uint16_t(german));
    EXPECT_TRUE(HasLetter(*pool.GetContext(a).GetGraphemeSet(), u'\u00E4'));
    EXPECT_FALSE(HasLetter(*pool.GetContext(c).GetGraphemeSet(), u'\u00E4'));
}

}  // namespace

namespace {

// Every language LangInfo knows builds its analyzer; its letters' graphemes are in its set.
TEST(ContextAnalyzer, EveryLanguageBuildsItsSets) {
    SModuleSession m;
    int built = 0;
    for (int id = 0; id < LangInfo::languagesCount; ++id) {
        if (!LangInfo::IsValidLanguageId(id)) continue;
        const uint32_t handle = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, int16_t(id)));
        const auto* analyzer = dynamic_cast<const Context::CContextAnalyzer*>(&m.session->Pool().GetContext(handle));
        ASSERT_NE(analyzer, nullptr) << id;
        EXPECT_TRUE(analyzer->UniformRingGraphemes().IsBuilt());
        m.guard->ReleaseParams(handle, false);
        ++built;
    }
    EXPECT_GT(built, 0);
}

}  // namespace

namespace {

// The analyzer's morphology context comes from the morphology companion once and stays.
TEST(ContextAnalyzer, ContextMorphologyIsMadeOnceAndKept) {
    SModuleSession m;
    const uint32_t handle = m.Attach(new CHostParams(TEXT_TYPE_NORMAL, LangInfo::GetLanguageId("English")));
    auto* analyzer = dynamic_cast<Context::CContextAnalyzer*>(&m.session->Pool().GetContext(handle));
    ASSERT_NE(analyzer, nullptr);
    Morphology::IContext& first = analyzer->GetContextMorphology();
    first.AddWord(u"Lumen", 15, LangInfo::GetLanguageId("English"));
    EXPECT_EQ(&analyzer->GetContextMorphology(), &first);
    first.Clear(2147483647);
}

}  // namespace
