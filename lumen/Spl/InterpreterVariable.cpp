// The program variable classes: defaults, copies and clones, texts and pictures per class.
#include "lumen/Spl/InterpreterVariable.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <type_traits>

#include "lumen/Spl/VariablePools.h"
#include "lumen/Spl/VariableTexts.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Format.h"

namespace Spl {

namespace {

[[noreturn]] void WrapperError(int line) {
    Mrw::GenerateInternalError("TypographicSplVariableWrappers", line);
}

// Clone rules: a copy, unless the class says otherwise.
template <class T>
T CloneValue(const T& value, bool& owns) {
    owns = false;
    return value;
}

CStructFirstLevelDecision* CloneValue(CStructFirstLevelDecision* const& value, bool& owns) {
    owns = value != nullptr;
    return value ? new CStructFirstLevelDecision(*value) : nullptr;
}

CDiffFeaturesVector* CloneValue(CDiffFeaturesVector* const& value, bool& owns) {
    owns = false;
    if (!value) return nullptr;
    auto* copy = new CDiffFeaturesVector(*value);
    copy->firstVariant = nullptr;
    copy->secondVariant = nullptr;
    try {
        if (value->firstVariant) copy->firstVariant = new CRecVariant(*value->firstVariant);
        if (value->secondVariant) copy->secondVariant = new CRecVariant(*value->secondVariant);
    } catch (...) {
        delete copy->firstVariant;
        delete copy;
        throw;
    }
    owns = true;
    return copy;
}

Mrw::CPtr<CSingleContourPart> CloneValue(const Mrw::CPtr<CSingleContourPart>& value, bool& owns) {
    owns = false;
    return value ? Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(*value)) : nullptr;
}

Mrw::CPtr<CMultipleContourParts> CloneValue(const Mrw::CPtr<CMultipleContourParts>& value, bool& owns) {
    owns = false;
    return value ? Mrw::CPtr<CMultipleContourParts>(new CMultipleContourParts(*value)) : nullptr;
}

Mrw::CPtr<CImageContourPart> CloneValue(const Mrw::CPtr<CImageContourPart>& value, bool& owns) {
    owns = false;
    if (auto* single = dynamic_cast<CSingleContourPart*>(value.Get()))
        return Mrw::CPtr<CImageContourPart>(new CSingleContourPart(*single));
    if (auto* multiple = dynamic_cast<CMultipleContourParts*>(value.Get()))
        return Mrw::CPtr<CImageContourPart>(new CMultipleContourParts(*multiple));
    return value;
}

Mrw::CPtr<CRecognizerImage> CloneValue(const Mrw::CPtr<CRecognizerImage>& value, bool& owns) {
    owns = false;
    return value ? Mrw::CPtr<CRecognizerImage>(value->Clone()) : nullptr;
}

// Texts of defined values.
Mrw::CUnicodeString Text(const Mrw::CUnicodeString& v) { return v; }
Mrw::CUnicodeString Text(int32_t v) { return Mrw::NumberToText(v); }
Mrw::CUnicodeString Text(bool v) { return BoolText(v); }
Mrw::CUnicodeString Text(CFixedNumber v) { return FixedText(v); }
Mrw::CUnicodeString Text(const CImagePoint& v) { return PointText(v); }
Mrw::CUnicodeString Text(const CImageLine& v) { return LineText(v); }
Mrw::CUnicodeString Text(const CImageSegment& v) { return SegmentText(v); }
Mrw::CUnicodeString Text(const CImageVector& v) { return VectorText(v); }
Mrw::CUnicodeString Text(const CImageRect& v) { return RectText(v); }

Mrw::CUnicodeString Text(const CContourPixel& v) {
    if (!v.IsDefined()) return Mrw::CUnicodeString(u"Undefined");
    return PointText(CImagePoint(*GetCheckedObjectItemPtr(v)));
}

Mrw::CUnicodeString Text(CStructFirstLevelDecision* v) {
    if (!v) WrapperError(__LINE__);
    switch (v->state) {
        case FLD_Rejected: return Mrw::CUnicodeString(u"Rejected");
        case FLD_DontKnow: return Mrw::CUnicodeString(u"Don't know");
        case FLD_Approved: return Mrw::CUnicodeString(u"Approved");
    }
    Mrw::GenerateInternalError("RecResult", 636);
}

Mrw::CUnicodeString Text(CRecVariant* v) {
    if (!v) WrapperError(101);
    return v->ToText();
}

Mrw::CUnicodeString Text(CDiffFeaturesVector* v) {
    if (!v || !v->firstVariant || !v->secondVariant) WrapperError(__LINE__);
    return v->firstVariant->ToText() + Mrw::CUnicodeString(u" - ") + v->secondVariant->ToText();
}

Mrw::CUnicodeString Text(CCalligraphAnalyzerContext* v) {
    if (!v) WrapperError(77);
    return v->GetTextTypeName();
}

Mrw::CUnicodeString Text(CStructPatternsProbableGraphemes* v) {
    if (!v) WrapperError(93);
    return v->graphemes.ToString();
}

template <class Part>
Mrw::CUnicodeString Text(const Mrw::CPtr<Part>& part) {
    if (!part) return Mrw::CUnicodeString(u"Null");
    if (!part->IsDefined()) return Mrw::CUnicodeString(u"Undefined");
    return RectText(part->GetRect());
}

// The frame of an image's bitmap, inclusive.
CImageRect Frame(const CRecognizerImage& image) {
    const Mrw::CRect& r = image.GetRect();
    return CImageRect(r.left, r.top, r.right - 1, r.bottom - 1);
}

Mrw::CUnicodeString Text(const Mrw::CPtr<CRecognizerImage>& image) {
    if (!image || image->IsEmpty()) return Mrw::CUnicodeString(u"Null");
    return RectText(Frame(*image));
}

Mrw::CUnicodeString Text(const CImageArc& arc) {
    if (!arc.strokeImage || arc.strokeImage->IsEmpty()) return Mrw::CUnicodeString(u"Undefined");
    return RectText(Frame(*arc.strokeImage));
}

Mrw::CUnicodeString Text(const CImageStick& stick) { return StickText(stick); }

Mrw::CUnicodeString Text(const Mrw::CPtr<CStickExtractionParams>& params) {
    if (!params) WrapperError(190);
    return StickParamsText(*params);
}

// Pictures of defined values.
struct SView {
    IContourDrawing* canvas;
    int32_t scale, offsetX, offsetY;
    uint32_t colour;
    SContourDrawArgs Args(uint32_t pen) const { return {canvas, pen, scale, offsetX, offsetY}; }
};

CShortPair Clamped(int x, int y) {
    return CShortPair(std::clamp(x, INT16_MIN + 1, int(INT16_MAX)), std::clamp(y, int(INT16_MIN), int(INT16_MAX)));
}

// Each stroke from a to one of the ends.
void Strokes(const SView& view, CShortPair a, std::initializer_list<CShortPair> ends) {
    Mrw::CArray<CShortPair> lines[4];
    const Mrw::CArray<CShortPair>* arrays[4];
    int n = 0;
    for (CShortPair end : ends) {
        lines[n].Add(a);
        lines[n].Add(end);
        arrays[n] = &lines[n];
        ++n;
    }
    DrawContourPolylines(view.Args(view.colour), arrays, n);
}

void Cross(const SView& view, CShortPair p) {
    Strokes(view, p, {Clamped(p.x - 1, p.y - 1), Clamped(p.x - 1, p.y + 1), Clamped(p.x + 1, p.y - 1),
                      Clamped(p.x + 1, p.y + 1)});
}

void Outline(const SView& view, const CImageRect& r, uint32_t pen) {
    Mrw::CArray<CShortPair> outline;
    for (CShortPair p : {CShortPair(r.left, r.top), CShortPair(r.right, r.top), CShortPair(r.right, r.bottom),
                         CShortPair(r.left, r.bottom), CShortPair(r.left, r.top)})
        outline.Add(p);
    const Mrw::CArray<CShortPair>* arrays[] = {&outline};
    DrawContourPolylines(view.Args(pen), arrays, 1);
}

// Each of red, green and blue halfway to white.
uint32_t Lightened(uint32_t colour) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (((colour >> shift) & 0xFF) / 2 + 128) << shift;
    return out;
}

