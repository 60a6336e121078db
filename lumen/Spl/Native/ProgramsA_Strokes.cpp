// Program 121 of assembly A, the decision by contour proportions and strokes, with the six
// finders of the strokes it removes from a copy of the character (programs 170, 186, 188, 201,
// 203, 220) and the eight checks of what they find (programs 221, 238, 254, 266, 267, 285,
// 286, 303).
//
// The finders and checks are ours: each finder seeds the stick search at one extreme contour
// pixel of its image and searches along one direction; each check tests that its stick is
// defined and then its length, direction or place against the context's frame R (W and H its
// width and height, x 1024). Program 121 reaches every program it calls through one table of
// pointers that holds the natives below; only a test swaps it, for its own length.
//
// Names of the routines as the programs are told, beside the ones called here:
//   extreme pixel of the context image       FindExtremeContourPixel over GetImageRectInflated
//   contour of a pixel                       CConnectedContour of the pixel's contour (checked)
//   nearest pixel of all contours            GetAllContours, CMultipleContourParts::GetNearestPixel
//   width and height of a contour            GetCheckedObjectWidth, GetCheckedObjectHeight (x 1024)
//   bounding rectangle of a contour          CImageContourPart::GetRect
//   stroke width of the context image        CContourImage::GetStrokeWidth of GetCheckedInnerObject
//   stick search                             CStickExtractor::ExtractSticksWithParams (ExtractStick)
//   stick length, band width                 CImageStick::GetL, GetBandWidth as fixed numbers
//   stick direction and centre               CImageStick::GetA, GetX, GetY (rounded)
//   image less a stroke                      CRecognizerImage::Clone, then Subtract
//   verdicts one, zero and two               SetDontKnow (line 47), SetRejected (55), SetApproved (63)
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/Spl/OperationLibrary.h"

namespace SplNative::AssemblyA {

namespace {

// ---- Strokes ----

// The stick of image searched along direction from its contour pixel farthest towards from;
// the undefined stick when the image has no contour pixel.
CImageStick StickFromExtreme(const TImageRef& image, int32_t from, int32_t direction) {
    const CContourPixel seed = ExtremePixel(image, from);
    if (!seed.IsDefined()) return CImageStick();
    return Spl::Ops::ExtractStick(image, PixelPoint(seed), {direction, 0});
}

CFixedNumber StickLength(const CImageStick& s) { return Spl::Ops::CStickLength<3>{}(s); }
CFixedNumber StickBandWidth(const CImageStick& s) { return Spl::Ops::CStickLength<0>{}(s); }
int32_t StickX(const CImageStick& s) { return Spl::Ops::StickCoordinate(s.GetX()); }
int32_t StickY(const CImageStick& s) { return Spl::Ops::StickCoordinate(s.GetY()); }

// Within 20 degrees of the vertical, of the horizontal, of the falling diagonal (45) and of
// the rising one (135), either way along the line.
bool NearlyVertical(int32_t a) { return IsAngleInArc(a, -110, -70) || IsAngleInArc(a, 70, 110); }
bool NearlyHorizontal(int32_t a) { return IsAngleInArc(a, -20, 20) || IsAngleInArc(a, 160, -160); }
bool NearlyFalling(int32_t a) { return IsAngleInArc(a, 25, 65) || IsAngleInArc(a, -155, -115); }
bool NearlyRising(int32_t a) { return IsAngleInArc(a, 115, 155) || IsAngleInArc(a, -65, -25); }

CFixedNumber FrameWidth(const CImageRect& r) { return FixedFromDifference(r.right, r.left); }
CFixedNumber FrameHeight(const CImageRect& r) { return FixedFromDifference(r.bottom, r.top); }

// A defined stick at least fraction of extent long whose direction passes test.
bool LongStroke(const CImageStick& s, CFixedNumber fraction, CFixedNumber extent, bool (*test)(int32_t)) {
    return !s.IsUndefined() && !(StickLength(s) < MultiplyFixed(fraction, extent)) && test(s.GetA());
}

// ---- Program 121's contours ----

// The contour of a pixel; a pixel without contour fails the check.
Mrw::CPtr<CConnectedContour> ContourOfPixel(const CContourPixel& p) {
    InterpreterCheck(p.contour != nullptr);
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour(p.contour));
}

// The contour pixel of the context's image farthest towards direction.
CContourPixel ExtremeContextPixel(TContext context, int32_t direction) {
    CRecognizerImage& image = FirstImage(context);
    return FindExtremeContourPixel(image, GetImageRectInflated(image), direction);
}

// The pixel of image's contours nearest to p; none without contours.
CContourPixel NearestPixel(const TImageRef& image, CImagePoint p) {
    const Mrw::CPtr<CMultipleContourParts> all = Present(image).GetAllContours();
    return all->GetCount() == 0 ? CContourPixel() : all->GetNearestPixel(p);
}

// Test A: a small top contour c1 at least a stroke high, a small contour c2 at the lower left
// wider than a stroke, and a tall, not too wide contour c3 at the right standing clear of c2.
// The widths of c1 and c2 are held against the height h; only c3's width against w.
bool ProportionsHold(const Mrw::CPtr<CConnectedContour>& c1, const Mrw::CPtr<CConnectedContour>& c2,
                     const Mrw::CPtr<CConnectedContour>& c3, CFixedNumber w, CFixedNumber h, CFixedNumber s) {
    return ContourHeight(c1) < MultiplyFixed(Real(0.21), h) && !(ContourHeight(c1) < s) &&
           ContourWidth(c1) < MultiplyFixed(Real(0.3), h) && ContourHeight(c2) < MultiplyFixed(Real(0.3), h) &&
           ContourWidth(c2) < MultiplyFixed(Real(0.3), h) && ContourWidth(c2) > s &&
           ContourWidth(c3) < MultiplyFixed(Real(0.65), w) && ContourHeight(c3) > MultiplyFixed(Real(0.55), h) &&
           FixedFromDifference(c3->GetRect().left, c2->GetRect().right) > MaxOf(Real(1.0), MultiplyFixed(Real(0.1), w));
}

constexpr SStrokeChain kNatives = {&Program142, &Program154, &Program155, &Program167, &Program170, &Program186,
                                   &Program188, &Program201, &Program203, &Program220, &Program221, &Program238,
                                   &Program254, &Program266, &Program267, &Program285, &Program286, &Program303};
SStrokeChain g_chain = kNatives;

}  // namespace

