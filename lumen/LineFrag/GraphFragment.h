// What the image splitters and image recognizers of a line's graph read and write of the line
// fragment that owns the graph: its line, its end cut, its mode flags, the copy of the line's
// settings it works with, its aspect limits, the width statistics of the text so far, and its
// work counter. The line fragment implements it; tests use scripted ones.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/WorkLimit.h"

class CLine;
class CGraphBound;

namespace LineFrag {

// Mode flags of a line fragment, as the splitters and recognizers read them.
enum : uint32_t {
    FM_Training = 1u << 0,
    FM_SecondPass = 1u << 1,
    FM_Structural = 1u << 6,  // structural programs judge the variants
    FM_UserCache = 1u << 7,
    FM_Strict = 1u << 9,      // strict acceptance of arcs
};

// The fragment's copy of the line's settings: its mode word, the base line handed from
// fragment to fragment, the x of the last character that fixed it (-1: none), the number of
// arcs made so far and the text-type flags.
struct SFragmentSettings {
    uint32_t modeWord = 0;
    int32_t baseLine = 0;
    int32_t lastReliableX = -1;
    int32_t arcTotal = 0;
    uint32_t textType = 0;
};

class IGraphFragment : public IFragmentWork {
public:
    // The line the fragment's cuts run through; it outlives the fragment's graph.
    virtual const CLine& GetLine() const = 0;
    // The cut at the end of the fragment.
    virtual const CGraphBound& GetEndCut() const = 0;
    virtual uint32_t GetModeFlags() const = 0;
    virtual SFragmentSettings& GetSettings() = 0;
    virtual const SFragmentSettings& GetSettings() const = 0;
    // Width-to-height limit of one character image: pair 0 for every splitter, pair 1 for the
    // first-pass splitter.
    virtual void GetAspectLimit(int pair, int32_t& numerator, int32_t& denominator) const = 0;
    // Sum and count of the character widths of the text so far.
    virtual int32_t GetWidthSum() const = 0;
    virtual int32_t GetWidthCount() const = 0;
    // The narrowest character the line expects, in pixels.
    virtual int32_t GetMinimalCharWidth() const = 0;
    // The context's leave for a very good best variant to stand without the unknown-character
    // variant. Without a context: no.
    virtual bool MaySkipUnknownVariant() const { return false; }
    // The "Omnifont" pattern base's acceptance of a variant's two shape measures, its omnifont
    // and its raster distance. Without the base: no.
    virtual bool AcceptsOmnifontMeasures(int first, int second) const
    {
        (void)first, (void)second;
        return false;
    }
};

}  // namespace LineFrag
