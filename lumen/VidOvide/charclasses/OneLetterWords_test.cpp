// The one-letter word dictionary: a language without a row is told apart from one whose row
// has no word, and no language may be named by two rows.
#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/NameListFile.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/LangInfo/LangInfo.h"

namespace {

using namespace Lumen;

TEST(OneLetterWords, RowsOfTheModuleTable) {
    BuildStartupConstants();
    const COneLetterWords& words = ModuleConstants().Get<COneLetterWords>("OneLetterWords");
    auto id = [](const char* name) { return LangInfo::GetLanguageId(name); };
    const Mrw::CUnicodeString* english = words.Lookup(id("EnglishUnitedStates"));
    ASSERT_NE(english, nullptr);
    for (char16_t c : {u'I', u'J', u'j', u'A', u'a'}) EXPECT_TRUE(words.IsWord(id("EnglishUnitedStates"), c)) << char(c);
    EXPECT_FALSE(words.IsWord(id("EnglishUnitedStates"), u'i'));
    const Mrw::CUnicodeString* german = words.Lookup(id("German"));
    ASSERT_NE(german, nullptr);  // a row without words: nothing passes
    EXPECT_TRUE(german->IsEmpty());
    EXPECT_EQ(words.Lookup(id("French")), nullptr);  // no row: no test
    EXPECT_EQ(words.Lookup(-1), nullptr);
    EXPECT_EQ(words.Lookup(LangInfo::languagesCount), nullptr);
    // Two blanks after a letter do not lose the next one.
    EXPECT_TRUE(words.IsWord(id("Russian"), u'Б'));
    DestroyStartupConstants();
}

TEST(OneLetterWords, ALanguageInTwoRowsIsAnInternalErrorAtBuild) {
    for (const char* text : {"unit\tu\noneletterwords\tW\t2\n\t@English\tA\n\t@English\tI\n",
                             "unit\tu\noneletterwords\tW\t2\n\t@German\t\n\t@German @French\tA\n"}) {
        CConstantRegistry registry;
        auto units = ParseNameListFile("test", text);
        ASSERT_EQ(units.size(), 1u);
        EXPECT_THROW(registry.BuildUnit(units[0]), Mrw::CInternalError) << text;
    }
    // One language twice within one row is stored once.
    CConstantRegistry registry;
    auto units = ParseNameListFile("test", "unit\tu\noneletterwords\tW\t1\n\t@Latvian @Latvian\tI i\n");
    registry.BuildUnit(units[0]);
    EXPECT_EQ(registry.Get<COneLetterWords>("W").WordsOf(LangInfo::GetLanguageId("Latvian")), Mrw::CUnicodeString(u"Ii"));
}

}  // namespace
