// Detection of false gray over a text line: a dithered or halftoned background, small dots and
// dashes that stand for a gray tone. The line's black pixels go into a packed raster, two
// neighbourhood filters keep only pixels inside solid ink, counts of filled blocks and the
// mean length of short runs, before and after filtering, tell texture from text.
#pragma once

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/VidOvide/images/RasterImage.h"

// Blocks of a raster by how much of them is black: full (at least 97 %), empty (under 3 %)
// and partial (the rest). -1 while not counted.
struct CTextureBlockCounts {
    int full = -1;
    int partial = -1;
    int empty = -1;
};

// What the line filter gives the detection and gets back.
struct CFalseGrayContext {
    CRLEImage lineImage;      // the line's bilevel image
    CRLEImage filteredImage;  // set by the detection: the line without its texture
    int resolution = 0;       // dots per inch
    int lineHeight = 0;
    bool forced = false;      // the caller's mode for lines already thought to carry texture
    CTextureBlockCounts blocks;  // the last block counts taken
};

// The blocks counted: 6 by 20 pixels at 300 dpi, scaled down with the resolution (integer
// division). Nothing is found unless both are above 3 (from 200 dpi on).
struct CFalseGrayBlockSize {
    int height;
    int width;
};
CFalseGrayBlockSize FalseGrayBlockSize(int resolution);

// True when false gray lies over the line; the block counts are left set. When it answers
// true, filteredImage (same size as the line image) replaces the line image. An empty line
// image finds nothing.
bool DetectFalseGray(CFalseGrayContext& context);

// The neighbourhood filters: a black pixel of source is set in result when a run of five
// (half plane) or four (quadrant) neighbours that follow each other round it is all black.
// Pixels on the first and last row and column are never set. result must have the size of
// source; a raster of another size or with a broken layout is an internal error.
void KeepHalfPlanePixels(CRasterImage& result, const CRasterImage& source);
void KeepQuadrantPixels(CRasterImage& result, const CRasterImage& source);

// Counts the blocks of blockHeight rows by blockWidth columns of raster that start at row top
// and column left: block rows step down while a whole row of blocks fits above bottom, blocks
// step right while a whole block fits before right, and a remainder of more than 3 columns
// forms one narrower block in every block row. The area must lie inside the raster and the
// block sizes be positive (internal error).
void CountBlocks(CTextureBlockCounts& counts, const CRasterImage& raster, int top, int bottom,
                 int blockHeight, int blockWidth, int left, int right);

// The rule that tells a texture's mix of blocks, with the empty count of the unfiltered raster
// as reference (-1 for none).
bool IsTextureBlockMix(const CTextureBlockCounts& counts, int referenceEmpty);

// False when the window shows false gray: lineWindow is the cut of the line image, filtered
// the same cut of the filtered image (an internal error when their sizes differ).
bool IsTextWindow(const CRLEImage& lineWindow, const CRLEImage& filteredWindow,
                  const CFalseGrayContext& context);

// The mean length of the runs shorter than limit over the whole image; 0 when there is none.
double MeanShortRunLength(const CRLEImage& image, int limit);
