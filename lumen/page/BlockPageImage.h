// The page image of one text block as the page driver reads it: the bands of its lines and
// the images of its drop capitals, each placed on the page, within the rectangle of the block's
// image. The block is streamed band by band and never held whole; these pieces are exactly
// the pixels the recognizer saw, and everything else reads as paper.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

class CBlockPageImage {
public:
    // bounds: the block image's rectangle in page pixels, right and bottom exclusive.
    explicit CBlockPageImage(const Mrw::CRect& bounds = Mrw::CRect()) : m_bounds(bounds) {}

    const Mrw::CRect& GetBounds() const noexcept { return m_bounds; }

    // Adds a piece whose pixel (0, 0) lies at (x, y) of a grid factor times finer than the
    // page (1, or 2 for a band doubled for its low resolution; another factor is an internal
    // error). The image's body is shared, not copied; an empty image adds nothing.
    void AddPiece(const CRLEImage& image, int x, int y, int factor = 1);

    // Whether a piece holds a black pixel in rect (page pixels, every corner inclusive; an
    // empty rect holds none).
    bool HasInk(const Mrw::CRect& rect) const;

    // rect (page pixels, corners inclusive) clipped to the bounds and, while it holds no black
    // pixel, grown by one pixel on every side within the bounds. Internal errors (source
    // "Lumen/Text"): no black pixel within the bounds (line 1068), an empty result (line 1080).
    Mrw::CRect ClipAndGrow(const Mrw::CRect& rect) const;

private:
    struct SPiece {
        CRLEImage image;
        int x, y, factor;
        std::vector<uint32_t> rows;  // where each row's runs begin in the image's run words
    };
    Mrw::CRect m_bounds;
    std::vector<SPiece> m_pieces;
};
