// The image body and handle: sharing, copy on write, checks of outside run words, queries.
#include "lumen/VidOvide/images/RLEImage.h"

#include <gtest/gtest.h>

#include <random>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

TEST(RLEImage, CopiesShareAndWritersDetach) {
    Pixels px(8, 2);
    px.set(3, 1);
    CRLEImage a = Encode(px);
    CRLEImage b = a;
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->RefCount(), 2);
    // Mirroring writes, so b must take its own body first: a keeps pixel 3, and in b it lands at 8
    // - 1 - 3 = 4.
    b.MirrorHorizontally();
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_TRUE(Decode(a).at(3, 1));
    EXPECT_TRUE(Decode(b).at(4, 1));
    // The count is back to 1 because b gave up its share of the body when it detached.
    EXPECT_EQ(a.GetData()->RefCount(), 1);
    CRLEImageData* before = b.GetData();
    b.Detach();  // sole owner: nothing to copy
    EXPECT_EQ(b.GetData(), before);
    // A handle with no body has no size to report, so asking for the width throws, yet its
    // capacity is 0 and it counts as valid.
    EXPECT_THROW(CRLEImage().GetWidth(), Mrw::CInternalError);
    EXPECT_EQ(CRLEImage().GetCapacity(), 0);
    EXPECT_TRUE(CRLEImage().IsValid());
}

TEST(RLEImage, HashAndEquality) {
    Pixels px(5, 1);
    px.set(1, 0);
    px.set(2, 0);
    const CRLEImage one = Encode(px);
    // The only run is (1, 3): 1 rotated by 5 is 32, 32 ^ 3 is 35, and 35 rotated by 5 is 1120.
    EXPECT_EQ(one.GetHashCode(), 1120u);  // rotl(rotl(1, 5) ^ 3, 5)
    EXPECT_TRUE(one.IsEqual(Encode(px)));
    Pixels wider(6, 1);
    wider.set(1, 0);
    wider.set(2, 0);
    // The run words are the same and only the widths differ, 5 against 6. Equal hashes therefore
    // do not prove equal images; IsEqual has to decide.
    EXPECT_FALSE(one.IsEqual(Encode(wider)));
    EXPECT_EQ(one.GetHashCode(), Encode(wider).GetHashCode());  // the size does not enter
}

TEST(RLEImage, CountsAgainstPixels) {
    std::mt19937 rng(3);
    for (int i = 0; i < 40; ++i) {
        // The widths range over 1 to 41 without repeating and the heights cycle through 1 to 13,
        // so narrow, flat and single-pixel images all occur.
        const Pixels px = RandomPixels(rng, 1 + i * 3 % 41, 1 + i % 13);
        const CRLEImage im = Encode(px);
        int black = 0;
        for (uint8_t v : px.p) black += v;
        EXPECT_EQ(im.GetBlackPixelCount(), black);
        // The upper bounds are included because right and bottom are exclusive edges: a rectangle
        // may reach the full size, and two equal draws make an empty one that must count 0.
        std::uniform_int_distribution<int> dx(0, px.w), dy(0, px.h);
        int l = dx(rng), r = dx(rng), t = dy(rng), b = dy(rng);
        const Mrw::CRect rect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
        int inside = 0, shortRuns = 0, shortPixels = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) inside += px.at(x, y);
        EXPECT_EQ(im.CountBlackPixelsInRect(rect), inside);
        for (int y = 0; y < px.h; ++y)
            for (int x = 0; x < px.w;) {
                if (!px.at(x, y)) {
                    ++x;
                    continue;
                }
                // There is no width test here: the scan ends at the right edge only if at() reads
                // white outside the image. The boundary loops below need the same.
                int e = x;
                while (px.at(e, y)) ++e;
                // The limit is inclusive: runs of 1 and 2 pixels count as short, a run of 3 does
                // not.
                if (e - x <= 2) {
                    ++shortRuns;
                    shortPixels += e - x;
                }
                x = e;
            }
        int count, pixels, used;
        im.CountShortRuns(2, count, pixels, used);
        EXPECT_EQ(count, shortRuns);
        EXPECT_EQ(pixels, shortPixels);
        EXPECT_EQ(used, int(EncodeWords(px).size()));
        // Boundary: edges between unlike 4-neighbours, corners of every lattice vertex.
        int edges = 0, convex = 0, concave = 0;
        // Starting at -1 takes in the image border, so black pixels there get their outer edges
        // and corners. Comparing only with the right and lower neighbour counts each edge once.
        for (int y = -1; y <= px.h; ++y)
            for (int x = -1; x <= px.w; ++x) {
                edges += px.at(x, y) != px.at(x + 1, y);
                edges += px.at(x, y) != px.at(x, y + 1);
                const bool a = px.at(x, y), b = px.at(x + 1, y), c = px.at(x, y + 1), d = px.at(x + 1, y + 1);
                const int n = a + b + c + d;
                convex += n == 1;
                concave += n == 3;
                // With two black squares, a == d holds only for a diagonal pair; side by side, a
                // and d differ. The diagonal counts two, as in AccumulateRLEBoundary.
                concave += n == 2 && a == d ? 2 : 0;
            }
        int k, dd, len;
        im.GetBoundaryStatistics(k, dd, len);
        EXPECT_EQ(len, edges);
        EXPECT_EQ(k, convex);
        EXPECT_EQ(dd, concave);
    }
    // Right edge 5 lies outside width 4; the rectangle is refused, not clipped.
    EXPECT_THROW(Encode(Pixels(4, 4)).CountBlackPixelsInRect(Mrw::CRect(0, 0, 5, 1)), Mrw::CInternalError);
}

