/*
 * Turns a character image into a pattern of standard size by two one-dimensional fits with a
 * transpose between them. NormalizeStandardImage optionally removes the slant, fits the width,
 * transposes, and fits the former height with the same code, so the horizontal operations serve
 * both axes. A fit measures the short runs, corrects their thickness towards a fixed share of the
 * target, and stretches to the target width. Edits on runs go through Decode and Encode, which
 * convert between packed words and lists of half-open column ranges. Ratios are exact rationals,
 * so thresholds do not depend on floating-point rounding.
 */
#include "lumen/VidOvide/contours/StandardImage.h"

#include <algorithm>
#include <utility>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/Stimage";

// The number passed identifies the check that failed, so it must stay distinct for each check.
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

using Run = std::pair<int, int>;
using Lines = std::vector<std::vector<Run>>;

// Reads one list of [start, end) runs per row. A blank row is a lone terminator and gives an empty
// list, so row numbers stay aligned.
Lines Decode(const CRLEImage& image) {
    Lines lines(size_t(image.GetHeight()));
    const uint32_t* p = image.GetRunData();
    for (auto& line : lines) {
        for (; *p != RLE_LINE_END; ++p) line.emplace_back(RLEStart(*p), RLEEnd(*p));
        ++p;
    }
    return lines;
}

CRLEImage Encode(const Lines& lines, int width) {
    std::vector<uint32_t> words;
    for (const auto& line : lines) {
        for (auto [s, e] : line) words.push_back(MakeRLERun(s, e));
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(width, int(lines.size()), words.data(), words.size());
}

// The table has count + 1 entries because the exclusive end of a run can equal count. Starting
// with count / 2 rounds to the nearest column: target 4 and count 3 give 0, 1, 3, 4.
std::vector<int32_t> RoundingTable(int target, int count) {
    std::vector<int32_t> table(size_t(count) + 1);
    BuildRoundingTable(target, count, table.data(), count / 2);
    return table;
}

// Appends (s, e) to line, joining it to the last run when they touch or overlap.
void AppendJoined(std::vector<Run>& line, int s, int e) {
    // A run that rounding reduced to nothing is dropped here, before it could extend its
    // neighbour.
    if (e <= s) return;
    if (!line.empty() && s <= line.back().second) {
        line.back().second = std::max(line.back().second, e);
        return;
    }
    line.emplace_back(s, e);
}

// Mean column and row of the black pixels of lines [from, to), each rounded half away from
// zero; false without black pixels.
bool Centroid(const Lines& lines, size_t from, size_t to, int& x, int& y) {
    int64_t count = 0, sx = 0, sy = 0;
    for (size_t i = from; i < to; ++i)
        for (auto [s, e] : lines[i]) {
            int64_t n = e - s;
            count += n;
            // Doubling keeps the sum whole, and the division by 2 * count below undoes it. The run
            // [2, 5) adds (2 + 5 - 1) * 3 = 18, and 18 / 6 = 3 is the mean of 2, 3 and 4.
            sx += (int64_t(s) + e - 1) * n;  // twice the sum of s .. e - 1
            sy += int64_t(i) * n;
        }
    if (count == 0) return false;
    x = Mrw::rational(sx, 2 * count).round_half_away();
    y = Mrw::rational(sy, count).round_half_away();
    return true;
}

// Centres the image in a width of at least m.
void CentreInWidth(CRLEImage& image, int m) {
    if (m <= image.GetWidth()) return;
    int p = m - image.GetWidth();
    if (p < 1) Fail(395);
    // Padding is made even so that both sides get the same amount. Width 7 with m = 10 needs 3,
    // takes 4, and ends 11 wide with the runs moved by 2.
    if (p % 2) ++p;
    Lines lines = Decode(image);
    for (auto& line : lines)
        for (auto& [s, e] : line) {
            s += p / 2;
            e += p / 2;
        }
    image = Encode(lines, image.GetWidth() + p);
}

void ShortRuns(const CRLEImage& image, int a, int& n, int& t) {
    int used = 0;
    image.CountShortRuns(a / 2, n, t, used);
}

const Mrw::rational kHalf(1, 2);
const Mrw::rational kFiveHalves(5, 2);

void FitThird(CRLEImage& image, int target, int a, Mrw::rational r) {
    int n = 0, t = 0;
    ShortRuns(image, a, n, t);
    // Very wide shapes and images with fewer than two short runs give no usable stroke measure, so
    // they are only stretched.
    if (r >= 6 || n < 2) {
        image = StretchWidthKeepingRuns(image, target);
        return;
    }
    CentreInWidth(image, (Mrw::rational(a) * kHalf).round_half_up());
    int64_t na = int64_t(n) * a;
    // k is chosen so that the mean short run ends at a fifth of the target after stretching to
    // target + k and shortening by k. With target 25, a = 40, n = 2 and t = 30, k is 7: a run of
    // 15 becomes 12 at width 32, then 12 - 7 = 5.
    int64_t k0 = int64_t(target) * (5 * int64_t(t) - na) / (5 * (na - t));
    int64_t k = k0;
    // The factor is rounded before it multiplies, so it is 0 or 1: r = 4 gives 4/7 and keeps k0,
    // while r = 5 gives 2/7 and drops the correction.
    if (r > kFiveHalves) k = k0 * ((Mrw::rational(6) - r) / (Mrw::rational(6) - kFiveHalves)).round_half_up();
    image = StretchWidthKeepingRuns(image, int(target + k));
    if (k < 0) {
        // The stretch stopped -k columns short, and dilation adds exactly those, so another width
        // means an inconsistency.
        if (image.DilateRight(int(-k)) != target) Fail(572);
    } else if (k > 0) {
        image.ShortenRuns(int(k));
        // Shortening runs need not leave the exact target width, so the result is squeezed if too
        // wide or padded with blank columns on the right if too narrow.
        if (image.GetWidth() > target)
            image = StretchWidthKeepingRuns(image, target);
        else if (image.GetWidth() < target)
            image = Encode(Decode(image), target);
    }
}

// The final stretch of the plain and centroid fits.
void StretchTo(CRLEImage& image, int target, int centroid) {
    // A centroid outside the image's columns (a narrow character whose centroid was moved
    // into the middle half of a wider working size) cannot split it: stretched whole.
    if (centroid <= 0 || centroid >= image.GetWidth())
        image.StretchWidthInPlace(target);
    else
        image = StretchWidthInTwoParts(centroid, image, target, std::max(1, target / 2));
}

void FitPlainOrCentroid(CRLEImage& image, int target, int a, Mrw::rational r, int flags, int centroid) {
    bool ratioRules = flags & StandardImageFlags::kRatioRules;
    if (r >= 6 && ratioRules) {
        StretchTo(image, target, centroid);
        return;
    }
    int n = 0, t = 0;
    ShortRuns(image, a, n, t);
    if (n >= 2) {
        // Compares the short runs with a wanted mean of a quarter of the working size. With target
        // 20, n = 4, a = 40 and t = 28, the wanted total is 5 * 4 * 40 / 20 = 40, so j0 is 12 and
        // each run grows by 3, from a mean of 7 to 10.
        int64_t j0 = int64_t(target / 4) * n * a / target - t;
        Mrw::rational j(j0, 1);
        // The correction fades linearly with the ratio, from full strength at 5/2 to nothing at 6;
        // r = 4 keeps 4/7 of it.
        if (ratioRules && r > kFiveHalves) j = j * (Mrw::rational(6) - r) / (Mrw::rational(6) - kFiveHalves);
        if (j > 0) {
            int d = (j / Mrw::rational(n)).round_half_up();
            if (d > 0) image.DilateRight(d);
            if (image.IsEmpty()) Fail(458);
        } else if (j < 0) {
            int d = (-j / Mrw::rational(n)).round_half_up();
            if (d > 0) image.ShortenRuns(d);
            // Shortening can consume every run, and an empty image could not be stretched into a
            // pattern.
            if (image.IsEmpty()) Fail(517);
        }
    }
    if (ratioRules && r < Mrw::rational(1, 4)) CentreInWidth(image, (Mrw::rational(a) * kHalf).round_half_up());
    StretchTo(image, target, centroid);
}

CRLEImage DoubleWidth(const CRLEImage& image) {
    Lines lines = Decode(image);
    for (auto& line : lines)
        for (auto& [s, e] : line) {
            s *= 2;
            e *= 2;
        }
    return Encode(lines, image.GetWidth() * 2);
}

}  // namespace

