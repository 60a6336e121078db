#include "lumen/VidOvide/contours/ContourPart.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/ImageContourPart";

[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

class CNoDrawing : public IContourDrawing {
public:
    void DrawPolylines(const SContourDrawArgs&, const Mrw::CArray<CShortPair>* const*, int) override {}
};

int Sign(int v) { return (v > 0) - (v < 0); }

// Direction of an 8-neighbour step; 0 for no step.
int StepAngle(CShortPair from, CShortPair to) {
    int dx = Sign(to.x - from.x), dy = Sign(to.y - from.y);
    return dx == 0 && dy == 0 ? 0 : GetVectorAngle(dx, dy);
}

}  // namespace

IContourDrawing::~IContourDrawing() = default;

void IContourDrawing::FillBlackPixels(const SContourDrawArgs&, const CRecognizerImage&) {}

IContourDrawing& NoContourDrawing() {
    static CNoDrawing none;
    return none;
}

void DrawContourPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays, int count) {
    if (!args.canvas || args.pen == 0) Mrw::GenerateInternalError("VidOvide/DrawTools", 75);
    args.canvas->DrawPolylines(args, arrays, count);
}

CFixedNumber StrokeWidthFromPerimeterAndArea(int64_t perimeter, int64_t area, int areaFactor) {
    int64_t p4 = perimeter + 4;
    int64_t x = p4 * p4 - int64_t(areaFactor) * area;
    if (x <= 0) return CFixedNumber(int32_t((p4 / 4) * 1024));
    return CFixedNumber(int32_t((p4 * 1024 - int64_t(std::sqrt(double(x)) * 1024)) / 4));
}

int GetContourPixelDirection(const CContour& contour, int index) {
    int n = contour.GetPixelCount();
    InterpreterCheck(index >= 0 && index < n);
    const CShortPair* p = contour.GetPixels().GetBuffer();
    CShortPair before = p[(index + n - 1) % n], at = p[index], after = p[(index + 1) % n];
    int in = StepAngle(before, at), out = StepAngle(at, after);
    return NormalizeAngle(in + NormalizeAngle(out - in) / 2);
}

CImageContourPart::~CImageContourPart() = default;

// ---- construction ----

CSingleContourPart::CSingleContourPart(CContour* contour)
    : m_contour(contour), m_image(contour ? contour->GetOwner() : nullptr), m_start(0),
      m_end(contour ? contour->GetPixelCount() - 1 : 0) {}

CSingleContourPart::CSingleContourPart(CContour* contour, int32_t start, int32_t end)
    : m_contour(contour), m_image(contour ? contour->GetOwner() : nullptr), m_start(start), m_end(end) {}

CSingleContourPart::CSingleContourPart(const CContourPixel& from, const CContourPixel& to)
    : m_contour(from.contour), m_start(from.index), m_end(to.index) {
    if (from.contour != to.contour) Fail(147);
    m_image = m_contour ? m_contour->GetOwner() : nullptr;
}

CSingleContourPart::~CSingleContourPart() = default;

int CSingleContourPart::GetPixelCount() const {
    if (!m_contour) return 0;
    if (m_start <= m_end) return m_end - m_start + 1;
    return m_contour->GetPixelCount() - m_start + m_end + 1;
}

int CSingleContourPart::IndexAt(int k) const {
    int i = m_start + k, n = m_contour->GetPixelCount();
    return i >= n ? i - n : i;
}

CShortPair CSingleContourPart::PixelAt(int k) const { return m_contour->GetPixels().GetBuffer()[IndexAt(k)]; }

// ---- the interface ----

bool CSingleContourPart::Contains(const CContourPixel& pixel) const {
    if (!m_contour || pixel.contour != m_contour) return false;
    int i = pixel.index;
    if (m_start < m_end) return m_start <= i && i <= m_end;
    return i >= m_start || i <= m_end;
}

