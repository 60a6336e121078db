// The image of one text line as the line extractor cuts it out of a block: its raster, the
// description that places it on the page, and three readings of the raster (other
// binarizations of a gray band) with their filtered forms.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/Histogram.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/LineGeometry.h"
#include "lumen/page/LineImageFilter.h"
#include "platform/Marrow/Object.h"

// Where a line image lies on the page, in the line image's own pixels (doubled with it).
struct CLineDescription {
    int32_t originX = 0;   // the block region's corner
    int32_t originY = 0;
    int32_t offsetX = 0;   // the line's first column and first row within the region
    int32_t offsetY = 0;
    CLineGeometry geometry;
    uint32_t flags = 0;    // the line style
    int32_t baseOffset = 0;  // base - upper bound
    int32_t topOffset = 0;   // top - upper bound
};

// Construction flags.
enum : int {
    TLI_BINARIZATION_FLAG = 0x1,  // zero threshold offsets
    TLI_NO_ROW_PEAK_TEST = 0x2,
    TLI_TAKE_RASTER = 0x4,        // the raster is taken as it is and counts as rescaled
};

class CTopLevelLineImage : public virtual Mrw::IObject {
public:
    // From a bilevel band: a band of a resolution below 250 whose doubled size stays below
    // 32767 is doubled (the line is rescaled, its geometry doubled with it).
    CTopLevelLineImage(const CRLEImage& band, const CLineGeometry& geometry, int flags, int resolution);
    // From a gray band: doubled as above, then binarized into the three readings with the
    // page binarizer. grayFlag is handed to the binarization.
    CTopLevelLineImage(const CGrayImage& band, const CLineGeometry& geometry, bool grayFlag);
    ~CTopLevelLineImage() override;

    const CLineDescription& GetDescription() const noexcept { return m_description; }
    const CLineGeometry& GetGeometry() const noexcept { return m_description.geometry; }
    Mrw::CPoint GetPageOrigin() const noexcept;
    const CRLEImage& GetRaster() const noexcept { return m_raster; }
    // The raster with the underlines and strike lines that the filtering of version 0 took out
    // taken out of it too (the raster itself when there were none, or when nothing but the
    // bars was there): the image a line object is built from.
    CRLEImage GetLineRaster();
    int GetRasterHeight() const noexcept { return m_rasterHeight; }
    bool IsRescaled() const noexcept { return m_rescaled; }
    // Raster version k in 0..2 (internal error outside).
    const CRLEImage& GetRasterVersion(int k) const;
    // The column profiles of a gray band, one byte per column of the raster: our reading is the
    // binarizer's threshold arrays of the three versions (0 normal, 1 light, 2 dark), so that
    // the difference of the first and the third measures how much contrast the gray data
    // holds. Empty for a line made from a bilevel band; k outside 0..2 is an internal error.
    const std::vector<uint8_t>& GetColumnProfile(int k) const;
    // Filtered version k in 0..2 (the empty image when the line has no raster) and the flag
    // byte of its filtering.
    const CRLEImage& GetFilteredVersion(int k);
    uint8_t GetFilterFlag(int k);
    // The mean stroke width of filtered version 0, measured when the line is made (0 for a
    // line without raster).
    double GetStrokeThickness() const noexcept { return m_strokeThickness; }
    // The ink of the columns [left, right) of filtered version 0, all its rows: the mean stroke
    // width, the black pixels and the run words of that cut. Every fragment of a line asks for
    // the same cuts of its word images, so each is measured once. Columns are clamped to the
    // image; an empty range (or no raster) measures nothing.
    struct SColumnInk {
        double thickness = 0;
        int32_t blackPixels = 0;
        int32_t runWords = 0;
    };
    const SColumnInk& GetFilteredColumnInk(int left, int right);
    // The two sizes of the line's filtering (width and height of filtered version 0).
    int GetFilterWidth();
    int GetFilterHeight();
    // Whether the rows [top, bottom] of the filtered line are a clean gap: false when the line
    // style holds 0x200 or 0x20, when an area of the filtered line meeting the rows is as large
    // (width plus height) as twice the band, when more than two such areas stand one under the
    // other down past the base, or when one crosses the rows wholly.
    bool IsCleanLineGap(int top, int bottom);

    // s = sum of kernel(dx, dy) * pixel(x + dx, y + dy) over a (2r + 1)^2 kernel stored row by
    // row, a neighbour outside counting as the centre pixel; the result is 0 for s < 1, else
    // 255 when divisor is 0, else s / divisor clamped to 0..255 (below 1 gives 0). A null
    // image or a radius below 1 is an internal error.
    static CGrayImage ConvolveGray(const CGrayImage& image, const int* kernel, int radius, int divisor);

    // The line made from the sharpened gray band when its rows show isolated peaks, else null.
    const Mrw::CPtr<CTopLevelLineImage>& GetSharpenedLine() const noexcept { return m_sharpened; }

    // The ink of every row of a gray image (a histogram over the rows 0 .. height - 1): the sum
    // of how much more ink each pixel holds than the mean of its row over a quarter of an inch
    // around it, where that is more than 3 of 64 gray levels. A null image, or one whose pixels
    // do not fill its width and height, is an internal error.
    static CHistogram BuildRowHistogram(const CGrayImage& image);
    // Whether the count of row exceeds the counts 4 rows above and 4 rows below by more than a
    // seventh of each (rounded half up); rows outside the histogram count 0.
    static bool IsIsolatedPeak(const CHistogram& rows, int row);
    // The peaks of the row histogram, walked from the top in steps of at least 4 rows: true
    // when one of them is isolated, except a single one less than 5 rows from the first row.
    static bool HasIsolatedRowPeaks(const CGrayImage& image);
    // The gray band with its edges sharpened (5 x 5 kernel: centre 11, the inner ring 1, the
    // outer ring -1; divisor 2).
    static CGrayImage SharpenGray(const CGrayImage& image);

private:
    void Finish(int bandHeight, int flags);
    void TestRowPeaks(const CGrayImage& gray, bool grayFlag);

    CLineDescription m_description;
    int m_flags = 0;
    bool m_rescaled = false;
    CRLEImage m_raster;
    CRLEImage m_sourceRaster;
    CRLEImage m_versions[3];
    CRLEImage m_filtered[3];
    std::vector<uint8_t> m_profiles[3];
    bool m_hasFiltered[3] = {};
    uint8_t m_filterFlags[3] = {};
    int m_rasterHeight = 0;
    int m_resolution = 300;  // of the raster
    std::vector<CLineArea> m_filterAreas;  // of filtered version 0
    CRLEImage m_beforeUnderlines, m_afterUnderlines;  // version 0's underline step, when it changed
    double m_strokeThickness = 0;
    std::map<std::pair<int, int>, SColumnInk> m_columnInk;  // of filtered version 0, by columns
    Mrw::CPtr<CTopLevelLineImage> m_sharpened;
};

// Doubles every coordinate and length of a geometry (rectangles only when not empty, the
// left limit only when positive, the right limit only below 32767).
void DoubleLineGeometry(CLineGeometry& geometry);
