#include "lumen/VidOvide/contours/RasterToContourMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using ContourTest::FromRows;

// The side of a pixel that a step of code runs along: down steps are right edges, left steps
// bottom edges, up steps left edges and right steps top edges.
int SideOf(int code) { return (code + 3) % 4; }

TEST(RasterToContourMap, SinglePixelHasAllFourSides) {
    Mrw::CPtr<CContourImage> img(new CContourImage(FromRows({"...", ".#.", "..."}), true));
    for (int side = 0; side < 4; ++side) {
        CContour* c = nullptr;
        int index = -1;
        ASSERT_TRUE(img->FindContourByPixel(CShortPair(1, 1), side, c, index)) << side;
        EXPECT_EQ(c, img->GetFirstChild());
        EXPECT_EQ(index, 0);
    }
}

TEST(RasterToContourMap, NoneWhereNoStepIs) {
    Mrw::CPtr<CContourImage> img(new CContourImage(FromRows({"#####", "#####", "#####", "....#"}), true));
    CContour* c = nullptr;
    int index = -1;
    for (int side = 0; side < 4; ++side) {
        EXPECT_FALSE(img->FindContourByPixel(CShortPair(2, 1), side, c, index)) << "inner " << side;
        EXPECT_FALSE(img->FindContourByPixel(CShortPair(1, 3), side, c, index)) << "white " << side;
        EXPECT_FALSE(img->FindContourByPixel(CShortPair(9, 9), side, c, index)) << "outside " << side;
    }
    // The right side of a pixel is keyed one column to its left; at the leftmost column too
    // it is found, and a query left of the image finds nothing.
    Mrw::CPtr<CContourImage> bar(new CContourImage(FromRows({"#", "#"}), true));
    EXPECT_TRUE(bar->FindContourByPixel(CShortPair(0, 0), 0, c, index));
    EXPECT_FALSE(bar->FindContourByPixel(CShortPair(-1, 0), 0, c, index));
    EXPECT_FALSE(bar->FindContourByPixel(CShortPair(-1, 0), 2, c, index));
    EXPECT_TRUE(bar->FindContourByPixel(CShortPair(0, 0), 2, c, index));
    EXPECT_TRUE(bar->FindContourByPixel(CShortPair(0, 1), 1, c, index));
    EXPECT_TRUE(bar->FindContourByPixel(CShortPair(0, 0), 3, c, index));
    EXPECT_FALSE(bar->FindContourByPixel(CShortPair(0, 0), 1, c, index));
    EXPECT_THROW(bar->FindContourByPixel(CShortPair(0, 0), 4, c, index), Mrw::CInternalError);
    EXPECT_THROW(bar->Shift(1, 0), Mrw::CInternalError);
}

// Every step of every contour is found from its pixel and side, on random images with holes,
// nested blobs and diagonal touches, shifted and not.
TEST(RasterToContourMap, FindsEveryStep) {
    std::mt19937 rng(11);
    for (int round = 0; round < 80; ++round) {
        int w = 2 + int(rng() % 20), h = 2 + int(rng() % 16);
        std::vector<uint8_t> bits(size_t(w * h));
        for (uint8_t& b : bits) b = rng() % 100 < 50;
        int dx = round % 2 ? 7 : 0, dy = round % 3 ? -4 : 0;
        Mrw::CPtr<CContourImage> img(new CContourImage(ContourTest::FromBytes(w, h, bits.data()), false, dx, dy));
        int steps = 0;
        struct SStep {
            CShortPair pixel;
            int side;
            CContour* contour;
            int index;
        };
        std::vector<SStep> all;
        for (CContour* c = img->GetFirstChild(); c; c = img->NextContour(c)) {
            c->BuildPixels(false);
            int pixel = 0, previous = -1;
            for (int s = 0; s < c->GetCodeCount(); ++s) {
                int code = c->GetCodes()[s];
                if (previous >= 0 && !ContourCodes::IsRightTurn(previous, code))
                    pixel = (pixel + 1) % c->GetPixelCount();
                previous = code;
                all.push_back({c->GetPixels()[pixel], SideOf(code), c, pixel});
            }
            steps += c->GetCodeCount();
        }
        for (const SStep& s : all) {
            CContour* c = nullptr;
            int index = -1;
            bool found = img->FindContourByPixel(s.pixel, s.side, c, index);
            ASSERT_TRUE(found) << s.pixel.x << "," << s.pixel.y << " side " << s.side;
            EXPECT_EQ(c, s.contour);
            EXPECT_EQ(c->GetPixels()[index], s.pixel);
        }
        // Nothing else is found: a side is on a contour exactly where its pixel is black and
        // the neighbour across it white.
        auto black = [&](int x, int y) {
            x -= dx;
            y -= dy;
            return x >= 0 && y >= 0 && x < w && y < h && bits[size_t(y * w + x)];
        };
        constexpr int kAcrossX[4] = {1, 0, -1, 0}, kAcrossY[4] = {0, 1, 0, -1};
        int sides = 0;
        for (int y = dy - 1; y <= dy + h; ++y)
            for (int x = dx - 1; x <= dx + w; ++x)
                for (int side = 0; side < 4; ++side) {
                    bool edge = black(x, y) && !black(x + kAcrossX[side], y + kAcrossY[side]);
                    sides += edge;
                    CContour* c = nullptr;
                    int index = -1;
                    if (!edge) {
                        ASSERT_FALSE(img->FindContourByPixel(CShortPair(x, y), side, c, index));
                    }
                }
        EXPECT_EQ(sides, steps);
    }
}

TEST(RasterToContourMap, SortKeepsItsOwnOrderOfEqualKeys) {
    // Quicksort with the middle element as pivot and a selection sort below nine elements:
    // checked against a plain sort on the keys, and the order of equal keys is the
    // procedure's own (the same on every run).
    std::mt19937 rng(3);
    for (int n : {0, 1, 2, 8, 9, 10, 33, 500}) {
        std::vector<std::pair<int, int>> v;
        for (int i = 0; i < n; ++i) v.emplace_back(int(rng() % 7), i);
        auto less = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
        std::vector<std::pair<int, int>> ours = v, again = v;
        SortEntries(ours.data(), n, less);
        SortEntries(again.data(), n, less);
        EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(), less)) << n;
        EXPECT_TRUE(std::is_permutation(ours.begin(), ours.end(), v.begin())) << n;
        EXPECT_EQ(ours, again);
    }
    // Selection sort of a short range swaps the minimum to the front: equal keys change places.
    std::vector<std::pair<int, int>> small{{1, 0}, {1, 1}, {0, 2}};
    SortEntries(small.data(), 3, [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_EQ(small, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {1, 0}}));
}

}  // namespace
