// Counting the 8-connected objects of a 300 dpi page: our scan over the run lines against
// Leptonica's pixCountConnComp on a packed 1 bpp image and OpenCV's
// connectedComponentsWithStats on a byte matrix of the same pixels.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <vector>

#include "bench/BenchPage.h"
#include "bench/OpenCVPage.h"
#include "data/render/ModuleBridge.h"
#include "lumen/page/ConnArea.h"

namespace {

struct SPage {
    CRLEImage page;
    cv::Mat mat;
    PIX* pix = nullptr;
};

const SPage& Page() {
    static SPage s = [] {
        LumenRender::SRenderResult out = RenderBenchPage();
        SPage p;
        p.page = LumenRender::ToRLEImage(out.bits);
        p.mat = MatOf(out.bits);
        p.pix = pixCreate(out.bits.width, out.bits.height, 1);
        for (int y = 0; y < out.bits.height; ++y)
            for (int x = 0; x < out.bits.width; ++x)
                if (out.bits.At(x, y)) pixSetPixel(p.pix, x, y, 1);
        return p;
    }();
    return s;
}

void BM_Connected8_Lumen(benchmark::State& state) {
    const SPage& p = Page();
    const Mrw::CRect all(0, 0, p.page.GetWidth(), p.page.GetHeight());
    int n = 0;
    for (auto _ : state) {
        CConnAreaPoolScope pool;
        CConnectedObjectsDestructor discard;
        n = FindConnectedObjects8(72, p.page, all, discard);
        benchmark::DoNotOptimize(n);
    }
    state.counters["objects"] = n;
}
BENCHMARK(BM_Connected8_Lumen);

void BM_Connected8_Leptonica(benchmark::State& state) {
    const SPage& p = Page();
    l_int32 n = 0;
    for (auto _ : state) {
        pixCountConnComp(p.pix, 8, &n);
        benchmark::DoNotOptimize(n);
    }
    state.counters["objects"] = n;
}
BENCHMARK(BM_Connected8_Leptonica);

void BM_Connected8_OpenCV(benchmark::State& state) { TimeOpenCVComponents(state, Page().mat, "objects"); }
BENCHMARK(BM_Connected8_OpenCV);

}  // namespace
