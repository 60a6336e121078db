// Pattern image coding timed beside libtiff's CCITT Group 4 coder, both ways, on a 300 dpi
// text page. Each side works from its own form of the image: ours from run lines, libtiff
// from packed rows (most significant bit first, 1 black), in memory.
//
// The page is the sample page of testdata/pages (text at 300 dpi, 1275 x 700 pixels), tiled to
// a letter page of 2550 x 3300 pixels.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/BitRow.h"
#include "lumen/VidOvide/images/Group4.h"
#include "lumen/VidOvide/images/Group4Tiff_test.h"

namespace {

constexpr int kPageWidth = 2550, kPageHeight = 3300;

// A TIFF file held in memory, for libtiff's client I/O.
struct MemoryFile {
    std::vector<uint8_t> data;
    toff_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const tmsize_t n = std::max<tmsize_t>(0, std::min<tmsize_t>(size, tmsize_t(f->data.size()) - tmsize_t(f->pos)));
    std::memcpy(buf, f->data.data() + f->pos, size_t(n));
    f->pos += toff_t(n);
    return n;
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->pos + toff_t(size) > f->data.size()) f->data.resize(f->pos + toff_t(size));
    std::memcpy(f->data.data() + f->pos, buf, size_t(size));
    f->pos += toff_t(size);
    return size;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
    return f->pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

TIFF* Open(MemoryFile& f, const char* mode) {
    f.pos = 0;
    return TIFFClientOpen("memory", mode, &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

struct Page {
    std::vector<uint8_t> bits;  // packed rows of (width + 7) / 8 bytes
    CRLEImage image;
    std::vector<uint8_t> coded;  // our coding of the page
    MemoryFile tiff;             // libtiff's coding of the page, one strip
};

const Page& GetPage() {
    static const Page page = [] {
        const std::string path =
            std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../testdata/pages/page.tif";
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) throw std::runtime_error("cannot open " + path);
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        const size_t srcRow = (w + 7) / 8;
        std::vector<uint8_t> src(srcRow * h);
        for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, src.data() + y * srcRow, y);
        TIFFClose(tif);

        Page p;
        const size_t row = (kPageWidth + 7) / 8;
        p.bits.assign(row * kPageHeight, 0);
        for (int y = 0; y < kPageHeight; ++y)
            for (int x = 0; x < kPageWidth; ++x) {
                const size_t sx = size_t(x) % w, sy = size_t(y) % h;
                if (src[sy * srcRow + sx / 8] & (0x80 >> (sx % 8))) p.bits[y * row + x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        std::vector<uint32_t> words(size_t(kPageHeight) * ((kPageWidth + 3) / 2));
        uint32_t* end = BitsToRLELines(p.bits.data(), kPageWidth, words.data(), true, 1, kPageHeight);
        p.image = CRLEImage::FromRunWords(kPageWidth, kPageHeight, words.data(), size_t(end - words.data()));

        CGroup4Coder coder;
        p.coded.resize(EstimateGroup4Size(p.image));
        p.coded.resize(CompressGroup4(p.image, coder, p.coded.data(), p.coded.size(), false));

        TIFF* out = Open(p.tiff, "w");
        SetGroup4Fields(out, kPageWidth, kPageHeight);
        TIFFWriteEncodedStrip(out, 0, p.bits.data(), tmsize_t(p.bits.size()));
        TIFFClose(out);
        return p;
    }();
    return page;
}

void BM_G4Encode_Lumen(benchmark::State& state) {
    const Page& page = GetPage();
    CGroup4Coder coder;
    std::vector<uint8_t> out(EstimateGroup4Size(page.image));
    for (auto _ : state) {
        const size_t n = CompressGroup4(page.image, coder, out.data(), out.size(), false);
        benchmark::DoNotOptimize(n);
    }
    state.counters["bytes"] = double(page.coded.size());
}
BENCHMARK(BM_G4Encode_Lumen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_G4Encode_Libtiff(benchmark::State& state) {
    const Page& page = GetPage();
    MemoryFile file;
    std::vector<uint8_t> bits;
    for (auto _ : state) {
        file.data.clear();
        bits = page.bits;  // libtiff may code its input buffer in place
        TIFF* tif = Open(file, "w");
        SetGroup4Fields(tif, kPageWidth, kPageHeight);
        TIFFWriteEncodedStrip(tif, 0, bits.data(), tmsize_t(bits.size()));
        TIFFClose(tif);
        benchmark::DoNotOptimize(file.data.data());
    }
    state.counters["bytes"] = double(page.tiff.data.size());
}
BENCHMARK(BM_G4Encode_Libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_G4Decode_Lumen(benchmark::State& state) {
    const Page& page = GetPage();
    CGroup4Coder coder;
    for (auto _ : state) {
        CRLEImage image;
        DecompressGroup4(coder, image, page.coded.data(), page.coded.size(), kPageWidth, kPageHeight);
        benchmark::DoNotOptimize(image.GetData());
    }
}
BENCHMARK(BM_G4Decode_Lumen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_G4Decode_Libtiff(benchmark::State& state) {
    const Page& page = GetPage();
    MemoryFile file = page.tiff;
    std::vector<uint8_t> bits(page.bits.size());
    for (auto _ : state) {
        TIFF* tif = Open(file, "r");
        const tmsize_t n = TIFFReadEncodedStrip(tif, 0, bits.data(), tmsize_t(bits.size()));
        TIFFClose(tif);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_G4Decode_Libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
