#include "lumen/LineFrag/DiacriticsTable.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {
namespace {

int G(const char* name) { return GetGraphemeByName(name); }

class DiacriticsTable : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureDiacriticsTable(); }
    const CDiacriticsTable& table = GetDiacriticsTable();

    bool HasRecord(int composite, int base, int32_t* flags = nullptr) const {
        for (const SDiacriticRecord& r : table.Find(composite))
            if (r.base == base) {
                if (flags) *flags = r.flags;
                return true;
            }
        return false;
    }
};

// Every pair of the constants is in the table, in its order of composite and base, and the
// index covers each composite's records exactly.
TEST_F(DiacriticsTable, PairsLoadOnceAndIndexCoversEveryRecord) {
    const CGraphemePairs& pairs = ModuleConstants().Get<CGraphemePairs>("DiacriticPairs");
    ASSERT_EQ(pairs.size(), 141u);  // 143 less the two the catalog lacks
    for (const SGraphemePair& p : pairs) {
        int32_t flags = -1;
        EXPECT_TRUE(HasRecord(p.set.GetFirst(), p.grapheme, &flags))
            << GetGraphemeName(p.set.GetFirst()).ToUtf8();
        EXPECT_EQ(flags, p.value) << GetGraphemeName(p.set.GetFirst()).ToUtf8();
    }
    std::size_t covered = 0;
    for (int c = 0; c + 1 < table.IndexSize(); ++c) {
        for (const SDiacriticRecord& r : table.Find(c)) EXPECT_EQ(r.composite, c);
        covered += table.Find(c).size();
    }
    EXPECT_EQ(covered, table.Records().size());
    EXPECT_EQ(table.IndexAt(table.IndexSize() - 1), static_cast<int32_t>(covered));
    // A grapheme with no records has an empty range; ids beyond the index too.
    EXPECT_TRUE(table.Find(G("x")).empty());
    EXPECT_EQ(table.IndexAt(G("x")), table.IndexAt(G("x") + 1));
    EXPECT_TRUE(table.Find(-1).empty());
    EXPECT_TRUE(table.Find(GraphemeIdsCount).empty());
}

TEST_F(DiacriticsTable, NamedCases) {
    int32_t flags = -1;
    ASSERT_TRUE(HasRecord(G("g1"), G("q"), &flags));
    EXPECT_EQ(flags, 0);
    ASSERT_TRUE(HasRecord(G(":"), G("."), &flags));
    EXPECT_EQ(flags, 29);
    ASSERT_TRUE(HasRecord(G("ri`"), G("n"), &flags));
    EXPECT_EQ(flags, 9);
}

// A pair given twice is an internal error of the table, not a doubled record.
TEST_F(DiacriticsTable, DuplicatePairIsAnInternalError) {
    CGraphemePairs pairs(2);
    for (SGraphemePair& p : pairs) {
        p.set.Clear();
        p.set.Add(G(":"));
        p.grapheme = G(".");
        p.value = 29;
    }
    EXPECT_THROW(CDiacriticsTable(pairs, CGridAccentTable("")), Mrw::CInternalError);
    pairs[1].grapheme = G(",");
    CDiacriticsTable two(pairs, CGridAccentTable(""));
    EXPECT_EQ(two.Find(G(":")).size(), 2u);
    EXPECT_EQ(two.Records().size(), 2u);
}

// The accent rule on rows of our own: a base among the vertical strokes becomes "|" with bits 4
// and 8; kind 1 adds 8; a mark below gives 2; kind 0 and kinds above 64 give nothing.
TEST_F(DiacriticsTable, AccentRule) {
    const CGraphemePairs none;
    struct Case {
        const char* row;
        const char* composite;
        const char* base;
        int32_t flags;  // -1: no record
    };
    const Case cases[] = {
        {"i/\tl\t2\t0\n", "i/", "|", 1 | 4 | 8},
        {"i/\tl\t1\t0\n", "i/", "|", 1 | 4 | 8},
        {"a^\ta\t1\t0\n", "a^", "a", 1 | 8},
        {"a^\ta\t8\t0\n", "a^", "a", 1 | 4 | 8},
        {"a^\ta\t2\t0\n", "a^", "a", 1},
        {"a^\ta\t60\t0\n", "a^", "a", 2},
        {"a^\tJ\t60\t0\n", "a^", "J", 2 | 4 | 8},
        {"a^\ta\t65\t0\n", "a^", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CDiacriticsTable t(none, CGridAccentTable(c.row));
        int flags = -1;
        for (const SDiacriticRecord& r : t.Find(G(c.composite)))
            if (r.base == G(c.base)) flags = r.flags;
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(t.Records().size(), c.flags < 0 ? 0u : 1u);
    }
}

// The accent records of the module's tables against the Unicode decompositions: a grapheme
// whose text is one base letter and one combining mark above (class 230) or below (220) has a
// record with that base ("|" for the vertical strokes) and the matching placement bit. Graphemes
// the accent table leaves out (o1/, the izhitsas with double grave, a gothic O1:) have no
// record to check.
TEST_F(DiacriticsTable, AccentRecordsAgreeWithUnicodeDecomposition) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    CGraphemeSet strokes;
    strokes.FromString("| I l 1 l1 i");
    int checked = 0;
    std::string bad;
    ForEachDefinedGrapheme(0, CDiacriticsTable::AccentCodesCount - 1, [&](int id) {
        const Mrw::CUnicodeString text = GetGraphemeText(id);
        icu::UnicodeString s(reinterpret_cast<const UChar*>(text.Ptr()), text.Length());
        icu::UnicodeString d = nfd->normalize(s, status);
        if (U_FAILURE(status) || d.countChar32() != 2 || s == d) return;
        const UChar32 mark = d.char32At(d.moveIndex32(0, 1));
        const int cls = u_getCombiningClass(mark);
        if (cls != 230 && cls != 220) return;
        icu::UnicodeString baseText(d, 0, d.moveIndex32(0, 1));
        std::u16string b(reinterpret_cast<const char16_t*>(baseText.getBuffer()),
                         baseText.length());
        int base = 0;
        if (!FindGraphemeByText(b.c_str(), base) || GetAccentTable()[id].kind == 0) return;
        const int32_t want = cls == 230 ? 1 : 2;
        bool ok = false;
        for (const SDiacriticRecord& r : table.Find(id))
            if ((r.flags & 3) == want &&
                (r.base == base || (r.base == G("|") && strokes.Has(base))))
                ok = true;
        ++checked;
        if (!ok) bad += GetGraphemeName(id).ToUtf8() + " ";
    });
    EXPECT_GT(checked, 100);
    EXPECT_EQ(bad, "");
}

}  // namespace
}  // namespace Lumen
