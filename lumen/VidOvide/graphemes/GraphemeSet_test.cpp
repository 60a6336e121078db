// Grapheme sets against std::set, their text form and the shared page pool.
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Exception.h"

namespace {

// Checks the sets against std::set on random members, then the group names, the text forms, the
// handling of all-zero pages and the errors for unbuilt operands. Parse and Members are the
// bridge: one makes a set from text, the other walks GetFirst and GetNext to list it for
// comparison. Only the last test registers with the pool, so a registration must already be in
// force when the tests run, or the first Add would fail.
CGraphemeSet Parse(const char* text) {
    CGraphemeSet s;
    s.FromString(text);
    return s;
}

std::set<int> Members(const CGraphemeSet& s) {
    std::set<int> m;
    for (int id = s.GetFirst(); id >= 0; id = s.GetNext(id)) m.insert(id);
    return m;
}

std::vector<int> DefinedIds() {
    std::vector<int> ids;
    for (int id = 0; id < GraphemeIdsCount; ++id)
        if (IsDefinedGrapheme(id)) ids.push_back(id);
    return ids;
}

TEST(GraphemeSet, OperationsMatchStdSet) {
    const std::vector<int> defined = DefinedIds();
    // The fixed seed makes every run draw the same sets, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        std::set<int> a, b;
        CGraphemeSet sa, sb;
        sa.Clear();
        sb.Clear();
        // May be 0, which puts two empty sets through all the operations below.
        int n = random() % 300;
        for (int i = 0; i < n; ++i) {
            // Drawn from defined ids only, because ToString further down needs a name for each
            // member. The same id may be drawn twice or land in both sets, which gives the
            // intersection something to find.
            int id = defined[random() % defined.size()];
            (random() & 1 ? a : b).insert(id);
        }
        for (int id : a) sa.Add(id);
        for (int id : b) sb.Add(id);
        ASSERT_EQ(Members(sa), a);
        std::set<int> u = a, x;
        u.insert(b.begin(), b.end());
        for (int id : a)
            if (b.count(id)) x.insert(id);
        EXPECT_EQ(Members(sa | sb), u);
        EXPECT_EQ(Members(sa & sb), x);
        EXPECT_EQ(sa.Compare(sb) == 0, a == b);
        // Holds only because Compare returns exactly -1, 0 or 1; bare memcmp results need not
        // mirror each other in size.
        EXPECT_EQ(sa.Compare(sb), -sb.Compare(sa));
        CGraphemeSet copy(sa);
        EXPECT_EQ(copy.Compare(sa), 0);
        // The copy still has the pages of a, so the assignment must overwrite some pages and drop
        // those that b lacks.
        copy = sb;
        EXPECT_EQ(Members(copy), b);
        // b as plain 64-bit words, only as many as its largest member needs.
        std::vector<uint64_t> words(b.empty() ? 0 : size_t(*b.rbegin()) / 64 + 1, 0);
        for (int id : b) words[size_t(id) / 64] |= uint64_t{1} << (id % 64);
        CGraphemeSet united(sa);
        united.UniteBits(words.data(), words.size());
        EXPECT_EQ(Members(united), u);
        // The same bits handed over a page of 8 words at a time.
        CGraphemeSet paged(sa);
        for (size_t first = 0; first < words.size(); first += 8) {
            uint64_t page[8] = {};
            // The last slice may be shorter than 8 words; the rest of the buffer stays zero, as
            // UnitePage always reads 8.
            std::copy(words.begin() + long(first), words.begin() + long(std::min(words.size(), first + 8)), page);
            paged.UnitePage(int(first / 8), page);
        }
        EXPECT_EQ(Members(paged), u);
        for (int probe = 0; probe < 50; ++probe) {
            // Probes the whole id range, undefined ids included, so most probes hit absent pages
            // or clear bits.
            int id = random() % GraphemeIdsCount;
            EXPECT_EQ(sa.Has(id), a.count(id) == 1);
        }
        // Printed and parsed again: the same members.
        Mrw::CString text = Mrw::ToWindows1251(sa.ToString());
        EXPECT_EQ(Members(Parse(text.Ptr())), a) << text.Ptr();
    }
}

