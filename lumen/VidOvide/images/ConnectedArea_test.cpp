// Connected areas against OpenCV's 8-connected labelling on random images (rectangles, pixel
// counts, and the run counters checked on OpenCV's labels), the merge of a "U", the overlaps
// of stacked runs, the caller's row lists, ordering, and the geometric tests of areas.
#include "lumen/VidOvide/images/ConnectedArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <random>
#include <tuple>
#include <vector>

#include "lumen/VidOvide/images/AreaGeometry.h"
#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/EnginePools.h"
#include "platform/Marrow/Exception.h"

namespace {

// left, top, right, bottom, pixels, runs, overlap sum, longest run
using Record = std::tuple<int, int, int, int, int, int, int, int>;

Record Of(const CConnectedAreaExt& a) {
    // Reference fills elements 5 to 7 by index, so the order here, in Record and there must change
    // together.
    return {a.left, a.top, a.right, a.bottom, a.PixelCount, a.RunCount, a.OverlapSum, a.MaxRun};
}

std::vector<Record> Records(const CConnectedAreaTree& tree) {
    std::vector<Record> v;
    for (const CConnectedAreaExt* a : tree) v.push_back(Of(*a));
    // The order of the children depends on which area was made first and which survived a merge,
    // and OpenCV numbers its labels in its own way. Sorting both sides leaves only the contents to
    // compare.
    std::sort(v.begin(), v.end());
    return v;
}

// Extracts every row of px, in chunks of the given sizes (repeated), into tree.
void Extract(const Pixels& px, CConnectedAreaTree& tree, const std::vector<int>& chunks = {1 << 30}) {
    // The builder reads the run words through a bare pointer, so the vector must outlive it.
    const std::vector<uint32_t> words = EncodeWords(px);
    CConnectedAreaBuilder builder(tree, px.h, words.data());
    // The chunk sizes repeat until the rows run out. The last chunk is cut to the rows left, since
    // ExtractRows throws when asked for more: with sizes 3, 1, 7 and 9 rows, the calls take 3, 1
    // and 5.
    for (size_t i = 0; builder.GetRow() < px.h; ++i)
        builder.ExtractRows(std::min(chunks[i % chunks.size()], px.h - builder.GetRow()));
    // The two counts agree only because the tree was empty at the start; the builder does not
    // count areas that were there before.
    EXPECT_EQ(builder.GetAreaCount(), tree.GetChildCount());
}

struct RowRun {
    int y, start, end;
};
// A terminator moves on to the next row, so a row without runs keeps its empty vector and the
// index of a row is always its y.
std::vector<std::vector<RowRun>> RowRuns(const Pixels& px) {
    std::vector<std::vector<RowRun>> rows(size_t(px.h));
    int y = 0;
    for (const uint32_t w : EncodeWords(px)) {
        if (w == RLE_LINE_END)
            ++y;
        else
            rows[size_t(y)].push_back({y, RLEStart(w), RLEEnd(w)});
    }
    return rows;
}

// OpenCV's components with their rectangles and pixel counts; the run counters come from its
// labels: every run of a component counts once, with its overlaps with the runs above that
// touch it (corners included) and its length.
std::vector<Record> Reference(const Pixels& px) {
    cv::Mat m(px.h, px.w, CV_8U);
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x) m.at<uint8_t>(y, x) = px.at(x, y) ? 255 : 0;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, 8, CV_32S);
    // Label 0 is the background and gets no record, so label i lives at index i - 1.
    std::vector<Record> v(size_t(std::max(n - 1, 0)));
    for (int i = 1; i < n; ++i) {
        const int l = stats.at<int>(i, cv::CC_STAT_LEFT), t = stats.at<int>(i, cv::CC_STAT_TOP);
        // OpenCV gives width and height; adding them to left and top yields the exclusive right
        // and bottom of the area's rectangle. The three zeros are counted up from the runs below.
        v[size_t(i - 1)] = {l, t, l + stats.at<int>(i, cv::CC_STAT_WIDTH), t + stats.at<int>(i, cv::CC_STAT_HEIGHT),
                            stats.at<int>(i, cv::CC_STAT_AREA), 0, 0, 0};
    }
    const auto rows = RowRuns(px);
    for (int y = 0; y < px.h; ++y)
        for (const RowRun& r : rows[size_t(y)]) {
            // The label at the first pixel stands for the whole run, since neighbouring pixels of
            // one row are always in one component.
            Record& rec = v[size_t(labels.at<int>(y, r.start) - 1)];
            std::get<5>(rec) += 1;
            std::get<7>(rec) = std::max(std::get<7>(rec), r.end - r.start);
            if (y == 0) continue;
            // Ends are exclusive, so equality in these tests means touching at a corner. Runs 0..2
            // and 2..4 pass and add min(2, 4) - max(0, 2) = 0: they are joined without any
            // overlap.
            for (const RowRun& u : rows[size_t(y - 1)])
                if (u.end >= r.start && u.start <= r.end) std::get<6>(rec) += std::min(u.end, r.end) - std::max(u.start, r.start);
        }
    std::sort(v.begin(), v.end());
    return v;
}

