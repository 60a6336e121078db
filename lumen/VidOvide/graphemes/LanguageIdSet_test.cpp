// Language-id sets over the language table of the character tables.
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"

#include <gtest/gtest.h>

#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

// Counts over the full capacity rather than the known languages, so a stray bit above the last
// language id would also show up.
int Count(const CLanguageIdSet& s) {
    int n = 0;
    for (int i = 0; i < CLanguageIdSet::Capacity; ++i) n += s.Has(i);
    return n;
}

TEST(LanguageIdSet, AllAndFamilies) {
    int valid = 0;
    for (int i = 0; i < LangInfo::languagesCount; ++i) valid += LangInfo::IsValidLanguageId(i);
    for (const char* text : {"@ALL", "@all", " @aLL  "}) {
        CLanguageIdSet s;
        s.SetFromNames(text);
        EXPECT_TRUE(s.IsAll());
        EXPECT_EQ(Count(s), valid);
        EXPECT_EQ(s.ToString(), u"@ALL");
    }
    CLanguageIdSet s;
    EXPECT_THROW(s.SetFromNames("ALL"), Mrw::CInternalError);  // a language name lookup
    EXPECT_THROW(s.SetFromNames(nullptr), Mrw::CInternalError);

    CLanguageIdSet family, one;
    family.SetFromNames("@English");
    one.SetFromNames("English");
    const int english = LangInfo::GetLanguageId("English");
    int variants = 0;
    for (int i = 0; i < LangInfo::languagesCount; ++i) {
        // The expected family comes straight from the language table: the valid ids whose primary
        // language is English.
        bool member = LangInfo::IsValidLanguageId(i) && LangInfo::GetPrimaryLanguage(i) == english;
        variants += member;
        EXPECT_EQ(family.Has(i), member) << i;
    }
    // More than one variant is required, or the loop would prove no more than the plain name does.
    EXPECT_GT(variants, 1);
    EXPECT_EQ(Count(one), 1);
    EXPECT_TRUE(one.Has(english));
    EXPECT_THROW(family.AddFamily(-1), Mrw::CInternalError);
}

TEST(LanguageIdSet, WideListStopsAtTheFirstBadName) {
    CLanguageIdSet s;
    // Russian is added before the unknown name ends the parse; German comes after it and is not
    // reached.
    EXPECT_FALSE(s.ParseNames(u"Russian Klingon German"));
    EXPECT_TRUE(s.Has(LangInfo::GetLanguageId("Russian")));
    EXPECT_FALSE(s.Has(LangInfo::GetLanguageId("German")));
    // Russian stays from the failed call above, because parsing adds to the set. Leading spaces, a
    // tab and a trailing space all pass as separators.
    EXPECT_TRUE(s.ParseNames(u"  @English\tGerman "));  // adds to what is there
    EXPECT_TRUE(s.Has(LangInfo::GetLanguageId("Russian")));
    EXPECT_TRUE(s.Has(LangInfo::GetLanguageId("EnglishCanadian")));
    EXPECT_TRUE(s.ParseNames(u"@All"));
    EXPECT_TRUE(s.IsAll());
    EXPECT_THROW(s.ParseNames(nullptr), Mrw::CInternalError);
}

TEST(LanguageIdSet, TextForm) {
    CLanguageIdSet s;
    EXPECT_EQ(s.ToString(), u"");
    s.SetFromNames("German Russian");
    const int russian = LangInfo::GetLanguageId("Russian"), german = LangInfo::GetLanguageId("German");
    // The text follows ascending ids, so the expected order is taken from the ids and not from the
    // order given to SetFromNames.
    Mrw::CUnicodeString expected = russian < german ? u"Russian German" : u"German Russian";
    EXPECT_EQ(s.ToString(), expected);
    CLanguageIdSet back;
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // during the parse.
    EXPECT_TRUE(back.ParseNames(s.ToString().Ptr()));
    EXPECT_EQ(back, s);
    // 320 is the first id outside the set: Add throws for it, while Has just answers false.
    EXPECT_THROW(s.Add(CLanguageIdSet::Capacity), Mrw::CInternalError);
    EXPECT_FALSE(s.Has(CLanguageIdSet::Capacity));
}

}  // namespace
