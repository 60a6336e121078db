// Tests of the module's start-up constants built from data/constants: every name resolves in its
// vocabulary, the lists have the counts they must have, and the tables answer as their readers
// expect. CJK ranges and case variants are checked against ICU.
#include "lumen/VidOvide/charclasses/StartupConstants.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <atomic>
#include <map>
#include <thread>
#include <set>
#include <sstream>

#include "lumen/VidOvide/charclasses/CharacterTools.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace Lumen {
namespace {

class StartupConstantsTest : public ::testing::Test {
protected:
    // Built in the first test's set-up, so that a failure fails that test instead of skipping.
    void SetUp() override {
        if (!s_built) {
            ASSERT_NO_THROW(BuildStartupConstants());
            s_built = true;
        }
    }
    static void TearDownTestSuite() {
        DestroyStartupConstants();
        s_built = false;
    }
    static inline bool s_built = false;
    const CConstantRegistry& C = ModuleConstants();
};

const SNameListRecord& RecordOf(const std::string& name) {
    for (const auto& unit : ConstantUnits())
        for (const auto& record : unit.records)
            if (record.name == name) return record;
    throw std::runtime_error("no record " + name);
}

std::vector<std::string> Words(const std::string& list) {
    std::istringstream in(list);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(StartupConstantsData, EveryKindHasABuilder) {
    std::set<std::string> missing;
    for (const auto& unit : ConstantUnits())
        for (const auto& record : unit.records)
            if (ConstantBuilders().find(record.kind) == ConstantBuilders().end())
                missing.insert(record.kind);
    EXPECT_TRUE(missing.empty()) << *missing.begin();
}

// The grapheme names of a record of the grapheme vocabulary (group names left out).
std::vector<std::string> GraphemeNamesOf(const SNameListRecord& r) {
    std::vector<std::string> names;
    auto add = [&](const std::string& list) {
        for (const std::string& w : Words(list))
            if (w != "@ALL" && w != "@CJK") names.push_back(w);
    };
    if (r.kind == "grapheme") add(r.fields.at(0));
    if (r.kind == "graphemes") add(r.fields.at(0));
    if (r.kind == "graphemeunion")
        for (const std::string& f : r.fields)
            if (f[0] == ':') add(f.substr(1));
    if (r.kind == "classes" || r.kind == "readings")
        for (const SNameListLine& e : r.entries) add(e.fields.at(0));
    if (r.kind == "graphemepairs")
        for (const SNameListLine& e : r.entries) {
            add(e.fields.at(0));
            add(e.fields.at(1));
        }
    if (r.kind == "cutrules")
        for (const SNameListLine& e : r.entries) {
            add(e.fields.at(0));
            add(e.fields.at(2));
        }
    if (r.kind == "divisionrules")
        for (const SNameListLine& e : r.entries)
            for (const std::string& f : e.fields) add(f);
    if (r.kind == "substitutions")
        for (const SNameListLine& e : r.entries) {
            add(e.fields.at(0));
            add(e.fields.at(1));
        }
    return names;
}

// Every grapheme name of the lists is in the grapheme catalog (a LangInfo name in a grapheme
// list would fail here), listed all at once so that a gap in the catalog shows whole.
TEST(StartupConstantsData, EveryGraphemeNameResolves) {
    std::set<std::string> unknown;
    for (const auto& unit : ConstantUnits())
        for (const auto& record : unit.records)
            for (const std::string& name : GraphemeNamesOf(record)) {
                int id = 0;
                if (!FindGraphemeByName(ToNameList(name).Ptr(), id))
                    unknown.insert(record.name + ": " + name);
            }
    std::string all;
    for (const std::string& u : unknown) all += u + "\n";
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " unknown:\n" << all;
}

TEST_F(StartupConstantsTest, LetterListsHaveTheirCounts) {
    struct Case {
        const char* name;
        size_t names, distinctNames;
    };
    for (Case c :
         {Case{"VowelCharacters", 264, 264}, Case{"ConsonantCharacters", 390, 389},
          Case{"CyrillicLetterCharacters", 66, 66}, Case{"ArmenianLetterCharacters", 77, 77},
          Case{"GreekLetterCharacters", 49, 49}}) {
        auto words = Words(RecordOf(c.name).fields.at(0));
        EXPECT_EQ(words.size(), c.names) << c.name;
        EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), c.distinctNames)
            << c.name;
        // Each distinct name is its own character in these alphabets.
        EXPECT_EQ(C.Get<Mrw::CUnicodeSet>(c.name).Count(), static_cast<int>(c.distinctNames))
            << c.name;
    }
}

