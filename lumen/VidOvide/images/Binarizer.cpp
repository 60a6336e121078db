// The page binarizer: a gray band to normal, light and dark threshold arrays, one byte a column.
#include "lumen/VidOvide/images/Binarizer.h"

#include <algorithm>
#include <cstring>

#include "lumen/VidOvide/images/BinarizeRow.h"
#include "lumen/VidOvide/images/BinarizerRow.h"
#include "lumen/VidOvide/images/GrayStatistics.h"
#include "lumen/VidOvide/images/GrayTexture.h"
#include "lumen/VidOvide/images/StripLevels.h"
#include "platform/Marrow/Rational.h"

using Mrw::operator""_us;

int CBinarizer::StripWidth(int resolution) {
    if (resolution < 1) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"resolution below 1"_us);
    return (Mrw::rational(1, 4) * Mrw::rational(resolution) / Mrw::rational(8)).ceil() * 8;
}

CBinarizer::CBinarizer(bool independentStrips, CGrayImage& image, const CBinarizationParams& params)
    : m_image(image), m_params(params), m_independentStrips(independentStrips) {
    const int width = m_image->width;
    if (width < 1) MRW_INTERNAL_ERROR();
    if (m_image->height < 1) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"image height below 1"_us);
    if (m_image->resolution < 1) Mrw::GenerateCheck(ERR_LU_BAD_GRAY_IMAGE, u"resolution below 1"_us);
    m_light = CThresholds::Create(uint32_t(width));
    m_dark = CThresholds::Create(uint32_t(width));
    m_normal = CThresholds::Create(uint32_t(width));
    CGrayImage::ExcludeColumns(m_image, 0, params[11]);
    CGrayImage::ExcludeColumns(m_image, params[12], 2147483647);
}

CBinarizer::~CBinarizer() = default;

int CBinarizer::GetBackgroundBound(const CThresholdsBody& Q, int width) {
    int m = 255;
    for (int x = 0; x < width; x += 5) m = std::min<int>(m, Q[size_t(x)]);
    return ((256 - m) * 30) / 256;
}

int CBinarizer::GetProfileThreshold() {
    CThresholds::Detach(m_light);
    CThresholds::Detach(m_normal);
    const int r = CalculateColumnStatistics(m_image, m_params, *m_normal, *m_light);
    if (r >= 140) return 140;
    if (r >= 30) return r;
    return std::max(r, GetBackgroundBound(*m_light, m_image->width));
}

int CBinarizer::FindContentStart() const {
    const CGrayImageBody& img = *m_image;
    for (int x = 0; x < img.width; ++x)
        for (int y = 0; y < img.height; ++y)
            if (img.Row(y)[x] > 1) return x + 1;
    return img.width + 1;
}

int CBinarizer::FindContentEnd() const {
    const CGrayImageBody& img = *m_image;
    for (int x = img.width - 1; x >= 1; --x)
        for (int y = 0; y < img.height; ++y)
            if (img.Row(y)[x] > 1) return x;
    return 0;
}

int CBinarizer::FindSegments() {
    const int T = GetProfileThreshold();
    if (T == 0) return 0;
    const int L = FindContentStart(), R = FindContentEnd();
    const int G = StripWidth(m_image->resolution);
    m_starts.clear();
    m_ends.clear();
    const uint8_t* P = m_normal->Data();
    if (8 * int64_t(m_image->height) >= 3 * int64_t(m_image->resolution)) {
        if (L < R) {
            m_starts.push_back(L);
            m_ends.push_back(R);
        }
    } else {
        const int half = G / 2;
        int last = -1;
        int x = L;
        while (x < R && !(3 * P[x] > T)) ++x;
        while (x < R) {
            const int start = std::max(x - half, L);
            while (x < R && 3 * P[x] >= T) ++x;
            if (start > last) {
                m_starts.push_back(start);
                m_ends.push_back(x + half);
            } else {
                m_ends.back() = x + half;
            }
            last = x + half;
            while (x < R && 3 * P[x] <= T) ++x;
        }
        if (last >= R) m_ends.back() = R;
    }
    DropWeakSegments(T);
    return T;
}

void CBinarizer::DropWeakSegments(int T) {
    const uint8_t* P = m_normal->Data();
    for (size_t i = m_starts.size(); i-- > 0;) {
        bool strong = false;
        for (int x = m_starts[i]; x < m_ends[i] && !strong; ++x) strong = 2 * P[x] > T;
        if (!strong) {
            m_starts.erase(m_starts.begin() + ptrdiff_t(i));
            m_ends.erase(m_ends.begin() + ptrdiff_t(i));
        }
    }
}

