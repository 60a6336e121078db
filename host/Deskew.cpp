// Skew measured with Leptonica, pages rotated level, and coordinates mapped back.
#include "host/Deskew.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/HostError.h"

namespace {

constexpr double kRadians = std::numbers::pi / 180;

int Round(double v) { return int(std::lround(v)); }

// The cubic convolution kernel with a = -0.75, the value image libraries' bicubic scaling
// uses: it passes through the samples and keeps an edge's slope, where linear weights
// (Leptonica's area mapping) soften it.
double CubicWeight(double t) {
    t = std::abs(t);
    if (t < 1) return (1.25 * t - 2.25) * t * t + 1;
    if (t < 2) return ((-0.75 * t + 3.75) * t - 6) * t + 3;
    return 0;
}

// The kernel's four weights for a point kSteps-ths of a pixel past a sample, in fixed point
// (kOne is 1): a page's worth of points then costs a table look-up each, not eight kernels.
constexpr int kStepBits = 6, kSteps = 1 << kStepBits, kShift = 12, kOne = 1 << kShift;
struct SCubicTable {
    int w[kSteps + 1][4];
    SCubicTable() {
        for (int f = 0; f <= kSteps; ++f)
            for (int k = 0; k < 4; ++k) w[f][k] = int(std::lround(CubicWeight(double(f) / kSteps - (k - 1)) * kOne));
    }
};

// An 8-bit page rotated by radians (clockwise) about the pixel (width / 2, height / 2), as
// Leptonica turns it, the same size, white brought in; each pixel interpolated from the 4 x 4
// pixels around the point it comes from (placed to a 64th of a pixel).
Pix* RotateGrayCubic(Pix* src, double radians) {
    static const SCubicTable table;
    const int w = pixGetWidth(src), h = pixGetHeight(src);
    Pix* out = pixCreate(w, h, 8);
    if (!out) return nullptr;
    pixCopyResolution(out, src);
    const l_uint32* const from = pixGetData(src);
    const int fromWpl = pixGetWpl(src);
    l_uint32* const to = pixGetData(out);
    const int toWpl = pixGetWpl(out);
    const double cosa = std::cos(radians), sina = std::sin(radians);
    const double cx = w / 2, cy = h / 2;
    const auto value = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 255;
        return int(GET_DATA_BYTE(from + std::size_t(y) * fromWpl, x));
    };
    // Source points are kept positive by a whole number of pixels so that truncation rounds down.
    constexpr long kBias = long(1) << 24;
    for (int y = 0; y < h; ++y) {
        l_uint32* const line = to + std::size_t(y) * toWpl;
        const double dy = y - cy;
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx;
            // The source point in 64ths of a pixel.
            const long sx = long((cx + dx * cosa + dy * sina) * kSteps + 0.5 + kBias) - kBias;
            const long sy = long((cy - dx * sina + dy * cosa) * kSteps + 0.5 + kBias) - kBias;
            const int ix = int(sx >> kStepBits), iy = int(sy >> kStepBits);
            const int* const wx = table.w[sx & (kSteps - 1)];
            const int* const wy = table.w[sy & (kSteps - 1)];
            long v = 0;
            if (ix >= 1 && iy >= 1 && ix + 2 < w && iy + 2 < h) {
                for (int j = 0; j < 4; ++j) {
                    const l_uint32* const row = from + std::size_t(iy + j - 1) * fromWpl;
                    const long r = long(wx[0]) * GET_DATA_BYTE(row, ix - 1) + long(wx[1]) * GET_DATA_BYTE(row, ix) +
                                   long(wx[2]) * GET_DATA_BYTE(row, ix + 1) + long(wx[3]) * GET_DATA_BYTE(row, ix + 2);
                    v += wy[j] * r;
                }
            } else {
                for (int j = 0; j < 4; ++j) {
                    long r = 0;
                    for (int k = 0; k < 4; ++k) r += long(wx[k]) * value(ix + k - 1, iy + j - 1);
                    v += wy[j] * r;
                }
            }
            const int rounded = int((v + (1L << (2 * kShift - 1))) >> (2 * kShift));
            SET_DATA_BYTE(line, x, std::clamp(rounded, 0, 255));
        }
    }
    return out;
}

}  // namespace

SSkew MeasureSkew(Pix* bits) {
    SSkew skew;
    l_float32 angle = 0, confidence = 0;
    // The sweep at a quarter of the size finds the angle to a degree; the binary search at
    // full size then takes it to 1/64 degree, so that the ends of a long line land within a
    // pixel of where they were drawn (about 17 ms on a 300 dpi letter page, half the time of a
    // sweep at half size, with the same angles). The sweep spans 15 degrees either way: a page
    // laid crookedly on a scanner lies 5 to 10 degrees off, and a best angle at the sweep's
    // edge has no confidence, so such a page would stay crooked and its lines unread.
    if (pixFindSkewSweepAndSearch(bits, &angle, &confidence, 4, 1, 15.0f, 1.0f, 0.01f) != 0) return skew;
    skew.degrees = angle;
    skew.confidence = confidence;
    return skew;
}

bool NeedsDeskew(const SSkew& skew, const SPageLayout& layout) {
    if (skew.confidence < kMinConfidence || skew.degrees == 0 || layout.letter <= 0) return false;
    int widest = 0;
    for (const SLayoutBlock& block : layout.blocks) widest = std::max(widest, block.box.Width());
    return widest * std::tan(std::abs(skew.degrees) * kRadians) > kMaxDrift * layout.letter;
}

