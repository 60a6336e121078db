#include "lumen/LineFrag/CacheCompareCode.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/ConfigValues.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr int64_t kNormScale = int64_t(1000) << 20;

}  // namespace

int32_t CCacheCompareCode::Compare(const int16_t* p, int stride) const {
    const int height = image.GetHeight();
    const uint32_t* words = image.GetRunData();
    int32_t sum = 0;
    for (int r = 0; r < height; ++r, p += stride) {
        for (; *words != RLE_LINE_END; ++words) sum += p[RLEEnd(*words)] - p[RLEStart(*words)];
        ++words;
    }
    return sum;
}

CCacheCompareCode BuildCompareCode(const CMetricImage& candidate) {
    const CRLEImage& source = candidate.GetImage();
    if (source.IsEmpty()) MRW_INTERNAL_ERROR();
    // The setting chose generated compare code; the plain loop runs whatever it says.
    if (setupCacheUseCompiledCode.IsBuilt()) static_cast<void>(setupCacheUseCompiledCode->Get());
    CCacheCompareCode code;
    code.sourceWidth = source.GetWidth();
    code.sourceHeight = source.GetHeight();
    code.sourceBaseLine = candidate.GetBaseLine();
    int baseLine = code.sourceBaseLine;
    code.image = NormalizeCacheImage(source, baseLine);
    code.xScale = CacheXScale(code.sourceWidth, code.sourceHeight);
    code.yScale = CacheYScale(code.sourceHeight);
    return code;
}

bool SizePrecheck(const CCacheCompareCode& code, const CCachePattern& pattern) {
    if (code.image.GetWidth() > pattern.MapColumns() || code.image.GetHeight() > pattern.MapRows()) {
        return false;
    }
    // Sizes read from a patterns file may be anything: differences are taken in 64 bits.
    const int64_t tx = std::max(4, std::min(code.sourceWidth, pattern.sourceWidth) / 5);
    const int64_t ty = std::max(4, std::min(code.sourceHeight, pattern.sourceHeight) / 5);
    const auto apart = [](int64_t a, int64_t b) { return a > b ? a - b : b - a; };
    return apart(code.sourceWidth, pattern.sourceWidth) <= tx &&
           apart(code.sourceHeight, pattern.sourceHeight) <= ty &&
           apart(code.sourceBaseLine, pattern.sourceBaseLine) <= ty;
}

int32_t SizeDistance(const CCacheCompareCode& code, const CCachePattern& pattern) {
    // Sizes and scales read from a patterns file may be anything: the products are exact.
    const __int128 dx = (__int128(code.sourceWidth) - pattern.sourceWidth) *
                        std::max(code.xScale, pattern.xScale) / 65536;
    const __int128 dy = (__int128(code.sourceHeight) - pattern.sourceHeight) *
                        std::max(code.yScale, pattern.yScale) / 131072;
    const __int128 d = dx * dx + dy * dy;
    return d < kNoCacheMatch ? int32_t(d) : int32_t(kNoCacheMatch);
}

int32_t MatchDistance(const CCacheCompareCode& code, const CCachePattern& pattern, int& outX,
                      int& outY) {
    outX = outY = 0;
    const int iw = code.image.GetWidth(), ih = code.image.GetHeight();
    const int mx = pattern.xMargin, my = pattern.yMargin;
    const int xmax = std::min(2 * mx, pattern.MapColumns() - iw);
    const int ymax = pattern.MapRows() - ih;
    if (!pattern.HasMap() || xmax < 0 || ymax < 0) return kNoCacheMatch;
    const int stride = pattern.Stride();
    const int16_t* map = pattern.map.data();
    auto f = [&](int x, int y) { return code.Compare(map + size_t(y) * size_t(stride) + size_t(x), stride); };
    auto term = [&](int32_t best) {
        return kNormScale - int64_t(pattern.normFactor) * (int64_t(pattern.signedSum) + 2 * int64_t(best));
    };

    int x = std::min(mx, xmax), y = std::min(my, ymax);
    int32_t best = f(x, y);
    const bool small = (pattern.mapWidth < 7 || pattern.mapHeight < 7) && (iw < 7 || ih < 7);
    const bool hopeless = !small && (term(best) & ~int64_t(0xFFFFF)) >= (int64_t(440) << 20);
    if (!hopeless) {
        const int startY = y;
        while (y > 0) {
            const int32_t v = f(x, y - 1);
            if (v <= best) break;
            best = v;
            --y;
        }
        if (y == startY) {
            while (y < ymax) {
                const int32_t v = f(x, y + 1);
                if (v <= best) break;
                best = v;
                ++y;
            }
        }
        const int startX = x;
        while (x < xmax) {
            const int32_t v = f(x + 1, y);
            if (v <= best) break;
            best = v;
            ++x;
        }
        if (x == startX) {
            while (x > 0) {
                const int32_t v = f(x - 1, y);
                if (v <= best) break;
                best = v;
                --x;
            }
        }
    }
    outX = x;
    outY = y - my;
    int64_t dy = outY;
    if (code.sourceHeight > ih) dy = dy * code.sourceHeight / ih;
    const int64_t t = (int64_t(code.sourceBaseLine) - pattern.sourceBaseLine + dy) *
                      std::max(code.xScale, pattern.xScale) / 131072;
    return int32_t(std::min<int64_t>((term(best) >> 20) + t * t, kNoCacheMatch));
}