// std::clamp requires the upper bound not to be below the lower one, which the inner max ensures.
// Size 20 gives the range 5 to 15.
int ClampToMiddleHalf(int size, int value) { return std::clamp(value, size / 4, std::max(size / 4, 3 * size / 4)); }

std::vector<uint8_t> MakeByteImage(const CRLEImage& image) {
    if (image.IsEmpty()) return {};
    int w = image.GetWidth();
    std::vector<uint8_t> bytes(size_t(w) * size_t(image.GetHeight()), 0);
    Lines lines = Decode(image);
    for (size_t y = 0; y < lines.size(); ++y)
        for (auto [s, e] : lines[y]) std::fill(bytes.begin() + long(y * size_t(w) + size_t(s)), bytes.begin() + long(y * size_t(w) + size_t(e)), 255);
    return bytes;
}

CRLEImage StretchWidthKeepingRuns(const CRLEImage& image, int newWidth) {
    if (newWidth < 1) Fail(62);
    if (image.IsEmpty()) return image;
    std::vector<int32_t> table = RoundingTable(newWidth, image.GetWidth());
    Lines lines = Decode(image);
    for (auto& line : lines) {
        std::vector<Run> out;
        for (auto [s, e] : line) {
            int s2 = table[size_t(s)], e2 = table[size_t(e)];
            if (!out.empty() && s2 <= out.back().second) {
                out.back().second = e2;
            } else if (e2 > s2) {
                out.emplace_back(s2, e2);
            } else if (e2 < newWidth) {
                // The run rounded to nothing, so one pixel is set at its place. Shrinking width 10
                // to 3 maps [0, 1) to 0 and 0, which becomes [0, 1).
                out.emplace_back(e2, e2 + 1);
            } else if (out.empty() || s2 - 1 != out.back().second) {
                // At the right edge the pixel has to go one column back: [9, 10) maps to 3 and 3
                // and becomes [2, 3). It is left out if it would touch the previous run.
                out.emplace_back(s2 - 1, e2);
            }
        }
        line = std::move(out);
    }
    return Encode(lines, newWidth);
}