Pixels FromRows(const std::vector<const char*>& rows) {
    // The first string sets the width, so every other one must be at least as long.
    Pixels px(int(std::char_traits<char>::length(rows[0])), int(rows.size()));
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x) px.set(x, y, rows[size_t(y)][x] == '#');
    return px;
}

// Random rectangles and random runs over one another: large areas with holes and branches,
// and specks.
Pixels RandomImage(std::mt19937& rng, int w, int h, int density) {
    Pixels px = RandomPixels(rng, w, h, density);
    std::uniform_int_distribution<int> x(0, w - 1), y(0, h - 1), side(1, 12);
    // One rectangle for each 200 pixels: 64 x 48 gets 15, while the images of a single row or
    // column get none or, at 300 x 40, 60 would be the other end of the scale.
    for (int i = 0; i < w * h / 200; ++i) {
        const int l = x(rng), t = y(rng), rw = side(rng), rh = side(rng);
        // Rectangles up to 3 wide are solid. Wider ones are cut along the diagonals where x + y is
        // divisible by 3, yet the bands on both sides still meet at corners: (1, 1) with sum 2 and
        // (2, 2) with sum 4 are both set. This exercises joins that only 8-connection makes.
        for (int yy = t; yy < std::min(h, t + rh); ++yy)
            for (int xx = l; xx < std::min(w, l + rw); ++xx) px.set(xx, yy, (xx + yy) % 3 != 0 || rw < 4);
    }
    return px;
}

TEST(ConnectedAreas, MatchOpenCVOnRandomImages) {
    std::mt19937 rng(20261231);
    const std::vector<std::tuple<int, int, int>> sizes = {{1, 1, 50}, {7, 1, 50}, {1, 9, 50},  {64, 48, 15},
                                                          {64, 48, 35}, {97, 61, 50}, {200, 120, 42}, {300, 40, 60}};
    for (const auto& [w, h, density] : sizes) {
        for (int k = 0; k < 4; ++k) {
            const Pixels px = RandomImage(rng, w, h, density);
            const std::vector<Record> expected = Reference(px);
            // The same image goes in at once, row by row and in uneven chunks, so anything the
            // builder failed to carry from one call to the next would show as a difference.
            CConnectedAreaTree whole, rowByRow, chunks;
            Extract(px, whole);
            Extract(px, rowByRow, {1});
            Extract(px, chunks, {3, 1, 7});
            EXPECT_EQ(Records(whole), expected) << w << "x" << h << " density " << density << " #" << k;
            EXPECT_EQ(Records(rowByRow), expected);
            EXPECT_EQ(Records(chunks), expected);
        }
    }
}

