// The page image of a text block.
#include "lumen/page/BlockPageImage.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

void CBlockPageImage::AddPiece(const CRLEImage& image, int x, int y, int factor) {
    if (factor != 1 && factor != 2) MRW_INTERNAL_ERROR();
    if (image.IsEmpty() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
    m_pieces.push_back({image, x, y, factor});
}

bool CBlockPageImage::HasInk(const Mrw::CRect& r) const {
    if (r.left > r.right || r.top > r.bottom) return false;
    for (const SPiece& p : m_pieces) {
        // The page columns [left, right] are the piece's [left * f - x, (right + 1) * f - x).
        const int64_t f = p.factor;
        const int64_t left = std::max<int64_t>(int64_t{r.left} * f - p.x, 0);
        const int64_t right = std::min<int64_t>((int64_t{r.right} + 1) * f - p.x, p.image.GetWidth());
        const int64_t top = std::max<int64_t>(int64_t{r.top} * f - p.y, 0);
        const int64_t bottom = std::min<int64_t>((int64_t{r.bottom} + 1) * f - p.y, p.image.GetHeight());
        if (left >= right || top >= bottom) continue;
        if (p.image.CountBlackPixelsInRect(Mrw::CRect(int(left), int(top), int(right), int(bottom))) > 0) return true;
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