TEST_F(StartupConstantsTest, TablesHaveTheirCountsAndEnds) {
    struct Case {
        const char* name;
        size_t entries;
    };
    for (Case c :
         {Case{"UnitSuffixes", 28}, Case{"EnglishSuffixes", 42}, Case{"UkrainianSuffixes", 93},
          Case{"BashkirSuffixes", 7}, Case{"CatalanSuffixes", 5}}) {
        const CSuffixTable& t = C.Get<CSuffixTable>(c.name);
        ASSERT_EQ(t.size(), c.entries + 1) << c.name;
        EXPECT_TRUE(t.back().text.IsEmpty()) << c.name;
    }
    EXPECT_EQ(C.Get<CPunctuationSet>("PunctuationSequences09").GetCount(), 120);
    EXPECT_EQ(C.Get<CPunctuationSet>("PunctuationSequences21").GetCount(), 107);
    EXPECT_EQ(C.Get<CPunctuationSet>("StandaloneSequences").GetCount(), 30);
    const CWordList& phone = C.Get<CWordList>("LithuanianPhoneLabels");
    ASSERT_EQ(phone.size(), 19u);
    EXPECT_EQ(phone[17], Mrw::CUnicodeString(u"Faksas:"));
    EXPECT_TRUE(phone[18].IsEmpty());
}

TEST_F(StartupConstantsTest, EnglishOrdinalNeedsItsLastDigit) {
    const CSuffixTable& english = C.Get<CSuffixTable>("EnglishSuffixes");
    const SNumberSuffix& st = english.at(0);
    EXPECT_EQ(st.text, Mrw::CUnicodeString(u"st"));
    EXPECT_TRUE(st.AcceptsLastDigit(u'1'));
    EXPECT_FALSE(st.AcceptsLastDigit(u'2'));
    EXPECT_EQ(st.flags, SUFFIX_HYPHEN_ACCEPTED | SUFFIX_MAY_BE_RAISED);
    // Cyrillic names become Cyrillic letters; a literal keeps its characters.
    EXPECT_EQ(C.Get<CSuffixTable>("RussianSuffixes").at(6).text, Mrw::CUnicodeString(u"го"));
    EXPECT_EQ(C.Get<CWordList>("DutchCurrencyPrefixes").at(6), Mrw::CUnicodeString(u"dfl."));
}

TEST_F(StartupConstantsTest, PunctuationNeighbours) {
    const auto& n = C.Get<CPunctuationNeighbours>("PunctuationNeighbours");
    EXPECT_TRUE(n.HasRow(u'='));
    for (char16_t d : {u'.', u'-', u'=', u'\u2022'}) EXPECT_FALSE(n.Accepts(u'=', d));
    const Mrw::CUnicodeSet& bullets = C.Get<Mrw::CUnicodeSet>("BulletSymbolCharacters");
    for (int d = bullets.Next(0); d >= 0; d = bullets.Next(d + 1))
        EXPECT_TRUE(n.Accepts(u'.', static_cast<char16_t>(d))) << d;
    EXPECT_TRUE(n.Accepts(u'.', u'\u00AB'));   // <<
    EXPECT_FALSE(n.Accepts(u'_', u'\u2022'));  // its set holds no bullet
    EXPECT_FALSE(n.HasRow(u'a'));
    EXPECT_FALSE(n.Accepts(u'a', u'.'));
}

TEST_F(StartupConstantsTest, PlainTextsKeepTheirSpaces) {
    EXPECT_EQ(C.Get<Mrw::CUnicodeString>("LogWhiteSpace"), Mrw::CUnicodeString(u" \t\n\r"));
    EXPECT_EQ(C.Get<Mrw::CUnicodeString>("HandlerTraceLabel1"),
              Mrw::CUnicodeString(u"аргумент_не = "));
    EXPECT_EQ(C.Get<Mrw::CUnicodeString>("SectionName1"), Mrw::CUnicodeString(u"Lumen\\Binarizer"));
    EXPECT_EQ(C.Get<Mrw::CUnicodeString>("CompiledProgramGrapheme96"), Mrw::CUnicodeString(u"u~"));
}

TEST_F(StartupConstantsTest, EveryLanguageNameIsKnown) {
    for (const auto& name : C.Names()) {
        if (C.KindOf(name) == "language") {
            EXPECT_TRUE(LangInfo::IsValidLanguageId(C.Get<int16_t>(name))) << name;
        }
    }
    EXPECT_EQ(C.Get<int16_t>("ThaiLanguageId"), LangInfo::GetLanguageId("Thai"));
}

