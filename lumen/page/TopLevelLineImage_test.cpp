// The row-peak test of gray line images and the sharpened line it makes.
#include "lumen/page/TopLevelLineImage.h"

#include "lumen/VidOvide/images/StrokeThickness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

// The geometry of a band of rows 0 to lower with its letters between top and base.
CLineGeometry Band(int lower, int top, int base) {
    CLineGeometry g;
    g.entry.upperBound = 0;
    g.entry.lowerBound = lower;
    g.entry.top = top;
    g.entry.base = base;
    return g;
}

// A blank band with dashed rows of ink (dashes shorter than the quarter inch the ink is
// measured against).
CGrayImage DashedRows(int width, int height, int resolution, std::initializer_list<int> rows) {
    CGrayImage image = CGrayImage::Create(width, height, resolution);
    std::fill(image->Data(), image->Data() + image->DataSize(), uint8_t(0));
    for (const int y : rows)
        for (int x = 0; x < width; ++x)
            if (x % 20 < 6) image->Data()[size_t(y) * size_t(width) + size_t(x)] = 255;
    return image;
}

TEST(TopLevelLineImage, IsolatedPeakStandsOutByMoreThanASeventh) {
    // Count at row 5 against equal neighbours 4 rows away (rows 1 and 9).
    const struct {
        int neighbour, peak;
        bool isolated;
    } cases[] = {
        {10, 11, false},                   // a seventh of 10 rounds to 1: 1 is not more
        {10, 12, true},  {11, 13, false},  // a seventh of 11 rounds to 2
        {11, 14, true},  {0, 1, true},    {0, 0, false},
    };
    for (const auto& c : cases) {
        CHistogram rows(0, 10);
        rows[1] = rows[9] = c.neighbour;
        rows[5] = c.peak;
        EXPECT_EQ(CTopLevelLineImage::IsIsolatedPeak(rows, 5), c.isolated)
            << c.neighbour << " " << c.peak;
    }
    // One side high enough is not enough; rows outside the histogram count 0.
    CHistogram rows(0, 10);
    rows[1] = 10;
    rows[9] = 20;
    rows[5] = 15;
    EXPECT_FALSE(CTopLevelLineImage::IsIsolatedPeak(rows, 5));
    rows[8] = 3;
    EXPECT_TRUE(CTopLevelLineImage::IsIsolatedPeak(rows, 8));
}

TEST(TopLevelLineImage, RowHistogramMeasuresInkAgainstTheRowsMean) {
    CGrayImage image = DashedRows(200, 10, 300, {3});
    const CHistogram rows = CTopLevelLineImage::BuildRowHistogram(image);
    EXPECT_EQ(rows.Min(), 0);
    EXPECT_EQ(rows.Max(), 9);
    EXPECT_GT(rows.Count(3), 0);
    EXPECT_EQ(rows.Count(2), 0);
    // A row inked from end to end has no ink against its own mean.
    std::fill(image->Data(), image->Data() + 200, uint8_t(255));
    EXPECT_EQ(CTopLevelLineImage::BuildRowHistogram(image).Count(0), 0);
    // Sizes the pixels do not fill are refused, not read past.
    CGrayImage shortBody = CGrayImage::Create(uint32_t(100));
    shortBody->width = 50;
    shortBody->height = 3;
    EXPECT_THROW(CTopLevelLineImage::BuildRowHistogram(shortBody), Mrw::CInternalError);
    const int one[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_THROW(CTopLevelLineImage::ConvolveGray(shortBody, one, 1, 1), Mrw::CInternalError);
    EXPECT_THROW(CTopLevelLineImage::BuildRowHistogram(CGrayImage()), Mrw::CInternalError);
}

TEST(TopLevelLineImage, RowPeakTest) {
    const struct {
        const char* name;
        std::initializer_list<int> rows;
        bool holds;
    } cases[] = {
        {"blank", {}, false},
        {"one thin row", {20}, true},
        {"a single peak near the top", {2}, false},
        {"near the top and another", {2, 20}, true},
        {"a step of 4 rows passes over the next peak", {2, 4}, false},
        {"a broad band is no isolated peak",
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTopLevelLineImage::HasIsolatedRowPeaks(DashedRows(200, 40, 300, c.rows)),
                  c.holds)
            << c.name;
}

TEST(TopLevelLineImage, SharpenedLineOnlyForRowPeaksAndItsStyle) {
    CLineGeometry g = Band(40, 10, 30);
    const struct {
        const char* name;
        int resolution;
        uint32_t style;
        std::initializer_list<int> rows;
        bool sharpened;
    } cases[] = {
        {"row peaks and the style", 300, 0x4000000, {20}, true},
        {"doubled line", 200, 0x4000000, {20}, true},
        {"no style flag", 300, 0, {20}, false},
        {"no row peaks", 300, 0x4000000, {}, false},
    };
    for (const auto& c : cases) {
        g.lineStyle = c.style;
        CTopLevelLineImage line(DashedRows(200, 40, c.resolution, c.rows), g,
                                (c.style & 0x4000000) != 0);
        const Mrw::CPtr<CTopLevelLineImage>& sharp = line.GetSharpenedLine();
        ASSERT_EQ(bool(sharp), c.sharpened) << c.name;
        if (!sharp) continue;
        // Made from the band as this line holds it: same size, rescaled with it, and tested
        // no further.
        EXPECT_EQ(sharp->GetRaster().GetWidth(), line.GetRaster().GetWidth()) << c.name;
        EXPECT_EQ(sharp->GetRasterHeight(), line.GetRasterHeight()) << c.name;
        EXPECT_EQ(sharp->IsRescaled(), line.IsRescaled()) << c.name;
        EXPECT_EQ(line.IsRescaled(), c.resolution < 250) << c.name;
        EXPECT_EQ(sharp->GetPageOrigin().y, line.GetPageOrigin().y) << c.name;
        EXPECT_FALSE(sharp->GetSharpenedLine()) << c.name;
        // The dashes stay ink in the sharpened reading.
        const int y = line.IsRescaled() ? 40 : 20;
        EXPECT_GT(sharp->GetRaster().CountBlackPixelsInRect(Mrw::CRect(0, y, 10, y + 1)), 0)
            << c.name;
    }
}

TEST(TopLevelLineImage, SharpeningKernel) {
    // Uniform gray keeps 3/2 of its value (weights sum to 3, divisor 2), capped at 255.
    CGrayImage image = CGrayImage::Create(6, 6, 300);
    std::fill(image->Data(), image->Data() + image->DataSize(), uint8_t(100));
    CGrayImage sharp = CTopLevelLineImage::SharpenGray(image);
    EXPECT_EQ(sharp->Data()[0], 150);
    EXPECT_EQ(sharp->Data()[14], 150);
    // An ink pixel on blank paper saturates; the paper around it stays blank (sums below 1).
    std::fill(image->Data(), image->Data() + image->DataSize(), uint8_t(0));
    image->Data()[14] = 200;
    sharp = CTopLevelLineImage::SharpenGray(image);
    EXPECT_EQ(sharp->Data()[14], 255);
    EXPECT_EQ(sharp->Data()[0], 0);
    EXPECT_EQ(sharp->Data()[7], 100);  // an inner neighbour: 200 / 2
}

}  // namespace

namespace {

// A band of width x height with a bar of ink in rows [top, top + rows) and columns [10, 10 + length).
CRLEImage BarBand(int width, int height, int top, int rows, int length) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        if (y >= top && y < top + rows) words.push_back(10u | uint32_t(10 + length) << 16);
        words.push_back(0xFFFF7FFFu);
    }
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

}  // namespace

