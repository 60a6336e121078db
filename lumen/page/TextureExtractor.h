// Texture of a bilevel image (halftone, dither, specks) told from text: the cells of a grid
// gather statistics (small objects, short runs and gaps, growth under dilation), are classed,
// merged into rectangles and examined as regions; the regions are narrowed to their dots. The
// removal takes the texture out of the regions into an image of its own and can put back
// the content of sparse light regions.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/Histogram.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/ConnArea.h"
#include "platform/Marrow/Rect.h"

// The lengths of the texture work for a resolution: each value fixed for 300 dpi, scaled as
// floor(v r / 300) and at least 1 (a resolution below 100 dpi would otherwise make the short
// run, below 5 dpi the cell, 0).
struct CTextureScales {
    int cellSize;        // 72 at 300 dpi
    int dilationStep;    // 4
    int speckPixels;     // 16
    int speckSize;       // 5
    int dotSizeLimit;    // 3 speck sizes
    int dotPixelLimit;   // 3 speck pixel counts
    int shortRun;        // 3
    int largeObjectSize; // 20

    // A resolution below 1 is an internal error (the page road refuses it before).
    static CTextureScales For(int resolution);
};

// A texture region: right and bottom exclusive; kind 0 to 3 (0 and 1 dots, 2 and 3 short
// runs); the largest pixel count and size of its dots.
struct CTextureRegion {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t kind = 0;
    int32_t dotPixels = 0;
    int32_t dotSize = 0;

    Mrw::CRect Rect() const { return Mrw::CRect(left, top, right, bottom); }
    void SetRect(const Mrw::CRect& r) {
        left = r.left;
        top = r.top;
        right = r.right;
        bottom = r.bottom;
    }
};

// A rectangle of cells being merged, with the five counters of its cells summed.
struct CTextureRect {
    Mrw::CRect rect;
    int32_t specks = 0, shortRuns = 0, shortRunsDilated = 0, growth2 = 0, growth4 = 0;
};
using CTextureRectList = std::vector<CTextureRect>;

// Merges the first list within itself (parameter 3/5) and with neighbours from the second
// (1/3); both lists end sorted by top, then left.
void MergeTextureRects(CTextureRectList& first, CTextureRectList& second);

// The class (0 to 4) of a cell's counters, with exact fractions.
int ClassifyTextureCell(int specks, int shortRuns, int shortRunsDilated, int growth2, int growth4);

// The valley after the main peak of a size histogram: where the small sizes end.
int TextureValleyPosition(const CHistogram& histogram);

// One filtering of one image. Both operations install the process-wide pool of connected
// objects for their duration: no two extractors may run at the same time.
class CTextureExtractor {
public:
    // Keeps a reference to the image, which must outlive the extractor.
    CTextureExtractor(const CRLEImage& image, int resolution);

    const CTextureScales& Scales() const { return m_scales; }
    const std::vector<int16_t>& CoordinateTable() const { return m_table; }

    // Appends the texture regions of the image, sorted by top, then left; none without texture.
    void FindTextureRegions(std::vector<CTextureRegion>& regions);
    // The image with the texture of every region taken out, and what was taken out. texture
    // must be empty on entry (internal error).
    void BuildFilteredImage(const std::vector<CTextureRegion>& regions, CRLEImage& cleaned, CRLEImage& texture);
    // cleaned with the content of the sparse light regions that meet band put back from
    // texture; cleaned itself when there is none.
    CRLEImage RestoreSparseTexture(const CRLEImage& cleaned, const CRLEImage& texture,
                                   const std::vector<CTextureRegion>& regions, const Mrw::CRect& band);

    // The pieces of the removal, open for the tests.
    // Whether the typical length of the short runs over the region's lines is below limit.
    static bool TypicalRunLengthBelow(const Mrw::CRect& region, const CRLEImage& image, int limit);
    // Whether the objects of the region are all small (the valley of their sizes below the large
    // object size).
    bool HasSmallObjectsOnly(const Mrw::CRect& region, const CRLEImage& image);
    // Whether a light-texture candidate of texture holds a few objects for its length.
    bool IsSparseTextureRegion(const CRLEImage& texture, const CTextureRegion& candidate);
    // Splits image into kept and removed content: a run is removed when its object lies inside
    // a region that covers its line and is no larger than the region's dots.
    static void SplitTextureObjects(const CRLEImage& image, const std::vector<CTextureRegion>& regions,
                                    const CConnectedChecker& connectivity, CRLEImage& kept, CRLEImage& removed);

private:
    struct CCells;
    void CountShortRuns(const CRLEImage& image, std::vector<CTextureCell*>& cells, bool dilated) const;
    void Growth(const Mrw::CRect& r, int& g2, int& g4) const;
    bool ExamineRegion(const Mrw::CRect& r, const CTextureRect& counters, CTextureRegion& region);
    void NarrowRegion(CTextureRegion& region);
    void CleanRegions(const std::vector<CTextureRegion>& list, int d, CRLEImage& kept, CRLEImage& removed) const;
    void RemoveDots(const std::vector<CTextureRegion>& list, CRLEImage& cleaned, CRLEImage& texture);
    void RemoveShortRuns(const std::vector<CTextureRegion>& list, CRLEImage& cleaned, CRLEImage& texture);

    const CRLEImage& m_image;
    CTextureScales m_scales;
    std::vector<int16_t> m_table;
    CRLEImage m_dilated, m_dilated2, m_dilated4;
};

// Morphology on run-length images, each a new image of the input's size.
// Every run's end moved right by d (joined where they meet, clipped to the width); a negative
// d shortens every run by |d| and drops those not longer.
CRLEImage DilateHorizontally(const CRLEImage& image, int d);
// Line y the union of lines y - n .. y.
CRLEImage DilateVertically(const CRLEImage& image, int n);
// Line y the intersection of lines y .. y + n; the last n lines empty.
CRLEImage ErodeVertically(const CRLEImage& image, int n);
// A pixel survives with a black pixel directly above or below it.
CRLEImage IsolationFilter(const CRLEImage& image);
// Vertical, then horizontal dilation by n; the image itself for 0.
CRLEImage DilateTexture(const CRLEImage& image, int n);
// base outside rect, insert inside it (base and insert of one size, internal error otherwise).
CRLEImage SpliceRect(const CRLEImage& base, const CRLEImage& insert, const Mrw::CRect& rect);
