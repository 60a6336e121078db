// The accent tables: rings, searches, marks and confusions, and the letter rows against ICU.
#include "lumen/VidOvide/graphemes/AccentTables.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeData.h"
#include "platform/Marrow/Exception.h"

namespace {

// Checks the accent tables built from the real data and the rules that building enforces. The ring
// test derives the expected order from the raw rows and compares it with a walk through next,
// while other tests use fixed names or small tables made from literal rows. The letter test takes
// ICU as an independent judge of which character a base and its marks compose to. The remaining
// checks pin the sizes, order and chosen entries of the mark and confusion tables, so a change of
// the data files may call for new numbers here.
TEST(GridAccentTable, RingOfABaseVisitsItsFormsNewestFirst) {
    const CGridAccentTable& table = GetAccentTable();
    const int a = GetGraphemeByName("A");
    std::vector<int> rows;  // accented forms of "A" in data order
    using namespace Lumen::GraphemeData;
    for (auto& f : SplitDataLines(View(kData_grid_accents, kData_grid_accentsSize)))
        if (f[1] == "A") rows.push_back(GraphemeOfDataName(f[0]));
    // Guards against a comparison that would hold trivially because few or no rows were found.
    ASSERT_GE(rows.size(), 5u);
    std::vector<int> ring;
    int m = a;
    do {
        ring.push_back(m);
        // The limit of 1000 ends the walk if a wrongly linked ring never returns to "A"; the
        // assertion after the loop then fails.
        m = table[m].next;
    } while (m != a && ring.size() < 1000);
    ASSERT_EQ(m, a);
    std::vector<int> expected{a};
    // Each row is inserted directly behind the base, so the last row of the data comes first in
    // the ring.
    expected.insert(expected.end(), rows.rbegin(), rows.rend());
    EXPECT_EQ(ring, expected);
    for (int form : rows) EXPECT_EQ(table[form].base, a);
}

TEST(GridAccentTable, Searches) {
    const CGridAccentTable& table = GetAccentTable();
    const int e = GetGraphemeByName("E"), c = GetGraphemeByName("C");
    EXPECT_EQ(FindAccentedGrapheme(true, e, 1, table), GetGraphemeByName("E/"));
    // The search starts from an accented form and still finds a sibling, because it goes through
    // the common base.
    EXPECT_EQ(FindAccentedGrapheme(true, GetGraphemeByName("E/"), 8, table), GetGraphemeByName("E:"));
    EXPECT_EQ(FindAccentedGrapheme(true, e, 0, table), e);
    // Kinds 58 and 59 are one when searching: "C," carries a cedilla (59).
    ASSERT_EQ(table[GetGraphemeByName("C,")].kind, 59);
    EXPECT_EQ(FindAccentedGrapheme(true, c, 58, table), GetGraphemeByName("C,"));
    // No alias function is set in these tests, so an inexact search walks the same ring as an
    // exact one; "C" has no form of kind 10.
    EXPECT_EQ(FindAccentedGrapheme(false, c, 10, table), 0);
    // A code beyond the table has no stored ring: it answers itself for kind 0 and 0 for any other
    // kind.
    EXPECT_EQ(FindAccentedGrapheme(true, GraphemeIdsCount, 0, table), GraphemeIdsCount);
    EXPECT_EQ(FindAccentedGrapheme(true, GraphemeIdsCount, 3, table), 0);
    EXPECT_THROW(FindAccentedGrapheme(true, e, LookAlikeAccent, table), Mrw::CInternalError);
}

TEST(GridAccentTable, BadRowsAreInternalErrors) {
    EXPECT_NO_THROW(CGridAccentTable("E/\tE\t1\t0\n"));
    // The rows fail in turn as a grapheme that is its own base, a form given twice, an unknown
    // name, kind 0 and a missing field.
    for (const char* rows : {"E\tE\t1\t0\n", "E/\tE\t1\t0\nE/\tE\t2\t0\n", "E/\tnosuch\t1\t0\n",
                             "E/\tE\t0\t0\n", "E/\tE\t1\n"})
        EXPECT_THROW(CGridAccentTable{rows}, Mrw::CInternalError) << rows;
    EXPECT_NO_THROW(CLetterAccentTable("U+00C1\tU+0041\t1\t0\n"));
    // The third case first makes U+00C1 an accented form and then uses it as a base, which the
    // letter table refuses.
    for (const char* rows : {"U+00C1\tU+00C1\t1\t0\n", "U+00C1\tU+0041\t1\t0\nU+00C1\tU+0041\t1\t0\n",
                             "U+00C1\tU+0041\t1\t0\nU+01FA\tU+00C1\t15\t0\n", "U+00C1\tU+0041\t0\t0\n"})
        EXPECT_THROW(CLetterAccentTable{rows}, Mrw::CInternalError) << rows;
}

// Every letter row made from a decomposition composes back under ICU's NFC.
TEST(LetterAccentTable, RowsComposeUnderIcu) {
    // Combining marks for each kind, in the order they are appended to the base. Order matters for
    // pairs: kind 14 on U appends U+0308 and then U+0301, which composes to U+01D7.
    const std::map<int, std::vector<UChar>> marks = {
        {1, {0x301}}, {2, {0x300}}, {3, {0x302}}, {4, {0x303}}, {5, {0x304}}, {6, {0x306}},
        {7, {0x307}}, {8, {0x308}}, {9, {0x30A}}, {10, {0x30B}}, {11, {0x30C}}, {12, {0x312}},
        {13, {0x30D}}, {14, {0x308, 0x301}}, {15, {0x30A, 0x301}}, {58, {0x326}}, {59, {0x327}},
        {60, {0x328}}, {65, {0x30C}}};  // 65: the caron of d, l, t written as an apostrophe
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    const CLetterAccentTable& table = GetLetterAccentTable();
    using namespace Lumen::GraphemeData;
    int checked = 0;
    for (auto& f : SplitDataLines(View(kData_letter_accents, kData_letter_accentsSize))) {
        char16_t accented = CharacterOfDataField(f[0]), base = CharacterOfDataField(f[1]);
        int kind = table[accented].kind;
        // Kind 65 may not be searched for, so such a row is asked for kind 0 instead and must give
        // the base back.
        EXPECT_EQ(FindAccentedLetter(table, base, kind == LookAlikeAccent ? 0 : kind),
                  kind == LookAlikeAccent ? base : accented);
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        // A result of one unit means that the character does not decompose, so ICU has nothing to
        // say about its row.
        if (nfd->normalize(icu::UnicodeString(static_cast<UChar>(accented)), status).length() == 1)
            continue;  // strokes and descenders have no decomposition
        auto it = marks.find(kind);
        ASSERT_NE(it, marks.end()) << kind;
        icu::UnicodeString text(static_cast<UChar>(base));
        if (kind == 12 && base == u'g')
            text.append(static_cast<UChar>(0x327));  // the small g draws its cedilla above, turned
        else
            for (UChar m : it->second) text.append(m);
        icu::UnicodeString composed = nfc->normalize(text, status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(composed.length(), 1) << std::hex << int(accented);
        EXPECT_EQ(composed.charAt(0), accented) << std::hex << int(accented);
        ++checked;
    }
    // Many rows can leave the loop early, so this makes sure that enough of them really reached
    // the ICU comparison.
    EXPECT_GT(checked, 300);
    EXPECT_EQ(FindAccentedLetter(table, u'A', 0), u'A');
    // "#" has no ring: kind 0 still gives the character itself, any other kind gives 0.
    EXPECT_EQ(FindAccentedLetter(table, u'#', 0), u'#');
    EXPECT_EQ(FindAccentedLetter(table, u'#', 1), 0);
    EXPECT_EQ(FindAccentedLetter(table, u'Q', 10), 0);
    // A search must start from a plain letter, so an accented one raises the error even for a
    // valid kind.
    EXPECT_THROW(FindAccentedLetter(table, u'Á', 2), Mrw::CInternalError);
    EXPECT_THROW(FindAccentedLetter(table, u'A', LookAlikeAccent), Mrw::CInternalError);
}

TEST(AccentMarks, MarksAndConfusions) {
    const auto marks = GetAccentMarks();
    // The count includes the zero row, so there are 65 real marks.
    EXPECT_EQ(marks.size(), 66u);
    EXPECT_EQ(marks[0].grapheme, 0);
    // Starting at 2 compares real rows only and leaves the zero row out.
    for (size_t i = 2; i < marks.size(); ++i)
        EXPECT_TRUE(marks[i - 1].grapheme < marks[i].grapheme ||
                    (marks[i - 1].grapheme == marks[i].grapheme && marks[i - 1].kind <= marks[i].kind));
    EXPECT_EQ(FindAccentMarkByKind(1).grapheme, GetGraphemeByName("/_up"));
    EXPECT_EQ(FindAccentMark(GetGraphemeByName("/_up")).kind, 1);
    EXPECT_EQ(FindAccentMark(GetGraphemeByName(",_dn")).kind, 58);  // the first of its kinds
    EXPECT_EQ(FindAccentMarkByKind(64).grapheme, GetGraphemeByName("phinthu"));
    EXPECT_THROW(FindAccentMarkByKind(65), Mrw::CInternalError);

    int total = 0;
    // The ranges of all kinds are added up, so a kind whose range was cut short would change the
    // total.
    for (int k = 0; k < AccentKindsCount; ++k) total += static_cast<int>(GetAccentConfusions(k).size());
    EXPECT_EQ(total, 138);
    auto one = GetAccentConfusions(1);
    std::vector<std::pair<int, int>> rows;
    for (auto& r : one) rows.emplace_back(r.to, r.mark);
    // The pairs must come in ascending order of to; the row to 13 is the only one here with mark
    // 0.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {3, 1}, {7, 1}, {9, 1}, {12, 1}, {13, 0}}));
    ASSERT_EQ(GetAccentConfusions(15).size(), 2u);
    EXPECT_TRUE(GetAccentConfusions(61).empty());
}

}  // namespace
