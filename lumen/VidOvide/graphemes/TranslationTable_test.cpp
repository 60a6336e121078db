// The translation pool, translation tables, the global table and its user graphemes.
#include "lumen/VidOvide/graphemes/TranslationTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/OldTranslationTable.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

const CTranslationGeometry& Any() { return *DefaultTranslationGeometry(); }

std::vector<const CTranslation*> Translations(const CTranslationTable& table, int grapheme) {
    const CTranslationTable::CEntry& e = table.Get(grapheme);
    return {e.translations, e.translations + e.count};
}

// A new pool holds nothing: each first lookup of a value makes its pooled copy (and a second
// lookup finds it); a second pool beside it is refused. Run in a child process, as the other
// tests keep pooled values of the process's pool.
// Exits 0 when a pool made anew holds nothing and a second one beside it is refused.
void CheckNewPoolAndExit() {
    DestroyTranslationPool();
    CreateTranslationPool();
    bool ok = TranslationPoolExists();
    try {
        CreateTranslationPool();
        ok = false;
    } catch (const Mrw::CInternalError&) {
    }
    int made = 0;
    for (int i = 0; i < 40; ++i) {
        const CGlyphLevel level{{i, i + 1, 2, 3, 4, 5}};
        const CGlyphLevel* pooled = InternGlyphLevel(level);
        made += pooled != &level && *pooled == level && InternGlyphLevel(level) == pooled;
    }
    const CTranslation* t = InternTranslation(u"ab", Any(), 0, OrdinaryTranslationMask, nullptr);
    ok = ok && made == 40 && t->Length() == 2 &&
         InternTranslation(u"ab", Any(), 0, OrdinaryTranslationMask, nullptr) == t;
    std::exit(ok ? 0 : 1);
}

TEST(StartupHelpers, NewTranslationPoolHoldsNothing) {
    EXPECT_EXIT(CheckNewPoolAndExit(), testing::ExitedWithCode(0), "");
}

TEST(TranslationPool, EqualValuesArePooledOnce) {
    CGlyphLevel a{{1, 2, 3, 4, 5, 6}}, b{{1, 2, 3, 4, 5, 6}}, c{{1, 2, 3, 4, 5, 7}};
    EXPECT_EQ(InternGlyphLevel(a), InternGlyphLevel(b));
    EXPECT_NE(InternGlyphLevel(a), InternGlyphLevel(c));
    // Geometries of separate but equal levels are one pooled geometry.
    EXPECT_EQ(InternGeometry({{&a, &a, &c, &c}}), InternGeometry({{&b, &b, &c, &c}}));
    EXPECT_NE(InternGeometry({{&a, &a, &c, &c}}), InternGeometry({{&a, &c, &c, &c}}));
    CLanguageIdSet russian, russian2, german;
    russian.SetFromNames("Russian");
    russian2.SetFromNames("Russian");
    german.SetFromNames("German");
    EXPECT_EQ(InternLanguageSet(nullptr), nullptr);
    EXPECT_EQ(InternLanguageSet(&russian), InternLanguageSet(&russian2));
    EXPECT_NE(InternLanguageSet(&russian), InternLanguageSet(&german));
    const CTranslation* t = InternTranslation(u"ab", Any(), 0x0300, 0x7FF, &russian);
    EXPECT_EQ(t, InternTranslation(u"ab", Any(), 0x0300, 0x7FF, &russian2));
    EXPECT_EQ(t->Languages(), InternLanguageSet(&russian));
    EXPECT_EQ(std::u16string(t->Text()), u"ab");
    for (const CTranslation* other :
         {InternTranslation(u"ab", Any(), 0x0301, 0x7FF, &russian), InternTranslation(u"ab", Any(), 0x0300, 2, &russian),
          InternTranslation(u"ab", Any(), 0x0300, 0x7FF, &german), InternTranslation(u"ab", Any(), 0x0300, 0x7FF, nullptr),
          InternTranslation(u"abc", Any(), 0x0300, 0x7FF, &russian),
          InternTranslation(u"ab", *InternGeometry({{&a, &a, &c, &c}}), 0x0300, 0x7FF, &russian)})
        EXPECT_NE(other, t);
}