void DrawImage(const SView& view, const CRecognizerImage* image) {
    if (!image || image->IsEmpty()) return;
    if (!view.canvas) Mrw::GenerateInternalError("VidOvide/DrawTools", 75);
    view.canvas->FillBlackPixels(view.Args(Lightened(view.colour)), *image);
    Outline(view, Frame(*image), view.colour);
}

template <class T>
void Picture(const SView&, const T&) {}

void Picture(const SView& view, const CImagePoint& p) {
    if (p.IsDefined()) Cross(view, p);
}

void Picture(const SView& view, const CContourPixel& pixel) {
    if (pixel.IsDefined()) Cross(view, *GetCheckedObjectItemPtr(pixel));
}

void Picture(const SView& view, const CImageSegment& s) {
    if (s.first.IsDefined() && s.second.IsDefined()) Strokes(view, s.first, {s.second});
}

void Picture(const SView& view, const CImageRect& r) {
    if (r.left != 32767 && !r.IsEmpty()) Outline(view, r, view.colour);
}

void Picture(const SView& view, const CImageLine& line) {
    if (!line.point.IsDefined()) return;
    const int d = NormalizeAngle(line.angle);
    const int cos = SinDegreesFixed(d > 90 ? d - 270 : d + 90);
    const int sin = SinDegreesFixed(d);
    const CShortPair p = line.point;
    Strokes(view, p, {Clamped(p.x + cos, p.y + sin), Clamped(p.x - cos, p.y - sin)});
}

