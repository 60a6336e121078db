// The morphology holder over an engine of the test's own, registered under the engine's name.
#include "lumen/public/MorphologyHolder.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

std::vector<std::string> g_log;
std::vector<int> g_asked;

int16_t Id(const char* name) { return LangInfo::GetLanguageId(name); }

class CFakeMorphology : public Morphology::IMorphology {
public:
    ~CFakeMorphology() override { g_log.push_back("morphology released"); }
    void CheckContextPattern(const Morphology::CQuery&, Morphology::ICheckContextPatternCallback&) override {}
    void CheckContextPatternEx(const Morphology::CQuery&, Morphology::ICheckContextPatternCallback&) override {}
    Mrw::CPtr<IMachine> CreateMachine(Morphology::IContextLanguage&, int, int) override { return nullptr; }
    Mrw::CPtr<Morphology::IContext> CreateContext() override { return nullptr; }
    void GenerateTrigramms(Morphology::ILanguage&, Morphology::ITrigrammGeneratorCallback&) override {}
};

class CFakeEngine : public Morphology::IEngine {
public:
    CFakeEngine() { g_log.push_back("engine created"); }
    ~CFakeEngine() override { g_log.push_back("engine released"); }
    Mrw::CPtr<Morphology::ILanguage> GetLanguage(int16_t language) override {
        g_asked.push_back(language);
        return nullptr;
    }
    Mrw::CPtr<Morphology::IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString&) override { return nullptr; }
    Mrw::CPtr<Morphology::IMorphology> CreateMorphology() override {
        g_log.push_back("morphology created");
        return Mrw::CPtr<Morphology::IMorphology>(new CFakeMorphology);
    }
    int16_t GetDictionaryLanguage(int16_t language) override {
        if (language == Id("EnglishCanadian") || language == Id("EnglishUnitedStates")) return Id("EnglishUnitedStates");
        if (language == Id("German") || language == Id("Russian")) return language;
        return 0;
    }
    int GetLanguageSupport(int16_t language) override {
        return language == Id("German") ? 2 : language == Id("EnglishUnitedStates") ? 1 : 0;
    }
};

class MorphologyHolder : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new CFakeEngine); },
                                          typeid(CFakeEngine), u"Morphology.Engine");
    }
    static void TearDownTestSuite() { Mrw::UnregisterCreateObjectFunction(typeid(CFakeEngine)); }
    void SetUp() override {
        g_log.clear();
        g_asked.clear();
    }
};

TEST_F(MorphologyHolder, LastUserReleasesMorphologyThenEngine) {
    CMorphologyHolder::Register();
    {
        CMorphologyHolder second;
        EXPECT_TRUE(CMorphologyHolder::GetMorphology());
        EXPECT_EQ(CMorphologyHolder::GetMorphology(), CMorphologyHolder::GetMorphology());
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"engine created", "morphology created"}));
    CMorphologyHolder::Unregister();
    EXPECT_EQ(g_log, (std::vector<std::string>{"engine created", "morphology created", "morphology released",
                                               "engine released"}));
    // Unregistering with nothing registered does nothing; using the holder then is misuse.
    CMorphologyHolder::Unregister();
    EXPECT_EQ(CMorphologyHolder::RegistrationCount(), 0);
    EXPECT_THROW(CMorphologyHolder::GetEngine(), Mrw::CInternalError);
    EXPECT_THROW(CMorphologyHolder::GetMorphology(), Mrw::CInternalError);
    // A new registration creates fresh objects.
    g_log.clear();
    {
        CMorphologyHolder again;
        CMorphologyHolder::GetMorphology();
    }
    EXPECT_EQ(g_log.size(), 4u);
}

TEST_F(MorphologyHolder, LanguagesAskedByTheirSubstitute) {
    CMorphologyHolder user;
    CMorphologyHolder::GetLanguage(Id("EnglishCanadian"));
    CMorphologyHolder::GetLanguage(Id("French"));  // no substitute: asked by its own id
    CMorphologyHolder::GetLanguage(Id("German"));
    EXPECT_EQ(g_asked, (std::vector<int>{Id("EnglishUnitedStates"), Id("French"), Id("German")}));
    EXPECT_THROW(CMorphologyHolder::GetLanguage(-5), Mrw::CInternalError);
}

TEST_F(MorphologyHolder, SupportedLanguagesOfBothLevels) {
    const CLanguageIdSet one = CMorphologyHolder::GetSupportedLanguages(false);
    const CLanguageIdSet two = CMorphologyHolder::GetSupportedLanguages(true);
    EXPECT_TRUE(two.Has(Id("German")));
    EXPECT_TRUE(one.Has(Id("German")));
    EXPECT_TRUE(one.Has(Id("EnglishCanadian")));
    EXPECT_FALSE(two.Has(Id("EnglishCanadian")));
    EXPECT_FALSE(one.Has(Id("Russian")));   // level 0
    EXPECT_FALSE(one.Has(Id("French")));    // no substitute
    EXPECT_EQ(CMorphologyHolder::RegistrationCount(), 0);  // registered only while computing
}

}  // namespace
