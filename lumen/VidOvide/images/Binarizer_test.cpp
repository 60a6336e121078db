// Tests of the page binarizer: its fixed rules, bad input, and text bands held against
// Leptonica's Otsu and Sauvola binarizations.
#include "lumen/VidOvide/images/Binarizer.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lumen/VidOvide/images/BandFixture_test.h"
#include "lumen/VidOvide/images/BinarizeRow.h"
#include "lumen/VidOvide/images/StripLevels.h"
#include "platform/Marrow/Setup.h"

namespace {

CBinarizationParams WholeBand(int width, int height) {
    CBinarizationParams p;
    p[0] = height * 4 / 5;
    p[1] = height / 5;
    p[2] = height;
    p[11] = 0;
    p[12] = width;
    return p;
}

TEST(Binarizer, StripGeometry) {
    EXPECT_EQ(CBinarizer::StripWidth(300), 80);
    EXPECT_EQ(CBinarizer::StripWidth(200), 56);
    EXPECT_EQ(CBinarizer::StripWidth(400), 104);
    EXPECT_THROW(CBinarizer::StripWidth(0), Mrw::CErrorException);
    const int W = 80;
    EXPECT_EQ(CBinarizer::StripWidths(10, 10 + 2 * W + 3, W), (std::vector<int>{W + 1, W + 1}));
    EXPECT_EQ(CBinarizer::StripWidths(0, 50, W), (std::vector<int>{50}));
    EXPECT_EQ(CBinarizer::StripWidths(0, W, W), (std::vector<int>{W}));
    EXPECT_EQ(CBinarizer::StripWidths(0, W + 79, W), (std::vector<int>{W + 79}));
}

TEST(Binarizer, MergeOfLinkedStrips) {
    struct Case {
        uint8_t light, dark, normal;
        bool shift;
        uint8_t wantLight, wantDark, wantNormal;
    } cases[] = {
        {60, 200, 128, false, 128, 128, 128},
        {60, 200, 128, true, 128, 128, 128},
        {150, 100, 120, false, 142, 110, 120},
        {150, 100, 120, true, 142, 120, 142},
        {0, 255, 0, false, 0, 0, 0},          // no wrap below 0 or above 255
        {255, 250, 255, false, 255, 255, 255},
    };
    for (const Case& c : cases) {
        uint8_t l = c.light, d = c.dark, n = c.normal;
        CBinarizer::MergeColumn(l, d, n, c.shift);
        EXPECT_EQ(l, c.wantLight);
        EXPECT_EQ(d, c.wantDark);
        EXPECT_EQ(n, c.wantNormal);
    }
}

TEST(Binarizer, BlankImageGivesNoInkAndNoSecondPass) {
    for (bool independent : {false, true}) {
        CGrayImage img = CGrayImage::Create(400, 60, 300);
        for (uint32_t i = 0; i < img->DataSize(); ++i) img->Data()[i] = uint8_t(i % 7 == 0);
        CBinarizer b(independent, img, WholeBand(400, 60));
        b.Run();
        EXPECT_FALSE(b.RanSecondPass());
        for (const CThresholds& t : {b.GetNormalThresholds(), b.GetLightThresholds(), b.GetDarkThresholds()})
            for (int x = 0; x < 400; ++x) ASSERT_EQ(t->Data()[x], 255);
    }
}

TEST(Binarizer, BadInput) {
    CGrayImage empty = CGrayImage::Create(0, 10, 300);
    EXPECT_THROW(CBinarizer(false, empty, WholeBand(0, 10)), Mrw::CInternalError);
    CGrayImage flat = CGrayImage::Create(10, 0, 300);
    EXPECT_THROW(CBinarizer(false, flat, WholeBand(10, 0)), Mrw::CErrorException);
    CGrayImage noRes = CGrayImage::Create(10, 10, 0);
    EXPECT_THROW(CBinarizer(false, noRes, WholeBand(10, 10)), Mrw::CErrorException);
    CGrayImage null;
    EXPECT_THROW(CBinarizer(false, null, WholeBand(10, 10)), Mrw::CInternalError);
}

TEST(Binarizer, MasksColumnsOutsideTheRegion) {
    CTextBand band = RenderTextBand("Hamburgefonstiv", 900, 150, 300, 48, 220, 20, 20, 4, 1);
    band.params[11] = 100;
    band.params[12] = 700;
    CGrayImage shared = band.image;
    CBinarizer b(false, band.image, band.params);
    EXPECT_NE(shared.Get(), band.image.Get());  // the caller's other holders keep their view
    EXPECT_EQ(band.image->Row(70)[50], 1);
    EXPECT_EQ(band.image->Row(70)[800], 1);
    b.Run();
    for (int x : {0, 99, 700, 899}) EXPECT_EQ(b.GetNormalThresholds()->Data()[x], 255);
}

// Random bands: blobs of ink of random gray on a noisy paper.
CGrayImage RandomBand(std::mt19937& rng, int w, int h) {
    CGrayImage img = CGrayImage::Create(w, h, 300);
    std::uniform_int_distribution<int> paper(0, 60), ink(80, 255), noise(-8, 8);
    const int p = paper(rng);
    for (int i = 0; i < w * h; ++i) img->Data()[i] = uint8_t(std::clamp(p + noise(rng), 0, 255));
    const int blobs = int(rng() % 40);
    for (int k = 0; k < blobs; ++k) {
        const int x0 = int(rng() % unsigned(w)), y0 = int(rng() % unsigned(h));
        const int bw = 2 + int(rng() % 30), bh = 2 + int(rng() % 30), v = ink(rng);
        for (int y = y0; y < std::min(h, y0 + bh); ++y)
            for (int x = x0; x < std::min(w, x0 + bw); ++x) img->Row(y)[x] = uint8_t(v);
    }
    for (int i = 0; i < w * h; ++i)
        if (img->Data()[i] == 1) img->Data()[i] = 0;
    return img;
}

TEST(Binarizer, LightNormalDarkOrderOnRandomBands) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        const int w = 100 + int(rng() % 700), h = round % 2 ? 150 : 40 + int(rng() % 60);
        CGrayImage img = RandomBand(rng, w, h);
        CBinarizer b(false, img, WholeBand(w, h));
        b.Run();
        const uint8_t* L = b.GetLightThresholds()->Data();
        const uint8_t* N = b.GetNormalThresholds()->Data();
        const uint8_t* D = b.GetDarkThresholds()->Data();
        for (size_t i = 0; i < b.SegmentStarts().size(); ++i)
            for (int x = b.SegmentStarts()[i]; x < std::min(b.SegmentEnds()[i], w); ++x) {
                ASSERT_GE(L[x], N[x]) << round << " " << x;
                ASSERT_GE(N[x], D[x]) << round << " " << x;
            }
        CGrayImage again = RandomBand(rng, w, h);
        CBinarizer independent(true, again, WholeBand(w, h));
        independent.Run();
    }
}

