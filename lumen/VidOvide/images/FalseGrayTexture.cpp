// False-gray detection: neighbourhood filters on the packed raster, block counts, and the
// comparison of short runs in windows along the line.
#include "lumen/VidOvide/images/FalseGrayTexture.h"

#include <algorithm>
#include <bit>

namespace {

// Neighbour bits of the 8-bit code: the row above (left, middle, right) in bits 0-2, the left
// neighbour in bit 3, the row below (left, middle, right) in bits 4-6, the right one in bit 7.
// Every mask is a run of neighbours that follow each other round the pixel.
constexpr uint8_t kHalfPlaneMasks[8] = {0x8F, 0xC7, 0xE6, 0xF4, 0xF8, 0x79, 0x3B, 0x1F};
constexpr uint8_t kQuadrantMasks[8] = {0x0F, 0x87, 0xC6, 0xE4, 0xF0, 0x78, 0x39, 0x1B};

void CheckLayout(const CRasterImage& r) {
    MRW_ASSERT(r.Width() >= 1 && r.Height() >= 0 && r.Stride() >= 1);
    MRW_ASSERT(r.Stride() >= (r.Width() + 16 + 31) / 32);
    MRW_ASSERT(r.WordCount() >= size_t(r.Height() + 2) * size_t(r.Stride()));
}

// Bits of the pixels one column left (shift -1), at (0) or right (+1) of the pixels of word i.
inline uint32_t Shifted(const uint32_t* row, int i, int stride, int shift) {
    const uint32_t cur = row[i];
    if (shift < 0) return (cur << 1) | (i > 0 ? row[i - 1] >> 31 : 0);
    if (shift > 0) return (cur >> 1) | (i + 1 < stride ? row[i + 1] << 31 : 0);
    return cur;
}

// Bit-parallel: 32 pixels at a time, each neighbour direction one word of bits.
void FilterByMasks(CRasterImage& result, const CRasterImage& source, const uint8_t (&masks)[8]) {
    CheckLayout(source);
    CheckLayout(result);
    MRW_ASSERT(result.Width() == source.Width() && result.Height() == source.Height() &&
               result.Stride() == source.Stride());
    const int w = source.Width(), h = source.Height(), stride = source.Stride();
    const uint32_t* in = source.Bits();
    uint32_t* out = result.Bits();
    std::fill(out, out + size_t(h + 2) * stride, 0u);
    if (w < 3 || h < 3) return;
    // Columns 1 .. w - 2 are bits 17 .. w + 14.
    const int firstBit = 17, lastBit = w + 14;
    for (int y = 1; y + 1 < h; ++y) {
        const uint32_t* above = in + size_t(y) * stride;  // stored row y is image row y - 1
        const uint32_t* row = above + stride;
        const uint32_t* below = row + stride;
        uint32_t* dst = out + size_t(y + 1) * stride;
        for (int i = 0; i < stride; ++i) {
            const uint32_t centre = row[i];
            if (centre == 0) continue;
            uint32_t n[8];
            n[0] = Shifted(above, i, stride, -1);
            n[1] = Shifted(above, i, stride, 0);
            n[2] = Shifted(above, i, stride, +1);
            n[3] = Shifted(row, i, stride, -1);
            n[4] = Shifted(below, i, stride, -1);
            n[5] = Shifted(below, i, stride, 0);
            n[6] = Shifted(below, i, stride, +1);
            n[7] = Shifted(row, i, stride, +1);
            uint32_t keep = 0;
            for (uint8_t mask : masks) {
                uint32_t all = ~0u;
                for (int b = 0; b < 8; ++b)
                    if (mask & (1u << b)) all &= n[b];
                keep |= all;
            }
            keep &= centre;
            // Only the inner columns.
            const int lo = i * 32, hi = lo + 31;
            if (lo < firstBit) keep &= ~0u << (firstBit - lo);
            if (hi > lastBit) keep &= lastBit < lo ? 0u : ~0u >> (hi - lastBit);
            dst[i] = keep;
        }
    }
}

// Black pixels of image columns [x0, x1) of raster row y.
int CountRowPixels(const CRasterImage& raster, int y, int x0, int x1) {
    const uint32_t* row = raster.Bits() + size_t(y + 1) * raster.Stride();
    int count = 0;
    int b = x0 + 16;
    const int end = x1 + 16;
    while (b < end) {
        const int word = b / 32, bit = b % 32;
        const int n = std::min(32 - bit, end - b);
        uint32_t v = row[word] >> bit;
        if (n < 32) v &= (uint32_t(1) << n) - 1;
        count += std::popcount(v);
        b += n;
    }
    return count;
}

void CountBlock(CTextureBlockCounts& counts, const CRasterImage& raster, int top, int height,
                int left, int width) {
    int64_t black = 0;
    for (int y = top; y < top + height; ++y) black += CountRowPixels(raster, y, left, left + width);
    const int64_t area = int64_t(height) * width;
    if (black * 100 >= area * 97)
        ++counts.full;
    else if (black * 100 < area * 3)
        ++counts.empty;
    else
        ++counts.partial;
}

// The run cleaning each line-image window gets before it is compared with the filtered one:
// white gaps of at most n pixels inside a line are filled (run-length smoothing).
void SmoothRuns(CRLEImage& image, int n) {
    MRW_ASSERT(n >= 0);
    image.CloseGaps(n);
}

}  // namespace

