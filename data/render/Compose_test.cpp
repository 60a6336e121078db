// The vector composition against the plain loop and the exact rounded product.
#include "data/render/Compose.h"

#include <gtest/gtest.h>

#include "platform/Marrow/Exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace LumenRender {
namespace {

TEST(Compose, EveryPairOfValuesGivesTheRoundedIndependentInk) {
    // A mask a = 0..255 over gray b, once for every b, both ways; a set bit stays set.
    for (int b = 0; b < 256; ++b) {
        SGrayImage gray{258, 2, std::vector<std::uint8_t>(258 * 2, std::uint8_t(b))};
        SBitImage bits{258, 2, std::vector<std::uint8_t>(258 * 2, 0)};
        bits.bits[1] = 1;
        SGlyphMask m;
        m.box = Mrw::CRect(1, 0, 257, 1);
        for (int a = 0; a < 256; ++a) m.coverage.push_back(std::uint8_t(a));
        SGrayImage gray2 = gray;
        SBitImage bits2 = bits;
        ComposeMask(m, gray, bits);
        ComposeMaskPlain(m, gray2, bits2);
        ASSERT_EQ(gray.ink, gray2.ink) << "gray " << b;
        ASSERT_EQ(bits.bits, bits2.bits) << "gray " << b;
        for (int a = 0; a < 256; ++a) {
            ASSERT_EQ(gray.At(a + 1, 0), a + b - std::lround(a * b / 255.0)) << a << " over " << b;
            ASSERT_EQ(bits.At(a + 1, 0), a >= kInkThreshold || a == 0 ? 1 : 0) << a;
        }
        ASSERT_EQ(gray.At(0, 0), b);
        ASSERT_EQ(gray.At(257, 0), b);
    }
}

TEST(Compose, MasksOfEveryWidthAnywhereOnTheImageEqualThePlainLoop) {
    // Small images, so that boxes touch every edge and the last bytes of both buffers; a mask
    // of each width from 1 to 40 at left, middle and right, top and bottom, over earlier ink.
    constexpr int W = 57, H = 9;
    SGrayImage gray{W, H, std::vector<std::uint8_t>(W * H)};
    SBitImage bits{W, H, std::vector<std::uint8_t>(W * H)};
    for (int i = 0; i < W * H; ++i) gray.ink[i] = std::uint8_t(i * 29);
    SGrayImage gray2 = gray;
    SBitImage bits2 = bits;
    std::uint32_t seed = 1;
    int masks = 0;
    for (int w = 1; w <= 40; ++w)
        for (int left : {0, (W - w) / 2, W - w})
            for (int top : {0, 4, H - 3}) {
                SGlyphMask m;
                m.box = Mrw::CRect(left, top, left + w, std::min(H, top + 3));
                m.coverage.resize(std::size_t(m.box.Width()) * m.box.Height());
                for (auto& c : m.coverage) c = std::uint8_t((seed = seed * 1103515245 + 12345) >> 23);
                ComposeMask(m, gray, bits);
                ComposeMaskPlain(m, gray2, bits2);
                ASSERT_EQ(gray.ink, gray2.ink) << w << " at " << left << "," << top;
                ASSERT_EQ(bits.bits, bits2.bits) << w << " at " << left << "," << top;
                ++masks;
            }
    EXPECT_GT(std::count(bits.bits.begin(), bits.bits.end(), 1), W * H / 2);
    SGlyphMask outside;
    outside.box = Mrw::CRect(W - 2, 0, W + 1, 1);
    outside.coverage.resize(3);
    EXPECT_THROW(ComposeMask(outside, gray, bits), Mrw::CException);
}

}  // namespace
}  // namespace LumenRender