// The "Lumen\\Binarizer" values reach the binarizer from the configuration store: an INI file
// of this test's own, read through the store as the module reads it.
class BinarizerSettings : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumen-binarizer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        Mrw::SetConfigurationFile(Mrw::CUnicodeString());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Points the store at a new file (which empties every cached value) holding text.
    void UseStore(const std::string& text) {
        const std::filesystem::path file = m_dir / ("lumen" + std::to_string(++m_files) + ".ini");
        std::ofstream(file, std::ios::binary) << text;
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8(file.string()));
    }
    // Normal, light and dark thresholds in the middle of the first segment of a text band.
    static std::array<int, 3> MiddleThresholds() {
        CTextBand band = RenderTextBand("Predefined", 600, 150, 300, 48, 220, 10, 40, 4, 2);
        CBinarizer b(true, band.image, band.params);  // independent strips: values copied unchanged
        b.Run();
        if (b.SegmentStarts().empty()) return {-1, -1, -1};
        const int x = (b.SegmentStarts()[0] + b.SegmentEnds()[0]) / 2;
        return {b.GetNormalThresholds()->Data()[x], b.GetLightThresholds()->Data()[x],
                b.GetDarkThresholds()->Data()[x]};
    }

    std::filesystem::path m_dir;
    int m_files = 0;
};

TEST_F(BinarizerSettings, PredefinedThresholdsComeFromTheStore) {
    struct Case {
        const char* store;
        std::array<int, 3> expected;  // normal, light, dark
    } const cases[] = {
        {"[Lumen\\Binarizer]\nUsePredefinedThreshold = true\nPredefinedThreshold = 200\n", {200, 64, 192}},
        {"[Lumen\\Binarizer]\nUsePredefinedThreshold=yes\n", {128, 64, 192}},
        // Out of range values are clamped to gray levels.
        {"[Lumen\\Binarizer]\nUsePredefinedThreshold=true\nPredefinedThreshold=-7\n"
         "PredefinedThresholdLight=999\nPredefinedThresholdDark=3\n",
         {0, 255, 3}},
    };
    for (const Case& c : cases) {
        UseStore(c.store);
        EXPECT_EQ(MiddleThresholds(), c.expected) << c.store;
    }
}

