#include "lumen/VidOvide/contours/GrayImageCalculator.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lumen/VidOvide/images/RLEBound.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

struct Fragment : IGrayImageFragment {
    Mrw::CRect rect, raster;
    int level = 0;
    bool lowers = false;
    int num = 1, den = 1;
    const CRLEBoundBody* left = nullptr;
    const CRLEBoundBody* right = nullptr;
    CGrayImage page;
    bool shifts = false;
    Mrw::CRect FragmentRect() const override { return rect; }
    int ScaleLevel() const override { return level; }
    bool LowersLevel() const override { return lowers; }
    int RatioNumerator() const override { return num; }
    int RatioDenominator() const override { return den; }
    Mrw::CRect RasterRect() const override { return raster; }
    const CRLEBoundBody* LeftFrontier() const override { return left; }
    const CRLEBoundBody* RightFrontier() const override { return right; }
    CGrayImage PageGray() const override { return page; }
    bool WantsRowShifts() const override { return shifts; }
};

// Paper around 30, ink around 200 inside inner, noise everywhere.
CGrayImage Page(int width, int height, const Mrw::CRect& inner, unsigned seed) {
    std::mt19937 rng(seed);
    CGrayImage page = CGrayImage::Create(width, height, 300);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool ink = inner.PtInRect(Mrw::CPoint{x, y}) && rng() % 3 != 0;
            page->Row(y)[x] = uint8_t(ink ? 170 + rng() % 80 : 10 + rng() % 60);
        }
    }
    return page;
}

// Our reference, pixel by pixel: the cut of the page with columns outside [from[y], to[y])
// excluded, then each level stretched around the first level where the inner pixels at or
// below it outnumber the outer ones at or above it.
std::vector<uint8_t> Reference(const CGrayImage& page, const Mrw::CRect& cut, const Mrw::CRect& inside,
                               const std::vector<int>& from, const std::vector<int>& to) {
    const int w = cut.Width(), h = cut.Height();
    std::vector<uint8_t> pixels(size_t(w * h));
    std::vector<int> in, out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t v = page->Row(cut.top + y)[cut.left + x];
            if (x < from[size_t(y)] || x >= to[size_t(y)]) v = kExcludedPixel;
            pixels[size_t(y * w + x)] = v;
            if (v == kExcludedPixel) continue;
            (inside.PtInRect(Mrw::CPoint{x, y}) ? in : out).push_back(v);
        }
    }
    auto atOrBelow = [](const std::vector<int>& v, int k) { return int(std::count_if(v.begin(), v.end(), [&](int p) { return p <= k; })); };
    int T = 255;
    for (int k = 0; k < 256; ++k) {
        const int outerAtOrAbove = int(out.size()) - (k == 0 ? 0 : atOrBelow(out, k - 1));
        if (atOrBelow(in, k) > outerAtOrAbove || outerAtOrAbove == 0) {
            T = k;
            break;
        }
    }
    auto median = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const int d1 = std::min({std::abs(median(out) - T) / 2, T, 256 - T});
    const int d2 = std::min({std::abs(median(in) - T) / 2, T, 256 - T});
    for (uint8_t& p : pixels) {
        const int v = p;
        int r = v < T - d1 ? 0 : v <= T ? (d1 ? 127 * (v - T + d1) / d1 : 128) : v <= T + d2 && d2 ? 128 + 127 * (v - T) / d2 : 255;
        if (v == kExcludedPixel) r = 0;
        p = uint8_t(r);
    }
    return pixels;
}

void ExpectPixels(const CGrayImage& got, const Mrw::CRect& cut, const std::vector<uint8_t>& want) {
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, cut.Width());
    ASSERT_EQ(got->height, cut.Height());
    for (int y = 0; y < got->height; ++y)
        for (int x = 0; x < got->width; ++x)
            ASSERT_EQ(got->Row(y)[x], want[size_t(y * got->width + x)]) << x << "," << y;
}

}  // namespace

