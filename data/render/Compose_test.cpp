// The vector composition against the plain loop and the exact rounded product.
#include "data/render/Compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace LumenRender {
namespace {

TEST(Compose, EveryPairOfValuesGivesTheRoundedIndependentInk) {
    // Row b of 256 pixels holds a = 0..255 over gray b, so every pair meets once, in the vector
    // part of the row and (shifted by 3) in its plain tail.
    for (int shift : {0, 3}) {
        for (int b = 0; b < 256; ++b) {
            std::vector<std::uint8_t> src(256 + shift), g(256 + shift, std::uint8_t(b)), t(256 + shift, 0);
            std::vector<std::uint8_t> g2 = g, t2 = t;
            for (int a = 0; a < 256; ++a) src[a + shift] = std::uint8_t(a);
            t[0] = t2[0] = 1;  // a set bit stays set
            ComposeRow(src.data() + shift, g.data() + shift, t.data() + shift, 256);
            ComposeRowPlain(src.data() + shift, g2.data() + shift, t2.data() + shift, 256);
            ASSERT_EQ(g, g2) << "gray " << b;
            ASSERT_EQ(t, t2) << "gray " << b;
            for (int a = 0; a < 256; ++a) {
                long expect = a + b - std::lround(a * b / 255.0);
                ASSERT_EQ(g[a + shift], expect) << a << " over " << b;
                ASSERT_EQ(t[a + shift], a >= kInkThreshold || (shift == 0 && a == 0) ? 1 : 0) << a;
            }
        }
    }
}

TEST(Compose, RowsOfEveryLengthUpToThreeVectors) {
    for (int w = 0; w <= 48; ++w) {
        std::vector<std::uint8_t> src(w), g(w + 1, 7), t(w + 1, 0);
        for (int x = 0; x < w; ++x) src[x] = std::uint8_t(x * 37 + 100);
        std::vector<std::uint8_t> g2 = g, t2 = t;
        ComposeRow(src.data(), g.data(), t.data(), w);
        ComposeRowPlain(src.data(), g2.data(), t2.data(), w);
        EXPECT_EQ(g, g2) << w;
        EXPECT_EQ(t, t2) << w;
        EXPECT_EQ(g[w], 7) << "written past the row of " << w;
    }
}

}  // namespace
}  // namespace LumenRender