TEST(TranslationTable, AddingInterningAndLengths) {
    CTranslationTable table;
    AddTranslation(7, u"x", 0, table, Any());
    AddTranslation(7, u"x", 0, table, Any());  // the same pooled record: kept once
    EXPECT_EQ(table.Get(7).count, 1);
    AddTranslation(7, u"x", 0x0100, table, Any());  // the same text with other flags is another
    EXPECT_EQ(table.Get(7).count, 2);
    EXPECT_EQ(table.Get(7).length, 1);
    EXPECT_THROW(AddTranslation(7, u"xy", 0, table, Any()), Mrw::CInternalError);
    AddTranslation(7, u"xy", TF_AnyLength, table, Any());
    EXPECT_EQ(table.Get(7).count, 3);
    EXPECT_EQ(table.Get(7).length, 1);
    EXPECT_THROW(AddTranslation(8, u"", 0, table, Any()), Mrw::CInternalError);
    // Arrays double from one: the abandoned ones of 1, 2 and 4 references are waste.
    for (char16_t c = u'a'; c < u'a' + 5; ++c) AddTranslation(9, std::u16string(1, c).c_str(), 0, table, Any());
    EXPECT_EQ(table.Get(9).count, 5);
    EXPECT_GE(table.WastedBytes(), 7 * sizeof(void*));
    EXPECT_FALSE(table.Has(10));
    EXPECT_EQ(table.Get(10).count, 0);
    EXPECT_EQ(table.Get(-1).count, 0);
    EXPECT_EQ(table.Get(GraphemeIdsCount).count, 0);
    EXPECT_EQ(table.Next(-1), 7);
    EXPECT_EQ(table.Next(9), -1);
}

class CKeepText : public ITranslationFilter {
public:
    bool Keep(int, const CTranslation& t) const override { return t.Text()[0] != u'b'; }
};

TEST(TranslationTable, FilteredCopyKeepsOrderAndDropsEmptyEntries) {
    CTranslationTable table;
    for (const char16_t* text : {u"a", u"b", u"c"}) AddTranslation(300, text, 0, table, Any());
    AddTranslation(70000, u"b", 0, table, Any());
    CTranslationTable copy(table, CKeepText());
    std::vector<const CTranslation*> all = Translations(table, 300);
    EXPECT_EQ(Translations(copy, 300), (std::vector<const CTranslation*>{all[0], all[2]}));
    EXPECT_EQ(copy.Get(300).length, 1);
    EXPECT_FALSE(copy.Has(70000));
    EXPECT_EQ(copy.Next(300), -1);
}

// Removing entries until the waste passes half of what the table handed out compacts it; every
// remaining entry reads the same records in the same order afterwards.
TEST(TranslationTable, CompactionKeepsEveryLookup) {
    CTranslationTable table;
    for (int g = 1000; g < 1400; ++g)
        for (int k = 0; k <= g % 6; ++k) {
            char16_t text[2] = {static_cast<char16_t>(u'a' + k), 0};
            AddTranslation(g, text, 0, table, Any());
        }
    std::vector<std::vector<const CTranslation*>> before;
    for (int g = 1000; g < 1400; ++g) before.push_back(Translations(table, g));
    std::size_t handedOut = table.HandedOutBytes();
    int removed = 1000;
    for (; removed < 1400 && table.WastedBytes() != 0; ++removed) RemoveGrapheme(table, removed);
    ASSERT_LT(removed, 1400) << "no compaction happened";
    EXPECT_EQ(table.WastedBytes(), 0u);
    EXPECT_LT(table.HandedOutBytes(), handedOut);
    for (int g = 1000; g < 1400; ++g) {
        if (g < removed) {
            EXPECT_FALSE(table.Has(g));
            continue;
        }
        EXPECT_EQ(Translations(table, g), before[g - 1000]) << g;
        EXPECT_EQ(table.Get(g).length, 1);
    }
    Compact(table);
    for (int g = removed; g < 1400; ++g) EXPECT_EQ(Translations(table, g), before[g - 1000]) << g;
    RemoveGrapheme(table, 5);  // an absent code: nothing to drop
}

