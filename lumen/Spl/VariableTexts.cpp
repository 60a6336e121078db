// The texts of program values.
#include "lumen/Spl/VariableTexts.h"

#include <charconv>
#include <cmath>
#include <string>

#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/StickExtractor.h"

namespace Spl {

namespace {

Mrw::CUnicodeString Ascii(std::string_view text) { return Mrw::CUnicodeString::FromUtf8(text); }

std::string Decimals(double value, int digits) {
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return std::string(buffer, r.ptr);
}

std::string Int(int64_t value) { return std::to_string(value); }

std::string Point(CImagePoint p) {
    if (!p.IsDefined()) return "Undefined";
    return "(" + Int(p.x) + ", " + Int(p.y) + ")";
}

std::string Double(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

}  // namespace

Mrw::CUnicodeString BoolText(bool value) { return Mrw::CUnicodeString(value ? u"true" : u"false"); }

Mrw::CUnicodeString DoubleText(double value) { return Ascii(Double(value)); }

Mrw::CUnicodeString FixedText(CFixedNumber value) {
    if (value.value == INT32_MAX) return Mrw::CUnicodeString(u"+inf");
    if (value.value == INT32_MIN) return Mrw::CUnicodeString(u"-inf");
    return Ascii(Decimals(double(value.value) / CFixedNumber::kOne, 3));
}

Mrw::CUnicodeString PointText(CImagePoint p) { return Ascii(Point(p)); }

Mrw::CUnicodeString RectText(const CImageRect& r) {
    if (r.left == 32767) return Mrw::CUnicodeString(u"Undefined");
    if (r.IsEmpty()) return Mrw::CUnicodeString(u"Empty");
    return Ascii(Point(CImagePoint(r.left, r.top)) + " - " + Point(CImagePoint(r.right, r.bottom)));
}

Mrw::CUnicodeString LineText(const CImageLine& line) {
    if (!line.point.IsDefined()) return Mrw::CUnicodeString(u"Undefined");
    return Ascii("{ " + Point(line.point) + ", " + Int(line.angle) + " }");
}

Mrw::CUnicodeString SegmentText(const CImageSegment& s) {
    if (!s.first.IsDefined() || !s.second.IsDefined()) return Mrw::CUnicodeString(u"Undefined");
    return Ascii(Point(s.first) + " - " + Point(s.second));
}

Mrw::CUnicodeString VectorText(CImageVector v) {
    return Ascii("(" + Int(v.dx) + ", " + Int(v.dy) + ")");
}

Mrw::CUnicodeString StickText(const CImageStick& stick) {
    if (stick.IsUndefined()) return Mrw::CUnicodeString(u"Undefined");
    return Ascii("{ A:" + Int(stick.GetA()) + ", L:" + Decimals(stick.GetL(), 1) +
                 ", W:" + Decimals(stick.GetW(), 1) + ", MW:" + Decimals(stick.GetMW(), 1) +
                 ", X:" + Decimals(stick.GetX(), 1) + ", Y:" + Decimals(stick.GetY(), 1) + " }");
}

Mrw::CUnicodeString StickParamsText(const CStickExtractionParams& params) {
    std::string out = Point(CImagePoint(params.StartPoint)) + ":" + Int(params.Direction);
    if (params.AngleRange != 0) out += ", DIF=" + Int(params.AngleRange);
    if (params.CarriedFlag) out += ", W>H";
    if (params.UseDenseTest) out += ", HF";
    if (params.StartAtEnd) out += ", END";
    if (params.StartInside) out += ", SIDE";
    if (params.IsLengthFixed) out += ", H=" + Double(params.Length);
    if (params.IsWidthFixed) out += ", W=" + Double(params.Width);
    return Ascii(out);
}

}  // namespace Spl
