/*
 * Checks the trigram records and the bit table on tiny hand-made inputs, comparing the whole table
 * with the expected set of triples, so an extra trigram fails a test as surely as a missing one.
 * Contents reads a table back through Has, and Mask builds the row masks passed in. Each test
 * starts from fresh tables, and later steps within a test build on earlier ones. Misuse is
 * expected to surface as Mrw::CInternalError.
 */
#include "lumen/Context/Trigramms/TrigrammTables.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/Marrow/Exception.h"

using namespace Trigramms;

namespace {

using Triple = std::tuple<int, int, int>;

// Tries all 80 × 80 × 80 triples, so bits stored for a third letter of 80 or more would not show
// up here.
std::set<Triple> Contents(const CTrigrammTable& t) {
    std::set<Triple> out;
    for (int a = 0; a < 80; ++a)
        for (int b = 0; b < 80; ++b)
            for (int c = 0; c < 80; ++c)
                if (t.Has(a, b, c)) out.insert({a, b, c});
    return out;
}

// AddToMask does no checking, which lets the tests put 0 into a mask and see it refused.
TReprMask Mask(std::initializer_list<int> rs) {
    TReprMask m{};
    for (int r : rs) AddToMask(m, r);
    return m;
}

}  // namespace

TEST(TrigramTables, RecordsSortAndKeepEachOnce) {
    CTrigrammList list = {CTrigramm(u"bca"), CTrigramm(u"abc"), CTrigramm(u"bca"), CTrigramm(u"abd")};
    SortUnique(list);
    EXPECT_EQ(list, (CTrigrammList{CTrigramm(u"abc"), CTrigramm(u"abd"), CTrigramm(u"bca")}));
    CTrigrammList empty;
    SortUnique(empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_LT(CTrigramm(u"abz"), CTrigramm(u"ab\u0101"));  // by code unit
    EXPECT_LT(CTrigramm(u"azz"), CTrigramm(u"baa"));
    EXPECT_THROW(CTrigramm(u"ab"), Mrw::CInternalError);
    EXPECT_THROW(CTrigramm(u"abcd"), Mrw::CInternalError);
}

TEST(TrigramTables, FillMergeAndTriplesRefuseRepresentativeZero) {
    struct Letters : ILetterRepresentatives {
        // Gives a to z the representatives 1 to 26 and everything else 0, so "cab" becomes (3, 1,
        // 2).
        uint8_t GetRepresentative(char16_t c) const override { return c >= u'a' && c <= u'z' ? uint8_t(c - u'a' + 1) : 0; }
    } letters;
    CTrigrammTable t;
    t.Fill({CTrigramm(u"abc"), CTrigramm(u"cab")}, letters);
    EXPECT_EQ(Contents(t), (std::set<Triple>{{1, 2, 3}, {3, 1, 2}}));
    // The hyphen maps to 0, and the table keeps its two trigrams for the merge below.
    EXPECT_THROW(t.Fill({CTrigramm(u"a-c")}, letters), Mrw::CInternalError);
    CTrigrammTable u;
    // 79 is the highest representative, bit 15 of the mask's last word; 2 × 1 × 2 letters give
    // four trigrams.
    u.AddTriples(Mask({4, 5}), Mask({6}), Mask({7, 79}));
    EXPECT_EQ(Contents(u), (std::set<Triple>{{4, 6, 7}, {4, 6, 79}, {5, 6, 7}, {5, 6, 79}}));
    t.Merge(u);
    // The two sets share nothing, so 2 + 4 trigrams remain.
    EXPECT_EQ(Contents(t).size(), 6u);
    EXPECT_THROW(u.AddTriples(Mask({0, 1}), Mask({1}), Mask({1})), Mrw::CInternalError);
    EXPECT_THROW(u.AddTriples(Mask({1}), Mask({1}), Mask({0})), Mrw::CInternalError);
}

TEST(TrigramTables, ExpansionsLinkTheWrittenOutLetters) {
    struct Case {
        const char* what;
        Triple start;
        std::vector<uint8_t> s;
        std::set<Triple> added;
    };
    // r = 9 written as s, in each of the three positions of one trigram.
    const Case cases[] = {
        {"first, two letters", {9, 1, 2}, {5, 6}, {{5, 6, 1}, {6, 1, 2}}},
        {"middle, two letters", {1, 9, 2}, {5, 6}, {{1, 5, 6}, {5, 6, 2}}},
        {"last, two letters", {1, 2, 9}, {5, 6}, {{1, 2, 5}, {2, 5, 6}}},
        {"first, three letters", {9, 1, 2}, {5, 6, 7}, {{5, 6, 7}, {6, 7, 1}, {7, 1, 2}}},
        {"last, three letters", {1, 2, 9}, {5, 6, 7}, {{1, 2, 5}, {2, 5, 6}, {5, 6, 7}}},
    };
    for (const Case& c : cases) {
        CTrigrammTable t;
        auto [a, b, d] = c.start;
        t.Set(a, b, d);
        t.AddExpansion(9, c.s);
        std::set<Triple> expect = c.added;
        // Expansion only adds: the trigram with 9 itself must survive.
        expect.insert(c.start);
        EXPECT_EQ(Contents(t), expect) << c.what;
    }
    // The table is empty, so these errors can come only from the argument checks, not from
    // trigrams being expanded.
    CTrigrammTable t;
    EXPECT_THROW(t.AddExpansion(9, std::vector<uint8_t>{5}), Mrw::CInternalError);
    EXPECT_THROW(t.AddExpansion(0, std::vector<uint8_t>{5, 6}), Mrw::CInternalError);
    EXPECT_THROW(t.AddExpansion(9, std::vector<uint8_t>{5, 80}), Mrw::CInternalError);
}

TEST(TrigramTables, SubstitutionsAndInterchangeableRepresentatives) {
    CTrigrammTable t;
    // The three rotations put 2 once in each position, so each of the three ways of lending a
    // trigram is exercised.
    t.Set(1, 2, 3);
    t.Set(2, 3, 1);
    t.Set(3, 1, 2);
    const CTrigrammTable before = t;
    std::array<TReprMask, 80> none{};
    t.SpreadSubstitutions(none);
    EXPECT_EQ(t, before);
    // 4 also stands for 2: it gains 2's trigrams in every position.
    std::array<TReprMask, 80> subs{};
    AddToMask(subs[4], 2);
    t.SpreadSubstitutions(subs);
    EXPECT_EQ(Contents(t), (std::set<Triple>{{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {1, 4, 3}, {4, 3, 1}, {3, 1, 4}}));
    // 4 had no trigrams of its own, so after the loan it matches 2 exactly.
    EXPECT_TRUE(t.AreInterchangeable(2, 4));
    CTrigrammTable u;
    u.Set(1, 2, 3);
    u.Set(1, 4, 3);
    EXPECT_TRUE(u.AreInterchangeable(2, 4));
    EXPECT_TRUE(u.AreInterchangeable(1, 1));
    EXPECT_TRUE(u.AreInterchangeable(50, 60));  // in no trigram
    EXPECT_FALSE(u.AreInterchangeable(1, 3));
    // 2 stands between 1 and 3, while 50 is in no trigram.
    EXPECT_FALSE(u.AreInterchangeable(2, 50));
    EXPECT_FALSE(u.UsesZero(80));
}