std::vector<int> CBinarizer::StripWidths(int start, int end, int W) {
    const int span = end - start;
    const int n = span / W;
    std::vector<int> widths(size_t(std::max(n, 0)), W);
    if (widths.size() == 1) {
        widths[0] = span;
    } else if (widths.empty()) {
        widths.push_back(span);
    } else {
        widths.front() += (span % W) / 2;
        widths.back() += (span % W) / 2;
    }
    return widths;
}

void CBinarizer::MergeColumn(uint8_t& light, uint8_t& dark, uint8_t& normal, bool shift) {
    light = std::max<uint8_t>(light, 8);
    light = std::max<uint8_t>(uint8_t(light - 8), normal);
    dark = std::min<uint8_t>(dark, 245);
    dark = std::min<uint8_t>(uint8_t(dark + 10), normal);
    if (shift) {
        dark = normal;
        normal = light;
    }
}

void CBinarizer::MergeRowThresholds(const std::vector<std::unique_ptr<CBinarizerRow>>& rows, bool shift) {
    CThresholds::Detach(m_light);
    CThresholds::Detach(m_dark);
    CThresholds::Detach(m_normal);
    const int width = m_image->width;
    uint8_t* L = m_light->Data();
    uint8_t* D = m_dark->Data();
    uint8_t* N = m_normal->Data();
    int x = 0;
    for (const auto& row : rows) {
        for (; x < row->start; ++x) L[x] = D[x] = N[x] = 255;
        for (; x < row->end && x < width; ++x) {
            const size_t i = size_t(x - row->start);
            L[x] = row->light->Data()[i];
            D[x] = row->dark->Data()[i];
            N[x] = row->normal->Data()[i];
            if (!m_independentStrips) MergeColumn(L[x], D[x], N[x], shift);
        }
    }
    for (; x < width; ++x) L[x] = D[x] = N[x] = 255;
}

void CBinarizer::Pass(bool secondPass, int& totalWidth, int& strong, int& weak) {
    const int W = StripWidth(m_image->resolution);
    std::vector<std::unique_ptr<CBinarizerRow>> rows;
    rows.reserve(m_starts.size());
    for (size_t i = 0; i < m_starts.size(); ++i) {
        const int start = m_starts[i], end = std::min(m_ends[i], m_image->width);
        if (end <= start) continue;
        auto row = std::make_unique<CBinarizerRow>(m_image, start, end);
        const uint32_t len = uint32_t(end - start);
        row->light = CThresholds::Create(len);
        row->dark = CThresholds::Create(len);
        row->normal = CThresholds::Create(len);
        for (int w : StripWidths(start, end, W)) {
            CStripDesc strip;
            strip.width = w;
            strip.height = m_image->height;
            strip.resolution = m_image->resolution;
            row->strips.push_back(std::move(strip));
        }
        CBinarizerRow& r = *row;
        rows.push_back(std::move(row));
        CRowThresholdCalculator calculator(m_image, m_independentStrips, r);
        calculator.Prepare();
        if (m_independentStrips)
            calculator.RunIndependent();
        else
            calculator.RunLinked();
    }
    MergeRowThresholds(rows, secondPass);
    totalWidth = strong = weak = 0;
    for (const auto& row : rows) {
        totalWidth += row->end - row->start;
        strong += row->strong;
        weak += row->weak;
    }
}

