#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lumen/Context/TwinGraphemesTable.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

using namespace Lumen;

namespace {

constexpr uint16_t Small = 0x0009;    // usable small reading
constexpr uint16_t Capital = 0x0005;  // usable capital reading

struct CReading {
    std::u16string text;
    uint16_t flags;
    uint16_t mask = OrdinaryTranslationMask;
};

void Add(CTranslationTable& table, int grapheme, const CReading& r) {
    AddTranslation(grapheme, r.text.c_str(), r.flags | TF_AnyLength, table, *DefaultTranslationGeometry(), r.mask);
}

// Twins by the definition, walking every pair of graphemes: every character of h's readings
// (modulo 32) among g's, and every small or capital reading of h read the same way by g, with
// no attribute g's reading lacks.
std::map<int, std::vector<CTwinGrapheme>> ReferenceTwins(const CTranslationTable& table) {
    auto readings = [&](int g) {
        const auto& e = table.Get(g);
        return std::vector<const CTranslation*>(e.translations, e.translations + e.count);
    };
    auto residues = [&](int g) {
        std::set<int> s;
        for (const CTranslation* t : readings(g))
            for (int i = 0; i < t->Length(); ++i) s.insert(t->Text()[i] % 32);
        return s;
    };
    std::vector<int> codes;
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) codes.push_back(g);
    std::map<int, std::vector<CTwinGrapheme>> twins;
    for (int g : codes) {
        const std::set<int> mine = residues(g);
        if (mine.empty()) continue;
        for (int h : codes) {
            const std::set<int> theirs = residues(h);
            if (h == g || !std::includes(mine.begin(), mine.end(), theirs.begin(), theirs.end())) continue;
            int best = -32768;
            bool twin = true;
            for (const CTranslation* rh : readings(h)) {
                for (int kind : {8, 4}) {
                    if (!(rh->Flags() & kind)) continue;
                    bool found = false;
                    for (const CTranslation* rg : readings(g)) {
                        if ((rg->Flags() & kind) && (rh->Mask() | rg->Mask()) == rg->Mask() &&
                            std::u16string(rg->Text(), rg->Length()) == std::u16string(rh->Text(), rh->Length())) {
                            found = true;
                            best = std::max(best, GetTwinGraphemeClass(table, g, *rg, kind) -
                                                      GetTwinGraphemeClass(table, h, *rh, kind));
                        }
                    }
                    twin = twin && found;
                }
            }
            if (twin) twins[g].push_back({h, best});
        }
    }
    return twins;
}

void ExpectSameAsReference(const CTranslationTable& table) {
    const CTwinGraphemesTable twins(table);
    const auto reference = ReferenceTwins(table);
    int highest = -1;
    std::size_t pairs = 0;
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) {
        const auto found = twins.GetTwins(g);
        const auto it = reference.find(g);
        const std::vector<CTwinGrapheme> expected = it == reference.end() ? std::vector<CTwinGrapheme>{} : it->second;
        ASSERT_EQ(found.size(), expected.size()) << "grapheme " << g;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].grapheme, expected[i].grapheme) << "grapheme " << g;
            EXPECT_EQ(found[i].rankDifference, expected[i].rankDifference) << g << " twin " << expected[i].grapheme;
        }
        if (expected.empty()) {
            EXPECT_EQ(twins.GetIndexEntry(g), 0u) << "grapheme " << g;
        } else {
            highest = g;
            EXPECT_EQ(twins.GetIndexEntry(g), (pairs << 16) | expected.size()) << "grapheme " << g;
        }
        pairs += expected.size();
    }
    EXPECT_EQ(twins.GetIndexLength(), highest + 1);
    EXPECT_EQ(twins.GetPairs().size(), pairs);
}

}  // namespace

TEST(TwinGraphemes, EdgeCases) {
    CTranslationTable table;
    const int wide = 0x10001, narrow = 0x10100, plain = 0x10200, alone = 0x10300, masked = 0x10301;
    // wide reads "o" in both kinds and "0"; narrow only the small "o".
    Add(table, wide, {u"o", Small});
    Add(table, wide, {u"o", Capital});
    Add(table, wide, {u"0", Capital, 0x0003});
    Add(table, narrow, {u"o", Small});
    // plain has a reading of neither kind: no reading has to be matched.
    Add(table, plain, {u"o", 0x0001});
    // alone shares no character with anything; masked asks for an attribute wide's "0" lacks.
    Add(table, alone, {u"x", Small});
    Add(table, masked, {u"0", Capital, 0x0007});

    const CTwinGraphemesTable twins(table);
    const auto ofWide = twins.GetTwins(wide);
    ASSERT_EQ(ofWide.size(), 2u);
    EXPECT_EQ(ofWide[0].grapheme, narrow);
    EXPECT_EQ(ofWide[1].grapheme, plain);
    EXPECT_EQ(ofWide[1].rankDifference, -32768);
    // Not symmetric: wide has readings narrow lacks.
    const auto ofNarrow = twins.GetTwins(narrow);
    ASSERT_EQ(ofNarrow.size(), 1u);
    EXPECT_EQ(ofNarrow[0].grapheme, plain);
    EXPECT_EQ(ofNarrow[0].rankDifference, -32768);
    // plain's "o" is not a small reading, so narrow is not its twin; alone and masked have none.
    EXPECT_TRUE(twins.GetTwins(plain).empty());
    EXPECT_TRUE(twins.GetTwins(alone).empty());
    EXPECT_TRUE(twins.GetTwins(masked).empty());
    // Below and between twinned graphemes, and beyond the index, the entry is 0.
    EXPECT_EQ(twins.GetIndexEntry(wide - 1), 0u);
    EXPECT_EQ(twins.GetIndexEntry(wide + 1), 0u);
    EXPECT_EQ(twins.GetIndexEntry(narrow), (2u << 16) | 1u);
    EXPECT_EQ(twins.GetIndexLength(), narrow + 1);
    EXPECT_EQ(twins.GetIndexEntry(masked), 0u);
    EXPECT_TRUE(twins.GetTwins(-1).empty());
    EXPECT_TRUE(twins.GetTwins(CTwinGraphemesTable::GraphemesCount).empty());
    ExpectSameAsReference(table);
}

