#include "lumen/VidOvide/contours/DrawTools.h"

#include <memory>
#include <vector>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Exception.h"

namespace {

// round(num / den), halves up, exactly; den = 0 is the division-by-zero error.
int32_t RoundedQuotient(int64_t num, int64_t den) {
    if (den == 0) Mrw::GenerateCheck(Mrw::ERR_DIVIDE_ZERO);
    if (den < 0) num = -num, den = -den;
    const int64_t twice = 2 * num + den, step = 2 * den;
    // floor(twice / step)
    int64_t q = twice / step;
    if (twice % step != 0 && twice < 0) --q;
    return int32_t(q);
}

// Saves the context's state for one drawing and restores it on the way out.
class CSavedState {
public:
    explicit CSavedState(CMemoryDC& dc) : m_dc(dc), m_level(dc.SaveDC()) {}
    ~CSavedState() { m_dc.RestoreDC(m_level); }

private:
    CMemoryDC& m_dc;
    int m_level;
};

void CheckScale(int d) {
    if (d < 1) MRW_INTERNAL_ERROR();
}

void DrawPoints(CMemoryDC& dc, const std::vector<SDevicePoint>& points, const CDrawPen* pen) {
    CSavedState saved(dc);
    dc.SelectPen(pen);
    dc.Polyline(points.data(), int(points.size()));
}

void DrawContourTree(CMemoryDC& dc, SDevicePoint origin, int d, int m, const CContour& contour, const CDrawPen* pen) {
    Mrw::CArray<Mrw::CPoint> points;
    Mrw::CPoint p{contour.GetStartPoint().x, contour.GetStartPoint().y};
    points.Add(p);
    const uint8_t* codes = contour.GetCodes();
    for (int i = 0; i < contour.GetCodeCount(); ++i) {
        const int c = codes[i] & 3;
        p.x += ContourCodes::kStepX[c], p.y += ContourCodes::kStepY[c];
        points.Add(p);
    }
    DrawPolylineCorners(&dc, origin, d, m, points, pen);
    for (const CContour* child = contour.GetFirstChild(); child; child = child->GetNextSibling())
        DrawContourTree(dc, origin, d, m, *child, pen);
}

}  // namespace

bool IsPointDefined(const CShortPair& point) noexcept { return point.x != -32768; }

SDevicePoint ImagePointToDeviceCentre(SDevicePoint origin, int d, int m, const CShortPair& point) {
    CheckScale(d);
    if (!IsPointDefined(point)) MRW_INTERNAL_ERROR();
    return {origin.x + RoundedQuotient((2 * int64_t(point.x) + 1) * d, 2 * int64_t(m)),
            origin.y + RoundedQuotient((2 * int64_t(point.y) + 1) * d, 2 * int64_t(m))};
}

SDevicePoint ImagePointToDevice(SDevicePoint origin, int d, int m, const Mrw::CPoint& point) {
    CheckScale(d);
    return {origin.x + RoundedQuotient(int64_t(point.x) * d, m), origin.y + RoundedQuotient(int64_t(point.y) * d, m)};
}

void DrawSegmentOnDC(SDevicePoint origin, int d, int m, const CShortPair& a, const CShortPair& b,
                     const CDrawPen* pen, CMemoryDC* dc) {
    if (dc == nullptr || pen == nullptr) MRW_INTERNAL_ERROR();
    DrawPoints(*dc, {ImagePointToDeviceCentre(origin, d, m, a), ImagePointToDeviceCentre(origin, d, m, b)}, pen);
}

void DrawPolylineCentres(CMemoryDC* dc, SDevicePoint origin, int d, int m, const Mrw::CArray<CShortPair>& points,
                         const CDrawPen* pen) {
    if (dc == nullptr || pen == nullptr) MRW_INTERNAL_ERROR();
    std::vector<SDevicePoint> device;
    for (const CShortPair& p : points) device.push_back(ImagePointToDeviceCentre(origin, d, m, p));
    DrawPoints(*dc, device, pen);
}

void DrawPolylineCorners(CMemoryDC* dc, SDevicePoint origin, int d, int m, const Mrw::CArray<Mrw::CPoint>& points,
                         const CDrawPen* pen) {
    if (dc == nullptr || pen == nullptr) MRW_INTERNAL_ERROR();
    std::vector<SDevicePoint> device;
    for (const Mrw::CPoint& p : points) device.push_back(ImagePointToDevice(origin, d, m, p));
    DrawPoints(*dc, device, pen);
}

void DrawImageStretched(const Mrw::CPoint& position, const CRLEImage* image, CMemoryDC* dc, SDevicePoint origin,
                        int d, int m, const CDrawBrush* brush) {
    if (dc == nullptr || brush == nullptr) MRW_INTERNAL_ERROR();
    CheckScale(d);
    if (image == nullptr || image->IsEmpty()) return;
    const std::unique_ptr<CMonochromeBitmap> bitmap = image->CreateMonochromeBitmap();
    const SDevicePoint a = ImagePointToDevice(origin, d, m, position);
    const SDevicePoint b =
        ImagePointToDevice(origin, d, m, {position.x + image->GetWidth(), position.y + image->GetHeight()});
    CSavedState saved(*dc);
    dc->SelectBrush(brush);
    dc->SetStretchMode(STRETCH_BLACKONWHITE);
    const SMonoSource source{bitmap->bits.data(), bitmap->width, bitmap->height, bitmap->widthBytes};
    dc->StretchBlt({a.x, a.y, b.x, b.y}, source, 0, 0, bitmap->width, bitmap->height, ROP_DPSOA);
}

void DrawContour(CMemoryDC* dc, SDevicePoint origin, int d, int m, const CContour* contour, const CDrawPen* pen) {
    if (dc == nullptr || pen == nullptr || contour == nullptr) MRW_INTERNAL_ERROR();
    DrawContourTree(*dc, origin, d, m, *contour, pen);
}

void DrawObjectChain(const CContourImage* head, CMemoryDC* dc, SDevicePoint origin, int d, int m,
                     const CDrawPen* pen) {
    if (head == nullptr || dc == nullptr || pen == nullptr) MRW_INTERNAL_ERROR();
    for (const CContour* c = head->GetFirstChild(); c; c = c->GetNextSibling()) DrawContour(dc, origin, d, m, c, pen);
}

void CMemoryDCDrawing::DrawPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays,
                                     int count) {
    const CDrawPen pen{args.pen};
    for (int i = 0; i < count; ++i)
        if (arrays[i] != nullptr)
            DrawPolylineCentres(&m_dc, {args.offsetX, args.offsetY}, args.scale, 1, *arrays[i], &pen);
}

void CMemoryDCDrawing::FillBlackPixels(const SContourDrawArgs& args, const CRecognizerImage& image) {
    const CDrawBrush brush{args.pen};
    const Mrw::CRect& r = image.GetRect();
    DrawImageStretched({r.left, r.top}, &image.GetImage(), &m_dc, {args.offsetX, args.offsetY}, args.scale, 1,
                       &brush);
}