TEST_F(StartupConstantsTest, SharedCharactersByTheirNames) {
    EXPECT_EQ(C.Get<char16_t>(NamelessKey("character", "CARRY")),
              UnicodeLangInfo::GetCharacter("CARRY"));
    EXPECT_EQ(C.Get<char16_t>(NamelessKey("character", "dg")), u'\u00B0');
    const Mrw::CUnicodeSet& letterOrDigit = C.Get<Mrw::CUnicodeSet>("LetterOrDigitCharacters");
    EXPECT_TRUE(letterOrDigit.Has(u'7'));
    EXPECT_TRUE(letterOrDigit.Has(u'ж'));
    EXPECT_FALSE(letterOrDigit.Has(u'.'));
}

// The CJK set holds exactly the code units of its 13 Unicode blocks, as ICU assigns them.
TEST_F(StartupConstantsTest, CjkCharactersAreTheirIcuBlocks) {
    const std::set<int> blocks = {UBLOCK_CJK_UNIFIED_IDEOGRAPHS,
                                  UBLOCK_CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A,
                                  UBLOCK_CJK_COMPATIBILITY_IDEOGRAPHS,
                                  UBLOCK_KANBUN,
                                  UBLOCK_CJK_RADICALS_SUPPLEMENT,
                                  UBLOCK_KANGXI_RADICALS,
                                  UBLOCK_IDEOGRAPHIC_DESCRIPTION_CHARACTERS,
                                  UBLOCK_BOPOMOFO,
                                  UBLOCK_HIRAGANA,
                                  UBLOCK_KATAKANA,
                                  UBLOCK_HANGUL_SYLLABLES,
                                  UBLOCK_HANGUL_JAMO,
                                  UBLOCK_HANGUL_COMPATIBILITY_JAMO};
    const Mrw::CUnicodeSet& cjk = C.Get<Mrw::CUnicodeSet>("CjkCharacters");
    for (int c = 0; c < 0x10000; ++c)
        ASSERT_EQ(cjk.Has(static_cast<char16_t>(c)), blocks.count(ublock_getCode(c)) == 1)
            << std::hex << c;
}

// The CJK grapheme sets are every defined grapheme whose one character is a CJK character,
// the group's members each as its named grapheme: checked id by id over the whole id range.
TEST_F(StartupConstantsTest, CjkGraphemeSetsAreTheDefinedGraphemesOfCjkCharacters) {
    const Mrw::CUnicodeSet& cjk = C.Get<Mrw::CUnicodeSet>("CjkCharacters");
    CGraphemeSet plain, named;
    plain.Clear();
    named.Clear();
    for (int id = 0; id < GraphemeIdsCount; ++id) {
        char16_t c = 0;
        if (IsDefinedGrapheme(id) && GetGraphemeCharacter(id, c) && cjk.Has(c)) {
            plain.Add(id);
            named.Add(ToNamedGrapheme(id));
        }
    }
    EXPECT_GT(plain.GetNext(FirstCharacterGrapheme + 0x4DFF), 0);
    EXPECT_TRUE(C.Get<CGraphemeSet>("CjkGraphemes") == plain);
    EXPECT_TRUE(C.Get<CGraphemeSet>("CjkGraphemeGroup") == named);
    for (int id = 0; id < GraphemeIdsCount; ++id) {
        ASSERT_EQ(C.Get<CGraphemeSet>("CjkGraphemes").Has(id), plain.Has(id)) << id;
        ASSERT_EQ(C.Get<CGraphemeSet>("CjkGraphemeGroup").Has(id), named.Has(id)) << id;
    }
}

// The counts that the lists must have, as checksums of their extraction: entries of tables
// and lists, and the constants of the units that hold only one kind.
TEST_F(StartupConstantsTest, ListsAndUnitsHaveTheirCounts) {
    struct Table {
        const char* name;
        size_t rows;
    };
    for (Table t : {Table{"NumberSuffixLanguages", 29}, Table{"NumberPrefixLanguages", 7},
                    Table{"PhoneLabelLanguages", 11}, Table{"LeadingPunctuationLanguages", 14},
                    Table{"TrailingPunctuationLanguages", 12}})
        EXPECT_EQ(C.Get<CLanguageTable>(t.name).Rows().size(), t.rows) << t.name;
    const int sequences[24] = {16, 78, 11, 48, 16, 12, 15, 60, 120, 9,  4,  60,
                               10, 4,  3,  17, 3,  18, 3,  16, 107, 48, 22, 74};
    for (int i = 0; i < 24; ++i) {
        std::string name =
            std::string("PunctuationSequences") + (i < 9 ? "0" : "") + std::to_string(i + 1);
        EXPECT_EQ(C.Get<CPunctuationSet>(name).GetCount(), sequences[i]) << name;
    }
    EXPECT_EQ(C.Get<CConstantList>("AccentExtendedGraphemeSets").size(), 20u);
    EXPECT_EQ(C.Get<CConstantList>("GraphicsTypeLetterSets").size(), 5u);
    EXPECT_EQ(RecordOf("CjkCharacters").entries.size(), 13u);
    std::map<std::string, int> perUnit;
    for (const auto& name : C.Names()) ++perUnit[C.UnitOf(name)];
    EXPECT_EQ(perUnit["shared graphemes"], 23);
    EXPECT_EQ(perUnit["shared characters"], 29);
    EXPECT_EQ(perUnit["languages"], 20 + 2);  // and the two language sets
    EXPECT_EQ(perUnit["compiled structural programs"], 96);
}