TEST(GrayImageCalculator, EqualScaleIsTheCutWithMarginThroughTheLevelTable) {
    for (const Mrw::CRect rect : {Mrw::CRect(20, 20, 60, 60), Mrw::CRect(0, 0, 40, 41), Mrw::CRect(70, 10, 100, 80)}) {
        Fragment f;
        f.rect = f.raster = rect;
        f.page = Page(100, 80, rect, 7);
        CGrayImageCalculator calc(&f);
        const CGrayImage got = calc.GetGrayImage();
        const int m = std::min(rect.Width(), rect.Height()) / 20;
        Mrw::CRect cut(rect.left - m, rect.top - m, rect.right + m, rect.bottom + m);
        cut.IntersectRect(cut, Mrw::CRect(0, 0, 100, 80));
        EXPECT_EQ(calc.CutRect(), cut);
        Mrw::CRect inside = rect;
        inside.OffsetRect(-cut.left, -cut.top);
        EXPECT_EQ(calc.ResultFragmentRect(), inside);
        ExpectPixels(got, cut, Reference(f.page, cut, inside, std::vector<int>(size_t(cut.Height()), 0),
                                         std::vector<int>(size_t(cut.Height()), cut.Width())));
        EXPECT_EQ(calc.MapRectToGrayImage(rect), inside);
    }
}

TEST(GrayImageCalculator, PageGivenDirectlyStandsInForTheFragments) {
    const Mrw::CRect rect(20, 20, 60, 60);
    Fragment own, other;
    own.rect = own.raster = other.rect = other.raster = rect;
    own.page = Page(100, 80, rect, 7);
    other.page = Page(100, 80, rect, 8);
    CGrayImageCalculator direct(&other, own.page), plain(&own);
    const CGrayImage a = direct.GetGrayImage(), b = plain.GetGrayImage();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(direct.CutRect(), plain.CutRect());
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    for (int y = 0; y < a->height; ++y)
        ASSERT_EQ(std::vector<uint8_t>(a->Row(y), a->Row(y) + a->width), std::vector<uint8_t>(b->Row(y), b->Row(y) + b->width));
}

TEST(GrayImageCalculator, FrontiersExcludeTheirSidesFromResultAndHistograms) {
    // Every raster line: ink at [5, 8), [15, 30), [33, 38).
    std::vector<uint32_t> words;
    for (int r = 0; r < 40; ++r) {
        for (auto [s, e] : {std::pair{5, 8}, std::pair{15, 30}, std::pair{33, 38}}) words.push_back(MakeRLERun(s, e));
        words.push_back(RLE_LINE_END);
    }
    const CRLEImage raster = CRLEImage::FromRunWords(40, 40, words.data(), words.size());
    Mrw::CPtr<CRLEBoundBody> left(CRLEBoundBody::CreateAtLeft(raster));
    Mrw::CPtr<CRLEBoundBody> right(CRLEBoundBody::CreateAtLeft(raster));
    left->MoveTo(15);   // a clean cut: the limit is the middle of the white gap, column 11
    right->MoveTo(35);  // through ink: the limit is the cut itself
    Fragment f;
    f.rect = f.raster = Mrw::CRect(20, 20, 60, 60);
    f.page = Page(100, 80, f.rect, 3);
    f.left = left.Get();
    f.right = right.Get();
    CGrayImageCalculator calc(&f);
    const Mrw::CRect cut(18, 18, 62, 62);
    ExpectPixels(calc.GetGrayImage(), cut,
                 Reference(f.page, cut, Mrw::CRect(2, 2, 42, 42), std::vector<int>(44, 2 + 11), std::vector<int>(44, 2 + 35)));
}

TEST(GrayImageCalculator, RasterScaleAndRatioSizeTheResult) {
    Fragment f;
    f.rect = f.raster = Mrw::CRect(40, 40, 120, 120);  // page (20, 20, 60, 60)
    f.level = 1;
    f.page = Page(100, 80, Mrw::CRect(20, 20, 60, 60), 5);
    CGrayImageCalculator calc(&f);
    const CGrayImage got = calc.GetGrayImage();
    ASSERT_TRUE(got);
    EXPECT_EQ(calc.CutRect(), Mrw::CRect(18, 18, 62, 62));
    EXPECT_EQ(got->width, 88);
    EXPECT_EQ(got->height, 88);
    EXPECT_EQ(calc.MapRectToGrayImage(f.rect), calc.ResultFragmentRect());
    EXPECT_EQ(calc.ResultFragmentRect(), Mrw::CRect(4, 4, 84, 84));

    Fragment g = f;
    g.lowers = true;  // level 0: the raster at the page's scale
    g.rect = g.raster = Mrw::CRect(20, 20, 60, 60);
    g.num = 3;
    g.den = 2;
    CGrayImageCalculator wide(&g);
    ASSERT_TRUE(wide.GetGrayImage());
    EXPECT_EQ(wide.GetGrayImage()->width, 66);
    EXPECT_EQ(wide.GetGrayImage()->height, 44);
    g.den = 0;
    CGrayImageCalculator zero(&g);
    EXPECT_THROW(zero.GetGrayImage(), Mrw::CException);
    CGrayImageCalculator teaching(&g);  // ratio 1/1 whatever the fragment says
    ASSERT_TRUE(teaching.GetGrayImageForTeaching());
    EXPECT_EQ(teaching.GetGrayImageForTeaching()->width, 44);
    g.den = 2;
    CGrayImageCalculator both(&g);  // each request keeps its own result
    ASSERT_TRUE(both.GetGrayImage());
    EXPECT_EQ(both.GetGrayImageForTeaching()->width, 44);
    EXPECT_EQ(both.GetGrayImage()->width, 66);
}

