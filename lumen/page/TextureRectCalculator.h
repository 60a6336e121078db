// Narrowing of a texture region to the extent of its texture: coverage of every column and
// every row by texture elements (small dots, or short runs), and the cut of the sparse margins.
#pragma once

#include "lumen/VidOvide/images/ShortRunCoverage.h"
#include "lumen/page/ConnArea.h"

// The column and row coverage of a region. In objects mode the elements are the small
// connected objects given to CTextureObjectRectCalculator; otherwise the short runs that
// CollectRunStatistics adds (lengthLimit is the longest run counted).
class CTextureRectCalculator : public CShortRunStatistics {
public:
    // Both histograms zeroed over the rectangle's closed ranges [left, right] and [top, bottom];
    // an empty rectangle is an internal error.
    CTextureRectCalculator(const Mrw::CRect& rect, int window, bool objectsMode);

    // Adds weight over [start, end) and a margin of width on each side (difference form).
    static void AddCoverage(CRunHistogram& histogram, int start, int end, int width, int weight) {
        AddToHistogram(histogram, start, end, width, weight);
    }
    // The narrowed rectangle: left and top the first, right and bottom the last covered
    // positions kept. Integrates the histograms, so it is called once.
    Mrw::CRect CalculateRect();

    // Narrowing of one axis over the integrated coverage of [lo, hi]: sets lo and hi to the
    // ends kept.
    static void NarrowAxis(const CRunHistogram& coverage, int window, bool objectsMode, int& lo, int& hi);

private:
    int m_window;
    bool m_objectsMode;
};

// Coverage by the small objects (pixel count at most dotPixels, max(width, height) at most
// dotSize) of an object scan over the region.
class CTextureObjectRectCalculator : public CTextureRectCalculator,
                                     public CConnectedObjectsDestructor,
                                     public CSmallObjectDeterminant {
public:
    CTextureObjectRectCalculator(const Mrw::CRect& rect, int window, int dotPixels, int dotSize)
        : CTextureRectCalculator(rect, window, true), CSmallObjectDeterminant(dotPixels, dotSize) {}
    void ProcessObjects(CConnAreaList& objects) override;
};
