// The slant estimate of a rendered word beside Leptonica's projection sweep on the transposed
// word over plus and minus 22 degrees: both find the angle of the strokes from sheared column
// (or, transposed, row) projections. The underline search and removal on a rendered underlined
// line beside Leptonica's horizontal opening and subtraction of the same line (which takes out
// the long runs, stems and all).
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <stdexcept>

#include "data/render/BitRows.h"
#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/FragmRec/SlantEstimator.h"
#include "lumen/page/UnderlineFinder.h"

namespace {

struct SWord {
    CRLEImage image;
    int letterHeight = 0;
    PIX* transposed = nullptr;
};

// "Handling" in a 12-point italic face at 300 dpi.
const SWord& Word() {
    static const SWord word = [] {
        using namespace LumenRender;
        SRenderRequest r;
        ApplyTextType("Italic", r, 1);
        r.font.sizePt = 12;
        r.font.xDpi = r.font.yDpi = 300;
        r.text = "Handling";
        r.layout = ELayout::line;
        SRenderResult out;
        CRenderer renderer;
        renderer.Render(r, out);
        const SLineTruth& t = out.truth.blocks.at(0).lines.at(0);
        const SBitImage band = LumenRender::RowsOf(out.bits, t.bandTop, t.bandBottom);
        SWord w;
        w.image = ToRLEImage(band);
        int top = 0, left = 0;
        w.image.TrimToBlackBounds(top, left);
        w.letterHeight = t.baseline - t.top;
        // The same word for Leptonica, transposed so that its row sweep measures the slant of
        // the vertical strokes.
        const int W = w.image.GetWidth(), H = w.image.GetHeight();
        PIX* pix = pixCreate(W, H, 1);
        const uint32_t* p = w.image.GetRunData();
        for (int y = 0; y < H; ++y, ++p)
            for (; *p != RLE_LINE_END; ++p)
                for (int x = RLEStart(*p); x < RLEEnd(*p); ++x) pixSetPixel(pix, x, y, 1);
        w.transposed = pixRotate90(pix, 1);
        pixDestroy(&pix);
        if (w.transposed == nullptr) throw std::runtime_error("pixRotate90 failed");
        return w;
    }();
    return word;
}

void BM_SlantEstimate_Lumen(benchmark::State& state) {
    const SWord& w = Word();
    CLeftContext lc;
    for (auto _ : state) {
        FragmRec::CSlantEstimator e(w.image, lc, w.letterHeight);
        e.EstimateSlants();
        benchmark::DoNotOptimize(e.Candidates().data());
    }
}
BENCHMARK(BM_SlantEstimate_Lumen);

void BM_SlantSweep_Leptonica(benchmark::State& state) {
    const SWord& w = Word();
    for (auto _ : state) {
        l_float32 angle = 0;
        pixFindSkewSweep(w.transposed, &angle, 1, 22.0f, 1.0f);
        benchmark::DoNotOptimize(angle);
    }
}
BENCHMARK(BM_SlantSweep_Leptonica);

// An underlined line of 12-point Liberation Sans at 300 dpi.
struct SUnderlined {
    CRLEImage image;
    int letterHeight = 0, baseLine = 0;
    PIX* pix = nullptr;
};

const SUnderlined& Underlined() {
    static const SUnderlined line = [] {
        using namespace LumenRender;
        SRenderRequest r;
        ApplyTextType("Underline", r, 0);
        r.font.sizePt = 12;
        r.text = "jumping quietly over gypsy hedges";
        const SRenderResult out = Render(r);
        const SLineTruth& t = out.truth.blocks.at(0).lines.at(0);
        SUnderlined u;
        u.image = ToRLEImage(out.bits);
        u.letterHeight = t.capHeight;
        u.baseLine = t.baseline;
        u.pix = pixCreate(out.bits.width, out.bits.height, 1);
        for (int y = 0; y < out.bits.height; ++y)
            for (int x = 0; x < out.bits.width; ++x)
                if (out.bits.At(x, y)) pixSetPixel(u.pix, x, y, 1);
        return u;
    }();
    return line;
}

void BM_Underline_Lumen(benchmark::State& state) {
    const SUnderlined& u = Underlined();
    for (auto _ : state) {
        CUnderlineFinder finder(u.image, u.letterHeight, u.baseLine, 1, 1, false);
        if (!finder.FindUnderlines()) state.SkipWithError("no underline found");
        benchmark::DoNotOptimize(finder.GetImage().GetData());
    }
}
BENCHMARK(BM_Underline_Lumen);

void BM_Underline_Leptonica(benchmark::State& state) {
    const SUnderlined& u = Underlined();
    for (auto _ : state) {
        PIX* opened = pixOpenBrick(nullptr, u.pix, 2 * u.letterHeight + 1, 1);
        PIX* cleaned = pixSubtract(nullptr, u.pix, opened);
        benchmark::DoNotOptimize(cleaned);
        pixDestroy(&cleaned);
        pixDestroy(&opened);
    }
}
BENCHMARK(BM_Underline_Leptonica);

}  // namespace