CPageRotation::CPageRotation(double degrees, int width, int height)
    : m_degrees(degrees), m_cos(std::cos(degrees * kRadians)), m_sin(std::sin(degrees * kRadians)),
      m_width(width), m_height(height) {}

void CPageRotation::Map(double x, double y, double& mx, double& my) const noexcept {
    // Leptonica turns about the pixel (width / 2, height / 2), in whole pixels.
    const double cx = m_width / 2, cy = m_height / 2;
    const double dx = x - cx, dy = y - cy;
    mx = cx + dx * m_cos - dy * m_sin;
    my = cy + dx * m_sin + dy * m_cos;
}

Mrw::CRect CPageRotation::MapBox(const Mrw::CRect& box) const {
    if (box.IsRectEmpty() || IsNone()) return box;
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const int x : {box.left, box.right - 1})
        for (const int y : {box.top, box.bottom - 1}) {
            double mx, my;
            Map(x, y, mx, my);
            left = std::min(left, mx), right = std::max(right, mx);
            top = std::min(top, my), bottom = std::max(bottom, my);
        }
    const Mrw::CRect mapped(std::clamp(Round(left), 0, m_width), std::clamp(Round(top), 0, m_height),
                            std::clamp(Round(right) + 1, 0, m_width), std::clamp(Round(bottom) + 1, 0, m_height));
    return mapped.IsRectEmpty() ? Mrw::CRect() : mapped;
}

void CPageRotation::MapText(SPageText& text) const {
    if (IsNone()) return;
    const auto row = [&](double x, int y) {
        double mx, my;
        Map(x, y, mx, my);
        return std::clamp(Round(my), 0, m_height);
    };
    const auto column = [&](int x, int y) {
        double mx, my;
        Map(x, y, mx, my);
        return std::clamp(Round(mx), 0, m_width);
    };
    for (STextBlock& block : text.blocks) {
        block.box = MapBox(block.box);
        for (STextLine& line : block.lines) {
            if (!line.box.IsRectEmpty()) {
                // The base line through its mapped ends, given at the mapped box's left edge.
                double x0, y0, x1, y1;
                Map(line.box.left, line.base, x0, y0);
                Map(line.box.right - 1, line.base, x1, y1);
                line.box = MapBox(line.box);
                line.baseSlope = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0;
                line.base = Round(y0 + line.baseSlope * (line.box.left - x0));
            }
            for (STextWord& word : line.words) {
                word.box = MapBox(word.box);
                for (STextWordVariant& variant : word.variants) {
                    variant.box = MapBox(variant.box);
                    for (STextCharacter& c : variant.characters) c.box = MapBox(c.box);
                }
                if (const auto m = ParseLineMeasures(word.text)) {
                    const double middle = (m->left + m->right) / 2.0;
                    SLineMeasures mapped = *m;
                    mapped.top = row(middle, m->top);
                    mapped.base = row(middle, m->base);
                    mapped.height = mapped.base - mapped.top;
                    mapped.bandTop = row(middle, m->bandTop);
                    mapped.bandBottom = row(middle, m->bandBottom);
                    mapped.left = column(m->left, m->base);
                    mapped.right = column(m->right, m->base);
                    word.text = FormatLineMeasures(mapped);
                }
            }
        }
    }
}

CPageImage RotatePage(const CPageImage& page, double degrees) {
    // Width and height 0: the same size, not embedded in a larger image.
    const float radians = float(degrees * kRadians);
    const auto fail = [] { throw CHostError("the page cannot be rotated level (out of memory)"); };
    if (page.IsGray()) {
        // Turning a gray page interpolates it a second time (the scan or the photo did it
        // first): linear weights soften every edge again, and the levelled page's threshold
        // then moves the edges of thin strokes (bowls close, stems part from their arches).
        // Cubic weights keep thin strokes' contrast: on three old pages and a rendered one,
        // tilted 0.1 to 3 degrees, they read 0.4 points nearer the level page than area
        // mapping on average, up to 1.6 on the poorest page.
        CPixPtr gray(RotateGrayCubic(page.Gray(), radians));
        if (!gray) fail();
        CPixPtr bits = BinarizeGray(gray.get());
        if (!bits) fail();
        return CPageImage::FromPix(std::move(bits), std::move(gray), page.Resolution());
    }
    // A bilevel page has no gray left to interpolate: averaging its pixels by area and cutting
    // at the middle again splits every stroke of one or two pixels that lands half a pixel
    // off the grid into two half-inked pixels, and the cut keeps both or neither (hairlines and
    // serifs vanish, thin bowls break, and a page levelled by a tenth of a degree read 2.5
    // points worse). Sampling moves whole pixels: each stroke keeps its width, and a letter
    // gets at most a step of one pixel where the sampling grid slips.
    CPixPtr bits(pixRotate(page.Bits(), radians, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0));
    if (!bits) fail();
    return CPageImage::FromPix(std::move(bits), nullptr, page.Resolution());
}

SLevelPage LevelPage(CPageImage page) {
    SLevelPage out;
    out.skew = MeasureSkew(page.Bits());
    out.layout = FindLayout(page.Bits(), page.Resolution());
    if (!NeedsDeskew(out.skew, out.layout)) {
        out.page = std::move(page);
        return out;
    }
    out.page = RotatePage(page, out.skew.degrees);
    out.layout = FindLayout(out.page.Bits(), out.page.Resolution());
    out.toOriginal = CPageRotation(-out.skew.degrees, page.Width(), page.Height());
    return out;
}
