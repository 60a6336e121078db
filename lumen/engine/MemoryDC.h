// A drawing context over an in-memory bitmap: where a screen device context would be, our
// debug drawing and the dialogs' bitmaps draw into a CDibBitmap.
//
// Colours are 0x00BBGGRR values. A one-bit bitmap holds black (palette entry 1) and white
// (entry 0): a colour of luminance 128 or more is white. An 8-bit bitmap holds gray levels
// (entry i is the gray 255 - i); luminance is (299 R + 587 G + 114 B) / 1000. 24- and 32-bit
// bitmaps hold the colour (blue, green, red bytes; a fourth byte 0).
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Object.h"

// A solid pen one pixel wide; owned by whoever made it, which keeps it while it is selected.
struct CDrawPen {
    uint32_t colour = 0;
};
// A solid brush; owned as a pen is.
struct CDrawBrush {
    uint32_t colour = 0;
};

struct SDevicePoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const SDevicePoint&, const SDevicePoint&) = default;
};
// [left, right) x [top, bottom)
struct SDeviceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A one-bit source image: rows of stride bytes, most significant bit first, black pixels 0 bits
// (the form of CRLEImage::CreateMonochromeBitmap). Not owned.
struct SMonoSource {
    const uint8_t* bits = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};

// Raster operations of StretchBlt: D the destination, S the source, P the brush.
enum : uint32_t {
    ROP_SRCCOPY = 0x00CC0020,   // S
    ROP_SRCAND = 0x008800C6,    // D AND S
    ROP_SRCPAINT = 0x00EE0086,  // D OR S
    ROP_DPSOA = 0x00A803A9,     // D AND (P OR S)
};
// Stretch modes: how source pixels that a shrink drops combine.
enum : int {
    STRETCH_BLACKONWHITE = 1,  // AND: a black pixel among them stays
    STRETCH_COLORONCOLOR = 3,  // the first of them
};

// Draws on one bitmap, which it shares. Pixels outside the bitmap are clipped. Not thread-safe.
class CMemoryDC {
public:
    // A bitmap of another depth than 1, 8, 24 or 32 bits, or none, is an internal error.
    explicit CMemoryDC(Mrw::CPtr<CDibBitmap> bitmap);

    const Mrw::CPtr<CDibBitmap>& Bitmap() const noexcept { return m_bitmap; }
    int Width() const noexcept { return m_bitmap->Width(); }
    int Height() const noexcept { return m_bitmap->Height(); }

    // The selections answer what was selected before (null at first); nothing is drawn without
    // one (an internal error).
    const CDrawPen* SelectPen(const CDrawPen* pen) noexcept;
    const CDrawBrush* SelectBrush(const CDrawBrush* brush) noexcept;
    const CDrawPen* CurrentPen() const noexcept { return m_state.pen; }
    const CDrawBrush* CurrentBrush() const noexcept { return m_state.brush; }
    int SetStretchMode(int mode);  // answers the mode before; another value is an internal error
    int GetStretchMode() const noexcept { return m_state.stretchMode; }

    // Saves pen, brush and stretch mode; answers the new depth of saved states (1 first).
    int SaveDC();
    // Back to the state saved at depth level (negative: that many states back, -1 the last),
    // dropping it and those above; false, changing nothing, for a level that was not saved.
    bool RestoreDC(int level);

    // The colour that a pixel holds (white for one outside the bitmap).
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t colour);

    // Lines from each point to the next with the pen, both ends drawn; one point draws that
    // pixel; none draws nothing.
    void Polyline(const SDevicePoint* points, int count);
    void FillRect(const SDeviceRect& rect, const CDrawBrush& brush);
    // The one-pixel border inside rect, with brush.
    void FrameRect(const SDeviceRect& rect, const CDrawBrush& brush);
    // The source rectangle [sx, sx + sw) x [sy, sy + sh) of source into dest, stretched, under rop
    // (one of the ROP_ values, else an internal error) with the current brush as P (none: an
    // internal error for ROP_DPSOA). Destination pixel (i, j) reads the source pixels from
    // sx + floor(i sw / dw) up to (not including) sx + floor((i + 1) sw / dw), at least one,
    // combined by the stretch mode; a source 0 bit is black, a 1 bit white.
    void StretchBlt(const SDeviceRect& dest, const SMonoSource& source, int sx, int sy, int sw, int sh,
                    uint32_t rop);

private:
    struct SState {
        const CDrawPen* pen = nullptr;
        const CDrawBrush* brush = nullptr;
        int stretchMode = STRETCH_BLACKONWHITE;
    };
    void Line(SDevicePoint a, SDevicePoint b, uint32_t colour);

    Mrw::CPtr<CDibBitmap> m_bitmap;
    SState m_state;
    std::vector<SState> m_saved;
};
