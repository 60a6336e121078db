// Conversions between run lines and packed one-bit rows, in both bit orders.
#pragma once

#include <cstdint>

// Least significant bit first (pixel x is bit x mod 8 of byte x / 8, a set bit black), the
// order of the raster image [RasterBitsToRLELine, RLELineToRasterBits].

// Writes the run line of byteCount bytes of a row; bits at or beyond width never open or
// close a run, a row ending black is closed at width. Writes at most (width + 3) / 2 words.
// Returns the position after the written terminator.
uint32_t* BitRowToRuns(uint32_t* dst, const uint8_t* row, int width, int byteCount);
// Renders one run line into exactly byteCount bytes (all of them written) and returns the
// position after the line's terminator. The line must be closed; a position outside the row
// is not stored (nothing is written past byteCount bytes).
const uint32_t* RunsToBitRow(const uint32_t* runs, uint8_t* dst, int byteCount);

// Most significant bit first (pixel x is bit 7 - x mod 8 of byte x / 8), rows of
// ceil(width / (8 * alignBytes)) * alignBytes bytes one after another; blackIsOne chooses
// whether black pixels are 1 or 0 bits.

// Reads height rows and writes height run lines (room for (width + 3) / 2 words a row);
// returns the end of the written lines.
uint32_t* BitsToRLELines(const uint8_t* bits, int width, uint32_t* lines, bool blackIsOne,
                         int alignBytes, int height);
// Renders height run lines into rows, the bits after the width white; returns the position
// after the lines read.
const uint32_t* RLELinesToBits(const uint32_t* lines, uint8_t* bits, int width, bool blackIsOne,
                               int alignBytes, int height);
