// Small images of 16-bit ink densities with a stated maximum: the user patterns accumulate
// samples in them, rescale them to a common size or maximum, and draw them as bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Object.h"

// width x height values, row-major, row 0 first: 0 no ink, the maximum full ink. The count is
// plain: a body belongs to one thread. Bodies are read-only once made; every operation below
// makes a new one.
class CGreyBitmapBody : public Mrw::CFastObject {
public:
    CGreyBitmapBody(int width, int height)
        : m_width(width), m_height(height), m_values(size_t(width) * size_t(height)) {}

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    // -1 while the body is new.
    int Maximum() const noexcept { return m_maximum; }
    void SetMaximum(int maximum) noexcept { m_maximum = maximum; }
    int16_t* Values() noexcept { return m_values.data(); }
    const int16_t* Values() const noexcept { return m_values.data(); }
    // Row y; y is not checked.
    int16_t* Row(int y) noexcept { return m_values.data() + size_t(y) * size_t(m_width); }
    const int16_t* Row(int y) const noexcept {
        return m_values.data() + size_t(y) * size_t(m_width);
    }

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_maximum = -1;
    std::vector<int16_t> m_values;
};

class CGreyBitmap : public Mrw::CPtr<CGreyBitmapBody> {
public:
    using Mrw::CPtr<CGreyBitmapBody>::CPtr;
    CGreyBitmap(const Mrw::CPtr<CGreyBitmapBody>& p) noexcept : Mrw::CPtr<CGreyBitmapBody>(p) {}

    // A body of width x height zero values, maximum -1. A width or height below 1 is an
    // internal error; so is one whose value count does not fit 31 bits.
    static CGreyBitmap Create(int width, int height);
    // Same size, maximum newMaximum: v becomes v * newMaximum / old maximum, rounded up for a
    // positive product and truncated toward zero otherwise. A null source, a new maximum below
    // 1 or a source maximum below 1 is an internal error.
    static CGreyBitmap Rescale(const CGreyBitmap& source, int newMaximum);
    // The source itself when the width is unchanged, else a new body resampled by an even
    // split (copying when enlarging, means rounded up when shrinking). A null source or a new
    // width below 1 is an internal error.
    static CGreyBitmap ScaleWidth(const CGreyBitmap& source, int newWidth);
    // The same along the columns.
    static CGreyBitmap ScaleHeight(const CGreyBitmap& source, int newHeight);
    // ScaleWidth, then ScaleHeight.
    static CGreyBitmap Scale(const CGreyBitmap& source, int newWidth, int newHeight);
    // An 8-bit bitmap of the values (CreateGreyBitmapDib). A null holder or a maximum below 1
    // is an internal error.
    static Mrw::CPtr<CDibBitmap> CreateDib(const CGreyBitmap& holder);
};

// The boundaries of an even split of total into parts: parts + 1 increasing values from 0 to
// total. start seeds the remainder's accumulator. parts must be at least 1.
std::vector<int> EvenSplit(int total, int parts, int start);