CImageRect CSingleContourPart::GetRect() const {
    if (!m_rect.IsEmpty()) return m_rect;
    InterpreterCheck(m_contour != nullptr);
    int n = GetPixelCount();
    CShortPair p = PixelAt(0);
    CImageRect r(p.x, p.y, p.x, p.y);
    for (int k = 1; k < n; ++k) {
        CShortPair q = PixelAt(k);
        r = CImageRect(std::min(r.left, q.x), std::min(r.top, q.y), std::max(r.right, q.x), std::max(r.bottom, q.y));
    }
    m_rect = r;
    return r;
}

int CSingleContourPart::GetLength() const {
    if (m_length == -1) {
        InterpreterCheck(m_contour != nullptr);
        m_length = m_contour->GetArcLength(m_start, m_end);
    }
    return m_length;
}

CFixedNumber CSingleContourPart::GetDistance(CImagePoint q) const {
    InterpreterCheck(m_contour != nullptr);
    int best = 32767;
    for (int k = 0, n = GetPixelCount(); k < n; ++k) {
        CShortPair p = PixelAt(k);
        best = std::min(best, GetVectorLength(std::abs(p.x - q.x) * 32, std::abs(p.y - q.y) * 32));
    }
    return CFixedNumber(best * 32);
}

CContourPixel CSingleContourPart::GetNearestPixel(CImagePoint q) const {
    if (!m_contour) return CContourPixel();
    // The best starts above every distance of 16-bit points, so there is always a result.
    int64_t best = INT64_MAX;
    int bestIndex = m_start;
    for (int k = 0, n = GetPixelCount(); k < n; ++k) {
        CShortPair p = PixelAt(k);
        int64_t dx = p.x - q.x, dy = p.y - q.y, d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            bestIndex = IndexAt(k);
        }
    }
    return CContourPixel(m_contour, bestIndex);
}

CContourPixel CSingleContourPart::GetNearestPixelWithDirection(CImagePoint q, int angle) const {
    InterpreterCheck(m_contour != nullptr);
    int64_t best = INT64_MAX;
    int bestIndex = -1;
    for (int k = 0, n = GetPixelCount(); k < n; ++k) {
        int i = IndexAt(k);
        if (std::abs(NormalizeAngle(GetContourPixelDirection(*m_contour, i) - angle)) >= 46) continue;
        CShortPair p = PixelAt(k);
        int64_t dx = p.x - q.x, dy = p.y - q.y, d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex < 0 ? CContourPixel() : CContourPixel(m_contour, bestIndex);
}

CContourPixel CSingleContourPart::GetPixelOnRay(CImagePoint q, int angle) const {
    if (!m_contour) return CContourPixel();
    int a = NormalizeAngle(angle);
    int64_t s = SinDegreesFixed(a), c = CosDegreesFixed(a);
    int64_t best = -1024, previousAcross = 0;
    int bestIndex = -1;
    for (int k = 0, n = GetPixelCount(); k < n; ++k) {
        CShortPair p = PixelAt(k);
        int64_t dx = p.x - q.x, dy = p.y - q.y;
        int64_t along = dx * c + dy * s, across = dy * c - dx * s;
        bool crossing = ((across * previousAcross) >> 10) < 0;
        previousAcross = across;
        if (along < 0 || !(std::abs(2 * across) < 1024 || crossing)) continue;
        if (best == -1024 || along < best) {
            best = along;
            bestIndex = IndexAt(k);
        }
    }
    return bestIndex < 0 ? CContourPixel() : CContourPixel(m_contour, bestIndex);
}

CContourPixel CSingleContourPart::GetNearestPixelInSector(CImagePoint q, int from, int to) const {
    if (!m_contour) return CContourPixel();
    int64_t s1 = SinDegreesFixed(NormalizeAngle(from)), c1 = CosDegreesFixed(NormalizeAngle(from));
    int64_t s2 = SinDegreesFixed(NormalizeAngle(to)), c2 = CosDegreesFixed(NormalizeAngle(to));
    int64_t best = INT64_MAX;
    int bestIndex = -1;
    for (int k = 0, n = GetPixelCount(); k < n; ++k) {
        CShortPair p = PixelAt(k);
        int64_t dx = p.x - q.x, dy = p.y - q.y;
        int64_t v1 = dx * s1 - dy * c1, v2 = dx * s2 - dy * c2;
        bool inside = from < to ? (v2 >= 0 && v1 <= 0) : (v2 >= 0 || v1 <= 0);
        if (!inside) continue;
        int64_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            bestIndex = IndexAt(k);
        }
    }
    return bestIndex < 0 ? CContourPixel() : CContourPixel(m_contour, bestIndex);
}

