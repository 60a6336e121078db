#include "lumen/page/BoldEstimate.h"

#include <algorithm>

#include "lumen/page/Line.h"
#include "lumen/page/LineRuns.h"
#include "platform/Marrow/Exception.h"

namespace {

// a / b >= c / d for positive denominators, in 64 bits.
bool AtLeast(int64_t a, int64_t b, const Mrw::rational& r) {
    return a * r.denominator() >= int64_t(r.numerator()) * b;
}

}  // namespace

CBoldEstimate::CBoldEstimate(const CLine& line)
    : CBoldEstimate(line.GetRaster(), line.GetGaps(), line.GetLetterHeight(), line.GetBaseLineRow()) {}

CBoldEstimate::CBoldEstimate(const CRLEImage& image, const std::vector<CGap>& gaps, int letterHeight, int baseLine)
    : m_image(image), m_gaps(&gaps), m_h(letterHeight), m_base(baseLine) {
    int pieces = 0;
    m_extent = MeasureBlackExtent(0, m_image.GetWidth(), pieces);
}

int CBoldEstimate::MeasureBlackExtent(int x0, int x1, int& pieces) const {
    int white = 0;
    pieces = 0;
    const auto& gaps = *m_gaps;
    for (size_t i = 1; i + 1 < gaps.size(); ++i) {
        const int a = std::max(x0, int(gaps[i].left)), b = std::min(x1, int(gaps[i].right));
        if (b > a) white += b - a, ++pieces;
    }
    const int extent = x1 - x0 - white;
    if (extent < 0) MRW_INTERNAL_ERROR();
    return extent;
}

Mrw::rational CBoldEstimate::EstimateStrokeWidth() {
    const int M = std::max(1, (2 * m_h + 1) / 3);
    std::vector<int64_t> c(size_t(M), 0);
    int64_t runs = 0, total = 0;
    for (const auto& row : ReadRowRuns(m_image))
        for (const LineRun& r : row) {
            const int len = r.second - r.first;
            if (len < M) ++c[size_t(len)], ++runs, total += len;
        }
    m_strokeValid = runs >= m_h;
    if (runs == 0) return Mrw::rational(0, 1);
    const int m = int((2 * total + runs) / (2 * runs));
    auto at = [&](int i) { return i >= 0 && i < M ? c[size_t(i)] : 0; };
    auto smooth = [&](int i) { return at(i - 2) + 2 * at(i - 1) + 4 * at(i) + 2 * at(i + 1) + at(i + 2); };
    int peak = m / 2;
    for (int i = m / 2 + 1; i < std::min(3 * m / 2, M); ++i)
        if (smooth(i) > smooth(peak)) peak = i;
    peak = std::min(peak, 4 * M / 5);
    const int t = std::max(2, peak / 4);
    int64_t sum = 0, count = 0;
    for (int i = std::max(0, peak - t); i < std::min(M, peak + t); ++i) sum += int64_t(i) * c[size_t(i)], count += c[size_t(i)];
    return count == 0 ? Mrw::rational(0, 1) : Mrw::rational(sum, count);
}

void CBoldEstimate::Evaluate() {
    const int top = std::max(0, m_base - m_h / 2);
    const int n = std::max(0, std::min(m_h / 2, m_image.GetHeight() - top));
    if (n > 0) {
        const int black = m_image.CountBlackPixelsInRect(Mrw::CRect(0, top, m_image.GetWidth(), top + n));
        m_density = Mrw::rational(int64_t(black), int64_t(std::max(m_h / 2, m_extent)) * n);
    } else {
        m_density = Mrw::rational(0, 1);
    }
    m_stroke = EstimateStrokeWidth();
    const int64_t dn = m_density.numerator(), dd = m_density.denominator();
    m_bold = AtLeast(dn, dd, m_limit);
    if (!m_bold)
        m_bold = AtLeast(m_stroke.numerator(), m_stroke.denominator(), Mrw::rational(m_h / 4, 1)) &&
                 m_stroke != Mrw::rational(m_h / 4, 1) && AtLeast(dn, dd, Mrw::rational(9, 16)) &&
                 m_extent >= 4 * m_h;
}
