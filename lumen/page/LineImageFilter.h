// The cleaning of an extracted line image before a line object is built: texture, dithering,
// foreign objects beside the text and marks outside the text band are taken out, so that the
// line's gaps, stroke width and segments are measured on text only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/LineGeometry.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rect.h"

// The line's box in the line image's own rows and columns.
struct CLineBox {
    int32_t width = 0;
    int32_t height = 0;            // must equal the image's row count
    int32_t bandLower = 0;         // B: the base row
    int32_t bandUpper = 0;         // T: the top row; the band height is B - T
    int32_t rowFirst = 0;          // the rows [r1, r2] of the solid-bar test
    int32_t rowLast = 0;
    int32_t leftLimit = 0;         // the text's columns [left, right)
    int32_t rightLimit = 32767;
    Mrw::CArray<CLineObstacle> objects;  // foreign objects overlapping the line
    Mrw::CRect upperNeighbour;     // empty: none
    Mrw::CRect lowerNeighbour;
    uint32_t style = 0;            // bit 5 and bit 10 are read
    bool upperLimitFlag = false;
    bool lowerLimitFlag = false;
    int32_t upperReferenceRow = 0, upperReferenceHeight = 0;
    int32_t lowerReferenceRow = 0, lowerReferenceHeight = 0;

    int32_t BandHeight() const { return bandLower - bandUpper; }
};

// The box of a line from the geometry the line extractor made, in the image's coordinates
// (its first row is the band's upper bound, its first column the left limit).
CLineBox MakeLineBox(const CLineGeometry& geometry, int width, int height);

struct CLineFilterOptions {
    bool texture = true;
    bool dithering = true;
    bool area = true;
    bool typewriter = false;      // the pattern-set kind of the text
    bool fixedLanguage = false;   // a recognition language of the engine's fixed set is current
};

// The options of a line of the given line style under the session's current parameters:
// typewriter when the style carries the typewriter bit, by which the line factory chooses the
// typewriter line; fixedLanguage when one of the current parameters' languages is in the fixed
// set (no session or no current parameters: none is). The stages are all on.
CLineFilterOptions LineFilterOptionsFor(uint32_t lineStyle);
// Whether one of languages is in the fixed set: our fixed set is the Thai group, whose vowel
// and tone marks stack above and beside the letters rather than over their middles.
bool HasFixedLanguage(const Mrw::CArray<uint16_t>& languages);

// One connected area of the working image with its mark (1: it belongs to the line). Made
// with new, an area comes from the line filter's pool of 68-byte blocks (from the heap in a
// program whose start-up table did not build it); the pool is reset when a session ends, so
// no area made with new outlives its page.
struct CLineArea {
    Mrw::CRect rect;
    int32_t pixels = 0;
    uint8_t mark = 0;
    int32_t Centre() const { return int32_t((int64_t(rect.left) + rect.right) / 2); }

    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
};
using CLineAreaList = std::vector<std::unique_ptr<CLineArea>>;

// The line's area record: limits U and D, the small-area size, the areas sorted by centre
// (after the area stage, only those that stay).
struct CLineAreaRecord {
    CLineBox box;
    int32_t width = 0;
    int32_t resolution = 0;
    int32_t upperLimit = 0;  // U
    int32_t lowerLimit = 0;  // D
    int32_t smallSize = 0;   // s
    bool solidBar = false;
    CLineAreaList areas;

    // The limits and the small-area size of a box at a resolution.
    static void ComputeLimits(const CLineBox& box, int resolution, int& upper, int& lower, int& smallSize);
    // The solid-bar test of an area (ratios in 64 bits).
    bool IsSolidBar(const CLineArea& area) const;
    // Whether mark a sits over body b as an accent does.
    bool IsMarkOverBody(const CLineArea& a, const CLineArea& b, bool wide, bool fixedLanguage) const;
    // For every area of the list, whether another area of it is a body it sits over: one sweep
    // over the areas in the order of their centres, O(n log n).
    std::vector<uint8_t> FindMarksOverBodies(const CLineAreaList& areas, bool wide, bool fixedLanguage) const;
    // The same by trying every pair, O(n^2): the plain reference of the sweep.
    std::vector<uint8_t> FindMarksOverBodiesByPairs(const CLineAreaList& areas, bool wide, bool fixedLanguage) const;
};

class CLineImageFilter {
public:
    // Runs every stage on image (second, when not empty, must have its size: internal error).
    CLineImageFilter(const CLineBox& box, const CRLEImage& image, const CRLEImage& second, int resolution,
                     const CLineFilterOptions& options);

    const CRLEImage& GetImage() const { return m_image; }
    uint8_t GetDitheringFlag() const { return m_dithering; }
    // Whether the underline step changed the image, and the working image just before and just
    // after it (both empty when it did not).
    bool RemovedUnderlines() const { return !m_beforeUnderlines.IsEmpty(); }
    const CRLEImage& ImageBeforeUnderlines() const { return m_beforeUnderlines; }
    const CRLEImage& ImageAfterUnderlines() const { return m_afterUnderlines; }
    const CLineAreaRecord& GetAreaRecord() const { return m_record; }

private:
    void TextureStage(const CRLEImage& second);
    void DitheringStage();
    void ColumnStage();
    void RunStage();
    // The underline search and removal over the connected areas that meet band; answers
    // whether something was removed.
    bool RemoveUnderlines(const Mrw::CRect& band);
    void BuildAreaRecord();
    void AreaStage();

    CLineBox m_box;
    CRLEImage m_image;
    int m_resolution;
    CLineFilterOptions m_options;
    uint8_t m_dithering = 0;
    CLineAreaRecord m_record;
    CRLEImage m_beforeUnderlines, m_afterUnderlines;
};

// image with the change that turned before into after: the pixels before had and after lacks
// are cleared, those after has and before lacked are set; every other pixel of image stays.
// The three images must have one size (internal error otherwise); an empty before gives image.
CRLEImage ApplyImageChange(const CRLEImage& image, const CRLEImage& before, const CRLEImage& after);
