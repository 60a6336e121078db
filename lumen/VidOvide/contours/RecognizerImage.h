// The image of a character candidate as classifiers and structural programs see it: the
// bilevel image with its rectangle in the frame (the line or page), the derived maps built on
// first request (raster, contour image, contour features, transposed image, graphic image and
// feature block), and the edits that replace the image and drop every derived map.
//
// Rectangles given to and returned by the accessors and edits are inclusive int16 rectangles
// (CImageRect) in frame coordinates; the stored rectangle has right and bottom exclusive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "lumen/VidOvide/contours/ContourFeatures.h"
#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/features/ImageFeatures.h"
#include "lumen/VidOvide/images/GraphicImage.h"
#include "lumen/VidOvide/images/RasterImage.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"

// What a recognizer image is made from: values of the line and fragment code that are copied
// and handed on, the metric image, and a shared object whose count is atomic.
struct CImageDescription {
    Mrw::CFastArray<int32_t, 1> values;
    int32_t value1 = 0;
    int32_t value2 = 0;
    CMetricImage metric;
    Mrw::CPtr<Mrw::IObject> shared;

    bool HasImage() const { return !metric.GetImage().IsEmpty(); }
    // The rectangle (right and bottom exclusive); zero for an empty description.
    const Mrw::CRect& GetRect() const { return metric.GetRect(); }
};

class CMultipleContourParts;
class CImageStick;

class CRecognizerImage : public Mrw::IObject {
public:
    // Copies description (the image body shared); base line = rectangle top + base line
    // offset and line height from the metric image when it has an image, else both -1.
    CRecognizerImage(const CImageDescription& description, Mrw::IObject* owner);
    CRecognizerImage(const CMetricImage& metric, Mrw::IObject* owner);
    // For an empty description only (internal error otherwise), with the values given.
    CRecognizerImage(const CImageDescription& description, int baseLine, int lineHeight);
    ~CRecognizerImage() override;
    CRecognizerImage(const CRecognizerImage&) = delete;
    CRecognizerImage& operator=(const CRecognizerImage&) = delete;

    // A new image over a copy of the description, with the same owner, slant and shear
    // direction; derived maps are not copied.
    virtual CRecognizerImage* Clone() const;
    // A new image with an empty description, no owner, and this base line and line height.
    CRecognizerImage* CreateEmpty() const;

    // Accessors; none changes the image.
    const CRLEImage& GetImage() const { return m_description.metric.GetImage(); }
    bool IsEmpty() const { return !m_description.HasImage(); }
    const CImageDescription& GetDescription() const { return m_description; }
    // Right and bottom exclusive.
    const Mrw::CRect& GetRect() const { return m_description.GetRect(); }
    // Inclusive; (32767, 32767, -32768, -32768) for an empty image.
    CImageRect GetBoundingRect() const;
    // Built on first use; an empty raster (width, height, stride -1) for an empty image.
    const CRasterImage& GetRasterImage();
    // Built on first use with its contours in frame coordinates; an empty image has none (an
    // internal error).
    CContourImage& GetContourImage();
    Mrw::CPtr<CContourImage> GetContourImageRef() { return Mrw::CPtr<CContourImage>(&GetContourImage()); }
    const SContourFeatures& EnsureContourFeatures();
    const CRLEImage& GetTransposedImage();
    // The empty graphic image for an empty image; internal error when a graphic image of
    // pixels cannot be made.
    const CGraphicImage& GetGraphicImage();
    // Of an empty image: every value 0, marked computed.
    const CImageFeatures& GetFeatures();
    // Internal error when there is no owner.
    Mrw::IObject* GetOwnerObject() const;
    bool HasOnlySmallContours(CImagePoint p1, CImagePoint p2);
    // New sets of connected contours: the top-level contours in child order; every contour,
    // each top-level one followed by its descendants depth-first. Empty for an empty image.
    Mrw::CPtr<CMultipleContourParts> GetContours();
    Mrw::CPtr<CMultipleContourParts> GetAllContours();
    // p moved as Shear would move it with the current slant.
    CImagePoint ShearPoint(CImagePoint p) const;

    int GetSlant() const { return m_slant; }
    bool IsHorizontal() const { return m_horizontal; }
    // With false, Shear moves columns instead of rows.
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool IsFrozen() const { return m_frozen; }
    // A frozen image refuses every edit.
    void SetFrozen(bool frozen) { m_frozen = frozen; }
    int GetBaseLine() const { return m_baseLine; }
    int GetLineHeight() const { return m_lineHeight; }

