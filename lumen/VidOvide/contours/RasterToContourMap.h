// From a pixel and one of its sides to the contour step on that side: every step of every
// contour of a contour image, indexed by image column.
//
// Sides: 0 right edge (down step), 1 bottom edge (left step), 2 left edge (up step), 3 top
// edge (right step). Horizontal entries are keyed by py - 1 (top edge) or py (bottom edge) and
// sorted by pixel x, then key; vertical entries are keyed by px - 1 (right edge) or px (left
// edge) and sorted by key, then pixel y. Columns count from the left of the image's bounding
// rectangle; the vertical index starts one column further left, where the right edges of the
// leftmost pixels are keyed.
#pragma once

#include <cstdint>
#include <utility>

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/MemoryManager.h"

class CContour;
class CContourImage;

struct SRasterToContourEntry {
    CContour* contour;  // not owned
    // Boundary pixel on which the step lies. 32 bits: a contour may have more than 32767.
    int32_t index;
    int16_t key;

    CShortPair Pixel() const;
};

class CRasterToContourMap : public Mrw::CAllocatedOn<Mrw::CurrentManager> {
public:
    // Builds the boundary pixels of every contour that lacks them, then the map.
    explicit CRasterToContourMap(CContourImage& image);

    // The first entry for that side of pixel, or null. A side outside 0..3 is an internal
    // error.
    const SRasterToContourEntry* Find(int side, CShortPair pixel) const;

    int GetHorizontalCount() const { return m_horizontal.GetSize(); }
    int GetVerticalCount() const { return m_vertical.GetSize(); }
    const SRasterToContourEntry* GetHorizontal() const { return m_horizontal.GetBuffer(); }
    const SRasterToContourEntry* GetVertical() const { return m_vertical.GetBuffer(); }

private:
    Mrw::CFastArray<SRasterToContourEntry, 256> m_horizontal;
    Mrw::CFastArray<SRasterToContourEntry, 256> m_vertical;
    Mrw::CFastArray<int32_t, 64> m_verticalIndex;
    Mrw::CFastArray<int32_t, 64> m_horizontalIndex;
    int m_origin = 0;
    int m_columns = 0;
};

// Sorts n entries by less(a, b): quicksort with the middle element swapped to the front as
// pivot, ranges of 8 or fewer finished by selection sort, the larger part deferred on an
// explicit stack and the smaller handled first. Not stable; the order of equal entries is
// this procedure's.
template <class T, class Less>
void SortEntries(T* a, int n, Less less) {
    struct SRange {
        int lo, hi;
    };
    Mrw::CFastArray<SRange, 64> pending;
    int lo = 0, hi = n - 1;
    for (;;) {
        if (hi - lo + 1 <= 8) {
            for (int i = lo; i < hi; ++i) {
                int m = i;
                for (int j = i + 1; j <= hi; ++j)
                    if (less(a[j], a[m])) m = j;
                if (m != i) std::swap(a[i], a[m]);
            }
            if (pending.IsEmpty()) return;
            SRange r = pending[pending.GetSize() - 1];
            pending.SetSize(pending.GetSize() - 1);
            lo = r.lo;
            hi = r.hi;
            continue;
        }
        std::swap(a[lo], a[lo + (hi - lo) / 2]);
        int i = lo + 1, j = hi;
        for (;;) {
            while (i <= j && less(a[i], a[lo])) ++i;
            while (j >= i && less(a[lo], a[j])) --j;
            if (i >= j) break;
            std::swap(a[i++], a[j--]);
        }
        std::swap(a[lo], a[j]);
        // [lo, j - 1] and [j + 1, hi]: the larger waits, the smaller goes on.
        if (j - lo > hi - j) {
            pending.Add(SRange{lo, j - 1});
            lo = j + 1;
        } else {
            pending.Add(SRange{j + 1, hi});
            hi = j - 1;
        }
    }
}
