// Small guarded entry points on the objects a structural program works on: contour pixels,
// contour parts and connected contours, the recognizer image of the analysis context,
// first-level decisions, differential features vectors and sticks. Each tests what a correctly
// compiled program guarantees (an object present, a fraction in range, a decision still open)
// and then does one small thing or forwards to the object's own operation. Compiled programs
// call these directly; the bytecode handlers call the same ones, so both agree.
//
// A failed test is the interpreter check (InterpreterCheck.h) unless another report is named.
#pragma once

#include <cstdint>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ContourPart.h"
#include "lumen/VidOvide/contours/ContourPartMeasures.h"
#include "lumen/VidOvide/contours/ContourPixel.h"
#include "lumen/VidOvide/contours/ContourProfile.h"
#include "lumen/VidOvide/contours/ContourQueries.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "platform/Marrow/Exception.h"

// ---- Contour pixels ----

// The point of the contour at the pixel's index.
inline CImagePoint GetCheckedObjectItem(const CContourPixel& pixel) {
    const CShortPair* p = GetCheckedObjectItemPtr(pixel);
    return CImagePoint(p->x, p->y);
}

// Whether both pixels lie on one contour; both must have one.
inline bool IsSameCheckedObject(const CContourPixel& a, const CContourPixel& b) {
    InterpreterCheck(a.contour != nullptr && b.contour != nullptr);
    return a.contour == b.contour;
}

// ---- Contour parts and their contours ----

namespace GuardedDetail {
// The contour of a single part or connected contour, which must have one.
inline CContour& ContourOf(const CImageContourPart& part) {
    CContour* c = GetPartContour(part);
    InterpreterCheck(c != nullptr);
    return *c;
}
}  // namespace GuardedDetail

// The pixel at fraction t (0 to 1024) of the part: index first + R(t (n - 1)) modulo the
// contour's pixel count, the product in 64 bits.
inline CContourPixel GetPartPixelAtFixed(const CSingleContourPart& part, CFixedNumber t) {
    InterpreterCheck(t.value >= 0 && t.value <= 1024);
    CContour* c = part.GetContour();
    InterpreterCheck(c != nullptr && c->GetPixelCount() > 0);
    const int64_t n = part.GetPixelCount();
    const int64_t offset = (int64_t(t.value) * (n - 1) + 512) >> 10;
    return CContourPixel(c, int32_t((part.GetStart() + offset) % c->GetPixelCount()));
}

inline bool HasChildContours(const CImageContourPart& part) {
    return GuardedDetail::ContourOf(part).HasChildren();
}
inline int GetCheckedChildCount(const CImageContourPart& part) {
    return GuardedDetail::ContourOf(part).GetChildCount();
}
// Whether some child contour's larger side times 1024 exceeds s (sides right - left and
// bottom - top of its crack rectangle).
inline bool HasLargeChildContour(const CImageContourPart& part, CFixedNumber s) {
    return GuardedDetail::ContourOf(part).HasLargeChild(s);
}
// The number of such children; every child for s = 0.
inline int CountLargeChildContours(const CImageContourPart& part, CFixedNumber s) {
    return CContourImage::CountLargeContours(GuardedDetail::ContourOf(part), s);
}
inline int GetContourArea(const CImageContourPart& part) {
    return GuardedDetail::ContourOf(part).GetArea();
}
inline bool HasPositiveContourArea(const CImageContourPart& part) {
    return GetContourArea(part) > 0;
}

// Whether both parts lie on one contour: both checked, the second only, or the first only.
inline bool IsSameInterpreterObject(const CImageContourPart& a, const CImageContourPart& b) {
    return &GuardedDetail::ContourOf(a) == &GuardedDetail::ContourOf(b);
}
inline bool IsSameInterpreterObjectCheckSecond(const CImageContourPart& a,
                                               const CImageContourPart& b) {
    return GetPartContour(a) == &GuardedDetail::ContourOf(b);
}
inline bool IsSameInterpreterObjectCheckFirst(const CImageContourPart& a,
                                              const CImageContourPart& b) {
    return &GuardedDetail::ContourOf(a) == GetPartContour(b);
}

// The segment from a pixel of a to a pixel of b at the least squared distance (64 bits),
// the earlier pair on ties, starting from the two first pixels.
inline CImageSegment GetClosestPixelsSegment(const CSingleContourPart& a,
                                             const CSingleContourPart& b) {
    return GetNearestPoints(a, b);
}
inline CImageSegment GetClosestPixelsSegmentToContour(const CSingleContourPart& a,
                                                      const CConnectedContour& c) {
    InterpreterCheck(a.GetContour() != nullptr && c.GetContour() != nullptr);
    return GetNearestPoints(a, CSingleContourPart(c.GetContour()));
}
// The same segment as GetClosestPixelsSegmentToContour(a, c): its first end lies on a.
inline CImageSegment GetClosestPixelsSegmentFromContour(const CConnectedContour& c,
                                                        const CSingleContourPart& a) {
    return GetClosestPixelsSegmentToContour(a, c);
}
inline CImageSegment GetClosestPixelsSegmentOfContours(const CConnectedContour& a,
                                                       const CConnectedContour& b) {
    InterpreterCheck(a.GetContour() != nullptr && b.GetContour() != nullptr);
    return GetNearestPoints(CSingleContourPart(a.GetContour()), CSingleContourPart(b.GetContour()));
}

