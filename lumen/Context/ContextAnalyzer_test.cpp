// The context analyzer's own answers: the recognition mode, the slant rule against exact
// rational arithmetic, the main language, the safe digits, its processors and sets, and the alias
// list that inexact accent searches read.
#include "lumen/Context/ContextAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "lumen/Context/QualityPredictor.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/page/TestHost.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CContextAnalyzer;
using Context::STextLanguage;

// The flag word tested through flags comes from the base class, while this class supplies the
// option word. HasOption answers true when at least one bit of the mask is set, so a mask of
// several bits asks for any of them, not for all.
class COptionParams : public testhost::CParams {
public:
    bool HasOption(uint32_t mask) const override { return (options & mask) != 0; }
    uint32_t options = 0;
};

// Gives each named language the same flag word and leaves the flags of the text language itself at
// their default. A test that needs those sets them on the result, as the French case with bit 0x10
// does.
STextLanguage Languages(std::initializer_list<const char*> names, uint32_t flags = 0)
{
    STextLanguage t;
    for (const char* n : names) t.languages.push_back({flags, LangInfo::GetLanguageId(n), 1});
    return t;
}

TEST(ContextAnalyzer, RecognitionModeFromTheParameters)
{
    // A row that combines several input bits states the union of their results, not which input
    // gives which mode bit. The 0x40000 row repeats the whole 0x06E8 of the 0x80 row and adds
    // 0x3006, so that flag is expected to bring the other one's bits along.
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
    // One analyzer serves all the rows, so SetRecognitionMode has to replace the mode and not add
    // to it. The second row leaves 0x4400, and the third expects 0x06E8, in which bit 0x4000 is
    // absent.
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
    // With s = a/b and t = c/d, this rejects a negative a and an s above 2/5. It also settles the
    // sign of b: for a >= 0 a negative b makes 5a > 2b true, so below this line b is at least 0,
    // and it is 0 only when a is 0 too.
    if (a < 0 || I(5) * a > I(2) * b) return false;
    // |s - t| is |ad - bc| / |bd|. Each product of two 32-bit values can come near 2^62, so the
    // difference times 5 does not fit into 64 bits; this is why the arithmetic is done in 128.
    I diff = I(a) * d - I(b) * c, den = I(b) * d;
    if (diff < 0) diff = -diff;
    // The sign of the denominator is dropped because d may be negative. When bd is 0, the next
    // comparison holds only for a difference of 0.
    if (den < 0) den = -den;
    // Accepts a distance of up to 1/5, the bound included. For 1/10 and 3/10 the difference is 20
    // over 100, and 100 <= 100 holds; for 1/10 and 31/100 it is 210 over 1000, and 1050 <= 1000
    // does not.
    if (diff * 5 <= den) return true;
    // Looks at the sign of c alone, whatever d is. For 0/5 and -1/1 the distance is 5/5, too far
    // for the rule above, and the pair is accepted here.
    if (c <= 0 && a == 0) return true;
    // An s of exactly 2/5, the largest one let through above, goes with a t from 2/5 upwards
    // however far away it is. For 2/5 and 100/1 this reads 500 >= 2 and 10 == 10.
    if (I(5) * c >= I(2) * d && I(5) * a == I(2) * b) return true;
    // For a positive d this takes t from -1/5 to 0 together with s up to 1/5. With 1/5 and -1/5
    // the distance is 10/25, so 50 <= 25 fails above, while here -5 >= -5 and 5 <= 5 both hold.
    // Without Latin the same pair is refused.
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
    // INT32_MIN is listed because its negation does not fit into 32 bits, and its neighbours and
    // INT32_MAX because their products are the largest. The lambda below picks with % 11, which
    // has to follow the number of entries here.
    const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -5, -2, -1, 0, 1, 2, 5, INT32_MAX - 1, INT32_MAX};
    for (int i = 0; i < 4000; ++i) {
        // Half of the picks are extremes and the other half lie between -20 and 20. The small ones
        // make exact ties such as 1/5 and 2/5 likely, where < and <= give different answers. The
        // fixed seed repeats the same quadruples on each run.
        auto pick = [&]() -> int32_t { return rng() % 2 ? edges[rng() % 11] : int32_t(rng() % 41) - 20; };
        const int32_t a = pick(), b = pick(), c = pick(), d = pick();
        // ASSERT stops at the first mismatch, so one wrong rule does not print thousands of
        // failures. The four values in the message are enough to repeat the case by hand.
        ASSERT_EQ(latin.IsSlantCompatible(a, b, c, d), SlantReference(a, b, c, d, true)) << a << " " << b << " " << c << " " << d;
        ASSERT_EQ(cyrillic.IsSlantCompatible(a, b, c, d), SlantReference(a, b, c, d, false));
    }
}

