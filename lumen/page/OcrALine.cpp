#include "lumen/page/OcrALine.h"

#include <algorithm>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Lumen/OcrALine";

}  // namespace

using Mrw::rational;

COcrALine::COcrALine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context,
                     SMonospacePageState* state)
    : CMonospaceLine(image, description, context, state) {
    if (!(GetTextType() & LT_OCR_A)) Mrw::GenerateInternalError(kSource, 32);
    const int height = m_image.GetHeight(), width = m_image.GetWidth();
    m_rows.assign(size_t(height), 0);
    const uint32_t* p = m_image.GetRunData();
    for (int y = 0; y < height; ++y) {
        int count = 0;
        for (; *p != RLE_LINE_END; ++p)
            if (RLEEnd(*p) > 0 && RLEStart(*p) < width) ++count;
        ++p;
        m_rows[size_t(y)] = count;
    }
    SmoothProfile(m_rows);
    m_bodyHeight = BodyHeight(m_rows);
    m_candidates.push_back(rational(m_bodyHeight) * rational(7, 6));
    m_candidates.push_back(rational(m_bodyHeight) * rational(29, 30));
}

void COcrALine::SmoothProfile(std::vector<int>& rows) {
    const size_t n = rows.size();
    if (n < 2) return;
    const int second = rows[1];
    rows[0] = std::min(rows[0], second);
    for (size_t i = 1; i + 1 < n; ++i) rows[i] = std::min(rows[i], std::max(rows[i - 1], rows[i + 1]));
    rows[n - 1] = std::min(rows[n - 1], rows[n - 2]);
}

int COcrALine::BodyHeight(const std::vector<int>& rows) {
    const int n = int(rows.size());
    if (n == 0) return 0;
    const auto top = std::max_element(rows.begin(), rows.end());
    const int M = *top, r = int(top - rows.begin());
    const int u = std::max(0, std::min(M * 40 / 100, (M - 3) / 2));
    int t = r;
    while (t > 0 && rows[size_t(t - 1)] > u) --t;
    const int l = std::max(1, std::min(M * 25 / 100, (M - 3) / 2));
    int b = r + 1;
    while (b < n && rows[size_t(b)] >= l) ++b;
    // back up over the thin rows at the foot
    while (b > 1 && rows[size_t(b - 1)] < M * 40 / 100) --b;
    return b - t;
}

int COcrALine::GetMaxPitch() const {
    if (m_candidates.empty()) Mrw::GenerateInternalError(kSource, 51);
    const rational best = *std::max_element(m_candidates.begin(), m_candidates.end());
    if (best <= rational(0)) Mrw::GenerateInternalError(kSource, 51);
    return std::max(1, best.round_half_away());
}

std::unique_ptr<CGapsPeriodFinder> COcrALine::FindPitchGrid(rational) {
    if (!IsPitchSearchAllowed()) return nullptr;
    std::unique_ptr<CGapsPeriodFinder> finder = MakeFinder(0);
    for (const rational& p : m_candidates) {
        finder->SetSearchRange(p * rational(93, 100), p * rational(107, 100));
        if (finder->Find(1)) return finder;
    }
    return nullptr;
}