TEST(GraphemeSet, Groups) {
    const int all = static_cast<int>(DefinedIds().size());
    for (const char* text : {"@ALL", "@all", "@AlL"}) {
        CGraphemeSet s = Parse(text);
        EXPECT_TRUE(s.IsAll());
        EXPECT_EQ(static_cast<int>(Members(s).size()), all);
        EXPECT_EQ(s.ToString(), u"@ALL");
        const CGridSet& grid = s;  // the same set under the name of the pattern subsystems
        EXPECT_TRUE(grid.IsUnrestricted());
        EXPECT_TRUE(grid.Admits(FirstUserGrapheme));
    }
    CGraphemeSet some = Parse("a b");
    EXPECT_FALSE(some.IsUnrestricted());
    EXPECT_FALSE(some.Admits(GetGraphemeByName("c")));
    EXPECT_TRUE(ValidGraphemeSet.Has(FirstUserGrapheme) && KnownGraphemeTable.Has(85504));
    EXPECT_FALSE(ValidGraphemeSet.Has(0) || KnownGraphemeTable.Has(GraphemeIdsCount));
    EXPECT_THROW(Parse("all"), Mrw::CInternalError);  // without "@" it is a grapheme name

    CGraphemeSet cjk = Parse("@cjk");
    EXPECT_EQ(cjk.ToString(), u"@CJK");
    EXPECT_TRUE(cjk.Has(GetGraphemeByName("j_CHO-6")));
    EXPECT_FALSE(cjk.Has(FirstCharacterGrapheme + 0x4E01));  // the named grapheme stands for it
    EXPECT_TRUE(cjk.Has(FirstCharacterGrapheme + 0x4E00));
    EXPECT_TRUE(cjk.Has(GetGraphemeByName("hir_a")));
    EXPECT_FALSE(cjk.HasNamedGraphemeMember());
    // One member more than the group is enough to make ToString list names instead of "@CJK".
    cjk.Add(GetGraphemeByName("A"));
    EXPECT_NE(cjk.ToString(), u"@CJK");
    EXPECT_EQ(Members(Parse(Mrw::ToWindows1251(cjk.ToString()).Ptr())), Members(cjk));
}

TEST(GraphemeSet, TextForms) {
    const int a = GetGraphemeByName("a"), b = GetGraphemeByName("b");
    EXPECT_EQ(Members(Parse("  a   b\t")), (std::set<int>{a, b}));
    CGraphemeSet empty = Parse("");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.IsBuilt());
    EXPECT_EQ(empty.ToString(), u"");
    EXPECT_TRUE(Parse("   ").IsEmpty());
    // The digits are hexadecimal: 0x4000 is 16384.
    CGraphemeSet user = Parse("G+04000");
    EXPECT_EQ(Members(user), std::set<int>{16384});
    EXPECT_EQ(user.ToString(), u"G+04000");
    // A set drops the repeated name, while the list in the next check keeps both and their order.
    EXPECT_EQ(Parse("a a b").ToString(), u"a b");
    EXPECT_EQ(GraphemeListFromString(" a a  b "), (std::vector<int>{a, a, b}));
    EXPECT_THROW(GraphemeListFromString("a @ALL"), Mrw::CInternalError);
    EXPECT_THROW(GraphemeListFromString(nullptr), Mrw::CInternalError);
    EXPECT_THROW(Parse(nullptr), Mrw::CInternalError);
    EXPECT_THROW(Parse("a nosuchname"), Mrw::CInternalError);
}

TEST(GraphemeSet, ZeroPagesCountAsAbsent) {
    CGraphemeSet x, y, z;
    x.Clear();
    y.Clear();
    z.Clear();
    // Ids 1000 and 1001 share page 1 and even its word 15, as bits 8 and 9, so the intersection
    // has a page on both sides but no common bit.
    x.Add(1000);
    y.Add(1001);
    x.Intersect(y);  // page 1 of x stays, all zero
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_EQ(x.Compare(z), 0);
    EXPECT_EQ(z.Compare(x), 0);
    // Counted while x still holds its all-zero page. Neither the union nor the copy may take a
    // page for it, so the number must not move.
    int pages = CGraphemeSet::PagesInUse();
    z.Unite(x);
    CGraphemeSet copy(x);
    EXPECT_EQ(CGraphemeSet::PagesInUse(), pages);
    z.Assign(y);
    EXPECT_EQ(CGraphemeSet::PagesInUse(), pages + 1);
    // Assigning from an all-zero page must drop the page z got from y, not fill it with zeros,
    // which brings the count back.
    z.Assign(x);
    EXPECT_EQ(CGraphemeSet::PagesInUse(), pages);
}

TEST(GraphemeSet, UnbuiltOperandsAndPoolRegistration) {
    CGraphemeSet unbuilt, built;
    built.Clear();
    // A default-constructed set is unbuilt although its page table is zeroed; the flag alone makes
    // these calls throw.
    EXPECT_THROW(built.Unite(unbuilt), Mrw::CInternalError);
    EXPECT_THROW(built.Intersect(unbuilt), Mrw::CInternalError);
    EXPECT_THROW(built.Compare(unbuilt), Mrw::CInternalError);
    EXPECT_THROW(unbuilt.AddAll(), Mrw::CInternalError);
    EXPECT_THROW(unbuilt.IsAll(), Mrw::CInternalError);
    // A second user shares the pool; pages outlive the registration of either user.
    CGraphemeSet::InitAllocator();
    built.Add(5);
    // Drops only the registration made above, so the earlier one keeps the pool alive and the page
    // taken in between stays readable.
    CGraphemeSet::ReleaseAllocator();
    EXPECT_TRUE(built.Has(5));
}

}  // namespace
