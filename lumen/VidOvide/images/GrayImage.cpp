// Shared 8-bit gray images and per-column threshold arrays, copied on write.
#include "lumen/VidOvide/images/GrayImage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

const Mrw::CError ERR_LU_BAD_GRAY_IMAGE(u"ERR_LU_BAD_GRAY_IMAGE", 1);

namespace {

[[noreturn]] void BadImage(const char* what) {
    Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, Mrw::CUnicodeString::FromAscii(what));
}

// A rectangle lies inside the image when it is not inverted and within the bounds.
bool InsideImage(const CGrayImageBody& b, const Mrw::CRect& r) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
           r.right <= b.width && r.bottom <= b.height;
}

uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

CGrayImage CGrayImage::Create(uint32_t dataSize) { return CGrayImage(new CGrayImageBody(dataSize)); }

CGrayImage CGrayImage::Create(int width, int height, int resolution) {
    if (width < 0 || height < 0) BadImage("negative image size");
    uint64_t size = uint64_t(width) * uint64_t(height);
    if (size > std::numeric_limits<uint32_t>::max()) BadImage("image too large");
    CGrayImage image = Create(static_cast<uint32_t>(size));
    image->width = width;
    image->height = height;
    image->resolution = resolution;
    return image;
}

CGrayImage CGrayImage::Clone(const CGrayImageBody& body) {
    if (body.width < 0 || body.height < 0) MRW_INTERNAL_ERROR();
    CGrayImage copy = Create(body.DataSize());
    copy->width = body.width;
    copy->height = body.height;
    copy->resolution = body.resolution;
    if (body.DataSize() != 0) std::memcpy(copy->Data(), body.Data(), body.DataSize());
    return copy;
}

void CGrayImage::Detach(CGrayImage& holder) {
    if (holder->RefCount() == 1) return;
    holder = Clone(*holder);
}

CGrayImage CGrayImage::CreateForRect(const CGrayImage& source, const Mrw::CRect& rect) {
    const CGrayImageBody& s = *source;
    if (!InsideImage(s, rect)) BadImage("rectangle outside the image");
    CGrayImage image = Create(rect.Width(), rect.Height(), s.resolution);
    for (int y = 0; y < rect.Height(); ++y)
        std::memcpy(image->Row(y), s.Row(rect.top + y) + rect.left, size_t(rect.Width()));
    return image;
}

CGrayImage CGrayImage::CreateScaled(const CGrayImage& source, const Mrw::CRect& rect, int newWidth,
                                    int newHeight) {
    const CGrayImageBody& s = *source;
    if (!InsideImage(s, rect)) BadImage("rectangle outside the image");
    const int rw = rect.Width(), rh = rect.Height();
    if (newWidth == -1) newWidth = rw;
    if (newHeight == -1) newHeight = rh;
    if (newWidth < 0 || newHeight < 0) BadImage("negative image size");
    if ((newWidth > 0 && rw == 0) || (newHeight > 0 && rh == 0)) BadImage("empty rectangle");
    CGrayImage image = Create(newWidth, newHeight, s.resolution);
    for (int y = 0; y < newHeight; ++y) {
        const uint8_t* src = s.Row(rect.top + int((int64_t(rh) / 2 + int64_t(rh) * y) / newHeight));
        uint8_t* dst = image->Row(y);
        if (newWidth == rw) {
            std::memcpy(dst, src + rect.left, size_t(rw));
        } else {
            for (int x = 0; x < newWidth; ++x)
                dst[x] = src[rect.left + int((int64_t(rw) / 2 + int64_t(rw) * x) / newWidth)];
        }
    }
    return image;
}

void CGrayImage::ExcludeColumns(CGrayImage& holder, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, holder->width);
    if (from >= to) return;
    Detach(holder);
    CGrayImageBody& b = *holder;
    for (int y = 0; y < b.height; ++y) std::memset(b.Row(y) + from, kExcludedPixel, size_t(to - from));
}

CGrayImage CGrayImage::MapLevels(const CGrayImage& source, int low, int high) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        int v = ClampByte((low * (255 - i) + high * i) / 255);
        table[i] = static_cast<uint8_t>(v == kExcludedPixel ? 0 : v);
    }
    table[kExcludedPixel] = kExcludedPixel;
    CGrayImage copy = Clone(*source);
    ApplyTable(copy, table);
    return copy;
}

void CGrayImage::ApplyTable(CGrayImage& holder, const uint8_t (&table)[256]) {
    Detach(holder);
    uint8_t* p = holder->Data();
    for (uint32_t i = 0, n = holder->DataSize(); i < n; ++i) p[i] = table[p[i]];
}

CGrayImage CGrayImage::CreateDoubled(const CGrayImage& source) {
    if (!source) return {};
    const CGrayImageBody& s = *source;
    const int W = s.width, H = s.height;
    if (int64_t(W) * 2 > std::numeric_limits<int>::max() / 2 ||
        int64_t(H) * 2 > std::numeric_limits<int>::max() / 2)
        BadImage("image too large");
    CGrayImage image = Create(2 * W, 2 * H, 2 * s.resolution);
    CGrayImageBody& d = *image;
    auto p = [&](int x, int y) { return int(s.Row(y)[x]); };
    // An interpolated pixel becomes the marker only where the pixel it starts from is one.
    auto sum = [&](int v, uint8_t c) {
        uint8_t r = ClampByte((v + 2047) / 4096);
        return r == kExcludedPixel && c != kExcludedPixel ? uint8_t(0) : r;
    };
    for (int y = 0; y < H; ++y) {
        uint8_t* even = d.Row(2 * y);
        uint8_t* odd = d.Row(2 * y + 1);
        const bool yIn = 1 <= y && y < H - 2;
        for (int x = 0; x < W; ++x) {
            const bool xIn = 1 <= x && x < W - 2;
            const uint8_t c = s.Row(y)[x];
            even[2 * x] = c;
            even[2 * x + 1] =
                xIn ? sum(2472 * (p(x, y) + p(x + 1, y)) - 424 * (p(x - 1, y) + p(x + 2, y)), c) : c;
            odd[2 * x] =
                yIn ? sum(2472 * (p(x, y) + p(x, y + 1)) - 424 * (p(x, y - 1) + p(x, y + 2)), c) : c;
            odd[2 * x + 1] =
                xIn && yIn
                    ? sum(1236 * (p(x, y) + p(x + 1, y + 1)) + 1748 * (p(x + 1, y) + p(x, y + 1)) -
                          212 * (p(x - 1, y - 1) + p(x + 2, y + 2)) +
                          300 * (p(x - 1, y + 2) + p(x + 2, y - 1)) -
                          512 * (p(x - 1, y + 1) + p(x + 2, y) + p(x, y + 2) + p(x + 1, y - 1)),
                          c)
                    : c;
        }
    }
    return image;
}

CThresholds CThresholds::Create(uint32_t size) { return CThresholds(new CThresholdsBody(size)); }

void CThresholds::Detach(CThresholds& holder) {
    if (holder->RefCount() == 1) return;
    CThresholds copy = Create(holder->Size());
    if (holder->Size() != 0) std::memcpy(copy->Data(), holder->Data(), holder->Size());
    holder = copy;
}
