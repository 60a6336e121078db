// The entries of angles, directions, vectors, points and lines, with the constructors of
// segments and rectangles and the sine and cosine of the number group. Every entry evaluates
// its operands in bytecode order and then calls the rule of AngleGeometry.h, FixedGeometry.h
// or the contour services; the counted operands are held until it returns.
//
// OperationLibrary.h reads this file inside namespace Spl, after its generic handlers and
// before it makes the table, and includes what it needs.
#pragma once

namespace Ops {

// The object of a counted operand; none is the internal error "Object" at line.
template <class T>
T& HeldObject(const Mrw::CPtr<T>& p, int line = 273) {
    // The test comes before the dereference, and the caller's line goes into the error, so one
    // helper reports 273 by default and 266 for queried images. The reference borrows from p, so
    // the handle must stay alive as long as the object is used.
    if (p.IsNull()) Mrw::GenerateInternalError("Object", line);
    return *p.Get();
}

// The image a pixel query reads: the context's or the operand itself. A context without an
// image, or a null image operand, is "Object" line 266; no context at all is line 273.
inline CRecognizerImage& QueryImage(CCalligraphAnalyzerContext* context) {
    // The context is tested first because GetImage is called through it. A missing context
    // therefore reports 273, while a context that holds no image gets as far as HeldObject and
    // reports 266.
    if (context == nullptr) Mrw::GenerateInternalError("Object", 273);
    return HeldObject(context->GetImage(), 266);
}
// This overload lets the pixel entries take an image operand where others take the context. It
// passes 266 explicitly, since HeldObject would otherwise report 273 for the null image.
inline CRecognizerImage& QueryImage(const Mrw::CPtr<CRecognizerImage>& image) { return HeldObject(image, 266); }

// A handler without operands: the program state is accepted to fit the handler's signature and is
// left untouched.
template <int32_t kValue>
int32_t WholeConstant(CProgramState&) {
    return kValue;
}
// The default value of V: the undefined point, line or segment.
template <class V>
V DefaultValue(CProgramState&) {
    // Relies on the default constructor of V building the undefined value, so a type whose default
    // is an ordinary value must not be used here.
    return V();
}

// Bytecode may give the angle and the number in either order. The row for this product is one
// lambda with two auto parameters, and overload resolution between this pair puts the operands
// back in the order ScaleAngle takes. 90 with raw 1536 gives 135 both ways.
inline int32_t AngleProduct(int32_t a, CFixedNumber r) { return ScaleAngle(a, r); }
inline int32_t AngleProduct(CFixedNumber r, int32_t a) { return ScaleAngle(a, r); }
// The same pairing for vectors: the row is generic and the overload restores the order. A
// component of 10 times raw 1536 is 15360, which rounds to 15.
inline CImageVector VectorProduct(CImageVector v, CFixedNumber f) { return MultiplyVectorByNumber(v, f); }
inline CImageVector VectorProduct(CFixedNumber f, CImageVector v) { return MultiplyVectorByNumber(v, f); }
// A point plus a vector and a vector plus a point are one operation. The sum is kept to 16 bits,
// so x = 32767 moved by dx = 1 becomes -32768.
inline CImagePoint MovedPoint(CImagePoint p, CImageVector v) { return AddVectorToPoint(p, v); }
inline CImagePoint MovedPoint(CImageVector v, CImagePoint p) { return AddVectorToPoint(p, v); }

// The contour direction at a pixel of the image of source, or its normal.
template <bool kNormal>
struct CPixelDirection {
    // Source stays a template parameter so that one functor serves both the context and the image
    // operand; its type selects the QueryImage overload.
    template <class Source>
    int32_t operator()(const Source& source, const CContourPixel& pixel) const {
        // QueryImage runs while the arguments are being formed, so a missing context or image is
        // reported before the direction is looked up.
        const int32_t d = GetContourDirectionAt(QueryImage(source), pixel);
        // The normal is handed on without normalising: direction 0 gives -90, and -179 gives -269.
        // Consumers that need -179..180 have to normalise it themselves.
        return kNormal ? GetNormalFromDirection(d) : d;
    }
};

// The six directions of an arc and its three turns, in the arc's declared order.
inline constexpr int32_t CImageArc::*kArcDirections[6] = {
    &CImageArc::meanStartDirection, &CImageArc::secondStartDirection, &CImageArc::firstStartDirection,
    &CImageArc::meanEndDirection,   &CImageArc::secondEndDirection,   &CImageArc::firstEndDirection};
// The order is part of the contract, because GetArcAngle computes the index from the slot number.
// Swapping two members would silently exchange the results of two entries.
inline constexpr int32_t CImageArc::*kArcAngles[3] = {&CImageArc::meanTurn, &CImageArc::secondTurn,
                                                       &CImageArc::firstTurn};
// N must lie inside the table that kAngle selects: 0..2 for turns, 0..5 for directions. The
// conditional evaluates just the selected table, so 3..5 is valid for directions although the
// turns stop at 2.
template <int N, bool kAngle>
struct CArcField {
    // The member is returned as stored, with no normalising, so a turn of 400 reads as 400.
    int32_t operator()(const CImageArc& arc) const { return arc.*(kAngle ? kArcAngles[N] : kArcDirections[N]); }
};

inline CImageLine ContourPartLine(const Mrw::CPtr<CSingleContourPart>& part, CFixedNumber ratio, bool row) {
    const CSingleContourPart& p = HeldObject(part);
    return row ? GetDominantRowLine(p, ratio) : GetDominantColumnLine(p, ratio);
}

}  // namespace Ops

