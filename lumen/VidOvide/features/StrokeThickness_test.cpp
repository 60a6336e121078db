#include "lumen/VidOvide/images/StrokeThickness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

struct SCounts {
    int convex = 0, concave = 0, length = 0;
};

// The boundary read at every pixel corner: one ink pixel of the four around it is a convex
// corner, three a concave one, two on a diagonal two concave ones; the length counts the unit
// edges between ink and paper.
SCounts CornerReference(const Pixels& px) {
    SCounts c;
    for (int y = 0; y <= px.h; ++y) {
        for (int x = 0; x <= px.w; ++x) {
            const bool a = px.at(x - 1, y - 1), b = px.at(x, y - 1), d = px.at(x - 1, y), e = px.at(x, y);
            const int n = a + b + d + e;
            if (n == 1) ++c.convex;
            if (n == 3) ++c.concave;
            if (n == 2 && a == e) c.concave += 2;
            if (x < px.w && b != e) ++c.length;  // the edge along the top of pixel (x, y)
            if (y < px.h && d != e) ++c.length;  // the edge along its left side
        }
    }
    return c;
}

double ThicknessReference(const Pixels& px) {
    const SCounts c = CornerReference(px);
    const double p = c.length - c.convex - c.concave + std::sqrt(2.0) * c.concave;
    const double a = double(std::count(px.p.begin(), px.p.end(), 1));
    return ((p + 4) - std::sqrt(std::max((p + 4) * (p + 4) - 16 * a, 0.0))) / 4;
}

Pixels Picture(std::initializer_list<const char*> rows) {
    Pixels px(int(std::strlen(*rows.begin())), int(rows.size()));
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < px.w; ++x) px.set(x, y, r[x] == '#');
        ++y;
    }
    return px;
}

}  // namespace

TEST(StrokeThickness, SmallShapesAgainstThePixelCorners) {
    const struct {
        Pixels px;
        SCounts counts;
    } cases[] = {
        {Picture({"###", "###"}), {4, 0, 10}},
        {Picture({"#.", "##"}), {5, 1, 8}},
        {Picture({"###", "#.#", "###"}), {4, 4, 16}},
        {Picture({"#..", ".#.", "..#"}), {8, 4, 12}},
        {Picture({"##..", "##..", "..##", "..##"}), {6, 2, 16}},  // two blocks at one corner
    };
    for (const auto& c : cases) {
        const SCounts ref = CornerReference(c.px);
        EXPECT_EQ(ref.convex, c.counts.convex);
        EXPECT_EQ(ref.concave, c.counts.concave);
        EXPECT_EQ(ref.length, c.counts.length);
        int k, d, l;
        const CRLEImage image = Encode(c.px);
        image.GetBoundaryStatistics(k, d, l);
        EXPECT_EQ(k, ref.convex);
        EXPECT_EQ(d, ref.concave);
        EXPECT_EQ(l, ref.length);
        int area = -1;
        EXPECT_NEAR(CalculateStrokeThickness(image, area), ThicknessReference(c.px), 1e-12);
        EXPECT_EQ(area, int(std::count(c.px.p.begin(), c.px.p.end(), 1)));
    }
}

TEST(StrokeThickness, SolidRectanglesGiveTheirShorterSide) {
    std::mt19937 rng(11);
    for (int iter = 0; iter < 200; ++iter) {
        const int w = 1 + int(rng() % 60), h = 1 + int(rng() % 60);
        Pixels px(w + 4, h + 2);
        for (int y = 1; y <= h; ++y)
            for (int x = 2; x < w + 2; ++x) px.set(x, y);
        int area = 0;
        EXPECT_NEAR(CalculateStrokeThickness(Encode(px), area), std::min(w, h), 1e-9) << w << "x" << h;
        EXPECT_EQ(area, w * h);
    }
    Pixels line(40, 1);
    for (int x = 0; x < 40; ++x) line.set(x, 0);
    int area = 0;
    EXPECT_NEAR(CalculateStrokeThickness(Encode(line), area), 1.0, 1e-12);
}

TEST(StrokeThickness, RandomImagesAgainstThePixelCorners) {
    std::mt19937 rng(29);
    for (int iter = 0; iter < 300; ++iter) {
        const int w = 1 + int(rng() % 80), h = 1 + int(rng() % 80);
        const Pixels px = RandomPixels(rng, w, h, int(rng() % 100));
        int area = 0;
        const double t = CalculateStrokeThickness(Encode(px), area);
        ASSERT_NEAR(t, ThicknessReference(px), 1e-9) << w << "x" << h << " iteration " << iter;
        EXPECT_GE(t, 0);
    }
}

TEST(StrokeThickness, ThinStrokesAndEmptyImages) {
    // A checkerboard: the boundary is long against the area, and the estimate small.
    Pixels board(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) board.set(x, y, (x + y) % 2 == 0);
    int area = 0;
    const double t = CalculateStrokeThickness(Encode(board), area);
    EXPECT_EQ(area, 450);
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 1);
    EXPECT_NEAR(t, ThicknessReference(board), 1e-12);

    // Thin vertical strokes give about their width.
    Pixels comb(41, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 41; x += 4) comb.set(x, y);
    EXPECT_NEAR(CalculateStrokeThickness(Encode(comb), area), 1.0, 0.05);

    EXPECT_EQ(CalculateStrokeThickness(Encode(Pixels(7, 5)), area), 0.0);
    EXPECT_EQ(area, 0);
}
