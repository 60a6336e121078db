/*
 * Checks the sets of punctuation strings and what is built on them. Small sets made by SetOf test
 * order, matching and the expansion of bullets; named start-up lists are then looked up and merged
 * by language; at the end a punctuation-string model weighs readings against them. Strings reads a
 * set back in the order it is held, so comparing two results also compares their order. The
 * fixture sets up the global table, a text language and an analyzer, which the model tests use.
 */
#include "lumen/Context/PunctuationSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/PunctStringModel.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CPunctuationSet;
using modeltest::Reading;
using Mrw::CUnicodeString;

class PunctuationSetsFixture : public ::testing::Test {
protected:
    // Declared first, so it exists before the analyzer is built and is destroyed after it.
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(Models::LF_LetterCase);
    // WithLetters runs inside this initializer and changes the language that text already holds,
    // so text must be declared above it.
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(WithLetters(text.Get())), 0};

    // The text language's own letters, which the punctuation-string model reads.
    static ITextLanguage* WithLetters(testhost::CTextLanguage* t)
    {
        // Replaces the set in the object itself, so the change is also seen through the pointer
        // the caller holds.
        t->sets[0] = Mrw::CUnicodeSet(CUnicodeString(u"abcdefghijklmnopqrstuvwxyz"));
        return t;
    }
};
using PunctuationSets = PunctuationSetsFixture;

std::vector<std::u16string> Strings(const CPunctuationSet& set)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < set.GetCount(); ++i) out.emplace_back(set[i].View());
    return out;
}

// Adds in the order given, and for strings of equal length the later one comes first: "." then ","
// is read back as "," then ".".
CPunctuationSet SetOf(std::initializer_list<const char16_t*> strings)
{
    CPunctuationSet set;
    for (const char16_t* s : strings) set.Add(CUnicodeString(s));
    return set;
}

// Strings stand by decreasing length, the last added of a length first; a string is held once,
// and growing the length index keeps the shorter strings findable.
TEST_F(PunctuationSets, OrderAndDuplicates)
{
    CPunctuationSet set = SetOf({u".", u",", u"..."});
    set.Add(u",");
    set.Add(u"(\"");
    // Longer than anything held so far, so the length index has to grow from 3 to 4. The lookups
    // below check that the strings of length 1 and 2 are still found.
    set.Add(u"....");
    EXPECT_EQ(Strings(set), (std::vector<std::u16string>{u"....", u"...", u"(\"", u",", u"."}));
    EXPECT_EQ(set.GetMaxLength(), 4);
    EXPECT_TRUE(set.Has(u".") && set.Has(u"(\"") && !set.Has(u"!"));
    const LineFrag::CContextVariant v = Reading({u".", u",", u"."});
    ASSERT_NE(set.FindMatch(&v, 0, 1, false), nullptr);
    EXPECT_EQ(set.FindMatch(&v, 1, 2, false)->View(), u",");
    // A string of length 3 is held, so length alone doesn't rule out a match; the comma in the
    // middle does.
    EXPECT_EQ(set.FindMatch(&v, 0, 3, false), nullptr);  // "..." needs "." at the middle letter

    CPunctuationSet merged = SetOf({u"!"});
    merged.AddAll(set);
    // Five strings join the one already there, and none of them is "!".
    EXPECT_EQ(merged.GetCount(), 6);
    const Mrw::CUnicodeSet chars = merged.GetCharacters();
    // The characters come from inside the strings and are counted once: six strings give five
    // characters, listed by code.
    EXPECT_EQ(chars.ToString().View(), u"!\"(,.");
}