TEST(ContextAnalyzer, MainLanguageAndLanguageQueries)
{
    // The default depends on the machine that runs the test, so it is read here and not written as
    // a constant.
    const int16_t user = LangInfo::GetUserDefaultLanguage();
    CContextAnalyzer none(STextLanguage{}, 0);
    EXPECT_EQ(none.MainLanguage(), user);
    EXPECT_FALSE(none.HasFlaggedLanguage());
    EXPECT_FALSE(none.HasLanguageOfKind(false));
    // With no languages even index 0 is out of range, and the call reports that by throwing
    // instead of returning a default type.
    EXPECT_THROW(none.GetGraphicsType(0), Mrw::CInternalError);

    CContextAnalyzer two(Languages({"German", "Russian"}, 0x01), 3);
    const int16_t german = LangInfo::GetLanguageId("German"), russian = LangInfo::GetLanguageId("Russian");
    ASSERT_GE(german, 0);
    ASSERT_GE(russian, 0);
    // The larger identifier is expected only when the user's language is neither of the two. On a
    // German or Russian machine the choice may depend on the user's language, so nothing is
    // claimed there.
    if (user != german && user != russian) {
        EXPECT_EQ(two.MainLanguage(), std::max(german, russian));
    }
    EXPECT_EQ(two.LanguageIndex(), 3);
    EXPECT_TRUE(two.HasFlaggedLanguage());
    EXPECT_TRUE(two.HasFlaggedLanguage(german));
    // The query also accepts a primary language, not just the full identifier stored in the list.
    EXPECT_TRUE(two.HasFlaggedLanguage(LangInfo::GetPrimaryLanguage(russian)));
    EXPECT_TRUE(two.HasLanguageOfKind(false));
    EXPECT_FALSE(two.HasLanguageOfKind(true));
    EXPECT_EQ(two.GetGraphicsType(0), 0);  // Latin
    EXPECT_EQ(two.GetGraphicsType(1), 1);  // Cyrillic
    EXPECT_EQ(two.GetGraphicsType(1), 1);  // cached
    EXPECT_TRUE(two.HasLanguageOfGraphicsType(1));
    EXPECT_FALSE(two.HasLanguageOfGraphicsType(4));
    // Valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(two.GetGraphicsType(2), Mrw::CInternalError);

    // The comparator is owned and reads the analyzer's mode.
    COptionParams p;
    p.options = 0x1;
    two.SetRecognitionMode(p, 0);
    // Option 0x1 becomes mode bit 0x08. Reading it through the comparator's owner shows that a
    // mode set after construction is visible there, so the comparator does not work from an
    // earlier copy.
    EXPECT_EQ(two.Comparator().Owner()->ModeFlags() & 0x08, 0x08u);
}

TEST(ContextAnalyzer, SafeDigits)
{
    const Mrw::CUnicodeSet latin(Mrw::CUnicodeString(u"abcdefz"));
    EXPECT_EQ(CContextAnalyzer::ComputeSafeDigits(latin, false).ToString(), Mrw::CUnicodeString(u"23456789"));
    // Either case of the Cyrillic letter alone is enough to take 3 out of the safe digits. The set
    // is copied afresh in each pass, so the second pass does not still contain the first letter.
    for (const char16_t ze : {u'\u0417', u'\u0437'}) {
        Mrw::CUnicodeSet cyrillic = latin;
        cyrillic.Add(ze);
        EXPECT_EQ(CContextAnalyzer::ComputeSafeDigits(cyrillic, false).ToString(), Mrw::CUnicodeString(u"2456789"));
    }
    // The 18 are the eight digits from 2 to 9 plus the ten Thai digits U+0E50 to U+0E59, of which
    // the check below reads the two ends.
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
    // There is no translation table until PrepareSets has run, so a caller has to be ready for
    // null before that.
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
    // Next(g) looks for an entry after g, so entry 0 has to be asked about separately or it would
    // be missed. A negative result ends the walk.
    for (int g = t.Has(0) ? 0 : t.Next(0); g >= 0; g = t.Next(g)) {
        EXPECT_TRUE(analyzer.AllowedGraphemes().Has(g));
        const CTranslationTable::CEntry& e = t.Get(g);
        for (int i = 0; i < e.count; ++i) {
            // One character outside the alphabet is enough to disqualify a translation, so the
            // text of each kept one is checked to its end.
            for (int k = 0; k < e.translations[i]->Length(); ++k) EXPECT_TRUE(alphabet.Has(e.translations[i]->Text()[k]));
            EXPECT_EQ(e.translations[i]->Flags() & 0x02, 0);
            ++kept;
        }
    }
    // Without this count the loop above would pass on a table whose entries hold no translations.
    EXPECT_GT(kept, 0);
    // Without recognition languages, a translation tied to languages meets none of them.
    CContextAnalyzer none(STextLanguage{}, 0);
    none.PrepareSets(alphabet);
    // The entry comes from the global table and not from the analyzer's own, since the filtered
    // table is where refused translations would already be gone.
    const CTranslationTable::CEntry& e = GetGlobalTranslationTable().Get(a);
    for (int i = 0; i < e.count; ++i)
        if (e.translations[i]->Languages() != nullptr) {
            EXPECT_FALSE(none.IsTranslationAllowed(a, *e.translations[i]));
        }
}

}  // namespace

