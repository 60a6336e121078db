// The shared probes and the classifiers' block of the compiled differential programs.
#include "lumen/Spl/Native/DiffBlock.h"

#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/RasterContourTools.h"
#include "lumen/VidOvide/results/RecVariant.h"

namespace SplNative::DiffBlock {

namespace {

// Turns a pointer into a reference, raising the internal error "Object" 273 on null, so that
// callers can use the result without a further test.
template <class T>
T& Present(T* object) {
    if (object == nullptr) Mrw::GenerateInternalError("Object", 273);
    return *object;
}

// The pair a measure compares, checked as the interpreter's handlers check it: the vector,
// its context and both variants present.
const CDiffFeaturesVector& ComparedPair(TVector pair) {
    // The results of the three calls below are dropped: they are made for their checks alone,
    // before a measure reads the pair.
    const CDiffFeaturesVector& v = Compared(pair);
    Present(v.context);
    Present(v.firstVariant);
    Present(v.secondVariant);
    return v;
}

// Checks the context before the variant, then asks the given estimate for the variant's weight
// with the context's classifiers.
template <class F>
int32_t Weight(TContext c, CRecVariant* v, F estimate) {
    CCalligraphAnalyzerContext& context = Present(c);
    return estimate(context.GetClassifiers(), Present(v));
}

template <class F>
void AddDifference(TContext c, const CDiffFeaturesVector& pair, TVector out, F estimate) {
    // Separate statements fix the order, second variant first; within one subtraction the language
    // would leave it open. Weights of 70 for the first and 45 for the second append 25.
    const int32_t second = Weight(c, pair.secondVariant, estimate);
    const int32_t first = Weight(c, pair.firstVariant, estimate);
    Add(out, int32_t(first - second));
}

}  // namespace

CContourPixel ExtremePixel(TContext c, int32_t a) {
    CRecognizerImage& image = FirstImage(c);
    return FindExtremeContourPixel(image, GetImageRectInflated(image), a);
}

CContourPixel ExtremePixelInRect(TContext c, const CImageRect& r, int32_t a) {
    return FindExtremeContourPixel(FirstImage(c), r, a);
}

CContourPixel RayEntryPixel(TContext c, const CImageLine& ray) {
    // The last argument selects the event on the ray: false for meeting ink, true for leaving it.
    return SearchContextAlongLine(Present(c).GetImage(), ray, false);
}

CContourPixel RayExitPixel(TContext c, const CImageLine& ray) {
    return SearchContextAlongLine(Present(c).GetImage(), ray, true);
}

int32_t ColourChanges(TContext c, const CImageLine& ray) { return int32_t(CountColourChangesAlongRay(FirstImage(c), ray)); }

int32_t LargeContours(TContext c, CFixedNumber size) { return int32_t(CountContoursLargerThan(FirstImage(c), size)); }

CFixedNumber StrokeWidth(TContext c) {
    // Called ahead of the read with its result dropped: the width comes from the checked inner
    // object, not from the image.
    MeasuredImage(c);
    return GetCheckedInnerObject(*c).GetStrokeWidth();
}

Mrw::CPtr<CConnectedContour> ContourOf(const CContourPixel& p) {
    InterpreterCheck(p.contour != nullptr);
    // Each call wraps the contour in a new object, so two pixels of one contour give different
    // pointers; compare the contours, not the wrappers.
    return Mrw::CPtr<CConnectedContour>(new CConnectedContour(p.contour));
}

int32_t OmnifontWeight(TContext c, CRecVariant* v) { return Weight(c, v, CalligraphQueries::GetCachedOmnifontEstimate); }
int32_t RasterWeight(TContext c, CRecVariant* v) { return Weight(c, v, CalligraphQueries::GetCachedRasterEstimate); }
int32_t ContourWeight(TContext c, CRecVariant* v) { return Weight(c, v, CalligraphQueries::GetCachedContourEstimate); }

// Each item appends exactly one feature, so the length of the item list fixes how many are added.
// The pair is checked anew for every item, and an empty list checks nothing.
void AddBlock(TContext c, TVector pair, TVector out, std::initializer_list<EItem> items) {
    for (EItem item : items) {
        const CDiffFeaturesVector& p = ComparedPair(pair);
        CFixedNumber relation;
        switch (item) {
            case EItem::E: Add(out, p.GetOmnifontEstimate()); break;
            case EItem::dO: AddDifference(c, p, out, CalligraphQueries::GetCachedOmnifontEstimate); break;
            case EItem::dR: AddDifference(c, p, out, CalligraphQueries::GetCachedRasterEstimate); break;
            case EItem::dC: AddDifference(c, p, out, CalligraphQueries::GetCachedContourEstimate); break;
            // The relations go through AddFixed, whose scale is 256 times that of Add; exchanging
            // the two would change the stored feature by that factor.
            case EItem::rO: AddFixed(out, p.GetOmnifontRelativeDifference(relation)); break;
            case EItem::cR: Add(out, p.CompareRaster()); break;
            case EItem::rC: AddFixed(out, p.GetContourRelativeDifference(relation)); break;
        }
    }
}

void AddRasterDifference(TVector pair, TVector out) { Add(out, ComparedPair(pair).CompareRasterOnImage()); }

}  // namespace SplNative::DiffBlock

namespace SplNative::DiffBlock {

bool Taller(const Mrw::CPtr<CConnectedContour>& c, CFixedNumber share, CFixedNumber h) {
    // Truncation can let a borderline contour through: a share of 0.35 is held as 358, so for a
    // height of 20 pixels the limit is 358 * 20480 / 1024 = 7160, and a contour of 7 pixels, 7168,
    // counts as taller.
    return MultiplyFixed(share, h) < ContourHeight(c);
}

// Adds one feature on either path, which keeps the positions of later features fixed. Holes are
// counted only for a contour that passes the height test.
void AddHolesOfTall(TVector out, const Mrw::CPtr<CConnectedContour>& c, CFixedNumber share, CFixedNumber h,
                    CFixedNumber size) {
    if (Taller(c, share, h))
        Add(out, int32_t(CountLargeChildContours(SplNative::Present(c), size)));
    else
        SplNative::AddUndefined(out);
}

}  // namespace SplNative::DiffBlock

namespace SplNative::DiffBlock {

// ---- Probes of the shape-verdict routines ----

int32_t BlackPixels(TContext c, const CImageRect& r) { return CountBlackInRect(FirstImage(c), r); }

bool TextTypeIs(TContext c, std::u16string_view name) {
    const std::u16string_view type = SplNative::Present(c).GetTextTypeName().View();
    // Without a terminating zero, find gives npos and substr keeps the whole name. The comparison
    // is exact, so a name that merely begins with the wanted one does not match.
    return type.substr(0, type.find(u'\0')) == name;
}

}  // namespace SplNative::DiffBlock
