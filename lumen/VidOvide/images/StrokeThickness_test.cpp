// The stroke width estimate against shapes whose width is known.
#include "lumen/VidOvide/images/StrokeThickness.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

Pixels Rectangle(int w, int h) {
    Pixels px(w + 2, h + 2);
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) px.set(x, y);
    return px;
}

// The smaller root of 2T^2 - (P + 4)T + 2A = 0 for the perimeter P and area A worked out by
// hand for a shape.
double Root(double perimeter, int area) {
    const double b = perimeter + 4;
    return (b - std::sqrt(b * b - 16.0 * area)) / 4;
}

}  // namespace

// A solid rectangle is one stroke as wide as its smaller side, whichever way it lies.
TEST(StrokeThickness, RectangleGivesItsSmallerSide) {
    const struct {
        int w, h;
    } cases[] = {{3, 20}, {20, 3}, {1, 17}, {40, 1}, {1, 1}, {5, 5}, {12, 7}};
    for (const auto& c : cases) {
        int area = -1;
        EXPECT_NEAR(CalculateStrokeThickness(Encode(Rectangle(c.w, c.h)), area), std::min(c.w, c.h), 1e-9)
            << c.w << " x " << c.h;
        EXPECT_EQ(area, c.w * c.h);
    }
}

// Concave corners shorten the perimeter by diagonal steps: the diagonal of three pixels has
// K = 8, D = 4, L = 12; the 3 x 3 square with a hole K = 4, D = 4, L = 16.
TEST(StrokeThickness, ConcaveCornersCountAsDiagonalSteps) {
    Pixels diagonal(3, 3);
    for (int i = 0; i < 3; ++i) diagonal.set(i, i);
    Pixels ring(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) ring.set(x, y, x != 1 || y != 1);
    int area = 0;
    EXPECT_NEAR(CalculateStrokeThickness(Encode(diagonal), area), Root(12 - 4 - 8 + 4 * std::sqrt(2.0), 3), 1e-12);
    EXPECT_EQ(area, 3);
    EXPECT_NEAR(CalculateStrokeThickness(Encode(ring), area), Root(16 - 4 - 4 + 4 * std::sqrt(2.0), 8), 1e-12);
    EXPECT_EQ(area, 8);
}

// No ink gives 0; a long boundary against a small area (a checkerboard of single pixels)
// gives a small width, never the square root of a negative number.
TEST(StrokeThickness, EmptyAndThinImages) {
    int area = -1;
    EXPECT_EQ(CalculateStrokeThickness(Encode(Pixels(9, 4)), area), 0.0);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(CalculateStrokeThickness(CRLEImage(), area), 0.0);
    Pixels board(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = (y & 1); x < 40; x += 2) board.set(x, y);
    const double t = CalculateStrokeThickness(Encode(board), area);
    EXPECT_EQ(area, 800);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1.0);
}
