// Gray rows to bilevel runs by comparing every pixel with the threshold of its column.
#include "lumen/VidOvide/images/BinarizeRow.h"

#include <algorithm>

using Mrw::operator""_us;

int64_t CRunImage::BlackPixelCount() const {
    int64_t n = 0;
    for (const CRun& r : runs)
        if (!(r == kLineEnd)) n += r.end - r.start;
    return n;
}

CRun* BinarizeRow(CRun* out, const uint8_t* pixels, const uint8_t* thresholds, int width, int offset) {
    bool open = false;
    for (int x = 0; x < width; ++x) {
        const bool ink = int(pixels[x]) >= int(thresholds[x]) + offset;
        if (ink != open) {
            if (ink)
                out->start = int16_t(x);
            else
                (out++)->end = int16_t(x);
            open = ink;
        }
    }
    if (open) (out++)->end = int16_t(width);
    return out;
}

CRunImage BinarizeGrayImage(const CGrayImage& image, const CThresholds& thresholds, int offset) {
    const CGrayImageBody& img = *image;
    if (img.width > 32767) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"image wider than 32767"_us);
    if (thresholds->Size() < uint32_t(img.width))
        Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"threshold array shorter than the image"_us);
    CRunImage result;
    result.width = img.width;
    result.height = img.height;
    std::vector<CRun> buffer(size_t((img.width + 1) / 2 + 1));
    result.runs.push_back(kLineEnd);
    result.lineStart.reserve(size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        CRun* end = BinarizeRow(buffer.data(), img.Row(y), thresholds->Data(), img.width, offset);
        result.lineStart.push_back(uint32_t(result.runs.size()));
        result.runs.insert(result.runs.end(), buffer.data(), end);
        result.runs.push_back(kLineEnd);
    }
    return result;
}

namespace {

// Tests pixels [x0, x1) and appends their runs, continuing an open run ending at x0.
CRun* Scan(CRun* out, bool& open, const uint8_t* thresholds, const uint8_t* pixels, int x0, int x1,
           int offset) {
    for (int x = x0; x < x1; ++x) {
        const bool ink = int(pixels[x]) >= int(thresholds[x]) + offset;
        if (ink != open) {
            if (ink)
                out->start = int16_t(x);
            else
                (out++)->end = int16_t(x);
            open = ink;
        }
    }
    return out;
}

}  // namespace

CRun* BinarizeRowInMask(CRun* out, const CRun*& mask, const uint8_t* thresholds,
                        const uint8_t* pixels, int endX, int offset) {
    for (; !(*mask == kLineEnd) && mask->start < endX; ++mask) {
        bool open = false;
        out = Scan(out, open, thresholds, pixels, mask->start, mask->end, offset);
        if (open) (out++)->end = mask->end;
    }
    return out;
}

CRun* BinarizeRowInMaskWithForced(CRun* out, const CRun*& forced, const CRun*& mask,
                                  const uint8_t* thresholds, const uint8_t* pixels, int endX,
                                  int offset) {
    for (; !(*mask == kLineEnd) && mask->start < endX; ++mask) {
        bool open = false;
        int x = mask->start;
        for (; !(*forced == kLineEnd) && forced->start < mask->end; ++forced) {
            const int fs = std::max<int>(forced->start, x), fe = std::min<int>(forced->end, mask->end);
            if (fe <= x) continue;
            out = Scan(out, open, thresholds, pixels, x, fs, offset);
            if (!open) {
                out->start = int16_t(fs);
                open = true;
            }
            x = fe;
            if (forced->end > mask->end) break;  // the forced run goes on into the next mask run
        }
        out = Scan(out, open, thresholds, pixels, x, mask->end, offset);
        if (open) (out++)->end = mask->end;
    }
    return out;
}
