// Tests of the letter overhang table.
#include "lumen/VidOvide/results/OverhangTable.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "platform/Marrow/Exception.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }

class OverhangTable : public ::testing::Test {
protected:
    // An exception while building becomes a fatal failure of SetUp, and the test body is then not
    // run.
    void SetUp() override { ASSERT_NO_THROW(ResultsTest::BuildModuleTables()); }
    const COverhangTable& Table() const { return GetOverhangTable(); }
};

// Covers graphemes with rows in both styles, in one style only ("fl") and in none ("a"), as well
// as negative values.
TEST_F(OverhangTable, RowsByGraphemeAndStyle) {
    struct Case {
        const char* name;
        int style;
        bool present;
        int left, right, group;
    } cases[] = {
        {"f", 1, true, 20, 35, 1}, {"f", 0, true, 1, 35, 1},   {"fl", 1, true, 15, 0, 1},
        {"fl", 0, false, 0, 0, 0}, {"-", 0, true, -15, 1, 0}, {"-", 1, true, -10, 1, 0},
        {"(R)", 1, true, 0, 7, 1}, {"a", 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const COverhangRow* row = Table().Find(G(c.name), c.style);
        ASSERT_EQ(row != nullptr, c.present) << c.name << " " << c.style;
        // An expected absence has passed the assertion above and leaves no fields to compare.
        if (!row) continue;
        EXPECT_EQ(row->grapheme, G(c.name));
        EXPECT_EQ(row->style, c.style);
        EXPECT_EQ(row->left, c.left) << c.name;
        EXPECT_EQ(row->right, c.right) << c.name;
        EXPECT_EQ(row->group, c.group) << c.name;
    }
    // The number of built-in rows, to be changed whenever one is added or removed.
    EXPECT_EQ(Table().RowsCount(), 48);
    // The first id past the slots, since SlotsCount is 16384.
    EXPECT_EQ(Table().Find(16384, 0), nullptr);
    EXPECT_EQ(Table().Find(-1, 1), nullptr);
    // SetUp has already built the table; the refusal comes before anything is replaced, so later
    // tests can go on reading it.
    EXPECT_THROW(BuildOverhangTable(), Mrw::CInternalError);  // built once
}

TEST_F(OverhangTable, OverlapOfTwoNeighbours) {
    // These rows must exist in the built-in list, as the results of Find are dereferenced
    // unchecked.
    const COverhangRow& f = *Table().Find(G("f"), 1);    // right 35
    const COverhangRow& y = *Table().Find(G("y"), 0);    // left 0
    const COverhangRow& j = *Table().Find(G("j"), 0);    // left 30
    const COverhangRow& minus = *Table().Find(G("-"), 0);  // left -15, right 1
    // The product 35 * 10 = 350 wins over 0 * 20 = 0.
    EXPECT_EQ(OverhangOverlap(f, 10, y, 20), 4);    // 3.5 rounds away from zero
    EXPECT_EQ(OverhangOverlap(f, 10, j, 15), 5);    // max(350, 450) / 100 = 4.5
    EXPECT_EQ(OverhangOverlap(minus, 0, minus, 10), 0);  // max(-150, 0)
}

}  // namespace
