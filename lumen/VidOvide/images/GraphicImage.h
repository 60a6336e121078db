// The graphic image of a character: its run-length image brought to working scale (doubled
// when very small, halved while large), cleaned of stray ink at its four sides, with its
// transposed image and what maps working rectangles back to the source.
#pragma once

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

// The rules below (scaling, short-run limit, band cleaning, trims) decide the stored feature
// vectors: a change that can change a single value must raise kFeatureCodeVersion
// (lumen/VidOvide/features/FeatureCodeVersion.h).

// What the caller knows of the character beside its image.
struct CGraphicImageSource {
    // A row of the image counted from its top row (the base line).
    int ReferenceRow = 0;
    // A height in pixels (the line's character height); decides the scale.
    int ReferenceHeight = 0;
    // The stroke measure in pixels; 0 skips the band cleaning, negative is an internal error.
    int StrokeSize = 0;
};

// Owned by its builder; copies share the images.
struct CGraphicImage {
    // The empty graphic image: both images empty, every measure 0.
    CGraphicImage() = default;
    // The source must not be empty (internal error). Afterwards both images are set.
    CGraphicImage(const CRLEImage& source, const CGraphicImageSource& description, int callerValue = 0);

    // A rectangle of working pixels (all four sides inclusive) to the source pixels it covers
    // (inclusive too); a side on the working image's last column or row also takes back the
    // trim beyond it. All zero when the image was doubled.
    void MapRectToSource(Mrw::CRect& rect) const;

    CRLEImage Image;
    CRLEImage TransposedImage;
    int ReferenceRow = 0;
    int ReferenceHeight = 0;
    // max(height / 3, width) and max(width / 3, height) of the working image.
    int HorizontalScale = 0;
    int VerticalScale = 0;
    // Accumulated while halving.
    int OffsetLeft = 0, OffsetTop = 0, OffsetRight = 0, OffsetBottom = 0;
    // Removed by the cleaning.
    int TrimLeft = 0, TrimTop = 0, TrimRight = 0, TrimBottom = 0;
    // Halvings done (positive), -1 when doubled, 0 at the source scale.
    int ScaleCount = 0;
    int StrokeSize = 0;
    int CallerValue = 0;

    // H - ReferenceRow of the working image.
    int GetDepthBelowReference() const { return Image.GetHeight() - ReferenceRow; }

private:
    void Clean();
    void SetScales();
};

// Runs no longer than this are removed before the band cleaning of an image whose half
// effective sizes are hEff and vEff (the image's own run statistics decide); 0 removes
// nothing. Exposed for the tests.
int GraphicImageShortRunLimit(const CRLEImage& image, int halfWidth, int halfHeight);
