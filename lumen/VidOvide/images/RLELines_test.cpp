// Run-line primitives on the lines of the format's worked examples and against per-pixel
// definitions.
#include "lumen/VidOvide/images/RLELines.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

using Runs = std::vector<std::pair<int, int>>;

// Checks nothing, so the caller passes runs in increasing order with a gap between neighbours.
// Results appended one after another form a valid stack of lines, since each ends with its own
// terminator.
std::vector<uint32_t> Line(const Runs& runs) {
    std::vector<uint32_t> w;
    for (auto [s, e] : runs) w.push_back(MakeRLERun(s, e));
    w.push_back(RLE_LINE_END);
    return w;
}

// Has no length limit: it walks until a word equals the terminator, so the buffer must hold a
// closed line. Only the first line of a stack is read.
Runs Read(const uint32_t* p) {
    Runs r;
    for (; *p != RLE_LINE_END; ++p) r.emplace_back(RLEStart(*p), RLEEnd(*p));
    return r;
}

// The runs of the first w pixels (non-zero black).
Runs RunsOf(const std::vector<uint8_t>& px, int w) {
    // Pixels at index w and beyond are ignored, which lets callers pad the vector with white. The
    // runs found are maximal, so neighbours never touch and the result can go straight into Line.
    Runs r;
    for (int x = 0; x < w;) {
        if (!px[x]) {
            ++x;
            continue;
        }
        const int s = x;
        while (x < w && px[x]) ++x;
        r.emplace_back(s, x);
    }
    return r;
}

// Applies a one-line primitive both into a fresh buffer and, where allowed, in place.
template <class F>
Runs Apply(const Runs& in, F f, bool inPlace) {
    // Twice the source words plus 4 leaves room for primitives that add a run, such as inversion.
    // The filler differs from the terminator, so a terminator found by Read was written by f.
    std::vector<uint32_t> src = Line(in), dst(src.size() * 2 + 4, 0xDEADBEEF);
    uint32_t* end = f(src.data(), dst.data());
    const Runs out = Read(dst.data());
    // The primitive must return the position just after its terminator, hence one word more than
    // the runs read back.
    EXPECT_EQ(end - dst.data(), std::ptrdiff_t(out.size() + 1));
    if (inPlace) {
        // Runs last because it overwrites the input; the expected result is already held in out.
        // Here the destination has only the source's own size, so a primitive that can lengthen a
        // line must be called with inPlace false.
        f(src.data(), src.data());
        EXPECT_EQ(Read(src.data()), out) << "in place differs";
    }
    return out;
}