namespace {

// A processor that records what the analyzer asks of it.
struct SFakeLog {
    // One pair for each call of the factory, with -1 as the language where the processor belongs
    // to none. The order of the pairs is part of what the tests compare.
    std::vector<std::pair<Context::EProcessorKind, int16_t>> made;
    int recomputed = 0;
};
// Set while an SFakeProcessors is alive and null otherwise. MakeFake uses it without a check, so
// it may be installed only through that struct; RecomputeSets does check, because the predictor
// test builds CFakeProcessor with no log.
SFakeLog* g_log = nullptr;

class CFakeProcessor : public Context::IContextProcessor {
public:
    CFakeProcessor(Context::EProcessorKind kind, bool usable) : m_kind(kind), m_usable(usable)
    {
        for (CGraphemeSet& s : m_graphemes) s.Clear();
    }
    bool IsUsable() override { return m_usable; }
    // The emergency kind is reported as 6 and the others as their enumerator's value. The
    // initialization test relies on that 6 to recognize the last processor.
    int GetKind() const override { return m_kind == Context::EProcessorKind::Emergency ? 6 : int(m_kind); }
    // A processor's nine sets are indexed by 3 x class + level, while the analyzer's CharacterSet
    // takes 3 x level + class. The digits stored below at class 0, level 1 are at index 1 here and
    // at index 3 there; mixing the two orders reads another set without any error.
    Mrw::CUnicodeSet GetCharacterSet(int cls, int level) const override { return m_sets[3 * cls + level]; }
    const CGraphemeSet& GetGraphemeSet(int cls, int level) const override { return m_graphemes[3 * cls + level]; }
    void RecomputeSets() override
    {
        if (g_log) ++g_log->recomputed;
    }
    uint32_t OptionWordA() const override { return optionA; }
    uint32_t OptionWordB() const override { return optionB; }
    // Compares addresses, so an equal but separate object is not held.
    bool IsHeldByModel(const void* p) const override { return p == held; }

    Mrw::CUnicodeSet m_sets[9];
    CGraphemeSet m_graphemes[9];
    uint32_t optionA = 0, optionB = 0;
    const void* held = nullptr;

private:
    Context::EProcessorKind m_kind;
    bool m_usable;
};

// Every kind is usable but the mixed-words one. The number processor reads digits (class 0,
// body level) and superscript digits (class 2, tail); a word processor reads its language's
// letters and holds grapheme "a" (class 0, lead) and the emergency one holds "z".
std::unique_ptr<Context::IContextProcessor> MakeFake(Context::EProcessorKind kind, Context::CContextAnalyzer&,
                                                     const IRecognitionLanguage* language,
                                                     const IDictionaryDescription*)
{
    using K = Context::EProcessorKind;
    // The call is logged before the processor exists, so the log also contains the mixed-words one
    // that the analyzer then drops as unusable.
    g_log->made.push_back({kind, language ? language->GetLanguageId() : int16_t(-1)});
    auto p = std::make_unique<CFakeProcessor>(kind, kind != K::MixedWords);
    if (kind == K::Number) {
        p->m_sets[3 * 0 + 1] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"0123456789"));
        p->m_sets[3 * 2 + 2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"12"));
        // The two option words are given to different kinds, B to the number processor and A to
        // the word processors. A search that stopped at the first processor, even when its word is
        // zero, would miss A.
        p->optionB = 1;
    }
    // The language is dereferenced below, so a word processor must be requested with one; the
    // number and emergency kinds are logged with none.
    if (kind == K::Word) {
        p->m_sets[0] = language->GetCharacterSet(0);
        p->m_graphemes[0].Add(GetGraphemeByName("a"));
        p->optionA = 1;
        p->held = language;
    }
    // No other fake holds "z" as a grapheme, so finding it in a united grapheme set shows that the
    // emergency processor was counted in.
    if (kind == K::Emergency) p->m_graphemes[0].Add(GetGraphemeByName("z"));
    return p;
}