    // Edits. Each raises the internal error when the image is frozen or its line height is -1,
    // then drops every derived map and installs its result, fitted to its black pixels.
    void CropToRect(const CImageRect& rect);
    void EraseRect(const CImageRect& rect);
    // thickness is fixed point; the segment is drawn with ceil(thickness) pixels across. The
    // canvas is the union of the image's rectangle and the rectangle spanned by the two end
    // points: pixels of the thickness that fall beyond it are not drawn, nor visited, so the
    // work stays within the segment's length times the canvas, whatever the thickness.
    void DrawLine(CImagePoint a, CImagePoint b, CFixedNumber thickness);
    void FillRect(const CImageRect& rect);
    // contour must belong to this image's contour image.
    void EraseContourInterior(const CContour& contour);
    void FillContourInterior(const CContour& contour);
    void CropToContour(const CContour& contour);
    // Clears the pixels on one side of the line through point in direction angle. With
    // d = (angle - reference) brought into 0..359, d in 0..179 keeps the side towards
    // angle - 90 (the left of the walk on the page) and d in 180..359 the side towards
    // angle + 90; pixels whose centre lies on the line are kept.
    void CutByLine(CImagePoint point, int angle, int reference);
    void Intersect(CRecognizerImage& other);
    void Subtract(const CRecognizerImage& other);
    void Shear(int angle);
    // Keeps the black pixels whose point (frame coordinates) keep accepts; the rectangle
    // shrinks to what remains.
    void KeepPixelsOnArc(const std::function<bool(CImagePoint)>& keep);
    // Replaces the pixels by those of source inside stick's band, row by row (column by
    // column for a stick within 45 degrees of horizontal); returns the widest row (column)
    // kept, last kept end minus first kept start. An undefined stick leaves the image empty
    // and gives 0. source may be this image.
    int ExtractStickPixels(const CImageStick& stick, const CRecognizerImage& source);
    // Shear the stick's image by this image's slant and move the stick with it, or back
    // again. Internal error for an undefined stick or one without image.
    void ShearStick(CImageStick& stick) const;
    void UnshearStick(CImageStick& stick) const;

    // The process-wide pair cache of Intersect works only while it has users: code that runs
    // many programs over many images counts itself in for the time of its work. When the count
    // returns to 0 the entry is cleared.
    static void AddPairCacheUser();
    static void ReleasePairCacheUser();
    // Clears the pair cache entry.
    static void ReleaseGlobalSharedObjects();
    // Whether the pair cache holds an entry, and how many intersections it has answered.
    static bool HasPairCacheEntry();
    static int GetPairCacheHits();

private:
    void CheckEditable() const;
    void Reset();
    // The image on the union of its rectangle and rect (inclusive, not empty), in m_working;
    // returns the union (right and bottom exclusive).
    Mrw::CRect ExtendToRect(const CImageRect& rect);
    void SetImageTight(CRLEImage image, const Mrw::CRect& rect);
    void SetImage(const CRLEImage& image, const Mrw::CRect& rect);
    void InstallRaster(const CRasterImage& raster, const Mrw::CRect& rect);
    // Slope in thousandths for angle; ERR_RATIONAL_OVERFLOW when it does not fit.
    static int SlopeOf(int angle);

    CImageDescription m_description;
    Mrw::CPtr<Mrw::IObject> m_owner;
    int32_t m_slant = 0;
    bool m_horizontal = true;
    bool m_frozen = false;
    Mrw::CPtr<CRasterImage> m_raster;
    Mrw::CPtr<CContourImage> m_contours;
    std::unique_ptr<CGraphicImage> m_graphic;
    CRLEImage m_transposed;
    CRLEImage m_working;
    CImageFeatures m_features;
    SContourFeatures m_contourFeatures;
    int32_t m_baseLine = -1;
    int32_t m_lineHeight = -1;
};

// Counts its scope in as a user of the pair cache.
class CPairCacheUser {
public:
    CPairCacheUser() { CRecognizerImage::AddPairCacheUser(); }
    ~CPairCacheUser() { CRecognizerImage::ReleasePairCacheUser(); }
    CPairCacheUser(const CPairCacheUser&) = delete;
    CPairCacheUser& operator=(const CPairCacheUser&) = delete;
};
