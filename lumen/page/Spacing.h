// Spacing of letter-spaced runs: runs of word-space cells linked by narrow cells at regular
// distances are found in a line's cells, and the cells inside each run are classed again by
// their width against bounds from the run's own gap widths. Also the mean pitch of a
// fixed-pitch line.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEBound.h"
#include "lumen/page/GapHistogram.h"

// What the spacing reads and writes of one cell (a gap of the line) of the line code.
struct CSpacingCell {
    int16_t Left = 0;
    int16_t Right = 0;
    uint8_t SpaceFlags = 0;
    int32_t SpaceKind = 0;  // 0 word space, 1 letter gap, 2 ignored
    int Width() const { return Right - Left; }
};

enum : uint32_t {
    SPACING_FLAG_SPACE = 0x1,
    SPACING_FLAG_LOOSE = 0x2,   // the run is not dense
    SPACING_FLAG_DENSE = 0x4,   // written only with SPACING_WRITE_DENSITY
    SPACING_FLAG_SPARSE = 0x8,
    SPACING_WRITE_DENSITY = 0x20000,  // bit of the settings word
};

struct CSpacingParameters {
    std::vector<CSpacingCell>* cells = nullptr;
    int32_t given1 = 0;
    const CRLEBound* bound = nullptr;  // the line's run bound; read, never moved
    uint32_t settings = 0;              // handed on to the gap width classification
    int32_t S = 0;                      // the line's size unit
    int32_t ratioNumerator = 0;         // handed on to the gap width classification
    int32_t ratioDenominator = 0;
    int32_t widthLimit = 0;             // min(E, 9 * B / 10)
    int32_t quarter = 0;                // S / 4
    int32_t maxSpan = 0;                // 5 * S / 2
    int32_t touch = 0;                  // S / 15
    int32_t E = 0;
    int32_t B = 0;                      // the base size
};

void InitSpacingParameters(CSpacingParameters& p, int B, int S, int E, std::vector<CSpacingCell>* cells,
                           int given1, const CRLEBound* bound, uint32_t settings, int ratioNumerator,
                           int ratioDenominator);
void AnalyseSpacing(const CSpacingParameters& p);

// The pitch of a fixed-pitch line: its flag and its current pitch record.
struct CPitchHolder {
    bool fixedPitch = false;
    int32_t first = 0;
    int32_t last = 0;
    int32_t count = 0;
};
// (last - first) / (count - 1) for a fixed-pitch holder with at least 2 positions, else -1.
int GetMeanPitch(const CPitchHolder& holder);

// The gap width classification of a range of cells: its settings, its range and start
// threshold, the histogram of the widths, and the results.
struct CGapWidthClassification {
    uint32_t settings = 0;
    int32_t ratioNumerator = 0;
    int32_t ratioDenominator = 0;
    const std::vector<CSpacingCell>* cells = nullptr;
    int32_t first = 0, last = 0;  // the classified cells lie strictly between
    int32_t startThreshold = 0;
    int32_t S = 0;
    CGapHistogram table;
    int32_t base = 0;         // the width the lowest class bound is counted from
    int32_t upperBound = 0;   // word spaces from here
    int32_t secondBound = 0;  // surely letter gaps below here
};

// Stores the range and the threshold and prepares the table (3 * S / 2 + 1 bins, or
// 5 * S / 2 + 1 with wide spacing in the settings).
void InitializeGapWidthClassification(int S, int first, int m, CGapWidthClassification& record,
                                      const std::vector<CSpacingCell>& cells, int last);

// Classifies the widths of the range's cells into the bounds of the record; the settings'
// restriction bits choose the clear-valley method. False when the range holds no cell.
bool ClassifyGapWidths(CGapWidthClassification& record);
