// The character pair sets (from the start-up constants) and the case-class sets (against ICU).
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/CharacterPairSet.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace {

using namespace Lumen;

class CharacterPairSets : public ::testing::Test {
protected:
    // The start-up constants come from the folder's test environment, built once for every
    // suite of the program.
    static void TearDownTestSuite() { DestroyCharacterPairSets(); }
    void SetUp() override { CreateCharacterPairSets(); }
};

TEST_F(CharacterPairSets, TablesHaveTheirPairsInOrder) {
    const auto& penalized = ModuleConstants().Get<CCharacterPairs>("PenalizedCharacterPairs");
    const auto& numbers = ModuleConstants().Get<CCharacterPairs>("NumberPunctuationPairs");
    ASSERT_EQ(penalized.size(), 32u);
    ASSERT_EQ(numbers.size(), 7u);
    EXPECT_EQ(penalized[0], std::make_pair(u'\u00A9', u'\u00A9'));
    EXPECT_EQ(penalized[18], std::make_pair(u'\u2116', u'\u00AE'));  // the two-byte name
    EXPECT_EQ(penalized[31], std::make_pair(u'$', u'\u2030'));
    EXPECT_EQ(numbers[6], std::make_pair(u'*', u'*'));
    EXPECT_EQ(PenalizedCharacterPairs()->GetCount(), 32);
    EXPECT_EQ(NumberPunctuationPairs()->GetCount(), 7);
}

TEST_F(CharacterPairSets, AnyAndAllPairQueries) {
    const CCharacterPairSet& p = *PenalizedCharacterPairs();
    const char16_t blt[] = {UnicodeLangInfo::GetCharacter("blt"), 0};
    struct SCase {
        const char16_t* left;
        const char16_t* right;
        bool all, any;
    } cases[] = {
        {u"", u"x", true, false},  {u",", u"", true, false},
        {u",.", blt, true, true},  {u",.a", blt, false, true},
        {u"<", u".", true, true},  {u".", u"<", false, false},  // the order of a pair matters
        {u"a", u"b", false, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(p.HasAllPairs(c.left, c.right), c.all) << Mrw::CUnicodeString(c.left).ToUtf8();
        EXPECT_EQ(p.HasAnyPair(c.left, c.right), c.any) << Mrw::CUnicodeString(c.left).ToUtf8();
    }
    EXPECT_TRUE(NumberPunctuationPairs()->HasAnyPair(u"x.", u"a-"));
    EXPECT_FALSE(NumberPunctuationPairs()->HasAnyPair(u"-", u"."));
}

TEST_F(CharacterPairSets, EmptyAndNullTablesAndCreatingTwice) {
    const CCharacterPairs none;
    CCharacterPairSet empty(&none);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.HasAnyPair(u"a", u"b"));
    EXPECT_THROW(CCharacterPairSet(nullptr), Mrw::CInternalError);
    EXPECT_EQ(CCharacterPairSet::Key(u'a', u'b'), 0x00620061u);
    const CCharacterPairSet* first = PenalizedCharacterPairs();
    ASSERT_NE(first, nullptr);
    CreateCharacterPairSets();
    EXPECT_EQ(PenalizedCharacterPairs(), first);
    DestroyCharacterPairSets();
    EXPECT_EQ(PenalizedCharacterPairs(), nullptr);
    EXPECT_EQ(NumberPunctuationPairs(), nullptr);
}

TEST(CaseClassSets, AgreeWithIcuOverTheBmp) {
    EXPECT_THROW(GetCaseClassSet(1), Mrw::CInternalError);  // not built yet
    InitCaseClassSets();
    InitCaseClassSets();  // once only
    ASSERT_TRUE(CaseClassSetsBuilt());
    EXPECT_TRUE(GetCaseClassSet(0).IsEmpty());
    EXPECT_THROW(GetCaseClassSet(15), Mrw::CInternalError);
    for (int m = 1; m < kCaseClassSetCount; ++m) {
        const Mrw::CUnicodeSet& set = GetCaseClassSet(m);
        int wrong = 0;
        for (UChar32 c = 0; c <= 0xFFFF; ++c) {
            const bool lower = u_islower(c), upper = u_isupper(c), title = u_istitle(c);
            const bool none = !lower && !upper && !title;
            const bool expected = ((m & 1) && none) || ((m & 2) && lower) || ((m & 4) && upper) || ((m & 8) && title);
            if (set.Has(static_cast<char16_t>(c)) != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "mask " << m;
    }
    EXPECT_TRUE(GetCaseClassSet(8).Has(u'\u01C5'));  // Dž
    EXPECT_TRUE(GetCaseClassSet(1).Has(u'1'));
}

}  // namespace
