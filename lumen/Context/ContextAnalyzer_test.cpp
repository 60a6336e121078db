// The context analyzer's own answers: the recognition mode, the slant rule against exact
// rational arithmetic, the main language and the safe digits.
#include "lumen/Context/ContextAnalyzer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/TestHost.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CContextAnalyzer;
using Context::STextLanguage;

class COptionParams : public testhost::CParams {
public:
    bool HasOption(uint32_t mask) const override { return (options & mask) != 0; }
    uint32_t options = 0;
};

STextLanguage Languages(std::initializer_list<const char*> names, uint32_t flags = 0)
{
    STextLanguage t;
    for (const char* n : names) t.languages.push_back({flags, LangInfo::GetLanguageId(n), 1});
    return t;
}

TEST(ContextAnalyzer, RecognitionModeFromTheParameters)
{
    const struct {
        uint32_t flags, options;
        int kind, kindIndex;
        uint32_t mode;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0x8000000, 0, 0, 0, 0x4400},
        {0x80, 0, 0, 0, 0x06E8},
        {0x40000, 0, 0, 0, 0x06E8 | 0x3006},
        {0x100 | 0x10 | 0x08, 0, 0, 0, 0x0100 | 0x0040 | 0x0080},
        {0, 0, 4, 0, 0x0010},
        {0, 0x1 | 0x2, 0, 0, 0x0008 | 0x0020},
        {0, 0x4 | 0x8, 0, 0, 0x0200 | 0x0400},
        {0, 0x40000 | 0x80000, 0, 0, 0x1000 | 0x2000},
        {0, 0x100000 | 0x200000 | 0x1000000, 0, 0, 0x0004 | 0x0002 | 0x4000},
        {0, 0, 0, 10, 0x0200},
    };
    CContextAnalyzer analyzer(Languages({"EnglishUnitedStates"}), 0);
    for (const auto& c : cases) {
        COptionParams p;
        p.flags = c.flags;
        p.options = c.options;
        analyzer.SetRecognitionMode(p, c.kind, c.kindIndex);
        EXPECT_EQ(analyzer.ModeFlags(), c.mode) << std::hex << c.flags << " " << c.options;
    }
}

// The slant rule with exact fractions: every comparison as a cross product of 128 bits.
bool SlantReference(int64_t a, int64_t b, int64_t c, int64_t d, bool latin)
{
    using I = __int128;
    if (a < 0 || I(5) * a > I(2) * b) return false;
    I diff = I(a) * d - I(b) * c, den = I(b) * d;
    if (diff < 0) diff = -diff;
    if (den < 0) den = -den;
    if (diff * 5 <= den) return true;
    if (c <= 0 && a == 0) return true;
    if (I(5) * c >= I(2) * d && I(5) * a == I(2) * b) return true;
    return latin && c <= 0 && I(5) * c >= -I(d) && I(5) * a <= b;
}

TEST(ContextAnalyzer, SlantRule)
{
    CContextAnalyzer latin(Languages({"EnglishUnitedStates"}), 0);
    CContextAnalyzer cyrillic(Languages({"Russian"}), 0);
    EXPECT_TRUE(latin.IsSlantCompatible(2, 5, 100, 1));   // 5a = 2b, 5c >= 2d
    EXPECT_FALSE(latin.IsSlantCompatible(3, 5, 0, 1));    // 5a > 2b
    EXPECT_TRUE(latin.IsSlantCompatible(0, 5, -1, 5));    // a = 0, c <= 0
    EXPECT_TRUE(latin.IsSlantCompatible(1, 10, 3, 10));   // |s - t| = 1/5 exactly
    EXPECT_FALSE(latin.IsSlantCompatible(1, 10, 31, 100));
    // The last rule needs a Latin language: s = 1/5, t = -1/5.
    EXPECT_TRUE(latin.IsSlantCompatible(1, 5, -1, 5));
    EXPECT_FALSE(cyrillic.IsSlantCompatible(1, 5, -1, 5));
    EXPECT_TRUE(latin.IsSlantCompatible(1, 6, -1, 5));
    EXPECT_FALSE(cyrillic.IsSlantCompatible(1, 6, -1, 5));
    // Extremes: no overflow, the same answers as exact arithmetic.
    std::mt19937 rng(7);
    const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -5, -2, -1, 0, 1, 2, 5, INT32_MAX - 1, INT32_MAX};
    for (int i = 0; i < 4000; ++i) {
        auto pick = [&]() -> int32_t { return rng() % 2 ? edges[rng() % 11] : int32_t(rng() % 41) - 20; };
        const int32_t a = pick(), b = pick(), c = pick(), d = pick();
        ASSERT_EQ(latin.IsSlantCompatible(a, b, c, d), SlantReference(a, b, c, d, true)) << a << " " << b << " " << c << " " << d;
        ASSERT_EQ(cyrillic.IsSlantCompatible(a, b, c, d), SlantReference(a, b, c, d, false));
    }
}

