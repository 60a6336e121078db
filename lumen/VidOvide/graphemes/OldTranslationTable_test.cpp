// The old translation table: accent expansion against ICU, lower-case variants against ICU,
// merging and the index, built from small fixtures and from Lumen's own rows.
#include "lumen/VidOvide/graphemes/OldTranslationTable.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <string>

#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeData.h"
#include "platform/Marrow/Exception.h"

namespace {

std::u16string Text(const COldTranslationRow& r) { return std::u16string(r.text, r.Length()); }

const COldTranslationRow* FindRow(const COldTranslationTable& t, int grapheme, std::u16string_view text) {
    auto [first, last] = t.Range(grapheme);
    for (int i = first; i < last; ++i)
        if (Text(t.Rows()[i]) == text) return &t.Rows()[i];
    return nullptr;
}

COldTranslationTable Build(const char* rows) {
    return COldTranslationTable(rows, GetAccentTable(), GetLetterAccentTable());
}

TEST(OldTranslationTable, AccentExpansion) {
    COldTranslationTable t = Build("A\tU+0041\tA5 A1 B2 B1\t0x0\n");
    // A capital with a mark above reaches over the capital line.
    const COldGeometry accented{GL_A6, GL_A5, GL_B2, GL_B1};
    const COldTranslationRow* acute = FindRow(t, GetGraphemeByName("A/"), u"Á");
    ASSERT_NE(acute, nullptr);
    EXPECT_EQ(acute->geometry, accented);
    EXPECT_EQ(acute->flags & OTF_HasLower, 0u);
    const COldTranslationRow* grave = FindRow(t, GetGraphemeByName("A`"), u"À");
    ASSERT_NE(grave, nullptr);
    EXPECT_EQ(grave->geometry, accented);
    // Kind 0 confusions: the bare grapheme may be read with a lost accent, marked not to expand.
    const COldTranslationRow* lost = FindRow(t, GetGraphemeByName("A"), u"Â");
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->flags & OTF_NoAccents);
    // Confusions of an accented form: acute may be read as grave, and as the bare letter.
    EXPECT_NE(FindRow(t, GetGraphemeByName("A/"), u"À"), nullptr);
    EXPECT_NE(FindRow(t, GetGraphemeByName("A/"), u"A"), nullptr);
    // A mark below: the cedilla keeps the base line as the body bottom and descends.
    COldTranslationTable c = Build("C\tU+0043\tA5 A1 B2 B1\t0x1000\n");
    const COldTranslationRow* cedilla = FindRow(c, GetGraphemeByName("C,"), u"Ç");
    ASSERT_NE(cedilla, nullptr);
    EXPECT_EQ(cedilla->geometry, (COldGeometry{GL_A5, GL_A1, GL_B3, GL_B2}));
    EXPECT_EQ(FindRow(c, GetGraphemeByName("C,"), u"C"), nullptr);  // 0x1000: never the bare letter
    // A row marked 0x0001 is not expanded.
    COldTranslationTable plain = Build("A\tU+0041\tA2 A1 B2 B1\t0x1\n");
    EXPECT_EQ(FindRow(plain, GetGraphemeByName("A/"), u"Á"), nullptr);
}

TEST(OldTranslationTable, LowerCaseVariantsAndMerging) {
    COldTranslationTable t = Build("B\tU+0042\tA5 A1 B2 B1\t0x1\n");
    const int b = GetGraphemeByName("B");
    auto [first, last] = t.Range(b);
    ASSERT_EQ(last - first, 2);
    const COldTranslationRow* lower = FindRow(t, b, u"b");
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->flags, OTF_NoAccents | OTF_LowerVariant);
    // The capital's top at the capital line becomes the small letter's at the small-letter line.
    EXPECT_EQ(lower->geometry, (COldGeometry{GL_A2, GL_A1, GL_B2, GL_B1}));
    // An explicit lower-case row of the same geometry merges with the variant.
    COldTranslationTable m = Build("B\tU+0042\tA5 A1 B2 B1\t0x1\nB\tU+0062\tA2 A1 B2 B1\t0x801\n");
    const COldTranslationRow* merged = FindRow(m, b, u"b");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->flags & (OTF_LowerVariant | OTF_HasLower), 0u);
    EXPECT_EQ(m.Range(b).second - m.Range(b).first, 2);
    // Of another geometry both stay: one is the variant, the other has a lower-case letter.
    COldTranslationTable k = Build("B\tU+0042\tA5 A1 B2 B1\t0x1\nB\tU+0062\tA5 A1 B2 B1\t0x1\n");
    EXPECT_EQ(k.Range(b).second - k.Range(b).first, 3);
    // Several characters: all lowered.
    COldTranslationTable ff = Build("ff\tU+0046 U+0046\tA2 A1 B2 B1\t0x1\n");
    EXPECT_NE(FindRow(ff, GetGraphemeByName("ff"), u"ff"), nullptr);
}

