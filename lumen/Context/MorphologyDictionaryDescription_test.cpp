// Dictionary descriptions over an engine of the test's own, registered under the engine's name.
#include "lumen/Context/MorphologyDictionaryDescription.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "lumen/public/MorphologyHolder.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

int16_t Id(const char* name) { return LangInfo::GetLanguageId(name); }

// Keeps the identifier it was made with, so a test can read back which language the engine was
// asked for.
class CFakeLanguage : public Morphology::ILanguage {
public:
    explicit CFakeLanguage(int16_t id) : m_id(id) {}
    void GetFilePath(Mrw::CUnicodeString& path) const override { path = u""; }
    int16_t GetLanguageId() const override { return m_id; }
    void GetAlphabet(Mrw::CUnicodeSet&) const override {}

private:
    int16_t m_id;
};

// Without behaviour of its own: a test recognizes it by its type, through a cast.
class CFakeUserDictionary : public Morphology::IUserDictionary {};

class CFakeEngine : public Morphology::IEngine {
public:
    Mrw::CPtr<Morphology::ILanguage> GetLanguage(int16_t language) override {
        return Mrw::CPtr<Morphology::ILanguage>(new CFakeLanguage(language));
    }
    Mrw::CPtr<Morphology::IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString& name) override {
        // This one name raises the open error; every other name opens, whether or not such a file
        // exists.
        if (name == u"missing.txt") Mrw::GenerateCheck(Mrw::CError(u"ERR_CANT_OPEN_FILE", 1), name);
        return Mrw::CPtr<Morphology::IUserDictionary>(new CFakeUserDictionary);
    }
    Mrw::CPtr<Morphology::IMorphology> CreateMorphology() override { return nullptr; }
    // Canadian English is served by the dictionary of United States English, and every other
    // language by its own. This makes the language asked for and the dictionary's language differ
    // in a test.
    int16_t GetDictionaryLanguage(int16_t language) override {
        return language == Id("EnglishCanadian") ? Id("EnglishUnitedStates") : language;
    }
    int GetLanguageSupport(int16_t) override { return 2; }
};

// Implements both interfaces, so the casts to either succeed and the type number alone decides
// which branch the constructor takes. The two interfaces have to share one IDictionaryDescription
// base, or passing the object to the constructor would be ambiguous.
class CDescription : public IStandardDictionaryDescription, public IUserDictionaryDescription {
public:
    CDescription(int type, int weight, int16_t language, const char16_t* file)
        : m_type(type), m_weight(weight), m_language(language), m_file(file) {}
    int GetType() const override { return m_type; }
    int GetWeight() const override { return m_weight; }
    int16_t GetLanguageIdentifier() const override { return m_language; }
    void GetFileName(Mrw::CUnicodeString& name) const override { name = m_file; }

private:
    int m_type, m_weight;
    int16_t m_language;
    Mrw::CUnicodeString m_file;
};

// A description of one kind only, so that the cast to the other fails.
class CUserOnly : public IUserDictionaryDescription {
public:
    // Claims the standard type while the class has only the user interface. The weight and the
    // file name are valid, so the failed cast is all that can raise the error.
    int GetType() const override { return DICTIONARY_STANDARD; }
    int GetWeight() const override { return 100; }
    void GetFileName(Mrw::CUnicodeString& name) const override { name = u"words.txt"; }
};

class MorphologyDictionaryDescription : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registered for the whole suite, thus before the holder member of any test's fixture is
        // made, and removed after the last of them is gone.
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new CFakeEngine); },
                                          typeid(CFakeEngine), u"Morphology.Engine");
    }
    static void TearDownTestSuite() { Mrw::UnregisterCreateObjectFunction(typeid(CFakeEngine)); }
    CMorphologyHolder m_registration;
    const Mrw::CUnicodeSet m_passover{Mrw::CUnicodeString(u"'")};
};

TEST_F(MorphologyDictionaryDescription, NamesTellTheDictionariesApart) {
    const int16_t canadian = Id("EnglishCanadian");
    // Type 1 with weight 80; the empty file name does no harm, since a standard dictionary never
    // reads it.
    const CDescription standard(1, 80, canadian, u"");
    const CMorphologyDictionaryDescription s(standard, m_passover, u"English");
    // The external name of the language asked for, not of the one whose dictionary serves it.
    EXPECT_EQ(s.GetName(), Mrw::CUnicodeString(u"English/Standard/") + UnicodeLangInfo::GetExternalLanguageName(canadian));
    // The dictionary comes back as the general interface, and the cast recovers the fake language.
    // Its identifier is that of United States English, while the name above keeps the Canadian
    // one.
    const auto* language = dynamic_cast<Morphology::ILanguage*>(s.GetDictionary());
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->GetLanguageId(), Id("EnglishUnitedStates"));
    EXPECT_EQ(s.GetWeight(), 80);
    EXPECT_TRUE(s.GetPassoverCharacters()->Has(u'\''));
    EXPECT_EQ(s.GetReserved(), nullptr);

    // Zero is the lowest weight allowed. The language, also 0 here, is not looked at for a user
    // dictionary.
    const CDescription user(2, 0, 0, u"dir/My Words.txt");
    const CMorphologyDictionaryDescription u(user, m_passover, u"English");
    EXPECT_EQ(u.GetName(), u"English/User/dir/My Words.txt");
    EXPECT_NE(dynamic_cast<Morphology::IUserDictionary*>(u.GetDictionary()), nullptr);
}

TEST_F(MorphologyDictionaryDescription, MisuseIsAnInternalErrorAndEngineErrorsPropagate) {
    // Each row breaks one rule of the constructor or of the two Init methods. The weight is
    // checked before the type, so the first row fails before the engine is asked for anything.
    const CDescription cases[] = {
        {1, -1, Id("German"), u""},  // negative weight
        {3, 100, Id("German"), u""},  // a regular-expression description
        {1, 100, -3, u""},            // invalid language
        {2, 100, 0, u""},             // empty file name
    };
    for (const CDescription& c : cases)
        EXPECT_THROW(CMorphologyDictionaryDescription(c, m_passover, u"German"), Mrw::CInternalError);
    EXPECT_THROW(CMorphologyDictionaryDescription(CUserOnly(), m_passover, u"German"), Mrw::CInternalError);
    const CDescription missing(2, 100, 0, u"missing.txt");
    try {
        // A try block is used instead of EXPECT_THROW because the error's identifier is checked
        // too. The line after this one is reached only if nothing was thrown.
        CMorphologyDictionaryDescription d(missing, m_passover, u"German");
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), u"ERR_CANT_OPEN_FILE");
    }
}

}  // namespace
