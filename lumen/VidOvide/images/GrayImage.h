// Shared 8-bit gray images and per-column threshold arrays, copied on write.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rect.h"

// Raised for a gray image or a parameter that cannot be worked on (%1 says what was wrong).
extern const Mrw::CError ERR_LU_BAD_GRAY_IMAGE;

// Gray values measure ink: 0 is blank paper, 255 full ink. The value 1 marks an excluded pixel;
// no operation here turns another value into 1.
constexpr uint8_t kExcludedPixel = 1;

// The pixels of a gray image: rows of width bytes one after another, no padding. Shared by
// counted holders; a holder changes it only after Detach made it its own. Not locked.
class CGrayImageBody : public Mrw::IObject {
public:
    explicit CGrayImageBody(uint32_t dataSize) : m_pixels(dataSize) {}

    int width = 0;
    int height = 0;
    int resolution = 0;  // dots per inch, as the source gives it
    uint32_t DataSize() const noexcept { return static_cast<uint32_t>(m_pixels.size()); }
    uint8_t* Data() noexcept { return m_pixels.data(); }
    const uint8_t* Data() const noexcept { return m_pixels.data(); }
    // Row y of a body whose data size is width * height; y is not checked.
    uint8_t* Row(int y) noexcept { return m_pixels.data() + static_cast<size_t>(y) * width; }
    const uint8_t* Row(int y) const noexcept {
        return m_pixels.data() + static_cast<size_t>(y) * width;
    }

private:
    std::vector<uint8_t> m_pixels;
};

// Holder of a gray image body, or null. Every access through a null holder is an internal error.
class CGrayImage : public Mrw::CPtr<CGrayImageBody> {
public:
    using Mrw::CPtr<CGrayImageBody>::CPtr;
    CGrayImage(const Mrw::CPtr<CGrayImageBody>& p) noexcept : Mrw::CPtr<CGrayImageBody>(p) {}

    // A body with room for dataSize pixel bytes (zero); the caller sets width, height and
    // resolution.
    static CGrayImage Create(uint32_t dataSize);
    // A body of width * height zero pixels; ERR_LU_BAD_GRAY_IMAGE for a negative size or one
    // whose byte count does not fit 32 bits.
    static CGrayImage Create(int width, int height, int resolution);
    // A copy of body with its own count; a negative width or height is an internal error.
    static CGrayImage Clone(const CGrayImageBody& body);
    // Makes the body this holder's own: a body held only here stays, a shared one is cloned.
    static void Detach(CGrayImage& holder);
    // The pixels of rect (inside source, not clipped) as a new image with source's resolution.
    static CGrayImage CreateForRect(const CGrayImage& source, const Mrw::CRect& rect);
    // rect of source sampled by nearest neighbour to newWidth x newHeight; -1 keeps the
    // rectangle's own size. A rectangle outside source is ERR_LU_BAD_GRAY_IMAGE.
    static CGrayImage CreateScaled(const CGrayImage& source, const Mrw::CRect& rect,
                                   int newWidth, int newHeight);
    // Marks columns [from, to), clipped to the image, as excluded in every row; an empty
    // range leaves the holder (and sharing) untouched.
    static void ExcludeColumns(CGrayImage& holder, int from, int to);
    // A copy in which level i becomes low + (high - low) * i / 255, clamped; 1 stays the marker.
    static CGrayImage MapLevels(const CGrayImage& source, int low, int high);
    // Detaches, then replaces every pixel p by table[p].
    static void ApplyTable(CGrayImage& holder, const uint8_t (&table)[256]);
    // Twice the size and resolution by the interpolation of the enlargement; null gives null.
    static CGrayImage CreateDoubled(const CGrayImage& source);
    // An 8-bit bitmap of the image (resolution 0 by 0, rows top-down as the image holds them;
    // palette entry i is the gray 255 - i, so ink shows dark). Rows whose width is not a
    // multiple of 4 are copied into rows padded with zeros. A null holder or an empty image is
    // an internal error.
    static Mrw::CPtr<CDibBitmap> CreateBitmap(const CGrayImage& holder);
};

// A shared byte array without geometry; the binarizer keeps one threshold byte per column.
class CThresholdsBody : public Mrw::IObject {
public:
    explicit CThresholdsBody(uint32_t size) : m_data(size) {}
    uint32_t Size() const noexcept { return static_cast<uint32_t>(m_data.size()); }
    uint8_t* Data() noexcept { return m_data.data(); }
    const uint8_t* Data() const noexcept { return m_data.data(); }
    uint8_t& operator[](size_t i) noexcept { return m_data[i]; }
    uint8_t operator[](size_t i) const noexcept { return m_data[i]; }

private:
    std::vector<uint8_t> m_data;
};

class CThresholds : public Mrw::CPtr<CThresholdsBody> {
public:
    using Mrw::CPtr<CThresholdsBody>::CPtr;
    CThresholds(const Mrw::CPtr<CThresholdsBody>& p) noexcept : Mrw::CPtr<CThresholdsBody>(p) {}

    // size bytes (zeroed here, though callers must not rely on it).
    static CThresholds Create(uint32_t size);
    // As CGrayImage::Detach.
    static void Detach(CThresholds& holder);
};
