// Characters a second through the recognizer on rendered lines, with and without the
// structural files (the programs StructCo.spt and their weights Structur.str) in the patterns
// folder, in one run: the benchmark's page (520 words of 10 pt text at 300 dpi, bench/BenchPage.h)
// is levelled, laid out and recognized with the host's defaults. The folder is
// LUMEN_BENCH_PATTERNS or the build's StandardPatterns (cmake --build build --target patterns
// trains it); "without" reads the same folder's other files through links in a folder of its own.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchPageFile.h"
#include "host/Deskew.h"
#include "host/PageRecognition.h"
#include "lumen/public/PatternsManager.h"

namespace {

namespace fs = std::filesystem;

std::string PatternsFolder() {
    const char* folder = std::getenv("LUMEN_BENCH_PATTERNS");
    return folder ? folder : LUMEN_BUILD_PATTERNS;
}

// The rendered page as a TIFF of its own, removed at exit.
const std::string& PagePath() { return BenchPageFile(); }

// The pattern folder's files but the structural ones, linked into a folder removed at exit.
const std::string& FolderWithoutStructural() {
    static const std::string folder = [] {
        static char name[] = "/tmp/structural_bench-XXXXXX";
        if (mkdtemp(name) == nullptr) return std::string();
        std::error_code error;
        for (const auto& e : fs::directory_iterator(PatternsFolder(), error)) {
            const std::string file = e.path().filename().string();
            if (file != "StructCo.spt" && file != "Structur.str")
                fs::create_symlink(fs::absolute(e.path()), fs::path(name) / file, error);
        }
        std::atexit([] { fs::remove_all(name); });
        return std::string(name);
    }();
    return folder;
}

void RecognizeWith(benchmark::State& state, const std::string& folder) {
    const std::string& page = PagePath();
    if (page.empty() || !fs::exists(fs::path(PatternsFolder()) / "StructCo.spt")) {
        state.SkipWithError("no rendered page or no structural files in the patterns folder");
        return;
    }
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.Empty();
    manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(folder));
    const SRecognitionSettings settings;
    size_t characters = 0;
    for (auto _ : state) {
        characters = 0;
        try {
            SLevelPage level = LevelPage(CPageImage::LoadPage(page, 0, 0));
            const SRecognitionResult result = RecognizePageImage(level.page, level.layout, settings, nullptr);
            for (const STextBlock& b : result.text.blocks)
                for (const STextLine& l : b.lines)
                    for (const STextWord& w : l.words) characters += w.text.size();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        benchmark::DoNotOptimize(characters);
    }
    manager.Empty();
    state.counters["characters"] = double(characters);
    state.counters["characters/s"] =
        benchmark::Counter(double(characters), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Structural_WithFiles(benchmark::State& state) { RecognizeWith(state, PatternsFolder()); }
void BM_Structural_WithoutFiles(benchmark::State& state) { RecognizeWith(state, FolderWithoutStructural()); }
BENCHMARK(BM_Structural_WithFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Structural_WithoutFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
