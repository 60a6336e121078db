/*
 * Reduces a fragment's raster to 74 whole numbers, each a ratio cut off by Capped. Calculate
 * checks the input and sets the zones, the area and the reference size in the members, which
 * CalcZoneFeatures then reads while it walks the outlines of a contour image built for the call.
 * CalcProfileFeatures takes nothing from the members: it runs once on the raster for the rows and
 * once on its transpose for the columns.
 */
#include "lumen/VidOvide/contours/ContourFeatures.h"

#include <algorithm>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/ContourFeatures";
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

// The numerators below carry the same factor 30, so a feature reaches the cap once its quantity
// equals its denominator.
constexpr int kCap = 30;

// min(numerator / denominator, 30) with denominator at least 1, in 64 bits: the products of
// a large fragment pass 2^31.
uint8_t Capped(int64_t numerator, int64_t denominator) {
    int64_t v = numerator / std::max<int64_t>(denominator, 1);
    return uint8_t(std::clamp<int64_t>(v, 0, kCap));
}

// Sector by dx (rows) and dy (columns), both -4..4.
constexpr int8_t kSectors[9][9] = {
    {11, 11, 10, 10, 9, 8, 8, 7, 7},      {11, 11, 11, 10, 9, 8, 7, 7, 7},
    {12, 11, 11, 10, 9, 8, 7, 7, 6},      {12, 12, 12, 11, 9, 7, 6, 6, 6},
    {13, 13, 13, 13, -1, 5, 5, 5, 5},     {14, 14, 14, 15, 1, 3, 4, 4, 4},
    {14, 15, 15, 0, 1, 2, 3, 3, 4},       {15, 15, 15, 0, 1, 2, 3, 3, 3},
    {15, 15, 0, 0, 1, 2, 2, 3, 3},
};

// Margins and run count of one run line of a raster width wide.
struct SLineProfile {
    int first, second, runs;
};

// Leaves the pointer at the start of the next line, so it must be called once per line, in order.
// A word holds a run's start in its low half and its exclusive end in its high half. With width
// 10, runs 2 to 4 and 6 to 9 give margins 2 and 1 and two runs; a line without runs gives 10, 10
// and 0.
SLineProfile ProfileOf(const uint32_t*& line, int width) {
    SLineProfile p{width, width, 0};
    int lastEnd = -1;
    for (; (*line & 0xFFFFu) != 0x7FFFu; ++line) {
        int start = int(*line & 0xFFFFu), end = int(*line >> 16);
        if (p.runs == 0) p.first = std::min(width, start);
        ++p.runs;
        lastEnd = end;
    }
    ++line;
    if (p.runs) p.second = std::min(width, width - lastEnd);
    p.runs = std::min(p.runs, 6);
    return p;
}

}  // namespace

namespace ContourFeatureRules {

void GetContourZones(int start, int end, SRange zones[2]) {
    int h = end - start;
    if (h > 4) {
        // From 9 up, an odd length leaves its middle coordinate in neither half: [0, 9) gives {0,
        // 4} and {5, 9}.
        int m = start + std::max(h / 2, 4);
        zones[0] = {start, m};
        zones[1] = {end - (m - start), end};
    } else {
        zones[0] = zones[1] = {start, end};
    }
}

void GetProfileZones(int a, int b, int r, int d, SRange zones[3]) {
    if (b - a >= 6) {
        ++a;
        --b;
    }
    int w = b - a;
    if (w < 5) {
        zones[0] = zones[1] = zones[2] = {a, b};
        return;
    }
    int q = (w * r) / d, q4 = std::max(q, 4);
    zones[0] = {a, a + q4};
    // The limits round w / 2 keep the middle zone at least 4 long: for w = 8 and 3 / 8, q is 3 and
    // the zone is a + 2 to a + 6, not a + 3 to a + 5.
    zones[1] = {a + std::min(q, w / 2 - 2), a + std::max(w / 2 + 2, w - q)};
    zones[2] = {b - q4, b};
}

int GetDirectionSector(int dx, int dy) {
    if (dx < -4 || dx > 4 || dy < -4 || dy > 4) Fail(__LINE__);
    return kSectors[dx + 4][dy + 4];
}

void MedianFilter3(int* v, int n) {
    if (n < 3) return;
    int previous = v[0];
    for (int i = 1; i + 1 < n; ++i) {
        int current = v[i], next = v[i + 1];
        if (current > previous && current > next)
            v[i] = std::max(previous, next);
        else if (current < previous && current < next)
            v[i] = std::min(previous, next);
        // Carries the unfiltered value on; v[i] may just have been replaced, and the next step
        // must compare with the input.
        previous = current;
    }
}

}  // namespace ContourFeatureRules

