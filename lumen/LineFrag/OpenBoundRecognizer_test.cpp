#include "lumen/LineFrag/OpenBoundRecognizer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OpenBound;

TEST(OpenBoundRecognizer, MatchKeptOnlyInWidthRangeAndNearItsExtent) {
    struct Case {
        int distance, minimum, maximum, width, extent;
        bool kept;
    };
    const Case cases[] = {
        {20, 10, 30, 21, 21, true},  {20, 10, 30, 21, 28, true},  {20, 10, 30, 21, 29, false},
        {20, 10, 30, 21, 14, true},  {20, 10, 30, 21, 13, false}, {9, 10, 30, 21, 21, false},
        {31, 10, 30, 21, 21, false}, {10, 10, 30, 4, 6, true},    {10, 10, 30, 4, 7, false},
        {30, 10, 30, 30, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepsMatch(c.distance, c.minimum, c.maximum, c.width, c.extent), c.kept)
            << c.distance << " " << c.width << " " << c.extent;
    EXPECT_EQ(SearchReach(40, 100), 50);
    EXPECT_EQ(SearchReach(40, 13), 16);
}

TEST(OpenBoundRecognizer, CropRules) {
    struct Case {
        int top, bottom, height, measure, width;
        SCropRows want;
    };
    const Case cases[] = {
        {0, 40, 40, 40, 20, {false, false, 0, 40}},    // whole
        {-4, 44, 40, 40, 20, {false, false, 0, 40}},   // within a tenth beyond both edges
        {-5, 40, 40, 40, 20, {true}},                  // too far above
        {3, 37, 40, 40, 20, {false, false, 0, 40}},    // near both edges: whole
        {10, 40, 40, 40, 20, {false, true, 10, 40}},   // rows left above: partial
        {0, 30, 40, 40, 20, {false, true, 0, 30}},     // rows left below: partial
        {10, 30, 40, 40, 20, {true}},                  // rows left on both sides
        {0, 30, 40, 40, 10, {true}},                   // partial, height three widths
        {0, 29, 40, 40, 10, {false, true, 0, 29}},
        {0, 40, 40, 40, 5, {false, false, 0, 40}},     // whole stays however narrow
        {20, 20, 40, 40, 20, {true}},                  // empty
        {-2, 0, 40, 40, 20, {true}},
    };
    for (const Case& c : cases) {
        const SCropRows got = CropRows(c.top, c.bottom, c.height, c.measure, c.width);
        EXPECT_EQ(got.refused, c.want.refused) << c.top << ".." << c.bottom << " w " << c.width;
        if (got.refused || c.want.refused) continue;
        EXPECT_EQ(got.partial, c.want.partial) << c.top << ".." << c.bottom;
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

namespace {

struct Cand {
    int top, bottom;
    int cut;  // a vertical cut's column
};

bool SameCut(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

TEST(OpenBoundRecognizer, NearCandidatesMergeWithTheirRowsUnited) {
    EXPECT_EQ(RowTolerance(40), 4);
    EXPECT_EQ(RowTolerance(45), 5);
    EXPECT_EQ(RowTolerance(4), 1);
    EXPECT_EQ(CutTolerance(40), 2);
    EXPECT_EQ(CutTolerance(41), 3);
    int combined = 0;
    auto combine = [&](int& a, int b) {
        a = std::min(a, b);
        ++combined;
    };
    std::vector<Cand> c = {{0, 40, 30}, {4, 36, 32}, {0, 40, 33}, {5, 40, 27}, {0, 20, 60}};
    MergeCandidates(c, 40, SameCut, combine);
    // The last (60) stands alone; (5, 40, 27) lies too far off every other; (0, 40, 33) joins
    // (4, 36, 32) as 1 row and 1 column off; that then joins (0, 40, 30).
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(combined, 2);
    EXPECT_EQ(c[0].top, 0);
    EXPECT_EQ(c[0].bottom, 40);
    EXPECT_EQ(c[0].cut, 30);
    EXPECT_EQ(c[1].top, 5);
    EXPECT_EQ(c[2].cut, 60);
}

TEST(OpenBoundRecognizer, OnByDefault) { EXPECT_TRUE(IsEnabled()); }