// The character pairs of context fragments: ten records, each its grapheme, set and value.
TEST_F(StartupConstantsTest, ContextFragmentPairs) {
    auto G = [](const char* name) { return GetGraphemeByName(name); };
    const CGraphemePairs& pairs = C.Get<CGraphemePairs>("ContextFragmentPairs");
    ASSERT_EQ(pairs.size(), 10u);
    struct Want {
        const char* grapheme;
        std::vector<const char*> set;
        int32_t value;
    };
    const Want want[10] = {
        {"-", {"."}, 10},      {"blt", {"."}, 10},
        {"D", {"O", "Q"}, 16}, {"Q", {"O", "D"}, 10},
        {"\xD6", {"M", "N", "\xCF"}, 10},  // Ц; П
        {"b", {"6", "L"}, 10}, {"S", {"3", "5"}, 10},
        {"E", {"2"}, 10},      {"a", {"2"}, 10},
        {"\xE3" "1", {"2"}, 10},  // г1
    };
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(pairs[i].grapheme, G(want[i].grapheme)) << i;
        EXPECT_EQ(pairs[i].value, want[i].value) << i;
        CGraphemeSet set;
        set.Clear();
        for (const char* name : want[i].set) set.Add(G(name));
        EXPECT_EQ(pairs[i].set, set) << i;
    }
}

// The one-letter words of a language: the words of every row whose set holds it, none for a
// language no row names, and an array over every language id.
TEST_F(StartupConstantsTest, OneLetterWordsByLanguage) {
    auto id = [](const char* name) { return LangInfo::GetLanguageId(name); };
    const COneLetterWords& words = C.Get<COneLetterWords>("OneLetterWords");
    EXPECT_EQ(words.GetRowCount(), 22);
    EXPECT_EQ(words.GetLanguageCount(), LangInfo::languagesCount);
    struct Case {
        const char* language;
        std::u16string words;
    };
    for (const Case& c :
         {Case{"EnglishUnitedStates", u"AaIJj"}, Case{"EnglishUnitedKingdom", u"AaIJj"},
          Case{"German", u""}, Case{"Thai", u""}, Case{"Italian", u"AaEe\u00C8\u00E8"},
          Case{"Spanish", u"AaIiOo\u00D3\u00F3Yy"},
          Case{"Russian", u"АаБбВвГгЖжИиКкЛлОоСсУуЯя"},
          Case{"Ukrainian", u"\u0406\u0456\u0404\u0454АаБбВвЖжЗзОоУуЯя"}}) {
        ASSERT_GE(id(c.language), 0) << c.language;
        EXPECT_EQ(std::u16string(words.WordsOf(id(c.language)).View()), c.words) << c.language;
    }
    EXPECT_TRUE(words.IsWord(id("Russian"), u'я'));
    EXPECT_FALSE(words.IsWord(id("Russian"), u'a'));  // the Latin letter
    EXPECT_FALSE(words.IsWord(-1, u'a'));
    EXPECT_TRUE(words.WordsOf(LangInfo::languagesCount).IsEmpty());
}

