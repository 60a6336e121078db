// The eleven kinds of descriptor features.
#include "lumen/VidOvide/features/DescriptorFeatures.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "lumen/VidOvide/features/ScratchArray.h"
#include "lumen/VidOvide/images/RLELines.h"

namespace {

// One line of a profile: (start, end) of the run it found, or (x1, -1) / (-1, x0) for none.
struct SProfileEntry {
    // Blank lines keep usable values: a left profile then starts at x1 and a right profile ends at
    // x0, as if the ink lay at the far edge. Kinds 1, 2, 4, 5 and 6 use these values without a
    // special case.
    int start, end;
};
using CProfile = CScratchArray<SProfileEntry, 100>;

// Where a kind measures: n lines from first, over the columns [x0, x1).
struct SLines {
    const uint32_t* first;
    int n, x0, x1;
};

// For each line the first run ending after x0, when it starts before x1.
void LeftProfile(const SLines& l, SProfileEntry* out) {
    const uint32_t* p = l.first;
    for (int i = 0; i < l.n; ++i) {
        out[i] = {l.x1, -1};
        uint32_t w;
        while ((w = *p) != RLE_LINE_END && RLEEnd(w) <= l.x0) ++p;
        // The start is clamped to x0 but the end is not clamped to x1; kind 6 needs the end just
        // to test whether neighbouring runs overlap.
        if (w != RLE_LINE_END && RLEStart(w) < l.x1) out[i] = {std::max(RLEStart(w), l.x0), RLEEnd(w)};
        // p may still stand inside the line, so the rest of it is skipped together with its end
        // mark.
        p = SkipRLELines(p, 1);
    }
}

// For each line the last run ending after x0 and starting before x1.
void RightProfile(const SLines& l, SProfileEntry* out) {
    const uint32_t* p = l.first;
    for (int i = 0; i < l.n; ++i) {
        out[i] = {-1, l.x0};
        uint32_t w;
        while ((w = *p) != RLE_LINE_END) {
            if (RLEStart(w) >= l.x1) break;
            // Later runs overwrite earlier ones, so the last that fits remains. Its end is clamped
            // to x1, its start is left as it is.
            if (RLEEnd(w) > l.x0) out[i] = {RLEStart(w), std::min(RLEEnd(w), l.x1)};
            ++p;
        }
        p = SkipRLELines(p, 1);
    }
}

// A blank entry fails the first test, since its end is -1 or x0.
bool Inked(const SProfileEntry& e, const SLines& l) { return e.end > l.x0 && e.start < l.x1; }

// Ink of each line inside [x0, x1).
void InkLengths(const SLines& l, int* out) {
    const uint32_t* p = l.first;
    for (int i = 0; i < l.n; ++i) {
        int ink = 0;
        uint32_t w;
        // The increment also steps over the end mark, so p is at the next line when the loop ends.
        // A run [2, 8) measured over [4, 10) adds 4.
        while ((w = *p++) != RLE_LINE_END) {
            const int s = std::max(RLEStart(w), l.x0), e = std::min(RLEEnd(w), l.x1);
            if (s < e) ink += e - s;
        }
        out[i] = ink;
    }
}

// The profile value of each line: starts of the left profile (leftSide) or ends of the right.
const SProfileEntry* Profile(const SLines& l, bool leftSide, CProfile& profile) {
    // The returned pointer refers to the caller's scratch array, which must outlive its use.
    SProfileEntry* p = profile.Reserve(l.n);
    if (leftSide) LeftProfile(l, p);
    else RightProfile(l, p);
    return p;
}

int Value(const SProfileEntry& e, bool leftSide) { return leftSide ? e.start : e.end; }

// The depth of a notch (kind 1, deeper = larger) or the height of a bump (kind 4) of the
// profile values v: around the first extreme at k, the lesser of the extremes on both sides.
// wantMax: the extreme sought is a maximum and the sides take minima; else the reverse.
int Notch(const SProfileEntry* p, int n, bool leftSide, bool wantMax) {
    // Starts 0 0 3 3 0 0 with wantMax give k = 2 and 3 - max(0, 0) = 3. The first side includes k
    // itself and an empty second side yields the extreme, so an extreme on the first or last line
    // gives 0: an edge that just runs to one side is neither notch nor bump.
    int k = 0;
    for (int i = 1; i < n; ++i) {
        const int v = Value(p[i], leftSide), best = Value(p[k], leftSide);
        if (wantMax ? v > best : v < best) k = i;
    }
    const int extreme = Value(p[k], leftSide);
    auto side = [&](int from, int to) {
        if (from >= to) return extreme;
        int r = Value(p[from], leftSide);
        for (int i = from + 1; i < to; ++i) {
            const int v = Value(p[i], leftSide);
            r = wantMax ? std::min(r, v) : std::max(r, v);
        }
        return r;
    };
    const int a = side(0, k + 1), b = side(k + 1, n);
    return wantMax ? extreme - std::max(a, b) : std::min(a, b) - extreme;
}

// Clamps value to 0..w and maps it to 0..30, so 3 of 10 becomes 9. w must be positive.
uint8_t Scaled(int64_t value, int64_t w) { return uint8_t(MulDiv(std::min(std::max<int64_t>(value, 0), w), 30, w)); }

}  // namespace