inline bool DoPartsOverlap(const CSingleContourPart& a, const CSingleContourPart& b) {
    return a.Overlaps(b);
}
inline CFixedNumber GetPointPartDistanceFixed(CImagePoint p, const CImageContourPart& part) {
    return part.GetDistance(p);
}
inline CContourPixel GetNearestPartPixel(CImagePoint p, const CImageContourPart& part) {
    return part.GetNearestPixel(p);
}

// The profile of a part against a direction: the depth of its deepest valley whose bottom
// turns the way turn selects, that valley's bottom pixel, and the number of valleys deeper
// than depth.
inline CFixedNumber GetPartProfileMeasureFixed(const CSingleContourPart& part, int direction,
                                               bool turn) {
    return GetDeepestValleyDepth(part, direction, turn);
}
inline CContourPixel GetPartProfilePixel(const CSingleContourPart& part, int direction, bool turn) {
    return GetDeepestValleyPixel(part, direction, turn);
}
inline int CountPartProfileDips(const CSingleContourPart& part, int direction, CFixedNumber depth,
                                bool turn) {
    return CountProfileValleys(part, direction, depth, turn);
}
// The axis profile test: the mouth width in whole pixels of the deepest valley whose bottom
// turns the way turn selects; direction a multiple of 90, 0 for an empty profile.
inline int TestPartProfile(const CSingleContourPart& part, int direction, bool turn) {
    return GetValleyMouthWidth(part, direction, turn);
}

// ---- Conversions of image objects ----
//
// Each holds its source by a counted reference for the call and answers a new object. A null
// source is "Object" 273; a source that is not defined, or has no contour where one is needed,
// fails the interpreter check.

namespace GuardedDetail {
template <class T>
const T& DefinedSource(const Mrw::CPtr<T>& source) {
    if (source.IsNull()) Mrw::GenerateInternalError("Object", 273);
    InterpreterCheck(source->IsDefined());
    return *source;
}
}  // namespace GuardedDetail

// A connected contour over the part's contour.
inline Mrw::CPtr<CConnectedContour> GetConnectedContourOfPart(Mrw::CPtr<CImageContourPart> part) {
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour(&GuardedDetail::ContourOf(GuardedDetail::DefinedSource(part))));
}
// A set holding the single part as a stretch (its first list).
inline Mrw::CPtr<CMultipleContourParts> GetPartsOfSinglePart(Mrw::CPtr<CSingleContourPart> part) {
    const CSingleContourPart& p = GuardedDetail::DefinedSource(part);
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    set->AddPart(p);
    return set;
}
// A set holding the part's whole contour (its second list).
inline Mrw::CPtr<CMultipleContourParts> GetPartsOfWholeContour(Mrw::CPtr<CImageContourPart> part) {
    const CImageContourPart& p = GuardedDetail::DefinedSource(part);
    GuardedDetail::ContourOf(p);
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    set->AddContour(p);
    return set;
}
// The single part from a to b on their common contour; a part without contour when they lie
// on different contours or coincide.
inline Mrw::CPtr<CSingleContourPart> CreatePartBetweenPixels(const CContourPixel& a, const CContourPixel& b) {
    return MakeContourPart(a, b);
}
// The largest contour nested directly in the part's contour with its corners in rect (bounds
// included); the undefined connected contour for none or a tie.
inline Mrw::CPtr<CConnectedContour> GetLargestNestedContour(Mrw::CPtr<CImageContourPart> part, const CImageRect& rect) {
    const CConnectedContour whole(&GuardedDetail::ContourOf(GuardedDetail::DefinedSource(part)));
    return GetLargestInnerContour(whole, rect);
}
// Every contour of the part's image, nested ones included, without the part's own contour.
inline Mrw::CPtr<CMultipleContourParts> GetAllOtherContours(Mrw::CPtr<CImageContourPart> part) {
    return GetOtherContours(GuardedDetail::DefinedSource(part));
}
// Every contour of the part's image, nested ones included, with the part taken out of its own.
inline Mrw::CPtr<CMultipleContourParts> GetAllContoursWithoutPart(Mrw::CPtr<CSingleContourPart> part) {
    return GetContoursWithoutPart(GuardedDetail::DefinedSource(part));
}

// ---- The analysis context and its image ----

// The contour pixel where the line from its point first meets ink (fromInside false) or last
// leaves it (true); an undefined point gives the undefined pixel.
inline CContourPixel SearchContextAlongLine(const Mrw::CPtr<CRecognizerImage>& image,
                                            const CImageLine& line, bool fromInside) {
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    if (!line.point.IsDefined()) return CContourPixel();
    return FindContourFromPoint(*image, line.point, line.angle, fromInside);
}