// Keeps the previous factory and puts it back at the end, so a failed test does not leave its
// fakes installed for the next one. It must outlive each Initialize call that should produce
// fakes.
struct SFakeProcessors {
    SFakeProcessors() : previous(Context::SetCreateContextProcessorFunction(&MakeFake)) { g_log = &log; }
    ~SFakeProcessors()
    {
        Context::SetCreateContextProcessorFunction(previous);
        g_log = nullptr;
    }
    SFakeLog log;
    Context::CreateContextProcessorFunction previous;
};

TEST(ContextAnalyzer, InitializeAddsProcessorsInOrderAndUnitesTheirSets)
{
    const SGlobalTable global;
    const SFakeProcessors fakes;
    using K = Context::EProcessorKind;
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    const int16_t english = LangInfo::GetLanguageId("English"), russian = LangInfo::GetLanguageId("Russian");
    text->Add(english, LANGUAGE_HAS_CASE, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcz")));
    // A dictionary-only language whose one description is an expression: its expression
    // processor, then its word processor (it has a description); no identifier processor.
    testhost::CRecognitionLanguage& ru = text->Add(russian, LANGUAGE_DICTIONARY_ONLY, Mrw::CUnicodeSet(Mrw::CUnicodeString(u"\u0437")));
    // The list is emptied first so that the expression description is the only one, whatever the
    // language was created with.
    ru.dictionaries->items.clear();
    ru.dictionaries->items.push_back(Mrw::CPtr<IDictionaryDescription>(new testhost::CRegExpDictionary));
    CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 2);
    analyzer.Initialize();
    const std::vector<std::pair<K, int16_t>> expected = {
        {K::Number, -1}, {K::MixedWords, -1}, {K::Word, english}, {K::Identifier, english},
        {K::RegExp, russian}, {K::Word, russian}, {K::Emergency, -1}};
    EXPECT_EQ(fakes.log.made, expected);
    // The mixed-words processor said it is unusable.
    EXPECT_EQ(analyzer.ProcessorCount(), 6);
    // The vector starts with one null element on purpose: a copy that appended instead of
    // replacing would give seven elements and a null in front.
    std::vector<Context::IContextProcessor*> copy{nullptr};
    analyzer.CopyProcessors(copy);
    ASSERT_EQ(copy.size(), 6u);
    EXPECT_EQ(copy.back()->GetKind(), 6);

    // Character sets by 3 x level + class, each with the unknown character.
    EXPECT_TRUE(analyzer.CharacterSet(3 * 1 + 0).Has(u'7') && analyzer.CharacterSet(3 * 1 + 0).Has(u'\uE000'));
    EXPECT_TRUE(analyzer.CharacterSet(3 * 2 + 2).Has(u'2') && !analyzer.CharacterSet(3 * 2 + 2).Has(u'7'));
    // Index 0 unites the lead letters of both word processors, so a Latin letter and a Cyrillic
    // one are found in the same set.
    EXPECT_TRUE(analyzer.CharacterSet(0).Has(u'b') && analyzer.CharacterSet(0).Has(u'\u0437'));
    // No fake fills a set of class 1, while the number processor's superscript digits fill one of
    // class 2.
    EXPECT_FALSE(analyzer.HasClass1Characters());
    EXPECT_TRUE(analyzer.HasClass2Characters());
    EXPECT_EQ(analyzer.SafeDigits().ToString(), Mrw::CUnicodeString(u"2456789"));  // ze
    EXPECT_TRUE(analyzer.Alphabet().Contains(analyzer.AllCharacters()));
    Mrw::CUnicodeSet sets[3];
    // Here there is one set for each class, with its levels united: the digits of the body level
    // and the letters of the lead level both end up in sets[0].
    analyzer.AddCharacterSets(sets);
    EXPECT_TRUE(sets[0].Has(u'7') && sets[0].Has(u'a') && sets[2].Has(u'1') && !sets[1].Has(u'1'));

    // Grapheme sets leave the emergency processor out; the processors recompute theirs.
    EXPECT_TRUE(analyzer.ClassLevelGraphemes(0).Has(GetGraphemeByName("a")));
    EXPECT_FALSE(analyzer.ClassLevelGraphemes(0).Has(GetGraphemeByName("z")));
    // Initialize asks each of the six kept processors once, and a change of the user's graphemes
    // asks each once more, which makes twelve.
    EXPECT_EQ(fakes.log.recomputed, 6);
    analyzer.OnUserGraphemesChanged();
    EXPECT_EQ(fakes.log.recomputed, 12);

    // The first processor with an option word decides.
    COptionParams params;
    analyzer.SetRecognitionMode(params, 0, 0);
    EXPECT_TRUE(analyzer.HasProcessorOptionA() && analyzer.HasProcessorOptionB());
    // The word processor still has a nonzero option word A, yet the answer becomes false: mode bit
    // 0x20 overrides what the processors say. So the answer has to be worked out from the current
    // mode.
    params.options = 0x2;  // mode 0x20
    analyzer.SetRecognitionMode(params, 0, 0);
    EXPECT_FALSE(analyzer.HasProcessorOptionA());
    // Item 0 is the English language, whose address its word processor keeps. The analyzer's own
    // address is held by no fake, hence the false below.
    EXPECT_TRUE(analyzer.IsHeldByModel(text->languages->items[0].Get()));
    EXPECT_FALSE(analyzer.IsHeldByModel(&analyzer));
    // A language model is at work.
    EXPECT_TRUE(analyzer.AllowsCrossLineJoin());
    EXPECT_TRUE(analyzer.IsMarkedLanguage());  // Russian is dictionary-only
}

