// The host's page layout timed beside Leptonica's page segmentation (halftone, text line and
// text block masks) on the same 1-bit 300 dpi text page, in the same run.
//
// The page is the sample page of testdata/pages (two columns of text at 300 dpi, 1275 x 700
// pixels), tiled to a letter page of 2550 x 3300 pixels. Both sides read the same Pix, made
// before the timing starts; the layout labels its components itself, so its time includes them.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/Layout.h"

namespace {

constexpr int kPageWidth = 2550, kPageHeight = 3300, kResolution = 300;

struct Page {
    Pix* pix = nullptr;
    size_t drawnLines = 0;  // the lines the renderer drew, counted on the tiled page
};

const Page& GetPage() {
    static const Page page = [] {
        const std::string dir =
            std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../testdata/pages/";
        Pix* tile = pixRead((dir + "page.tif").c_str());
        if (!tile || pixGetDepth(tile) != 1) throw std::runtime_error("cannot read a 1-bit page from " + dir);
        const int w = pixGetWidth(tile), h = pixGetHeight(tile);
        Page p;
        p.pix = pixCreate(kPageWidth, kPageHeight, 1);
        for (int y = 0; y < kPageHeight; y += h)
            for (int x = 0; x < kPageWidth; x += w) pixRasterop(p.pix, x, y, w, h, PIX_SRC, tile, 0, 0);
        pixSetResolution(p.pix, kResolution, kResolution);
        pixDestroy(&tile);

        // Every drawn line of the tile whose ink starts inside the page, once a copy.
        std::ifstream in(dir + "page-lines.txt");
        if (!in) throw std::runtime_error("cannot open " + dir + "page-lines.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            int block = 0, index = 0, left = 0, top = 0;
            if (!(fields >> block >> index >> left >> top)) throw std::runtime_error("bad line in page-lines.txt");
            for (int y = 0; y < kPageHeight; y += h)
                for (int x = 0; x < kPageWidth; x += w)
                    if (x + left < kPageWidth && y + top < kPageHeight) ++p.drawnLines;
        }
        return p;
    }();
    return page;
}

size_t LineCount(const SPageLayout& layout) {
    size_t n = 0;
    for (const SLayoutBlock& b : layout.blocks) n += b.lines.size();
    return n;
}

void BM_Layout_Lumen(benchmark::State& state) {
    const Page& page = GetPage();
    size_t lines = 0, blocks = 0;
    try {
        const SPageLayout first = FindLayout(page.pix, kResolution);
        lines = LineCount(first), blocks = first.blocks.size();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Lines joined across the columns would give half the drawn count; pieces of lines, more.
    if (lines == 0 || 2 * lines < page.drawnLines || lines > 2 * page.drawnLines) {
        state.SkipWithError(("the layout finds " + std::to_string(lines) + " lines where " +
                             std::to_string(page.drawnLines) + " were drawn")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        SPageLayout layout = FindLayout(page.pix, kResolution);
        benchmark::DoNotOptimize(layout.blocks.data());
    }
    state.counters["lines"] = double(lines);
    state.counters["drawn"] = double(page.drawnLines);
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_Layout_Lumen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Layout_Leptonica(benchmark::State& state) {
    Pix* page = GetPage().pix;
    for (auto _ : state) {
        Pix *htmask = nullptr, *textlinemask = nullptr, *textblockmask = nullptr;
        const l_int32 failed = pixGetRegionsBinary(page, &htmask, &textlinemask, &textblockmask, nullptr);
        benchmark::DoNotOptimize(failed);
        pixDestroy(&htmask);
        pixDestroy(&textlinemask);
        pixDestroy(&textblockmask);
        if (failed) {
            state.SkipWithError("pixGetRegionsBinary failed");
            break;
        }
    }
}
BENCHMARK(BM_Layout_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