// Readers take the first row that holds their language, even a row without lists.
TEST_F(StartupConstantsTest, LanguageTablesTakeTheFirstRow) {
    auto id = [](const char* name) { return LangInfo::GetLanguageId(name); };
    const CLanguageTable& trailing = C.Get<CLanguageTable>("TrailingPunctuationLanguages");
    const CPunctuationSet* s02 = &C.Get<CPunctuationSet>("PunctuationSequences02");
    const CPunctuationSet* s11 = &C.Get<CPunctuationSet>("PunctuationSequences11");
    using Lists = std::vector<const CPunctuationSet*>;
    EXPECT_EQ(trailing.ListsFor<CPunctuationSet>(id("Russian")), Lists{s02});
    for (const char* language : {"Tatar", "Bashkir"}) {
        ASSERT_GE(id(language), 0) << language;
        EXPECT_EQ(trailing.ListsFor<CPunctuationSet>(id(language)), (Lists{s02, s11})) << language;
    }
    EXPECT_EQ(trailing.FindRow(id("Thai")), nullptr);
    EXPECT_TRUE(trailing.ListsFor<CPunctuationSet>(id("Thai")).empty());

    const CLanguageTable& suffixes = C.Get<CLanguageTable>("NumberSuffixLanguages");
    for (const char* language : {"Italian", "Tatar"}) {
        const CLanguageTable::SRow* row = suffixes.FindRow(id(language));
        ASSERT_NE(row, nullptr) << language;
        EXPECT_TRUE(row->lists.empty()) << language;
        EXPECT_TRUE(suffixes.ListsFor<CSuffixTable>(id(language)).empty()) << language;
    }
    EXPECT_EQ(suffixes.ListsFor<CSuffixTable>(id("Bashkir")),
              std::vector<const CSuffixTable*>{&C.Get<CSuffixTable>("BashkirSuffixes")});
    // A list read as the wrong type is refused.
    EXPECT_THROW(suffixes.ListsFor<CWordList>(id("Bashkir")), Mrw::CInternalError);
}

TEST_F(StartupConstantsTest, LanguageSetsByFamily) {
    const CLanguageIdSet& english = C.Get<CLanguageIdSet>("EnglishLanguages");
    for (const char* name : {"EnglishAustralianLanguageId", "EnglishCanadianLanguageId",
                             "EnglishNewZealandLanguageId", "EnglishSouthAfricaLanguageId",
                             "EnglishUnitedStatesLanguageId", "EnglishUnitedKingdomLanguageId"})
        EXPECT_TRUE(english.Has(C.Get<int16_t>(name))) << name;
    EXPECT_FALSE(english.Has(C.Get<int16_t>("GermanLanguageId")));
    const CLanguageIdSet& ukrainian = C.Get<CLanguageIdSet>("GlobalTranslationTableLanguages3");
    int members = 0;
    for (int i = 0; i < CLanguageIdSet::Capacity; ++i) members += ukrainian.Has(i);
    EXPECT_EQ(members, 1);
    EXPECT_TRUE(ukrainian.Has(C.Get<int16_t>("UkrainianLanguageId")));
}

TEST_F(StartupConstantsTest, SharedGraphemeSetsAndUnions) {
    auto G = [](const char* name) { return GetGraphemeByName(name); };
    EXPECT_EQ(C.Get<int32_t>(NamelessKey("grapheme", "|")), G("|"));
    const CGraphemeSet& strokes =
        C.Get<CGraphemeSet>("VerticalStrokeGraphemes");  // a doubled space
    for (const char* name : {"|", "I", "l", "1", "l1", "|1", "ar_l"})
        EXPECT_TRUE(strokes.Has(G(name))) << name;
    EXPECT_TRUE(C.Get<CGraphemeSet>("ICommaGraphemes").Has(G("i,")));
    // Cyrillic letters stand for themselves in grapheme lists.
    EXPECT_TRUE(C.Get<CGraphemeSet>("ThreeStemGraphemes").Has(G("\xD8")));  // Ш in Windows-1251
    const CGraphemeSet& union4 = C.Get<CGraphemeSet>("StrokeMarkPunctuationGraphemes");
    // Its operands as they stood when it was built (the accent extension widens one of them
    // later, and the union keeps what it took).
    for (const char* operand :
         {"StopPunctuationGraphemes", "SymbolAndMarkGraphemes", "QuoteOneGraphemes"}) {
        CGraphemeSet both = union4 & C.Get<CGraphemeSet>(operand);
        EXPECT_EQ(both, C.Get<CGraphemeSet>(operand)) << operand;
    }
    CGraphemeSet strokeLike;
    strokeLike.FromString(ToNameList(RecordOf("StrokeLikeGraphemes").fields.at(0)).Ptr());
    EXPECT_EQ(union4 & strokeLike, strokeLike);
    EXPECT_FALSE(union4.Has(G("I/")));
    EXPECT_TRUE(C.Get<CGraphemeSet>("StrokeLikeGraphemes").Has(G("I/")));
    EXPECT_TRUE(C.Get<CGraphemeSet>("BracketAndMarkGraphemes").Has(G("{")));
}