const SStrokeChain& NativeStrokeChain() { return kNatives; }
const SStrokeChain& CurrentStrokeChain() { return g_chain; }

CScopedStrokeChain::CScopedStrokeChain(const SStrokeChain& programs) : m_saved(g_chain) { g_chain = programs; }
CScopedStrokeChain::~CScopedStrokeChain() { g_chain = m_saved; }

// A verdict statement ends the program: its false joins the statement flag, which is returned.
bool Program121(TContext context, TDecision first, TDecision second) {
    const SStrokeChain& p = g_chain;
    bool flag = true;
    const auto verdict = [&flag](bool stored) { return flag = flag && stored; };
    const Mrw::CPtr<CConnectedContour> c1 = ContourOfPixel(ExtremeContextPixel(context, -90));
    const Mrw::CPtr<CConnectedContour> c2 = ContourOfPixel(ExtremeContextPixel(context, 150));
    const CImageRect r = ContextFrame(context);
    const CFixedNumber w = FrameWidth(r), h = FrameHeight(r);
    const Mrw::CPtr<CConnectedContour> c3 =
        ContourOfPixel(NearestPixel(FrozenContextImage(context), GetSegmentPointAtFixed(GetRectRightSide(r), Real(0.65))));
    const CFixedNumber s = (MeasuredImage(context), GetCheckedInnerObject(*context).GetStrokeWidth());
    if (ProportionsHold(c1, c2, c3, w, h, s)) return verdict(SetVerdictZero(second));
    TImageRef x(Present(FrozenContextImage(context)).Clone());
    if (!p.p154(x, context)) return verdict(KeepVerdictOne(first));
    const int32_t k = p.p142(context);
    if (k == 0) return verdict(SetVerdictTwo(first));
    if (k == 2) return verdict(SetVerdictZero(second));
    const CImageStick s1 = p.p170(x, context);
    if (!p.p221(s1, context)) return verdict(KeepVerdictOne(first));
    const CImageStick s2 = p.p186(FrozenContextImage(context), context);
    if (!p.p238(s2, context)) return verdict(KeepVerdictOne(first));
    if (!p.p286(s1, s2)) return verdict(KeepVerdictOne(first));
    const CImageStick s3 = p.p188(FrozenContextImage(context));
    if (!p.p254(s3, context)) return verdict(KeepVerdictOne(first));
    if (!p.p303(s1, s3, context)) return verdict(KeepVerdictOne(first));
    x = Subtract(x, StickImage(s2));
    if (p.p155(x, context)) return verdict(KeepVerdictOne(first));
    x = Subtract(x, StickImage(s1));
    x = Subtract(x, StickImage(s3));
    if (p.p155(x, context)) return verdict(SetVerdictTwo(first));
    const CImageStick s4 = p.p201(FrozenContextImage(context));
    if (p.p266(s4, context)) {
        x = Subtract(x, StickImage(s4));
        if (p.p155(x, context)) return verdict(SetVerdictTwo(first));
    }
    const CImageStick s5 = p.p203(FrozenContextImage(context));
    if (p.p267(s5, context)) {
        x = Subtract(x, StickImage(s5));
        if (p.p155(x, context)) return verdict(SetVerdictTwo(first));
    }
    const CImageStick s6 = p.p220(FrozenContextImage(context));
    if (p.p167(x, context) && p.p285(s6, context)) {
        x = Subtract(x, StickImage(s6));
        if (p.p155(x, context)) return verdict(SetVerdictTwo(first));
    }
    return verdict(KeepVerdictOne(first));
}

