#include "lumen/page/GraphBound.h"

#include <algorithm>
#include <vector>

#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

CGraphBound::CGraphBound(const CLine& line)
    : m_bound(CRLEBound::CreateAtLeft(line.GetRaster())), m_line(&line) {}

void CGraphBound::Advance() {
    // The gap index follows the cut's leftmost row position.
    int x = m_bound->Width();
    for (int r = 0; r < m_bound->LineCount(); ++r) x = std::min(x, RowX(r));
    const auto& gaps = m_line->GetGaps();
    while (m_gapIndex + 1 < int(gaps.size()) && gaps[size_t(m_gapIndex + 1)].left <= x) ++m_gapIndex;
}

void CGraphBound::MoveToGap(int index) {
    const auto& gaps = m_line->GetGaps();
    if (index < m_gapIndex || index >= int(gaps.size())) MRW_INTERNAL_ERROR();
    if (index == m_gapIndex) return;
    const CGap& g = gaps[size_t(index)];
    const int mid = (g.left + g.right) / 2;
    std::vector<int> xs(size_t(m_bound->LineCount()), mid);
    // A crooked gap is a white passage that bends round an overhang (the bar of a T over the
    // next letter, kerned letters): in a row where the middle column is ink, the cut steps to
    // the side of that run which stays inside the passage, so that it parts the two letters
    // instead of crossing one of them.
    if (!g.IsStraight()) {
        const CRLEImage& raster = m_line->GetRaster();
        const uint32_t* p = raster.GetRunData();
        for (int r = 0; r < raster.GetHeight() && r < int(xs.size()); ++r, ++p) {
            for (; *p != RLE_LINE_END; ++p) {
                const int s = RLEStart(*p), e = RLEEnd(*p);
                if (e <= mid || s > mid) continue;
                if (e <= g.left) xs[size_t(r)] = e;
                else if (s >= g.right) xs[size_t(r)] = s;
            }
        }
    }
    for (int r = 0; r < int(xs.size()); ++r) xs[size_t(r)] = std::max(xs[size_t(r)], RowX(r));
    m_bound.MoveToPath(xs.data(), int(xs.size()));
    m_gapIndex = index;
}

void CGraphBound::SetVertical(int x) {
    std::vector<int> xs(size_t(m_bound->LineCount()), std::clamp(x, 0, m_bound->Width()));
    m_bound.MoveToPath(xs.data(), int(xs.size()));
    const auto& gaps = m_line->GetGaps();
    while (m_gapIndex + 1 < int(gaps.size()) && gaps[size_t(m_gapIndex + 1)].left <= x) ++m_gapIndex;
}

void CGraphBound::SetTo(const CGraphBound& other, bool makePrivate) {
    const int c = m_bound->Compare(*other.m_bound);
    if (c == 0) return;
    if (c != -1 || other.m_line != m_line) MRW_INTERNAL_ERROR();
    m_bound = makePrivate ? other.m_bound.Duplicate() : other.m_bound;
    m_gapIndex = std::max(m_gapIndex, other.m_gapIndex);
    Advance();
}

void CGraphBound::SetFromProfile(const int* profile, int count, int firstRow, const int* offsets) {
    if (count < 1 || profile == nullptr) MRW_INTERNAL_ERROR();
    const int rows = m_bound->LineCount(), width = m_bound->Width();
    std::vector<int> xs(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        int x = profile[std::clamp(r - firstRow, 0, count - 1)];
        if (offsets != nullptr) x -= offsets[r];
        xs[size_t(r)] = std::clamp(x, RowX(r), width);
    }
    m_bound.MoveToPath(xs.data(), rows);
    Advance();
}

void CGraphBound::Combine(const CGraphBound& other) {
    if (other.m_line != m_line) MRW_INTERNAL_ERROR();
    m_bound.TakeRightmost(other.m_bound);
    m_gapIndex = std::max(m_gapIndex, other.m_gapIndex);
    Advance();
}

int CGraphBound::RowX(int row) const {
    if (row < 0 || row >= m_bound->LineCount()) MRW_INTERNAL_ERROR();
    return std::min(m_bound->Position(row), m_bound->Width());
}

SExtractedPiece CGraphBound::ExtractImage(const CGraphBound& left, const CGraphBound& right, bool allowEmpty) {
    SExtractedPiece piece;
    CRLEImage ink = CRLEBoundBody::ExtractBetween(*left.m_bound, *right.m_bound, false);
    Mrw::CRect box = ink.IsEmpty() ? Mrw::CRect(0, 0, 0, 0) : ink.GetBlackBox();
    if (box.IsRectEmpty()) {
        if (!allowEmpty) {
            const uint32_t end = RLE_LINE_END;
            piece.image = CRLEImage::FromRunWords(1, 1, &end, 1);
            piece.rect = Mrw::CRect(0, 0, 1, 1);
            piece.placeholder = true;
        }
        return piece;
    }
    const int h = left.m_line->GetLetterHeight();
    const int bw = box.Width(), bh = box.Height();
    const bool fleck = 10 * bh <= h && 10 * bw <= h;
    const bool rule = 10 * bh <= h && 4 * bw >= 7 * h;
    // Noise is dropped only where the caller takes an empty answer: one that needs an image
    // (the known character of an underscore leader, the join of two arcs) gets the ink.
    if ((fleck || rule) && allowEmpty) return piece;
    piece.image = ink.CropToRect(box);
    const int dx = left.m_bound->RightStart();
    piece.rect = Mrw::CRect(box.left + dx, box.top, box.right + dx, box.bottom);
    return piece;
}
