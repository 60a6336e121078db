#include "lumen/LineFrag/OpenBoundCompareCode.h"

#include <algorithm>
#include <climits>

#include "lumen/LineFrag/CacheCompareCode.h"
#include "lumen/LineFrag/CachePattern.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/ConfigValues.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr int64_t kNormScale = int64_t(1000) << 20;
constexpr int64_t kCloseEnough = int64_t(440) << 20;

}  // namespace

int32_t COpenBoundCompareCode::Compare(int firstRow, int endRow, const int16_t* p, int stride,
                                       int limit) const {
    if (firstRow >= endRow) return 0;
    const uint32_t* words = image.GetRunData();
    const uint32_t* w = words + rowEntries[size_t(firstRow)];
    const uint32_t* end = words + rowEntries[size_t(endRow)];
    int32_t sum = 0;
    for (; w != end; ++w) {
        if (*w == RLE_LINE_END) {
            p += stride;
            continue;
        }
        sum += p[std::min(RLEEnd(*w), limit)] - p[std::min(RLEStart(*w), limit)];
    }
    return sum;
}

COpenBoundCompareCode BuildOpenBoundCode(const CMetricImage& candidate) {
    const CRLEImage& source = candidate.GetImage();
    if (source.IsEmpty()) MRW_INTERNAL_ERROR();
    // The setting chose generated compare code; the plain loop runs whatever it says.
    if (setupCacheUseOpenBoundCompiledCode.IsBuilt()) {
        static_cast<void>(setupCacheUseOpenBoundCompiledCode->Get());
    }
    COpenBoundCompareCode code;
    code.image = source;
    code.baseLine = candidate.GetBaseLine();
    code.xScale = CacheXScale(source.GetWidth(), source.GetHeight());
    code.columnBound = source.GetWidth() <= 127 ? 127 : INT_MAX;
    const int height = source.GetHeight();
    code.rowEntries.reserve(size_t(height) + 1);
    const uint32_t* words = source.GetRunData();
    uint32_t at = 0;
    for (int r = 0; r < height; ++r) {
        code.rowEntries.push_back(at);
        while (words[at] != RLE_LINE_END) ++at;
        ++at;
    }
    code.rowEntries.push_back(at);
    return code;
}

int32_t OpenBoundMatchDistance(const COpenBoundCompareCode& code, const CCachePattern& pattern,
                               int& outX, int& outY) {
    outX = outY = 0;
    if (!pattern.HasMap()) return kNoCacheMatch;
    const int W = pattern.mapWidth, H = pattern.mapHeight;
    const int MX = pattern.xMargin, MY = pattern.yMargin;
    const int ch = code.image.GetHeight();
    const int stride = pattern.Stride();
    const int16_t* origin = pattern.MapRow(MY) + MX;
    const int R = std::min(W + MX, code.columnBound);
    int L = std::min(W, R);
    const int16_t* p = origin;

    auto score = [&](int y) {
        const int first = std::max(0, -y), end = std::min(H - y, ch);
        if (first >= end) return 0;
        return code.Compare(first, end, p + size_t(std::max(0, y)) * size_t(stride), stride, L);
    };
    auto term = [&](int32_t s) {
        return kNormScale - int64_t(pattern.normFactor) * (int64_t(pattern.signedSum) + 2 * int64_t(s));
    };

    const int tries[3] = {pattern.mapBaseLine - code.baseLine, 0, H - ch};
    int y = 0;
    int32_t best = 0;
    bool close = false;
    for (int t : tries) {
        y = t;
        best = score(y);
        if ((term(best) & ~int64_t(0xFFFFF)) < kCloseEnough) {
            close = true;
            break;
        }
    }
    const bool small = (W < 7 || H < 7) && (code.image.GetWidth() < 7 || ch < 7);
    if (close || small) {
        const int startY = y;
        for (int32_t v; (v = score(y - 1)) > best;) best = v, --y;
        if (y == startY) {
            for (int32_t v; (v = score(y + 1)) > best;) best = v, ++y;
        }
        // One column right: the map one element further, the limit one smaller, so the clip
        // stays at the glyph's right edge.
        const int startL = L;
        while (L > 0) {
            ++p, --L;
            const int32_t v = score(y);
            if (v <= best) {
                --p, ++L;
                break;
            }
            best = v;
        }
        if (L == startL) {
            while (L < R) {
                --p, ++L;
                const int32_t v = score(y);
                if (v <= best) {
                    ++p, --L;
                    break;
                }
                best = v;
            }
        }
    }
    outX = W + MX - L;
    outY = y;
    const int64_t t = (int64_t(code.baseLine) - pattern.mapBaseLine + y) *
                      std::max(code.xScale, pattern.xScale) / 131072;
    return int32_t(std::min<int64_t>((term(best) >> 20) + t * t, kNoCacheMatch));
}
