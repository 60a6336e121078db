#include "lumen/VidOvide/contours/ImageStick.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lumen/VidOvide/contours/VecTools.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

int16_t ToShort(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Calls f(y, start, end) for every black run of image, in frame coordinates.
template <class F>
void ForEachRun(const CRecognizerImage& image, F f) {
    if (image.IsEmpty()) return;
    const CRLEImage& rle = image.GetImage();
    const uint32_t* p = rle.GetRunData();
    int left = image.GetRect().left, top = image.GetRect().top;
    for (int y = 0; y < rle.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p) f(top + y, left + RLEStart(*p), left + RLEEnd(*p));
}

void Append(std::string& out, const char* label, double v) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    out += label;
    out.append(buffer, r.ptr);
}

}  // namespace

void CImageStick::Fail() { Mrw::GenerateInternalError("VidOvide/ImageStick", 0); }

CImageStick::CImageStick(double x, double y, int angle, double bandWidth, double w, double mw, double l,
                         Mrw::CPtr<CRecognizerImage> object, int reference)
    : m_x(x), m_y(y), m_a(angle), m_bandWidth(bandWidth), m_w(w), m_mw(mw), m_l(l), m_object(std::move(object)) {
    if (bandWidth != -1.0 && std::abs(NormalizeAngle(angle - reference)) >= 90) m_a = NormalizeAngle(angle + 180);
}

void CImageStick::SetUndefined() {
    m_bandWidth = -1.0;
    m_w = m_mw = m_l = m_x = m_y = 0.0;
    if (m_object && !m_object->IsEmpty()) m_object = Mrw::CPtr<CRecognizerImage>(m_object->CreateEmpty());
}

CRecognizerImage& CImageStick::GetObject() const {
    if (!m_object) Fail();
    return *m_object;
}

bool operator==(const CImageStick& a, const CImageStick& b) {
    if (a.IsUndefined() || b.IsUndefined()) return a.IsUndefined() && b.IsUndefined();
    return a.m_l == b.m_l && a.m_bandWidth == b.m_bandWidth && a.m_a == b.m_a && a.m_x == b.m_x && a.m_y == b.m_y;
}

SStickSpan CImageStick::GetRowSpan(int y) const {
    int a = NormalizeAngle(GetA());
    int64_t s = SinDegreesFixed(a), c = CosDegreesFixed(a);
    double b = m_bandWidth;
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (s == 0) {
        if (!(std::fabs(m_y - y) <= b / 2)) return SStickSpan();
    } else {
        int64_t q = int64_t(1024 * 1024) / s;
        int64_t base = int64_t(double(s) * m_x) - int64_t(double(c) * m_y) + c * y;
        int64_t half = int64_t(512 * b);
        int64_t x1 = ((((base - half) * q) >> 10) + 512) >> 10;
        int64_t x2 = ((((base + half) * q) >> 10) + 512) >> 10;
        lo = std::min(x1, x2);
        hi = std::max(x1, x2);
    }
    if (std::abs(c) > std::abs(s)) {
        int64_t centre = int64_t(1024 * m_x);
        int64_t xa = (int64_t(-m_l * double(c)) / 2 + centre + 512) >> 10;
        int64_t xb = (int64_t(m_l * double(c)) / 2 + centre + 512) >> 10;
        lo = std::max(lo, std::min(xa, xb));
        hi = std::min(hi, std::max(xa, xb));
    } else if (((int64_t(1024 * std::fabs(y - m_y)) - int64_t(double(std::abs(s)) * m_l) / 2 + 512) >> 10) >= 1) {
        return SStickSpan();
    }
    if (lo > hi) return SStickSpan();
    return SStickSpan{ToShort(lo), ToShort(hi + 1)};
}

int CImageStick::CountBlackInBand(const CRecognizerImage& image) const {
    if (image.IsEmpty()) return 0;
    // Spans of the rows, computed once a row.
    int count = 0, lastRow = INT_MIN;
    SStickSpan span;
    ForEachRun(image, [&](int y, int x0, int x1) {
        if (y != lastRow) {
            span = GetRowSpan(y);
            lastRow = y;
        }
        if (span.IsEmpty()) return;
        int from = std::max<int>(x0, span.start), to = std::min<int>(x1, span.end);
        if (to > from) count += to - from;
    });
    return count;
}

int CImageStick::CountBandArea() const {
    double b = GetBandWidth(), l = GetL(), y = GetY();
    int area = 0;
    for (int row = int(std::floor(y - l - b)), last = int(std::ceil(b + l + y)); row <= last; ++row) {
        SStickSpan span = GetRowSpan(row);
        if (!span.IsEmpty()) area += span.end - span.start;
    }
    return area;
}

int CountObjectBlack(const CRecognizerImage& image) {
    int n = 0;
    ForEachRun(image, [&](int, int x0, int x1) { n += x1 - x0; });
    return n;
}

void CImageStick::ComputeWidths() {
    if (IsUndefined()) return;
    double n = CountObjectBlack(GetObject());
    int m = (std::abs(m_a) % 180) - 90;
    double t = std::abs(m) >= 45 ? std::abs(CosDegreesFixed(NormalizeAngle(m_a))) / 1024.0
                                 : std::abs(SinDegreesFixed(NormalizeAngle(m_a))) / 1024.0;
    m_w = n / (m_l * t);
    m_mw = m_mw / t;
}

std::string CImageStick::ToString() const {
    if (IsUndefined()) return "Undefined";
    std::string out = "A=" + std::to_string(m_a);
    Append(out, " L=", m_l);
    Append(out, " W=", m_w);
    Append(out, " MW=", m_mw);
    Append(out, " X=", m_x);
    Append(out, " Y=", m_y);
    return out;
}
