// The host's prohibiting dictionaries: expressions through the expression companion's compiler
// (registered under its name as the companion registers it), user dictionaries through an
// engine of the test's own.
#include "lumen/Context/ProhibitingExpressions.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/MorphologyHolder.h"
#include "modules/RegExp/RegExpEngine.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/ObjectFactory.h"

namespace {

using Mrw::CPtr;

class CFakeUserDictionary : public Morphology::IUserDictionary {};

// Opens a user dictionary under any name, so the file names in these tests need not exist.
class CFakeEngine : public Morphology::IEngine {
public:
    CPtr<Morphology::ILanguage> GetLanguage(int16_t) override { return nullptr; }
    CPtr<Morphology::IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString&) override
    {
        return CPtr<Morphology::IUserDictionary>(new CFakeUserDictionary);
    }
    CPtr<Morphology::IMorphology> CreateMorphology() override { return nullptr; }
    int16_t GetDictionaryLanguage(int16_t language) override { return language; }
    int GetLanguageSupport(int16_t) override { return 2; }
};

// Whether machine reads word, one character a letter.
bool Accepts(IMachine& machine, const std::u16string& word)
{
    // Nothing follows the machine, so the driver accepts exactly when the machine itself has read
    // a whole match.
    CPtr<IMachineState> start = machine.CreateState(nullptr);
    CPtr<INondeterministicMachineState> d(new RegExp::CNondeterministicMachineState);
    d->Init(start.Get());
    for (char16_t c : word) {
        // A list of alternatives ended by zero, here holding one character. When Step gives null,
        // no path reads the letter and the word is refused at once.
        const char16_t letter[2] = {c, 0};
        d = d->Step(letter, MS_Normal);
        if (!d) return false;
    }
    return d->IsAccepting();
}

class ProhibitingExpressions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both objects are found by name: the engine through the morphology holder, the compiler
        // by the code under test.
        Mrw::RegisterCreateObjectFunction([]() { return CPtr<Mrw::IObject>(new CFakeEngine); }, typeid(CFakeEngine),
                                          u"Morphology.Engine");
        Mrw::RegisterCreateObjectFunction([]() { return CPtr<Mrw::IObject>(new RegExp::CRegExpCompiler); },
                                          typeid(RegExp::CRegExpCompiler), u"RegExpCompiler");
    }
    static void TearDownTestSuite()
    {
        Mrw::UnregisterCreateObjectFunction(typeid(RegExp::CRegExpCompiler));
        Mrw::UnregisterCreateObjectFunction(typeid(CFakeEngine));
    }
    void SetUp() override
    {
        // The two languages have different passover characters, an apostrophe and U+2019, so a
        // test can tell their union from the set of either language alone.
        text = CPtr<testhost::CTextLanguage>(new testhost::CTextLanguage);
        auto& english = text->Add(LangInfo::GetLanguageId("English"), 0, Mrw::CUnicodeSet(u"abc"));
        english.sets[3] = Mrw::CUnicodeSet(u"'");
        auto& german = text->Add(LangInfo::GetLanguageId("German"), 0, Mrw::CUnicodeSet(u"abc\u00E4"));
        german.sets[3] = Mrw::CUnicodeSet(u"\u2019");
    }
    // Takes over a newly made description: the pointer stored in the list holds it from here on. A
    // test sets the fields before it calls this.
    void Forbid(testhost::CDictionaryDescription* d)
    {
        text->prohibiting->items.push_back(CPtr<IDictionaryDescription>(d));
    }
    void ForbidExpression(const char16_t* e)
    {
        auto* r = new testhost::CRegExpDictionary;
        r->expression = e;
        Forbid(r);
    }
    void ForbidUser(const char16_t* file)
    {
        auto* u = new testhost::CUserDictionary;
        u->fileName = file;
        Forbid(u);
    }

    // A fixture member, so the holder is registered throughout each test's body, as the
    // descriptions of user dictionaries need.
    CMorphologyHolder registration;
    CPtr<testhost::CTextLanguage> text;
};

TEST_F(ProhibitingExpressions, NoneLeavesBothFieldsEmpty)
{
    Context::CProhibitingExpressions p;
    Context::BuildProhibitingExpressions(p, text.Get());
    EXPECT_FALSE(p.prohibitedPattern);
    EXPECT_TRUE(p.prohibitingDictionaries.empty());
    // A standard dictionary is not a prohibiting kind.
    Forbid(new testhost::CStandardDictionary);
    // Gives the result a pattern, so that the rebuild below has something to clear. The standard
    // dictionary beside it is passed over and does not disturb the build.
    ForbidExpression(u"ab");
    Context::BuildProhibitingExpressions(p, text.Get());
    ASSERT_TRUE(p.prohibitedPattern);
    text->prohibiting->items.clear();
    Forbid(new testhost::CStandardDictionary);
    Context::BuildProhibitingExpressions(p, text.Get());  // a rebuild clears what was there
    EXPECT_FALSE(p.prohibitedPattern);
    EXPECT_TRUE(p.prohibitingDictionaries.empty());
    // A null text is allowed and gives the same empty result as a text that forbids nothing.
    Context::BuildProhibitingExpressions(p, nullptr);
    EXPECT_FALSE(p.prohibitedPattern);
}

