#include "lumen/LineFrag/CutLocation.h"

#include <algorithm>
#include <climits>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/GraphBound.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

std::vector<SCutRow> TraceCut(const CGraphBound& cut, const CRLEImage& lineImage)
{
    std::vector<SCutRow> rows(size_t(std::max(0, lineImage.GetHeight())));
    const uint32_t* p = lineImage.GetRunData();
    for (int y = 0; y < lineImage.GetHeight(); ++y) {
        SCutRow& r = rows[size_t(y)];
        r.x = cut.RowX(y);
        r.runStart = INT_MAX;
        r.previousEnd = INT_MIN;
        for (; *p != RLE_LINE_END; ++p) {
            if (r.runStart != INT_MAX) continue;  // walk on to the row's end
            if (RLEEnd(*p) > r.x)
                r.runStart = RLEStart(*p);
            else
                r.previousEnd = RLEEnd(*p);
        }
        ++p;
    }
    return rows;
}

SCutCrossing AnalyseCutCrossing(const std::vector<SCutRow>& rows)
{
    SCutCrossing c;
    const int n = static_cast<int>(rows.size());
    for (int i = 0; i < n; ++i) {
        const SCutRow& r = rows[size_t(i)];
        if (r.x > r.runStart) {
            ++c.count;
            if (c.first < 0) c.first = i;
            c.end = i + 1;
        } else if (i + 1 < n) {
            // Ink that meets across the cut only at a corner still joins the two sides.
            const SCutRow& next = rows[size_t(i + 1)];
            if (next.x == next.runStart && (r.x <= next.previousEnd || next.x <= r.previousEnd)) {
                if (c.first < 0) c.first = i + 1;
                c.end = i + 1;
            }
        }
    }
    if (c.count > 0 && c.first > c.end) MRW_INTERNAL_ERROR();
    return c;
}

int GetCutLocationCode(const std::vector<SCutRow>& rows, int top, int bottom, int reference)
{
    if (rows.empty()) return kCutNoRows;
    const SCutCrossing c = AnalyseCutCrossing(rows);
    if (c.count == 0) return kCutNoInk;
    const int h = bottom - top;
    const int gap = c.end - c.count - c.first;
    if (c.first - top <= h / 8 && bottom - c.end <= h / 8) return gap <= h / 4 ? 3 : 4;
    if (c.count <= 3 * h / 5 && gap <= 0) {
        const int mid = (c.first + c.end) / 2;
        if (3 * mid >= top + 2 * reference) return 0;
        if (3 * mid <= reference + 2 * top) return 2;
        return 1;
    }
    return gap <= std::max(h / 4, c.count) ? 6 : 5;
}

}  // namespace LineFrag
