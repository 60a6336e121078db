#include "lumen/VidOvide/features/CompGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

// Entries with the given composites; First records the original place.
std::vector<CCompGridEntry> Tagged(std::initializer_list<int> composites) {
    std::vector<CCompGridEntry> e;
    for (int c : composites) e.push_back({c, int(e.size()), 0});
    return e;
}

std::vector<int> Places(const std::vector<CCompGridEntry>& e) {
    std::vector<int> p;
    for (const auto& x : e) p.push_back(x.First);
    return p;
}

}  // namespace

TEST(CompositeGrid, SortFixesTheOrderOfEqualComposites) {
    // Orders traced by hand through the partition and the selection; neither is stable.
    const struct {
        std::vector<CCompGridEntry> entries;
        std::vector<int> places;
    } cases[] = {
        // Selection only: the second 3 ends up ahead of the first.
        {Tagged({5, 3, 5, 3}), {3, 1, 0, 2}},
        // Nine entries: partition around the middle (a 0), then selection of the seven above it.
        {Tagged({1, 2, 1, 2, 0, 1, 2, 1, 0}), {8, 4, 2, 7, 0, 5, 3, 6, 1}},
        {Tagged({}), {}},
        {Tagged({7}), {0}},
    };
    for (auto c : cases) {
        SortCompGridEntries(c.entries.data(), int(c.entries.size()));
        EXPECT_EQ(Places(c.entries), c.places);
    }
    // Larger ranges come out ordered, with negative composites first.
    std::vector<CCompGridEntry> many;
    for (int i = 0; i < 200; ++i) many.push_back({(i * 37) % 23 - 11, i, 0});
    SortCompGridEntries(many.data(), int(many.size()));
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(),
                               [](const auto& a, const auto& b) { return a.Composite < b.Composite; }));
    EXPECT_EQ(many.front().Composite, -11);
}

TEST(CompositeGrid, ModuleTableHoldsEveryRowInOrder) {
    const CCompGrid& grid = CompositeGraphemes();
    ASSERT_EQ(grid.Entries().size(), 29u);
    EXPECT_TRUE(std::is_sorted(grid.Entries().begin(), grid.Entries().end(),
                               [](const auto& a, const auto& b) { return a.Composite < b.Composite; }));

    // The composite with three decompositions, then nothing.
    const int yeru = GetGraphemeByName("\xFB");
    const CCompGridEntry* e = grid.FindEntry(yeru);
    std::set<int> seconds;
    for (; e; e = grid.GetNextEntry(e)) {
        EXPECT_EQ(e->Composite, yeru);
        EXPECT_EQ(e->First, GetGraphemeByName("\xFC"));
        seconds.insert(e->Second);
    }
    EXPECT_EQ(seconds, (std::set<int>{GetGraphemeByName("I"), GetGraphemeByName("|"), GetGraphemeByName("l1")}));

    const CCompGridEntry* quote = grid.FindEntry(GetGraphemeByName("\""));
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->First, GetGraphemeByName("'"));
    EXPECT_EQ(quote->Second, GetGraphemeByName("'"));
    EXPECT_EQ(grid.GetNextEntry(quote), nullptr);
}

TEST(CompositeGrid, LookupsOutsideTheTable) {
    const CCompGrid& grid = CompositeGraphemes();
    EXPECT_EQ(grid.FindEntry(GetGraphemeByName("A")), nullptr);
    EXPECT_THROW(grid.FindEntry(-1), Mrw::CInternalError);
    EXPECT_THROW(grid.FindEntry(131072), Mrw::CInternalError);
    const CCompGridEntry outside{0, 0, 0};
    EXPECT_THROW(grid.GetNextEntry(&outside), Mrw::CInternalError);
    CCompGrid empty;
    EXPECT_THROW(empty.GetNextEntry(&outside), Mrw::CInternalError);
    const CCompGridRow unknown[] = {{"A", "no such grapheme", "B"}};
    EXPECT_THROW(empty.Build(unknown, 1), Mrw::CInternalError);
}