// The symbol shapes are nineteen graphemes, each read as its own symbol character (ICU's
// categories So and Sm); the stem fragment of the Cyrillic te is a grapheme of the narrow set.
TEST_F(StartupConstantsTest, SymbolGraphemesAreNineteenSymbolShapes) {
    const CGraphemeSet& symbols = C.Get<CGraphemeSet>("SymbolGraphemes");
    std::set<char16_t> characters;
    int count = 0;
    for (int id = symbols.GetFirst(); id >= 0; id = symbols.GetNext(id)) {
        ++count;
        std::u16string text(GetGraphemeText(id).View());
        ASSERT_EQ(text.size(), 1u) << id;
        EXPECT_TRUE(U_GET_GC_MASK(text[0]) & (U_GC_SO_MASK | U_GC_SM_MASK))
            << std::hex << static_cast<int>(text[0]);
        characters.insert(text[0]);
    }
    EXPECT_EQ(count, 19);
    EXPECT_EQ(characters.size(), 19u);
    EXPECT_TRUE(symbols.Has(GetGraphemeByName("tick")));
    EXPECT_TRUE(
        C.Get<CGraphemeSet>("NarrowAndStemGraphemes").Has(GetGraphemeByName("\xF2-")));  // т-
}

// A union names its operands; one not built yet is an internal error and not an empty set, and
// the unit that failed leaves nothing behind.
TEST(StartupConstantsRegistry, UnionBeforeItsOperandIsAnInternalError) {
    const int pages = CGraphemeSet::PagesInUse();
    CConstantRegistry registry;
    auto units = ParseNameListFile("test",
                                   "unit\tfirst\ngraphemes\tEarly\t| I\n"
                                   "unit\tsecond\ngraphemes\tOther\ta b\n"
                                   "graphemeunion\tBoth\t=Early\t=Late\n"
                                   "graphemes\tLate\tl 1\n");
    ASSERT_EQ(units.size(), 2u);
    registry.BuildUnit(units[0]);
    EXPECT_THROW(registry.BuildUnit(units[1]), Mrw::CInternalError);
    EXPECT_FALSE(registry.Has("Other"));
    EXPECT_FALSE(registry.Has("Both"));
    EXPECT_EQ(registry.Names(), std::vector<std::string>{"Early"});
    registry.Clear();
    EXPECT_EQ(CGraphemeSet::PagesInUse(), pages);

    // In order, it builds.
    auto ordered = ParseNameListFile("test",
                                     "unit\tu\ngraphemes\tA\t| I\ngraphemes\tB\tl 1\n"
                                     "graphemeunion\tAB\t=A\t=B\t:i\n");
    registry.BuildUnit(ordered[0]);
    EXPECT_EQ(registry.Get<CGraphemeSet>("AB").ToString(), Mrw::CUnicodeString(u"1 I i l |"));
}

// An unknown grapheme or language, a value that is no number or out of range, an empty name
// or a lost entry line stops the unit with an internal error.
TEST(StartupConstantsRegistry, BadPairsAndOneLetterWordsAreInternalErrors) {
    for (const char* text :
         {"unit\tu\ngraphemepairs\tP\t1\n\t.\tno-such-grapheme\t10\n",
          "unit\tu\ngraphemepairs\tP\t1\n\t.\t-\t1x\n",
          "unit\tu\ngraphemepairs\tP\t2\n\t.\t-\t10\n",
          "unit\tu\nsubstitutions\tS\t1\n\t5\tno-such-grapheme\t0\t1\n",
          "unit\tu\nsubstitutions\tS\t1\n\t5\ts\t-10\t0x\n",
          "unit\tu\nsubstitutions\tS\t1\n\t5\ts\t2147483648\t1\n",
          "unit\tu\nsubstitutions\tS\t1\n\t5\ts\t0\t-1\n",
          "unit\tu\nsubstitutions\tS\t1\n\t5\ts\t0\n",
          "unit\tu\ngluerules\tG\t1\n\t(\t)\to\t0x\t0\t0\n",
          "unit\tu\ngluerules\tG\t1\n\t(\t)\to\t-1\t0\t0\n",
          "unit\tu\ngluerules\tG\t1\n\t(\t)\to\t0\t2147483648\t0\n",
          "unit\tu\ngluerules\tG\t1\n\t(\t)\t\t0\t0\t0\n",
          "unit\tu\ngluerules\tG\t1\n\t(\t)\to\t0\t0\n",
          "unit\tu\noneletterwords\tW\t1\n\t@Nowhere\tA a\n",
          "unit\tu\noneletterwords\tW\t1\n\t@English\n"}) {
        CConstantRegistry registry;
        auto units = ParseNameListFile("test", text);
        ASSERT_EQ(units.size(), 1u);
        EXPECT_THROW(registry.BuildUnit(units[0]), Mrw::CInternalError) << text;
        EXPECT_TRUE(registry.Names().empty()) << text;
    }
}

