// Rectangle sets of the host's regions.
#include "host/HostRegion.h"

namespace {

// The parts of a that lie outside b (at most four).
void Subtract(const Mrw::CRect& a, const Mrw::CRect& b, std::vector<Mrw::CRect>& out) {
    Mrw::CRect i;
    if (!i.IntersectRect(a, b)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) out.emplace_back(a.left, a.top, a.right, i.top);
    if (i.bottom < a.bottom) out.emplace_back(a.left, i.bottom, a.right, a.bottom);
    if (a.left < i.left) out.emplace_back(a.left, i.top, i.left, i.bottom);
    if (i.right < a.right) out.emplace_back(i.right, i.top, a.right, i.bottom);
}

}  // namespace

Mrw::CPtr<IRecognizerRegion> CHostRegion::Clone() const {
    Mrw::CPtr<CHostRegion> copy(new CHostRegion);
    copy->m_rects = m_rects;
    return copy;
}

void CHostRegion::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_rects.clear();
    AddRectangle(Mrw::CRect(left, top, right, bottom));
}

void CHostRegion::CutRect(const Mrw::CRect& rect) {
    if (rect.IsRectEmpty()) return;
    std::vector<Mrw::CRect> kept;
    for (const Mrw::CRect& r : m_rects) Subtract(r, rect, kept);
    m_rects = std::move(kept);
}

void CHostRegion::AddRectangle(const Mrw::CRect& rect) {
    if (rect.IsRectEmpty()) return;
    std::vector<Mrw::CRect> parts{rect};
    for (const Mrw::CRect& r : m_rects) {
        std::vector<Mrw::CRect> rest;
        for (const Mrw::CRect& p : parts) Subtract(p, r, rest);
        parts = std::move(rest);
    }
    m_rects.insert(m_rects.end(), parts.begin(), parts.end());
}

void CHostRegion::CopyFrom(const IRecognizerRegion& other) {
    if (&other == this) return;
    if (const auto* host = dynamic_cast<const CHostRegion*>(&other)) {
        m_rects = host->m_rects;
        return;
    }
    // A region the host did not make is known by its bounding rectangle only.
    m_rects.clear();
    AddRectangle(other.GetRect());
}

Mrw::CRect CHostRegion::GetRect() const {
    Mrw::CRect box;
    for (const Mrw::CRect& r : m_rects) box.UnionRect(box, r);
    return box;
}

Mrw::CPtr<IRecognizerRegion> CHostRegions::Create() { return Mrw::CPtr<IRecognizerRegion>(new CHostRegion(m_block)); }

void CHostRegions::GetRectangles(Mrw::CArray<Mrw::CRect>& rects) const {
    rects.SetSize(0);
    if (!m_block.IsRectEmpty()) rects.Add(m_block);
}