TEST(OldTranslationTable, BadRowsAreInternalErrors) {
    for (const char* rows : {"nosuchgrapheme\tU+0041\tA1 A1 B1 B1\t0x0\n",
                             "A\tU+0041 U+0041 U+0041 U+0041\tA1 A1 B1 B1\t0x1\n",
                             "A\tU+0041\tA1 A1 B1\t0x0\n", "A\tU+0041\tA1 A1 B1 Z9\t0x0\n",
                             "A\tU+0041\tA1 A1 B1 B1\t0x1\nA\tU+0041\tA1 A1 B1 B1\t0x1\n",
                             "A\tU+0041\tA1 A1 B1 B1\t0x1\nA\tU+0041\tA2 A1 B1 B1\t0x1\n",
                             "A\tU+0041 U+0061\tA1 A1 B1 B1\t0x1\n", "A\tU+0041\tA1 A1 B1 B1\n"})
        EXPECT_THROW(Build(rows), Mrw::CInternalError) << rows;
}

// A letter whose base is itself accented (Ǿ, from Ø) has no place in the accent rings: in the ring
// of "O" it would be read as Ó. It stands as a shape of its own, read as its own letter.
TEST(OldTranslationTable, DoublyAccentedShapesReadTheirOwnLetter) {
    const COldTranslationTable& t = GetOldTranslationTable();
    const CGridAccentTable& grid = GetAccentTable();
    for (const char* name : {"O1/", "o1/"}) {
        const int g = GetGraphemeByName(name);
        EXPECT_EQ(grid[g].kind, 0) << name;
        EXPECT_EQ(grid[g].next, g) << name;
    }
    EXPECT_NE(FindRow(t, GetGraphemeByName("O1/"), u"Ǿ"), nullptr);
    EXPECT_NE(FindRow(t, GetGraphemeByName("o1/"), u"ǿ"), nullptr);
    EXPECT_EQ(FindRow(t, GetGraphemeByName("O1/"), u"Ó"), nullptr);
}

// Lumen's own rows build, every upper-case reading has ICU's lower case as a reading of the same
// grapheme, and every accented form of a base reading is ICU's composition.
TEST(OldTranslationTable, OwnRowsAgainstIcu) {
    const COldTranslationTable& t = GetOldTranslationTable();
    ASSERT_GT(t.Count(), 1000);
    for (const COldTranslationRow& r : t.Rows()) {
        if (r.Length() != 1 || u_charType(r.text[0]) != U_UPPERCASE_LETTER) continue;
        char16_t lower = static_cast<char16_t>(u_tolower(r.text[0]));
        if (lower == r.text[0] || u_toupper(lower) != r.text[0]) continue;
        EXPECT_NE(FindRow(t, r.grapheme, std::u16string(1, lower)), nullptr)
            << GetGraphemeName(r.grapheme).ToUtf8() << " " << std::hex << int(r.text[0]);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const std::map<int, UChar> marks = {{1, 0x301}, {2, 0x300}, {3, 0x302}, {4, 0x303}, {5, 0x304},
                                        {6, 0x306}, {7, 0x307}, {8, 0x308}, {9, 0x30A}, {10, 0x30B},
                                        {11, 0x30C}, {58, 0x326}, {59, 0x327}, {60, 0x328}};
    const CGridAccentTable& grid = GetAccentTable();
    using namespace Lumen::GraphemeData;
    int checked = 0;
    for (auto& f : SplitDataLines(View(kData_translations, kData_translationsSize))) {
        int base = GraphemeOfDataName(f[0]);
        std::u16string text;
        if (!ParseCodePoints(f[1], text) || text.size() != 1 || f[3] != "0x0" || grid[base].kind != 0) continue;
        for (int m = grid[base].next; m != base; m = grid[m].next) {
            auto mark = marks.find(grid[m].kind);
            if (mark == marks.end()) continue;
            icu::UnicodeString composed = nfc->normalize(icu::UnicodeString(text[0]).append(mark->second), status);
            // Letters the tables leave out (Greek with extended marks) are dropped on purpose.
            if (composed.length() != 1 || GetLetterAccentTable()[composed.charAt(0)].kind == 0) continue;
            EXPECT_NE(FindRow(t, m, std::u16string(1, composed.charAt(0))), nullptr)
                << GetGraphemeName(m).ToUtf8() << " " << std::hex << int(composed.charAt(0));
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
    EXPECT_EQ(t.Range(GetGraphemeByName("/_up")).first, t.Range(GetGraphemeByName("/_up")).second);
    EXPECT_EQ(t.Range(GraphemeIdsCount + 5).first, t.Count());
}

}  // namespace