TEST(TranslationTable, CollectingGraphemesAndGeometries) {
    CTranslationTable table;
    CGlyphLevel tall{{100, 100, 100, 100, 0, 0}}, small{{100, 100, 0, 0, 100, 100}};
    const CGlyphLevel* b = Any().levels[2];
    const CTranslationGeometry& capital = *InternGeometry({{&tall, &tall, b, b}});
    const CTranslationGeometry& lower = *InternGeometry({{&small, &small, b, b}});
    AddTranslation(500, u"A", TF_Capital, table, capital);
    AddTranslation(500, u"a", TF_Small, table, lower);
    AddTranslation(501, u"q", TF_Small, table, lower);
    Mrw::CUnicodeSet characters;
    characters.Add(u'a');
    characters.Add(u'z');
    CGraphemeSet set;
    CollectGraphemesWithCharacters(table, set, characters);
    EXPECT_TRUE(set.Has(500));
    EXPECT_FALSE(set.Has(501));
    std::vector<const CTranslationGeometry*> list;
    CollectGeometries(list, table, 500, u'A', false, true);
    CollectGeometries(list, table, 500, u'a', false, false);
    CollectGeometries(list, table, UnknownGrapheme, u'a', false, true);
    CollectGeometries(list, table, 500, u'7', true, true);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], &capital);
    EXPECT_EQ(list[1], &lower);
    EXPECT_EQ(list[2], DefaultTranslationGeometry());
    // A digit stands at capital height: its top is the whole capital term over the small letters.
    EXPECT_EQ(list[3]->levels[0]->values[2], 0);
    EXPECT_EQ(list[3]->levels[0]->values[4], 100);
    EXPECT_THROW(CollectGeometries(list, table, 500, u'a', false, true), Mrw::CInternalError);
}

// Counts the calls a user-grapheme dependant gets and keeps the codes it is told to keep.
class CCallback : public CUserGraphemesCallback {
public:
    int changes = 0;
    std::vector<int> used;
    void OnUserGraphemesChanged() override { ++changes; }
    CGraphemeSet& CollectUsedGraphemes(CGraphemeSet& set) override {
        set.FreePages();
        set.Clear();
        for (int code : used) set.Add(code);
        return set;
    }
};

class CUnbuiltCallback : public CUserGraphemesCallback {
public:
    CGraphemeSet& CollectUsedGraphemes(CGraphemeSet& set) override { return set; }
};

// Answers the library's questions and records them.
class CSink : public Mrw::IDiagnosticSink {
public:
    int answer = Mrw::IDYES;
    std::vector<std::u16string> asked;
    void OnWarning(const Mrw::CUnicodeString&) override {}
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString&, int flags, int) override {
        asked.emplace_back(text.View());
        return (flags & 0x4) ? answer : Mrw::IDOK;
    }
};

class GlobalTranslationTable : public testing::Test {
protected:
    static void SetUpTestSuite() { CreateGlobalTranslationTable(); }
    static void TearDownTestSuite() { DestroyGlobalTranslationTable(); }
    void TearDown() override {
        PurgeUserGraphemes();  // no callback left: every user grapheme goes
        Mrw::SetDiagnosticSink(nullptr);
    }
    static int Named(const char* utf8) {
        return GetGraphemeByName(Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(utf8)).Ptr());
    }
    static bool Reads(int grapheme, std::u16string_view text, uint16_t mask = OrdinaryTranslationMask) {
        for (const CTranslation* t : Translations(GetGlobalTranslationTable(), grapheme))
            if (std::u16string_view(t->Text()) == text && t->Mask() == mask) return true;
        return false;
    }
};

TEST_F(GlobalTranslationTable, BuiltFromTheOldTableAndTheCharacterGraphemes) {
    const CTranslationTable& table = GetGlobalTranslationTable();
    EXPECT_EQ(table.WastedBytes(), 0u);
    const CTranslationTable::CEntry& cjk = table.Get(FirstCharacterGrapheme + 0x4E00);
    ASSERT_EQ(cjk.count, 1);
    EXPECT_EQ(std::u16string(cjk.translations[0]->Text()), u"一");
    EXPECT_EQ(cjk.translations[0]->Flags(), TF_Unicode);
    EXPECT_EQ(cjk.translations[0]->Languages(), nullptr);
    EXPECT_EQ(&cjk.translations[0]->Geometry(), DefaultTranslationGeometry());
    // Source rows: capital and small flags from the case of the text, and the source bits.
    for (const CTranslation* t : Translations(table, Named("A"))) {
        EXPECT_EQ(t->Flags() & TF_Source, TF_Source);
        const uint16_t caseFlags = t->Flags() & (TF_Capital | TF_Small);
        if (std::u16string_view(t->Text()) == u"A") {
            EXPECT_EQ(caseFlags, TF_Capital | TF_Small);
        } else if (std::u16string_view(t->Text()) == u"a") {
            EXPECT_EQ(caseFlags, TF_Capital);  // a lower-case variant made from "A"
        }
    }
    // Romanian comma-below letters are read from the cedilla shapes (kinds 59 and 58 confused).
    EXPECT_TRUE(Reads(Named("S,"), u"Ș"));
    EXPECT_TRUE(Reads(Named("t,"), u"ț"));
    // Language-specific additions.
    EXPECT_TRUE(Reads(Named("\""), u"'", 2));
    EXPECT_TRUE(Reads(Named("!"), u"!", 1));
    for (const char16_t* tilde : {u"Õ", u"õ"}) {
        ASSERT_TRUE(Reads(Named("O("), tilde)) << "no Estonian reading to copy";
        EXPECT_TRUE(Reads(Named("O("), tilde, 2));
    }
    for (const CTranslation* t : Translations(table, Named("O(")))
        if (t->Mask() == 2) {
            EXPECT_TRUE(t->Flags() & 0x0010);
        }
    CLanguageIdSet hebrew;
    hebrew.SetFromNames("Hebrew");
    for (const CTranslation* t : Translations(table, Named("!")))
        if (t->Mask() == 1) {
            ASSERT_NE(t->Languages(), nullptr);
            EXPECT_EQ(*t->Languages(), hebrew);
        }
    CLanguageIdSet serbian;
    serbian.SetFromNames("SerbianCyrillic Macedonian");
    bool italic = false;
    for (const CTranslation* t : Translations(table, Named("delta")))
        if (std::u16string_view(t->Text()) == u"б") italic = t->Languages() && *t->Languages() == serbian;
    EXPECT_TRUE(italic);
}

