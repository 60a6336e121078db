// The connected contour, a contour part standing for one whole closed contour, and the
// operations that concern the whole contour of any contour part.
#pragma once

#include "lumen/VidOvide/contours/ContourPart.h"

// One whole contour of a contour image: the outline of a black region or of a hole. Most
// questions are answered by a single part over the whole contour (pixels 0 .. n - 1) built
// for the call; the length and the rectangle come from the contour's own caches. The
// empty connected contour has no contour: its queries fail the interpreter check, except
// the nearest-pixel searches (undefined pixel), the stroke width (-1.0) and Draw (nothing).
class CConnectedContour : public CImageContourPart {
public:
    CConnectedContour() = default;
    // Takes a counted reference to contour's image; contour may be null (the empty contour).
    explicit CConnectedContour(CContour* contour);
    ~CConnectedContour() override;

    CContour* GetContour() const { return m_contour; }

    bool IsDefined() const override { return m_contour != nullptr; }
    bool Contains(const CContourPixel& pixel) const override;
    CContourPixel GetExtremePixel(int angle) const override;
    CContourPixel GetExtremePixelInRect(int angle, const CImageRect& rect) const override;
    // The closed perimeter of the contour, cached in the contour.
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
    // The boundary pixels and the first one again as one closed polyline; nothing for fewer
    // than two pixels.
    void Draw(IContourDrawing* canvas, uint32_t pen, int scale, int offsetX, int offsetY) const override;

private:
    // The single part over the whole contour; the contour must be set.
    CSingleContourPart WholePart() const;

    CContour* m_contour = nullptr;
    Mrw::CPtr<CContourImage> m_image;
};

// The contour of a single part or of a connected contour; null for other kinds of part (a
// set has no contour of its own) and for empty parts.
CContour* GetPartContour(const CImageContourPart& part);

// Each of these fails the interpreter check when the part has no contour.
//
// The concavity depth of the part's whole contour, walked from its rightmost pixel (the
// part's extreme pixel at angle 0) once round; convex to the right for an outer contour,
// to the left for a hole. 0 for a one-pixel contour.
CFixedNumber GetContourConcavityDepth(const CImageContourPart& part, CFixedNumber threshold);
// The part's rectangle, one pixel wider on every side for an outer contour.
CImageRect GetCheckedObjectFrameRect(const CImageContourPart& part);
// Whether part's contour lies below other's contour in the contour tree (false for the same
// contour).
bool IsInsideContourOf(const CImageContourPart& part, const CImageContourPart& other);
// The mean over all boundary pixels of the part's contour of |u^2 + v^2 - 0.25|, u and v
// the pixel's position in the part's rectangle scaled to -0.5 .. 0.5 (a side below 2
// counts as 1): 0 on the ellipse inscribed in the rectangle.
double GetEllipseDeviation(const CImageContourPart& part);