TEST_F(BinarizerSettings, WithoutTheSwitchTheThresholdsAreMeasured) {
    UseStore("[Lumen\\Binarizer]\nPredefinedThreshold=200\nPredefinedThresholdLight=201\n"
             "PredefinedThresholdDark=202\n");
    const std::array<int, 3> measured = MiddleThresholds();
    EXPECT_NE(measured[0], 200);
    EXPECT_NE(measured[1], 201);
    EXPECT_NE(measured[2], 202);
}

// Leptonica's binarizations of a band: it wants 0 for black, so ink is inverted for it.
struct CLeptonica {
    std::vector<uint8_t> otsu, sauvola;
};
CLeptonica LeptonicaInk(const CGrayImage& img) {
    const int w = img->width, h = img->height;
    PIX* pix = pixCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixSetPixel(pix, x, y, 255 - img->Row(y)[x]);
    CLeptonica r;
    PIX* otsu = nullptr;
    PIX* sauvola = nullptr;
    // Plain Otsu on tiles of 300 x 300 (score fraction 0: the threshold of the largest
    // between-class variance, not a thinner one near it).
    pixOtsuAdaptiveThreshold(pix, 300, 300, 0, 0, 0.0f, nullptr, &otsu);
    pixSauvolaBinarize(pix, 15, 0.35f, 1, nullptr, nullptr, nullptr, &sauvola);
    for (auto [src, dst] : {std::pair{otsu, &r.otsu}, std::pair{sauvola, &r.sauvola}}) {
        dst->resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                l_uint32 v = 0;
                pixGetPixel(src, x, y, &v);
                (*dst)[size_t(y) * w + x] = uint8_t(v);
            }
    }
    pixDestroy(&otsu);
    pixDestroy(&sauvola);
    pixDestroy(&pix);
    return r;
}

TEST(Binarizer, TextBandsAgreeWithLeptonica) {
    struct Case {
        const char* text;
        int pixelSize, ink, paper0, paper1;
        double noise;
    } cases[] = {
        {"The quick brown fox jumps over the lazy dog 0123456789", 42, 255, 0, 0, 0},
        {"Sphinx of black quartz, judge my vow!", 50, 255, 10, 80, 8},
        {"Pack my box with five dozen liquor jugs", 36, 250, 40, 5, 12},
    };
    for (const Case& c : cases) {
        CTextBand band = RenderTextBand(c.text, 1400, 160, 300, c.pixelSize, c.ink, c.paper0,
                                        c.paper1, c.noise, 3);
        const CGrayImage original = band.image;
        CBinarizer b(false, band.image, band.params);
        b.Run();
        const CRLEImage ours = BinarizeGrayImage(original, b.GetNormalThresholds(), 0);
        const CLeptonica lept = LeptonicaInk(original);
        const int w = original->width, h = original->height;
        std::vector<uint8_t> mine(size_t(w) * h, 0);
        const uint32_t* line = ours.GetRunData();
        for (int y = 0; y < h; ++y, ++line)
            for (; *line != RLE_LINE_END; ++line)
                std::fill(mine.begin() + y * w + RLEStart(*line), mine.begin() + y * w + RLEEnd(*line), 1);
        // Content: glyph pixels grown by 3 in every direction.
        std::vector<uint8_t> content(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (band.coverage[size_t(y) * w + x] >= 64)
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx) {
                            const int yy = y + dy, xx = x + dx;
                            if (yy >= 0 && yy < h && xx >= 0 && xx < w) content[size_t(yy) * w + xx] = 1;
                        }
        int64_t ink = 0, outside = 0, inkOtsu = 0, inkSauvola = 0, bothOtsu = 0, bothSauvola = 0;
        for (size_t i = 0; i < mine.size(); ++i) {
            ink += mine[i];
            outside += mine[i] && !content[i];
            inkOtsu += lept.otsu[i] && content[i];
            inkSauvola += lept.sauvola[i] && content[i];
            bothOtsu += mine[i] && lept.otsu[i];
            bothSauvola += mine[i] && lept.sauvola[i];
        }
        // Agreement, stated as shares of pixels: at least 85% of our ink is ink to both
        // Leptonica methods, and we find at least 90% of their ink near the glyphs: the
        // threshold lies in the gap between paper and ink, as theirs does, not on the edge of
        // either. Next to no ink appears away from the glyphs (a noise speck of the noisiest
        // band may).
        ASSERT_GT(ink, 0) << c.text;
        EXPECT_GE(100 * bothOtsu, 85 * ink) << c.text << " ours " << ink << " both " << bothOtsu;
        EXPECT_GE(100 * bothSauvola, 85 * ink) << c.text << " ours " << ink << " both " << bothSauvola;
        EXPECT_GE(100 * bothOtsu, 90 * inkOtsu) << c.text << " otsu " << inkOtsu << " both " << bothOtsu;
        EXPECT_GE(100 * bothSauvola, 90 * inkSauvola) << c.text << " sauvola " << inkSauvola << " both " << bothSauvola;
        EXPECT_LE(1000 * outside, ink) << c.text;
    }
}