TEST_F(PunctuationSets, FindMatch)
{
    // Held as "...", then "--" and the parenthesis with the quote, then ")" and "(", because
    // length comes first and the later addition wins within a length.
    const CPunctuationSet set = SetOf({u"(", u")", u"(\"", u"--", u"..."});
    struct Case {
        std::vector<std::u16string> letters;
        int start, end;
        // Passed on as the last argument of FindMatch. When it is true a letter read as "/" may
        // stand for a parenthesis: "/" and a quote over [0, 2) then match the opening parenthesis
        // with the quote. When it is false, "/" alone finds nothing.
        bool slash;
        const char16_t* match;  // null: none
    } cases[] = {
        {{u"(x"}, 0, 1, false, u"("},
        {{u"/"}, 0, 1, false, nullptr},
        {{u"/"}, 0, 1, true, u")"},  // the last added of length 1 comes first
        {{u"/", u"\""}, 0, 2, true, u"(\""},
        {{u"(/", u"\""}, 0, 2, false, u"(\""},
        {{u".", u".", u".", u"."}, 0, 4, false, nullptr},  // longer than any held string
        {{u".", u".", u"."}, 0, 3, false, u"..."},
        {{u"a", u"-", u"-"}, 1, 3, false, u"--"},
        {{u"a", u"-"}, 1, 1, false, nullptr},              // no string of length 0
    };
    for (const Case& c : cases) {
        const LineFrag::CContextVariant v = Reading(c.letters);
        const CUnicodeString* m = set.FindMatch(&v, c.start, c.end, c.slash);
        if (c.match == nullptr) {
            EXPECT_EQ(m, nullptr) << c.start << ' ' << c.end;
        } else {
            ASSERT_NE(m, nullptr) << c.start << ' ' << c.end;
            EXPECT_EQ(m->View(), c.match);
            // The result is one of the set's own strings, not text copied from the letters, which
            // matters where a "/" was matched as a parenthesis.
            EXPECT_TRUE(set.Has(*m));
        }
    }
    // A span that runs past the letters finds nothing; a reversed span or no variant is a fault.
    const LineFrag::CContextVariant two = Reading({u".", u"."});
    // "..." has the length of this span, so the end of the letters must stop the search, not the
    // lack of a string of length 3.
    EXPECT_EQ(set.FindMatch(&two, 0, 3, false), nullptr);
    EXPECT_THROW(set.FindMatch(&two, 2, 1, false), Mrw::CInternalError);
    // The null reading is an error even for an empty span, while an empty span on a real reading
    // merely finds nothing.
    EXPECT_THROW(set.FindMatch(nullptr, 0, 0, false), Mrw::CInternalError);
}

// An entry with the bullet stands for one string per bullet-like character (the bullet among
// them) and never for the bullet entry twice.
TEST_F(PunctuationSets, BulletExpansion)
{
    const Mrw::CUnicodeSet& bullets = Context::BulletLikeSet();
    // The counts below are built on this number, so the test stops here if it differs.
    ASSERT_EQ(bullets.Count(), 19);
    const char16_t bullet = UnicodeLangInfo::GetCharacter("blt");
    EXPECT_TRUE(bullets.Has(bullet));
    Lumen::CPunctuationSet list;
    // The names are separated by a space and give a string of two characters, the parenthesis and
    // the bullet. The expansion replaces the bullet and keeps the parenthesis.
    list.Add(UnicodeLangInfo::MakeStringFromNames("( blt"));
    list.Add(UnicodeLangInfo::MakeStringFromNames("( blt"));
    list.Add(UnicodeLangInfo::MakeStringFromNames("."));
    const CPunctuationSet set(list);
    // The bullet entry gives 19 strings, its repetition adds none and "." adds one, which makes
    // 20.
    EXPECT_EQ(set.GetCount(), 20);
    // Next returns the first member at or after its argument and a negative number when there are
    // no more, so c + 1 moves the walk on.
    for (int c = bullets.Next(0); c >= 0; c = bullets.Next(c + 1)) {
        const char16_t s[3] = {u'(', char16_t(c), 0};
        EXPECT_TRUE(set.Has(s)) << c;
    }
    // The start-up list of English leading punctuation: 11 entries, one of them the bullet.
    EXPECT_EQ(Context::StartupPunctuationSet("PunctuationSequences03").GetCount(), 10 + 19);
    // Seven with its "(c)" twice holds it once.
    EXPECT_EQ(Context::StartupPunctuationSet("PunctuationSequences07").GetCount(), 13 + 19);
}

TEST_F(PunctuationSets, EveryStartupListResolves)
{
    std::vector<std::string> names;
    // The numbers have two digits, so those below 10 take a leading zero in the name.
    for (int i = 1; i <= 24; ++i) names.push_back((i < 10 ? "PunctuationSequences0" : "PunctuationSequences") + std::to_string(i));
    for (const char* n : {"NumberSignSequences", "StandaloneSequences", "ClosingSequences"}) names.push_back(n);
    for (const std::string& n : names) {
        const CPunctuationSet& set = Context::StartupPunctuationSet(n.c_str());
        EXPECT_GT(set.GetCount(), 0) << n;
        EXPECT_FALSE(set.Has(u"")) << n;
        // Asking again gives the same object, so a list is not built anew for a second request and
        // its reference can be kept.
        EXPECT_EQ(&set, &Context::StartupPunctuationSet(n.c_str()));
    }
    // A name that doesn't exist is an internal error and not an empty set.
    EXPECT_THROW(Context::StartupPunctuationSet("PunctuationSequences25"), Mrw::CInternalError);
    // The numero sign entries: its own character, "N", "N N", "N" and the degree sign.
    const CPunctuationSet& numero = Context::StartupPunctuationSet("NumberSignSequences");
    EXPECT_EQ(numero.GetCount(), 4);
    EXPECT_TRUE(numero.Has(UnicodeLangInfo::MakeStringFromNames("N dg")));
}

