// Programs 11, 155 and 167 of assembly A: whether what is left of a character, or an object
// taken out of it, is worth counting.
//
// Names of the routines as the programs are told, beside the ones called here:
//   bounding rectangle of an image           CRecognizerImage::GetBoundingRect
//   the image's frame grown by one pixel     GetImageRectInflated
//   black pixels in a rectangle              CountBlackInRect
//   largest part of all contours             GetAllContours, then CMultipleContourParts::GetLargestContour
//   width and height of a contour            GetCheckedObjectWidth, GetCheckedObjectHeight (x 1024)
//   area of a contour                        GetContourArea (the contour checked first)
//   no contour above a fifth of the size     HasNoLargeContour
//   image less an image                      CRecognizerImage::Clone, then Subtract
//   keep the pixels inside a contour         KeepPixelsInsideContour
//   fixed quotients                          DivideToFixedChecked, DivideFixedByIntChecked
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/ImageEdits.h"

namespace SplNative::AssemblyA {

bool Program11(TImageRef object, TContext context) {
    const CImageRect c = Bounds(FrozenContextImage(context));
    if (Present(object).IsEmpty()) return true;
    const int32_t ko = CountBlackInRect(Searched(object), c);
    const int32_t kc = CountBlackInRect(FirstImage(context), c);
    if (DivideFixedByIntChecked(IntToFixed(ko), kc) > Real(0.1)) return false;
    const Mrw::CPtr<CConnectedContour> largest = LargestContour(object);
    const int32_t area = GetContourArea(Present(largest));
    const CFixedNumber ra = DivideFixedByIntChecked(IntToFixed(area), kc);
    const CImageRect r = ContextFrame(context);
    const CFixedNumber rw = DivideToFixedChecked(ContourWidth(largest), FixedFromDifference(r.right, r.left));
    const CFixedNumber rh = DivideToFixedChecked(ContourHeight(largest), FixedFromDifference(r.bottom, r.top));
    if (rw > Real(0.22) || rh > Real(0.3) || ra > Real(0.058)) return false;
    return HasNoLargeContour(Present(object), c);
}

namespace {

// Where what is left of the character once object is taken out begins, against the top of
// the character's bounds c: whether the drop stays within height / divisor. Program 167 first
// keeps only the largest contour of the rest.
bool RestStartsNearTop(const CImageRect& c, const TImageRef& rest, int32_t divisor) {
    const CFixedNumber drop = FixedFromDifference(Bounds(rest).top, c.top);
    const CFixedNumber height = FixedFromDifference(c.bottom, c.top);
    return !(drop > DivideToFixedChecked(height, IntToFixed(divisor)));
}

}  // namespace

bool Program155(TImageRef object, TContext context) {
    if (Present(object).IsEmpty()) return true;
    const TImageRef rest = Subtract(FrozenContextImage(context), object);
    const CImageRect c = Bounds(FrozenContextImage(context));
    if (!RestStartsNearTop(c, rest, 11)) return false;
    const Mrw::CPtr<CConnectedContour> largest = LargestContour(object);
    const CImageRect r = ContextFrame(context);
    const int32_t kc = CountBlackInRect(FirstImage(context), r);
    const int32_t ko = CountBlackInRect(Searched(object), r);
    const CFixedNumber ratio = DivideFixedByIntChecked(IntToFixed(ko), kc);
    if (ContourWidth(largest) > MultiplyFixed(Real(0.18), FixedFromDifference(r.right, r.left))) return false;
    if (ContourHeight(largest) > MultiplyFixed(Real(0.18), FixedFromDifference(r.bottom, r.top))) return false;
    if (ratio > Real(0.05)) return false;
    return HasNoLargeContour(Present(object), c);
}

bool Program167(TImageRef object, TContext context) {
    if (Present(object).IsEmpty()) return true;
    const TImageRef rest = Subtract(FrozenContextImage(context), object);
    const Mrw::CPtr<CConnectedContour> largest = LargestContour(rest);
    KeepPixelsInsideContour(Present(rest), Present(largest));
    return RestStartsNearTop(Bounds(FrozenContextImage(context)), rest, 10);
}

}  // namespace SplNative::AssemblyA