TEST(GrayImageCalculator, NoCountablePixelOnEitherSideGivesNoResult) {
    Fragment f;
    f.rect = f.raster = Mrw::CRect(0, 0, 100, 80);  // the whole page: nothing outside
    f.page = Page(100, 80, f.rect, 1);
    CGrayImageCalculator whole(&f);
    EXPECT_FALSE(whole.GetGrayImage());
    EXPECT_THROW(whole.MapRectToGrayImage(f.rect), Mrw::CException);

    Fragment g;
    g.rect = g.raster = Mrw::CRect(20, 20, 60, 60);
    g.page = CGrayImage::Create(100, 80, 300);
    for (int y = 20; y < 60; ++y) std::fill(g.page->Row(y) + 20, g.page->Row(y) + 60, kExcludedPixel);
    CGrayImageCalculator excludedInside(&g);
    EXPECT_FALSE(excludedInside.GetGrayImage());

    Fragment e = g;
    e.rect = e.raster = Mrw::CRect(120, 10, 140, 30);  // off the page
    CGrayImageCalculator off(&e);
    EXPECT_FALSE(off.GetGrayImage());

    Fragment s = g;
    s.shifts = true;
    CGrayImageCalculator unshifted(&s);
    EXPECT_THROW(unshifted.GetGrayImage(), Mrw::CException);
}

TEST(GrayImageCalculator, LevelTableIsAStepWhenASpreadIsZero) {
    // Paper at 0 outside, ink at 200 inside: the level lies at 1 with no spread below it.
    uint32_t outer[256] = {}, inner[256] = {};
    outer[0] = 100;
    inner[200] = 50;
    uint8_t table[256];
    int T = -1;
    ASSERT_TRUE(GrayLevels::BuildLevelTable(outer, inner, table, &T));
    EXPECT_EQ(T, 1);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 0);  // the excluded marker
    EXPECT_EQ(table[2], 255);
    EXPECT_EQ(table[200], 255);

    uint32_t outer2[256] = {}, inner2[256] = {};
    outer2[100] = 10;
    inner2[100] = 10;
    ASSERT_TRUE(GrayLevels::BuildLevelTable(outer2, inner2, table, &T));
    EXPECT_EQ(T, 101);  // both medians next to the level: a step, below 0, at it 128, above 255
    EXPECT_EQ(table[100], 0);
    EXPECT_EQ(table[101], 128);
    EXPECT_EQ(table[102], 255);

    uint32_t none[256] = {};
    none[kExcludedPixel] = 9;
    EXPECT_FALSE(GrayLevels::BuildLevelTable(none, inner, table));
    EXPECT_FALSE(GrayLevels::BuildLevelTable(outer, none, table));
}

TEST(GrayImageCalculator, RowShiftsAreTakenOnceLessTheOffset) {
    Fragment f;
    f.rect = f.raster = Mrw::CRect(20, 20, 60, 60);
    f.page = Page(100, 80, f.rect, 2);
    f.shifts = true;
    CGrayImageCalculator calc(&f, 2);
    calc.CalculateRowShifts(std::vector<int32_t>(80, 2));
    EXPECT_THROW(calc.CalculateRowShifts(std::vector<int32_t>(80, 0)), Mrw::CException);
    // Shifted rows take no margin: with nothing around the fragment there is no result.
    EXPECT_FALSE(calc.GetGrayImage());
}