TEST_F(PunctuationSets, Fillers)
{
    const char16_t star = UnicodeLangInfo::GetCharacter("black_star");
    const char16_t dash = UnicodeLangInfo::GetCharacter("--");
    struct Case {
        char16_t filler, c;
        bool lookAlike;
    } cases[] = {
        {u'.', u',', true}, {u'.', star, true}, {u'.', u'_', false}, {u'-', dash, true}, {u'_', u'.', true},
        {u'*', star, true}, {u'*', u'.', false}, {u'=', u'-', false}, {u'a', u'.', false},
    };
    // The relation runs one way: a stop counts as a look-alike in a run of underscores, but an
    // underscore does not in a run of stops. Callers must pass the filler first.
    for (const Case& c : cases) EXPECT_EQ(Context::IsFillerLookAlike(c.filler, c.c), c.lookAlike) << int(c.filler) << ' ' << int(c.c);
    // The long dash is a filler itself and also a look-alike of "-". The star is a look-alike of
    // the stop and the asterisk but can't form a run of its own.
    for (char16_t c : {u'.', u'-', u'_', u'*', u'=', dash}) EXPECT_TRUE(Context::IsFillerCharacter(c)) << int(c);
    for (char16_t c : {u',', u'a', star}) EXPECT_FALSE(Context::IsFillerCharacter(c)) << int(c);
}

// Each language takes the first row that holds it, the defaults without letter case or without
// a row, nothing when dictionary-only and read by expressions alone; several languages merge.
TEST_F(PunctuationSets, LanguageSelection)
{
    auto merged = [](std::initializer_list<int> lists) {
        CPunctuationSet set;
        // The order of the numbers is part of the expectation: within one length the list added
        // last stands first, so the same lists in another order could give another result.
        for (int n : lists) {
            const std::string name = (n < 10 ? "PunctuationSequences0" : "PunctuationSequences") + std::to_string(n);
            set.AddAll(Context::StartupPunctuationSet(name.c_str()));
        }
        return Strings(set);
    };
    const int16_t german = LangInfo::GetLanguageId("German"), russian = LangInfo::GetLanguageId("Russian");
    const auto& leadingTable = Lumen::ModuleConstants().Get<Lumen::CLanguageTable>("LeadingPunctuationLanguages");
    const auto& trailingTable = Lumen::ModuleConstants().Get<Lumen::CLanguageTable>("TrailingPunctuationLanguages");
    int16_t nowhere = 0;
    // Looks for a valid language that has no row in either table, and takes the first that fits.
    // Zero means none was found, and the assertion after the loop then ends the test.
    for (const char* name : {"Macedonian", "Thai", "OldGerman"}) {
        const int16_t id = LangInfo::GetLanguageId(name);
        if (LangInfo::IsValidLanguageId(id) && !leadingTable.FindRow(id) && !trailingTable.FindRow(id)) {
            nowhere = id;
            break;
        }
    }
    ASSERT_NE(nowhere, 0);
    using L = Context::SRecognitionLanguage;
    // Lists 23 and 24 are the defaults. German without the letter-case flag gets them although it
    // has rows in the tables. The two dictionary-only cases differ in the last field alone: true
    // leaves both sets empty, false gives the defaults. In the last case the lists of Russian come
    // before those of German.
    struct Case {
        std::vector<L> languages;
        std::vector<std::u16string> leading, trailing;
    } cases[] = {
        {{L{LANGUAGE_HAS_CASE, german}}, merged({3, 15, 14, 17}), merged({4, 16, 18})},
        {{L{0, german}}, merged({23}), merged({24})},
        {{L{LANGUAGE_HAS_CASE, nowhere}}, merged({23}), merged({24})},
        {{L{LANGUAGE_DICTIONARY_ONLY, german, 1, true}}, {}, {}},
        {{L{LANGUAGE_DICTIONARY_ONLY, german, 1, false}}, merged({23}), merged({24})},
        {{L{LANGUAGE_HAS_CASE, russian}, L{LANGUAGE_HAS_CASE, german}}, merged({1, 3, 15, 14, 17}),
         merged({2, 4, 16, 18})},
    };
    for (const Case& c : cases) {
        // Both sets start empty for each case, so nothing is carried over from the languages
        // before.
        CPunctuationSet leading, trailing;
        Context::FillLanguagePunctuation(c.languages, leading, trailing);
        EXPECT_EQ(Strings(leading), c.leading) << c.languages.size() << ' ' << c.languages[0].flags;
        EXPECT_EQ(Strings(trailing), c.trailing) << c.languages.size() << ' ' << c.languages[0].flags;
    }
}

