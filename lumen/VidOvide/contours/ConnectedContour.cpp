#include "lumen/VidOvide/contours/ConnectedContour.h"

#include <cmath>

#include "lumen/VidOvide/contours/ContourPartMeasures.h"

CConnectedContour::CConnectedContour(CContour* contour)
    : m_contour(contour), m_image(contour ? contour->GetOwner() : nullptr) {}

CConnectedContour::~CConnectedContour() = default;

CSingleContourPart CConnectedContour::WholePart() const {
    InterpreterCheck(m_contour != nullptr);
    return CSingleContourPart(m_contour);
}

bool CConnectedContour::Contains(const CContourPixel& pixel) const {
    InterpreterCheck(m_contour != nullptr);
    return pixel.contour == m_contour;
}

CContourPixel CConnectedContour::GetExtremePixel(int angle) const { return WholePart().GetExtremePixel(angle); }

CContourPixel CConnectedContour::GetExtremePixelInRect(int angle, const CImageRect& rect) const {
    return WholePart().GetExtremePixelInRect(angle, rect);
}

int CConnectedContour::GetLength() const {
    InterpreterCheck(m_contour != nullptr);
    return m_contour->GetPerimeter();
}

CFixedNumber CConnectedContour::GetExtent(int angle) const { return WholePart().GetExtent(angle); }

CImageRect CConnectedContour::GetRect() const {
    InterpreterCheck(m_contour != nullptr);
    return m_contour->GetPixelRect();
}

CFixedNumber CConnectedContour::GetDistance(CImagePoint point) const { return WholePart().GetDistance(point); }

CContourPixel CConnectedContour::GetNearestPixelInSector(CImagePoint point, int from, int to) const {
    if (!m_contour) return CContourPixel();
    return WholePart().GetNearestPixelInSector(point, from, to);
}

CContourPixel CConnectedContour::GetPixelOnRay(CImagePoint point, int angle) const {
    if (!m_contour) return CContourPixel();
    return WholePart().GetPixelOnRay(point, angle);
}

CContourPixel CConnectedContour::GetNearestPixel(CImagePoint point) const {
    if (!m_contour) return CContourPixel();
    return WholePart().GetNearestPixel(point);
}

CContourPixel CConnectedContour::GetNearestPixelWithDirection(CImagePoint point, int angle) const {
    if (!m_contour) return CContourPixel();
    return WholePart().GetNearestPixelWithDirection(point, angle);
}

Mrw::CPtr<CContourImage> CConnectedContour::GetContourImage() const {
    InterpreterCheck(m_contour != nullptr);
    return m_image;
}

CFixedNumber CConnectedContour::GetStrokeWidth() const {
    if (!m_contour) return kUndefinedFixed;
    return WholePart().GetStrokeWidth();
}

void CConnectedContour::Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const {
    if (!m_contour || m_contour->GetPixelCount() < 2) return;
    Mrw::CArray<CShortPair> points(m_contour->GetPixels());
    points.Add(points[0]);
    const Mrw::CArray<CShortPair>* arrays[1] = {&points};
    DrawContourPolylines(SContourDrawArgs{canvas, pen, scale, offsetX, offsetY}, arrays, 1);
}

// ---- whole-contour operations ----

CContour* GetPartContour(const CImageContourPart& part) {
    if (auto* single = dynamic_cast<const CSingleContourPart*>(&part)) return single->GetContour();
    if (auto* whole = dynamic_cast<const CConnectedContour*>(&part)) return whole->GetContour();
    return nullptr;
}

namespace {

CContour& CheckedContour(const CImageContourPart& part) {
    CContour* c = GetPartContour(part);
    InterpreterCheck(c != nullptr);
    return *c;
}

}  // namespace

CFixedNumber GetContourConcavityDepth(const CImageContourPart& part, CFixedNumber threshold) {
    CContour& c = CheckedContour(part);
    int n = c.GetPixelCount();
    InterpreterCheck(n > 0);
    if (n == 1) return CFixedNumber(0);
    CContourPixel right = part.GetExtremePixel(0);
    // A tie on a pixel shared with another contour may answer on that contour; its index
    // means nothing on this one.
    InterpreterCheck(right.contour == &c && right.index >= 0 && right.index < n);
    int k = right.index;
    CSingleContourPart around(&c, k, k == 0 ? n - 1 : k - 1);
    return GetConcavityDepth(around, c.GetArea() > 0, threshold);
}

CImageRect GetCheckedObjectFrameRect(const CImageContourPart& part) {
    CContour& c = CheckedContour(part);
    CImageRect r = part.GetRect();
    if (c.GetArea() > 0) r = CImageRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    return r;
}

bool IsInsideContourOf(const CImageContourPart& part, const CImageContourPart& other) {
    CContour& c = CheckedContour(part);
    CContour& o = CheckedContour(other);
    return o.IsAncestorOf(&c);
}

double GetEllipseDeviation(const CImageContourPart& part) {
    CContour& c = CheckedContour(part);
    CImageRect r = part.GetRect();
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w < 2) w = 1;
    if (h < 2) h = 1;
    int n = c.GetPixelCount();
    InterpreterCheck(n > 0);
    double sum = 0;
    for (const CShortPair& p : c.GetPixels()) {
        double u = double(p.x - r.left) / w - 0.5, v = double(p.y - r.top) / h - 0.5;
        sum += std::fabs(u * u + v * v - 0.25);
    }
    return sum / n;
}