// The caller's own row lists: the same areas, and the last row's links point at the areas of
// the tree that hold their runs.
TEST(ConnectedAreas, CallerRowListsGiveTheSameAreas) {
    std::mt19937 rng(71);
    for (int k = 0; k < 6; ++k) {
        const Pixels px = RandomImage(rng, 80, 30, 45);
        const auto rows = RowRuns(px);
        // The outer vector has its final size from the start and no list is changed after it was
        // handed over, so the builder can still read list y - 1 while it links row y.
        std::vector<std::vector<SAreaLink>> lists(rows.size());
        CConnectedAreaTree tree;
        // A null runRows is what makes the builder accept lists through ExtractRow.
        CConnectedAreaBuilder builder(tree, px.h, nullptr);
        for (size_t y = 0; y < rows.size(); ++y) {
            for (const RowRun& r : rows[y]) lists[y].push_back({int16_t(r.start), int16_t(r.end), nullptr});
            lists[y].push_back({kAreaLinkEnd, 0, nullptr});
            builder.ExtractRow(lists[y].data());
        }
        EXPECT_EQ(Records(tree), Reference(px));
        for (const SAreaLink& l : lists.back()) {
            if (l.start == kAreaLinkEnd) break;
            // Links to an area that was merged away must have been moved to its representative.
            // One that was missed would point at a deleted area and not at a child of the tree.
            ASSERT_EQ(l.area->GetParent(), &tree);
            // Each run sets its area's bottom to row + 1, so an area with a run in the last row
            // must end at px.h.
            EXPECT_TRUE(l.area->left <= l.start && l.end <= l.area->right && l.area->bottom == px.h);
        }
        // All px.h rows are used up, so even a well-formed list is refused.
        EXPECT_THROW(builder.ExtractRow(lists.back().data()), Mrw::CInternalError);
    }
}

// The arms are two areas until the bottom row joins them; the one merged away is deleted then,
// and its block goes back to the pool.
TEST(ConnectedAreas, UMergesIntoOneAreaInTheJoiningRow) {
    // A pool already built for the program is used as it is; only a pool made here is destroyed at
    // the end.
    const bool ownPool = !connectedAreaPool.IsBuilt();
    if (ownPool) connectedAreaPool.Construct(kConnectedAreaBlockSize, 64);
    {
        const Pixels px = FromRows({"##....##",
                                    "##....##",
                                    "##....##",
                                    ".######."});
        const std::vector<uint32_t> words = EncodeWords(px);
        CConnectedAreaTree tree;
        CConnectedAreaBuilder builder(tree, px.h, words.data());
        // Stopping before the joining row leaves both arms as areas of their own, so that their
        // addresses can be noted.
        builder.ExtractRows(3);
        ASSERT_EQ(builder.GetAreaCount(), 2);
        const CConnectedAreaExt* left = tree.GetFirstChild();
        // After the merge this pointer serves only for comparing addresses, because the area
        // behind it is deleted.
        const CConnectedAreaExt* right = tree.GetLastChild();
        builder.ExtractRows(1);
        ASSERT_EQ(builder.GetAreaCount(), 1);
        ASSERT_EQ(tree.GetChildCount(), 1);
        // The joining run 1..7 meets the left arm first and takes it as its area; the right arm,
        // met later in the same scan, is the one folded in.
        EXPECT_EQ(tree.GetFirstChild(), left);
        // 2 + 2 + 2 pixels of overlap per arm above the joining row, which touches both arms.
        EXPECT_EQ(Of(*left), Record(0, 0, 8, 4, 18, 7, 2 * 2 + 2 * 2 + 1 + 1, 6));
        // The pool hands out the block freed last, so getting the address of the right arm shows
        // that the merge deleted it through the pool.
        void* reused = connectedAreaPool->Allocate();
        EXPECT_EQ(reused, right);
        connectedAreaPool->Free(reused);
    }
    // The tree went out of scope just above and returned its blocks, which has to happen before
    // the pool itself goes.
    if (ownPool) connectedAreaPool.Destroy();
}

