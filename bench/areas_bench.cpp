// Connected areas of a 300 dpi page: our builder over its run lines, into a tree of area
// records from the block pool, against OpenCV's connectedComponentsWithStats (8-connected) on
// a byte matrix of the same pixels.
#include <benchmark/benchmark.h>

#include "bench/BenchPage.h"
#include "bench/OpenCVPage.h"
#include "data/render/ModuleBridge.h"
#include "lumen/VidOvide/images/ConnectedArea.h"
#include "lumen/engine/EnginePools.h"

namespace {

struct SPage {
    CRLEImage page;
    cv::Mat mat;
};

const SPage& Page() {
    static SPage s = [] {
        LumenRender::SRenderResult out = RenderBenchPage();
        SPage p;
        p.page = LumenRender::ToRLEImage(out.bits);
        p.mat = MatOf(out.bits);
        return p;
    }();
    return s;
}

void BM_Areas_Lumen(benchmark::State& state) {
    const SPage& p = Page();
    // The module's pool, as the start-up table builds it.
    if (!connectedAreaPool.IsBuilt()) BuildEnginePools();
    int n = 0;
    for (auto _ : state) {
        CConnectedAreaTree tree;
        CConnectedAreaBuilder builder(tree, p.page.GetHeight(), p.page.GetRunData());
        builder.ExtractRows(p.page.GetHeight());
        n = builder.GetAreaCount();
        benchmark::DoNotOptimize(n);
    }
    state.counters["areas"] = n;
}
BENCHMARK(BM_Areas_Lumen);

void BM_Areas_OpenCV(benchmark::State& state) { TimeOpenCVComponents(state, Page().mat, "areas"); }
BENCHMARK(BM_Areas_OpenCV);

}  // namespace