using ContourFeatureRules::SRange;

void CContourFeaturesCalculator::Calculate(const SContourFeatureSource& source, SContourFeatures& out) {
    const CRLEImage& raster = source.raster;
    if (raster.IsEmpty()) Fail(__LINE__);
    const Mrw::CRect& r = source.rect;
    if (r.Width() != raster.GetWidth() || r.Height() != raster.GetHeight()) Fail(__LINE__);
    m_area = std::max<int64_t>(int64_t(raster.GetHeight()) * raster.GetWidth(), 1);
    m_referenceSize = source.referenceSize;
    ContourFeatureRules::GetContourZones(r.left, r.right, m_x);
    ContourFeatureRules::GetContourZones(r.top, r.bottom, m_y);
    {
        // Placed at the rectangle's corner so that contour points are in the page coordinates of
        // m_x and m_y.
        Mrw::CPtr<CContourImage> contours(new CContourImage(raster, true, r.left, r.top));
        CalcZoneFeatures(*contours, out.values + 18);
    }
    CalcProfileFeatures(raster, r.top, r.top, r.bottom, 1, 4, out.values + 9);
    // In the transpose a line is a column, so its first margin is the top one and its origin the
    // left edge.
    CalcProfileFeatures(raster.Transpose(), r.left, r.left, r.right, 3, 8, out.values);
    out.computed = true;
}

void CContourFeaturesCalculator::CalcZoneFeatures(CContourImage& contours, uint8_t* out) const {
    struct SZone {
        SRange x, y;
        int64_t s = 0, q = 0, sx = 0, e = 0, v = 0, b = 0;
        int64_t h[16] = {};
        bool Contains(int px, int py) const { return x.Contains(px) && y.Contains(py); }
    };
    SZone zones[4];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j) {
            zones[2 * k + j].x = m_x[k];
            zones[2 * k + j].y = m_y[j];
        }

    int64_t total = 0;
    for (CContour* c = contours.GetFirstChild(); c; c = contours.NextContour(c)) {
        const CShortPair* p = c->GetPixels().GetBuffer();
        int n = c->GetPixelCount();
        total += n;
        for (int i = 0; i < n; ++i)
            for (SZone& z : zones) z.b += z.Contains(p[i].x, p[i].y);
        // With 4 pixels or fewer, four steps back would reach the same pixel or go past it. A
        // direction is credited to the zone of the pixel halfway along the stretch.
        if (n >= 5)
            for (int i = 0; i < n; ++i) {
                CShortPair a = p[(i + n - 4) % n], b = p[i], mid = p[(i + n - 2) % n];
                int s = ContourFeatureRules::GetDirectionSector(b.x - a.x, b.y - a.y);
                if (s < 0) continue;
                for (SZone& z : zones) z.h[s] += z.Contains(mid.x, mid.y);
            }

        int x = c->GetStartPoint().x, y = c->GetStartPoint().y;
        const uint8_t* codes = c->GetCodes();
        for (int i = 0; i < c->GetCodeCount(); ++i) {
            int code = codes[i];
            // Horizontal edges give the area sums without visiting pixels: a top edge (code 0)
            // subtracts and a bottom edge (code 2) adds. A column black in rows 3 to 5 has edges
            // at 3 and 6, so s gains 6 - 3 = 3 and q gains 36 - 9 = 27, the sum of 2y + 1 over
            // those rows.
            if (code == 0 || code == 2) {
                int column = code == 0 ? x : x - 1;
                int sign = code == 0 ? -1 : 1;
                for (SZone& z : zones) {
                    if (!z.x.Contains(column)) continue;
                    // Clamping cuts the column to the zone: for rows 3 to 5 and a zone starting at
                    // 5 the edges become 5 and 6, one row. Edges wholly outside cancel.
                    int64_t cy = std::clamp(y, z.y.start, z.y.end);
                    z.s += sign * cy;
                    z.q += sign * cy * cy;
                    z.sx += sign * column * cy;
                    z.e += z.y.Contains(y);
                }
            } else {
                int py = code == 1 ? y : y - 1;
                for (SZone& z : zones) z.v += z.Contains(x, py);
            }
            x += ContourCodes::kStepX[code];
            y += ContourCodes::kStepY[code];
        }
    }

    for (const SZone& z : zones) {
        int64_t w = z.x.end - z.x.start, h = z.y.end - z.y.start;
        int64_t area = w * h;
        if (area < 2) area = 1;
        // The denominator is about half the zone's area, so a zone that is half black already gets
        // 30.
        out[0] = Capped(30 * z.s, ((m_area / 2) * area) / m_area);
        out[1] = Capped(30 * z.b, (2 * total * area) / m_area);
        out[2] = Capped(30 * z.e, 6 * w);
        out[3] = Capped(30 * z.v, 6 * h);
        // Twice the row centres over twice the height: rows 3 to 5 in a zone 0 to 10 give 30 * 27
        // / 60 = 13. A zone without black has s = 0, and Capped turns 0 / 0 into 0.
        out[4] = Capped(30 * (z.q - 2 * z.s * z.y.start), 2 * h * z.s);
        out[5] = Capped(30 * (z.sx - z.s * z.x.start), w * z.s);
        for (int t = 0; t < 8; ++t) {
            int s = 2 * t + 1;
            // Each odd sector is summed with both neighbours, so an even sector counts in two
            // values; the modulo joins sector 15 to 0.
            int64_t sum = z.h[(s + 15) % 16] + z.h[s] + z.h[(s + 1) % 16];
            out[6 + t] = Capped(30 * sum, (3 * m_referenceSize * area) / m_area);
        }
        out += 14;
    }
}