TEST(RLELines, WorkedExamples) {
    // The gaps are 1 and 2 and the run lengths 2, 2 and 1, so amounts of 1 and 2 fall on either
    // side of each limit below.
    const Runs base = {{1, 3}, {4, 6}, {8, 9}};
    auto close = [](int g) { return [g](const uint32_t* s, uint32_t* d) { return CloseRLEGaps(s, d, g, 1); }; };
    auto extend = [](int a) { return [a](const uint32_t* s, uint32_t* d) { return ExtendRLERunsRight(s, d, a, 1); }; };
    auto erode = [](int a) { return [a](const uint32_t* s, uint32_t* d) { return ErodeRLERunsRight(s, d, a, 1); }; };
    EXPECT_EQ(Apply(base, close(0), true), base);
    EXPECT_EQ(Apply(base, close(1), true), (Runs{{1, 6}, {8, 9}}));
    EXPECT_EQ(Apply(base, close(2), true), (Runs{{1, 9}}));
    // The ends become 4, 7 and 10. The first now reaches the start at 4 and joins; 7 stays short
    // of the start at 8, so the last run remains separate.
    EXPECT_EQ(Apply(base, extend(1), true), (Runs{{1, 7}, {8, 10}}));
    EXPECT_EQ(Apply(base, extend(2), true), (Runs{{1, 11}}));
    // The run of length 1 is not longer than the amount and disappears; the two of length 2 keep
    // one pixel.
    EXPECT_EQ(Apply(base, erode(1), true), (Runs{{1, 2}, {4, 5}}));
    EXPECT_EQ(Apply(base, erode(2), true), Runs{});
    // Unlike erosion, shortening never loses a run: an amount above every length still leaves one
    // pixel at each start.
    EXPECT_EQ(Apply(base, [](const uint32_t* s, uint32_t* d) { return ShortenRLERuns(s, d, 5, 1); }, true),
              (Runs{{1, 2}, {4, 5}, {8, 9}}));
    EXPECT_EQ(Apply(base, [](const uint32_t* s, uint32_t* d) { return KeepLongRLERuns(s, d, 1, 1); }, true),
              (Runs{{1, 3}, {4, 6}}));
    auto invert = [](const uint32_t* s, uint32_t* d) { return InvertRLELines(s, d, 12, 1); };
    EXPECT_EQ(Apply({}, invert, false), (Runs{{0, 12}}));
    // The last black run ends at the width, so no empty white run (12, 12) may follow it.
    EXPECT_EQ(Apply({{6, 7}, {11, 12}}, invert, false), (Runs{{0, 6}, {7, 11}}));
    EXPECT_EQ(Apply({{1, 2}, {4, 7}, {9, 10}, {11, 12}},
                    [](const uint32_t* s, uint32_t* d) { return MirrorRLELines(s, d, 12, 1); }, true),
              (Runs{{0, 1}, {2, 3}, {5, 8}, {10, 11}}));
    // With window [4, 9) and shift 5, run (3, 4) ends where the window begins and is dropped, (5,
    // 7) becomes (10, 12), and (8, 10) is cut to (8, 9) and becomes (13, 14).
    EXPECT_EQ(Apply({{0, 2}, {3, 4}, {5, 7}, {8, 10}},
                    [](const uint32_t* s, uint32_t* d) { return ClipRLELines(s, 4, 9, d, 5, 1); }, false),
              (Runs{{10, 12}, {13, 14}}));
    const auto a = Line({{1, 2}}), b = Line({{2, 3}});
    uint32_t out[4];
    UniteRLELines(a.data(), b.data(), out);
    EXPECT_EQ(Read(out), (Runs{{1, 3}}));
    // Left = right writes empty lines and skips the source lines.
    const auto two = Line({{1, 5}});
    std::vector<uint32_t> twoLines(two);
    twoLines.insert(twoLines.end(), two.begin(), two.end());
    uint32_t empties[3] = {0, 0, 0};
    EXPECT_EQ(ClipRLELines(twoLines.data(), 3, 3, empties, 0, 2), empties + 2);
    EXPECT_EQ(empties[0], RLE_LINE_END);
}

TEST(RLELines, BoundsAndProfiles) {
    std::vector<uint32_t> lines;
    for (const Runs& r : std::vector<Runs>{{}, {}, {}}) {
        auto l = Line(r);
        lines.insert(lines.end(), l.begin(), l.end());
    }
    int top, bottom, minStart, maxEnd;
    EXPECT_EQ(GetRLELinesBounds(lines.data(), top, bottom, minStart, maxEnd, 3), lines.data() + 3);
    // With no run at all, the least start and greatest end keep the neutral values of a minimum
    // and a maximum. The empty lines are counted at the top only, so bottom is 0 and not 3.
    EXPECT_EQ(std::make_tuple(top, bottom, minStart, maxEnd), std::make_tuple(3, 0, INT_MAX, 0));

    // Run counts 1, 5, 2, 7, 0 are stored as their three-line medians 1, 2, 5, 2, 0.
    lines.clear();
    // With 0 assumed beyond both ends, the triples are (0, 1, 5), (1, 5, 2), (5, 2, 7), (2, 7, 0)
    // and (7, 0, 0). The medians must come from the original counts; reusing already filtered ones
    // would change later lines.
    for (int count : {1, 5, 2, 7, 0}) {
        Runs r;
        for (int i = 0; i < count; ++i) r.emplace_back(2 * i + 1, 2 * i + 2);
        auto l = Line(r);
        lines.insert(lines.end(), l.begin(), l.end());
    }
    std::vector<int32_t> prof(20);
    GetRLELineProfiles(lines.data(), prof.data(), 20, 5);
    const int medians[] = {1, 2, 5, 2, 0};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(prof[4 * y + 2], medians[y]) << y;
    EXPECT_EQ(prof[0], 18);  // 20 - end 2
    EXPECT_EQ(prof[1], 1);
    EXPECT_EQ(prof[3], 1);
    EXPECT_EQ((std::vector<int32_t>(prof.begin() + 16, prof.end())), (std::vector<int32_t>{20, 20, 0, 0}));
    // Only the first 8 values are rewritten. Entry 6, the run count of the second line, goes from
    // the median 2 back to the plain count 5.
    GetRLELineProfiles(lines.data(), prof.data(), 20, 2);  // two lines keep their counts
    EXPECT_EQ(prof[2], 1);
    EXPECT_EQ(prof[6], 5);
}