// "@CJK" is the module's CJK group; a CJK character with a named grapheme is in it by the
// named grapheme only.
TEST_F(StartupConstantsTest, CjkGraphemeSets) {
    const CGraphemeSet& cjk = C.Get<CGraphemeSet>("CjkGraphemes");
    const CGraphemeSet& group = C.Get<CGraphemeSet>("CjkGraphemeGroup");
    CGraphemeSet named;
    named.FromString("@CJK");
    EXPECT_EQ(group, named);
    EXPECT_EQ(group.ToString(), Mrw::CUnicodeString(u"@CJK"));
    const int ding = FirstCharacterGrapheme + 0x4E01;  // has the named grapheme j_CHO-6
    ASSERT_TRUE(HasNamedGrapheme(ding));
    EXPECT_TRUE(cjk.Has(ToNamedGrapheme(ding)));  // the named grapheme's text is the character
    EXPECT_FALSE(group.Has(ding));
    EXPECT_TRUE(group.Has(ToNamedGrapheme(ding)));
    const int yi = FirstCharacterGrapheme + 0x4E00;
    ASSERT_FALSE(HasNamedGrapheme(yi));
    EXPECT_TRUE(group.Has(yi));
    const CGraphemeSet& characters = C.Get<CGraphemeSet>("CharacterGraphemes");
    EXPECT_TRUE(characters.Has(yi));
    EXPECT_FALSE(characters.Has(GetGraphemeByName("a")));
    const CGraphemeSet& japanese = C.Get<CGraphemeSet>("JapaneseGraphemes");
    EXPECT_TRUE(japanese.Has(GetGraphemeByName("j_CHO-6")));
    EXPECT_FALSE(japanese.Has(GetGraphemeByName("a")));
    for (int id = japanese.GetFirst(); id >= 0; id = japanese.GetNext(id)) {
        std::u16string_view name = GetGraphemeName(id).View();
        ASSERT_TRUE(name.starts_with(u"hir_") || name.starts_with(u"kat_") ||
                    name.starts_with(u"j_"))
            << id;
    }
}

// The accent extension adds the accented forms of members; what the lists name stays.
TEST_F(StartupConstantsTest, AccentExtension) {
    auto G = [](const char* name) { return GetGraphemeByName(name); };
    auto S = [&](const char* name) -> const CGraphemeSet& { return C.Get<CGraphemeSet>(name); };
    // I/ is I with an acute: I is a vertical stroke and on the check table.
    EXPECT_TRUE(S("CheckTableGraphemes1").Has(G("I/")));
    EXPECT_TRUE(S("ICommaGraphemes").Has(G("I/")));
    EXPECT_TRUE(S("DotAndBarGraphemes").Has(G("I/")));
    EXPECT_FALSE(S("BowlGraphemes").Has(G("I/")));
    // A cedilla (kind 59) makes a bowl; a mark above a descender letter keeps the descender.
    EXPECT_TRUE(S("BowlGraphemes").Has(G("C,")));
    EXPECT_FALSE(S("DotAndBarGraphemes").Has(G("C,")));
    EXPECT_TRUE(S("TallGraphemes").Has(G("y/")));
    EXPECT_TRUE(S("DescenderGraphemes").Has(G("y/")));
    EXPECT_TRUE(S("TallGraphemes").Has(G("A/")));
    EXPECT_FALSE(S("DescenderGraphemes").Has(G("A/")));
    EXPECT_TRUE(S("DescenderGraphemes").Has(G("C,")));
    EXPECT_FALSE(S("CheckTableGraphemes4").Has(G("A/")));  // A is not on that table
    // Every set still holds what its list names.
    for (const char* name :
         {"StrokeLikeGraphemes", "CheckTableGraphemes1", "TallGraphemes", "DescenderGraphemes",
          "BowlGraphemes", "DotAndBarGraphemes", "ICommaGraphemes"}) {
        CGraphemeSet listed;
        listed.FromString(ToNameList(RecordOf(name).fields.at(0)).Ptr());
        EXPECT_EQ(listed & S(name), listed) << name;
        EXPECT_NE(listed, S(name)) << name;  // and more
    }
    EXPECT_GT(C.Get<int>("AccentExtension"), 0);
    EXPECT_GT(C.Get<int>("HeightExtension"), 0);
}

