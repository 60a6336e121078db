/*
 * Exercises identifiers and pattern lists on small hand-made data: validity of single identifiers
 * and pairs, reading and writing through an archive in memory, inclusion answers, broken
 * invariants and Combine. Bytes produces the stored form through the archive itself, and ErrorOf
 * turns a raised error into a string to compare, with "" meaning none. Each test gets a fresh
 * fixture, in which the letters' ids are looked up by name rather than written out.
 */
#include "lumen/VidOvide/classifiers/PatternList.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

using namespace classifiers_test;

namespace {

int Undefined() {
    // Starts at 1, since 0 is the grapheme of the empty identifier. A result of -1 means no
    // undefined id was found, which the caller rules out.
    for (int g = 1; g < GraphemeIdsCount; ++g)
        if (!IsDefinedGrapheme(g)) return g;
    return -1;
}

std::vector<uint8_t> Bytes(std::initializer_list<int16_t> words) {
    std::vector<uint8_t> blob;
    Mrw::CMemoryFile file(blob);
    Mrw::CArchive archive(file, Mrw::CArchive::store);
    // The type of w decides how many bytes are written: two per word.
    for (int16_t w : words) archive.WriteInt(w);
    archive.Close();
    return blob;
}

class PatternList : public testing::Test {
protected:
    // The pair tests count on a being below b.
    int a = GetGraphemeByName("a");
    int b = GetGraphemeByName("b");
    int c = GetGraphemeByName("c");
};

TEST_F(PatternList, IdentifierValidity) {
    ASSERT_GT(Undefined(), 0);
    struct Case {
        CPatternId id;
        bool valid;
    } cases[] = {
        {{0, -1}, true},             // the empty identifier
        {{0, -2}, false},
        {{a, -1}, true},
        {{a, 0}, true},
        {{a, 7}, true},
        {{a, -2}, false},
        {{Undefined(), 0}, false},
        {{-1, 0}, false},
        {{131072, 0}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IsValidPatternId(k.id), k.valid) << k.id.grapheme << "," << k.id.number;
        // The stored form holds 16 bits: 131072 would be cut to 0 and test another identifier, so
        // only ids that fit are tried.
        if (k.id.grapheme >= -32768 && k.id.grapheme <= 32767) {
            EXPECT_EQ(IsValidPatternId(CPatternId16{int16_t(k.id.grapheme), int16_t(k.id.number)}), k.valid);
        }
    }
    // The empty identifier's stored form read as one word.
    const std::vector<uint8_t> empty = Bytes({0, -1});
    // The stored bytes are 00 00 FF FF, low byte first.
    uint32_t word = uint32_t(empty[0]) | uint32_t(empty[1]) << 8 | uint32_t(empty[2]) << 16 | uint32_t(empty[3]) << 24;
    EXPECT_EQ(word, 0xFFFF0000u);
}

TEST_F(PatternList, PairValidity) {
    const CPatternId empty;
    struct Case {
        CPatternId first, second;
        bool valid;
    } cases[] = {
        {empty, empty, true},
        {empty, {b, 0}, false},
        {{a, 0}, empty, false},
        {{a, 0}, {a, 1}, false},  // equal graphemes
        {{a, 0}, {b, -1}, true},
        {{b, 0}, {a, 0}, false},  // out of order
        {{a, -2}, {b, 0}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(IsValidPatternIdPair(k.first, k.second), k.valid);
}

TEST_F(PatternList, ReadingIdentifiers) {
    {
        std::vector<uint8_t> blob = Bytes({int16_t(a), 3});
        Mrw::CMemoryFile file(blob);
        Mrw::CArchive archive(file, Mrw::CArchive::load);
        EXPECT_EQ(ReadPatternId(archive), CPatternId(a, 3));
    }
    {
        std::vector<uint8_t> blob = Bytes({int16_t(a), -3});
        Mrw::CMemoryFile file(blob);
        Mrw::CArchive archive(file, Mrw::CArchive::load);
        EXPECT_EQ(ErrorOf([&] { ReadPatternId(archive); }), "internal");
    }
    const struct {
        std::vector<uint8_t> bytes;
        const char* error;
    } pairs[] = {
        {Bytes({int16_t(a), 0, int16_t(b), -1}), ""},
        {Bytes({int16_t(b), 0, int16_t(a), -1}), "ERR_BAD_ARCHIVE"},
        {Bytes({int16_t(a), -5, int16_t(b), 0}), "ERR_BAD_ARCHIVE"},  // a bad single inside a pair
        {Bytes({int16_t(a), 0}), "ERR_BAD_ARCHIVE"},                 // short
    };
    // The short blob ends after the first identifier, so it fails while the second is read, before
    // the pair is checked; the swapped pair and the bad number fail in the check itself. Both ways
    // must give the same error.
    for (const auto& p : pairs) {
        std::vector<uint8_t> blob = p.bytes;
        Mrw::CMemoryFile file(blob);
        Mrw::CArchive archive(file, Mrw::CArchive::load);
        EXPECT_EQ(ErrorOf([&] { ReadPatternIdPair(archive); }), p.error);
    }
    // Written back the same.
    std::vector<uint8_t> blob;
    {
        Mrw::CMemoryFile file(blob);
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        WritePatternId(archive, {a, 2});
        archive.Close();
    }
    EXPECT_EQ(blob, Bytes({int16_t(a), 2}));
}

TEST_F(PatternList, InclusionTable) {
    CPatternList list;
    list.Graphemes().Add(a);
    list.AddExcludedPattern({a, 2});
    list.AddSinglePattern({b, 0});
    list.Validate();
    EXPECT_TRUE(list.IncludesPattern({a, 1}));
    EXPECT_FALSE(list.IncludesPattern({a, 2}));
    EXPECT_TRUE(list.IncludesPattern({b, 0}));
    EXPECT_FALSE(list.IncludesPattern({b, 1}));
    EXPECT_FALSE(list.IncludesPattern({c, 0}));
    EXPECT_EQ(list.GetGraphemeInclusion(a), CPatternList::SomePatterns);
    EXPECT_EQ(list.GetGraphemeInclusion(b), CPatternList::SomePatterns);
    EXPECT_EQ(list.GetGraphemeInclusion(c), CPatternList::NoPattern);
    EXPECT_EQ(ErrorOf([&] { list.IncludesPattern({a, -1}); }), "internal");
    // The record test of the bases: whole-grapheme records by inclusion, others by pattern.
    EXPECT_TRUE(list.IncludesRecord(a, -1));
    // (b, -1) itself is in no array, yet the record is kept because (b, 0) gives b some patterns.
    EXPECT_TRUE(list.IncludesRecord(b, -1));
    EXPECT_FALSE(list.IncludesRecord(c, -1));
    EXPECT_FALSE(list.IncludesRecord(a, 2));
    EXPECT_FALSE(list.IncludesRecord(131072, 0));

    CPatternList whole;
    whole.Graphemes().Add(c);
    EXPECT_EQ(whole.GetGraphemeInclusion(c), CPatternList::AllPatterns);
    EXPECT_FALSE(whole.IsUnrestricted());
    whole.Graphemes().AddAll();
    EXPECT_TRUE(whole.IsUnrestricted());

    // Neither set is cleared first; CollectGridSet must leave both built. The second loses a
    // because of the exclusion (a, 2), and b never enters it, being present only through a single.
    CGraphemeSet with, without;
    list.CollectGridSet(with, true);
    list.CollectGridSet(without, false);
    EXPECT_TRUE(with.IsBuilt() && with.Has(a) && with.Has(b) && !with.Has(c));
    EXPECT_TRUE(without.IsBuilt() && !without.Has(a) && !without.Has(b));
}

TEST_F(PatternList, BrokenInvariantsAreInternalErrors) {
    // singleInSet only picks the array the identifier goes into. The four cases are a single
    // inside the set, a single with number -1, an exclusion outside the set, and an exclusion with
    // number -1.
    const struct {
        bool singleInSet;
        CPatternId id;
    } cases[] = {{true, {a, 0}}, {true, {b, -1}}, {false, {b, 0}}, {false, {a, -1}}};
    for (const auto& k : cases) {
        CPatternList list;
        list.Graphemes().Add(a);
        if (k.singleInSet)
            list.AddSinglePattern(k.id);
        else
            list.AddExcludedPattern(k.id);
        EXPECT_EQ(ErrorOf([&] { list.Validate(); }), "internal");
    }
}

TEST_F(PatternList, CombineNarrowsToWhatBothInclude) {
    // A: whole {a, b}, excluded (a, 1), single (c, 0) and (c, 1).
    CPatternList A;
    A.Graphemes().Add(a);
    A.Graphemes().Add(b);
    A.AddExcludedPattern({a, 1});
    A.AddSinglePattern({c, 0});
    A.AddSinglePattern({c, 1});
    // B: whole {a, c}, excluded (a, 3), (c, 0); single (b, 4).
    CPatternList B;
    B.Graphemes().Add(a);
    B.Graphemes().Add(c);
    B.AddExcludedPattern({a, 3});
    B.AddExcludedPattern({c, 0});
    B.AddSinglePattern({b, 4});
    // b leaves the whole set but brings in B's (b, 4) as a single. c was never whole in A, so B's
    // exclusion (c, 0) is not taken over, while (a, 3) is, because a stays whole in both.
    A.Combine(B);

    CPatternList expected;
    expected.Graphemes().Add(a);
    expected.AddExcludedPattern({a, 1});
    expected.AddExcludedPattern({a, 3});
    // Singles of A whose grapheme B holds whole stay, even the one B excludes.
    expected.AddSinglePattern({c, 0});
    expected.AddSinglePattern({c, 1});
    expected.AddSinglePattern({b, 4});
    EXPECT_TRUE(A.IsEqual(expected));
    EXPECT_TRUE(expected.IsEqual(A));

    CPatternList copy(A);
    EXPECT_TRUE(copy.IsEqual(A));
    // c is outside the set, so (c, 5) keeps the copy valid, and IsEqual answers false instead of
    // raising an internal error from its Validate calls.
    copy.AddSinglePattern({c, 5});
    EXPECT_FALSE(copy.IsEqual(A));
    CPatternList assigned;
    // A default list already has a built set, which Assign demands of its target.
    assigned = copy;
    EXPECT_TRUE(assigned.IsEqual(copy));
}

}  // namespace
