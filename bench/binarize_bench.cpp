// Times the page binarizer on an 8-bit 300 dpi page against Leptonica's Otsu and Sauvola.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <random>

#include "lumen/VidOvide/images/Binarizer.h"
#include "lumen/VidOvide/images/BinarizeRow.h"

namespace {

// A 300 dpi letter-width page band set: 2550 x 3300, text-like strokes on a noisy gradient.
CGrayImage Page() {
    static CGrayImage page = [] {
        const int w = 2550, h = 3300;
        CGrayImage img = CGrayImage::Create(w, h, 300);
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0, 6);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int v = 10 + 30 * x / w + int(noise(rng));
                const int line = y % 60, col = x % 23;
                if (line >= 15 && line < 45 && x > 150 && x < w - 150 && (col < 4 || (line % 30) < 3))
                    v = 240;
                v = std::clamp(v, 0, 255);
                img->Row(y)[x] = uint8_t(v == 1 ? 0 : v);
            }
        return img;
    }();
    return page;
}

// The page as the line image hands it over: bands of 150 rows with 30 rows of overlap.
void BM_LumenBinarizer(benchmark::State& state) {
    const CGrayImage page = Page();  // made before the timing starts
    for (auto _ : state) {
        int64_t ink = 0;
        for (int top = 0; top + 150 <= page->height; top += 90) {
            CGrayImage band = CGrayImage::CreateForRect(page, {0, top, page->width, top + 150});
            CBinarizationParams p;
            p[1] = top + 30, p[0] = top + 120, p[2] = top + 150, p[11] = 0, p[12] = page->width;
            CBinarizer b(false, band, p);
            b.Run();
            ink += BinarizeGrayImage(band, b.GetNormalThresholds(), 0).GetBlackPixelCount();
        }
        benchmark::DoNotOptimize(ink);
    }
}

PIX* LeptPage() {
    static PIX* pix = [] {
        const CGrayImage page = Page();
        PIX* p = pixCreate(page->width, page->height, 8);
        for (int y = 0; y < page->height; ++y)
            for (int x = 0; x < page->width; ++x) pixSetPixel(p, x, y, 255 - page->Row(y)[x]);
        return p;
    }();
    return pix;
}

void BM_LeptonicaOtsu(benchmark::State& state) {
    PIX* pix = LeptPage();
    for (auto _ : state) {
        PIX* out = nullptr;
        pixOtsuAdaptiveThreshold(pix, 300, 300, 0, 0, 0.1f, nullptr, &out);
        pixDestroy(&out);
    }
}

void BM_LeptonicaSauvola(benchmark::State& state) {
    PIX* pix = LeptPage();
    for (auto _ : state) {
        PIX* out = nullptr;
        pixSauvolaBinarize(pix, 15, 0.35f, 1, nullptr, nullptr, nullptr, &out);
        pixDestroy(&out);
    }
}

// The page is made once, outside every timed loop.
const bool kPageMade = (Page(), LeptPage(), true);

BENCHMARK(BM_LumenBinarizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaOtsu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaSauvola)->Unit(benchmark::kMillisecond);

}  // namespace
