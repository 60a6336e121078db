// Coverage of a texture region and the narrowing of its sides.
#include "lumen/page/TextureRectCalculator.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

namespace {

// Turns coverage counts along the two axes of a region into a narrower rectangle. The constructor
// opens the histograms over the region, coverage is added in difference form, and CalculateRect
// integrates both and narrows each axis on its own with NarrowAxis. All coverage has to be in
// before CalculateRect, because the integration overwrites the differences in place.
constexpr const char* kSource = "Lumen/TextureRectCalculator";

void Integrate(CRunHistogram& h) {
    for (size_t i = 1; i < h.values.size(); ++i) h.values[i] += h.values[i - 1];
}

}  // namespace

CTextureRectCalculator::CTextureRectCalculator(const Mrw::CRect& r, int window, bool objectsMode)
    : m_window(window), m_objectsMode(objectsMode) {
    if (r.IsRectEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    rect = r;
    columns.Init(r.left, r.right);
    rows.Init(r.top, r.bottom);
}

void CTextureRectCalculator::NarrowAxis(const CRunHistogram& h, int window, bool objectsMode, int& lo, int& hi) {
    const int first = h.lower, last = h.upper;
    auto at = [&](int x) { return int64_t(h.values[size_t(x - first)]); };
    int64_t total = 0;
    for (int x = first; x <= last; ++x) total += at(x);
    const int64_t mass = total / 8;
    lo = first;
    hi = last;
    // A total below 8 gives a mass of 0 and leaves the axis whole. The length test keeps the
    // divisor below from being zero.
    if (mass == 0 || last == first) return;
    // Outside objects mode a position counts as covered only above about a sixth of the mean: a
    // total of 6000 over a length of 100 gives 10.
    const int64_t t = objectsMode ? 0 : total / (6 * int64_t(last - first));
    const int gapLimit = window / 8;

    // From the low end: fragments before a gap of at least gapLimit positions are cut off while
    // together they hold less than an eighth of the mass.
    int i = first;
    while (i <= last && at(i) <= t) ++i;
    int low = i;
    {
        const int limit = first + window;
        int64_t acc = 0;
        while (i < limit && i <= last) {
            const int s = i;
            while (i < limit && i <= last && at(i) > t) ++i;
            const int g = i;
            while (i < limit && i <= last && at(i) <= t) ++i;
            for (int x = s; x < i; ++x) acc += at(x);
            if (acc >= mass) break;
            // The covered stretch is [s, g) and the gap [g, i). With a window of 80, a gap over 6
            // to 15 is 10 long and moves low to 16; one of 9 leaves low alone, but its fragment
            // still counts in acc.
            if (i - g >= gapLimit) low = i;
            if (i == s) break;
        }
    }
    int j = last;
    while (j >= first && at(j) <= t) --j;
    int high = j;
    {
        // The mirror of the low end, looking only at the last window positions.
        const int limit = last - window;
        int64_t acc = 0;
        while (j > limit && j >= first) {
            const int s = j;
            while (j > limit && j >= first && at(j) > t) --j;
            const int g = j;
            while (j > limit && j >= first && at(j) <= t) --j;
            for (int x = s; x > j; --x) acc += at(x);
            if (acc >= mass) break;
            if (g - j >= gapLimit) high = j;
            if (j == s) break;
        }
    }
    while (low <= last && at(low) <= t) ++low;
    while (high >= first && at(high) <= t) --high;
    // A range that collapses (a single covered position) keeps the axis as it was.
    if (low >= high) return;
    lo = low;
    hi = high;
}

Mrw::CRect CTextureRectCalculator::CalculateRect() {
    Integrate(columns);
    Integrate(rows);
    int left, right, top, bottom;
    NarrowAxis(columns, m_window, m_objectsMode, left, right);
    if (left >= right) Mrw::GenerateInternalError(kSource, 20);
    NarrowAxis(rows, m_window, m_objectsMode, top, bottom);
    if (top >= bottom) Mrw::GenerateInternalError(kSource, 25);
    return Mrw::CRect(left, top, right, bottom);
}

void CTextureObjectRectCalculator::ProcessObjects(CConnAreaList& objects) {
    for (const CSimpleConnArea* a : objects) {
        if (!IsSmall(*a)) continue;
        AddCoverage(columns, a->left, a->right, a->Width(), 1);
        AddCoverage(rows, a->top, a->bottom, a->Height(), 1);
    }
    // The whole list is emptied, including the objects too large to count.
    objects.DeleteAll();
}
