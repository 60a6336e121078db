#include "lumen/LineFrag/OpenBoundRecognizer.h"

#include <cstdlib>

#include "lumen/engine/ConfigValues.h"

namespace OpenBound {

bool IsEnabled() {
    return !setupUseOpenBoundRecognizer.IsBuilt() || setupUseOpenBoundRecognizer->Get();
}

bool KeepsMatch(int distance, int minimumWidth, int maximumWidth, int patternWidth, int extent) {
    if (distance < minimumWidth || distance > maximumWidth) return false;
    return std::abs(patternWidth - extent) <= std::max(2, patternWidth / 3);
}

int SearchReach(int widestPattern, int maximumWidth) {
    return int(int64_t(std::min(widestPattern, maximumWidth)) * 5 / 4);
}

SCropRows CropRows(int top, int bottom, int height, int measure, int width) {
    SCropRows out;
    const int t = measure / 10;
    if (top < -t || bottom > height + t) return out;
    int a = std::max(top, 0), b = std::min(bottom, height);
    if (a >= b) return out;
    if (a <= t) a = 0;
    if (b >= height - t) b = height;
    // Rows left both above and below: the match lies inside another character.
    if (a > 0 && b < height) return out;
    out.partial = a > 0 || b < height;
    if (out.partial && b - a >= 3 * width) return out;
    out.refused = false;
    out.top = a;
    out.bottom = b;
    return out;
}

int RowTolerance(int lineHeight) { return std::max(1, (lineHeight + 5) / 10); }

int CutTolerance(int lineHeight) { return (lineHeight + 19) / 20; }

}  // namespace OpenBound
