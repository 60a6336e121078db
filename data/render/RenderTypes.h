// Images, glyph masks and truth records that the renderer produces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Marrow/Rect.h"

namespace LumenRender {

// Gray image as ink coverage: 0 is paper, 255 full ink (files store the standard polarity).
struct SGrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;  // width * height, row by row
    std::uint8_t At(int x, int y) const { return ink[std::size_t(y) * width + x]; }
};

// Bilevel image: 1 is ink, 0 paper, one byte a pixel.
struct SBitImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
    std::uint8_t At(int x, int y) const { return bits[std::size_t(y) * width + x]; }
};

// Coverage of at least this counts as ink in a bilevel mask.
constexpr int kInkThreshold = 128;

// One glyph (or drawn line) rendered on its own, in page coordinates; the union of the masks
// of a line is its clean bilevel image, and a pixel may belong to several masks.
struct SGlyphMask {
    Mrw::CRect box;                      // the rendered area, not yet tight
    std::vector<std::uint8_t> coverage;  // box.Width() * box.Height()
    Mrw::CRect ink;                      // InkBox(), as the renderer found it once
    bool Ink(int x, int y) const {
        return x >= box.left && x < box.right && y >= box.top && y < box.bottom &&
               coverage[std::size_t(y - box.top) * box.Width() + (x - box.left)] >= kInkThreshold;
    }
    // The tight box of the ink; empty when there is none.
    Mrw::CRect InkBox() const;
};

// One glyph cluster of a line, in logical order.
struct SClusterTruth {
    std::u16string text;  // NFC
    bool hasGrapheme = false;
    int grapheme = 0;
    double penX = 0, penY = 0;  // pen position in pixels (the glyph origin on the base line)
    double advance = 0;         // pen advance in pixels along the line
    Mrw::CRect ink;             // tight box of the ink of its glyphs; empty for a space
    std::vector<int> masks;     // indices into SRenderResult::masks
};

// The measures of a line are those a host's layout hands the module for a text line: the base
// B, the top U, the band UB..LB that holds the whole line, the ends L and R, and its flags.
struct SLineTruth {
    Mrw::CRect box;        // tight box of the line's ink (glyphs and underline)
    int baseline = 0;      // B: y of the base line at the line's start
    int top = 0;           // U: y of the font's ascender line at the line's start
    int left = 0, right = 0;  // L and R: pen start and end (x)
    // UB and LB: the rows [bandTop, bandBottom) hold all of the line's ink and its ascender
    // and descender lines, also when the line is turned.
    int bandTop = 0, bandBottom = 0;
    unsigned flags = 0;    // kLineEndsText when the text does not go on into the next line
    int xHeight = 0, capHeight = 0;
    double skewDegrees = 0;   // rotation of the line about its start, clockwise positive
    bool rightToLeft = false;
    bool hasUnderline = false;
    Mrw::CRect underline;  // tight box of the drawn underline
    int underlineMask = -1;
    std::vector<SClusterTruth> clusters;
};

// Line flag: the text of the line does not continue into the next line (the last line of a
// paragraph, or of a line layout).
constexpr unsigned kLineEndsText = 1;

struct SDropCapTruth {
    SClusterTruth cluster;
    int lineIndex = 0;  // the line of its block it belongs to
};

struct SBlockTruth {
    Mrw::CRect box;  // union of its line boxes and drop capital
    std::vector<SLineTruth> lines;
    bool hasDropCap = false;
    SDropCapTruth dropCap;
};

// A cluster that has no grapheme: reported in the truth, never dropped.
struct SMissingGrapheme {
    int block = 0, line = 0, cluster = 0;
    std::u16string text;
};

struct SPageTruth {
    std::string fontPath, fontPackage, fontVersion, fontSha256, fontFamily, fontStyle;
    double sizePt = 0;
    int xDpi = 0, yDpi = 0;
    int renderedYDpi = 0;  // differs from yDpi when rows were doubled
    std::string textType;
    int textTypeCode = 0;  // the recognition parameters' code of the type (0 Normal, 1 Typewriter, ...)
    std::uint64_t seed = 0;
    bool ligatures = true;
    int width = 0, height = 0;
    std::vector<SBlockTruth> blocks;
    std::vector<SMissingGrapheme> missingGraphemes;
};

struct SRenderResult {
    SGrayImage gray;
    SBitImage bits;
    std::vector<SGlyphMask> masks;
    SPageTruth truth;
};

}  // namespace LumenRender
