// Contours of a 300 dpi page and of its character images: our one-pass contourizer on the run
// lines against OpenCV's border following (findContours, full tree, every point) on a matrix
// of the same pixels. Both build the whole tree of outer contours and holes.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench/BenchPage.h"
#include "bench/OpenCVPage.h"
#include "data/render/ModuleBridge.h"
#include "lumen/VidOvide/contours/ContourImage.h"

namespace {

struct SPage {
    CRLEImage page;
    std::vector<CRLEImage> characters;
    cv::Mat pageMat;
    std::vector<cv::Mat> characterMats;
};

const SPage& Page() {
    static SPage s = [] {
        LumenRender::SRenderResult out = RenderBenchPage();

        SPage p;
        p.page = LumenRender::ToRLEImage(out.bits);
        p.pageMat = MatOf(out.bits);
        for (const auto& block : out.truth.blocks)
            for (const auto& line : block.lines)
                for (const auto& cluster : line.clusters) {
                    if (cluster.ink.IsRectEmpty()) continue;
                    p.characters.push_back(p.page.CropToRect(cluster.ink));
                    const Mrw::CRect& b = cluster.ink;
                    p.characterMats.push_back(p.pageMat(cv::Rect(b.left, b.top, b.Width(), b.Height())).clone());
                }
        return p;
    }();
    return s;
}

void BM_Contours_Lumen(benchmark::State& state) {
    const SPage& p = Page();
    for (auto _ : state) {
        Mrw::CPtr<CContourImage> page(new CContourImage(p.page, false));
        int64_t contours = page->GetTotalArea();
        for (const CRLEImage& c : p.characters) {
            Mrw::CPtr<CContourImage> img(new CContourImage(c, false));
            contours += img->GetTotalArea();
        }
        benchmark::DoNotOptimize(contours);
    }
    state.counters["characters"] = double(p.characters.size());
}
BENCHMARK(BM_Contours_Lumen)->Unit(benchmark::kMillisecond);

void BM_Contours_OpenCV(benchmark::State& state) {
    const SPage& p = Page();
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    for (auto _ : state) {
        // findContours leaves its input alone (it pads a copy of its own).
        cv::findContours(p.pageMat, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
        int64_t count = int64_t(contours.size());
        for (const cv::Mat& m : p.characterMats) {
            cv::findContours(m, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
            count += int64_t(contours.size());
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_Contours_OpenCV)->Unit(benchmark::kMillisecond);

}  // namespace