// The contour pixel farthest towards direction inside the image's frame (its inclusive
// bounding rectangle).
inline CContourPixel SearchContextFromFrame(const Mrw::CPtr<CRecognizerImage>& image,
                                            int direction) {
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    return FindExtremeContourPixel(*image, image->GetBoundingRect(), NormalizeAngle(direction));
}

// The contour image of the context's image, built first when missing.
inline CContourImage& GetCheckedInnerObject(CCalligraphAnalyzerContext& context) {
    const Mrw::CPtr<CRecognizerImage>& image = context.GetQueryImage();
    if (image.IsNull()) Mrw::GenerateInternalError("Object", 266);
    return image->GetContourImage();
}

// Freezes the context's image against edits and answers it.
inline CRecognizerImage* MarkContextImage(CCalligraphAnalyzerContext& context) {
    CRecognizerImage* image = context.GetQueryImage().Get();
    if (image == nullptr) Mrw::GenerateInternalError("Object", 266);
    image->SetFrozen(true);
    return image;
}

inline void AppendObjectPair(CCalligraphAnalyzerContext& context, const Mrw::CUnicodeString& first,
                             const Mrw::CUnicodeString& second) {
    context.GetStrings().Add(first);
    context.GetStrings().Add(second);
}

inline void SetContextNumber(CCalligraphAnalyzerContext& context, CFixedNumber n) {
    context.Number() = n;
}

namespace GuardedDetail {
// The text type's name equals word exactly, case included, up to its first zero unit.
inline bool IsTextTypeName(const CCalligraphAnalyzerContext& context, std::u16string_view word) {
    std::u16string_view name = context.GetTextTypeName().View();
    return name.substr(0, name.find(u'\0')) == word;
}
}  // namespace GuardedDetail

inline bool IsNormalName(const CCalligraphAnalyzerContext& c) {
    return GuardedDetail::IsTextTypeName(c, u"Normal");
}
inline bool IsBoldStyleName(const CCalligraphAnalyzerContext& c) {
    return GuardedDetail::IsTextTypeName(c, u"Bold");
}
inline bool IsUnderlineName(const CCalligraphAnalyzerContext& c) {
    return GuardedDetail::IsTextTypeName(c, u"Underline");
}
inline bool IsItalicName(const CCalligraphAnalyzerContext& c) {
    return GuardedDetail::IsTextTypeName(c, u"Italic");
}
inline bool IsPrinterName(const CCalligraphAnalyzerContext& c) {
    return GuardedDetail::IsTextTypeName(c, u"Printer");
}
inline bool IsTypewriterName(const CCalligraphAnalyzerContext& c) {
    return GuardedDetail::IsTextTypeName(c, u"Typewriter");
}

// ---- First-level decisions ----

// Move a decision out of "Don't know" once; any other state is the internal error
// "VidOvide/StructFirstLevelDecision" (line 55 rejecting, 63 approving) and stays as it was.
inline bool SetRejected(CStructFirstLevelDecision& decision) {
    if (decision.state != FLD_DontKnow)
        Mrw::GenerateInternalError("VidOvide/StructFirstLevelDecision", 55);
    decision.state = FLD_Rejected;
    return false;
}
inline bool SetApproved(CStructFirstLevelDecision& decision) {
    if (decision.state != FLD_DontKnow)
        Mrw::GenerateInternalError("VidOvide/StructFirstLevelDecision", 63);
    decision.state = FLD_Approved;
    return false;
}

// ---- Differential features ----
//
// Each appends one feature at the end. They do not ask for the interpretation log: tools and
// tests run differential programs without the module's start-up, and a missing log says
// nothing about the feature. Our rule: a feature never wraps; a value beyond 32 bits is held
// at +-0x7FFFFFFF, so that only an undefined feature reads 0x80000000.

namespace GuardedDetail {
constexpr int32_t SaturatedFeature(int64_t v) {
    return int32_t(v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : v);
}
}  // namespace GuardedDetail

inline void AppendFeature(CDiffFeaturesVector& vector, CFixedNumber v) {
    vector.features.Add(GuardedDetail::SaturatedFeature(v.value));
}
// An integer feature: n whole units of 1024.
inline void AppendWholeFeature(CDiffFeaturesVector& vector, int32_t n) {
    vector.features.Add(GuardedDetail::SaturatedFeature(int64_t(n) * 1024));
}
// n is the raw value of a fixed number: n * 256.
inline void AppendIntegerFeature(CDiffFeaturesVector& vector, int32_t n) {
    vector.features.Add(GuardedDetail::SaturatedFeature(int64_t(n) * 256));
}
// a is an angle in degrees, fixed: a * 256 / 90 in 64 bits, the quotient toward zero (a
// quarter turn, 92160, gives 262144).
inline void AppendAngleFeature(CDiffFeaturesVector& vector, int64_t a) {
    vector.features.Add(GuardedDetail::SaturatedFeature(a * 256 / 90));
}
inline void AppendUndefinedFeature(CDiffFeaturesVector& vector) {
    vector.features.Add(CDiffFeaturesVector::kUndefinedFeature);
}

// ---- Sticks ----

// The width of a defined stick (the stick's own report otherwise).
inline double GetStickWidth(const CImageStick& stick) {
    return stick.GetW();
}