// Chains of merges inside one row: combs whose teeth a row joins, at once or by corners.
TEST(ConnectedAreas, RowJoiningManyAreas) {
    // In the second case the run 1..2 touches the teeth 0..1 and 2..3 and merges the second into
    // the first. The run 3..4 then reaches the merged tooth again, gets the first one through
    // Representative, and merges the tooth at 4..5 into that. In the third case the run at x = 4
    // has no neighbour in the row below, so it stays a separate area.
    const std::vector<std::pair<std::vector<const char*>, int>> cases = {
        {{"#.#.#.#.#", "#.#.#.#.#", "#########"}, 1},
        {{"#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#"}, 1},
        {{"#...#...#", "#.#.#.#.#", "#.#...#.#", "#########"}, 2},  // the middle tooth ends early
        {{"#.#.#.#.#", "#.#.#.#.#", ".#.#.#.#.", "..#...#..", "...###..."}, 1},
    };
    for (const auto& [rows, count] : cases) {
        const Pixels px = FromRows(rows);
        CConnectedAreaTree tree;
        Extract(px, tree, {1});
        EXPECT_EQ(Records(tree), Reference(px)) << rows[0];
        EXPECT_EQ(tree.GetChildCount(), count) << rows[0];
    }
}

// One run a row: the overlap with the row above adds up; corners touch with no overlap.
TEST(ConnectedAreas, OverlapSumOfStackedRuns) {
    struct Case {
        std::vector<std::pair<int, int>> runs;
        int overlapSum;
        int maxRun;
    };
    // In the second case, 0..10 and 2..12 share 8 columns, 2..12 and 11..15 share 1, and 11..15
    // and 15..20 share none but touch at the corner, so all four runs are one area with a sum of
    // 9.
    const std::vector<Case> cases = {
        {{{0, 10}}, 0, 10},
        {{{0, 10}, {2, 12}, {11, 15}, {15, 20}}, 8 + 1 + 0, 10},
        {{{5, 6}, {5, 6}, {4, 7}, {6, 30}}, 1 + 1 + 1, 24},
        {{{10, 20}, {0, 40}, {15, 16}}, 10 + 1, 40},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words;
        // A terminator after each run puts every run in a row of its own.
        for (const auto& [s, e] : c.runs) words.insert(words.end(), {MakeRLERun(s, e), RLE_LINE_END});
        CConnectedAreaTree tree;
        CConnectedAreaBuilder builder(tree, int(c.runs.size()), words.data());
        builder.ExtractRows(int(c.runs.size()));
        ASSERT_EQ(tree.GetChildCount(), 1);
        const CConnectedAreaExt& a = *tree.GetFirstChild();
        EXPECT_EQ(a.OverlapSum, c.overlapSum);
        EXPECT_EQ(a.MaxRun, c.maxRun);
        EXPECT_EQ(a.RunCount, int(c.runs.size()));
        EXPECT_EQ(a.Height(), int(c.runs.size()));
    }
}

TEST(ConnectedAreas, BuilderRefusesRowsItDoesNotHave) {
    const uint32_t words[] = {RLE_LINE_END, RLE_LINE_END};
    CConnectedAreaTree tree;
    CConnectedAreaBuilder builder(tree, 2, words);
    // The count is checked before any row is read, so the refused call leaves the builder as it
    // was and both rows can still be taken next.
    EXPECT_THROW(builder.ExtractRows(3), Mrw::CInternalError);
    builder.ExtractRows(2);
    EXPECT_THROW(builder.ExtractRows(1), Mrw::CInternalError);
    SAreaLink end{kAreaLinkEnd, 0, nullptr};
    // A builder made with run lines refuses a caller's list on that ground alone, even an empty
    // one.
    EXPECT_THROW(builder.ExtractRow(&end), Mrw::CInternalError);
    EXPECT_EQ(tree.GetChildCount(), 0);
    CConnectedAreaBuilder callers(tree, 1, nullptr);
    EXPECT_THROW(callers.ExtractRows(1), Mrw::CInternalError);
    // The second run starts at 2, which is not beyond the end of the first at 8. The whole list is
    // checked before linking begins.
    SAreaLink unordered[] = {{5, 8, nullptr}, {2, 3, nullptr}, {kAreaLinkEnd, 0, nullptr}};
    EXPECT_THROW(callers.ExtractRow(unordered), Mrw::CInternalError);
}

