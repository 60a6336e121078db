#include "lumen/VidOvide/contours/GrayImageCalculator.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/VidOvide/images/RLEBound.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Rational.h"

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Raster to page scale: page = raster * num / den.
struct SScale {
    int64_t num = 1;
    int64_t den = 1;
};

SScale PageScale(int level) {
    if (level > 30 || level < -30) MRW_INTERNAL_ERROR();
    return level >= 0 ? SScale{1, int64_t(1) << level} : SScale{int64_t(1) << -level, 1};
}

// Dividing truncates toward zero, as the raster's coordinates are converted.
int ToPage(int v, const SScale& s) { return int(int64_t(v) * s.num / s.den); }

// The start of the run a bound line begins its right part with, and the end of the run before
// it (fallback when it is the line's first run).
struct SBoundLine {
    int position, runStart, previousEnd;
    bool first;
};

SBoundLine BoundLine(const CRLEBoundBody& bound, const std::vector<const uint32_t*>& lineStarts, int r) {
    const CRLEBoundBody::Entry& e = bound.Line(r);
    SBoundLine out{e.position, RLEStart(*e.run), 0, e.run == lineStarts[size_t(r)]};
    if (!out.first) out.previousEnd = RLEEnd(e.run[-1]);
    return out;
}

std::vector<const uint32_t*> LineStarts(const CRLEBoundBody& bound) {
    std::vector<const uint32_t*> starts;
    const CRLEImage& image = bound.Image();
    const uint32_t* w = image.GetRunData();
    for (int r = 0; r < image.GetHeight(); ++r) {
        starts.push_back(w);
        while (*w != RLE_LINE_END) ++w;
        ++w;
    }
    return starts;
}

const CRLEBoundBody* Present(const CRLEBoundBody* b) { return b != nullptr && b->LineCount() > 0 ? b : nullptr; }

}  // namespace

namespace GrayLevels {

bool BuildLevelTable(const uint32_t (&outer)[256], const uint32_t (&inner)[256], uint8_t (&table)[256],
                     int* separatingLevel) {
    uint64_t outerCount = 0, innerCount = 0;
    for (int k = 0; k < 256; ++k) {
        if (k == kExcludedPixel) continue;
        outerCount += outer[k];
        innerCount += inner[k];
    }
    if (outerCount == 0 || innerCount == 0) return false;
    auto count = [](const uint32_t (&h)[256], int k) -> uint64_t { return k == kExcludedPixel ? 0 : h[k]; };
    int T = 255;
    uint64_t innerSum = 0, outerSum = 0;
    for (int k = 0; k < 256; ++k) {
        innerSum += count(inner, k);
        if (innerSum > outerCount - outerSum || outerSum >= outerCount) {
            T = k;
            break;
        }
        outerSum += count(outer, k);
    }
    auto median = [&](const uint32_t (&h)[256], uint64_t total) {
        uint64_t sum = 0;
        for (int k = 0; k < 256; ++k) {
            sum += count(h, k);
            if (2 * sum > total) return k;
        }
        return 255;
    };
    const int m1 = median(outer, outerCount), m2 = median(inner, innerCount);
    const int d1 = std::min({std::abs(m1 - T) / 2, T, 256 - T});
    const int d2 = std::min({std::abs(m2 - T) / 2, T, 256 - T});
    for (int v = 0; v < 256; ++v) {
        int out;
        if (v < T - d1) {
            out = 0;
        } else if (v <= T) {
            // With no spread below the level, the level itself is the step's upper half.
            out = d1 == 0 ? 128 : 127 * (v - (T - d1)) / d1;
        } else if (v <= T + d2 && d2 > 0) {
            out = 128 + 127 * (v - T) / d2;
        } else {
            out = 255;
        }
        table[v] = uint8_t(out);
    }
    table[kExcludedPixel] = 0;
    if (separatingLevel != nullptr) *separatingLevel = T;
    return true;
}

}  // namespace GrayLevels

void CGrayImageCalculator::CalculateRowShifts(const std::vector<int32_t>& shifts) {
    if (!m_shifts.empty()) MRW_INTERNAL_ERROR();
    m_shifts = shifts;
    for (int32_t& s : m_shifts) s -= m_rowOffset;
}

CGrayImage CGrayImageCalculator::GetGrayImage() {
    if (!m_result.computed && m_fragment != nullptr) m_result = Compute(false);
    return m_result.image;
}

CGrayImage CGrayImageCalculator::GetGrayImageForTeaching() {
    if (!m_teaching.computed && m_fragment != nullptr) m_teaching = Compute(true);
    return m_teaching.image;
}

Mrw::CRect CGrayImageCalculator::MapRectToGrayImage(const Mrw::CRect& rect) {
    if (!m_result.computed && m_fragment != nullptr) m_result = Compute(false);
    if (!m_result.image) MRW_INTERNAL_ERROR();
    // The exact ratios between the fragment's raster rectangle and its place in the result.
    const Mrw::CRect& from = m_result.fragmentRaster;
    const Mrw::CRect& to = m_result.resultRect;
    const Mrw::rational sx(to.Width(), from.Width()), sy(to.Height(), from.Height());
    auto mapX = [&](int x) {
        return to.left + int(FloorDiv(int64_t(x - from.left) * sx.numerator(), sx.denominator()));
    };
    auto mapY = [&](int y) {
        return to.top + int(FloorDiv(int64_t(y - from.top) * sy.numerator(), sy.denominator()));
    };
    return Mrw::CRect(mapX(rect.left), mapY(rect.top), mapX(rect.right), mapY(rect.bottom));
}

