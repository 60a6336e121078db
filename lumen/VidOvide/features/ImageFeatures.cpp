// The 73 features of a character image, in integer arithmetic with every division truncating
// toward zero. Products that could leave 32 bits on very large images are formed in 64 bits;
// inside the 32-bit range the results are the same.
#include "lumen/VidOvide/features/ImageFeatures.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/features/ScratchArray.h"
#include "lumen/VidOvide/images/RLELines.h"

namespace {

// One line of the image being measured.
struct SLineRecord {
    int16_t RightMargin;
    int16_t LeftMargin;
    int16_t RunCount;
    int16_t BlackLength;  // truncated to 16 bits
    int32_t SquareSum;    // shifted down on wide lines
};

// Room inside the calculator, enough for images of up to 100 lines in both directions (the
// diagonal bands have at most 71 lines then).
constexpr int kInline = 128;

// Lines wider than 255 pixels keep their squared sums in range: k = the number of bits of
// width >> 8, and every sum is shifted right by 2k.
int SquareShift(int width) {
    int k = 0;
    for (int v = width >> 8; v != 0; v >>= 1) ++k;
    return 2 * k;
}

void FinishRecord(SLineRecord& r, uint32_t squares, int shift) {
    r.SquareSum = int32_t(squares) >> shift;
}

void BuildRecords(const uint32_t* p, int n, int width, SLineRecord* rec) {
    const int shift = SquareShift(width);
    for (int y = 0; y < n; ++y) {
        SLineRecord& r = rec[y];
        uint32_t w = *p++;
        if (w == RLE_LINE_END) {
            r = {int16_t(width), int16_t(width), 0, 0, 0};
            continue;
        }
        r.LeftMargin = int16_t(RLEStart(w));
        int runs = 0, black = 0, end = 0;
        uint32_t squares = 0;
        do {
            const int len = RLEEnd(w) - RLEStart(w);
            ++runs;
            black += len;
            squares += uint32_t(len) * uint32_t(len);
            end = RLEEnd(w);
        } while ((w = *p++) != RLE_LINE_END);
        r.RightMargin = int16_t(width - end);
        r.RunCount = int16_t(runs);
        r.BlackLength = int16_t(black);
        FinishRecord(r, squares, shift);
    }
}

int Median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Each value becomes the median of the unfiltered values of the line before (0 before the
// first line), itself and the line after; the last line the smaller of its own and the one
// before. Only with 3 lines or more.
void MedianFilter(SLineRecord* rec, int n) {
    if (n < 3) return;
    int16_t SLineRecord::*fields[3] = {&SLineRecord::RightMargin, &SLineRecord::LeftMargin,
                                       &SLineRecord::RunCount};
    for (auto f : fields) {
        int before = 0;
        for (int i = 0; i < n - 1; ++i) {
            const int self = rec[i].*f;
            rec[i].*f = int16_t(Median3(before, self, rec[i + 1].*f));
            before = self;
        }
        rec[n - 1].*f = int16_t(std::min<int>(rec[n - 1].*f, before));
    }
}

void ClearEndMargins(SLineRecord* rec, int n) {
    rec[0].LeftMargin = rec[0].RightMargin = 0;
    rec[n - 1].LeftMargin = rec[n - 1].RightMargin = 0;
}

// A zone record of lines s..e-1 of an image of h lines and width w: Z0, Z1, Z2, Z5, Z6 written,
// Z3 and Z4 left to the pass, which gets the black and squared sums.
struct SZone {
    int64_t black = 0, squares = 0;
};

SZone Zone(const SLineRecord* rec, int h, int w, int s, int e, int divisor, uint8_t* z) {
    const int n = e - s;
    int64_t runs = 0, left = 0, right = 0;
    SZone zone;
    for (int i = s; i < e; ++i) {
        runs += std::min<int>(rec[i].RunCount, 6);
        left += rec[i].LeftMargin;
        right += rec[i].RightMargin;
        zone.black += rec[i].BlackLength;
        zone.squares += rec[i].SquareSum;
    }
    const int64_t d = std::max(divisor, 1);
    z[0] = uint8_t(runs * 30 / (6 * n));
    z[1] = uint8_t(std::max<int64_t>(left - n, 0) * 30 / d);
    z[2] = uint8_t(std::max<int64_t>(right - n, 0) * 30 / d);
    int64_t leftJumps = 0, rightJumps = 0;
    const int lo = std::max(s, 1), hi = std::min(e - 1, h - 2);
    for (int i = lo; i < hi; ++i) {
        const int dl = std::abs(rec[i + 1].LeftMargin - rec[i].LeftMargin);
        const int dr = std::abs(rec[i + 1].RightMargin - rec[i].RightMargin);
        if (dl <= w / 8) leftJumps += dl;
        if (dr <= w / 8) rightJumps += dr;
    }
    z[5] = uint8_t(std::min<int64_t>(30, leftJumps * 30 / w));
    z[6] = uint8_t(std::min<int64_t>(30, rightJumps * 30 / w));
    return zone;
}

void CopyShape(const uint8_t* from, uint8_t* to) {
    for (int i : {0, 1, 2, 5, 6}) to[i] = from[i];
}

// Rows of Image (rows = true) or of TransposedImage: three zone records at out, out + 7 and
// out + 14; sb and sq receive the share divisors.
void ZonePass(const SLineRecord* rec, int h, int w, int k, bool rows, uint8_t* out, int64_t& sb,
              int64_t& sq) {
    SZone zones[3];
    if (h <= 4) {
        const SZone all = Zone(rec, h, w, 0, h, (h - 2) * k, out + 14);
        CopyShape(out + 14, out);
        CopyShape(out + 14, out + 7);
        zones[0] = zones[1] = zones[2] = all;
    } else {
        const int part = rows ? h / 4 : 3 * h / 8;
        const int q = std::max(part, 4);
        zones[0] = Zone(rec, h, w, 0, q, (q - 1) * k, out);
        const int ms = std::min(part, h / 2 - 2), me = std::max(h / 2 + 2, h - part);
        zones[1] = Zone(rec, h, w, ms, me, (me - ms) * k, out + 7);
        zones[2] = Zone(rec, h, w, h - q, h, (q - 1) * k, out + 14);
    }
    sb = std::max<int64_t>(zones[0].black + zones[1].black + zones[2].black, 1);
    sq = std::max<int64_t>(zones[0].squares + zones[1].squares + zones[2].squares, 1);
    for (int i = 0; i < 3; ++i) {
        out[7 * i + 3] = uint8_t(zones[i].black * 30 / sb);
        out[7 * i + 4] = uint8_t(zones[i].squares * 30 / sq);
    }
}

// The two centre bands of the column records at out and out + 7.
void CentreBands(const SLineRecord* rec, int h, int w, int k, int64_t sb, int64_t sq, uint8_t* out) {
    if (h <= 4) {
        Zone(rec, h, w, 0, h, (h - 2) * k, out);
        CopyShape(out, out + 7);
        out[3] = out[4] = out[10] = out[11] = 30;
        return;
    }
    const int a = h / 8, m = std::max(a, 2), s = std::max(h / 2 - m - a, 0), c = std::max(h / 4, 4);
    const int divisor = (s + c - std::max(s, 1)) * k;
    const SZone bandA = Zone(rec, h, w, s, s + c, divisor, out);
    const SZone bandB = Zone(rec, h, w, h - s - c, h - s, divisor, out + 7);
    out[3] = uint8_t(bandA.black * 30 / sb);
    out[4] = uint8_t(bandA.squares * 30 / sq);
    out[10] = uint8_t(bandB.black * 30 / sb);
    out[11] = uint8_t(bandB.squares * 30 / sq);
}

// A vertical run being followed down one column of the band image.
struct SColumn {
    int32_t runStart;  // -1 outside a run
    int32_t firstStart, lastEnd, runs, black;
    uint32_t squares;
};

// The line records of the transposed band image of a source of sh lines and sw columns: each
// line of the band image holds the source line shifted along the main diagonal (band A,
// columns 0..s'-1) and along the anti-diagonal (band B, columns s'+1..2s'), s' = 2m + 1 with
// m = max(sw / 6, 1); the lines of the transposed image are the columns of the band image.
// Returns the line count 2s' + 1. Coordinates follow signed 16-bit arithmetic.
int BuildDiagonalRecords(const uint32_t* src, int sh, int sw, CScratchArray<SLineRecord, kInline>& records,
                         CScratchArray<int32_t, kInline>& steps, CScratchArray<SColumn, kInline>& columns,
                         CScratchArray<uint8_t, kInline>& row) {
    const int m = std::max(sw / 6, 1), sp = 2 * m + 1, width = 2 * sp + 1;
    int32_t* c = steps.Reserve(sw + 1);
    BuildRoundingTable(sh, sw, c, sw / 2);
    SColumn* col = columns.Reserve(width);
    uint8_t* ink = row.Reserve(width);
    for (int x = 0; x < width; ++x) col[x] = {-1, sh, 0, 0, 0, 0};
    auto closeRun = [](SColumn& cl, int y) {
        const int len = y - cl.runStart;
        if (cl.runs == 0) cl.firstStart = cl.runStart;
        ++cl.runs;
        cl.black += len;
        cl.squares += uint32_t(len) * uint32_t(len);
        cl.lastEnd = y;
        cl.runStart = -1;
    };
    const uint32_t* p = src;
    int step = 0;
    for (int y = 0; y < sh; ++y) {
        while (step < sw - 1 && y >= c[step + 1]) ++step;
        const int16_t dA = int16_t(m - step);
        const int16_t dB = int16_t((sp + 1) - (sw - 1 - m) + step);
        std::fill(ink, ink + width, uint8_t(0));
        const uint32_t* line = p;
        for (int band = 0; band < 2; ++band) {
            const int16_t shift = band == 0 ? dA : dB;
            const int lo = band == 0 ? 0 : sp + 1, hi = band == 0 ? sp : width;
            for (const uint32_t* q = line; *q != RLE_LINE_END; ++q) {
                const int a = int16_t(RLEStart(*q) + shift), b = int16_t(RLEEnd(*q) + shift);
                const int s = std::max(a, lo), e = std::min(b, hi);
                if (s < e) std::fill(ink + s, ink + e, uint8_t(1));
            }
        }
        p = SkipRLELines(p, 1);
        for (int x = 0; x < width; ++x) {
            if (ink[x] && col[x].runStart < 0) col[x].runStart = y;
            else if (!ink[x] && col[x].runStart >= 0) closeRun(col[x], y);
        }
    }
    SLineRecord* rec = records.Reserve(width);
    const int shift = SquareShift(sh);
    for (int x = 0; x < width; ++x) {
        SColumn& cl = col[x];
        if (cl.runStart >= 0) closeRun(cl, sh);
        if (cl.runs == 0) {
            rec[x] = {int16_t(sh), int16_t(sh), 0, 0, 0};
            continue;
        }
        rec[x].LeftMargin = int16_t(cl.firstStart);
        rec[x].RightMargin = int16_t(sh - cl.lastEnd);
        rec[x].RunCount = int16_t(cl.runs);
        rec[x].BlackLength = int16_t(cl.black);
        FinishRecord(rec[x], cl.squares, shift);
    }
    return width;
}

}  // namespace

void CalculateFeatures(CImageFeatures& features, const CGraphicImage& image) {
    MRW_ASSERT(!image.Image.IsEmpty() && !image.TransposedImage.IsEmpty());
    const CRLEImage& rows = image.Image;
    const CRLEImage& cols = image.TransposedImage;
    const int H = rows.GetHeight(), W = rows.GetWidth();
    const int K1 = image.HorizontalScale, K2 = image.VerticalScale;
    uint8_t* v = features.Values;

    CScratchArray<SLineRecord, kInline> records;
    CScratchArray<int32_t, kInline> steps;
    CScratchArray<SColumn, kInline> columns;
    CScratchArray<uint8_t, kInline> row;

    // Rows.
    SLineRecord* rec = records.Reserve(H);
    BuildRecords(rows.GetRunData(), H, W, rec);
    ClearEndMargins(rec, H);
    MedianFilter(rec, H);
    int64_t sb1, sq1;
    ZonePass(rec, H, W, K1, true, v + 0, sb1, sq1);

    // Columns and the centre bands.
    rec = records.Reserve(W);
    BuildRecords(cols.GetRunData(), W, H, rec);
    ClearEndMargins(rec, W);
    MedianFilter(rec, W);
    int64_t sb2, sq2;
    ZonePass(rec, W, H, K2, false, v + 21, sb2, sq2);
    CentreBands(rec, W, H, K2, sb2, sq2, v + 42);
    const int64_t tb = sb1 + sb2, tq = sq1 + sq2;

    // Diagonal bands.
    const bool wide = W > H;
    const CRLEImage& source = wide ? cols : rows;
    const int k = wide ? K1 : K2;
    const int sh = source.GetHeight(), sw = source.GetWidth();
    const int h3 = BuildDiagonalRecords(source.GetRunData(), sh, sw, records, steps, columns, row);
    MRW_ASSERT(h3 % 2 == 1);
    rec = records.Data();
    MedianFilter(rec, h3);
    const int n = h3 / 2;
    const SZone bandA = Zone(rec, h3, sh, 0, n, n * k, v + 56);
    const SZone bandB = Zone(rec, h3, sh, n + 1, h3, n * k, v + 63);
    const int64_t tb2 = std::max<int64_t>(tb / 2, 1), tq2 = std::max<int64_t>(tq / 2, 1);
    v[59] = uint8_t(std::min<int64_t>(30, bandA.black * 30 / tb2));
    v[60] = uint8_t(std::min<int64_t>(30, bandA.squares * 30 / tq2));
    v[66] = uint8_t(std::min<int64_t>(30, bandB.black * 30 / tb2));
    v[67] = uint8_t(std::min<int64_t>(30, bandB.squares * 30 / tq2));
    if (wide) std::swap(v[64], v[65]);

    // Proportions.
    const int T = image.ReferenceHeight, B = image.ReferenceRow;
    const int L = 5 * T / 7;
    v[72] = uint8_t(H < L ? int64_t(H) * 30 / L : 30);
    v[70] = uint8_t(std::min<int64_t>(30, int64_t(W) * 30 / (2 * int64_t(std::max(L, H)))));
    const int64_t below = (int64_t(T) - (H - B)) * 30 / (2 * int64_t(T));
    v[71] = uint8_t(std::clamp<int64_t>(below, 0, 30));
    features.IsCalculated = 1;
}

void CalculateProportionFeatures(CImageFeatures& features, const CRLEImage& image) {
    const int W = image.GetWidth(), H = image.GetHeight();
    features.Values[70] = uint8_t(std::min<int64_t>(30, int64_t(W) * 30 / (2 * int64_t(H))));
    features.Values[71] = 15;
    features.Values[72] = 30;
}