// The ink pixels of a run-length image, one byte a pixel.
std::vector<uint8_t> InkMask(const CRLEImage& im, int w, int h) {
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    const uint32_t* line = im.GetRunData();
    for (int y = 0; y < h; ++y, ++line)
        for (; *line != RLE_LINE_END; ++line)
            std::fill(mask.begin() + y * w + RLEStart(*line), mask.begin() + y * w + RLEEnd(*line), 1);
    return mask;
}

// Leptonica's plain Otsu threshold of the whole band (one tile, score fraction 0), as ink.
std::vector<uint8_t> LeptonicaOtsuInk(const CGrayImage& img) {
    const int w = img->width, h = img->height;
    PIX* pix = pixCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixSetPixel(pix, x, y, 255 - img->Row(y)[x]);
    PIX* otsu = nullptr;
    pixOtsuAdaptiveThreshold(pix, w, h, 0, 0, 0.0f, nullptr, &otsu);
    std::vector<uint8_t> ink(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            l_uint32 v = 0;
            pixGetPixel(otsu, x, y, &v);
            ink[size_t(y) * w + x] = uint8_t(v);
        }
    pixDestroy(&otsu);
    pixDestroy(&pix);
    return ink;
}

// What scanners and phones hand over: tinted paper, light ink, blur and plain antialiased text.
// The normal image of each holds Otsu's ink: at least 90% of Otsu's ink pixels are ours (80%
// when blurred, where a stroke's width follows the threshold closely), and ours are at most
// 115% as many. The light image keeps at least half of it, and light, normal
// and dark nest pixel for pixel. (A threshold on the edge of the ink or paper cluster, instead
// of in the gap between them, leaves an empty or thinned image here.)
TEST(Binarizer, GrayBandsHoldOtsusInk) {
    struct Case {
        const char* name;
        int ink, paper;  // in ink darkness: 0 paper white, 255 black
        double noise;
        int blurPasses;  // 3 x 3 box passes over the rendered band
        int share;       // the least share of Otsu's ink that is ours, in percent
    } cases[] = {
        {"clean antialiased", 255, 0, 0, 0, 90},
        {"tinted: black printed at 10%", 230, 0, 2, 0, 90},
        {"light ink 160 on white", 95, 0, 2, 0, 90},
        {"ink 130 on paper 224", 125, 31, 2, 0, 90},
        {"blurred about 0x0.8", 255, 0, 1, 1, 80},
        {"blurred about 0x1.2", 255, 0, 1, 2, 80},
    };
    const int w = 900, h = 160;
    for (const Case& c : cases) {
        CTextBand band = RenderTextBand("The quick brown fox jumps over the lazy", w, h, 300, 42,
                                        c.ink, c.paper, c.paper, c.noise, 3);
        for (int pass = 0; pass < c.blurPasses; ++pass) {
            const CGrayImage src = CGrayImage::Clone(*band.image);
            for (int y = 1; y + 1 < h; ++y)
                for (int x = 1; x + 1 < w; ++x) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) sum += src->Row(y + dy)[x + dx];
                    const int v = (sum + 4) / 9;
                    band.image->Row(y)[x] = uint8_t(v == 1 ? 0 : v);
                }
        }
        const CGrayImage original = CGrayImage::Clone(*band.image);
        const std::vector<uint8_t> otsu = LeptonicaOtsuInk(original);
        const CBandImages images = BinarizeBand(false, band.image, band.params);
        const std::vector<uint8_t> normal = InkMask(images.normal, w, h);
        const std::vector<uint8_t> light = InkMask(images.light, w, h);
        const std::vector<uint8_t> dark = InkMask(images.dark, w, h);
        int64_t inkOtsu = 0, inkNormal = 0, inkLight = 0, both = 0, lightOutside = 0, normalOutside = 0;
        for (size_t i = 0; i < otsu.size(); ++i) {
            inkOtsu += otsu[i];
            inkNormal += normal[i];
            inkLight += light[i];
            both += normal[i] && otsu[i];
            lightOutside += light[i] && !normal[i];
            normalOutside += normal[i] && !dark[i];
        }
        ASSERT_GT(inkOtsu, 1000) << c.name;
        EXPECT_GE(100 * both, c.share * inkOtsu) << c.name << ": otsu " << inkOtsu << " both " << both;
        EXPECT_LE(100 * inkNormal, 115 * inkOtsu) << c.name << ": otsu " << inkOtsu << " ours " << inkNormal;
        EXPECT_GE(2 * inkLight, inkOtsu) << c.name << ": otsu " << inkOtsu << " light " << inkLight;
        EXPECT_EQ(lightOutside, 0) << c.name;
        EXPECT_EQ(normalOutside, 0) << c.name;
    }
}