TEST_F(ProhibitingExpressions, EveryExpressionForbids)
{
    // With both expressions in force "abb" matches the first and "c7" the second. "ac" matches
    // neither, and "c" stops before the digit that the second expression needs.
    ForbidExpression(u"ab+");
    ForbidExpression(u"c[0-9]");
    Context::CProhibitingExpressions p;
    Context::BuildProhibitingExpressions(p, text.Get());
    ASSERT_TRUE(p.prohibitedPattern);
    EXPECT_TRUE(Accepts(*p.prohibitedPattern, u"abb"));
    EXPECT_TRUE(Accepts(*p.prohibitedPattern, u"c7"));
    EXPECT_FALSE(Accepts(*p.prohibitedPattern, u"ac"));
    EXPECT_FALSE(Accepts(*p.prohibitedPattern, u"c"));
    // A lone expression is its own machine.
    text->prohibiting->items.pop_back();
    // Only "ab+" is left after the removal, so "ab" is still accepted and "c7" no longer is. The
    // result is reused, which shows that the earlier alternation does not linger.
    Context::BuildProhibitingExpressions(p, text.Get());
    ASSERT_TRUE(p.prohibitedPattern);
    EXPECT_TRUE(Accepts(*p.prohibitedPattern, u"ab"));
    EXPECT_FALSE(Accepts(*p.prohibitedPattern, u"c7"));
    // The compiler's errors pass on.
    ForbidExpression(u"(");
    // The group is never closed. "ab+" is still in the list and compiles, yet the whole build
    // throws rather than leaving the broken expression out.
    EXPECT_ANY_THROW(Context::BuildProhibitingExpressions(p, text.Get()));
}

TEST_F(ProhibitingExpressions, EveryUserDictionaryIsAskedWithThePassoverOfEveryLanguage)
{
    // An expression stands between the two user dictionaries, to show that it takes no place in
    // their list: "second.txt" is at index 1, not 2.
    ForbidUser(u"first.txt");
    ForbidExpression(u"ab");
    ForbidUser(u"second.txt");
    Context::CProhibitingExpressions p;
    Context::BuildProhibitingExpressions(p, text.Get());
    ASSERT_EQ(p.prohibitingDictionaries.size(), 2u);
    EXPECT_EQ(p.prohibitingDictionaries[0]->GetName(), u"Prohibiting/User/first.txt");
    EXPECT_EQ(p.prohibitingDictionaries[1]->GetName(), u"Prohibiting/User/second.txt");
    // The set holds the apostrophe of English and U+2019 of German, although the dictionary
    // belongs to neither language.
    EXPECT_TRUE(*p.prohibitingDictionaries[1]->GetPassoverCharacters() == Mrw::CUnicodeSet(u"'\u2019"));
    EXPECT_TRUE(p.prohibitedPattern);
    // A negative weight is the description's internal error.
    auto* bad = new testhost::CUserDictionary;
    // The three entries before this one are valid, so the fourth alone causes the error: one bad
    // dictionary ends the whole build.
    bad->fileName = u"bad.txt";
    bad->weight = -1;
    Forbid(bad);
    EXPECT_THROW(Context::BuildProhibitingExpressions(p, text.Get()), Mrw::CInternalError);
}

// The analyzer builds them at the end of its initialization.
TEST_F(ProhibitingExpressions, TheAnalyzerBuildsThem)
{
    CreateGlobalTranslationTable();
    ForbidExpression(u"ab");
    ForbidUser(u"words.txt");
    {
        // The inner block destroys the analyzer before the global translation table, which was
        // created ahead of it, is taken down.
        Context::CContextAnalyzer analyzer(CPtr<ITextLanguage>(text.Get()), 0);
        analyzer.Initialize();
        // Nothing here calls the builder directly: one expression and one user dictionary must
        // both have arrived through Initialize.
        EXPECT_TRUE(analyzer.ProhibitingExpressions().prohibitedPattern);
        EXPECT_EQ(analyzer.ProhibitingExpressions().prohibitingDictionaries.size(), 1u);
    }
    DestroyGlobalTranslationTable();
}

}  // namespace