TEST(TwinGraphemes, RandomTablesMatchTheReference) {
    std::mt19937 random(71);
    const std::vector<std::u16string> texts = {u"a", u"b", u"c", u"A", u"!", u"ab", u"ba", u"a!", u"c"};
    const uint16_t flags[] = {Small, Capital, Small | Capital, 0x0001, Small | 0x0020, Capital | 0x0040,
                              Small | 0x0080, 0x0008, 0x000A};
    for (int round = 0; round < 20; ++round) {
        CTranslationTable table;
        for (int n = 0; n < 60; ++n) {
            const int g = 0x10000 + static_cast<int>(random() % 2000);
            const int readings = 1 + static_cast<int>(random() % 3);
            for (int r = 0; r < readings; ++r)
                Add(table, g, {texts[random() % texts.size()], flags[random() % std::size(flags)],
                               static_cast<uint16_t>(1 + random() % 7)});
        }
        SCOPED_TRACE(round);
        ExpectSameAsReference(table);
    }
}

TEST(TwinGraphemes, ClassOfAReading) {
    const int aAcute = GetGraphemeByName("A/"), a = GetGraphemeByName("A");
    ASSERT_GT(aAcute, 0);
    ASSERT_GT(a, 0);
    struct CCase {
        uint16_t flags;
        const char16_t* text;
        uint16_t baseFlags;  // of the base grapheme's "A", 0 for none
        int expected;
    };
    const CCase cases[] = {
        {0x0004, u"\u00C1", 0x0004, 0},         // not usable
        {0x0085, u"\u00C1", 0x0004, 0},         // excluded
        {0x0065, u"\u00C1", 0x0004, 1},         // tertiary before secondary
        {0x0025, u"\u00C1", 0x0004, 2},
        {0x0005, u"A\u0301", 0x0004, 6},        // several characters
        {0x0005, u"i", 0x0004, 3},
        {0x0005, u"\u0131", 0x0004, 3},
        {0x0005, u"\u00C1", 0x0004, 6},         // its base letter read by the base grapheme
        {0x0005, u"\u00C1", 0x0005, 3},         // ... but not in an ordinary reading
        {0x0005, u"\u00C1", 0x0006, 3},
        {0x0005, u"\u00C1", 0x0008, 3},         // ... nor of the kind asked
        {0x0005, u"\u00C9", 0x0004, 3},         // another base letter
    };
    for (const CCase& c : cases) {
        CTranslationTable table;
        Add(table, aAcute, {c.text, c.flags});
        if (c.baseFlags) AddTranslation(a, u"A", c.baseFlags, table, *DefaultTranslationGeometry());
        const CTranslation& reading = *table.Get(aAcute).translations[0];
        EXPECT_EQ(GetTwinGraphemeClass(table, aAcute, reading, TwinKindCapital), c.expected)
            << std::hex << c.flags << " base " << c.baseFlags;
    }
}

TEST(TwinGraphemes, TooManyPairsIsAnInternalError) {
    // 183 graphemes reading the same small "a" are twins of one another: the 182nd starts its
    // twins at 181 × 182, beyond the 16-bit positions.
    CTranslationTable table;
    for (int g = 0; g < 183; ++g) Add(table, 0x10000 + g, {u"a", Small});
    EXPECT_THROW(CTwinGraphemesTable{table}, Mrw::CInternalError);
}

TEST(TwinGraphemes, ModuleTable) {
    CreateGlobalTranslationTable();
    struct SDrop {
        ~SDrop() { DestroyGlobalTranslationTable(); }
    } drop;
    const CTranslationTable& table = GetGlobalTranslationTable();
    const CTwinGraphemesTable twins(table);
    std::size_t graphemes = 0;
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) graphemes += twins.GetTwins(g).empty() ? 0 : 1;
    std::map<int32_t, int> ranks;
    for (const CTwinGrapheme& t : twins.GetPairs()) ++ranks[t.rankDifference];
    std::printf("twin pairs of the module's translation table: %zu (of %d), over %zu graphemes; by rank difference:",
                twins.GetPairs().size(), CTwinGraphemesTable::MaxTwinPairs, graphemes);
    for (const auto& [rank, count] : ranks) std::printf(" %d: %d", rank, count);
    std::printf("\n");
    EXPECT_LT(twins.GetPairs().size(), static_cast<std::size_t>(CTwinGraphemesTable::MaxTwinPairs) / 2);
}