TEST(ConnectedAreas, SortAreasOrdersByCentre) {
    std::mt19937 rng(5);
    const Pixels px = RandomImage(rng, 1000, 30, 20);
    CConnectedAreaTree tree;
    Extract(px, tree);
    ASSERT_GT(tree.GetChildCount(), 300);  // beyond the sort's inline room
    SortAreas(tree, CompareAreaCentres);
    int last = INT32_MIN;
    for (const CConnectedAreaExt* a : tree) {
        // Equal centres are allowed, and nothing is asked about their order, as the sort is not
        // stable.
        EXPECT_LE(last, a->Centre());
        last = a->Centre();
    }
}

// An area given by its rectangle and counters (solid unless said).
struct AreaSpec {
    int left, top, right, bottom;
    int runs = -1, pixels = -1, maxRun = -1;
};
CConnectedAreaExt* MakeArea(const AreaSpec& s) {
    // The caller takes ownership: the tests put the area in a unique_ptr or add it to a tree that
    // deletes it.
    auto* a = new CConnectedAreaExt;
    a->SetRect(s.left, s.top, s.right, s.bottom);
    // A negative counter means a solid rectangle: 40 x 5 gets 5 runs, 200 pixels and a longest run
    // of 40. Zero is kept as a real value.
    a->RunCount = s.runs >= 0 ? s.runs : s.bottom - s.top;
    a->PixelCount = s.pixels >= 0 ? s.pixels : (s.right - s.left) * (s.bottom - s.top);
    a->MaxRun = s.maxRun >= 0 ? s.maxRun : s.right - s.left;
    return a;
}

// A line of height 20: top line 100, base line 120.
SAreaLineGeometry Line() {
    // The height H is 120 - 100 = 20, from which the cases below get their limits: H/2 = 10, H/5 =
    // 4, H/8 = 2.5 and H/10 = 2.
    SAreaLineGeometry g;
    g.topLine = 100;
    g.baseline = 120;
    g.upperLine = 93;
    g.capLine = 98;
    g.lowerLine = 126;
    g.belowLimit = 128;
    return g;
}

