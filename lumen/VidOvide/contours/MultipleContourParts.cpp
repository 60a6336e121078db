#include "lumen/VidOvide/contours/MultipleContourParts.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "lumen/VidOvide/contours/VecTools.h"

namespace {

const CShortPair& PointOf(const CContourPixel& p) { return p.contour->GetPixels()[p.index]; }

bool IsTopLevel(const CContour& c) {
    return c.GetParent() == static_cast<const Mrw::CTreeBase*>(c.GetOwner());
}

Mrw::CPtr<CSingleContourPart> NewPart(CContour* contour, int start, int end) {
    return Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(contour, start, end));
}

void AddTree(CMultipleContourParts& set, const CContour& c) {
    for (CContour* child : c) {
        set.AddContour(CConnectedContour(child));
        AddTree(set, *child);
    }
}

}  // namespace

CMultipleContourParts::CMultipleContourParts(const CMultipleContourParts& other) : CImageContourPart() {
    AddAll(other);
}

CMultipleContourParts::~CMultipleContourParts() = default;

Mrw::CPtr<CMultipleContourParts> CMultipleContourParts::CreateFromList(const CImageContourPart& part) {
    CContour* c = GetPartContour(part);
    InterpreterCheck(c != nullptr);
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    for (CContour* child : *c) set->m_contours.Add(Mrw::CPtr<CConnectedContour>(new CConnectedContour(child)));
    return set;
}

Mrw::CPtr<CMultipleContourParts> CMultipleContourParts::CreateFromTree(const CImageContourPart& part) {
    CContour* c = GetPartContour(part);
    InterpreterCheck(c != nullptr);
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    AddTree(*set, *c);
    return set;
}

template <class F>
void CMultipleContourParts::ForEachMember(F f) const {
    for (const auto& c : m_contours) f(static_cast<const CImageContourPart&>(*c));
    for (const auto& p : m_parts) f(static_cast<const CImageContourPart&>(*p));
}

// ---- the interface over all members ----

bool CMultipleContourParts::Contains(const CContourPixel& pixel) const {
    bool found = false;
    ForEachMember([&](const CImageContourPart& m) { found = found || m.Contains(pixel); });
    return found;
}

CContourPixel CMultipleContourParts::GetExtremePixelInRect(int angle, const CImageRect& rect) const {
    InterpreterCheck(IsDefined());
    int64_t c = CosDegreesFixed(angle), s = SinDegreesFixed(angle);
    int64_t best = INT32_MIN;
    CContourPixel result;
    ForEachMember([&](const CImageContourPart& m) {
        CContourPixel p = m.GetExtremePixelInRect(angle, rect);
        if (!p.IsDefined()) return;
        const CShortPair& q = PointOf(p);
        int64_t score = q.x * c + q.y * s;
        if (score > best) {
            best = score;
            result = p;
        }
    });
    return result;
}

CContourPixel CMultipleContourParts::GetExtremePixel(int angle) const {
    InterpreterCheck(IsDefined());
    int64_t c = CosDegreesFixed(angle), s = SinDegreesFixed(angle);
    int64_t best = INT32_MIN;
    CContourPixel result;
    ForEachMember([&](const CImageContourPart& m) {
        CContourPixel p = m.GetExtremePixel(angle);
        InterpreterCheck(p.IsDefined());
        const CShortPair& q = PointOf(p);
        int64_t score = q.x * c + q.y * s;
        if (score > best) {
            best = score;
            result = p;
        }
    });
    return result;
}

int CMultipleContourParts::GetLength() const {
    InterpreterCheck(IsDefined());
    int sum = 0;
    ForEachMember([&](const CImageContourPart& m) { sum += m.GetLength(); });
    return sum;
}

CFixedNumber CMultipleContourParts::GetExtent(int angle) const {
    InterpreterCheck(IsDefined());
    CContourPixel p = GetExtremePixel(ReverseAngle(angle)), q = GetExtremePixel(angle);
    InterpreterCheck(p.IsDefined() && q.IsDefined());
    return CFixedNumber(GetVectorLength(PointOf(p), PointOf(q)) * CFixedNumber::kOne);
}

CImageRect CMultipleContourParts::GetRect() const {
    InterpreterCheck(IsDefined());
    CImageRect r(32767, 32767, -32768, -32768);
    ForEachMember([&](const CImageContourPart& m) {
        CImageRect q = m.GetRect();
        r = CImageRect(std::min(r.left, q.left), std::min(r.top, q.top), std::max(r.right, q.right),
                       std::max(r.bottom, q.bottom));
    });
    return r;
}

CFixedNumber CMultipleContourParts::GetDistance(CImagePoint point) const {
    InterpreterCheck(IsDefined());
    CFixedNumber best(INT32_MAX);
    ForEachMember([&](const CImageContourPart& m) { best = std::min(best, m.GetDistance(point)); });
    return best;
}