TEST(CharacterTools, CaseVariantsAgainstIcu) {
    for (char16_t c : {u'\u01C5', u'\u01C4', u'\u01C6', u'a', u'Z', u'1', u'ß', u'\u03C3'}) {
        char16_t out[4] = {1, 1, 1, 1};
        int n = GetCaseVariants(c, -1, 0, out);
        std::vector<char16_t> want;
        for (UChar32 v : {u_tolower(c), u_toupper(c), u_totitle(c)})
            if (v != c && std::find(want.begin(), want.end(), v) == want.end())
                want.push_back(static_cast<char16_t>(v));
        EXPECT_EQ(std::vector<char16_t>(out, out + n), want) << static_cast<int>(c);
        EXPECT_EQ(out[n], 0);
    }
    char16_t out[4];
    EXPECT_EQ(GetCaseVariants(u'\u01C5', -1, 0, out),
              2);  // lower U+01C6, upper U+01C4; title is itself
    EXPECT_EQ(out[0], u'\u01C6');
    EXPECT_EQ(out[1], u'\u01C4');
}

TEST(CharacterTools, Digits) {
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(DigitValue(DigitCharacter(n)), n);
    EXPECT_THROW(DigitValue(u'a'), Mrw::CInternalError);
    EXPECT_THROW(DigitValue(u'\u0661'),
                 Mrw::CInternalError);  // an Arabic-Indic digit is no digit here
    EXPECT_THROW(DigitCharacter(10), Mrw::CInternalError);
    EXPECT_THROW(DigitCharacter(-1), Mrw::CInternalError);
}

TEST_F(StartupConstantsTest, DominantGraphicsType) {
    Mrw::CUnicodeSet tie(Mrw::CUnicodeString(u"ab\u0436\u0437"));
    EXPECT_EQ(GetDominantGraphicsType(tie), GT_Latin);
    EXPECT_EQ(GetDominantGraphicsType(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"a\u0436\u0437"))),
              GT_Cyrillic);
    EXPECT_EQ(GetDominantGraphicsType(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"0123456789"))),
              GT_None);
    EXPECT_EQ(GetDominantGraphicsType(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"\u05D0\u05D1"))),
              GT_Hebrew);
}

TEST_F(StartupConstantsTest, GraphicsTypesOfLanguages) {
    InitGraphicsTypesCache();
    struct Case {
        const char* language;
        TGraphicsType type;
    };
    for (Case c : {Case{"EnglishUnitedStates", GT_Latin}, Case{"Russian", GT_Cyrillic},
                   Case{"Greek", GT_Greek}, Case{"Armenian", GT_Armenian},
                   Case{"Hebrew", GT_Hebrew}, Case{"German", GT_Latin}}) {
        int16_t id = LangInfo::GetLanguageId(c.language);
        ASSERT_GE(id, 0) << c.language;
        EXPECT_EQ(GetGraphicsType(id), c.type) << c.language;
        EXPECT_EQ(GetGraphicsType(id), GetLanguageGraphicsType(id)) << c.language;
    }
    EXPECT_EQ(GetGraphicsType(-1), GT_None);
    EXPECT_EQ(GetGraphicsType(static_cast<int16_t>(LangInfo::languagesCount)), GT_None);
}


// A manager that serves nothing: a constant taken from it would fail its build.
class CRefusingManager : public Mrw::IMemoryManager {
public:
    void* Allocate(std::size_t) override {
        ++asked;
        throw std::bad_alloc();
    }
    void Free(void*) noexcept override {}
    std::atomic<int> asked{0};
};

// Readers on several threads, each with a manager of its own made current, meet the constants
// built once, whole, from the default manager; destroyed, they are not built again until the
// start-up asks once more.
TEST(StartupConstantsFirstUse, ReadersOnSeveralThreadsBuildThemOnceFromTheDefaultManager) {
    ASSERT_EQ(BuiltConstantUnits(), 0);
    ModuleConstants();
    EXPECT_EQ(BuiltConstantUnits(), 0) << "built before the start-up asked";
    BuildStartupConstantsOnFirstUse();
    CRefusingManager refusing;
    std::vector<std::thread> readers;
    std::atomic<int> saw{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            Mrw::CMemoryManagerSwitcher scratch(&refusing);
            if (ModuleConstants().Has("StrokeLikeGraphemes")) ++saw;
        });
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(saw.load(), 4);
    EXPECT_EQ(BuiltConstantUnits(), static_cast<int>(ConstantUnits().size()));
    EXPECT_EQ(refusing.asked.load(), 0);
    DestroyStartupConstants();
    EXPECT_FALSE(ModuleConstants().Has("StrokeLikeGraphemes"));
    EXPECT_EQ(BuiltConstantUnits(), 0);
}

}  // namespace
}  // namespace Lumen