TEST(ConnectedAreas, BarShape) {
    const SAreaLineGeometry line = Line();
    struct Case {
        AreaSpec area;
        bool bar;
        const char* why;
    };
    // Most limits are tried from both sides. The 40 x 5 rectangle holds 200 pixels, so a quarter
    // is 50: 50 pixels make a bar and 49 do not. For the width, 10 columns equal H/2 and pass, and
    // 9 fail.
    const std::vector<Case> cases = {
        {{0, 0, 40, 5}, true, "40 x 5"},
        {{0, 0, 10, 5}, false, "10 x 5: not 4 times as wide"},
        {{0, 0, 20, 5}, true, "4:1 exactly"},
        {{0, 0, 10, 2}, true, "H/2 wide"},
        {{0, 0, 9, 2}, false, "narrower than H/2"},
        {{0, 0, 40, 10}, true, "H/2 high"},
        {{0, 0, 60, 11}, false, "higher than H/2"},
        {{0, 0, 40, 5, 4}, true, "runs in 4 of 5 rows"},
        {{0, 0, 40, 5, 3}, false, "runs in 3 of 5 rows"},
        {{0, 0, 40, 5, -1, 50}, true, "a quarter of its rectangle"},
        {{0, 0, 40, 5, -1, 49}, false, "less than a quarter"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CConnectedAreaExt> a(MakeArea(c.area));
        EXPECT_EQ(IsBarShape(line, *a), c.bar) << c.why;
    }
    // An area or a line without height is refused by an exception, so that a caller cannot mistake
    // it for an ordinary area that is no bar.
    const std::unique_ptr<CConnectedAreaExt> flat(MakeArea({0, 3, 40, 3}));
    EXPECT_THROW(IsBarShape(line, *flat), Mrw::CException);
    SAreaLineGeometry noHeight = line;
    noHeight.baseline = noHeight.topLine;
    EXPECT_THROW(IsBarShape(noHeight, *flat), Mrw::CInternalError);
}

// With the Thai group only the area's centre against the neighbour's columns counts.
TEST(ConnectedAreas, AttachedToNeighbourAndTheThaiRule) {
    struct Case {
        AreaSpec area, neighbour;
        bool plain, thai;
        const char* why;
    };
    // The neighbour: columns 50..70, rows 100..126 (reaching 6 below the base line).
    const AreaSpec n{50, 100, 70, 126};
    // The gap below is measured from the neighbour's bottom at 126: a top at 136 is exactly H/2
    // away and passes, 137 fails. Centres are truncated, so 48..51 gives 49, left of column 50,
    // and 70..73 gives 71. The Thai rule takes centres 50 to 70 with both ends included.
    const std::vector<Case> cases = {
        {{55, 127, 65, 131}, n, true, true, "a piece just under the neighbour"},
        {{48, 127, 72, 131}, n, true, true, "wider by H/8 on both sides"},
        {{47, 127, 72, 131}, n, false, true, "wider than H/8 on the left"},
        {{55, 137, 65, 140}, n, false, true, "more than H/2 below"},
        {{55, 136, 65, 140}, n, true, true, "H/2 below"},
        {{40, 127, 80, 131}, n, false, true, "wider than the neighbour: only the Thai rule takes it"},
        {{48, 127, 51, 131}, n, true, false, "centre 49 left of the neighbour, within H/8"},
        {{66, 127, 74, 131}, n, false, true, "centre 70 on the right column"},
        {{70, 127, 73, 131}, n, false, false, "centre 71: outside either way"},
        {{40, 127, 60, 131}, n, false, true, "centre 50 on the left column"},
        {{55, 127, 65, 131}, {50, 100, 70, 123}, false, true, "the neighbour ends less than H/5 below"},
        {{55, 127, 65, 131}, {50, 117, 70, 126}, false, true, "the neighbour is lower than H/2"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CConnectedAreaExt> a(MakeArea(c.area)), b(MakeArea(c.neighbour));
        SAreaLineGeometry line = Line();
        EXPECT_EQ(IsAttachedTo(line, *a, *b), c.plain) << c.why;
        // Only this switch differs between the two calls, so a different answer comes from the
        // Thai rule alone.
        line.thai = true;
        EXPECT_EQ(IsAttachedTo(line, *a, *b), c.thai) << c.why << " (Thai)";
    }
}

// Records the neighbours offered, accepting the one at acceptCentre.
class CRecordingRule : public IAreaAttachmentRule {
public:
    // No area in these tests has its centre at INT32_MIN, so a rule made without an argument
    // refuses every neighbour and the search runs to its end.
    explicit CRecordingRule(int acceptCentre = INT32_MIN) : m_accept(acceptCentre) {}
    bool Accepts(const CConnectedAreaExt&, const CConnectedAreaExt& n, int mode) const override {
        offered.push_back(n.Centre());
        modes.push_back(mode);
        return n.Centre() == m_accept;
    }
    // Accepts is const in the interface, so the records have to be mutable.
    mutable std::vector<int> offered, modes;

private:
    int m_accept;
};

// Areas of one line, sorted by centre; the mark is the one at index 3.
struct LineAreas {
    CConnectedAreaTree tree;
    CConnectedAreaExt* mark = nullptr;
    explicit LineAreas(const AreaSpec& markSpec) {
        for (const AreaSpec& s : {AreaSpec{0, 100, 10, 120}, AreaSpec{15, 100, 25, 120}, AreaSpec{30, 100, 40, 126},
                                  AreaSpec{60, 100, 70, 120}, AreaSpec{90, 100, 100, 120}})
            tree.AddChild(MakeArea(s));
        // The tree owns the mark as well; the pointer is kept so that the tests can name it after
        // sorting.
        mark = MakeArea(markSpec);
        tree.AddChild(mark);
        // The mark is added last and gets its place among the neighbours only here. A mark at
        // 32..38 has the same centre, 35, as the area 30..40, so the order of these two is left to
        // the sort.
        SortAreas(tree, CompareAreaCentres);
    }
};

TEST(ConnectedAreas, NeighboursAreOfferedNearestFirstWithinOneLineHeight) {
    // Centres 5, 20, 35, [45], 65, 95: within H = 20 of 45 lie 35 and 65.
    LineAreas areas({42, 90, 48, 96});
    const SAreaLineGeometry line = Line();
    CRecordingRule none;
    EXPECT_FALSE(FindAttachingNeighbour(line, *areas.mark, 1, none));
    // The centre 35 is 10 away and 65 exactly 20, so a distance equal to H still counts. The
    // centre 20, at a distance of 25, is not offered.
    EXPECT_EQ(none.offered, (std::vector<int>{35, 65}));
    // The mode given to the search reaches the rule unchanged with each neighbour.
    EXPECT_EQ(none.modes, (std::vector<int>{1, 1}));
    CRecordingRule first(35);
    EXPECT_TRUE(FindAttachingNeighbour(line, *areas.mark, 0, first));
    // The search stops at the first neighbour accepted, so 65 is not offered any more.
    EXPECT_EQ(first.offered, (std::vector<int>{35}));
    // Higher than H/2, but not than 3H/5: only the Thai group offers it.
    LineAreas tall({42, 80, 48, 92});
    // The mark is 92 - 80 = 12 high, above H/2 = 10 and equal to 3H/5. The same recorder serves
    // both searches, which works because the first must leave its list empty.
    CRecordingRule any(65);
    EXPECT_FALSE(FindAttachingNeighbour(line, *tall.mark, 1, any));
    EXPECT_TRUE(any.offered.empty());
    SAreaLineGeometry thai = line;
    thai.thai = true;
    EXPECT_TRUE(FindAttachingNeighbour(thai, *tall.mark, 1, any));
    EXPECT_EQ(any.offered, (std::vector<int>{35, 65}));
}

TEST(ConnectedAreas, UpperAndLowerMarks) {
    struct Case {
        AreaSpec area;
        uint32_t flags;
        bool thai;
        bool upper, lower;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{42, 90, 48, 96}, 0, false, true, false, "a dot over the line"},
        {{42, 90, 48, 103}, 0, false, false, false, "reaching 3 into the letters: more than H/10"},
        {{42, 94, 48, 98}, 0, false, true, false, "above the top and cap lines"},
        {{42, 94, 48, 99}, 0, false, false, false, "below the cap line"},
        {{42, 94, 48, 98}, 0x20, false, true, false, "flag 0x20 matters only for bars"},
        {{35, 97, 75, 100}, 0x20, false, false, false, "a bar above the top line under 0x20"},
        {{35, 97, 75, 100}, 0x220, false, true, false, "and with 0x200"},
        {{42, 127, 48, 130}, 0, false, false, true, "a piece under the line"},
        {{42, 127, 48, 130}, 0, true, false, false, "the same with the Thai group"},
        {{42, 131, 48, 134}, 0, true, false, true, "11H/20 under the base line with the Thai group"},
        {{42, 129, 48, 134}, 0x100, true, false, true, "under the below limit with 0x100"},
        {{42, 128, 48, 130}, 0, true, false, true, "at the below limit, no bar, no neighbour's part"},
        {{32, 128, 38, 130}, 0, true, false, false, "the same under a neighbour that holds it"},
        {{42, 110, 48, 118}, 0, false, false, false, "inside the letters"},
    };
    for (const Case& c : cases) {
        LineAreas areas(c.area);
        SAreaLineGeometry line = Line();
        line.flags = c.flags;
        line.thai = c.thai;
        // This rule refuses every neighbour, so the verdicts here depend only on the mark's shape
        // and place and the line's settings.
        CRecordingRule none;
        EXPECT_EQ(IsUpperMark(line, *areas.mark, none), c.upper) << c.why;
        EXPECT_EQ(IsLowerMark(line, *areas.mark), c.lower) << c.why;
    }
    // A dot the neighbour takes as its own is no mark.
    LineAreas dot({42, 90, 48, 96});
    // The same dot counted as an upper mark above; now the neighbour with centre 35 accepts it,
    // which alone turns the answer round.
    CRecordingRule takes(35);
    EXPECT_FALSE(IsUpperMark(Line(), *dot.mark, takes));
    // A bar above the line must start within the mark limit when there is one.
    LineAreas bar({35, 97, 75, 100});
    SAreaLineGeometry limited = Line();
    limited.markLimit = 1;
    // The bar starts at 97, 3 rows below markBase. It passes with markSpan 6 and fails with 5, as
    // a limit of half the span gives: 3 against 3, then 3 against 2.5.
    limited.markBase = 94;
    limited.markSpan = 6;
    CRecordingRule none;
    EXPECT_TRUE(IsUpperMark(limited, *bar.mark, none));
    limited.markSpan = 5;
    EXPECT_FALSE(IsUpperMark(limited, *bar.mark, none));
}

TEST(ConnectedAreas, IntervalsAndReferenceBands) {
    const std::unique_ptr<CConnectedAreaExt> piece(MakeArea({40, 104, 50, 120}));  // 16 high
    const std::unique_ptr<CConnectedAreaExt> bar(MakeArea({30, 130, 70, 134}));
    struct Case {
        SAreaInterval interval;
        uint32_t flags;
        bool in;
    };
    // The piece covers columns 40..50. Kind 0 turns false when to drops from 50 to 49, kind 1 when
    // from rises from 40 to 41, and kind 2 needs the piece inside both ends. Kind 3 matches
    // nothing even with fitting ends.
    const std::vector<Case> cases = {
        {{0, 50, 0}, 0, true},    {{0, 49, 0}, 0, false},  {{40, 0, 1}, 0, true},
        {{41, 0, 1}, 0, false},   {{40, 50, 2}, 0, true},  {{41, 50, 2}, 0, false},
        {{40, 50, 2}, 0x400, true}, {{40, 50, 3}, 0, false},
    };
    for (const Case& c : cases) {
        SAreaLineGeometry line = Line();
        line.flags = c.flags;
        line.intervals = {c.interval};
        EXPECT_EQ(IsInInterval(line, *piece), c.in) << c.interval.from << ".." << c.interval.to << " kind " << c.interval.kind;
    }
    // Under 0x400 a height within H/5 of the line's does not count: 17 high against 20.
    const std::unique_ptr<CConnectedAreaExt> letter(MakeArea({40, 103, 50, 120}));
    SAreaLineGeometry line = Line();
    // The letter differs from the line's height by 3, less than H/5 = 4, and is left out. The
    // piece above, 16 high, differs by exactly 4 and was accepted under the same flag.
    line.flags = 0x400;
    line.intervals = {{40, 50, 2}};
    EXPECT_FALSE(IsInInterval(line, *letter));

    line = Line();
    // A line whose reference bands have not been set contains no area.
    EXPECT_FALSE(IsInReferenceBand(line, *bar));
    // The band's rows 128..134 take in the bar's rows 130..134. Starting the band at 131 below
    // leaves out the bar's first row, and that is enough to refuse it.
    line.references[1] = Mrw::CRect(0, 128, 200, 134);
    EXPECT_TRUE(IsInReferenceBand(line, *bar));
    EXPECT_FALSE(IsInReferenceBand(line, *piece));
    line.references[1] = Mrw::CRect(0, 131, 200, 134);
    EXPECT_FALSE(IsInReferenceBand(line, *bar));
}

}  // namespace
