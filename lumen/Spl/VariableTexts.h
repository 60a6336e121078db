// The texts of program values, shared by the variables and the trace operations so that a
// traced value and a displayed variable read alike. Numbers are written without the locale.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "platform/Marrow/UnicodeString.h"

class CImageStick;
class CStickExtractionParams;

namespace Spl {

// "true" or "false".
Mrw::CUnicodeString BoolText(bool value);
// The shortest text that reads back as the same double ("2.5", "3", "1e-07"); "inf", "-inf"
// and "nan" for the values that are not finite.
Mrw::CUnicodeString DoubleText(double value);
// "+inf" for 0x7FFFFFFF, "-inf" for 0x80000000; otherwise value / 1024 with three decimals,
// an exact tie going to the even last digit (64 reads "0.062").
Mrw::CUnicodeString FixedText(CFixedNumber value);
// "Undefined" for x = -32768, else "(x, y)".
Mrw::CUnicodeString PointText(CImagePoint p);
// "Undefined" for left = 32767, "Empty" for an empty rectangle, else "(l, t) - (r, b)".
Mrw::CUnicodeString RectText(const CImageRect& r);
Mrw::CUnicodeString LineText(const CImageLine& line);
// "Undefined" unless both ends are defined.
Mrw::CUnicodeString SegmentText(const CImageSegment& s);
Mrw::CUnicodeString VectorText(CImageVector v);
// "Undefined", or "{ A:a, L:l, W:w, MW:mw, X:x, Y:y }" with one decimal.
Mrw::CUnicodeString StickText(const CImageStick& stick);
// The start point, ":" and the direction, then ", DIF=" and the angle range when it is not 0,
// the flags ", W>H" (carried flag), ", HF" (dense test), ", END" (start at an end), ", SIDE"
// (start inside), then ", H=" the given length and ", W=" the given width.
Mrw::CUnicodeString StickParamsText(const CStickExtractionParams& params);

}  // namespace Spl