TEST(RLEImage, BoundaryOfSmallShapes) {
    // A solid rectangle, an L of three pixels, three pixels on a diagonal.
    struct {
        std::vector<std::pair<int, int>> pixels;
        // On the diagonal, three pixels have 12 corners; 4 of them meet at two shared vertices,
        // leaving 8 convex, and each shared vertex adds 2 concave. Convex minus concave is 4 in
        // all three cases, so pixels touching at a corner count as one piece.
        int convex, concave, length;
    } cases[] = {{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 4, 0, 8},
                 {{{0, 0}, {0, 1}, {1, 1}}, 5, 1, 8},
                 {{{0, 0}, {1, 1}, {2, 2}}, 8, 4, 12}};
    for (const auto& c : cases) {
        Pixels px(3, 3);
        for (auto [x, y] : c.pixels) px.set(x, y);
        int k, d, l;
        Encode(px).GetBoundaryStatistics(k, d, l);
        EXPECT_EQ(k, c.convex);
        EXPECT_EQ(d, c.concave);
        EXPECT_EQ(l, c.length);
    }
}

TEST(RLEImage, OutsideRunWordsAreCheckedBeforeUse) {
    const uint32_t E = RLE_LINE_END;
    struct {
        const char* fault;
        int width, height;
        std::vector<uint32_t> words;
    } cases[] = {
        {"out of order", 10, 1, {MakeRLERun(5, 7), MakeRLERun(1, 3), E}},
        {"touching", 10, 1, {MakeRLERun(1, 3), MakeRLERun(3, 5), E}},
        {"empty run", 10, 1, {MakeRLERun(4, 4), E}},
        {"beyond the width", 10, 1, {MakeRLERun(4, 11), E}},
        {"negative start", 10, 1, {MakeRLERun(-2, 3), E}},
        {"missing line end", 10, 2, {MakeRLERun(1, 3), E, MakeRLERun(1, 3)}},
        {"bad terminator", 10, 1, {MakeRLERun(0x7FFF, 3)}},
        {"width 32767", 32767, 1, {E}},
        {"height 0", 10, 0, {E}},
    };
    for (const auto& c : cases) {
        // An exact-size heap copy, so that a read past the end shows under the sanitizer.
        std::unique_ptr<uint32_t[]> words(new uint32_t[c.words.size()]);
        std::copy(c.words.begin(), c.words.end(), words.get());
        EXPECT_THROW(CRLEImage::FromRunWords(c.width, c.height, words.get(), c.words.size()),
                     Mrw::CErrorException)
            << c.fault;
    }
    // End 10 equals the width and is allowed, since ends are exclusive. The second line is empty
    // and still needs its terminator, which makes four words.
    const uint32_t good[] = {MakeRLERun(1, 3), MakeRLERun(5, 10), E, E};
    const CRLEImage ok = CRLEImage::FromRunWords(10, 2, good, 4);
    EXPECT_TRUE(ok.IsValid());
    EXPECT_EQ(ok.GetRunDataLength(), 4);
}

TEST(RLEImage, IsValidCatchesDamagedBodies) {
    Pixels px(12, 3);  // line 0 is (2, 3), (5, 6)
    px.set(2, 0);
    px.set(5, 0);
    px.set(5, 2);
    struct {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing. Each one breaks a
        // single rule of a sound body, by changing a run, the guard word or the recorded size.
        void (*damage)(CRLEImage&);
    } cases[] = {
        {"touching runs", [](CRLEImage& im) { im.GetWritableRunData()[1] = MakeRLERun(3, 6); }},
        {"zero-length run", [](CRLEImage& im) { im.GetWritableRunData()[0] = MakeRLERun(2, 2); }},
        {"end beyond width", [](CRLEImage& im) { im.GetWritableRunData()[1] = MakeRLERun(5, 13); }},
        {"width 32767", [](CRLEImage& im) { im.GetData()->SetSize(32767, 3); }},
        {"guard overwritten", [](CRLEImage& im) {
             uint32_t* w = im.GetWritableRunData();
             w[im.GetCapacity()] = 0;  // the guard word follows the last capacity word
         }},
        {"too few lines", [](CRLEImage& im) { im.GetData()->SetSize(12, 4); }},
    };
    for (const auto& c : cases) {
        // Each case encodes a fresh image, so damage never carries over, and the check before the
        // damage shows that the damage alone makes IsValid fail.
        CRLEImage im = Encode(px);
        ASSERT_TRUE(im.IsValid());
        c.damage(im);
        EXPECT_FALSE(im.IsValid()) << c.what;
        EXPECT_THROW(im.CheckValid(), Mrw::CErrorException) << c.what;
    }
}

}  // namespace