TEST(ContextAnalyzer, InitializeEdgeCases)
{
    const SGlobalTable global;
    const SFakeProcessors fakes;
    using K = Context::EProcessorKind;
    // No recognition languages: the user's language, no word processors, and the emergency
    // processor because the number processor is usable.
    CContextAnalyzer none(Mrw::CPtr<ITextLanguage>(new testhost::CTextLanguage), 0);
    none.Initialize();
    EXPECT_EQ(none.MainLanguage(), LangInfo::GetUserDefaultLanguage());
    const std::vector<std::pair<K, int16_t>> expected = {{K::Number, -1}, {K::MixedWords, -1}, {K::Emergency, -1}};
    // This comparison has to come before the second analyzer is initialized, because that one
    // writes to the same log.
    EXPECT_EQ(fakes.log.made, expected);
    // An expression description that claims another type is an internal error.
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    testhost::CRecognitionLanguage& l = text->Add(LangInfo::GetLanguageId("English"), 0, {});
    Mrw::CPtr<testhost::CRegExpDictionary> bad(new testhost::CRegExpDictionary);
    // The object still is an expression dictionary but now reports the user type. The disagreement
    // between the two is what Initialize refuses.
    bad->type = DICTIONARY_USER;
    l.dictionaries->items.push_back(Mrw::CPtr<IDictionaryDescription>(bad.Get()));
    CContextAnalyzer broken(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    EXPECT_THROW(broken.Initialize(), Mrw::CInternalError);
}

TEST(ContextAnalyzer, WithoutProcessorsTheLanguagesLettersAndNonLettersAreRead)
{
    const SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    text->Add(LangInfo::GetLanguageId("German"), LANGUAGE_HAS_CASE, {});
    CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    analyzer.Initialize();
    // This test installs no fakes and ends up with no processors, so the graphemes checked below
    // cannot come from any processor's sets.
    EXPECT_EQ(analyzer.ProcessorCount(), 0);
    const CGraphemeSet& allowed = analyzer.AllowedGraphemes();
    for (const char* name : {"a", "Z", "7", ".", ","}) EXPECT_TRUE(allowed.Has(GetGraphemeByName(name))) << name;
    int umlaut = -1, ze = -1;
    // Both lookups write their result through the second argument and must succeed, or the checks
    // below would ask about -1. U+0436 is a Cyrillic letter and serves as one that German does not
    // use.
    ASSERT_TRUE(FindGraphemeByText(u"\u00E4", umlaut) && FindGraphemeByText(u"\u0436", ze));
    EXPECT_TRUE(allowed.Has(umlaut));
    EXPECT_FALSE(allowed.Has(ze));
    const CContextGraphemeSet& context = *analyzer.GetGraphemeSet();
    EXPECT_TRUE(context.Has(umlaut) && !context.Has(ze));
}

// The sets of a small alphabet: accented letters widen to their bases and marks, look-alike
// shapes join with their letter as alias, and inexact accent searches start from the alias.
TEST(ContextAnalyzer, PrepareSetsAccentsLookAlikesAndAliases)
{
    const SGlobalTable global;
    CContextAnalyzer analyzer(Languages({"French"}), 0);
    // The alphabet has the accented e but not the plain one. That separates the two sets checked
    // below: the accented letter is allowed, and its base appears only among the extended
    // graphemes.
    const Mrw::CUnicodeSet alphabet(Mrw::CUnicodeString(u"lLOo\u00E9"));
    analyzer.PrepareSets(alphabet);
    const CGridAccentTable& accents = GetAccentTable();
    const int e = GetGraphemeByName("e"), eAcute = GetGraphemeByName("e/"), l = GetGraphemeByName("l"),
              l1 = GetGraphemeByName("l1"), O = GetGraphemeByName("O"), O1 = GetGraphemeByName("O1");
    ASSERT_TRUE(analyzer.AllowedGraphemes().Has(eAcute));
    EXPECT_FALSE(analyzer.AllowedGraphemes().Has(e));
    EXPECT_TRUE(analyzer.ExtendedGraphemes().Has(e));  // the base of e/
    // The mark is found through the accent kind recorded for the letter, so the test needs no name
    // for the mark's own grapheme.
    const CAccentMark& acute = FindAccentMarkByKind(accents[eAcute].kind);
    EXPECT_TRUE(analyzer.AccentSet(0).Has(acute.grapheme) && analyzer.AccentSet(2).Has(e));
    EXPECT_FALSE(analyzer.AccentSet(1).Has(acute.grapheme));
    EXPECT_TRUE(analyzer.ExtendedGraphemes().Has(l1) && analyzer.ExtendedGraphemes().Has(O1));
    EXPECT_FALSE(analyzer.AllowedGraphemes().Has(l1));
    bool l1Alias = false;
    // Each alias pair leads from a look-alike shape to a letter that is itself allowed, so
    // following an alias cannot bring in a letter from outside the alphabet.
    for (const Context::SGraphemeAlias& a : analyzer.Aliases()) {
        EXPECT_EQ(accents[a.grapheme].kind, LookAlikeAccent);
        EXPECT_TRUE(analyzer.AllowedGraphemes().Has(a.alias));
        l1Alias = l1Alias || (a.grapheme == l1 && a.alias == l);
    }
    EXPECT_TRUE(l1Alias);
    // The comparison looks at the grapheme alone, so entries of the same grapheme may follow one
    // another in any order.
    EXPECT_TRUE(std::is_sorted(analyzer.Aliases().begin(), analyzer.Aliases().end(),
                               [](const auto& x, const auto& y) { return x.grapheme < y.grapheme; }));
    // A ring whose allowed members are all marks above is uniform; the lone e/ is.
    EXPECT_TRUE(analyzer.UniformRingGraphemes().Has(eAcute));
    // No translation of the allowed graphemes lies in the characters of no processor.
    EXPECT_TRUE(analyzer.PlainGeometryGraphemes().Has(eAcute));
    // The text language's bit 0x10 keeps the set as allowed.
    STextLanguage marked = Languages({"French"});
    marked.flags = 0x10;
    CContextAnalyzer plain(marked, 0);
    plain.PrepareSets(alphabet);
    EXPECT_TRUE(plain.ExtendedGraphemes() == plain.AllowedGraphemes());
    EXPECT_TRUE(plain.Aliases().empty());
    (void)O;
}

// Restores the previous alias function when the test ends. Otherwise later searches would keep
// calling a function that reads this test's static values.
struct SAliasHook {
    explicit SAliasHook(GraphemeAliasFunction f) : previous(SetGraphemeAliasFunction(f)) {}
    ~SAliasHook() { SetGraphemeAliasFunction(previous); }
    GraphemeAliasFunction previous;
};

TEST(ContextAnalyzer, InexactAccentSearchStartsFromTheAlias)
{
    const CGridAccentTable& accents = GetAccentTable();
    // "x" has no accented forms of its own: an alias lends it those of "l".
    const int x = GetGraphemeByName("x"), l = GetGraphemeByName("l"), r = GetGraphemeByName("r");
    const int acute = accents[GetGraphemeByName("e/")].kind;
    const int lAcute = FindAccentedGrapheme(true, l, acute, accents);
    // These two lines fix the starting point: "l" has an acute form and an exact search from "x"
    // finds nothing, with 0 meaning no result. The inexact result below can therefore come only
    // from the alias.
    ASSERT_NE(lAcute, 0);
    ASSERT_EQ(FindAccentedGrapheme(true, x, acute, accents), 0);
    // Static because the lambda below captures nothing and can still read them, and because
    // s_count is changed after the hook is in place.
    static int s_x, s_l, s_r, s_count;
    s_x = x, s_l = l, s_r = r, s_count = 1;
    // The return value is the number of aliases, and the alias itself is written through the
    // reference. A grapheme other than "x" and "r" gets 0 and its alias is left untouched.
    const SAliasHook hook([](int g, int& alias) {
        if (g == s_x) alias = s_l;
        if (g == s_r) alias = s_l;
        return g == s_x || g == s_r ? s_count : 0;
    });
    EXPECT_EQ(FindAccentedGrapheme(false, x, acute, accents), lAcute);
    
    // "r" searches from itself first, then from its alias.
    const int rAcute = FindAccentedGrapheme(true, r, acute, accents);
    // The expected value depends on whether the accent table has an acute form of "r". If it does,
    // that form wins over the alias; if not, the alias leads to the form of "l".
    EXPECT_EQ(FindAccentedGrapheme(false, r, acute, accents), rAcute != 0 ? rAcute : lAcute);
    // More than one alias for a grapheme is not accepted: the search throws instead of choosing
    // one of them.
    s_count = 2;
    EXPECT_THROW(FindAccentedGrapheme(false, x, acute, accents), Mrw::CInternalError);
}

}  // namespace