CFalseGrayBlockSize FalseGrayBlockSize(int resolution) {
    return {resolution * 6 / 300, resolution * 20 / 300};
}

void KeepHalfPlanePixels(CRasterImage& result, const CRasterImage& source) {
    FilterByMasks(result, source, kHalfPlaneMasks);
}

void KeepQuadrantPixels(CRasterImage& result, const CRasterImage& source) {
    FilterByMasks(result, source, kQuadrantMasks);
}

void CountBlocks(CTextureBlockCounts& counts, const CRasterImage& raster, int top, int bottom,
                 int blockHeight, int blockWidth, int left, int right) {
    CheckLayout(raster);
    MRW_ASSERT(blockHeight > 0 && blockWidth > 0);
    MRW_ASSERT(0 <= top && top <= bottom && bottom <= raster.Height());
    MRW_ASSERT(0 <= left && left <= right && right <= raster.Width());
    counts = {0, 0, 0};
    for (int y = top; y + blockHeight <= bottom; y += blockHeight) {
        int x = left;
        for (; x + blockWidth <= right; x += blockWidth) CountBlock(counts, raster, y, blockHeight, x, blockWidth);
        if (right - x > 3) CountBlock(counts, raster, y, blockHeight, x, right - x);
    }
}

bool IsTextureBlockMix(const CTextureBlockCounts& c, int referenceEmpty) {
    if (referenceEmpty != -1) {
        if (int64_t(10) * referenceEmpty < c.empty) return false;
        if (c.empty < int64_t(3) * referenceEmpty) return true;
    }
    return int64_t(5) * c.empty < int64_t(c.full) + c.partial &&
           int64_t(15) * c.full < int64_t(c.partial) + c.empty;
}

double MeanShortRunLength(const CRLEImage& image, int limit) {
    if (image.IsEmpty() || limit <= 1) return 0.0;
    int count = 0, pixels = 0, usedWords = 0;
    image.CountShortRuns(limit - 1, count, pixels, usedWords);
    return count == 0 ? 0.0 : double(pixels) / count;
}