template <class Ask>
CContourPixel CMultipleContourParts::NearestOfMembers(CImagePoint point, Ask ask) const {
    InterpreterCheck(IsDefined());
    int64_t best = INT64_MAX;
    CContourPixel result;
    ForEachMember([&](const CImageContourPart& m) {
        CContourPixel p = ask(m);
        if (!p.IsDefined()) return;
        const CShortPair& q = PointOf(p);
        int64_t dx = q.x - point.x, dy = q.y - point.y, d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            result = p;
        }
    });
    return result;
}

CContourPixel CMultipleContourParts::GetNearestPixelInSector(CImagePoint point, int from, int to) const {
    return NearestOfMembers(point, [&](const CImageContourPart& m) { return m.GetNearestPixelInSector(point, from, to); });
}

CContourPixel CMultipleContourParts::GetPixelOnRay(CImagePoint point, int angle) const {
    return NearestOfMembers(point, [&](const CImageContourPart& m) { return m.GetPixelOnRay(point, angle); });
}

CContourPixel CMultipleContourParts::GetNearestPixel(CImagePoint point) const {
    return NearestOfMembers(point, [&](const CImageContourPart& m) { return m.GetNearestPixel(point); });
}

CContourPixel CMultipleContourParts::GetNearestPixelWithDirection(CImagePoint point, int angle) const {
    return NearestOfMembers(point,
                            [&](const CImageContourPart& m) { return m.GetNearestPixelWithDirection(point, angle); });
}

Mrw::CPtr<CContourImage> CMultipleContourParts::GetContourImage() const {
    InterpreterCheck(IsDefined());
    if (!m_contours.IsEmpty()) return m_contours[0]->GetContourImage();
    return m_parts[0]->GetContourImage();
}

CFixedNumber CMultipleContourParts::GetStrokeWidth() const {
    InterpreterCheck(IsDefined());
    int64_t sum = 0;
    ForEachMember([&](const CImageContourPart& m) { sum += m.GetStrokeWidth().value; });
    return CFixedNumber(int32_t(sum / GetCount()));
}

void CMultipleContourParts::Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const {
    ForEachMember([&](const CImageContourPart& m) { m.Draw(canvas, pen, scale, offsetX, offsetY); });
}

void CMultipleContourParts::RemoveAll() {
    m_parts.SetSize(0);
    m_contours.SetSize(0);
}

// ---- set algebra ----

void CMultipleContourParts::CheckSameImage(const CSingleContourPart& part) const {
    if (IsDefined()) InterpreterCheck(part.GetContourImage() == GetContourImage());
}

int CMultipleContourParts::FindWholeContour(const CContour* contour) const {
    for (int i = 0; i < m_contours.GetSize(); ++i)
        if (m_contours[i]->GetContour() == contour) return i;
    return -1;
}

void CMultipleContourParts::AddPart(const CSingleContourPart& part) {
    CContour* contour = part.GetContour();
    InterpreterCheck(contour != nullptr);
    CheckSameImage(part);
    if (FindWholeContour(contour) >= 0) return;
    int start = part.GetStart(), end = part.GetEnd();
    for (int i = m_parts.GetSize() - 1; i >= 0; --i) {
        const CSingleContourPart& e = *m_parts[i];
        CSingleContourPart c(contour, start, end);
        if (!e.Overlaps(c)) continue;
        bool startIn = c.Contains(CContourPixel(contour, e.GetStart()));
        bool endIn = c.Contains(CContourPixel(contour, e.GetEnd()));
        if (!startIn && !endIn) return;  // the stretch lies inside e
        if (startIn && endIn) {
            if (e.Contains(CContourPixel(contour, start)) && start != e.GetStart()) {
                // Together they go all the way round.
                AddContour(part);
                return;
            }
        } else if (startIn) {
            end = e.GetEnd();
        } else {
            start = e.GetStart();
        }
        m_parts.RemoveAt(i);
    }
    m_parts.Add(NewPart(contour, start, end));
}

void CMultipleContourParts::SubtractPart(const CSingleContourPart& part) {
    CContour* contour = part.GetContour();
    InterpreterCheck(contour != nullptr);
    CheckSameImage(part);
    int ps = part.GetStart(), pe = part.GetEnd();
    int whole = FindWholeContour(contour);
    if (whole >= 0) {
        m_contours.RemoveAt(whole);
        m_parts.Add(NewPart(contour, pe, ps));
        return;
    }
    for (int i = m_parts.GetSize() - 1; i >= 0; --i) {
        Mrw::CPtr<CSingleContourPart> e = m_parts[i];
        if (!e->Overlaps(part)) continue;
        bool a = part.Contains(CContourPixel(contour, e->GetStart()));
        bool b = part.Contains(CContourPixel(contour, e->GetEnd()));
        m_parts.RemoveAt(i);
        if (!a && !b) {
            m_parts.Add(NewPart(contour, e->GetStart(), ps));
            m_parts.Add(NewPart(contour, pe, e->GetEnd()));
        } else if (b && !a) {
            m_parts.Add(NewPart(contour, e->GetStart(), ps));
        } else if (a && !b) {
            m_parts.Add(NewPart(contour, pe, e->GetEnd()));
        } else if (e->Contains(CContourPixel(contour, ps)) && ps != e->GetStart()) {
            m_parts.Add(NewPart(contour, pe, ps));
        }
    }
}

