// Gray rows to bilevel run lines by comparing every pixel with the threshold of its column.
#include "lumen/VidOvide/images/BinarizeRow.h"

#include <algorithm>
#include <cstring>
#include <vector>

using Mrw::operator""_us;

namespace {

// Tests pixels [x0, x1) and appends their runs; an open run (started at start) goes on.
uint32_t* Scan(uint32_t* out, bool& open, int& start, const uint8_t* thresholds,
               const uint8_t* pixels, int x0, int x1, int offset) {
    for (int x = x0; x < x1; ++x) {
        const bool ink = int(pixels[x]) >= int(thresholds[x]) + offset;
        if (ink != open) {
            if (ink)
                start = x;
            else
                *out++ = MakeRLERun(start, x);
            open = ink;
        }
    }
    return out;
}

}  // namespace

uint32_t* BinarizeRow(uint32_t* out, const uint8_t* pixels, const uint8_t* thresholds, int width, int offset) {
    bool open = false;
    int start = 0;
    out = Scan(out, open, start, thresholds, pixels, 0, width, offset);
    if (open) *out++ = MakeRLERun(start, width);
    return out;
}

CRLEImage BinarizeGrayImage(const CGrayImage& image, const CThresholds& thresholds, int offset) {
    const CGrayImageBody& img = *image;
    if (img.width > RLE_MAX_SIZE || img.height > RLE_MAX_SIZE)
        Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"image larger than 32766 pixels"_us);
    if (thresholds->Size() < uint32_t(img.width))
        Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"threshold array shorter than the image"_us);
    // The lines go to a working buffer first, so that the body gets exactly the words used.
    const size_t rowRoom = size_t((img.width + 1) / 2 + 1);
    std::vector<uint32_t> words(rowRoom * 4);
    size_t used = 0;
    for (int y = 0; y < img.height; ++y) {
        if (words.size() - used < rowRoom) words.resize(std::max(words.size() * 2, used + rowRoom));
        uint32_t* line = words.data() + used;
        uint32_t* end = BinarizeRow(line, img.Row(y), thresholds->Data(), img.width, offset);
        *end++ = RLE_LINE_END;
        used = size_t(end - words.data());
    }
    CRLEImageData* data = CRLEImageData::Create(int(used));
    CRLEImage result(data);
    std::memcpy(data->Words(), words.data(), used * sizeof(uint32_t));
    data->SetSize(img.width, img.height);
    return result;
}

uint32_t* BinarizeRowInMask(uint32_t* out, const uint32_t*& mask, const uint8_t* thresholds,
                            const uint8_t* pixels, int endX, int offset) {
    for (; *mask != RLE_LINE_END && RLEStart(*mask) < endX; ++mask) {
        const int ms = RLEStart(*mask), me = RLEEnd(*mask);
        bool open = false;
        int start = 0;
        out = Scan(out, open, start, thresholds, pixels, ms, me, offset);
        if (open) *out++ = MakeRLERun(start, me);
    }
    return out;
}

uint32_t* BinarizeRowInMaskWithForced(uint32_t* out, const uint32_t*& forced, const uint32_t*& mask,
                                      const uint8_t* thresholds, const uint8_t* pixels, int endX,
                                      int offset) {
    for (; *mask != RLE_LINE_END && RLEStart(*mask) < endX; ++mask) {
        const int ms = RLEStart(*mask), me = RLEEnd(*mask);
        bool open = false;
        int start = 0;
        int x = ms;
        for (; *forced != RLE_LINE_END && RLEStart(*forced) < me; ++forced) {
            const int fs = std::max(RLEStart(*forced), x), fe = std::min(RLEEnd(*forced), me);
            if (fe <= x) continue;
            out = Scan(out, open, start, thresholds, pixels, x, fs, offset);
            if (!open) {
                start = fs;
                open = true;
            }
            x = fe;
            if (RLEEnd(*forced) > me) break;  // the forced run goes on into the next mask run
        }
        out = Scan(out, open, start, thresholds, pixels, x, me, offset);
        if (open) *out++ = MakeRLERun(start, me);
    }
    return out;
}