// Every grapheme of the catalog can be read as some text, except the accent marks, which are
// read only together with their letter, and the keys of the structural patterns that weigh a
// merged letter against its division ("merge_m"), which no text is read as.
TEST_F(GlobalTranslationTable, EveryCatalogGraphemeHasAReading) {
    const CTranslationTable& table = GetGlobalTranslationTable();
    CGraphemeSet marks;
    marks.Clear();
    for (const CAccentMark& mark : GetAccentMarks()) marks.Add(mark.grapheme);
    std::vector<std::string> missing;
    for (int id = 1; id <= LastCatalogGrapheme(); ++id) {
        if (!IsDefinedGrapheme(id) || marks.Has(id) || table.Get(id).count > 0) continue;
        const std::string name = GetGraphemeName(id).ToUtf8();
        if (name.starts_with("merge_")) continue;
        missing.push_back(name);
    }
    std::string list;
    for (const std::string& name : missing) list += name + " ";
    EXPECT_TRUE(missing.empty()) << list;
}

TEST_F(GlobalTranslationTable, UserGraphemesFillTheRangeAndAreReused) {
    CCallback keeper;
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(AddUserGrapheme(u"ab"), FirstUserGrapheme + i);
    EXPECT_EQ(AddUserGrapheme(u"ab"), 0);  // the 1,025th
    const CTranslationTable::CEntry& e = GetGlobalTranslationTable().Get(FirstUserGrapheme);
    ASSERT_EQ(e.count, 1);
    EXPECT_EQ(e.translations[0]->Flags(), TF_Unicode);
    for (int code = FirstUserGrapheme; code <= LastUserGrapheme; ++code)
        if (code != FirstUserGrapheme + 5 && code != FirstUserGrapheme + 9) keeper.used.push_back(code);
    PurgeUserGraphemes();
    EXPECT_FALSE(GetGlobalTranslationTable().Has(FirstUserGrapheme + 5));
    EXPECT_EQ(AddUserGrapheme(u"x"), FirstUserGrapheme + 5);  // the lowest freed code first
    EXPECT_EQ(AddUserGrapheme(u"y"), FirstUserGrapheme + 9);
    EXPECT_EQ(AddUserGrapheme(u"z"), 0);
    EXPECT_THROW(AddUserGrapheme(u""), Mrw::CInternalError);
}

TEST_F(GlobalTranslationTable, DeferredNotificationsCallEachCallbackOnce) {
    CCallback first, second;
    LockUserGraphemeNotifications();
    LockUserGraphemeNotifications();
    AddUserGrapheme(u"a");
    AddUserGrapheme(u"b");
    PurgeUserGraphemes();
    EXPECT_EQ(first.changes + second.changes, 0);
    UnlockUserGraphemeNotifications();
    EXPECT_EQ(first.changes + second.changes, 0);
    UnlockUserGraphemeNotifications();
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    NotifyUserGraphemesChanged();  // nothing changed since
    EXPECT_EQ(first.changes, 1);
    EXPECT_THROW(UnlockUserGraphemeNotifications(), Mrw::CInternalError);
    AddUserGrapheme(u"c");  // not deferred: told at once
    EXPECT_EQ(first.changes, 2);
    EXPECT_EQ(second.changes, 2);
}