// The stroke width is measured on filtered version 0, so on the doubled raster of a line
// below 250 dpi; a bar's width is its smaller side.
TEST(TopLevelLineImage, StrokeThicknessOfFilteredVersionZero) {
    const CLineGeometry g = Band(30, 5, 25);
    const struct {
        int resolution, flags, barRows;
        double thickness;
    } cases[] = {
        {300, 0, 4, 4.0},
        {200, 0, 4, 8.0},                // doubled
        {200, TLI_TAKE_RASTER, 3, 3.0},  // taken as it is
        {300, 0, 0, 0.0},                // no ink
    };
    for (const auto& c : cases) {
        CTopLevelLineImage line(BarBand(100, 30, 12, c.barRows, 60), g, c.flags, c.resolution);
        EXPECT_DOUBLE_EQ(line.GetStrokeThickness(), c.thickness) << c.resolution << " " << c.flags;
    }
}

// The ink of a column range is that of the cut of filtered version 0, clamped to the image.
TEST(TopLevelLineImage, ColumnInkOfTheFilteredVersion) {
    CTopLevelLineImage line(BarBand(100, 30, 12, 4, 60), Band(30, 5, 25), 0, 300);
    const CRLEImage& filtered = line.GetFilteredVersion(0);
    const struct {
        int left, right;
        int32_t black;
    } cases[] = {{0, 40, 120}, {-5, 500, 240}, {40, 100, 120}, {50, 50, 0}, {80, 100, 0}, {90, 20, 0}};
    for (const auto& c : cases) {
        const CTopLevelLineImage::SColumnInk& ink = line.GetFilteredColumnInk(c.left, c.right);
        EXPECT_EQ(ink.blackPixels, c.black) << c.left << " " << c.right;
        const int l = std::clamp(c.left, 0, filtered.GetWidth()), r = std::clamp(c.right, l, filtered.GetWidth());
        if (r > l) {
            const CRLEImage cut = filtered.CropToRect(Mrw::CRect(l, 0, r, filtered.GetHeight()));
            int area = 0;
            EXPECT_DOUBLE_EQ(ink.thickness, CalculateStrokeThickness(cut, area)) << c.left << " " << c.right;
            EXPECT_EQ(ink.runWords, cut.GetRunDataLength());
        } else {
            EXPECT_EQ(ink.thickness, 0.0);
            EXPECT_EQ(ink.runWords, 0);
        }
        EXPECT_EQ(&ink, &line.GetFilteredColumnInk(c.left, c.right));  // measured once
    }
    EXPECT_DOUBLE_EQ(line.GetFilteredColumnInk(0, 40).thickness, 4.0);
}

namespace {

TEST(TopLevelLineImage, GrayBandKeepsItsThreeColumnProfiles) {
    CLineGeometry g = Band(40, 10, 30);
    CTopLevelLineImage gray(DashedRows(200, 40, 300, {12, 20, 28}), g, false);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(int(gray.GetColumnProfile(k).size()), gray.GetRaster().GetWidth()) << k;
    EXPECT_THROW(gray.GetColumnProfile(3), Mrw::CInternalError);
    CTopLevelLineImage bilevel(gray.GetRaster(), g, 0, 300);
    EXPECT_TRUE(bilevel.GetColumnProfile(0).empty());
}

}  // namespace
