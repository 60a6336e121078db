// Whole pages in one process, beside tesseract's API on the same pages: each page is read from
// its file, laid out and recognized (Lumen: the host's reading, levelling and layout, then the
// session; tesseract: Leptonica's reading, SetImage and GetUTF8Text of one TessBaseAPI
// initialised once). One thread: tesseract's OpenMP is limited to one thread before it loads.
//
// LUMEN_BENCH_PAGES names a file that lists the page images, one path a line (tools/speed.py
// --list-pages CORPUS writes its own); without it the pages are the image benchmarks' rendered
// page (520 words of 10 pt text on A4), written to a temporary file. Times are per page.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPageFile.h"
#include "host/Deskew.h"
#include "host/PageRecognition.h"
#include "platform/Marrow/Exception.h"

namespace {

// The page files: those LUMEN_BENCH_PAGES lists, or the rendered page as a TIFF of its own.
const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> list;
        if (const char* file = std::getenv("LUMEN_BENCH_PAGES")) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) list.push_back(line);
            return list;
        }
        if (!BenchPageFile().empty()) list.push_back(BenchPageFile());
        return list;
    }();
    return pages;
}

void BM_Page_Lumen(benchmark::State& state) {
    const std::vector<std::string>& pages = Pages();
    if (pages.empty()) {
        state.SkipWithError("no pages");
        return;
    }
    const SRecognitionSettings settings;
    size_t words = 0;
    for (auto _ : state) {
        words = 0;
        for (const std::string& path : pages) {
            SRecognitionResult result;
            try {
                SLevelPage level = LevelPage(CPageImage::LoadPage(path, 0, 0));
                result = RecognizePageImage(level.page, level.layout, settings, nullptr);
            } catch (const std::exception& e) {
                // No pattern files beside the module (tools/demo.sh trains them): said, not timed.
                state.SkipWithError((path + ": " + e.what()).c_str());
                return;
            }
            for (const STextBlock& b : result.text.blocks)
                for (const STextLine& l : b.lines) words += l.words.size();
        }
        benchmark::DoNotOptimize(words);
    }
    state.counters["pages"] = double(pages.size());
    state.counters["words"] = double(words);
    state.counters["s/page"] =
        benchmark::Counter(double(pages.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Page_Lumen)->Unit(benchmark::kSecond)->UseRealTime()->MinTime(1.0);

void BM_Page_Tesseract(benchmark::State& state) {
    const std::vector<std::string>& pages = Pages();
    tesseract::TessBaseAPI api;
    if (pages.empty() || api.Init(nullptr, "eng") != 0) {
        state.SkipWithError(pages.empty() ? "no pages" : "tesseract's English data did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& path : pages) {
            Pix* pix = pixRead(path.c_str());
            if (pix == nullptr) {
                state.SkipWithError((path + ": not read").c_str());
                return;
            }
            api.SetImage(pix);
            // The corpus TIFFs carry no resolution: read as 300 dpi, as Lumen reads them.
            if (pixGetXRes(pix) <= 0) api.SetSourceResolution(300);
            std::unique_ptr<char[]> text(api.GetUTF8Text());
            if (text) bytes += std::char_traits<char>::length(text.get());
            api.Clear();
            pixDestroy(&pix);
        }
        benchmark::DoNotOptimize(bytes);
    }
    api.End();
    state.counters["pages"] = double(pages.size());
    state.counters["s/page"] =
        benchmark::Counter(double(pages.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Page_Tesseract)->Unit(benchmark::kSecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // OpenMP reads its limit when tesseract's library loads, before main: set it and start again.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