template <class Part>
    requires std::is_base_of_v<CImageContourPart, Part>
void Picture(const SView& view, const Mrw::CPtr<Part>& part) {
    if (part) part->Draw(view.canvas, view.colour, view.scale, view.offsetX, view.offsetY);
}

void Picture(const SView& view, const Mrw::CPtr<CRecognizerImage>& image) { DrawImage(view, image.Get()); }

void Picture(const SView& view, const CImageArc& arc) { DrawImage(view, arc.strokeImage.Get()); }

void Picture(const SView& view, const CImageStick& stick) {
    if (stick.IsUndefined()) return;
    if (!stick.GetObjectRef()) Mrw::GenerateInternalError("ImageStick", 44);
    DrawImage(view, stick.GetObjectRef().Get());
}

// The language types of each class.
template <class T>
constexpr std::initializer_list<int32_t> kTypes = {};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CUnicodeString> = {1};
template <> constexpr std::initializer_list<int32_t> kTypes<int32_t> = {2, 6, 7, 8, 9};
template <> constexpr std::initializer_list<int32_t> kTypes<bool> = {3, 25};
template <> constexpr std::initializer_list<int32_t> kTypes<CFixedNumber> = {4, 5};
template <> constexpr std::initializer_list<int32_t> kTypes<CImagePoint> = {10};
template <> constexpr std::initializer_list<int32_t> kTypes<CImageLine> = {11};
template <> constexpr std::initializer_list<int32_t> kTypes<CImageSegment> = {12};
template <> constexpr std::initializer_list<int32_t> kTypes<CImageVector> = {13};
template <> constexpr std::initializer_list<int32_t> kTypes<CImageRect> = {14};
template <> constexpr std::initializer_list<int32_t> kTypes<CContourPixel> = {15};
template <> constexpr std::initializer_list<int32_t> kTypes<CStructFirstLevelDecision*> = {16, 17};
template <> constexpr std::initializer_list<int32_t> kTypes<CRecVariant*> = {18};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CPtr<CImageContourPart>> = {19};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CPtr<CSingleContourPart>> = {20};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CPtr<CConnectedContour>> = {21};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CPtr<CMultipleContourParts>> = {22};
template <> constexpr std::initializer_list<int32_t> kTypes<CDiffFeaturesVector*> = {23, 24};
template <> constexpr std::initializer_list<int32_t> kTypes<CCalligraphAnalyzerContext*> = {26};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CPtr<CRecognizerImage>> = {27};
template <> constexpr std::initializer_list<int32_t> kTypes<CImageArc> = {28};
template <> constexpr std::initializer_list<int32_t> kTypes<CImageStick> = {29};
template <> constexpr std::initializer_list<int32_t> kTypes<Mrw::CPtr<CStickExtractionParams>> = {30};
template <> constexpr std::initializer_list<int32_t> kTypes<CStructPatternsProbableGraphemes*> = {31};

}  // namespace

