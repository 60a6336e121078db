// The page image of a text block.
#include "lumen/page/BlockPageImage.h"

#include <algorithm>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

void CBlockPageImage::AddPiece(const CRLEImage& image, int x, int y, int factor) {
    if (factor != 1 && factor != 2) MRW_INTERNAL_ERROR();
    if (image.IsEmpty() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
    // Every character written asks for ink: each row's runs are found at once.
    std::vector<uint32_t> rows(size_t(image.GetHeight()));
    const uint32_t* words = image.GetRunData();
    uint32_t at = 0;
    for (uint32_t& row : rows) {
        row = at;
        while (words[at++] != RLE_LINE_END) {
        }
    }
    m_pieces.push_back({image, x, y, factor, std::move(rows)});
}

bool CBlockPageImage::HasInk(const Mrw::CRect& r) const {
    if (r.left > r.right || r.top > r.bottom) return false;
    // The latest piece first: a box mostly lies in the band of the line being written.
    for (auto it = m_pieces.rbegin(); it != m_pieces.rend(); ++it) {
        const SPiece& p = *it;
        // The page columns [left, right] are the piece's [left * f - x, (right + 1) * f - x).
        const int64_t f = p.factor;
        const int64_t left = std::max<int64_t>(int64_t{r.left} * f - p.x, 0);
        const int64_t right = std::min<int64_t>((int64_t{r.right} + 1) * f - p.x, p.image.GetWidth());
        const int64_t top = std::max<int64_t>(int64_t{r.top} * f - p.y, 0);
        const int64_t bottom = std::min<int64_t>((int64_t{r.bottom} + 1) * f - p.y, p.image.GetHeight());
        if (left >= right || top >= bottom) continue;
        const uint32_t* words = p.image.GetRunData();
        for (int64_t row = top; row < bottom; ++row)
            // Runs rise along a row, and the word that ends it starts beyond every column.
            for (const uint32_t* w = words + p.rows[size_t(row)]; RLEStart(*w) < right; ++w)
                if (RLEEnd(*w) > left) return true;
    }
    return false;
}

Mrw::CRect CBlockPageImage::ClipAndGrow(const Mrw::CRect& rect) const {
    constexpr const char* kText = "Lumen/Text";
    const Mrw::CRect whole(m_bounds.left, m_bounds.top, m_bounds.right - 1, m_bounds.bottom - 1);
    Mrw::CRect r(std::max(rect.left, whole.left), std::max(rect.top, whole.top), std::min(rect.right, whole.right),
                 std::min(rect.bottom, whole.bottom));
    if (!HasInk(r)) {
        if (!HasInk(whole)) Mrw::GenerateInternalError(kText, 1068);
        // A rectangle that the clipping left inverted first closes on the bounds' edge.
        if (r.left > r.right) r.left = r.right = rect.left > whole.right ? whole.right : whole.left;
        if (r.top > r.bottom) r.top = r.bottom = rect.top > whole.bottom ? whole.bottom : whole.top;
        while (!HasInk(r)) {
            r = Mrw::CRect(std::max(r.left - 1, whole.left), std::max(r.top - 1, whole.top),
                           std::min(r.right + 1, whole.right), std::min(r.bottom + 1, whole.bottom));
        }
    }
    if (r.left > r.right || r.top > r.bottom) Mrw::GenerateInternalError(kText, 1080);
    return r;
}