TEST_F(GlobalTranslationTable, PurgeNeedsBuiltAnswers) {
    CUnbuiltCallback bad;
    EXPECT_THROW(PurgeUserGraphemes(), Mrw::CInternalError);
}

TEST_F(GlobalTranslationTable, TrainingEntryAsksForLigaturesAndRefusesLongOnes) {
    CSink sink;
    Mrw::SetDiagnosticSink(&sink);
    EXPECT_EQ(AskAndAddUserGrapheme(u"abcdefghijklmnopq"), 0);  // 17 characters
    ASSERT_EQ(sink.asked.size(), 1u);
    EXPECT_NE(sink.asked[0].find(u"MSG_LU_USER_PATTERN_LIGATUTRE_IS_TOO_LONG"), std::u16string::npos);
    EXPECT_NE(sink.asked[0].find(u"16"), std::u16string::npos);
    int one = AskAndAddUserGrapheme(u"q");  // one character: added without asking
    EXPECT_GE(one, FirstUserGrapheme);
    EXPECT_EQ(sink.asked.size(), 1u);
    sink.answer = Mrw::IDNO;
    EXPECT_EQ(AskAndAddUserGrapheme(u"abcdefghijklmnop"), 0);
    ASSERT_EQ(sink.asked.size(), 2u);
    EXPECT_NE(sink.asked[1].find(u"MSG_LU_USER_PATTERN_CONFIRM_CREATE_NEW_LIGATURE"), std::u16string::npos);
    sink.answer = Mrw::IDYES;
    EXPECT_EQ(AskAndAddUserGrapheme(u"ab"), one + 1);
    while (AddUserGrapheme(u"z") != 0) {
    }
    EXPECT_EQ(AskAndAddUserGrapheme(u"w"), 0);
    EXPECT_NE(sink.asked.back().find(u"MSG_LU_USER_PATTERN_GRAPHEMES_LIMIT_EXCEEDED_WHEN_TRAINING"),
              std::u16string::npos);
}


TEST_F(GlobalTranslationTable, PatternNamesResolveToGraphemesOrUserGraphemes) {
    CSink sink;
    Mrw::SetDiagnosticSink(&sink);
    int g = -1;
    // A name that is one grapheme's text is that grapheme; nothing is asked or added.
    ASSERT_TRUE(ResolvePatternGrapheme(u"a", g));
    EXPECT_EQ(g, GetGraphemeByText(u"a"));
    // A ligature the table does not know becomes a user grapheme once, after the question,
    // and is found again without one.
    ASSERT_TRUE(ResolvePatternGrapheme(u"qzx", g));
    EXPECT_GE(g, FirstUserGrapheme);
    EXPECT_EQ(sink.asked.size(), 1u);
    int again = -1;
    ASSERT_TRUE(ResolvePatternGrapheme(u"qzx", again));
    EXPECT_EQ(again, g);
    EXPECT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(FindUserGrapheme(u"qzx"), g);
    // Refused: control characters, an empty name, a declined ligature; g is left alone.
    sink.answer = Mrw::IDNO;
    for (const char16_t* name : {u"a\tb", u"", u"wvu"}) {
        int untouched = -7;
        EXPECT_FALSE(ResolvePatternGrapheme(name, untouched)) << Mrw::CUnicodeString(name).ToUtf8();
        EXPECT_EQ(untouched, -7);
    }
    Mrw::SetDiagnosticSink(nullptr);
}

// A manager that serves nothing: a table taken from it could not be built.
class CRefusingManager : public Mrw::IMemoryManager {
public:
    void* Allocate(std::size_t) override {
        ++asked;
        throw std::bad_alloc();
    }
    void Free(void*) noexcept override {}
    std::atomic<int> asked{0};
};

// The table is built by its first reader: readers on several threads, each with a manager of
// its own made current, share one table taken from the default manager.
TEST(GlobalTranslationTableFirstUse, ReadersOnSeveralThreadsShareOneTableFromTheDefaultManager) {
    CreateGlobalTranslationTable();
    CRefusingManager refusing;
    std::vector<const CTranslationTable*> seen(4, nullptr);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] {
            Mrw::CMemoryManagerSwitcher scratch(&refusing);
            seen[i] = &GetGlobalTranslationTable();
        });
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(refusing.asked.load(), 0);
    for (const CTranslationTable* table : seen) EXPECT_EQ(table, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0]->Get(FirstCharacterGrapheme + 0x4E00).count, 1);
    DestroyGlobalTranslationTable();
}

}  // namespace