CGrayImageCalculator::SResult CGrayImageCalculator::Compute(bool teaching) const {
    SResult none;
    none.computed = true;
    const IGrayImageFragment& f = *m_fragment;
    const bool shifted = !teaching && f.WantsRowShifts();
    if (shifted && m_shifts.empty()) MRW_INTERNAL_ERROR();
    const CGrayImage page = m_hasPage ? m_page : f.PageGray();
    if (!page) return none;
    const Mrw::CRect fr = f.FragmentRect();
    if (fr.left < 0 || fr.top < 0) MRW_INTERNAL_ERROR();
    const int level = f.ScaleLevel() - (f.LowersLevel() ? 1 : 0);
    const SScale s = PageScale(level);
    const Mrw::CRect fp(ToPage(fr.left, s), ToPage(fr.top, s), ToPage(fr.right, s), ToPage(fr.bottom, s));
    if (fp.IsRectEmpty()) return none;

    const int m = std::min(fp.Width(), fp.Height()) / 20;
    const int near = shifted ? 0 : std::max(m, 0);
    const int far = shifted ? 0 : std::max(m + f.ExtraMargin(), 0);
    Mrw::CRect cut(fp.left - near, fp.top - near, fp.right + far, fp.bottom + far);
    if (!cut.IntersectRect(cut, Mrw::CRect(0, 0, page->width, page->height))) return none;

    // Back at the raster's scale, then the horizontal ratio, rounded.
    const int64_t num = teaching ? 1 : f.RatioNumerator(), den = teaching ? 1 : f.RatioDenominator();
    static_cast<void>(Mrw::rational(num, den));  // a zero or oversized ratio is the library's error
    const int64_t height = int64_t(cut.Height()) * s.den / s.num;
    const int64_t width = (int64_t(cut.Width()) * s.den / s.num * num + den / 2) / den;
    if (height <= 0 || width <= 0 || height > 32767 || width > 32767) return none;
    CGrayImage result = CGrayImage::CreateScaled(page, cut, int(width), int(height));
    const int rw = int(width), rh = int(height);

    // Raster column to result column: through the page scale and the cut's resampling.
    const Mrw::CRect raster = f.RasterRect();
    auto toResult = [&](int64_t rasterColumn) {
        const int64_t x = raster.left + rasterColumn;
        return FloorDiv((x * s.num - int64_t(cut.left) * s.den) * rw, s.den * cut.Width());
    };
    const CRLEBoundBody* left = Present(f.LeftFrontier());
    const CRLEBoundBody* right = Present(f.RightFrontier());
    if (left != nullptr && right != nullptr && left->LineCount() != right->LineCount()) MRW_INTERNAL_ERROR();
    if ((left != nullptr || right != nullptr) && raster.Height() > 0 && fp.Height() > 0) {
        const std::vector<const uint32_t*> leftStarts = left ? LineStarts(*left) : std::vector<const uint32_t*>();
        const std::vector<const uint32_t*> rightStarts = right ? LineStarts(*right) : std::vector<const uint32_t*>();
        CGrayImage::Detach(result);
        for (int y = 0; y < rh; ++y) {
            // The page row of result row y, relative to the fragment, at the raster's rows.
            int64_t r = (int64_t(cut.Height()) * y / rh + cut.top - fp.top) * raster.Height() / fp.Height();
            r = std::clamp<int64_t>(r, 0, raster.Height() - 1);
            int64_t shift = 0;
            if (shifted) {
                if (r >= int64_t(m_shifts.size())) MRW_INTERNAL_ERROR();
                shift = m_shifts[size_t(r)];
            }
            int64_t from = 0, to = rw;
            if (left != nullptr) {
                if (r >= left->LineCount()) MRW_INTERNAL_ERROR();
                const SBoundLine b = BoundLine(*left, leftStarts, int(r));
                int limit = b.position;
                if (limit == b.runStart) limit = ((b.first ? 0 : b.previousEnd) + b.runStart) / 2;
                from = std::clamp<int64_t>(toResult(limit + shift), 0, rw);
            }
            if (right != nullptr) {
                if (r >= right->LineCount()) MRW_INTERNAL_ERROR();
                const SBoundLine b = BoundLine(*right, rightStarts, int(r));
                int limit = b.position;
                if (limit == b.runStart) limit = (b.runStart - 1 + (b.first ? 32767 : b.previousEnd)) / 2;
                to = std::clamp<int64_t>(toResult(limit + shift), 0, rw);
                to = std::max(to, from);
            }
            uint8_t* row = result->Row(y);
            std::fill(row, row + from, kExcludedPixel);
            std::fill(row + to, row + rw, kExcludedPixel);
        }
    }

    // The fragment in result coordinates.
    auto rx = [&](int x) { return int(FloorDiv(int64_t(x - cut.left) * rw, cut.Width())); };
    auto ry = [&](int y) { return int(FloorDiv(int64_t(y - cut.top) * rh, cut.Height())); };
    const Mrw::CRect inside(rx(fp.left), ry(fp.top), rx(fp.right), ry(fp.bottom));
    uint32_t outer[256] = {}, inner[256] = {};
    for (int y = 0; y < rh; ++y) {
        const uint8_t* row = result->Row(y);
        const bool rowInside = y >= inside.top && y < inside.bottom;
        for (int x = 0; x < rw; ++x) {
            if (rowInside && x >= inside.left && x < inside.right) {
                ++inner[row[x]];
            } else {
                ++outer[row[x]];
            }
        }
    }
    uint8_t table[256];
    if (!GrayLevels::BuildLevelTable(outer, inner, table)) return none;
    CGrayImage::ApplyTable(result, table);
    SResult out;
    out.computed = true;
    out.image = result;
    out.resultRect = inside;
    out.cutRect = cut;
    out.fragmentRaster = fr;
    return out;
}