namespace Rows {

// Each use defines a handler factory named after the entry. Only the lambda's type reaches
// Applied, so a lambda here must not capture anything. The calls inside are written with a leading
// :: where the row has the same name as the runtime function; without it, lookup would stop at the
// row itself. The variadic parameter keeps a lambda whole even if it has a comma outside
// parentheses.
#define LUMEN_SPL_APPLY(name, ...) \
    template <class Lib, int G, int S> THandler name() { return H(&Ops::Applied<Lib, G, S, decltype(__VA_ARGS__)>); }

// Numbers.
LUMEN_SPL_APPLY(SinDegreesFixed, [](int32_t a) { return ::SineOfAngle(a); })
LUMEN_SPL_APPLY(CosDegreesFixed, [](int32_t a) { return ::CosineOfAngle(a); })

// Angles; the absolute value and the negation are the integers' entries.
LUMEN_SPL_APPLY(AddAngles, [](int32_t a, int32_t b) { return ::AddAngles(a, b); })
LUMEN_SPL_APPLY(SubtractAngles, [](int32_t a, int32_t b) { return ::SubtractAngles(a, b); })
LUMEN_SPL_APPLY(MultiplyAngleByRatio, [](auto a, auto b) { return Ops::AngleProduct(a, b); })
LUMEN_SPL_APPLY(DivideAngleByRatio, [](int32_t a, CFixedNumber r) { return ::DivideAngleByNumber(a, r); })
LUMEN_SPL_APPLY(GetAngleDifference, [](int32_t a, int32_t b) { return ::GetAngleDifference(a, b); })
LUMEN_SPL_APPLY(GetAngleDifferenceReversed, [](int32_t a, int32_t b) { return ::GetAngleDifferenceReversed(a, b); })
LUMEN_SPL_APPLY(GetImageSkewAngle, [](const Mrw::CPtr<CRecognizerImage>& i) { return Ops::HeldObject(i).GetSlant(); })
template <class Lib, int G, int S> THandler AngleOne() { return H(&Ops::WholeConstant<1>); }
// The slot selects the turn: 21, 22 and 23 become indices 0, 1 and 2, so slot 22 reads secondTurn.
// The row fits these three slots alone, and moving it means changing the offset.
template <class Lib, int G, int S> THandler GetArcAngle() {
    return H(&Ops::Applied<Lib, G, S, Ops::CArcField<S - 21, true>>);
}

// Directions.
template <class Lib, int G, int S> THandler UndefinedDirection() { return H(&Ops::WholeConstant<kUndefinedDirection>); }
// Two rows read a line's direction. This one goes through the runtime function GetLineDirection,
// while the row that bears that function's name returns the stored angle directly, so the two must
// not be swapped by name.
LUMEN_SPL_APPLY(GetLineDirectionChecked, [](const CImageLine& l) { return ::GetLineDirection(l); })
LUMEN_SPL_APPLY(GetLineDirection, [](const CImageLine& l) { return l.angle; })
LUMEN_SPL_APPLY(GetVectorDirection, [](CImageVector v) { return ::GetVectorDirection(v); })
LUMEN_SPL_APPLY(GetSegmentDirection, [](const CImageSegment& s) { return ::GetSegmentDirection(s); })
LUMEN_SPL_APPLY(GetContourPartDirection,
                [](const Mrw::CPtr<CSingleContourPart>& p) { return GetMainDirection(Ops::HeldObject(p)); })
template <class Lib, int G, int S> THandler GetContourPixelDirection() {
    return H(&Ops::Applied<Lib, G, S, Ops::CPixelDirection<false>>);
}
// Differs from the direction row just in the flag, which turns the result back by 90 degrees.
template <class Lib, int G, int S> THandler GetContourPixelNormal() {
    return H(&Ops::Applied<Lib, G, S, Ops::CPixelDirection<true>>);
}
// Slots 17 to 22 map to indices 0 to 5 of kArcDirections, so slot 20 reads index 3,
// meanEndDirection. Slot numbers overlap those of GetArcAngle, which belongs to another group.
template <class Lib, int G, int S> THandler GetArcDirection() {
    return H(&Ops::Applied<Lib, G, S, Ops::CArcField<S - 17, false>>);
}
// The cast fixes the lambda's result type as int32_t, the type the other direction entries return,
// whatever GetA yields.
LUMEN_SPL_APPLY(GetStickDirection, [](const CImageStick& s) { return int32_t(s.GetA()); })

// Vectors.
LUMEN_SPL_APPLY(MakeVector, [](int32_t dx, int32_t dy) { return CImageVector(dx, dy); })
LUMEN_SPL_APPLY(AddVectors, [](CImageVector a, CImageVector b) { return ::AddVectors(a, b); })
LUMEN_SPL_APPLY(SubtractVectors, [](CImageVector a, CImageVector b) { return ::SubtractVectors(a, b); })
LUMEN_SPL_APPLY(NegateVector, [](CImageVector v) { return ::NegateVector(v); })
LUMEN_SPL_APPLY(MultiplyVectorByFixed, [](auto a, auto b) { return Ops::VectorProduct(a, b); })
LUMEN_SPL_APPLY(DivideVectorByFixed, [](CImageVector v, CFixedNumber f) { return ::DivideVectorByNumber(v, f); })

// Points.
LUMEN_SPL_APPLY(MakePoint, [](int32_t x, int32_t y) { return ::MakePoint(x, y); })
template <class Lib, int G, int S> THandler UndefinedPoint() { return H(&Ops::DefaultValue<CImagePoint>); }
// The pixel is reached through the checked accessor and its coordinates are returned by value, so
// the result does not refer back to the contour.
LUMEN_SPL_APPLY(GetContourPixelPoint, [](const CContourPixel& p) { return CImagePoint(*GetCheckedObjectItemPtr(p)); })
LUMEN_SPL_APPLY(AddVectorToPoint, [](auto a, auto b) { return Ops::MovedPoint(a, b); })
LUMEN_SPL_APPLY(SubtractVectorFromPoint, [](CImagePoint p, CImageVector v) { return ::SubtractVectorFromPoint(p, v); })
LUMEN_SPL_APPLY(GetLinePoint, [](const CImageLine& l) { return l.point; })
LUMEN_SPL_APPLY(GetSegmentFirstPoint, [](const CImageSegment& s) { return s.first; })
LUMEN_SPL_APPLY(GetSegmentSecondPoint, [](const CImageSegment& s) { return s.second; })
LUMEN_SPL_APPLY(GetSegmentMiddle, [](const CImageSegment& s) { return ::GetSegmentMiddle(s); })
LUMEN_SPL_APPLY(MaxPointByX, [](const CImageSegment& s) { return ::MaxPointByX(s); })
LUMEN_SPL_APPLY(MinPointByX, [](const CImageSegment& s) { return ::GetLeftPoint(s); })
LUMEN_SPL_APPLY(GetUpperPoint, [](const CImageSegment& s) { return ::GetUpperPoint(s); })
LUMEN_SPL_APPLY(MaxPointByY, [](const CImageSegment& s) { return ::MaxPointByY(s); })
LUMEN_SPL_APPLY(GetSegmentPointAtFixed, [](const CImageSegment& s, CFixedNumber t) { return ::GetSegmentPointAtFixed(s, t); })
LUMEN_SPL_APPLY(GetTopLeftPoint, [](const CImageRect& r) { return CImagePoint(r.left, r.top); })
LUMEN_SPL_APPLY(GetTopRightPoint, [](const CImageRect& r) { return CImagePoint(r.right, r.top); })
LUMEN_SPL_APPLY(GetBottomLeftPoint, [](const CImageRect& r) { return CImagePoint(r.left, r.bottom); })
LUMEN_SPL_APPLY(GetBottomRight, [](const CImageRect& r) { return CImagePoint(r.right, r.bottom); })
LUMEN_SPL_APPLY(GetRectCenter, [](const CImageRect& r) { return ::GetRectCenter(r); })
LUMEN_SPL_APPLY(GetRectPointAtFixed,
                [](const CImageRect& r, CFixedNumber fx, CFixedNumber fy) { return ::GetRectPointAtFixed(r, fx, fy); })
LUMEN_SPL_APPLY(GetContourPartStartPoint, [](const Mrw::CPtr<CSingleContourPart>& p) {
    // Two separate tests apply in order: HeldObject rejects a null part, then GetCheckedStartPoint
    // deals with the part it was given.
    return CImagePoint(*GetCheckedStartPoint(&Ops::HeldObject(p)));
})
LUMEN_SPL_APPLY(GetContourPartEndPoint, [](const Mrw::CPtr<CSingleContourPart>& p) {
    return CImagePoint(*GetCheckedEndPoint(&Ops::HeldObject(p)));
})
LUMEN_SPL_APPLY(GetImageBlackCentroid,
                [](const auto& source, const CImageRect& r) { return ::GetBlackCentroidInRect(&Ops::QueryImage(source), r); })
LUMEN_SPL_APPLY(UnskewImagePoint, [](const Mrw::CPtr<CRecognizerImage>& i, CImagePoint p) {
    return Ops::HeldObject(i).ShearPoint(p);
})

// Lines.
LUMEN_SPL_APPLY(MakeLine, [](CImagePoint p, int32_t d) { return CImageLine(p, d); })
LUMEN_SPL_APPLY(MakeLineThroughPoints, [](CImagePoint p, CImagePoint q) { return ::MakeLineThroughPoints(p, q); })
template <class Lib, int G, int S> THandler UndefinedLine() { return H(&Ops::DefaultValue<CImageLine>); }
// The point stays and the angle changes: 30 becomes 150, and -30 gives 210, which normalises to
// -150.
LUMEN_SPL_APPLY(MirrorLine, [](const CImageLine& l) { return ::MirrorLine(l); })
LUMEN_SPL_APPLY(OrientLineAlongAngle, [](const CImageLine& l, int32_t a) { return ::OrientLineAlongAngle(l, a); })
LUMEN_SPL_APPLY(MakeLineFromSegment, [](const CImageSegment& s) { return ::GetSegmentLine(s); })
LUMEN_SPL_APPLY(GetContourPartLine, [](const Mrw::CPtr<CSingleContourPart>& p) { return GetMainLine(Ops::HeldObject(p)); })
LUMEN_SPL_APPLY(GetContourPartHorizontalLine, [](const Mrw::CPtr<CSingleContourPart>& p, CFixedNumber t) {
    // The flag true selects GetDominantRowLine; the vertical entry passes false and gets
    // GetDominantColumnLine. The number is passed through unchanged.
    return Ops::ContourPartLine(p, t, true);
})
LUMEN_SPL_APPLY(GetContourPartVerticalLine, [](const Mrw::CPtr<CSingleContourPart>& p, CFixedNumber t) {
    return Ops::ContourPartLine(p, t, false);
})

// Segments and rectangles made from their parts.
LUMEN_SPL_APPLY(MakeSegment, [](CImagePoint a, CImagePoint b) { return ::MakeSegment(a, b); })
template <class Lib, int G, int S> THandler UndefinedSegment() { return H(&Ops::DefaultValue<CImageSegment>); }
LUMEN_SPL_APPLY(MakeRectFromCorners, [](CImagePoint a, CImagePoint b) { return ::MakeRectFromCorners(a, b); })
LUMEN_SPL_APPLY(MakeRectAroundPoint, [](CImagePoint p, CFixedNumber r, CFixedNumber l, CFixedNumber d, CFixedNumber u) {
    // All four numbers have the same type, so the compiler cannot notice a swapped pair; their
    // order here has to follow the parameters of MakeRectAroundPoint.
    return ::MakeRectAroundPoint(p, r, l, d, u);
})
LUMEN_SPL_APPLY(MakeRectAroundCenter,
                [](CImagePoint c, CFixedNumber w, CFixedNumber h) { return ::MakeRectAroundPointSymmetric(c, w, h); })
LUMEN_SPL_APPLY(MakeSquareAroundCenter, [](CImagePoint c, CFixedNumber s) { return ::MakeSquareAroundPoint(c, s); })
LUMEN_SPL_APPLY(MakeRect, [](int32_t l, int32_t t, int32_t r, int32_t b) { return ::MakeRectFromCoordinates(l, t, r, b); })

#undef LUMEN_SPL_APPLY

}  // namespace Rows
