// Hot run-image conversions and operations on a 300 dpi page, timed beside Leptonica.
//
// The page is text rendered by the netpbm tool pbmtext, enlarged three times to the stroke
// size of 10-point type at 300 dpi and tiled over a letter page (2550 x 3300 pixels). The
// enlargement repeats every line three times, so two line pairs in three are equal; the halving
// is timed also on the page with every odd line moved one pixel right, where no pair repeats a
// line, as on a scan.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/BitRow.h"
#include "lumen/VidOvide/images/RLEImage.h"

namespace {

constexpr int kPageWidth = 2550, kPageHeight = 3300;

struct Page {
    std::vector<uint8_t> bits;  // PBM rows: most significant bit first, black 1, byte rows
    int rowBytes = (kPageWidth + 7) / 8;
    CRLEImage image;
    PIX* pix = nullptr;
};

std::vector<uint8_t> RunTool(const std::string& command, int& w, int& h) {
    FILE* f = popen(command.c_str(), "r");
    if (!f) throw std::runtime_error("cannot run " + command);
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    if (pclose(f) != 0 || data.size() < 3 || data[0] != 'P' || data[1] != '4')
        throw std::runtime_error("no PBM from " + command);
    size_t pos = 2;
    auto number = [&] {
        while (pos < data.size() && isspace(data[pos])) ++pos;
        int v = 0;
        while (pos < data.size() && isdigit(data[pos])) v = v * 10 + (data[pos++] - '0');
        return v;
    };
    w = number();
    h = number();
    ++pos;
    return std::vector<uint8_t>(data.begin() + long(pos), data.end());
}

Page MakePage(bool shiftOddLines) {
    Page p;
    int tw, th;
    const auto text = RunTool(
        "printf 'Run-length bilevel images hold every page, line and fragment of the text.\\n"
        "The quick brown fox jumps over the lazy dog 0123456789 (AEIOU) [aeiou]\\n' | "
        "pbmtext -builtin bdf",
        tw, th);
    const int trow = (tw + 7) / 8;
    auto textPixel = [&](int x, int y) { return (text[size_t(y) * trow + x / 8] >> (7 - x % 8)) & 1; };
    p.bits.assign(size_t(p.rowBytes) * kPageHeight, 0);
    const int margin = 150, scale = 3;
    for (int y = margin; y < kPageHeight - margin; ++y)
        for (int x = margin; x < kPageWidth - margin; ++x) {
            const int dx = shiftOddLines ? y % 2 : 0;
            const int sx = (x - dx - margin) / scale % tw, sy = (y - margin) / scale % th;
            if (textPixel(sx, sy)) p.bits[size_t(y) * p.rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    std::vector<uint32_t> words(size_t(kPageHeight) * ((kPageWidth + 3) / 2));
    uint32_t* end = BitsToRLELines(p.bits.data(), kPageWidth, words.data(), true, 1, kPageHeight);
    p.image = CRLEImage::FromRunWords(kPageWidth, kPageHeight, words.data(), size_t(end - words.data()));
    p.pix = pixCreate(kPageWidth, kPageHeight, 1);
    l_uint32* data = pixGetData(p.pix);
    const int wpl = pixGetWpl(p.pix);
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            if ((p.bits[size_t(y) * p.rowBytes + x / 8] >> (7 - x % 8)) & 1) SET_DATA_BIT(data + y * wpl, x);
    return p;
}

const Page& GetPage() {
    static const Page page = MakePage(false);
    return page;
}

const Page& GetShiftedPage() {
    static const Page page = MakePage(true);
    return page;
}

void Counters(benchmark::State& state, const Page& p = GetPage()) {
    state.counters["runs"] = double(p.image.GetRunDataLength() - kPageHeight);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPageWidth * kPageHeight);
}

void BM_BitsToRuns_Lumen(benchmark::State& state) {
    const Page& p = GetPage();
    std::vector<uint32_t> words(size_t(kPageHeight) * ((kPageWidth + 3) / 2));
    for (auto _ : state) {
        uint32_t* end = BitsToRLELines(p.bits.data(), kPageWidth, words.data(), true, 1, kPageHeight);
        benchmark::DoNotOptimize(end);
    }
    Counters(state);
}

void BM_BitsToRuns_Leptonica(benchmark::State& state) {
    const Page& p = GetPage();
    std::vector<l_int32> xs(kPageWidth), xe(kPageWidth);
    for (auto _ : state) {
        l_int32 total = 0;
        for (int y = 0; y < kPageHeight; ++y) {
            l_int32 n;
            pixFindHorizontalRuns(p.pix, y, xs.data(), xe.data(), &n);
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    Counters(state);
}

void BM_RunsToBits_Lumen(benchmark::State& state) {
    const Page& p = GetPage();
    std::vector<uint8_t> bits(p.bits.size());
    for (auto _ : state) {
        RLELinesToBits(p.image.GetRunData(), bits.data(), kPageWidth, true, 1, kPageHeight);
        benchmark::DoNotOptimize(bits.data());
    }
    Counters(state);
}

// Leptonica keeps no run form; its counterpart paints each run (found once beforehand) into a
// cleared image with rasterop.
void BM_RunsToBits_Leptonica(benchmark::State& state) {
    const Page& p = GetPage();
    std::vector<std::vector<std::pair<l_int32, l_int32>>> runs(kPageHeight);
    std::vector<l_int32> xs(kPageWidth), xe(kPageWidth);
    for (int y = 0; y < kPageHeight; ++y) {
        l_int32 n;
        pixFindHorizontalRuns(p.pix, y, xs.data(), xe.data(), &n);
        for (int i = 0; i < n; ++i) runs[y].emplace_back(xs[i], xe[i]);  // xe inclusive
    }
    PIX* out = pixCreate(kPageWidth, kPageHeight, 1);
    for (auto _ : state) {
        pixClearAll(out);
        for (int y = 0; y < kPageHeight; ++y)
            for (auto [s, e] : runs[y]) pixRasterop(out, s, y, e - s + 1, 1, PIX_SET, nullptr, 0, 0);
        benchmark::DoNotOptimize(pixGetData(out));
    }
    pixDestroy(&out);
    Counters(state);
}

void BM_Transpose_Lumen(benchmark::State& state) {
    const Page& p = GetPage();
    for (auto _ : state) {
        CRLEImage t = p.image.Transpose();
        benchmark::DoNotOptimize(t.GetData());
    }
    Counters(state);
}

// Leptonica has no transpose; a quarter turn is the same amount of work.
void BM_Transpose_Leptonica(benchmark::State& state) {
    const Page& p = GetPage();
    for (auto _ : state) {
        PIX* t = pixRotate90(p.pix, 1);
        benchmark::DoNotOptimize(t);
        pixDestroy(&t);
    }
    Counters(state);
}

void HalveLumen(benchmark::State& state, const Page& p) {
    for (auto _ : state) {
        CRLEImage h = p.image.HalveSize();
        benchmark::DoNotOptimize(h.GetData());
    }
    Counters(state, p);
}

// Rank 2 of each 2 x 2 block: the same rule as the halving.
void HalveLeptonica(benchmark::State& state, const Page& p) {
    for (auto _ : state) {
        PIX* h = pixReduceRankBinary2(p.pix, 2, nullptr);
        benchmark::DoNotOptimize(h);
        pixDestroy(&h);
    }
    Counters(state, p);
}

void BM_Halve_Lumen(benchmark::State& state) {
    HalveLumen(state, GetPage());
}
void BM_Halve_Leptonica(benchmark::State& state) {
    HalveLeptonica(state, GetPage());
}
void BM_HalveShifted_Lumen(benchmark::State& state) {
    HalveLumen(state, GetShiftedPage());
}
void BM_HalveShifted_Leptonica(benchmark::State& state) {
    HalveLeptonica(state, GetShiftedPage());
}

BENCHMARK(BM_BitsToRuns_Lumen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitsToRuns_Leptonica)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunsToBits_Lumen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunsToBits_Leptonica)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transpose_Lumen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transpose_Leptonica)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Halve_Lumen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Halve_Leptonica)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalveShifted_Lumen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalveShifted_Leptonica)->Unit(benchmark::kMicrosecond);

}  // namespace