bool IsTextWindow(const CRLEImage& lineWindow, const CRLEImage& filteredWindow,
                  const CFalseGrayContext& context) {
    MRW_ASSERT(!lineWindow.IsEmpty() && !filteredWindow.IsEmpty());
    const int w = lineWindow.GetWidth(), h = lineWindow.GetHeight();
    MRW_ASSERT(filteredWindow.GetWidth() == w && filteredWindow.GetHeight() == h);
    const bool forced = context.forced;
    // The context holds no cell size of its own: the short-run limit is taken from the
    // smaller block height (6 pixels at 300 dpi).
    const int cell = FalseGrayBlockSize(context.resolution).height;
    const int64_t lc = lineWindow.GetBlackPixelCount();
    const int64_t fc = filteredWindow.GetBlackPixelCount();
    if (forced) {
        if (100 * lc < 10 * fc) return true;
    } else if (100 * lc < 40 * fc || 100 * lc < 15 * int64_t(w) * h) {
        return true;
    }
    const int limit = 2 * cell;
    const double m1 = MeanShortRunLength(lineWindow, limit);
    const double m2 = MeanShortRunLength(filteredWindow, limit);
    const double m3 = MeanShortRunLength(lineWindow.Transpose(), limit);
    const double m4 = MeanShortRunLength(filteredWindow.Transpose(), limit);
    const double d = forced ? 0.25 : 0.1;
    if (m2 < 0.95 || (m2 + m4) + 0.3 > (m1 + m3) || m2 > m1 + d || m4 > m3 + 0.1) return true;
    if (forced) return false;
    if (100 * lc <= 75 * fc) return false;
    return (m2 + m4) + 10.0 < (m1 + m3);
}

bool DetectFalseGray(CFalseGrayContext& context) {
    const CRLEImage& line = context.lineImage;
    if (line.IsEmpty()) return false;
    const CFalseGrayBlockSize blockSize = FalseGrayBlockSize(context.resolution);
    const int s6 = blockSize.height, s20 = blockSize.width;
    if (s6 <= 3 || s20 <= 3) return false;
    const int width = line.GetWidth(), height = line.GetHeight();
    if (!context.forced && (6 * s20 > width || 3 * s6 > context.lineHeight)) return false;

    Mrw::CRect box = line.GetBlackBox();
    if (box.IsRectEmpty()) return false;
    if (int64_t(5) * box.Height() <= int64_t(6) * context.lineHeight) return false;
    box.top = std::max(0, box.top - s6 / 2);
    box.bottom = std::min(height, box.bottom + s6 / 2);
    box.left = std::max(0, box.left - 3 * s20 / 2);
    box.right = std::min(width, box.right + 3 * s20 / 2);

    // The enlarged box holds every black pixel, so the raster is the whole line image and the
    // filtered image keeps the line's coordinates.
    CRasterImage raster;
    raster.CreateFromRLEImage(line);
    CountBlocks(context.blocks, raster, box.top, box.bottom, s6, s20, box.left, box.right);
    if (!IsTextureBlockMix(context.blocks, -1)) return false;
    const int referenceEmpty = context.blocks.empty;

    CRasterImage halfPlane, filtered;
    halfPlane.InitBlank(width, height);
    filtered.InitBlank(width, height);
    KeepHalfPlanePixels(halfPlane, raster);
    KeepQuadrantPixels(filtered, halfPlane);
    CountBlocks(context.blocks, filtered, box.top, box.bottom, s6, s20, box.left, box.right);
    if (IsTextureBlockMix(context.blocks, referenceEmpty)) return false;
    context.filteredImage = filtered.GetRLEImage();

    const int boxWidth = box.Width();
    int k = context.forced ? -1 : -3;
    auto windowWidth = [&] { return k < 0 ? boxWidth >> -k : boxWidth; };
    while (windowWidth() < 60 && k < 0) ++k;
    const int step = windowWidth();
    if (step <= 0 || step > boxWidth) return false;
    bool found = false;
    for (int x = box.left; x + step <= box.right; x += step) {
        const int right = box.right - (x + step) < step ? box.right : x + step;
        const Mrw::CRect window(x, box.top, right, box.bottom);
        CRLEImage lineWindow = line.CropToRect(window);
        SmoothRuns(lineWindow, 2);
        const CRLEImage filteredWindow = context.filteredImage.CropToRect(window);
        if (!IsTextWindow(lineWindow, filteredWindow, context)) {
            found = true;
        } else if (!context.forced) {
            return false;
        }
        if (right == box.right) break;
    }
    return found;
}
