// Short-run profiles of texture rectangles: the ramped add and its integration, the rules of a
// row's count, and whole rectangles against a per-pixel reading of restriction and columns.
#include "lumen/VidOvide/images/ShortRunCoverage.h"

#include <gtest/gtest.h>

#include <random>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

std::vector<int32_t> Integrated(const CRunHistogram& h) {
    std::vector<int32_t> v = h.values;
    for (size_t i = 1; i < v.size(); ++i) v[i] += v[i - 1];
    return v;
}

TEST(ShortRunCoverage, OneCountIsSmoothedOneTwoOne) {
    struct Case {
        int y;
        std::vector<int32_t> expected;  // rows 0 .. 5 after integration
    } cases[] = {
        {2, {0, 3, 6, 3, 0, 0}},
        {0, {6, 3, 0, 0, 0, 0}},  // the row above piles on the lower bound
        {4, {0, 0, 0, 3, 6, 0}},  // the ramp below is cut at the upper bound
        {5, {0, 0, 0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        CRunHistogram h;
        h.Init(0, 5);
        AddToHistogram(h, c.y, c.y + 1, 1, 3);
        EXPECT_EQ(Integrated(h), c.expected) << c.y;
    }
    CRunHistogram unset;
    EXPECT_THROW(AddToHistogram(unset, 0, 1, 1, 1), Mrw::CInternalError);
}

// One row: runs [1, 3) [5, 8) [10, 12) [14, 15) [17, 20) [22, 23).
CRLEImage OneRow() {
    Pixels px(30, 1);
    for (auto [s, e] : {std::pair{1, 3}, {5, 8}, {10, 12}, {14, 15}, {17, 20}, {22, 23}})
        for (int x = s; x < e; ++x) px.set(x, 0);
    return Encode(px);
}

TEST(ShortRunCoverage, RowCountRules) {
    struct Case {
        int left, right, limit, count;
    } cases[] = {
        {0, 30, 3, 6},   // every run; [5, 8) and [17, 20) are exactly the limit
        {0, 30, 2, 4},   // one pixel longer than the limit does not count
        {2, 30, 3, 5},   // [1, 3) starts left of the rectangle
        {0, 20, 3, 4},   // [17, 20) ends at the right: it and [22, 23) are not counted
        {0, 19, 3, 4},   // ends beyond the right
        {16, 17, 9, 0},  // no run inside
    };
    const CRLEImage row = OneRow();
    for (const Case& c : cases) {
        CShortRunStatistics s;
        s.lengthLimit = c.limit;
        s.rows.Init(0, 1);
        CountShortRunsPerRow(s, s.rows, row, Mrw::CRect(c.left, 0, c.right, 1));
        EXPECT_EQ(Integrated(s.rows)[0], 2 * c.count) << c.left << " " << c.right << " " << c.limit;
    }
    CShortRunStatistics s;
    s.rows.Init(0, 1);
    EXPECT_THROW(CountShortRunsPerRow(s, s.rows, CRLEImage(), Mrw::CRect(0, 0, 1, 1)), Mrw::CInternalError);
}

// Per pixel: the runs of row y restricted to [left, right), counted until one reaches right.
int ReferenceCount(const Pixels& px, int y, int left, int right, int limit) {
    int count = 0;
    for (int x = left; x < right;) {
        if (!px.at(x, y)) {
            ++x;
            continue;
        }
        const int s = x;
        while (x < right && px.at(x, y)) ++x;
        if (x >= right) break;
        if (x - s <= limit) ++count;
    }
    return count;
}

TEST(ShortRunCoverage, RectanglesMatchPixelReading) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 10 + int(rng() % 60), h = 10 + int(rng() % 40);
        const Pixels px = RandomPixels(rng, w, h, 20 + int(rng() % 60));
        const int left = int(rng() % (w / 2)), top = int(rng() % (h / 2));
        const Mrw::CRect rect(left, top, left + 1 + int(rng() % (w - left)), top + 1 + int(rng() % (h - top)));
        CShortRunStatistics s;
        s.rect = rect;
        s.lengthLimit = 1 + int(rng() % 4);
        s.rows.Init(rect.top, rect.bottom);
        s.columns.Init(rect.left, rect.right);
        CollectRunStatistics(s, Encode(px));

        CRunHistogram rows, columns;
        rows.Init(rect.top, rect.bottom);
        columns.Init(rect.left, rect.right);
        Pixels transposed(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) transposed.set(y, x, px.at(x, y));
        for (int y = rect.top; y < rect.bottom; ++y)
            AddToHistogram(rows, y, y + 1, 1, ReferenceCount(px, y, rect.left, rect.right, s.lengthLimit));
        for (int x = rect.left; x < rect.right; ++x)
            AddToHistogram(columns, x, x + 1, 1,
                           ReferenceCount(transposed, x, rect.top, rect.bottom, s.lengthLimit));
        EXPECT_EQ(s.rows.values, rows.values) << trial;
        EXPECT_EQ(s.columns.values, columns.values) << trial;
    }
}

TEST(ShortRunCoverage, RestrictionKeepsTheImageSize) {
    Pixels px(12, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) px.set(x, y);
    const Pixels restricted = Decode(RestrictImageToRect(Encode(px), Mrw::CRect(3, 2, 7, 9)));
    ASSERT_EQ(restricted.w, 12);
    ASSERT_EQ(restricted.h, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(restricted.at(x, y), x >= 3 && x < 7 && y >= 2) << x << " " << y;

    // A rectangle without black pixels adds nothing.
    CShortRunStatistics s;
    s.rect = Mrw::CRect(2, 1, 10, 5);
    s.lengthLimit = 3;
    s.rows.Init(1, 5);
    s.columns.Init(2, 10);
    CollectRunStatistics(s, Encode(Pixels(12, 6)));
    EXPECT_EQ(s.rows.values, std::vector<int32_t>(5, 0));
    EXPECT_EQ(s.columns.values, std::vector<int32_t>(9, 0));
}

}  // namespace