int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    MRW_ASSERT(c != 0);
    const __int128 q = __int128(a) * b;
    const bool negative = (q < 0) != (c < 0);
    // Rounding works on magnitudes and the sign is put back last, which sends halves away from
    // zero: -5 / 2 becomes (2 * 5 + 2) / 4 = 3, then -3. c is widened before it is negated so that
    // the lowest 64-bit value is handled too.
    const unsigned __int128 n = q < 0 ? -q : q, m = c < 0 ? -__int128(c) : c;
    const unsigned __int128 r = (2 * n + m) / (2 * m);
    return negative ? -int64_t(r) : int64_t(r);
}

uint8_t CalculateDescriptorFeature(const CFeatureDescriptor& d, const CGraphicImage& image,
                                   IDescriptorPatternRating* context, int option) {
    const int kind = d.Kind;
    if (kind < 0 || kind > 10) {
        MRW_INTERNAL_ERROR();
    }
    const CRLEImage& rows = image.Image;
    const CRLEImage& cols = image.TransposedImage;
    const int W = rows.GetWidth(), H = rows.GetHeight();
    const int K1 = image.HorizontalScale, K2 = image.VerticalScale;
    // The rectangle in pixels, the normalized frame centred on the image.
    const int dx = (K1 - W) / 2, dy = (K2 - H) / 2;
    // Far edges are inclusive, hence the + 1, and round up, while near edges round down, so the
    // rectangle grows outward to whole pixels. With K1 = 10 and W = 4, dx is 3; Right = 60 gives
    // (610 + 255) / 256 - 3 = 0, which lies left of the image.
    int right = int(((d.Right + 1) * int64_t(K1) + 255) / 256) - dx;
    int bottom = int(((d.Bottom + 1) * int64_t(K2) + 255) / 256) - dy;
    int left = int(d.Left * int64_t(K1) / 256) - dx;
    int top = int(d.Top * int64_t(K2) / 256) - dy;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, W);
    bottom = std::min(bottom, H);
    // Past this point both sides are at least 2 pixels, which keeps the divisors below (area, w, n
    // and D of kind 2) above zero.
    if (right - left < 2 || bottom - top < 2) return d.Default;

    if (kind == 0) {
        const int area = (right - left) * (bottom - top);
        const int count = CountRLEPixelsInColumns(SkipRLELines(rows.GetRunData(), top),
                                                  bottom - top, left, right);
        return uint8_t(MulDiv(std::min(count, area), 30, area));
    }
    if (kind == 10) {
        MRW_ASSERT(context != nullptr);
        CRLEImage cut = rows.CropToRect(Mrw::CRect(left, top, right, bottom));
        int cutTop = 0, cutLeft = 0;
        cut.TrimToBlackBounds(cutTop, cutLeft);
        if (cut.IsEmpty()) return d.Default;
        CGraphicImageSource source;
        // The reference row is counted from the top of the cut-out, so the rows removed by
        // cropping and by trimming are both subtracted. Reference height and stroke size stay
        // those of the whole character.
        source.ReferenceRow = image.ReferenceRow - top - cutTop;
        source.ReferenceHeight = image.ReferenceHeight;
        source.StrokeSize = image.StrokeSize;
        const CGraphicImage cutOut(cut, source);
        CImageFeatures features;
        CalculateFeatures(features, cutOut);
        int difference = 0;
        if (!context->RateCutOut(cutOut, features, d.Parameter1, d.Parameter2, option, difference))
            return d.Default;
        // One step is 100 units of difference, cut off rather than rounded: 0 and 99 give 15, 100
        // gives 16.
        return uint8_t((std::clamp(difference, -1500, 1500) + 1500) * 30 / 3000);
    }
    if (kind == 9) {
        const int n = bottom - top;
        CScratchArray<int, 100> inkRows, inkCols;
        int* ink = inkRows.Reserve(n);
        InkLengths({SkipRLELines(rows.GetRunData(), top), n, left, right}, ink);
        // Kind 9 measures how column and row of the ink vary together. T is the ink, Sy its sum of
        // row weights (n for the first row, 1 for the last), and P the sum of weight times column.
        int64_t T = 0, Sy = 0, P = 0;
        const uint32_t* p = SkipRLELines(rows.GetRunData(), top);
        for (int i = 0; i < n; ++i) {
            const int64_t weight = n - i;
            T += ink[i];
            Sy += weight * ink[i];
            int64_t xs = 0;
            uint32_t w;
            while ((w = *p++) != RLE_LINE_END) {
                const int64_t s = std::max(RLEStart(w), left), e = std::min(RLEEnd(w), right);
                // Sum of the columns s..e-1: for the run [2, 5) it is 6 * 3 / 2 = 9 = 2 + 3 + 4.
                if (s < e) xs += (s + e - 1) * (e - s) / 2;
            }
            P += weight * xs;
        }
        const int m = right - left;
        int* colInk = inkCols.Reserve(m);
        InkLengths({SkipRLELines(cols.GetRunData(), left), m, top, bottom}, colInk);
        int64_t Sx = 0;
        // The weight m - j equals right minus the column, so right * T - Sx is the plain sum of
        // the ink's columns.
        for (int j = 0; j < m; ++j) Sx += int64_t(m - j) * colInk[j];
        if (T == 0 || T > INT_MAX / std::max<int64_t>(int64_t(right) * bottom, 1)) return d.Default;
        const int64_t A = int64_t(m) * n;
        if (P <= INT_MAX / std::max<int64_t>(T, 1)) {
            // P * T minus the product of the two sums is T * T times the covariance, so the result
            // is 8 * |covariance| relative to the area, capped at 30. The absolute value makes
            // both leaning directions count alike.
            const int64_t C = std::llabs(8 * (P * T - (right * T - Sx) * Sy));
            const int64_t scale = std::max<int64_t>(A * T * T, 1);
            return uint8_t(MulDiv(std::min(C, scale), 30, scale));
        }
        // When P * T would exceed INT_MAX, the same ratio is formed from means divided by T
        // beforehand, at the cost of truncation. mm is the mean column.
        const int64_t mm = right - Sx / T, c = (mm * Sy) / T;
        const int64_t C = std::llabs(8 * (P / T - c));
        return uint8_t(MulDiv(std::min(C, A), 30, A));
    }

    // Kinds 0, 9 and 10 have returned by now, so their parameter bytes are not checked as a
    // direction.
    const int direction = d.Direction();
    if (direction < 0 || direction > 3) {
        MRW_INTERNAL_ERROR();
    }
    // Directions 0 and 2 measure along rows, 1 and 3 along columns; kind 8 the other way.
    const bool alongRows = (direction % 2 == 0) != (kind == 8);
    const SLines l = alongRows ? SLines{SkipRLELines(rows.GetRunData(), top), bottom - top, left, right}
                               : SLines{SkipRLELines(cols.GetRunData(), left), right - left, top, bottom};
    const int n = l.n, w = l.x1 - l.x0;
    // Directions 0 and 1 look at where ink begins (left, top), 2 and 3 at where it ends (right,
    // bottom).
    const bool leftSide = direction < 2;
    CProfile profile;
    switch (kind) {
    case 1:
        // A notch pushes starts up but ends down, so the wanted extreme follows the side. Kind 4
        // passes the opposite, since a bump does the reverse.
        return Scaled(Notch(Profile(l, leftSide, profile), n, leftSide, leftSide), w);
    case 4:
        return Scaled(Notch(Profile(l, leftSide, profile), n, leftSide, !leftSide), w);
    case 2: {
        const SProfileEntry* p = Profile(l, leftSide, profile);
        int64_t sum = 0;
        for (int i = 0; i < n; ++i) sum += int64_t(Value(p[i], leftSide)) * (2 * i + 1 - n);
        // The weights 2i + 1 - n add up to zero, so a straight edge gives sum 0 and the value 15.
        // D is the sum for an edge that moves one pixel per line: that slope gives 30, its mirror
        // 0, and steeper ones are clamped.
        const int64_t D = int64_t(n) * (int64_t(n) * n - 1) / 6;
        return uint8_t(std::clamp<int64_t>((sum + D) * 30 / 2 / D, 0, 30));
    }
    case 3: {
        // The left profile serves all directions here, because the question is just whether a line
        // has ink. The result is the longest stretch of blank lines relative to n.
        const SProfileEntry* p = Profile(l, true, profile);
        int longest = 0, current = 0;
        for (int i = 0; i < n; ++i) {
            current = Inked(p[i], l) ? 0 : current + 1;
            longest = std::max(longest, current);
        }
        return uint8_t(MulDiv(std::min(longest, n), 30, n));
    }
    case 5: {
        MRW_ASSERT(n >= 1);
        const SProfileEntry* p = Profile(l, leftSide, profile);
        int step = 0;
        // No step gives 15 and a step of the full width 30. A blank line beside an inked one
        // counts as a step to the far edge.
        for (int i = 1; i < n; ++i) step = std::max(step, std::abs(Value(p[i], leftSide) - Value(p[i - 1], leftSide)));
        return uint8_t(MulDiv(std::min(step, w) + w, 30, 2 * w));
    }
    case 6: {
        const SProfileEntry* p = Profile(l, leftSide, profile);
        int64_t sum = 0;
        for (int i = 0; i + 1 < n; ++i) {
            const SProfileEntry &a = p[i], &b = p[i + 1];
            if (leftSide) {
                // Runs of neighbouring lines that overlap are connected and add nothing, however
                // far the edge moves. Two blank lines add 0, as their values are equal; a blank
                // line beside an inked one adds the distance to the far edge.
                const bool connected = b.start < l.x1 && a.start < l.x1 && a.start < b.end && a.end > b.start;
                if (!connected) sum += std::abs(b.start - a.start);
            } else {
                const bool connected = b.end > l.x0 && a.end > l.x0 && b.end > a.start && a.end > b.start;
                if (!connected) sum += std::abs(b.end - a.end);
            }
        }
        return Scaled(sum, w);
    }
    case 7: {
        CScratchArray<int, 100> inks;
        int* ink = inks.Reserve(n);
        InkLengths(l, ink);
        const int64_t m = n > 0 ? *std::max_element(ink, ink + n) : 0;
        const int64_t dw = d.Right - d.Left + 1, dh = d.Bottom - d.Top + 1;
        const bool rowsDir = direction % 2 == 0;
        // Compares the longest line's ink with the number of lines, corrected by the proportions
        // of the descriptor's rectangle before clipping. For a full frame, 4 pixels of ink over 10
        // lines give 4 * 256 * 30 / 2560 = 12.
        const int64_t q = std::max<int64_t>(n * (rowsDir ? dw : dh), 1);
        return uint8_t(MulDiv(std::min(q, m * (rowsDir ? dh : dw)), 30, q));
    }
    case 8: {
        CScratchArray<int, 100> inks;
        int* ink = inks.Reserve(n);
        InkLengths(l, ink);
        int64_t T = 0, S = 0;
        for (int i = 0; i < n; ++i) {
            T += ink[i];
            S += int64_t(n - i) * ink[i];
        }
        // S - T runs from 0 (all ink in the last line) to (n - 1) * T (all in the first). The
        // outer fifths of n * T are cut off and the rest is spread over 0..30. Without ink f is 0
        // and g is 1, so the divisor stays positive and the value is 0.
        const int64_t f = n * T / 5;
        const int64_t g = std::max(f + 1, n * T - f);
        return uint8_t(MulDiv(std::min(g, std::max(f, S - T)) - f, 30, g - f));
    }
    }
    MRW_INTERNAL_ERROR();
}