void CMultipleContourParts::AddContour(const CImageContourPart& part) {
    CContour* contour = GetPartContour(part);
    InterpreterCheck(contour != nullptr);
    RemoveContour(part);
    m_contours.Add(Mrw::CPtr<CConnectedContour>(new CConnectedContour(contour)));
}

void CMultipleContourParts::RemoveContour(const CImageContourPart& part) {
    CContour* contour = GetPartContour(part);
    InterpreterCheck(contour != nullptr);
    int whole = FindWholeContour(contour);
    if (whole >= 0) {
        m_contours.RemoveAt(whole);
        return;
    }
    for (int i = m_parts.GetSize() - 1; i >= 0; --i)
        if (m_parts[i]->GetContour() == contour) m_parts.RemoveAt(i);
}

void CMultipleContourParts::AddAll(const CMultipleContourParts& other) {
    // other may be this set: walk copies of its lists.
    auto contours = other.m_contours;
    auto parts = other.m_parts;
    for (const auto& c : contours) AddContour(*c);
    for (const auto& p : parts) AddPart(*p);
}

void CMultipleContourParts::SubtractAll(const CMultipleContourParts& other) {
    auto contours = other.m_contours;
    auto parts = other.m_parts;
    for (const auto& c : contours) RemoveContour(*c);
    for (const auto& p : parts) SubtractPart(*p);
}

void CMultipleContourParts::KeepLevel(bool topLevel) {
    for (int i = m_contours.GetSize() - 1; i >= 0; --i) {
        CContour* c = m_contours[i]->GetContour();
        InterpreterCheck(c != nullptr);
        if (IsTopLevel(*c) != topLevel) m_contours.RemoveAt(i);
    }
    for (int i = m_parts.GetSize() - 1; i >= 0; --i) {
        CContour* c = m_parts[i]->GetContour();
        InterpreterCheck(c != nullptr);
        if (IsTopLevel(*c) != topLevel) m_parts.RemoveAt(i);
    }
}

void CMultipleContourParts::KeepTopLevel() { KeepLevel(true); }
void CMultipleContourParts::KeepNested() { KeepLevel(false); }

// ---- choices ----

template <class Score>
Mrw::CPtr<CConnectedContour> CMultipleContourParts::ChooseContour(Score score) const {
    const CConnectedContour* chosen = nullptr;
    int64_t best = 0;
    for (const auto& c : m_contours) {
        int64_t s = score(*c);
        if (!chosen || s > best) {
            chosen = c.Get();
            best = s;
        }
    }
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour(chosen ? chosen->GetContour() : nullptr));
}

template <class Score>
Mrw::CPtr<CSingleContourPart> CMultipleContourParts::ChoosePart(Score score) const {
    const CSingleContourPart* chosen = nullptr;
    int64_t best = 0;
    for (const auto& p : m_parts) {
        int64_t s = score(*p);
        if (!chosen || s > best) {
            chosen = p.Get();
            best = s;
        }
    }
    if (!chosen) return Mrw::CPtr<CSingleContourPart>(new CSingleContourPart());
    return NewPart(chosen->GetContour(), chosen->GetStart(), chosen->GetEnd());
}

Mrw::CPtr<CConnectedContour> CMultipleContourParts::GetLargestContour() const {
    return ChooseContour([](const CConnectedContour& c) {
        CImageSegment d = c.GetContour()->GetDiameter();
        return int64_t(GetVectorLength(d.first, d.second));
    });
}

Mrw::CPtr<CConnectedContour> CMultipleContourParts::GetLargestAreaContour() const {
    return ChooseContour([](const CConnectedContour& c) { return std::llabs(int64_t(c.GetContour()->GetArea())); });
}

// Smaller top and left win: they score negated.
Mrw::CPtr<CConnectedContour> CMultipleContourParts::GetTopContour() const {
    return ChooseContour([](const CConnectedContour& c) { return -int64_t(c.GetRect().top); });
}

Mrw::CPtr<CConnectedContour> CMultipleContourParts::GetBottomContour() const {
    return ChooseContour([](const CConnectedContour& c) { return int64_t(c.GetRect().bottom); });
}

Mrw::CPtr<CConnectedContour> CMultipleContourParts::GetLeftContour() const {
    return ChooseContour([](const CConnectedContour& c) { return -int64_t(c.GetRect().left); });
}

Mrw::CPtr<CConnectedContour> CMultipleContourParts::GetRightContour() const {
    return ChooseContour([](const CConnectedContour& c) { return int64_t(c.GetRect().right); });
}

Mrw::CPtr<CSingleContourPart> CMultipleContourParts::GetLongestPart() const {
    return ChoosePart([](const CSingleContourPart& p) { return int64_t(p.GetLength()); });
}

Mrw::CPtr<CSingleContourPart> CMultipleContourParts::GetTopPart() const {
    return ChoosePart([](const CSingleContourPart& p) { return -int64_t(p.GetRect().top); });
}

Mrw::CPtr<CSingleContourPart> CMultipleContourParts::GetBottomPart() const {
    return ChoosePart([](const CSingleContourPart& p) { return int64_t(p.GetRect().bottom); });
}