namespace {

// Over an analyzer, the predictor reads for kind k and state s the processors' set of class k
// and level s: the same answer as a predictor over the processor's own sets.
TEST(ContextAnalyzer, QualityPredictorFromTheAnalyzersSets)
{
    const SGlobalTable global;
    std::mt19937 rng(7);
    const int base = GetGraphemeByName("a");
    // Points into a processor that the current round's analyzer owns, so it is valid only during
    // that round. The factory sets it anew each time an analyzer is initialized.
    static CFakeProcessor* s_only;
    static std::mt19937* s_rng;
    s_rng = &rng;
    struct SRestore {
        Context::CreateContextProcessorFunction previous;
        ~SRestore() { Context::SetCreateContextProcessorFunction(previous); }
    } restore{Context::SetCreateContextProcessorFunction(
        [](Context::EProcessorKind kind, Context::CContextAnalyzer&, const IRecognitionLanguage*,
           const IDictionaryDescription*) -> std::unique_ptr<Context::IContextProcessor> {
            // Null is an accepted answer from a factory: the analyzer skips that kind, and one
            // processor remains.
            if (kind != Context::EProcessorKind::Number) return nullptr;
            auto p = std::make_unique<CFakeProcessor>(kind, true);
            // Each of the six graphemes from "a" onwards enters each of the nine sets with even
            // odds. The variants below are drawn from the same six, so the sets really affect the
            // path.
            for (CGraphemeSet& set : p->m_graphemes)
                for (int g = 0; g < 6; ++g)
                    if ((*s_rng)() % 2) set.Add(GetGraphemeByName("a") + g);
            s_only = p.get();
            return p;
        })};
    for (int round = 0; round < 40; ++round) {
        CContextAnalyzer analyzer(Mrw::CPtr<ITextLanguage>(new testhost::CTextLanguage), 0);
        analyzer.Initialize();
        ASSERT_EQ(analyzer.ProcessorCount(), 1);
        Context::SGeneratorStretch s;
        // Between 2 and 4 positions, with one more vertex for the end, which gets no arcs of its
        // own.
        const int n = 2 + int(rng() % 3);
        s.last = n;
        s.vertices.resize(size_t(n) + 1);
        for (int p = 0; p < n; ++p)
            for (int a = 0; a < 2; ++a) {
                Context::SGeneratorArc arc;
                // The arcs lead one and two vertices ahead, cut off at the end. For n = 3 and p =
                // 2 both targets are 3, so the last position has two parallel arcs.
                arc.target = std::min(n, p + 1 + a);
                for (int v = 0; v < 3; ++v) {
                    Context::SGeneratorVariant var;
                    var.grapheme = base + int(rng() % 6);
                    var.weight = int16_t(20 + rng() % 40);
                    // Puts 0, 1 or 2 into bits 14 and 15, that is 0, 0x4000 or 0x8000. The value 3
                    // is never generated.
                    var.flags = uint32_t(rng() % 3) << 14;
                    arc.variants.push_back(var);
                }
                s.vertices[size_t(p)].arcs.push_back(arc);
            }
        // The processor's arrays are already ordered by 3 x class + level, so they are passed on
        // as they stand. The predictor built from the analyzer has to arrive at this same order
        // from the analyzer's side.
        const CGraphemeSet* own[9];
        for (int i = 0; i < 9; ++i) own[i] = &s_only->m_graphemes[i];
        Context::CQualityPredictor direct(s, own);
        Context::CQualityPredictor built = Context::CQualityPredictor::ConstructFromAnalyzer(s, analyzer);
        int32_t a = 0, b = 0;
        direct.FindBestPath(a);
        built.FindBestPath(b);
        EXPECT_EQ(a, b) << "round " << round;
    }
    // Without a session there is no current analyzer.
    Context::SGeneratorStretch s;
    s.last = 1;
    s.vertices.resize(2);
    EXPECT_THROW(Context::CQualityPredictor::ConstructFromAnalyzer(s), Mrw::CInternalError);
}

}  // namespace