namespace {

int64_t Sum(const CThresholdsBody& P, int width) {
    int64_t s = 0;
    for (int x = 0; x < width; ++x) s += P[size_t(x)];
    return s;
}

// Sixteen pixels in one vector; the same code serves single pixels (T = uint8_t).
typedef uint8_t Pixels16 __attribute__((vector_size(16)));

template <class T>
inline T Min(T a, T b) {
    return a < b ? a : b;
}
template <class T>
inline T Max(T a, T b) {
    return a < b ? b : a;
}
template <class T>
inline T Median3(T a, T b, T c) {
    return Max(Min(a, b), Min(Max(a, b), c));
}

// The median of the nine pixels around x, x + 1 ... (one or sixteen of them), from the rows
// above (a), at (b) and below (c): each column's sorted triple, then the median of the largest
// low, the middle middle and the smallest high.
template <class T>
inline T MedianOfNine(const uint8_t* a, const uint8_t* b, const uint8_t* c, int x) {
    auto load = [](const uint8_t* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    T lo[3], mid[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const T u = load(a + x - 1 + k), v = load(b + x - 1 + k), w = load(c + x - 1 + k);
        const T l = Min(u, v), h = Max(u, v);
        lo[k] = Min(l, w);
        hi[k] = Max(h, w);
        mid[k] = Max(l, Min(h, w));
    }
    const T maxLo = Max(Max(lo[0], lo[1]), lo[2]);
    const T minHi = Min(Min(hi[0], hi[1]), hi[2]);
    return Median3(maxLo, Median3(mid[0], mid[1], mid[2]), minHi);
}

// Replaces every interior pixel by the median of its 3 x 3 neighbourhood in the image as it
// was before (a column filter that reads the previous column from a saved copy sees the same
// values); the border columns and rows stay. Sixteen pixels a step, the rest one by one.
void MedianFilter(CGrayImageBody& img) {
    const int W = img.width, H = img.height;
    if (W < 3 || H < 3) return;
    const std::vector<uint8_t> src(img.Data(), img.Data() + img.DataSize());
    for (int y = 1; y <= H - 2; ++y) {
        const uint8_t* a = src.data() + size_t(y - 1) * W;
        const uint8_t* b = a + W;
        const uint8_t* c = b + W;
        uint8_t* out = img.Row(y);
        int x = 1;
        for (; x + 16 <= W - 1; x += 16) {
            const Pixels16 m = MedianOfNine<Pixels16>(a, b, c, x);
            std::memcpy(out + x, &m, sizeof m);
        }
        for (; x <= W - 2; ++x) out[x] = MedianOfNine<uint8_t>(a, b, c, x);
    }
}

}  // namespace

void FirstNeighbourhoodFilter(CGrayImageBody& image) { MedianFilter(image); }
void SecondNeighbourhoodFilter(CGrayImageBody& image) { MedianFilter(image); }

void CBinarizer::Run(bool secondPass) {
    const int W = StripWidth(m_image->resolution);
    const int width = m_image->width;
    const int T0 = FindSegments();
    if (T0 == 0) {
        m_starts.clear();
        m_ends.clear();
    }
    const int64_t S0 = Sum(*m_normal, width);
    // The profile and segments of the unfiltered body, kept (the merge writes into copies)
    // in case the second-pass decision goes back to that body: finding them again would give
    // the same values.
    const CThresholds P0 = m_normal, Q0 = m_light;
    const std::vector<int> starts0 = m_starts, ends0 = m_ends;
    int Wt = 0, A = 0, B = 0;
    Pass(secondPass, Wt, A, B);
    if (!secondPass && Wt > 0 && (3 * int64_t(A + B) >= Wt || A >= W)) {
        CGrayImage unfiltered = m_image;
        CGrayImage::Detach(m_image);
        FirstNeighbourhoodFilter(*m_image);
        CGrayImage::Detach(m_image);
        SecondNeighbourhoodFilter(*m_image);
        secondPass = true;
        m_ranSecondPass = true;
        const int T1 = FindSegments();
        if (T1 == 0) {
            m_starts.clear();
            m_ends.clear();
        }
        const int64_t Tm = GetBackgroundBound(*m_light, width);
        const int64_t S1 = Sum(*m_normal, width);
        bool backToUnfiltered = false;
        if (((22 * int64_t(T0) > 20 * int64_t(T1) || 3 * int64_t(T1) <= 4 * Tm) &&
             S1 * T0 + S0 * T1 >= 2 * S1 * T1) ||
            (T1 > 110 && S1 * T0 + S0 * T1 >= 5 * S1 * T1)) {
            backToUnfiltered = true;
            m_image = unfiltered;
            m_normal = P0;
            m_light = Q0;
            m_starts = starts0;
            m_ends = ends0;
        }
        unfiltered = nullptr;
        // The shift to the light side belongs to the filtered image. Back on the unfiltered body
        // the pass would otherwise give the first pass's levels moved onto the lower edge of
        // the ink, which on an ordinary clean gray band (where every column counts as weak, so
        // the decision is always taken) thins every stroke to its darkest core.
        Pass(!backToUnfiltered, Wt, A, B);
    }
    CleanSpots();
}

void CBinarizer::CleanSpots() {
    const CRLEImage bilevel = BinarizeGrayImage(m_image, m_normal, 0);
    const int size = FindDominantAreaSize(bilevel, m_params, m_image->resolution);
    if (size <= 0) return;
    CGrayTextureExtractor extractor(m_image, m_params, m_normal, size);
    extractor.ClearSpots();
    extractor.MarkSpots(0, 0);
    const int h = extractor.HalfCell();
    if (h > 0 && h != size) {
        extractor.MarkSpots(h, 0);
        extractor.MarkSpots(0, h);
        extractor.MarkSpots(h, h);
    }
    m_image = extractor.GetCleanedImage();
}

CBandImages BinarizeBand(bool independentStrips, CGrayImage& image, const CBinarizationParams& params) {
    CBinarizer binarizer(independentStrips, image, params);
    binarizer.Run(false);
    const int side = independentStrips ? 0 : 10;
    CBandImages out;
    out.normal = BinarizeGrayImage(image, binarizer.GetNormalThresholds(), 0);
    out.light = BinarizeGrayImage(image, binarizer.GetLightThresholds(), side);
    out.dark = BinarizeGrayImage(image, binarizer.GetDarkThresholds(), -side);
    return out;
}