void ReleaseOwned(CStructFirstLevelDecision* value) noexcept { delete value; }

void ReleaseOwned(CDiffFeaturesVector* value) noexcept {
    if (!value) return;
    delete value->firstVariant;
    delete value->secondVariant;
    delete value;
}

template <class T>
bool HoldsLanguageType(int32_t t) noexcept {
    return std::find(kTypes<T>.begin(), kTypes<T>.end(), t) != kTypes<T>.end();
}

template <class T>
CInterpreterVariableBase* CInterpreterVariable<T>::Clone() const {
    auto* copy = new CInterpreterVariable<T>();
    if (!m_defined) return copy;
    try {
        copy->m_value = CloneValue(m_value, copy->m_owns);
    } catch (...) {
        delete copy;
        throw;
    }
    copy->m_defined = true;
    copy->m_readOnly = true;
    return copy;
}

template <class T>
Mrw::CUnicodeString CInterpreterVariable<T>::ToString() const {
    if (!m_defined) return Mrw::CUnicodeString(u"???");
    return Text(m_value);
}

template <class T>
void CInterpreterVariable<T>::Draw(IContourDrawing* canvas, int32_t scale, int32_t offsetX,
                                   int32_t offsetY, uint32_t colour) const {
    if (m_defined) Picture(SView{canvas, scale, offsetX, offsetY, colour}, m_value);
}

void RaiseVariableClassError() { Mrw::GenerateInternalError("SplInterpreterStack", __LINE__); }

#define LUMEN_SPL_INSTANTIATE(T)                                                          \
    template class CInterpreterVariable<T>;                                               \
    template bool HoldsLanguageType<T>(int32_t) noexcept;
LUMEN_SPL_VARIABLE_CLASSES(LUMEN_SPL_INSTANTIATE)
#undef LUMEN_SPL_INSTANTIATE

// The pools, with each class's block size.
CVariablePool variablePools[kVariablePoolCount];

namespace {

#define LUMEN_SPL_BLOCK_SIZE(T) sizeof(CInterpreterVariable<T>),
#define LUMEN_SPL_ALIGNMENT(T) static_assert(alignof(CInterpreterVariable<T>) <= 8);
LUMEN_SPL_VARIABLE_CLASSES(LUMEN_SPL_ALIGNMENT)
#undef LUMEN_SPL_ALIGNMENT
constexpr std::size_t kBlockSizes[] = {LUMEN_SPL_VARIABLE_CLASSES(LUMEN_SPL_BLOCK_SIZE)};
#undef LUMEN_SPL_BLOCK_SIZE
static_assert(std::size(kBlockSizes) == kVariablePoolCount);

}  // namespace

void BuildSplVariablePools() {
    for (int i = 0; i < kVariablePoolCount; ++i) variablePools[i].Build(kBlockSizes[i]);
}

void DestroySplVariablePools() noexcept {
    for (int i = kVariablePoolCount; i-- > 0;) variablePools[i].Destroy();
}

}  // namespace Spl