void CContourFeaturesCalculator::CalcProfileFeatures(const CRLEImage& raster, int origin, int a, int b,
                                                     int r, int d, uint8_t* out) const {
    int width = raster.GetWidth(), lines = raster.GetHeight();
    Mrw::CArray<int> first, second, runs;
    first.SetSize(lines);
    second.SetSize(lines);
    runs.SetSize(lines);
    const uint32_t* line = raster.GetRunData();
    for (int i = 0; i < lines; ++i) {
        SLineProfile p = ProfileOf(line, width);
        first[i] = p.first;
        second[i] = p.second;
        runs[i] = p.runs;
    }
    ContourFeatureRules::MedianFilter3(first.GetBuffer(), lines);
    ContourFeatureRules::MedianFilter3(second.GetBuffer(), lines);
    ContourFeatureRules::MedianFilter3(runs.GetBuffer(), lines);

    SRange zones[3];
    ContourFeatureRules::GetProfileZones(a, b, r, d, zones);
    // A raster over three times as tall as wide is measured as if centred in a wider strip: 10
    // wide and 60 high gives range 20, and widen adds 5 to the margin of each line.
    int64_t range = std::max(width, lines / 3), edge = width;
    for (const SRange& zone : zones) {
        int64_t count = zone.end - zone.start;
        int64_t sumFirst = 0, sumSecond = 0, sumRuns = 0;
        for (int i = zone.start - origin; i < zone.end - origin; ++i) {
            if (i < 0 || i >= lines) Fail(__LINE__);
            sumFirst += first[i];
            sumSecond += second[i];
            sumRuns += runs[i];
        }
        int64_t widen = ((range - edge) * count) / 2, scale = (range - 1) * count;
        *out++ = Capped(30 * (std::max<int64_t>(sumFirst - count, 0) + widen), scale);
        *out++ = Capped(30 * (std::max<int64_t>(sumSecond - count, 0) + widen), scale);
        *out++ = Capped(30 * sumRuns, 6 * count);
    }
}
