// Short-run profiles of a rectangle: restriction to the rectangle, counting a row at a time,
// and the ramped histogram add.
#include "lumen/VidOvide/images/ShortRunCoverage.h"

#include <algorithm>

// Counts the short runs on each row and column of a rectangle. CollectRunStatistics cuts the image
// to the rectangle, counts along its rows, then transposes the cut image so that the same row
// counter serves the columns. The counts are stored as differences and mean nothing until summed.
// Both histograms must have been given their bounds by Init beforehand.
void CRunHistogram::Init(int32_t lowerBound, int32_t upperBound) {
    MRW_ASSERT(lowerBound <= upperBound);
    lower = lowerBound;
    upper = upperBound;
    values.assign(size_t(int64_t(upperBound) - lowerBound + 1), 0);
}

void AddToHistogram(CRunHistogram& h, int start, int end, int ramp, int weight) {
    MRW_ASSERT(h.lower <= h.upper && h.values.size() == size_t(int64_t(h.upper) - h.lower + 1));
    auto at = [&](int64_t x) -> int32_t& {
        return h.values[size_t(std::clamp<int64_t>(x, h.lower, h.upper) - h.lower)];
    };
    // Bounds 0 .. 5, start 2, end 3, ramp 1 and weight 3 put +3 at 1 and 2 and -3 at 3 and 4,
    // which sums to 0 3 6 3 0 0.
    at(int64_t(start) - ramp) += weight;
    at(start) += weight;
    at(end) -= weight;
    at(int64_t(end) + ramp) -= weight;
}

CRLEImage RestrictImageToRect(const CRLEImage& source, const Mrw::CRect& rect) {
    MRW_ASSERT(!source.IsEmpty());
    const int w = source.GetWidth(), h = source.GetHeight();
    // Clamping bottom from top and right from left turns an inverted or outside rectangle into an
    // empty one and keeps the bounds of std::clamp in order.
    const int top = std::clamp(rect.top, 0, h), bottom = std::clamp(rect.bottom, top, h);
    const int left = std::clamp(rect.left, 0, w), right = std::clamp(rect.right, left, w);
    // Clipping never adds a run, so the source's words and one terminator a line suffice.
    std::vector<uint32_t> words(size_t(source.GetRunDataLength()) + size_t(h) + 1);
    uint32_t* out = words.data();
    // Each line needs its terminator even when empty, or the rows below would move up.
    for (int y = 0; y < top; ++y) *out++ = RLE_LINE_END;
    const uint32_t* src = SkipRLELines(source.GetRunData(), top);
    out = ClipRLELines(src, left, right, out, 0, bottom - top);
    for (int y = bottom; y < h; ++y) *out++ = RLE_LINE_END;
    return CRLEImage::FromRunWords(w, h, words.data(), size_t(out - words.data()));
}

void CountShortRunsPerRow(const CShortRunStatistics& statistics, CRunHistogram& histogram,
                          const CRLEImage& image, const Mrw::CRect& rect) {
    MRW_ASSERT(!image.IsEmpty());
    const int h = image.GetHeight();
    // The rows are taken in order, so each line starts where the one before ended.
    const int first = std::clamp(rect.top, 0, h);
    const uint32_t* line = SkipRLELines(image.GetRunData(), first);
    for (int y = first; y < rect.bottom && y < h; ++y) {
        const uint32_t* run = line;
        while (*run != RLE_LINE_END && RLEStart(*run) < rect.left) ++run;
        int count = 0;
        for (; *run != RLE_LINE_END && RLEEnd(*run) < rect.right; ++run)
            if (RLEEnd(*run) - RLEStart(*run) <= statistics.lengthLimit) ++count;
        if (count != 0) AddToHistogram(histogram, y, y + 1, 1, count);
        line = SkipRLELines(line, 1);
    }
}

void CollectRunStatistics(CShortRunStatistics& statistics, const CRLEImage& source) {
    // A run cut at the left edge now starts on it and is counted with its shortened length, while
    // one cut at the right edge ends on it and is not counted.
    const CRLEImage restricted = RestrictImageToRect(source, statistics.rect);
    CountShortRunsPerRow(statistics, statistics.rows, restricted, statistics.rect);
    const Mrw::CRect& r = statistics.rect;
    // Rows and columns trade places: left 3, top 2, right 7, bottom 9 becomes 2, 3, 9, 7.
    const Mrw::CRect transposed(r.top, r.left, r.bottom, r.right);
    CountShortRunsPerRow(statistics, statistics.columns, restricted.Transpose(), transposed);
}
