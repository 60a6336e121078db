// The preparation of line rasters: flooding passes, marks and the widening of magnetic-ink lines.
#include "lumen/page/LineRasterPreparation.h"

#include <gtest/gtest.h>

#include "lumen/page/FloodingAnalyzer.h"
#include "lumen/page/Line.h"
#include "lumen/page/TextureFixture_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using TextureTest::FromRows;

// Teeth on both sides of a spine: strictly ragged (class 2) at n = 10 and scale 1.
CRLEImage Comb() {
    return FromRows({"#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.", "########################################",
                     "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."});
}
// A plain bar: class 0 on both passes.
CRLEImage Bar() { return FromRows({"..........", ".######...", ".######...", ".........."}); }

CLineRequest Request(int n, uint32_t style, uint8_t mode) {
    CLineRequest r;
    r.lineHeight = n;
    r.baseInBand = 20;
    r.scale = Mrw::rational(1, 1);
    r.modeBits = mode;
    r.style = style;
    return r;
}

TEST(LinePreparation, WideningStepRoundsTowardMinusInfinity) {
    const struct {
        int n, k;
    } kCases[] = {{29, 1}, {14, 0}, {15, 1}, {0, 0}, {-1, -1}, {-15, -1}, {-16, -2}, {44, 2}};
    for (const auto& c : kCases) EXPECT_EQ(LineWideningStep(c.n), c.k) << c.n;
}

TEST(LinePreparation, FlagsChooseTheSteps) {
    CFloodingAnalyzer strict{Comb(), 10, Mrw::rational(1, 1)};
    ASSERT_EQ(strict.Analyze(), 2);
    strict.Flood();
    CFloodingAnalyzer lenient{Bar(), 10, Mrw::rational(1, 1), true};
    ASSERT_NE(lenient.Analyze(), 2);

    const CRLEImage run = FromRows({"..###.....", "##..##...."});
    enum Want { kSame, kFlooded, kWidenedBy2 };
    const struct {
        const char* name;
        CRLEImage image;
        int n;
        uint32_t style;
        uint8_t mode;
        int result;
        Want image_;
        uint8_t modeAfter;
        uint32_t styleAfter;
        int baseAfter;
    } kCases[] = {
        {"nothing asked", run, 29, 0, 1, 0, kSame, 1, 0, 20},
        {"n 29 widens by 2", run, 29, LT_CMC7, 1, 0, kWidenedBy2, 1, LT_CMC7, 20},
        {"n 14 does not widen", run, 14, LT_CMC7, 1, 0, kSame, 1, LT_CMC7, 20},
        {"pending and ragged: flooded", Comb(), 10, 0, 1 | 8, 1, kFlooded, 1 | 0x80, LT_DRAFT_PRINTER,
         20 + strict.distance},
        // The strict pass that floods ends the preparation: no widening after it.
        {"flooded lines are not widened", Comb(), 10, LT_CMC7, 8, 1, kFlooded, 0x80, LT_CMC7 | LT_DRAFT_PRINTER,
         20 + strict.distance},
        {"cleanup pass without class 2 marks", Bar(), 10, LT_DRAFT_PRINTER, 1, 0, kSame, 1 | 8, LT_DRAFT_PRINTER,
         20},
        {"pending and plain: nothing", Bar(), 10, 0, 8, 0, kSame, 8, 0, 20},
    };
    for (const auto& c : kCases) {
        CLineRequest r = Request(c.n, c.style, c.mode);
        CRLEImage image = c.image;
        EXPECT_EQ(PrepareImageByFlags(r, image), c.result) << c.name;
        if (c.image_ == kSame) EXPECT_TRUE(image.IsEqual(c.image)) << c.name;
        if (c.image_ == kFlooded) EXPECT_TRUE(image.IsEqual(strict.image)) << c.name;
        if (c.image_ == kWidenedBy2)
            EXPECT_TRUE(image.IsEqual(FromRows({"..#####.....", "########...."}))) << c.name;
        EXPECT_EQ(r.modeBits, c.modeAfter) << c.name;
        EXPECT_EQ(r.style, c.styleAfter) << c.name;
        EXPECT_EQ(r.baseInBand, c.baseAfter) << c.name;
    }
}

TEST(LinePreparation, CleanupPassFloodsRaggedLinesWithTheLenientThresholds) {
    CFloodingAnalyzer lenient{Comb(), 10, Mrw::rational(1, 1), true};
    ASSERT_EQ(lenient.Analyze(), 2);
    lenient.Flood();
    CLineRequest r = Request(10, LT_DRAFT_PRINTER, 1);
    CRLEImage image = Comb();
    EXPECT_EQ(PrepareImageByFlags(r, image), 0);
    EXPECT_TRUE(image.IsEqual(lenient.image));
    EXPECT_EQ(r.modeBits, 1 | 0x80);
    EXPECT_EQ(r.style, LT_DRAFT_PRINTER);
    EXPECT_EQ(r.baseInBand, 20 + lenient.distance);
}

TEST(LinePreparation, NegativeStepIsAnInternalError) {
    CLineRequest r = Request(-1, LT_CMC7, 1);
    CRLEImage image = FromRows({"##.."});
    EXPECT_THROW(PrepareImageByFlags(r, image), Mrw::CInternalError);
}

// The page's factory prepares through the same rules: every run of a magnetic-ink line grows by
// 2k on the right, runs that come to meet merge, and the raster widens by 2k.
TEST(LinePreparation, FactoryWidensMagneticInkLines) {
    CLineFactory factory;
    CLineRequest r = Request(44, LT_CMC7, 1);  // k = 2
    CRLEImage image = FromRows({"#...#.#...", "..#......#"});
    EXPECT_EQ(factory.PrepareRaster(r, image), 0);
    EXPECT_EQ(image.GetWidth(), 14);
    EXPECT_TRUE(image.IsEqual(FromRows({"###########...", "..#####..#####"})));
}

}  // namespace
