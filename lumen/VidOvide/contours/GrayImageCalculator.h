// The gray image of one recognition fragment: the page gray image under the fragment with a
// small margin, resampled to the fragment's raster scale, every pixel outside the fragment's
// left and right frontiers marked excluded, and its levels stretched around the level that
// best separates the fragment's pixels from its surroundings (0 paper, 255 ink).
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/GrayImage.h"
#include "platform/Marrow/Rect.h"

class CRLEBoundBody;

// What the calculator reads of a fragment. Not owned; must outlive the calculator's first
// computation.
class IGrayImageFragment {
public:
    virtual ~IGrayImageFragment() = default;
    // The fragment's rectangle in the coordinates of its raster.
    virtual Mrw::CRect FragmentRect() const = 0;
    // The raster is 2^level times the page gray image's scale.
    virtual int ScaleLevel() const = 0;
    // Set when the fragment's image description lowers the level by one.
    virtual bool LowersLevel() const = 0;
    // The horizontal ratio applied to the result's width.
    virtual int RatioNumerator() const = 0;
    virtual int RatioDenominator() const = 0;
    // The raster's rectangle, in raster coordinates.
    virtual Mrw::CRect RasterRect() const = 0;
    // The frontiers over the raster's lines (null or no lines: that side is not masked).
    virtual const CRLEBoundBody* LeftFrontier() const = 0;
    virtual const CRLEBoundBody* RightFrontier() const = 0;
    // The page gray image the fragment comes from (may be null).
    virtual CGrayImage PageGray() const = 0;
    // Whether the fragment's rows are shifted by the calculator's row shift table.
    virtual bool WantsRowShifts() const { return false; }
    // Extra right and bottom margin.
    virtual int ExtraMargin() const { return 0; }
};

class CGrayImageCalculator {
public:
    explicit CGrayImageCalculator(const IGrayImageFragment* fragment, int rowOffset = 0)
        : m_fragment(fragment), m_rowOffset(rowOffset) {}
    // Over the frontiers and geometry of another recognizer's fragment, with the page gray
    // image given directly: page stands in for the fragment's own PageGray.
    CGrayImageCalculator(const IGrayImageFragment* frontiers, const CGrayImage& page, int rowOffset = 0)
        : m_fragment(frontiers), m_page(page), m_hasPage(true), m_rowOffset(rowOffset) {}

    // The cached result, computed at the first call; null when none can be computed (an empty
    // cut, no countable pixel outside or inside the fragment). A fragment that wants row
    // shifts before CalculateRowShifts is an internal error.
    CGrayImage GetGrayImage();
    // The same computation at the fragment's own level, ratio 1/1, without shifts; cached
    // apart from the result above.
    CGrayImage GetGrayImageForTeaching();
    // rect (fragment raster coordinates) in result coordinates; no result is an internal
    // error.
    Mrw::CRect MapRectToGrayImage(const Mrw::CRect& rect);
    // Takes one shift per row of the page gray image (as the metric image code computes them
    // for the fragment's line), less the row offset. A second call is an internal error.
    void CalculateRowShifts(const std::vector<int32_t>& shifts);

    const Mrw::CRect& ResultFragmentRect() const { return m_result.resultRect; }
    const Mrw::CRect& CutRect() const { return m_result.cutRect; }

private:
    struct SResult {
        bool computed = false;
        CGrayImage image;
        Mrw::CRect resultRect;
        Mrw::CRect cutRect;
        Mrw::CRect fragmentRaster;  // the fragment rectangle at the raster's scale
    };
    SResult Compute(bool teaching) const;

    std::vector<int32_t> m_shifts;
    const IGrayImageFragment* m_fragment;
    CGrayImage m_page;
    bool m_hasPage = false;
    int32_t m_rowOffset;
    SResult m_result;
    SResult m_teaching;
};

namespace GrayLevels {

// The separating level and the stretch table of steps around it, from the histograms of the
// pixels outside and inside the fragment (level 1, the excluded marker, not counted). False
// when either count is 0.
bool BuildLevelTable(const uint32_t (&outer)[256], const uint32_t (&inner)[256], uint8_t (&table)[256],
                     int* separatingLevel = nullptr);

}  // namespace GrayLevels