TEST(ContextAnalyzer, MainLanguageAndLanguageQueries)
{
    const int16_t user = LangInfo::GetUserDefaultLanguage();
    CContextAnalyzer none(STextLanguage{}, 0);
    EXPECT_EQ(none.MainLanguage(), user);
    EXPECT_FALSE(none.HasFlaggedLanguage());
    EXPECT_FALSE(none.HasLanguageOfKind(false));
    EXPECT_THROW(none.GetGraphicsType(0), Mrw::CInternalError);

    CContextAnalyzer two(Languages({"German", "Russian"}, 0x01), 3);
    const int16_t german = LangInfo::GetLanguageId("German"), russian = LangInfo::GetLanguageId("Russian");
    ASSERT_GE(german, 0);
    ASSERT_GE(russian, 0);
    if (user != german && user != russian) {
        EXPECT_EQ(two.MainLanguage(), std::max(german, russian));
    }
    EXPECT_EQ(two.LanguageIndex(), 3);
    EXPECT_TRUE(two.HasFlaggedLanguage());
    EXPECT_TRUE(two.HasFlaggedLanguage(german));
    EXPECT_TRUE(two.HasFlaggedLanguage(LangInfo::GetPrimaryLanguage(russian)));
    EXPECT_TRUE(two.HasLanguageOfKind(false));
    EXPECT_FALSE(two.HasLanguageOfKind(true));
    EXPECT_EQ(two.GetGraphicsType(0), 0);  // Latin
    EXPECT_EQ(two.GetGraphicsType(1), 1);  // Cyrillic
    EXPECT_EQ(two.GetGraphicsType(1), 1);  // cached
    EXPECT_TRUE(two.HasLanguageOfGraphicsType(1));
    EXPECT_FALSE(two.HasLanguageOfGraphicsType(4));
    EXPECT_THROW(two.GetGraphicsType(2), Mrw::CInternalError);

    // The comparator is owned and reads the analyzer's mode.
    COptionParams p;
    p.options = 0x1;
    two.SetRecognitionMode(p, 0);
    EXPECT_EQ(two.Comparator().Owner()->ModeFlags() & 0x08, 0x08u);
}

TEST(ContextAnalyzer, SafeDigits)
{
    const Mrw::CUnicodeSet latin(Mrw::CUnicodeString(u"abcdefz"));
    EXPECT_EQ(CContextAnalyzer::ComputeSafeDigits(latin, false).ToString(), Mrw::CUnicodeString(u"23456789"));
    for (const char16_t ze : {u'\u0417', u'\u0437'}) {
        Mrw::CUnicodeSet cyrillic = latin;
        cyrillic.Add(ze);
        EXPECT_EQ(CContextAnalyzer::ComputeSafeDigits(cyrillic, false).ToString(), Mrw::CUnicodeString(u"2456789"));
    }
    const Mrw::CUnicodeSet thai = CContextAnalyzer::ComputeSafeDigits(latin, true);
    EXPECT_EQ(thai.Count(), 18);
    EXPECT_TRUE(thai.Has(u'\u0E50') && thai.Has(u'\u0E59'));
}

}  // namespace

namespace {

// The global translation table for one test (the pool is the test environment's).
struct SGlobalTable {
    SGlobalTable() { CreateGlobalTranslationTable(); }
    ~SGlobalTable() { DestroyGlobalTranslationTable(); }
};

TEST(ContextAnalyzer, PrepareSetsKeepsTheAlphabetsTranslations)
{
    const SGlobalTable global;
    CContextAnalyzer analyzer(Languages({"EnglishUnitedStates"}), 0);
    EXPECT_EQ(analyzer.Translations(), nullptr);
    const Mrw::CUnicodeSet alphabet(Mrw::CUnicodeString(u"abcABC"));
    analyzer.PrepareSets(alphabet);
    const int a = GetGraphemeByName("a"), x = GetGraphemeByName("x");
    EXPECT_TRUE(analyzer.AllowedGraphemes().Has(a));
    EXPECT_FALSE(analyzer.AllowedGraphemes().Has(x));
    ASSERT_NE(analyzer.Translations(), nullptr);
    const CTranslationTable& t = *analyzer.Translations();
    EXPECT_FALSE(t.Has(x));
    ASSERT_TRUE(t.Has(a));
    int kept = 0;
    for (int g = t.Has(0) ? 0 : t.Next(0); g >= 0; g = t.Next(g)) {
        EXPECT_TRUE(analyzer.AllowedGraphemes().Has(g));
        const CTranslationTable::CEntry& e = t.Get(g);
        for (int i = 0; i < e.count; ++i) {
            for (int k = 0; k < e.translations[i]->Length(); ++k) EXPECT_TRUE(alphabet.Has(e.translations[i]->Text()[k]));
            EXPECT_EQ(e.translations[i]->Flags() & 0x02, 0);
            ++kept;
        }
    }
    EXPECT_GT(kept, 0);
    // Without recognition languages, a translation tied to languages meets none of them.
    CContextAnalyzer none(STextLanguage{}, 0);
    none.PrepareSets(alphabet);
    const CTranslationTable::CEntry& e = GetGlobalTranslationTable().Get(a);
    for (int i = 0; i < e.count; ++i)
        if (e.translations[i]->Languages() != nullptr) {
            EXPECT_FALSE(none.IsTranslationAllowed(a, *e.translations[i]));
        }
}

}  // namespace
