// The threshold levels of a binarizer row's strips: the single-peak test and the fallback rule
// of independent strips on histograms made to order, how levels become threshold bytes across
// the row, and the linked pipeline's ordering and smoothing on rendered text bands.
#include "lumen/VidOvide/images/StripLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "lumen/VidOvide/images/BandFixture_test.h"
#include "lumen/VidOvide/images/Binarizer.h"

namespace {

constexpr int kResolution = 300;  // strips of 80 columns

// A row over all columns of image, cut into strips as the binarizer cuts them.
std::unique_ptr<CBinarizerRow> MakeRow(const CGrayImage& image) {
    auto row = std::make_unique<CBinarizerRow>(image, 0, image->width);
    const uint32_t len = uint32_t(image->width);
    row->light = CThresholds::Create(len);
    row->dark = CThresholds::Create(len);
    row->normal = CThresholds::Create(len);
    for (int w : CBinarizer::StripWidths(0, image->width, CBinarizer::StripWidth(image->resolution))) {
        CStripDesc strip;
        strip.width = w;
        strip.height = image->height;
        strip.resolution = image->resolution;
        row->strips.push_back(strip);
    }
    return row;
}

CGrayImage Flat(int width, int height, uint8_t value) {
    CGrayImage image = CGrayImage::Create(width, height, kResolution);
    for (int y = 0; y < height; ++y) std::fill(image->Row(y), image->Row(y) + width, value);
    return image;
}

// The statistics of one strip, to be written over what Prepare gathered.
struct SHistograms {
    int32_t H1[64] = {}, H2[64] = {};
    int32_t S1[65] = {}, S2[65] = {}, S3[65] = {};
};

void Install(CBinarizerRow& row, int k, const SHistograms& h) {
    std::copy(std::begin(h.H1), std::end(h.H1), row.H1(k));
    std::copy(std::begin(h.H2), std::end(h.H2), row.H2(k));
    std::copy(std::begin(h.S1), std::end(h.S1), row.S1(k));
    std::copy(std::begin(h.S2), std::end(h.S2), row.S2(k));
    std::copy(std::begin(h.S3), std::end(h.S3), row.S3(k));
}

// A strip that passes the single-peak test: one sharp hump of H2 at peak (150 there), S1 and
// S2 peaking one level below it, and H2 at tail over the tailLength levels above the peak.
SHistograms SinglePeak(int peak, int32_t tail, int tailLength) {
    SHistograms h;
    h.H1[peak] = 500;
    h.H2[peak] = 150;
    for (int i = peak + 1; i <= std::min(peak + tailLength, 63); ++i) h.H2[i] = tail;
    h.S1[peak - 1] = 100;
    h.S2[peak - 1] = 100;
    return h;
}

struct SLevels {
    int dark, normal, light;
    friend bool operator==(const SLevels&, const SLevels&) = default;
};
std::ostream& operator<<(std::ostream& o, const SLevels& l) {
    return o << "dark " << l.dark << " normal " << l.normal << " light " << l.light;
}
SLevels LevelsOf(const CStripDesc& s) { return {s.dark, s.normal, s.light}; }

// Runs the independent pipeline with the strips' histograms replaced by the ones given (null:
// all zero).
void RunIndependentOn(CBinarizerRow& row, const CGrayImage& image, const std::vector<const SHistograms*>& strips) {
    CRowThresholdCalculator calculator(image, true, row);
    calculator.Prepare();
    for (size_t k = 0; k < strips.size(); ++k) Install(row, int(k), strips[k] ? *strips[k] : SHistograms());
    calculator.RunIndependent();
}

// The level climbs from the H2 peak while H2 stays at 1/15 of the peak or more (150 / 15 = 10),
// up to 64 at most. Level 64 lies above every gray value: it is written as 255, where 4 x 64
// would wrap to 0 and turn every pixel of the strip into ink.
TEST(StripLevels, SinglePeakLevelAndItsByte) {
    struct {
        int peak, tail, tailLength;
        int level;
        uint8_t byte;
    } const kCases[] = {
        {59, 10, 4, 64, 255},  // up to the last level and beyond it
        {59, 9, 4, 60, 240},   // the tail stays below 1/15 of the peak
        {30, 10, 3, 34, 136},
        {30, 10, 0, 31, 124},
        {8, 10, 5, 14, 56},
    };
    CGrayImage image = Flat(60, 20, 128);
    for (const auto& c : kCases) {
        auto row = MakeRow(image);
        ASSERT_EQ(row->strips.size(), 1u);
        const SHistograms h = SinglePeak(c.peak, c.tail, c.tailLength);
        RunIndependentOn(*row, image, {&h});
        EXPECT_EQ(LevelsOf(row->strips[0]), (SLevels{c.level, c.level, c.level})) << c.peak << " " << c.tail;
        // One strip: its three values flat over every column.
        for (int x = 0; x < image->width; ++x) {
            ASSERT_EQ(row->normal->Data()[x], c.byte) << x;
            ASSERT_EQ(row->light->Data()[x], c.byte) << x;
            ASSERT_EQ(row->dark->Data()[x], c.byte) << x;
        }
    }
}

// Peaks too far apart, or too wide, send the strip to the fallback rule: p the S1 peak, d the
// highest local maximum of S2, e2 the first local minimum of S3 from p upwards.
TEST(StripLevels, FallbackRuleOfIndependentStrips) {
    auto fallback = [](int p, int d, std::vector<std::pair<int, int32_t>> s3) {
        SHistograms h;
        h.H1[p] = 400;
        h.H2[p] = 100;
        h.S1[p] = 90;
        h.S2[d] = 70;
        std::fill(std::begin(h.S3), std::end(h.S3), 10);
        for (auto [level, value] : s3) h.S3[level] = value;
        return h;
    };
    struct {
        const char* what;
        SHistograms h;
        SLevels levels;
    } const kCases[] = {
        {"no S3 minimum: the mean of p and d", fallback(20, 40, {}), {20, 30, 40}},
        {"p above d: the mean again", fallback(50, 40, {}), {40, 45, 50}},
        {"e2 below d: the S3 minimum in [p, d]", fallback(20, 40, {{25, 5}}), {20, 25, 40}},
        {"the smallest S3 of [p, d], not the first minimum", fallback(20, 40, {{25, 5}, {35, 1}}), {20, 35, 40}},
        {"the smallest S3 at d itself: e2", fallback(20, 40, {{25, 5}, {40, 0}}), {20, 25, 40}},
        {"e2 beyond d: the mean", fallback(20, 40, {{45, 5}}), {20, 30, 40}},
    };
    CGrayImage image = Flat(60, 20, 128);
    for (const auto& c : kCases) {
        auto row = MakeRow(image);
        RunIndependentOn(*row, image, {&c.h});
        EXPECT_EQ(LevelsOf(row->strips[0]), c.levels) << c.what;
        EXPECT_EQ(row->normal->Data()[0], 4 * c.levels.normal) << c.what;
    }
    // A peak wider than the width checks allow fails the single-peak test too.
    SHistograms wide = SinglePeak(30, 10, 3);
    for (int i = 22; i <= 38; ++i)
        if (i != 30) wide.H2[i] = 20;
    auto row = MakeRow(image);
    RunIndependentOn(*row, image, {&wide});
    EXPECT_NE(LevelsOf(row->strips[0]), (SLevels{34, 34, 34}));
}

// Between the middle parts of strips the bytes are interpolated; a strip without histograms keeps
// its levels unset and writes 255 over its own part.
TEST(StripLevels, BytesAcrossTheRow) {
    CGrayImage image = Flat(3 * 80, 20, 128);
    auto row = MakeRow(image);
    ASSERT_EQ(row->strips.size(), 3u);
    const SHistograms low = SinglePeak(20, 10, 2), high = SinglePeak(40, 10, 2);  // levels 23 and 43
    RunIndependentOn(*row, image, {&low, &high, &low});
    const uint8_t* N = row->normal->Data();
    const int third = 80 / 3;
    for (int x = 0; x < 80 - third; ++x) ASSERT_EQ(N[x], 92) << x;
    for (int x = 80 + third; x < 160 - third; ++x) ASSERT_EQ(N[x], 172) << x;
    for (int x = 160 + third; x < 240; ++x) ASSERT_EQ(N[x], 92) << x;
    // Linear, truncating, between the knots at 80 - third - 1 and 80 + third.
    const int x0 = 80 - third - 1, x1 = 80 + third;
    for (int x = x0; x <= x1; ++x) EXPECT_EQ(N[x], 92 + (x - x0) * (172 - 92) / (x1 - x0)) << x;

    auto gap = MakeRow(image);
    RunIndependentOn(*gap, image, {&low, nullptr, &high});
    EXPECT_EQ(LevelsOf(gap->strips[1]), (SLevels{-1, -1, -1}));
    for (int x = 80 + third; x < 160 - third; ++x) {
        ASSERT_EQ(gap->normal->Data()[x], 255) << x;
        ASSERT_EQ(gap->light->Data()[x], 255) << x;
        ASSERT_EQ(gap->dark->Data()[x], 255) << x;
    }
    // Beside the unset strip the set strip's values hold: no ramp down towards the unset
    // value, which would make paper ink.
    for (int x = 0; x < 80 + third; ++x) ASSERT_EQ(gap->normal->Data()[x], 92) << x;
    for (int x = 160 - third; x < 240; ++x) ASSERT_EQ(gap->normal->Data()[x], 172) << x;

    // Nothing gathered at all: every byte 255.
    auto empty = MakeRow(image);
    RunIndependentOn(*empty, image, {nullptr, nullptr, nullptr});
    for (int x = 0; x < 240; ++x) ASSERT_EQ(empty->normal->Data()[x], 255) << x;
}

// The linked pipeline on text bands: light >= normal >= dark in every strip, each inner strip's
// levels within its neighbours' after the smoothing, and the bytes of every strip's middle part
// four times its levels.
TEST(StripLevels, LinkedLevelsAreOrderedAndSmoothed) {
    int inner = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const int width = 400 + 60 * int(seed);
        CTextBand band = RenderTextBand("Strips of levels, linked", width, 120, kResolution, 40 + int(seed) * 3,
                                        200 + int(seed) * 5, 15, 60 + int(seed) * 10, 3.0, seed);
        auto row = MakeRow(band.image);
        CRowThresholdCalculator calculator(band.image, false, *row);
        calculator.Prepare();
        calculator.RunLinked();
        const std::vector<CStripDesc>& s = row->strips;
        ASSERT_GE(s.size(), 3u);
        for (size_t k = 0; k < s.size(); ++k) {
            ASSERT_GE(s[k].normal, 0) << seed << " " << k;
            EXPECT_LE(s[k].dark, s[k].normal) << seed << " " << k;
            EXPECT_LE(s[k].normal, s[k].light) << seed << " " << k;
            EXPECT_LE(s[k].light, 63) << seed << " " << k;
        }
        for (size_t k = 1; k + 1 < s.size(); ++k, ++inner)
            for (auto level : {&CStripDesc::dark, &CStripDesc::normal, &CStripDesc::light}) {
                EXPECT_GE(s[k].*level, std::min(s[k - 1].*level, s[k + 1].*level)) << seed << " " << k;
                EXPECT_LE(s[k].*level, std::max(s[k - 1].*level, s[k + 1].*level)) << seed << " " << k;
            }
        const int W = 80, third = W / 3, e = (width % W) / 2;
        for (size_t k = 1; k + 1 < s.size(); ++k)
            for (int x = e + int(k) * W + third; x < e + int(k) * W + W - third; ++x) {
                ASSERT_EQ(row->normal->Data()[x], 4 * s[k].normal) << seed << " " << k << " " << x;
                ASSERT_EQ(row->light->Data()[x], 4 * s[k].light) << seed << " " << k << " " << x;
                ASSERT_EQ(row->dark->Data()[x], 4 * s[k].dark) << seed << " " << k << " " << x;
            }
        EXPECT_LE(row->strong + row->weak, width);
    }
    EXPECT_GT(inner, 10);
}

TEST(StripLevels, ImageWithoutColumnsIsRefused) {
    CGrayImage image = Flat(1, 4, 100);
    auto row = MakeRow(image);
    CGrayImage none = CGrayImage::Create(0, 4, kResolution);
    EXPECT_THROW(CRowThresholdCalculator(none, true, *row), Mrw::CInternalError);
}

}  // namespace