CContourPixel CSingleContourPart::GetExtremePixelInRect(int angle, const CImageRect& r) const {
    InterpreterCheck(m_contour != nullptr);
    InterpreterCheck(angle != -32768);
    int64_t c = CosDegreesFixed(angle), s = SinDegreesFixed(angle);
    int64_t best = INT_MIN;
    int bestK = -1;
    bool doubled = false;
    for (int k = 0, n = GetPixelCount(); k < n; ++k) {
        CShortPair p = PixelAt(k);
        if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) continue;
        int64_t v = p.x * c + p.y * s;
        if (bestK < 0 || v > best) {
            best = v;
            bestK = k;
            doubled = false;
        } else if (v == best && p == PixelAt(bestK)) {
            doubled = true;
        }
    }
    if (bestK < 0) return CContourPixel();
    if (!doubled) return CContourPixel(m_contour, IndexAt(bestK));
    CShortPair p = PixelAt(bestK);
    int first = AngleToSide(angle), second = AngleToSecondSide(angle);
    if (second < 0 || second > 3) Fail(841);
    CContour* found = nullptr;
    int index = 0;
    for (int side : {first, second, second ^ 2})
        if (m_image->FindContourByPixel(p, side, found, index)) return CContourPixel(found, index);
    Fail(906);
}

CContourPixel CSingleContourPart::GetExtremePixel(int angle) const {
    InterpreterCheck(m_contour != nullptr);
    return GetExtremePixelInRect(angle, GetRect());
}

CFixedNumber CSingleContourPart::GetExtent(int angle) const {
    InterpreterCheck(m_contour != nullptr);
    int64_t c = CosDegreesFixed(angle), s = SinDegreesFixed(angle);
    CShortPair p = PixelAt(0);
    int64_t lo = p.x * c + p.y * s, hi = lo;
    for (int k = 1, n = GetPixelCount(); k < n; ++k) {
        p = PixelAt(k);
        int64_t v = p.x * c + p.y * s;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    int norm = GetVectorLength(int(c), int(s));
    return CFixedNumber(int32_t(double(hi - lo) / norm * 1024));
}

Mrw::CPtr<CContourImage> CSingleContourPart::GetContourImage() const {
    InterpreterCheck(m_contour != nullptr);
    return m_image;
}

CFixedNumber CSingleContourPart::GetStrokeWidth() const {
    if (!m_contour) return kUndefinedFixed;
    int64_t perimeter = m_contour->GetPerimeterWithHoles(true);
    int64_t area = m_contour->GetArea();
    for (const CContour* child : *m_contour) area += child->GetTreeArea();
    return StrokeWidthFromPerimeterAndArea(perimeter, area, kContourPartStrokeAreaFactor);
}

void CSingleContourPart::Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const {
    int n = GetPixelCount();
    if (!m_contour || n < 2) return;
    Mrw::CArray<CShortPair> points;
    for (int k = 0; k < n; ++k) points.Add(PixelAt(k));
    const Mrw::CArray<CShortPair>* arrays[1] = {&points};
    DrawContourPolylines(SContourDrawArgs{canvas, pen, scale, offsetX, offsetY}, arrays, 1);
}

bool CSingleContourPart::Overlaps(const CSingleContourPart& other) const {
    if (m_contour != other.m_contour) return false;
    return Contains(CContourPixel(m_contour, other.m_start)) || Contains(CContourPixel(m_contour, other.m_end)) ||
           other.Contains(CContourPixel(m_contour, m_end));
}

Mrw::CPtr<CSingleContourPart> MakeContourPart(const CContourPixel& a, const CContourPixel& b) {
    if (a.contour && a.contour == b.contour && a.index != b.index)
        return Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(a, b));
    return Mrw::CPtr<CSingleContourPart>(new CSingleContourPart());
}