// The three images of a band: every ink pixel of the light image is ink in the normal one,
// every one of the normal image in the dark one, and the dark image, thresholded 10 lower,
// holds more ink than the light one, 10 higher.
TEST(Binarizer, BandImagesNestLightInNormalInDark) {
    CTextBand band = RenderTextBand("Nested light, normal and dark", 1200, 150, 300, 44, 230, 20, 60, 6, 4);
    const CBandImages images = BinarizeBand(false, band.image, band.params);
    for (const CRLEImage* im : {&images.normal, &images.light, &images.dark}) {
        ASSERT_TRUE(im->IsValid());
        ASSERT_EQ(im->GetWidth(), 1200);
        ASSERT_EQ(im->GetHeight(), 150);
    }
    const int lightInk = images.light.GetBlackPixelCount(), normalInk = images.normal.GetBlackPixelCount();
    const int darkInk = images.dark.GetBlackPixelCount();
    ASSERT_GT(lightInk, 0);
    EXPECT_LT(lightInk, darkInk);
    std::vector<uint32_t> both(size_t(1200) + 4);
    const uint32_t* l = images.light.GetRunData();
    const uint32_t* n = images.normal.GetRunData();
    const uint32_t* d = images.dark.GetRunData();
    int64_t lightInNormal = 0, normalInDark = 0;
    for (int y = 0; y < 150; ++y) {
        uint32_t* end = IntersectRLELines(l, n, both.data());
        for (const uint32_t* p = both.data(); p + 1 < end; ++p) lightInNormal += RLEEnd(*p) - RLEStart(*p);
        end = IntersectRLELines(n, d, both.data());
        for (const uint32_t* p = both.data(); p + 1 < end; ++p) normalInDark += RLEEnd(*p) - RLEStart(*p);
        l = SkipRLELines(l, 1), n = SkipRLELines(n, 1), d = SkipRLELines(d, 1);
    }
    EXPECT_EQ(lightInNormal, lightInk);
    EXPECT_EQ(normalInDark, normalInk);
}

}  // namespace

namespace {

TEST(Binarizer, NeighbourhoodFilterIsTheMedianOfNine) {
    std::mt19937 rng(5);
    CGrayImage img = CGrayImage::Create(23, 9, 300);
    for (uint32_t i = 0; i < img->DataSize(); ++i) img->Data()[i] = uint8_t(rng());
    const CGrayImage before = CGrayImage::Clone(*img);
    FirstNeighbourhoodFilter(*img);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 23; ++x) {
            if (y == 0 || y == 8 || x == 0 || x == 22) {
                EXPECT_EQ(img->Row(y)[x], before->Row(y)[x]);
                continue;
            }
            std::vector<uint8_t> v;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v.push_back(before->Row(y + dy)[x + dx]);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(img->Row(y)[x], v[4]);
        }
}

}  // namespace