// ---- Finders ----

// The left stem: searched upwards from the leftmost contour pixel.
CImageStick Program170(TImageRef x, TContext) { return StickFromExtreme(x, 180, -90); }
// The right stem: searched upwards from the rightmost contour pixel.
CImageStick Program186(TImageRef x, TContext) { return StickFromExtreme(x, 0, -90); }
// The top bar: searched to the right from the topmost contour pixel.
CImageStick Program188(TImageRef x) { return StickFromExtreme(x, -90, 0); }
// The bottom bar: searched to the right from the lowest contour pixel.
CImageStick Program201(TImageRef x) { return StickFromExtreme(x, 90, 0); }
// The falling diagonal: searched down to the right from the contour pixel farthest up-left.
CImageStick Program203(TImageRef x) { return StickFromExtreme(x, -135, 45); }
// The rising diagonal: searched down to the left from the contour pixel farthest up-right.
CImageStick Program220(TImageRef x) { return StickFromExtreme(x, -45, 135); }

// ---- Checks ----

// The left stem: defined, within 20 degrees of the vertical, at least half of H long.
bool Program221(CImageStick s, TContext context) {
    const CFixedNumber h = FrameHeight(ContextFrame(context));
    return LongStroke(s, Real(0.5), h, &NearlyVertical);
}

// The right stem: defined, at least half of H long, its centre right of the middle of R.
bool Program238(CImageStick s, TContext context) {
    const CImageRect r = ContextFrame(context);
    return !s.IsUndefined() && !(StickLength(s) < MultiplyFixed(Real(0.5), FrameHeight(r))) &&
           FixedFromDifference(StickX(s), r.left) > MultiplyFixed(Real(0.5), FrameWidth(r));
}

// The stems apart: both defined, the second's centre right of the first's by more than the
// first's band width.
bool Program286(CImageStick first, CImageStick second) {
    return !first.IsUndefined() && !second.IsUndefined() &&
           FixedFromDifference(StickX(second), StickX(first)) > StickBandWidth(first);
}

// The top bar: defined, within 20 degrees of the horizontal, at least 0.4 of W long.
bool Program254(CImageStick s, TContext context) {
    const CFixedNumber w = FrameWidth(ContextFrame(context));
    return LongStroke(s, Real(0.4), w, &NearlyHorizontal);
}

// The bar on the stem: both defined, the bar's centre within the top quarter of R and above
// the stem's centre.
bool Program303(CImageStick stem, CImageStick bar, TContext context) {
    const CImageRect r = ContextFrame(context);
    return !stem.IsUndefined() && !bar.IsUndefined() &&
           FixedFromDifference(StickY(bar), r.top) < MultiplyFixed(Real(0.25), FrameHeight(r)) &&
           StickY(bar) < StickY(stem);
}

// The bottom bar: defined, at least 0.4 of W long, its centre within the bottom quarter of R.
bool Program266(CImageStick s, TContext context) {
    const CImageRect r = ContextFrame(context);
    return !s.IsUndefined() && !(StickLength(s) < MultiplyFixed(Real(0.4), FrameWidth(r))) &&
           FixedFromDifference(r.bottom, StickY(s)) < MultiplyFixed(Real(0.25), FrameHeight(r));
}

// The falling diagonal: defined, within 20 degrees of 45, at least 0.4 of H long.
bool Program267(CImageStick s, TContext context) {
    const CFixedNumber h = FrameHeight(ContextFrame(context));
    return LongStroke(s, Real(0.4), h, &NearlyFalling);
}

// The rising diagonal: defined, within 20 degrees of 135, at least 0.4 of H long.
bool Program285(CImageStick s, TContext context) {
    const CFixedNumber h = FrameHeight(ContextFrame(context));
    return LongStroke(s, Real(0.4), h, &NearlyRising);
}

}  // namespace SplNative::AssemblyA