TEST(RLELines, BoundarySeams) {
    struct {
        Runs above, below;
        // In the first case the runs meet only diagonally at column 5: outer corners at 2 and 7
        // are convex, the contact adds 2 concave, and 3 + 2 pixels differ. In the second, column 1
        // gives the convex corner, column 2 the concave one, and the shared end at 5 none.
        int convex, concave, length;
    } cases[] = {{{{2, 5}}, {{5, 7}}, 2, 2, 5}, {{{2, 5}}, {{1, 5}}, 1, 1, 1}, {{{1, 4}, {6, 8}}, {{1, 4}, {6, 8}}, 0, 0, 0}};
    for (const auto& c : cases) {
        // The function adds to its arguments, so they must start at zero for each case.
        int k = 0, d = 0, l = 0;
        // The temporary vectors live until the end of this full expression, so their data pointers
        // stay valid during the call.
        AccumulateRLEBoundary(Line(c.above).data(), Line(c.below).data(), k, d, l);
        EXPECT_EQ(k, c.convex);
        EXPECT_EQ(d, c.concave);
        EXPECT_EQ(l, c.length);
    }
}

// Two-line merges against the pixels, on random lines.
TEST(RLELines, MergesMatchPixels) {
    // The fixed seed makes a failing iteration repeatable with the same standard library.
    std::mt19937 rng(11);
    for (int iter = 0; iter < 2000; ++iter) {
        const int width = 1 + iter % 40;
        auto random = [&] {
            // The spare white pixels serve the halving check: at width 5, half column 2 reads
            // pixels 4 and 5.
            std::vector<uint8_t> px(size_t(width) + 2);
            std::bernoulli_distribution black(0.5);
            for (int x = 0; x < width; ++x) px[x] = black(rng);
            return px;
        };
        auto toLine = RunsOf;
        const auto pa = random(), pb = random();
        const auto la = Line(toLine(pa, width)), lb = Line(toLine(pb, width));
        std::vector<uint8_t> both(width + 2), either(width + 2), half(width + 2);
        for (int x = 0; x < width; ++x) {
            both[x] = pa[x] && pb[x];
            either[x] = pa[x] || pb[x];
        }
        const int hw = (width + 1) / 2;
        for (int x = 0; x < hw; ++x) half[x] = pa[2 * x] + pa[2 * x + 1] + pb[2 * x] + pb[2 * x + 1] >= 2;
        std::vector<uint32_t> out(2 * size_t(width) + 4);
        IntersectRLELines(la.data(), lb.data(), out.data());
        ASSERT_EQ(Read(out.data()), toLine(both, width));
        UniteRLELines(la.data(), lb.data(), out.data());
        ASSERT_EQ(Read(out.data()), toLine(either, width));
        ReduceRLELinePair(la.data(), lb.data(), out.data());
        ASSERT_EQ(Read(out.data()), toLine(half, hw)) << "width " << width;
        int runs, pixels, expectRuns = 0, expectPixels = 0;
        // The window is empty whenever iter is a multiple of 7, and both counts must then be 0. At
        // iter 5 the width is 6 and left is 5, so right is cut from 10 to 6.
        const int left = iter % width, right = std::min(width, left + iter % 7);
        CountRLERunsInColumns(la.data(), left, right, runs, pixels, 1);
        for (auto [s, e] : toLine(pa, width))
            if (std::max(s, left) < std::min(e, right)) {
                // A run that crosses a window edge counts as one whole run, but only its pixels
                // inside the window are added.
                ++expectRuns;
                expectPixels += std::min(e, right) - std::max(s, left);
            }
        ASSERT_EQ(runs, expectRuns);
        ASSERT_EQ(pixels, expectPixels);
        ASSERT_EQ(CountRLEPixelsInColumns(la.data(), 1, left, right), expectPixels);
    }
}

