// The entries of structural programs that change sets of contour parts and count their members,
// and those that give recognizer images, arcs and sticks.
//
// Every operand is read, in bytecode order, before anything is checked: a null set, part,
// image or parameter object is then the internal error "Object" 273. The merge, cut and
// removal rules are the set's own, the arc and stick measures those of their objects.
//
// A fragment of OperationLibrary.h, included there inside namespace Spl just before the
// table, after ContourOperations.h whose helpers it uses; it leaves the namespace for its own
// include.
#pragma once

}  // namespace Spl

#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/StickExtractor.h"
#include "lumen/VidOvide/contours/StickRelations.h"

namespace Spl {

namespace Ops {

// The set an entry changes; none is an internal error.
inline CImageArc EmptyArc(CProgramState&) { return CImageArc(); }

inline CImageStick DefaultStick(CProgramState&) { return CImageStick(); }

// The stick through start on image found with fixed parameters: the search of direction, the
// angle range, and the switches and lengths each entry names.
struct CStickSearch {
    int32_t direction;
    int32_t angle;
    bool startInside = true;
    bool startAtEnd = false;
    bool widthFixed = false;
    double width = 0.0;
    double length = 0.0;
    bool denseTest = false;
};
inline CImageStick ExtractStick(const Mrw::CPtr<CRecognizerImage>& image, CImagePoint start, const CStickSearch& s) {
    ImageOf(image);
    CStickExtractor extractor(image);
    CImageStick stick;
    extractor.ExtractSticksWithParams(stick, s.direction, s.angle, start, s.startInside, s.startAtEnd, s.widthFixed,
                                      s.width, false, s.length, false, s.denseTest);
    return stick;
}

// The eight real measures of an arc in their declared order: distances, lengths, radii.
inline constexpr double CImageArc::*kArcReals[8] = {
    &CImageArc::meanDistance, &CImageArc::maxDistance, &CImageArc::meanLength,  &CImageArc::firstLength,
    &CImageArc::secondLength, &CImageArc::meanRadius,  &CImageArc::firstRadius, &CImageArc::secondRadius};
template <int N>
struct CArcReal {
    CFixedNumber operator()(const CImageArc& arc) const { return FixedFromDouble(arc.*kArcReals[N]); }
};

inline CMultipleContourParts& EditedSet(const Mrw::CPtr<CMultipleContourParts>& set) { return Present(set.Get()); }

}  // namespace Ops

namespace Rows {

#define LUMEN_SPL_OBJECT(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

// ---- Statements on sets ----
LUMEN_SPL_OBJECT(SetAddPart, [](const TSetRef& set, const TSingleRef& part) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.AddPart(Ops::Present(part));
})
LUMEN_SPL_OBJECT(SetAddContour, [](const TSetRef& set, const TContourRef& contour) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.AddContour(Ops::Present(contour));
})
LUMEN_SPL_OBJECT(SetAddAll, [](const TSetRef& set, const TSetRef& other) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.AddAll(Ops::Present(other));
})
LUMEN_SPL_OBJECT(SetRemoveContour, [](const TSetRef& set, const TContourRef& contour) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.RemoveContour(Ops::Present(contour));
})
LUMEN_SPL_OBJECT(SetRemovePart, [](const TSetRef& set, const TSingleRef& part) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.SubtractPart(Ops::Present(part));
})
LUMEN_SPL_OBJECT(SetRemoveAll, [](const TSetRef& set, const TSetRef& other) {
    CMultipleContourParts& s = Ops::EditedSet(set);
    s.SubtractAll(Ops::Present(other));
})
LUMEN_SPL_OBJECT(SetKeepOuter, [](const TSetRef& set) { Ops::EditedSet(set).KeepTopLevel(); })
LUMEN_SPL_OBJECT(SetKeepInner, [](const TSetRef& set) { Ops::EditedSet(set).KeepNested(); })

// ---- Images ----
// Every common part and difference is a new image, a copy of the first operand edited: a
// program may change the result later, which must not change an image another caller holds.
LUMEN_SPL_OBJECT(IntersectImages, [](const TImageRef& a, const TImageRef& b) {
    CRecognizerImage& first = Ops::ImageOf(a);
    CRecognizerImage& second = Ops::ImageOf(b);
    TImageRef result(first.Clone());
    result->Intersect(second);
    return result;
})
LUMEN_SPL_OBJECT(SubtractImage, [](const TImageRef& a, const TImageRef& b) {
    CRecognizerImage& first = Ops::ImageOf(a);
    const CRecognizerImage& second = Ops::ImageOf(b);
    TImageRef result(first.Clone());
    result->Subtract(second);
    return result;
})
// The context's image is locked for good once a program holds it.
LUMEN_SPL_OBJECT(ContextImage,
                 [](TContext context) { return TImageRef(MarkContextImage(Ops::Present(context))); })
LUMEN_SPL_OBJECT(CopyImage, [](const TImageRef& image) { return TImageRef(Ops::ImageOf(image).Clone()); })
LUMEN_SPL_OBJECT(ArcImage, [](const CImageArc& arc) { return arc.strokeImage; })
LUMEN_SPL_OBJECT(StickImage, [](const CImageStick& stick) {
    stick.GetObject();  // an undefined stick has none
    return stick.GetObjectRef();
})

