// The line entries that the block recognizer makes from the host's lines, and the line
// geometry that the line extractor hands with every band to the top-level line image.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Rect.h"

// Something of the block that cuts a line: its columns, the object's size, whether it lies
// wholly inside the band, and its kind (2 inside, 0 touching the left, 1 the right edge).
struct CLineObstacle {
    int32_t left = 0;
    int32_t right = 0;
    int32_t value = 0;
    int32_t flag = 0;
    int32_t kind = 0;
};

// One host line prepared for extraction; coordinates relative to the block region's
// top-left corner once the block recognizer has shifted them.
struct CLineEntry {
    int32_t base = 0;
    int32_t top = 0;
    int32_t lowerBound = 0;  // band end (exclusive)
    int32_t upperBound = 0;  // band start
    int32_t leftLimit = 0;   // 0: no limit
    int32_t rightLimit = 32767;  // 32767: no limit
    Mrw::CArray<CLineObstacle> obstacles;
    Mrw::CRect areaAbove;  // band rows covered from above
    Mrw::CRect areaBelow;  // band rows covered from below
    bool blank = false;
    int32_t extentLeft = 0;
    int32_t extentRight = 0;
    bool limited = false;
    int32_t hostValue = -1;

    int32_t Height() const noexcept { return base - top; }
};

// The geometry of one extracted line: its entry (extent taken minus the left limit), the
// block region's corner, the line style, and the hints on the neighbouring lines.
struct CLineGeometry {
    CLineEntry entry;
    int32_t regionLeft = 0;
    int32_t regionTop = 0;
    uint32_t lineStyle = 0;
    bool hasAbove = false;
    bool hasBelow = false;
    int32_t aboveBase = 0;
    int32_t aboveHeight = 0;
    int32_t belowTop = 0;
    int32_t belowHeight = 0;
};