// Halving line pairs that share most of their runs: the second line of each pair is the
// first with a few pixels flipped (none for an equal pair), so runs equal in both lines
// alternate with groups that differ, at the ends and in the middle of the lines.
TEST(RLELines, HalvingNearlyEqualLines) {
    std::mt19937 rng(29);
    for (int iter = 0; iter < 1500; ++iter) {
        const int width = 1 + iter % 64, hw = (width + 1) / 2, pairs = 1 + iter % 3;
        std::vector<uint32_t> lines;
        std::vector<uint32_t> singles;
        for (int p = 0; p < pairs; ++p) {
            // One spare element stands for the white column read at 2x + 1 when the width is odd.
            std::vector<uint8_t> a(size_t(width) + 1), b;
            std::bernoulli_distribution black(0.3 + 0.1 * (iter % 5));
            for (int x = 0; x < width; ++x) a[x] = black(rng);
            b = a;
            // At most three flips, and two may hit the same pixel and cancel. The index stays
            // below width, so the spare element remains white.
            for (int k = int(rng() % 4); k > 0; --k) b[rng() % width] ^= 1;
            std::vector<uint8_t> half(hw);
            for (int x = 0; x < hw; ++x)
                half[x] = a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] >= 2;
            for (const auto* row : {&a, &b}) {
                const auto line = Line(RunsOf(*row, width));
                lines.insert(lines.end(), line.begin(), line.end());
            }
            const Runs want = RunsOf(half, hw);
            // One pair alone, through the single-pair primitive.
            std::vector<uint32_t> out(2 * size_t(width) + 4);
            const auto la = Line(RunsOf(a, width)), lb = Line(RunsOf(b, width));
            ReduceRLELinePair(la.data(), lb.data(), out.data());
            ASSERT_EQ(Read(out.data()), want) << "width " << width << " pair " << p;
            const auto w = Line(want);
            singles.insert(singles.end(), w.begin(), w.end());
        }
        // All pairs in one pass, from a copy of exactly their size, so that a sanitized build
        // sees any read past the last line.
        const std::vector<uint32_t> exact(lines);
        // The input size is enough, as each pair yields at most the runs of both lines and one
        // terminator instead of two. The extra words hold the guard value checked at the end.
        std::vector<uint32_t> out(lines.size() + 4, RLE_GUARD_WORD);
        const uint32_t* end = ReduceRLELinePairs(exact.data(), out.data(), pairs);
        const size_t written = size_t(end - out.data());
        ASSERT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + long(written)), singles)
            << "width " << width;
        // The word right after the returned position must be untouched, which catches a write past
        // the last terminator.
        ASSERT_EQ(out[written], RLE_GUARD_WORD);
    }
}

TEST(RLELines, ColumnsAndTables) {
    // Columns: vertical runs of a three-line stack, and the projection counts.
    std::vector<uint32_t> lines;
    // Column 0 is black, white, black from top to bottom and so has two vertical runs; column 1 is
    // black throughout and has one.
    for (const Runs& r : std::vector<Runs>{{{0, 3}}, {{1, 2}}, {{0, 3}}}) {
        auto l = Line(r);
        lines.insert(lines.end(), l.begin(), l.end());
    }
    int32_t counts[4];
    CountRLEColumnRuns(lines.data(), counts, 3, 3);
    EXPECT_EQ((std::vector<int32_t>(counts, counts + 3)), (std::vector<int32_t>{2, 1, 2}));
    // Five entries are needed by the widened call further down: greatest end 3, plus offset 1,
    // plus 1.
    int16_t proj[5];
    GetRLEColumnProjection(lines.data(), proj, 5, 3, 0);
    EXPECT_EQ((std::vector<int16_t>(proj, proj + 3)), (std::vector<int16_t>{2, 3, 2}));
    // The runs now count as [0, 4), [1, 3) and [0, 4), so column 2 is covered three times and
    // column 3 twice.
    GetRLEColumnProjection(lines.data(), proj, 5, 3, 1);  // runs widened by one
    EXPECT_EQ((std::vector<int16_t>(proj, proj + 4)), (std::vector<int16_t>{2, 3, 3, 2}));

    // Rounding tables: the definition for a spread of sizes, and the degenerate count.
    for (int target = 0; target < 40; ++target)
        for (int count = 1; count < 40; ++count)
            for (int init : {0, count / 2, count - 1}) {
                // The three init values give rounding down, to nearest and up. For target 5 and
                // count 3, entry 1 is 5 / 3 = 1, 6 / 3 = 2 and 7 / 3 = 2.
                std::vector<int32_t> t(size_t(count) + 1);
                BuildRoundingTable(target, count, t.data(), init);
                for (int i = 0; i <= count; ++i)
                    ASSERT_EQ(t[i], i == 0 ? 0 : (i * target + init) / count) << target << "/" << count;
            }
    // The 7s show which entries are written: a count of 0 must set the first and leave the second
    // alone.
    int32_t single[2] = {7, 7};
    BuildRoundingTable(5, 0, single, 0);
    EXPECT_EQ(single[0], 0);
    EXPECT_EQ(single[1], 7);

    // The value 3 checks that any non-zero flag is black, and the final 1 that a run still open at
    // the last flag is closed at count, here 8.
    const int16_t flags[] = {0, 1, 1, 0, 0, 3, 0, 1};
    uint32_t line[8];
    EXPECT_EQ(FlagsToRLELine(flags, 8, line), line + 4);
    EXPECT_EQ(Read(line), (Runs{{1, 3}, {5, 6}, {7, 8}}));
}

}  // namespace
