// The grapheme weight classes: the built-in table from its data file, the wildcard rule of the
// lookup, the table check and the grading of a measured value.
#include "lumen/page/GraphemeWeights.h"

#include <gtest/gtest.h>

using namespace Lumen;

namespace {

using R = CGraphemeWeightRecord;
using C = CGraphemeWeightClass;

TEST(GraphemeWeights, BuiltInTableIsSortedAndValid) {
    ASSERT_EQ(kGraphemeWeightRecordCount, 5);
    EXPECT_TRUE(IsValidGraphemeWeightTable(kGraphemeWeightRecords, kGraphemeWeightRecordCount));
    EXPECT_EQ(kGraphemeWeightRecords[0].Grapheme, 133);  // measure 1 first
    EXPECT_EQ(kGraphemeWeightRecords[4].Variant, 1);     // 489 after 465 under measure 2
    EXPECT_EQ(kGraphemeWeightRecords[4].Grapheme, 489);
}

TEST(GraphemeWeights, WildcardVariantsAndIndependentMeasures) {
    EXPECT_EQ(FindGraphemeWeightClass(133, 7, 1), (C{0, -1, -1, -1}));  // any variant
    EXPECT_EQ(FindGraphemeWeightClass(180, 0, 1), (C{1, -1, -1, -1}));
    EXPECT_EQ(FindGraphemeWeightClass(465, 0, 2), (C{2, 120, 259, 398}));
    EXPECT_EQ(FindGraphemeWeightClass(465, 4, 2), (C{2, 149, 229, 310}));
    EXPECT_EQ(FindGraphemeWeightClass(465, 2, 2), std::nullopt);  // no record for any variant
    EXPECT_EQ(FindGraphemeWeightClass(465, 0, 1), std::nullopt);
    EXPECT_EQ(FindGraphemeWeightClass(133, 0, 2), std::nullopt);
    EXPECT_EQ(FindGraphemeWeightClass(133, 0, 1, 1), std::nullopt);  // the spare is part of the key

    const R both[] = {{100, -1, 1, 0, 1, -1, -1, -1}, {100, -1, 2, 0, 2, 10, 20, 30}};
    EXPECT_EQ(FindGraphemeWeightClass(both, 2, 100, 3, 1, 0), (C{1, -1, -1, -1}));
    EXPECT_EQ(FindGraphemeWeightClass(both, 2, 100, 3, 2, 0), (C{2, 10, 20, 30}));
    EXPECT_EQ(FindGraphemeWeightClass(both, 0, 100, 3, 2, 0), std::nullopt);
}

TEST(GraphemeWeights, TablesThatBreakTheRulesAreRefused) {
    const R good[] = {{100, 0, 1, 0, 0, -1, -1, -1}, {100, 1, 1, 0, 0, -1, -1, -1}, {101, -1, 1, 0, 0, -1, -1, -1}};
    EXPECT_TRUE(IsValidGraphemeWeightTable(good, 3));
    const R wildcardBeside[] = {{100, -1, 1, 0, 0, -1, -1, -1}, {100, 1, 1, 0, 0, -1, -1, -1}};
    EXPECT_FALSE(IsValidGraphemeWeightTable(wildcardBeside, 2));
    const R twice[] = {{100, 1, 1, 0, 0, -1, -1, -1}, {100, 1, 1, 0, 0, -1, -1, -1}};
    EXPECT_FALSE(IsValidGraphemeWeightTable(twice, 2));
    const R unsorted[] = {{101, 0, 1, 0, 0, -1, -1, -1}, {100, 0, 1, 0, 0, -1, -1, -1}};
    EXPECT_FALSE(IsValidGraphemeWeightTable(unsorted, 2));
    const R undefined[] = {{0, 0, 1, 0, 0, -1, -1, -1}};
    EXPECT_FALSE(IsValidGraphemeWeightTable(undefined, 1));
    const R badVariant[] = {{100, -2, 1, 0, 0, -1, -1, -1}};
    EXPECT_FALSE(IsValidGraphemeWeightTable(badVariant, 1));
}

TEST(GraphemeWeights, GradesOfAMeasuredValue) {
    const C graded{2, 100, 200, 300};
    const std::pair<int, int> cases[] = {{50, 100}, {100, 100}, {150, 50}, {199, 1}, {200, 0},
                                         {250, -50}, {299, -99}, {300, -100}, {400, -100}};
    for (auto [x, grade] : cases) EXPECT_EQ(GradeLetterWeight(graded, x), grade) << x;
    EXPECT_EQ(GradeLetterWeight(std::nullopt, 5), 0);
    EXPECT_EQ(GradeLetterWeight(C{0, -1, -1, -1}, 5), 0);
    EXPECT_EQ(GradeLetterWeight(C{1, -1, -1, -1}, 5), 100);
    EXPECT_EQ(GradeLetterWeight(C{2, 100, 100, 100}, 100), -100);  // the upper bound is tried first
}

}  // namespace
