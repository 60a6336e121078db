// Device-independent bitmaps made from raw pixel rows, held in memory.
//
// The bytes are those of a device-independent bitmap: the information block, then the
// pixel bits. All integers are little-endian.
//
//   offset  size  field
//   0       4     header size, 40
//   4       4     width in pixels
//   8       4     height; positive for bottom-up rows, negative for top-down
//   12      2     planes, 1
//   14      2     bits per pixel: 1, 4, 8, 16, 24 or 32
//   16      4     compression, 0 (the 16-bit masks below are those of the 5-5-5 default)
//   20      4     image size, 0
//   24      4     horizontal resolution in pixels per metre
//   28      4     vertical resolution in pixels per metre
//   32      4     colours used, 0
//   36      4     important colours, 0
//   40      p     palette: 2, 16 or 256 entries of blue, green, red, 0 for 1, 4 and 8 bits,
//                 gray levels from 255 (entry 0) down to 0 (the last entry); for 16 bits the
//                 masks 0x7C00, 0x03E0, 0x001F; nothing for 24 and 32 bits
//   40+p    s     the rows, each padded to a multiple of 4 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Marrow/Object.h"

// A bitmap in memory standing where a screen bitmap handle would: its information block and
// its bits. Shared by counted pointers; not thread-safe.
class CDibBitmap : public Mrw::CFastObject {
public:
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    int BitsPerPixel() const noexcept { return m_bitsPerPixel; }
    bool IsBottomUp() const noexcept { return m_bottomUp; }
    // Bytes of one row of the bits: the row's pixels rounded up to whole 32-bit words.
    std::size_t Stride() const noexcept { return m_stride; }
    // The header with its palette or masks.
    const std::vector<uint8_t>& InfoBlock() const noexcept { return m_info; }
    const std::vector<uint8_t>& Bits() const noexcept { return m_bits; }
    std::vector<uint8_t>& Bits() noexcept { return m_bits; }
    // The bitmap as a bitmap file: the 14-byte file header ("BM", file size, 0, offset of the
    // bits) followed by the information block and the bits.
    std::vector<uint8_t> FileBytes() const;

private:
    friend Mrw::CPtr<CDibBitmap> CreateDibSection(int, int, int, int, int, const void*,
                                                  std::size_t, bool);
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    bool m_bottomUp = true;
    std::size_t m_stride = 0;
    std::vector<uint8_t> m_info;
    std::vector<uint8_t> m_bits;
};

// Pixels per metre for a resolution in dots per inch: times the start-up constant of inches per
// metre, 3937/100, truncated (254 dpi gives 9999).
int32_t DotsPerInchToPixelsPerMetre(int dpi);

// A bitmap of width x height pixels of bitsPerPixel bits (1, 4, 8, 16, 24 or 32), with the
// given resolutions in dots per inch, whose bits are height * bytesPerRow bytes copied from
// rows as they stand. A bit count outside the list, a width or height below 1, or rows that
// would not fit in the bitmap's bits (height * bytesPerRow larger than height * Stride()) are
// internal errors; a null rows pointer leaves the bits zero.
Mrw::CPtr<CDibBitmap> CreateDibSection(int width, int height, int bitsPerPixel, int xDpi, int yDpi,
                                       const void* rows, std::size_t bytesPerRow, bool bottomUp);

// An 8-bit bottom-up bitmap of width x height ink values (row-major, row 0 first, 0 no ink,
// maximum full ink): index = (value * 255 +- maximum / 2) / maximum, the half added for a
// positive product and subtracted otherwise, truncating; the palette runs from white (0) to
// black (255). Row 0 of the values becomes the last stored row. A width or height below 1, a
// maximum below 1 or a null values pointer is an internal error. An index outside 0..255 (a
// value outside 0..maximum) is clamped.
Mrw::CPtr<CDibBitmap> CreateGreyBitmapDib(int width, int height, int maximum,
                                          const int16_t* values);
