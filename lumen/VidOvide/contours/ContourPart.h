// Contour parts: the interface through which structural programs query pieces of outline,
// and the single contour part, a cyclic stretch of one contour's boundary pixels.
//
// The pixels of a single part are boundary pixels start, start + 1, ... end of its contour,
// wrapping past the last pixel to pixel 0 when start > end; a part whose start equals its end
// walks one pixel but contains the whole contour.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ContourPixel.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"

class IContourDrawing;
class CRecognizerImage;

// The five arguments of debug drawing: where to draw, the pen, a scale and an offset.
struct SContourDrawArgs {
    IContourDrawing* canvas = nullptr;
    uint32_t pen = 0;
    int32_t scale = 1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Where debug drawing goes; the module itself draws nothing.
class IContourDrawing {
public:
    virtual ~IContourDrawing();
    // Draws each of count point arrays as one polyline with args' pen.
    virtual void DrawPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays, int count) = 0;
    // Fills the black pixels of image with args' pen; the default draws nothing.
    virtual void FillBlackPixels(const SContourDrawArgs& args, const CRecognizerImage& image);
};

// A canvas that ignores what it is given: the default target of debug drawing.
IContourDrawing& NoContourDrawing();

// Hands the arrays to args' canvas; a missing canvas or pen is an internal error.
void DrawContourPolylines(const SContourDrawArgs& args, const Mrw::CArray<CShortPair>* const* arrays, int count);

// How the stroke width of a part weighs its area: X = (P + 4)^2 - factor * A. 16 is the rule
// of the contour image and of the stroke width inside a rectangle, which gives a lone pixel
// the width 1.0; 4 gives it 0.13. Structural programs tuned to the other rule switch here.
inline constexpr int kImageStrokeAreaFactor = 16;
inline constexpr int kNarrowStrokeAreaFactor = 4;
inline constexpr int kContourPartStrokeAreaFactor = kImageStrokeAreaFactor;

// ((P + 4) * 1024 - trunc(sqrt(X) * 1024)) / 4 with X = (P + 4)^2 - factor * A, or
// ((P + 4) / 4) * 1024 when X <= 0.
CFixedNumber StrokeWidthFromPerimeterAndArea(int64_t perimeter, int64_t area, int areaFactor);

class CImageContourPart : public Mrw::CFastObject {
public:
    ~CImageContourPart() override;
    virtual bool IsDefined() const = 0;
    virtual bool Contains(const CContourPixel& pixel) const = 0;
    virtual CContourPixel GetExtremePixel(int angle) const = 0;
    virtual CContourPixel GetExtremePixelInRect(int angle, const CImageRect& rect) const = 0;
    virtual int GetLength() const = 0;
    virtual CFixedNumber GetExtent(int angle) const = 0;
    virtual CImageRect GetRect() const = 0;
    virtual CFixedNumber GetDistance(CImagePoint point) const = 0;
    virtual CContourPixel GetNearestPixelInSector(CImagePoint point, int from, int to) const = 0;
    virtual CContourPixel GetPixelOnRay(CImagePoint point, int angle) const = 0;
    virtual CContourPixel GetNearestPixel(CImagePoint point) const = 0;
    virtual CContourPixel GetNearestPixelWithDirection(CImagePoint point, int angle) const = 0;
    virtual Mrw::CPtr<CContourImage> GetContourImage() const = 0;
    virtual CFixedNumber GetStrokeWidth() const = 0;
    virtual void Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const = 0;
};

class CSingleContourPart : public CImageContourPart {
public:
    // The undefined part.
    CSingleContourPart() = default;
    // The whole contour (may be null).
    explicit CSingleContourPart(CContour* contour);
    // Boundary pixel indices in 32 bits: a contour may have more than 32,767 pixels. 16-bit
    // arguments widen with sign.
    CSingleContourPart(CContour* contour, int32_t start, int32_t end);
    // from and to must lie on one contour (internal error otherwise).
    CSingleContourPart(const CContourPixel& from, const CContourPixel& to);
    CSingleContourPart(const CSingleContourPart& other) = default;
    CSingleContourPart& operator=(const CSingleContourPart&) = delete;
    ~CSingleContourPart() override;

    CContour* GetContour() const { return m_contour; }
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    // Pixels walked by the part (0 for the undefined part).
    int GetPixelCount() const;
    // The k-th pixel of the part, k in 0 .. GetPixelCount() - 1 (unchecked).
    CShortPair PixelAt(int k) const;
    int IndexAt(int k) const;

    bool IsDefined() const override { return m_contour != nullptr; }
    bool Contains(const CContourPixel& pixel) const override;
    CContourPixel GetExtremePixel(int angle) const override;
    CContourPixel GetExtremePixelInRect(int angle, const CImageRect& rect) const override;
    int GetLength() const override;
    CFixedNumber GetExtent(int angle) const override;
    CImageRect GetRect() const override;
    CFixedNumber GetDistance(CImagePoint point) const override;
    CContourPixel GetNearestPixelInSector(CImagePoint point, int from, int to) const override;
    CContourPixel GetPixelOnRay(CImagePoint point, int angle) const override;
    CContourPixel GetNearestPixel(CImagePoint point) const override;
    CContourPixel GetNearestPixelWithDirection(CImagePoint point, int angle) const override;
    Mrw::CPtr<CContourImage> GetContourImage() const override;
    CFixedNumber GetStrokeWidth() const override;
    void Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const override;

    bool Overlaps(const CSingleContourPart& other) const;

    // Caches of the measures; filled once, on first use.
    int16_t& DirectionCache() const { return m_direction; }
    CImagePoint& LinePointCache() const { return m_linePoint; }

private:
    CContour* m_contour = nullptr;
    Mrw::CPtr<CContourImage> m_image;
    int32_t m_start = 0;
    int32_t m_end = 0;
    mutable CImageRect m_rect{32767, 32767, -32768, -32768};
    mutable int32_t m_length = -1;  // 32 bits, as the indices
    mutable int16_t m_direction = INT16_MIN;
    mutable CImagePoint m_linePoint;
};

// The outline direction at a boundary pixel: the mean of the 8-neighbour steps into and out
// of it, whole degrees.
int GetContourPixelDirection(const CContour& contour, int index);

// The part of A's contour from A to B when both lie on one contour and differ; else the
// undefined part.
Mrw::CPtr<CSingleContourPart> MakeContourPart(const CContourPixel& a, const CContourPixel& b);
