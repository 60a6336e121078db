// Packed one-bit raster of a bilevel image, with white margins around the rows.
//
// Stored row 0 and stored row height + 1 are margins; image row y is stored row y + 1 and
// begins at byte 2 of it (a 16-bit left margin, at least 16 bits of right margin). Pixel x is
// bit x mod 8 of byte x / 8 of the row, least significant bit first; black is 1.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Object.h"

class CRasterImage : public Mrw::CFastObject {
public:
    // Never filled: width, height and stride -1, no bits.
    CRasterImage() = default;

    // stride = ceil(width / 32) + 1 words, (height + 2) * stride words; contents not cleared.
    void Init(int width, int height);
    // Init, then every word 0.
    void InitBlank(int width, int height);
    // Fills the raster from image. The image is checked first: a body whose runs are out of
    // order, beyond the width or not closed raises ERR_LU_BAD_RLE_IMAGE; the empty image is an
    // internal error.
    void CreateFromRLEImage(const CRLEImage& image);
    // A new image of the same size and pixels.
    CRLEImage GetRLEImage() const;
    // Sets pixel (x, y) black; no bounds check.
    void SetPixel(int x, int y) {
        m_bits[size_t(y + 1) * m_stride + size_t(x + 16) / 32] |= uint32_t(1) << ((x + 16) % 32);
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    int RunWordHint() const { return m_runWordHint; }
    const uint32_t* Bits() const { return m_bits.data(); }
    uint32_t* Bits() { return m_bits.data(); }
    size_t WordCount() const { return m_bits.size(); }
    // First byte of image row y (y in -1 .. height, the margins included).
    const uint8_t* Row(int y) const {
        return reinterpret_cast<const uint8_t*>(m_bits.data() + size_t(y + 1) * m_stride) + 2;
    }
    uint8_t* Row(int y) {
        return reinterpret_cast<uint8_t*>(m_bits.data() + size_t(y + 1) * m_stride) + 2;
    }

private:
    int32_t m_width = -1;
    int32_t m_height = -1;
    int32_t m_runWordHint = 0;
    int32_t m_stride = -1;
    std::vector<uint32_t> m_bits;
};
