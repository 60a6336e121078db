// A rendered 300 dpi page through the whole road: the host's layout, the session, the page
// driver, the line objects, the text recognizers with the classifiers the module has, and the
// page text read back by the host. The page is the image benchmarks' page (520 words of 10 pt
// text on A4), rendered and laid out before the timing starts.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include "bench/BenchPage.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "platform/Marrow/Exception.h"

namespace {

struct SPage {
    CPageImage image;
    SPageLayout layout;
};

const SPage& GetPage() {
    static const SPage page = [] {
        const LumenRender::SRenderResult out = RenderBenchPage();
        Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
        for (int y = 0; y < out.bits.height; ++y)
            for (int x = 0; x < out.bits.width; ++x)
                if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
        pixSetResolution(pix, 300, 300);
        CPageImage image = CPageImage::FromPix(CPixPtr(pix), CPixPtr(), 300);
        SPageLayout layout = FindLayout(image.Bits(), 300);
        return SPage{std::move(image), std::move(layout)};
    }();
    return page;
}

void BM_PageThroughTheRoad(benchmark::State& state) {
    const SPage& page = GetPage();
    const SRecognitionSettings settings;
    size_t words = 0;
    for (auto _ : state) {
        SRecognitionResult result;
        try {
            result = RecognizePageImage(page.image, page.layout, settings, nullptr);
        } catch (const Mrw::CException& e) {
            // No pattern files beside the module (tools/demo.sh trains them): said, not timed.
            state.SkipWithError(e.what());
            break;
        }
        if (!result.completed) state.SkipWithError("the page did not complete");
        words = 0;
        for (const STextBlock& b : result.text.blocks)
            for (const STextLine& l : b.lines) words += l.words.size();
        benchmark::DoNotOptimize(words);
    }
    state.counters["words"] = double(words);
}
BENCHMARK(BM_PageThroughTheRoad)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
