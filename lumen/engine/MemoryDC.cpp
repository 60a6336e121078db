#include "lumen/engine/MemoryDC.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/Marrow/Exception.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

int Luminance(uint32_t c) {
    const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    return (299 * r + 587 * g + 114 * b) / 1000;
}

}  // namespace

CMemoryDC::CMemoryDC(Mrw::CPtr<CDibBitmap> bitmap) : m_bitmap(std::move(bitmap)) {
    if (m_bitmap.IsNull()) MRW_INTERNAL_ERROR();
    const int bpp = m_bitmap->BitsPerPixel();
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) MRW_INTERNAL_ERROR();
}

const CDrawPen* CMemoryDC::SelectPen(const CDrawPen* pen) noexcept { return std::exchange(m_state.pen, pen); }
const CDrawBrush* CMemoryDC::SelectBrush(const CDrawBrush* brush) noexcept {
    return std::exchange(m_state.brush, brush);
}

int CMemoryDC::SetStretchMode(int mode) {
    if (mode != STRETCH_BLACKONWHITE && mode != STRETCH_COLORONCOLOR) MRW_INTERNAL_ERROR();
    return std::exchange(m_state.stretchMode, mode);
}

int CMemoryDC::SaveDC() {
    m_saved.push_back(m_state);
    return int(m_saved.size());
}

bool CMemoryDC::RestoreDC(int level) {
    const int depth = int(m_saved.size());
    const int target = level < 0 ? depth + level + 1 : level;
    if (target < 1 || target > depth) return false;
    m_state = m_saved[size_t(target - 1)];
    m_saved.resize(size_t(target - 1));
    return true;
}

uint32_t CMemoryDC::GetPixel(int x, int y) const {
    const CDibBitmap& b = *m_bitmap;
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return kWhite;
    const size_t row = size_t(b.IsBottomUp() ? b.Height() - 1 - y : y) * b.Stride();
    const uint8_t* p = b.Bits().data() + row;
    switch (b.BitsPerPixel()) {
    case 1: return (p[x / 8] >> (7 - x % 8)) & 1 ? 0 : kWhite;
    case 8: {
        const uint32_t g = 255u - p[x];
        return g | g << 8 | g << 16;
    }
    case 24: p += size_t(x) * 3; break;
    default: p += size_t(x) * 4; break;
    }
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

void CMemoryDC::SetPixel(int x, int y, uint32_t colour) {
    CDibBitmap& b = *m_bitmap;
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
    const size_t row = size_t(b.IsBottomUp() ? b.Height() - 1 - y : y) * b.Stride();
    uint8_t* p = b.Bits().data() + row;
    switch (b.BitsPerPixel()) {
    case 1: {
        const uint8_t bit = uint8_t(0x80 >> (x % 8));
        if (Luminance(colour) >= 128) p[x / 8] &= uint8_t(~bit);
        else p[x / 8] |= bit;
        return;
    }
    case 8: p[x] = uint8_t(255 - Luminance(colour)); return;
    case 24: p += size_t(x) * 3; break;
    default: p += size_t(x) * 4, p[3] = 0; break;
    }
    p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour);
}

void CMemoryDC::Line(SDevicePoint a, SDevicePoint b, uint32_t colour) {
    // Bresenham's line, both ends included.
    const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = -std::llabs(int64_t(b.y) - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int64_t err = dx + dy;
    int64_t x = a.x, y = a.y;
    for (;;) {
        if (x >= 0 && y >= 0 && x < Width() && y < Height()) SetPixel(int(x), int(y), colour);
        if (x == b.x && y == b.y) break;
        // Past the bitmap in the direction of travel nothing more can be drawn.
        if ((sx > 0 ? x >= Width() : x < 0) && dx > 0) break;
        if ((sy > 0 ? y >= Height() : y < 0) && dy < 0) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

void CMemoryDC::Polyline(const SDevicePoint* points, int count) {
    if (m_state.pen == nullptr || count < 0 || (count > 0 && points == nullptr)) MRW_INTERNAL_ERROR();
    if (count == 1) SetPixel(points[0].x, points[0].y, m_state.pen->colour);
    for (int i = 0; i + 1 < count; ++i) Line(points[i], points[i + 1], m_state.pen->colour);
}

void CMemoryDC::FillRect(const SDeviceRect& r, const CDrawBrush& brush) {
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, Width());
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, Height());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) SetPixel(x, y, brush.colour);
}

void CMemoryDC::FrameRect(const SDeviceRect& r, const CDrawBrush& brush) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    FillRect({r.left, r.top, r.right, r.top + 1}, brush);
    FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    FillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
    FillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

void CMemoryDC::StretchBlt(const SDeviceRect& dest, const SMonoSource& source, int sx, int sy, int sw, int sh,
                           uint32_t rop) {
    if (rop != ROP_SRCCOPY && rop != ROP_SRCAND && rop != ROP_SRCPAINT && rop != ROP_DPSOA) MRW_INTERNAL_ERROR();
    if (rop == ROP_DPSOA && m_state.brush == nullptr) MRW_INTERNAL_ERROR();
    if (source.bits == nullptr || sw <= 0 || sh <= 0 || sx < 0 || sy < 0 || sx + sw > source.width ||
        sy + sh > source.height || source.stride * 8 < source.width)
        MRW_INTERNAL_ERROR();
    const int64_t dw = int64_t(dest.right) - dest.left, dh = int64_t(dest.bottom) - dest.top;
    if (dw <= 0 || dh <= 0) return;
    auto sourceWhite = [&](int x, int y) {
        return ((source.bits[size_t(y) * size_t(source.stride) + size_t(x / 8)] >> (7 - x % 8)) & 1) != 0;
    };
    const int x0 = std::max(dest.left, 0), x1 = int(std::min<int64_t>(dest.right, Width()));
    const int y0 = std::max(dest.top, 0), y1 = int(std::min<int64_t>(dest.bottom, Height()));
    const uint32_t brush = m_state.brush ? m_state.brush->colour : 0;
    for (int y = y0; y < y1; ++y) {
        const int64_t j = y - dest.top;
        const int ya = sy + int(j * sh / dh), yb = std::max<int>(ya + 1, sy + int((j + 1) * sh / dh));
        for (int x = x0; x < x1; ++x) {
            const int64_t i = x - dest.left;
            const int xa = sx + int(i * sw / dw), xb = std::max<int>(xa + 1, sx + int((i + 1) * sw / dw));
            bool white = sourceWhite(xa, ya);
            if (m_state.stretchMode == STRETCH_BLACKONWHITE)
                for (int v = ya; v < yb && white; ++v)
                    for (int u = xa; u < xb && white; ++u) white = sourceWhite(u, v);
            const uint32_t s = white ? kWhite : 0, d = GetPixel(x, y);
            uint32_t out = s;
            if (rop == ROP_SRCAND) out = d & s;
            else if (rop == ROP_SRCPAINT) out = d | s;
            else if (rop == ROP_DPSOA) out = d & (brush | s);
            SetPixel(x, y, out);
        }
    }
}