namespace {

// The punctuation of each language: its row of the tables when it has letter case, the
// defaults without case or without a row, none for an uncased language read by expressions only.
TEST(ContextAnalyzer, PunctuationByLanguage)
{
    const SGlobalTable global;
    Lumen::CConstantRegistry& constants = Lumen::ModuleConstants();
    const auto& leading = constants.Get<Lumen::CLanguageTable>("LeadingPunctuationLanguages");
    const auto& trailing = constants.Get<Lumen::CLanguageTable>("TrailingPunctuationLanguages");
    auto of = [](const Context::CPunctuationSet& set) {
        std::vector<Mrw::CUnicodeString> out;
        for (int i = 0; i < set.GetCount(); ++i) out.push_back(set[i]);
        return out;
    };
    // The lists merged in order, as the analyzer's sets hold them.
    auto all = [&of](std::vector<const Lumen::CPunctuationSet*> lists) {
        Context::CPunctuationSet merged;
        for (const Lumen::CPunctuationSet* l : lists) merged.AddAll(Context::CPunctuationSet(*l));
        return of(merged);
    };
    const std::vector<const Lumen::CPunctuationSet*> leadingDefault{&constants.Get<Lumen::CPunctuationSet>("PunctuationSequences23")};
    const std::vector<const Lumen::CPunctuationSet*> trailingDefault{&constants.Get<Lumen::CPunctuationSet>("PunctuationSequences24")};
    const int16_t russian = LangInfo::GetLanguageId("Russian");
    // Russian must have its own row in the leading table, or the cased case would not show the
    // difference between a row and the defaults.
    ASSERT_NE(leading.FindRow(russian), nullptr);
    struct SCase {
        uint32_t flags;
        bool onlyExpressions;
        std::vector<Mrw::CUnicodeString> leading, trailing;
    } cases[] = {
        {LANGUAGE_HAS_CASE, false, all(leading.ListsFor<Lumen::CPunctuationSet>(russian)),
         all(trailing.ListsFor<Lumen::CPunctuationSet>(russian))},
        {0, false, all(leadingDefault), all(trailingDefault)},
        {LANGUAGE_DICTIONARY_ONLY, true, {}, {}},
        {LANGUAGE_DICTIONARY_ONLY, false, all(leadingDefault), all(trailingDefault)},
    };
    // The language is Russian in each case, so the differences come from the flags and the
    // expressions mark alone. The number prefixes and suffixes are expected to be the same in all
    // four.
    for (const SCase& c : cases) {
        STextLanguage t;
        t.languages.push_back({c.flags, russian, 1, c.onlyExpressions});
        CContextAnalyzer analyzer(t, 0);
        analyzer.Initialize();
        EXPECT_EQ(of(analyzer.LeadingPunctuation()), c.leading) << c.flags;
        EXPECT_EQ(of(analyzer.TrailingPunctuation()), c.trailing) << c.flags;
        EXPECT_EQ(of(analyzer.NumberPrefixes()), all({&constants.Get<Lumen::CPunctuationSet>("PunctuationSequences21")}));
        EXPECT_EQ(of(analyzer.NumberSuffixes()), all({&constants.Get<Lumen::CPunctuationSet>("PunctuationSequences22")}));
    }
    // Makes sure that the cased case did not pass by comparing two empty lists.
    EXPECT_FALSE(all(leading.ListsFor<Lumen::CPunctuationSet>(russian)).empty());
}

}  // namespace
