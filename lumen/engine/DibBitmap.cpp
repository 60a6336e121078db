// Device-independent bitmaps made from raw pixel rows, held in memory.
#include "lumen/engine/DibBitmap.h"

#include <algorithm>
#include <cstring>

#include "lumen/engine/EngineConstants.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

int32_t DotsPerInchToPixelsPerMetre(int dpi) {
    const Mrw::rational& perMetre = InchesPerMetre();
    return static_cast<int32_t>(static_cast<int64_t>(dpi) * perMetre.numerator() / perMetre.denominator());
}

std::vector<uint8_t> CDibBitmap::FileBytes() const {
    std::vector<uint8_t> out;
    const std::size_t offset = 14 + m_info.size();
    out.reserve(offset + m_bits.size());
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(offset + m_bits.size()));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(offset));
    out.insert(out.end(), m_info.begin(), m_info.end());
    out.insert(out.end(), m_bits.begin(), m_bits.end());
    return out;
}

Mrw::CPtr<CDibBitmap> CreateDibSection(int width, int height, int bitsPerPixel, int xDpi, int yDpi,
                                       const void* rows, std::size_t bytesPerRow, bool bottomUp) {
    int paletteEntries = 0;
    switch (bitsPerPixel) {
    case 1: paletteEntries = 2; break;
    case 4: paletteEntries = 16; break;
    case 8: paletteEntries = 256; break;
    case 16: case 24: case 32: break;
    default: MRW_INTERNAL_ERROR();
    }
    MRW_ASSERT(width >= 1 && height >= 1);
    const std::size_t stride = (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
    MRW_ASSERT(stride <= SIZE_MAX / static_cast<std::size_t>(height));
    const std::size_t bitsSize = stride * static_cast<std::size_t>(height);
    MRW_ASSERT(bytesPerRow <= bitsSize / static_cast<std::size_t>(height));

    Mrw::CPtr<CDibBitmap> bitmap(new CDibBitmap);
    bitmap->m_width = width;
    bitmap->m_height = height;
    bitmap->m_bitsPerPixel = bitsPerPixel;
    bitmap->m_bottomUp = bottomUp;
    bitmap->m_stride = stride;

    std::vector<uint8_t>& info = bitmap->m_info;
    Put32(info, 40);
    Put32(info, static_cast<uint32_t>(width));
    Put32(info, static_cast<uint32_t>(bottomUp ? height : -height));
    Put16(info, 1);
    Put16(info, static_cast<uint32_t>(bitsPerPixel));
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, static_cast<uint32_t>(DotsPerInchToPixelsPerMetre(xDpi)));
    Put32(info, static_cast<uint32_t>(DotsPerInchToPixelsPerMetre(yDpi)));
    Put32(info, 0);
    Put32(info, 0);
    for (int i = 0; i < paletteEntries; ++i) {
        const auto gray = static_cast<uint8_t>(255 - i * 255 / (paletteEntries - 1));
        info.push_back(gray);
        info.push_back(gray);
        info.push_back(gray);
        info.push_back(0);
    }
    if (bitsPerPixel == 16) {
        Put32(info, 0x7C00);
        Put32(info, 0x03E0);
        Put32(info, 0x001F);
    }

    bitmap->m_bits.assign(bitsSize, 0);
    if (rows) std::memcpy(bitmap->m_bits.data(), rows, bytesPerRow * static_cast<std::size_t>(height));
    return bitmap;
}

Mrw::CPtr<CDibBitmap> CreateGreyBitmapDib(int width, int height, int maximum,
                                          const int16_t* values) {
    if (width < 1 || height < 1 || maximum < 1 || values == nullptr) MRW_INTERNAL_ERROR();
    const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
    std::vector<uint8_t> rows(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = rows.data() + stride * std::size_t(height - 1 - y);
        const int16_t* in = values + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const int64_t product = int64_t(in[x]) * 255;
            const int64_t index =
                (product > 0 ? product + maximum / 2 : product - maximum / 2) / maximum;
            out[x] = uint8_t(std::clamp<int64_t>(index, 0, 255));
        }
    }
    return CreateDibSection(width, height, 8, 0, 0, rows.data(), stride, true);
}