// ---- Arcs ----
LUMEN_SPL_OBJECT(MakeArc, [](const TImageRef& image, const TSingleRef& part) {
    CRecognizerImage& object = Ops::ImageOf(image);
    return CImageArc(&object, Ops::Present(part));
})
LUMEN_SPL_OBJECT(MakeArcInParts, [](const TImageRef& image, const TSingleRef& part, const TSetRef& parts) {
    CRecognizerImage& object = Ops::ImageOf(image);
    const CSingleContourPart& side = Ops::Present(part);
    return CImageArc(&object, side, Ops::Present(parts));
})
// Reads no operand: one function in every library.
template <class Lib, int G, int S> THandler EmptyArc() { return H(&Ops::EmptyArc); }

// ---- Sticks ----
template <class Lib, int G, int S> THandler DefaultStick() { return H(&Ops::DefaultStick); }
LUMEN_SPL_OBJECT(ExtractVerticalStick,
                 [](const TImageRef& i, CImagePoint p) { return Ops::ExtractStick(i, p, {90, 0}); })
LUMEN_SPL_OBJECT(ExtractHorizontalStick,
                 [](const TImageRef& i, CImagePoint p) { return Ops::ExtractStick(i, p, {0, 0}); })
LUMEN_SPL_OBJECT(ExtractVerticalStickChecked, [](const TImageRef& i, CImagePoint p) {
    return Ops::ExtractStick(i, p, {90, 0, false, true});
})
LUMEN_SPL_OBJECT(ExtractHorizontalStickChecked, [](const TImageRef& i, CImagePoint p) {
    return Ops::ExtractStick(i, p, {0, 0, false, true});
})
LUMEN_SPL_OBJECT(ExtractStickWithAngle, [](const TImageRef& i, CImagePoint p, int32_t d, int32_t a) {
    return Ops::ExtractStick(i, p, {d, a});
})
LUMEN_SPL_OBJECT(ExtractStick, [](const TImageRef& i, CImagePoint p, int32_t d) { return Ops::ExtractStick(i, p, {d, 0}); })
// The length operand is the fixed width of the stick, in pixels.
LUMEN_SPL_OBJECT(ExtractStickWithLength, [](const TImageRef& i, CImagePoint p, int32_t d, int32_t a, CFixedNumber l) {
    return Ops::ExtractStick(i, p, {d, a, false, false, true, double(l.value) / 1024.0});
})
LUMEN_SPL_OBJECT(ExtractStickSecondVariant, [](const TImageRef& i, CImagePoint p, int32_t d, int32_t a) {
    return Ops::ExtractStick(i, p, {d, a, false, false, false, -1.0, -1.0, true});
})
LUMEN_SPL_OBJECT(ExtractStickWithParams, [](const TImageRef& i, const Mrw::CPtr<CStickExtractionParams>& params) {
    Ops::ImageOf(i);
    Ops::Present(params);
    CStickExtractor extractor(i);
    CImageStick stick;
    extractor.Extract(stick, params);
    return stick;
})
LUMEN_SPL_OBJECT(CreateStickExtractionParams, [](CImagePoint p, int32_t d) {
    Mrw::CPtr<CStickExtractionParams> params(new CStickExtractionParams());
    params->StartPoint = p;
    params->Direction = d;
    return params;
})

// ---- Measures ----
LUMEN_SPL_OBJECT(PartDistance, [](CImagePoint p, const TPartRef& part) {
    return GetPointPartDistanceFixed(p, Ops::Present(part));
})
LUMEN_SPL_OBJECT(EllipseDeviation, [](const TContourRef& contour) {
    return Ops::FixedFromDouble(GetEllipseDeviation(Ops::Present(contour)));
})
template <class Lib, int G, int S> THandler ArcReal() { return H(&Ops::Applied<Lib, G, S, Ops::CArcReal<S - 81>>); }

// ---- Sticks against each other, through the pixels both their images hold ----
LUMEN_SPL_OBJECT(SticksOverlapNeither, [](const CImageStick& a, const CImageStick& b) {
    return CFixedNumber(GetSticksOverlapNeither(a, b));
})
LUMEN_SPL_OBJECT(SticksOverlapBoth, [](const CImageStick& a, const CImageStick& b) {
    return CFixedNumber(GetSticksOverlapBoth(a, b));
})
LUMEN_SPL_OBJECT(SticksOverlapSecondOnly, [](const CImageStick& a, const CImageStick& b) {
    return CFixedNumber(GetSticksOverlapSecondOnly(a, b));
})
LUMEN_SPL_OBJECT(SticksOverlapMeasure, [](const CImageStick& a, const CImageStick& b) {
    return CFixedNumber(GetSticksOverlapMeasure(a, b));
})
LUMEN_SPL_OBJECT(SticksDisjoint,
                 [](const CImageStick& a, const CImageStick& b) { return CFixedNumber(AreSticksDisjoint(a, b)); })
LUMEN_SPL_OBJECT(SticksRelationCode,
                 [](const CImageStick& a, const CImageStick& b) { return GetSticksRelationCode(a, b); })

// ---- Counts ----
LUMEN_SPL_OBJECT(SetMemberCount, [](const TSetRef& set) { return int32_t(Ops::Present(set).GetCount()); })

#undef LUMEN_SPL_OBJECT

}  // namespace Rows