TEST_F(PunctuationSets, PunctuationStringModel)
{
    Models::CPunctStringModel model(analyzer, false);
    // The model has to be prepared before its strings are read or readings are added.
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsNonWord());
    EXPECT_EQ(model.LanguageId(), analyzer.GetLanguage());
    EXPECT_EQ(model.StandaloneStrings().GetCount(),
              Context::StartupPunctuationSet("StandaloneSequences").GetCount());
    EXPECT_FALSE(model.StandaloneStrings().Has(u"<<"));  // French and Italian only
    // The percentage grows with the length up to 3 and stays at 100 from there, which the length 9
    // confirms. The single "-" further down gets its weight of 30 from here.
    for (auto [length, weight] : {std::pair{0, 0}, {1, 30}, {2, 50}, {3, 100}, {9, 100}})
        EXPECT_EQ(model.GetDictionaryPercent(length, false), weight) << length;

    const std::u16string numero(1, UnicodeLangInfo::GetCharacter("dg"));
    struct Case {
        std::vector<std::u16string> letters;
        const char16_t* written;  // null: dropped; u"": kept unweighed
        // Compared when a text is expected; for dropped and unweighed readings the loop goes on
        // before it gets there.
        int weight;
    } cases[] = {
        {{u".", u".,", u".", u".", u".", u"."}, u"......", 100},     // a filler run
        {{u"-", u"-", u"-", u"-"}, u"", 0},                          // four are too few
        {{u"Nx", u".", u"."}, u"N..", 100},                          // a numero run
        {{u"N", u".", u"x"}, nullptr, 0},                            // the run needs its stops
        {{u"(", u"!", u")"}, u"(!)", 100},                           // a stand-alone string
        {{u"-"}, u"-", 30},
        {{u"ab", u"b"}, u"", 0},
        {{u"a", numero + u"o"}, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The model keeps the readings of earlier cases, and the return value tells whether this
        // one was taken.
        const int kept = model.AddVariant(Reading(c.letters));
        if (c.written == nullptr) {
            EXPECT_EQ(kept, 0) << c.letters.size();
            continue;
        }
        // Must hold before back() is used, which would otherwise return the reading of an earlier
        // case.
        ASSERT_EQ(kept, 1) << c.letters.size();
        const LineFrag::CContextVariant& v = model.Variants().back();
        if (*c.written == 0) {
            // A reading that matches no rule stays in the model without the mark: four dashes are
            // below the five letters a run needs.
            EXPECT_FALSE(v.Has(LineFrag::CContextVariant::CV_Spelled));
            continue;
        }
        std::u16string text;
        for (int i = 0; i < v.Length; ++i) {
            // A match also settles the letters: the second letter of the first case offered a stop
            // and a comma and must be left with the stop. Looking at the first character alone
            // would not show a choice still open.
            EXPECT_EQ(v.TextLength(i), 1) << i;
            text += v.Letters[i].Text[0];
        }
        EXPECT_EQ(text, c.written);
        EXPECT_EQ(v.Weight2, c.weight);
        EXPECT_TRUE(v.Has(LineFrag::CContextVariant::CV_Spelled));
    }
}

TEST_F(PunctuationSets, FrenchTextStandsClosingQuotesAlone)
{
    Mrw::CPtr<testhost::CTextLanguage> french(new testhost::CTextLanguage);
    french->Add(LangInfo::GetLanguageId("French"), Models::LF_LetterCase, Mrw::CUnicodeSet(CUnicodeString(u"abc")));
    Context::CContextAnalyzer frenchAnalyzer{Mrw::CPtr<ITextLanguage>(WithLetters(french.Get())), 0};
    Models::CPunctStringModel model(frenchAnalyzer, false);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.StandaloneStrings().Has(UnicodeLangInfo::MakeStringFromNames("<<")));
    // A text without letter case has no stand-alone strings at all.
    Mrw::CPtr<testhost::CTextLanguage> plain = modeltest::OneLanguage(0);
    Context::CContextAnalyzer plainAnalyzer{Mrw::CPtr<ITextLanguage>(WithLetters(plain.Get())), 0};
    Models::CPunctStringModel plainModel(plainAnalyzer, false);
    ASSERT_TRUE(plainModel.CheckAndPrepare());
    EXPECT_EQ(plainModel.StandaloneStrings().GetCount(), 0);
}

}  // namespace