CRLEImage StretchWidthInTwoParts(int split, const CRLEImage& image, int newWidth, int splitTarget) {
    if (split < 1 || newWidth < 1 || splitTarget < 1 || image.IsEmpty()) Fail(217);
    int width = image.GetWidth();
    if (splitTarget >= newWidth || split >= width) Fail(222);
    std::vector<int32_t> left = RoundingTable(splitTarget, split), right = RoundingTable(newWidth - splitTarget, width - split);
    // Both halves give splitTarget at the split, so a run crossing it stays in one piece. With
    // split 4 of 16, width 20 and splitTarget 10, column 2 goes to 5, 4 to 10, and 10 to 15.
    auto map = [&](int x) { return x <= split ? left[size_t(x)] : splitTarget + right[size_t(x - split)]; };
    Lines lines = Decode(image);
    for (auto& line : lines) {
        std::vector<Run> out;
        for (auto [s, e] : line) AppendJoined(out, map(s), map(e));
        line = std::move(out);
    }
    return Encode(lines, newWidth);
}

Mrw::rational GetStandardSlope(const CRLEImage& image) {
    Lines lines = Decode(image);
    size_t h = lines.size();
    int tx = 0, ty = 0, bx = 0, by = 0;
    // With an odd height the middle row belongs to neither half: 5 rows give 0 to 1 and 3 to 4. A
    // single row leaves the top half empty and the slope 0.
    if (!Centroid(lines, 0, h / 2, tx, ty) || !Centroid(lines, (h + 1) / 2, h, bx, by)) return Mrw::rational(0);
    if (by <= ty) Fail(311);
    Mrw::rational slope(int64_t(tx) - bx, int64_t(by) - ty);
    return std::clamp(slope, Mrw::rational(-2, 3), Mrw::rational(2, 3));
}

CRLEImage NormalizeStandardImage(const CRLEImage& source, int sizeWord, const SStandardImageParams& params) {
    CRLEImage image = source;
    if (image.IsEmpty()) return image;
    int h = image.GetHeight(), w = image.GetWidth();
    if ((params.flags & StandardImageFlags::kSlant) && h >= 2 && h <= 1024 && w <= 1024) {
        Mrw::rational slope = GetStandardSlope(image);
        if (slope != 0) {
            int left = 0, top = 0;
            image.Shear(-slope.numerator(), slope.denominator(), left, nullptr, 0);
            // The shear leaves blank margins, which would distort the ratio and the sizes, so the
            // image is trimmed and measured again below.
            image.TrimToBlackBounds(top, left);
            if (image.IsEmpty()) return image;
        }
    }
    w = image.GetWidth();
    h = image.GetHeight();
    Mrw::rational ratio(w, h);
    bool doubled = sizeWord < 15;
    if (doubled) {
        image = DoubleWidth(image);
        w *= 2;
        // Only the columns are doubled so far. h already counts doubled rows, which follow once
        // the transpose has made them columns.
        h *= 2;
    }
    // Each working size is at least half the other side, so a thin shape is not blown up to the
    // full target: 10 by 100 gives a = 50 and b = 100.
    int a = std::max(w, h / 2), b = std::max(h, w / 2);
    Mrw::rational inverse = Mrw::rational(1) / ratio;
    if (params.flags & StandardImageFlags::kThird) {
        FitThird(image, params.width, a, ratio);
        image = image.Transpose();
        if (doubled) image = DoubleWidth(image);
        FitThird(image, params.height, b, inverse);
    } else if (params.flags & StandardImageFlags::kCentroid) {
        Lines lines = Decode(image);
        int cx = 0, cy = 0;
        if (!Centroid(lines, 0, lines.size(), cx, cy)) Fail(373);
        cx = ClampToMiddleHalf(a, cx);
        cy = ClampToMiddleHalf(b, cy);
        FitPlainOrCentroid(image, params.width, a, ratio, params.flags, cx);
        image = image.Transpose();
        if (doubled) {
            image = DoubleWidth(image);
            cy *= 2;
        }
        FitPlainOrCentroid(image, params.height, b, inverse, params.flags, cy);
    } else {
        // A centroid of -1 makes StretchTo stretch the image whole, without a split.
        FitPlainOrCentroid(image, params.width, a, ratio, params.flags, -1);
        image = image.Transpose();
        if (doubled) image = DoubleWidth(image);
        FitPlainOrCentroid(image, params.height, b, inverse, params.flags, -1);
    }
    return image;
}
