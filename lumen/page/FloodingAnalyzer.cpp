// Raggedness of a bilevel image and its flooding.
#include "lumen/page/FloodingAnalyzer.h"

#include <algorithm>
#include <vector>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/FloodingAnalyzer";

// The first run of a line whose end is at least s (the terminator when there is none).
const uint32_t* FirstEndingFrom(const uint32_t* line, int s) {
    while (*line != RLE_LINE_END && RLEEnd(*line) < s) ++line;
    return line;
}

}  // namespace

double CFloodingAnalyzer::Raggedness() const {
    if (image.IsEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    int convex = 0, concave = 0, perimeter = 0;
    image.GetBoundaryStatistics(convex, concave, perimeter);
    const int64_t pixels = image.GetBlackPixelCount();
    const int64_t half = int64_t(baseLength) * baseLength / 2;
    const int64_t divisor = std::max(half, pixels);
    if (divisor <= 0) return 0;
    const double numerator = double(int64_t(baseLength) * concave * ratio.numerator()) / ratio.denominator();
    return numerator / double(divisor);
}

int CFloodingAnalyzer::Classify(double v, bool lenient) {
    const double first = lenient ? 5.0 : 6.5, second = lenient ? 3.5 : 5.0;
    return v > first ? 2 : v > second ? 1 : 0;
}

int CFloodingAnalyzer::Analyze() const {
    if (flooded) Mrw::GenerateInternalError(kSource, 125);
    return Classify(Raggedness(), lenient);
}

void CFloodingAnalyzer::Flood() {
    if (flooded) return;
    if (image.IsEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    const int k = std::max(ratio.ceil(), 0);
    distance = k;
    CRLEImage work = image;
    work.DilateRight(k);
    work = work.DilateDown(k);
    work = RemoveEdgeBumps(work, 2 * k);
    work.CloseGaps(k);
    work = work.Transpose();
    work = RemoveEdgeBumps(work, 2 * k);
    work.CloseGaps(k);
    image = work.Transpose();
    flooded = true;
}

CRLEImage RemoveEdgeBumps(const CRLEImage& image, int m) {
    if (image.IsEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    const int h = image.GetHeight();
    std::vector<uint32_t> words;
    words.reserve(size_t(image.GetRunDataLength()));
    const uint32_t* above = g_EmptyRLELine;
    const uint32_t* line = image.GetRunData();
    for (int y = 0; y < h; ++y) {
        const uint32_t* below = y + 1 < h ? SkipRLELines(line, 1) : g_EmptyRLELine;
        for (const uint32_t* p = line; *p != RLE_LINE_END; ++p) {
            const int s = RLEStart(*p), e = RLEEnd(*p);
            if (e - s <= m) {
                const uint32_t a = *FirstEndingFrom(above, s), b = *FirstEndingFrom(below, s);
                const bool onBelow = RLEStart(a) > e && RLEStart(b) < s && RLEEnd(b) > e;
                const bool onAbove = RLEStart(b) > e && RLEStart(a) < s && RLEEnd(a) > e;
                if (onBelow || onAbove) continue;
            }
            words.push_back(*p);
        }
        words.push_back(RLE_LINE_END);
        above = line;
        line = y + 1 < h ? below : line;
    }
    return CRLEImage::FromRunWords(image.GetWidth(), h, words.data(), words.size());
}
