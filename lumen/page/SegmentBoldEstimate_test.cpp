// The bold estimate of one segment on drawn lines: the size table, a heavy and a light print.
#include "lumen/page/SegmentBoldEstimate.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/render/ModuleBridge.h"
#include "lumen/page/BoldEstimate.h"
#include "lumen/page/TypesetLine.h"

namespace {

// Letters 10 wide and 24 high on base row 30, 3 apart; each drawn as strokes of the given
// width every `step` columns (step 1: solid) joined by a bar along the top row.
Mrw::CPtr<CTypesetLine> DrawnLine(int stroke, int step) {
    LumenRender::SBitImage b;
    b.width = 140;
    b.height = 40;
    b.bits.assign(size_t(b.width) * size_t(b.height), 0);
    for (int letter = 0; letter < 10; ++letter) {
        const int x0 = 5 + letter * 13;
        for (int x = x0; x < x0 + 10; ++x) {
            b.bits[size_t(6) * size_t(b.width) + size_t(x)] = 1;
            if ((x - x0) % step >= stroke) continue;
            for (int y = 6; y < 30; ++y) b.bits[size_t(y) * size_t(b.width) + size_t(x)] = 1;
        }
    }
    CLineRequest r;
    r.baseInBand = 30;
    r.lineHeight = 24;
    r.resolution = Mrw::rational(300, 1);
    r.scale = r.unit = Mrw::rational(1, 1);
    r.modeBits = 1;
    auto line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(LumenRender::ToRLEImage(b), r, nullptr));
    EXPECT_TRUE(line->Prepare());
    EXPECT_EQ(line->GetSegments().size(), 1u);
    return line;
}

TEST(SegmentBoldEstimate, SizeTableChoosesTheLimits) {
    auto line = DrawnLine(1, 1);
    ASSERT_FALSE(line->GetSegments().empty());
    const SLineSegment& s = line->GetSegments().front();
    struct Case { int a, b; Mrw::rational q; int k; } cases[] = {
        {2, 6, Mrw::rational(3, 16), 10}, {3, 3, Mrw::rational(1, 4), 7},
        {5, 4, Mrw::rational(1, 4), 7},   {10, 5, Mrw::rational(5, 16), 6},
    };
    for (const Case& c : cases) {
        CSegmentBoldEstimate e(line->GetRaster(), *line, s, c.a, c.b, 30);
        EXPECT_EQ(e.GetDensityLimit(), c.q) << c.a << "," << c.b;
        EXPECT_EQ(e.GetStrokeDivisor(), c.k);
    }
}

TEST(SegmentBoldEstimate, SolidPrintIsBoldAndThinPrintIsSuperThin) {
    auto solid = DrawnLine(1, 1);
    CSegmentBoldEstimate heavy(solid->GetRaster(), *solid, solid->GetSegments().front(), 10, 5, 30);
    heavy.Evaluate();
    EXPECT_TRUE(heavy.IsBold());
    EXPECT_FALSE(heavy.IsSuperThinCandidate());

    auto thin = DrawnLine(1, 3);
    CSegmentBoldEstimate light(thin->GetRaster(), *thin, thin->GetSegments().front(), 10, 5, 30);
    light.Evaluate();
    EXPECT_FALSE(light.IsBold());
    EXPECT_TRUE(light.IsStrokeValid());
    EXPECT_EQ(light.GetStrokeWidth(), Mrw::rational(1));
    EXPECT_TRUE(light.IsSuperThinCandidate());
}

TEST(SegmentBoldEstimate, SegmentLimitIsStricterThanTheLine) {
    // Strokes of 3 in every 5 columns: a density of 3/5, above the line's limit of 9/16 but
    // below the segment's 7/10.
    auto line = DrawnLine(3, 5);
    CSegmentBoldEstimate seg(line->GetRaster(), *line, line->GetSegments().front(), 10, 5, 30);
    seg.Evaluate();
    EXPECT_EQ(seg.GetDensity(), Mrw::rational(3, 5));
    EXPECT_FALSE(seg.IsBold());
    auto solid = DrawnLine(7, 10);  // 7/10 exactly
    CSegmentBoldEstimate atLimit(solid->GetRaster(), *solid, solid->GetSegments().front(), 10, 5, 30);
    atLimit.Evaluate();
    EXPECT_EQ(atLimit.GetDensity(), Mrw::rational(7, 10));
    EXPECT_TRUE(atLimit.IsBold());
}

}  // namespace
