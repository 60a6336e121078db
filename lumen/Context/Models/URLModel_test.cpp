#include "lumen/Context/Models/URLModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/AddressModelsTestSupport_test.h"

namespace {

using addresstest::Letters;
using addresstest::Written;
using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

class URLModel : public ::testing::Test, protected addresstest::CAddressFixture {
protected:
    std::unique_ptr<CURLModel> Prepared(const char* language = "EnglishUnitedStates")
    {
        Text(language);
        auto model = std::make_unique<CURLModel>(*analyzer);
        EXPECT_TRUE(model->CheckAndPrepare());
        return model;
    }
};

TEST_F(URLModel, SchemeHostPrefixAndDomainEarnSeventy)
{
    auto model = Prepared();
    const CContextVariant word = Reading(Letters(u"http://www.xxxxx.com"));
    EXPECT_TRUE(model->CanAccept(word));
    ASSERT_EQ(model->AddVariant(word), 1);
    const CContextVariant& v = model->Variants().back();
    EXPECT_EQ(v.DictionaryWeight, 70);
    EXPECT_LE(v.ShortestPiece, 4);
    EXPECT_EQ(Written(v), u"http://www.xxxxx.com");
    EXPECT_TRUE(model->IsNonWord());
}

TEST_F(URLModel, Forms)
{
    auto model = Prepared();
    struct Case {
        const char16_t* word;
        int share;                // -1: the reading is dropped
        const char16_t* written;  // null: as given
    } cases[] = {
        // E-mail: the mailbox is lenient, the domain needs a "." and a known ending or a scheme.
        {u"abc@xyz.org", 20, nullptr},
        {u"abc@xyz", -1, nullptr},
        {u"a.b.@xyz.org", 20, nullptr},
        {u"mailto:john@example.org", 50, nullptr},
        {u"MAILTO:john@mail.exam", 30, nullptr},
        {u"john@mail.example", -1, nullptr},  // the last label is too long for a domain
        {u"john@mail.exam", 0, nullptr},      // three labels vouch for it without evidence
        // "%" takes two hexadecimal digits; fewer than two letters after it fail.
        {u"www.ab%4|x1|gc.com", 40, u"www.ab%41c.com"},
        {u"www.ab%4|xz.com", -1, nullptr},
        {u"http://abc.com/ab%4", -1, nullptr},
        {u"http://abc.com/ab4%", -1, nullptr},
        {u"http://abc.com/a%41", 50, nullptr},
        // Ports and paths.
        {u"www.abc.com:80/ab", 40, nullptr},
        {u"www.abc.com:8080", 40, nullptr},
        {u"www.abc.com:", -1, nullptr},
        {u"www.abc.com:8a", -1, nullptr},
        {u"http://abc.com/ab/cd/", 50, nullptr},
        {u"http://abc.com/ab//cd", -1, nullptr},
        {u"http://abc.com/", 50, nullptr},
        {u"http://abc.com/a", -1, nullptr},  // a path label of one letter
        // The last label of a domain has at most four letters.
        {u"http://abc.abcd", 30, nullptr},
        {u"http://abc.abcde", -1, nullptr},
        {u"abc.abcd", -1, nullptr},      // two labels without evidence
        {u"www.abc.abcd", 20, nullptr},  // three labels and the host prefix
        {u"ftp.a.de", -1, nullptr},      // a label of one letter
        {u"h|Http:|.//ab.ru", 50, u"http://ab.ru"},
    };
    for (const Case& c : cases) {
        const int kept = model->AddVariant(Reading(Letters(c.word)));
        if (c.share < 0) {
            EXPECT_EQ(kept, 0) << Mrw::CUnicodeString(c.word).ToUtf8();
            continue;
        }
        ASSERT_EQ(kept, 1) << Mrw::CUnicodeString(c.word).ToUtf8();
        const CContextVariant& v = model->Variants().back();
        EXPECT_EQ(v.DictionaryWeight, c.share) << Mrw::CUnicodeString(c.word).ToUtf8();
        EXPECT_EQ(Written(v), c.written ? c.written : c.word) << Mrw::CUnicodeString(c.word).ToUtf8();
    }
}

TEST_F(URLModel, DomainEndingNarrowedWithCopiesForOtherReadings)
{
    auto model = Prepared();
    // Both case forms of the ending are known: the letters keep both, no copy.
    ASSERT_EQ(model->AddVariant(Reading(Letters(u"ww.abc.c|Co|Om|M"))), 1);
    EXPECT_EQ(Written(model->Variants().back()), u"ww.abc.c|Co|Om|M");
    EXPECT_EQ(model->Variants().back().DictionaryWeight, 20);
    // Only the small form is offered whole: each letter's capital goes on in a copy that is
    // examined in its turn (no known ending then, the host prefix alone).
    CVariantList list{Reading(Letters(u"www.abc.c|Co|Om"))};
    model->RefineVariants(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(Written(list[0]), u"www.abc.com");
    EXPECT_EQ(list[0].DictionaryWeight, 40);
    EXPECT_EQ(Written(list[1]), u"www.abc.cOm");
    EXPECT_EQ(list[1].DictionaryWeight, 20);
    EXPECT_EQ(Written(list[2]), u"www.abc.Co|Om");
    EXPECT_EQ(list[2].DictionaryWeight, 20);
    // A copy that parses no more is dropped: "pe" is no known ending, and a host of two labels
    // without a scheme needs one.
    list = {Reading(Letters(u"abc.pl|e"))};
    model->RefineVariants(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Written(list[0]), u"abc.pl");
    EXPECT_EQ(list[0].DictionaryWeight, 20);
    // A mailbox vouches for one more label: its copy stays without evidence.
    list = {Reading(Letters(u"ab@exam.pl|e"))};
    model->RefineVariants(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Written(list[0]), u"ab@exam.pl");
    EXPECT_EQ(Written(list[1]), u"ab@exam.pe");
    EXPECT_EQ(list[1].DictionaryWeight, 0);
}

TEST_F(URLModel, ListsAndTables)
{
    auto model = Prepared();
    ASSERT_EQ(model->Schemes().size(), 32u);  // every scheme is longer than three letters
    EXPECT_EQ(model->Schemes()[0], Mrw::CUnicodeString(u"http://"));
    EXPECT_EQ(model->Schemes()[1], Mrw::CUnicodeString(u"HTTP://"));
    EXPECT_EQ(model->Schemes()[31], Mrw::CUnicodeString(u"GOPHER://"));
    ASSERT_EQ(model->HostPrefixes().size(), 4u);
    EXPECT_EQ(model->HostPrefixes()[3], Mrw::CUnicodeString(u"FTP."));
    ASSERT_EQ(model->Domains().size(), 44u);  // 38, and the six of four letters in capitals
    EXPECT_EQ(model->Domains()[1], Mrw::CUnicodeString(u".COM"));
    EXPECT_EQ(model->Domains()[12], Mrw::CUnicodeString(u".au"));
    EXPECT_EQ(model->Domains()[13], Mrw::CUnicodeString(u".be"));
    EXPECT_EQ(model->Domains()[43], Mrw::CUnicodeString(u".uk"));
    const int percents[] = {0, 0, 0, 0, 20, 30, 40, 40, 50, 60, 70, 70, 80, 80, 100, 100, 100};
    for (int n = 0; n < 17; ++n) {
        EXPECT_EQ(model->GetDictionaryPercent(n, false), percents[n]) << n;
        EXPECT_EQ(model->GetDictionaryPercent(n, true), percents[n]) << n;
        EXPECT_EQ(model->GetModelWeight(n), WordWeight(n) - 1) << n;
    }
    // A reading with no "." or ":" is not taken.
    EXPECT_FALSE(model->CanAccept(Reading(Letters(u"abc@xyz"))));
    EXPECT_FALSE(model->CanAccept(Reading(Letters(u"ab[c].de"))));
}

TEST_F(URLModel, LanguageFromUserDefault)
{
    struct Case {
        const char* user;  // null: unset
        const char* expected;
    } cases[] = {
        {"EnglishCanadian", "EnglishCanadian"},     {"EnglishAustralian", "EnglishAustralian"},
        {"EnglishNewZealand", "EnglishNewZealand"}, {"EnglishSouthAfrica", "EnglishSouthAfrica"},
        {"EnglishUnitedKingdom", "EnglishUnitedKingdom"}, {"German", "EnglishUnitedStates"},
        {"English", "EnglishUnitedStates"},  {nullptr, "EnglishUnitedStates"},
    };
    for (const Case& c : cases) {
        const addresstest::CUserLanguage user(c.user);
        text = new testhost::CTextLanguage;
        auto model = Prepared();
        EXPECT_EQ(model->LanguageId(), LangInfo::GetLanguageId(c.expected)) << (c.user ? c.user : "unset");
    }
}

TEST_F(URLModel, NeedsCasedLatinLanguage)
{
    for (auto [language, flags] : {std::pair{"Russian", uint32_t(LF_LetterCase)}, {"EnglishUnitedStates", 0u},
                                   {"EnglishUnitedStates", uint32_t(LF_LetterCase | LF_SecondKind)}}) {
        text = new testhost::CTextLanguage;
        Text(language, flags);
        CURLModel model(*analyzer);
        EXPECT_FALSE(model.CheckAndPrepare()) << language << " " << flags;
    }
}

}  // namespace
