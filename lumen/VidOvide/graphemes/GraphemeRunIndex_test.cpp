/*
 * Checks the compact run index against plain tables that hold a slot for every grapheme. Two
 * reference walks fill those tables, and the first test compares them slot by slot with FromRuns
 * and FromLowerBounds over sorted and disordered keys. The second test uses a large limit to check
 * how few slots are held, and the last one checks an index that was never built. The references
 * must stay simple and independent of the index, since they define the expected answers.
 */
#include "lumen/VidOvide/graphemes/GraphemeRunIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The whole tables the index stands for: one slot for every grapheme below limit.
std::vector<int32_t> WholeRuns(const std::vector<int>& keys, int limit) {
    std::vector<int32_t> slots(size_t(limit), 0);
    size_t position = 0;
    for (int g = 0; g < limit; ++g) {
        // Stored before stepping, so the slot is where the records of g begin. Only an equal key
        // is stepped over, so in {4, 4, 2, 7} the walk stops for good at position 2.
        slots[size_t(g)] = int32_t(position);
        while (position < keys.size() && keys[position] == g) ++position;
    }
    return slots;
}

std::vector<int32_t> WholeLowerBounds(const std::vector<int>& keys, int limit) {
    std::vector<int32_t> slots(size_t(limit), 0);
    size_t position = 0;
    for (int g = 0; g < limit; ++g) {
        while (position < keys.size() && keys[position] < g) ++position;
        // Stored after stepping over all smaller keys, even out of order ones: {4, 4, 2, 7} gives
        // 0 in slot 4 but 3 in slot 5.
        slots[size_t(g)] = int32_t(position);
    }
    return slots;
}

// Makes 39 the last slot, the key at which FromLowerBounds stops stepping; the tables hold keys on
// both sides of it.
constexpr int kLimit = 40;

// Sorted tables with gaps and repeats, and the tables a bad file could give: records out of
// order, below zero, at the last slot and past the range.
const std::vector<std::vector<int>> kTables = {
    {},
    {0},
    {5},
    {0, 0, 0, 1, 3, 3, 7, 12, 12, 12},
    {2, 4, 6, 8, 10, 38},
    {38, 38},
    {39},
    {3, 39, 39},
    {1, 2, 40, 41},
    {1, 2, 900},
    {4, 4, 2, 7},
    {5, 9, 9, 3, 20},
    {-3, -1, 0, 2, 2},
    {2, -1, 5},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
     26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
};

TEST(GraphemeRunIndex, EverySlotAsTheWholeTableHasIt) {
    for (const std::vector<int>& keys : kTables) {
        auto key = [&](size_t k) { return int64_t(keys[k]); };
        const CGraphemeRunIndex runs = CGraphemeRunIndex::FromRuns(keys.size(), kLimit, key);
        const CGraphemeRunIndex bounds = CGraphemeRunIndex::FromLowerBounds(keys.size(), kLimit, key);
        const std::vector<int32_t> wholeRuns = WholeRuns(keys, kLimit);
        const std::vector<int32_t> wholeBounds = WholeLowerBounds(keys, kLimit);
        for (int g = 0; g < kLimit; ++g) {
            EXPECT_EQ(runs.Slot(g), wholeRuns[size_t(g)]) << "runs, table " << ::testing::PrintToString(keys) << " slot " << g;
            EXPECT_EQ(bounds.Slot(g), wholeBounds[size_t(g)])
                << "lower bounds, table " << ::testing::PrintToString(keys) << " slot " << g;
        }
        EXPECT_TRUE(runs.IsBuilt());
        EXPECT_TRUE(bounds.IsBuilt());
        EXPECT_LE(runs.HeldSlots(), size_t(kLimit));
        EXPECT_LE(bounds.HeldSlots(), size_t(kLimit));
    }
}

TEST(GraphemeRunIndex, HoldsSlotsOnlyUpToTheLargestGrapheme) {
    const std::vector<int> keys = {3, 3, 10, 57, 57, 100};
    auto key = [&](size_t k) { return int64_t(keys[k]); };
    // One more than the number of ids, so that End of the last id, 131071, still asks for a slot
    // in range.
    const int limit = 131073;
    const CGraphemeRunIndex runs = CGraphemeRunIndex::FromRuns(keys.size(), limit, key);
    const CGraphemeRunIndex bounds = CGraphemeRunIndex::FromLowerBounds(keys.size(), limit, key);
    // FromRuns holds slots 0 to 100. FromLowerBounds steps over the record of 100 at slot 101 and
    // so holds one more, 102 in all.
    EXPECT_LE(runs.HeldSlots(), 102u);
    EXPECT_LE(bounds.HeldSlots(), 102u);
    for (const CGraphemeRunIndex* index : {&runs, &bounds}) {
        EXPECT_EQ(index->First(57), 3);
        EXPECT_EQ(index->End(57), 5);
        EXPECT_EQ(index->First(100), 5);
        EXPECT_EQ(index->End(100), 6);
        // A grapheme past the last record gets an empty range, as both ends come from the tail.
        EXPECT_EQ(index->First(101), index->End(101));
        EXPECT_EQ(index->Slot(limit - 1), 6);
    }
}

TEST(GraphemeRunIndex, AnUnbuiltIndexIsEmptyEverywhere) {
    const CGraphemeRunIndex index;
    EXPECT_FALSE(index.IsBuilt());
    EXPECT_EQ(index.First(0), index.End(0));
    // With no slots held, any grapheme reads the tail, which starts at 0.
    EXPECT_EQ(index.First(70000), 0);
}

}  // namespace
