// Underline search and removal.

#include "lumen/page/UnderlineFinder.h"

#include <algorithm>
#include <optional>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/ConnArea.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Underlin";

using CRuns = std::vector<uint32_t>;

CRLEImage ImageOf(int width, int height, const CRuns& words) {
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

// Appends run [s, e) to a line being built, joining it to the previous run when they touch.
void PushRun(CRuns& out, size_t lineStart, int s, int e) {
    if (e <= s) return;
    if (out.size() > lineStart && RLEEnd(out.back()) >= s) {
        out.back() = MakeRLERun(RLEStart(out.back()), std::max(e, RLEEnd(out.back())));
        return;
    }
    out.push_back(MakeRLERun(s, e));
}

// The white gaps of at most maxGap pixels closed in the lines [first, last) of image.
CRLEImage CloseGapsInRows(const CRLEImage& image, int first, int last, int maxGap) {
    CRuns out;
    const uint32_t* p = image.GetRunData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        const size_t start = out.size();
        const bool close = y >= first && y < last;
        for (; *p != RLE_LINE_END; ++p) {
            const int s = RLEStart(*p), e = RLEEnd(*p);
            if (close && out.size() > start && s - RLEEnd(out.back()) <= maxGap)
                out.back() = MakeRLERun(RLEStart(out.back()), e);
            else
                out.push_back(*p);
        }
        ++p;
        out.push_back(RLE_LINE_END);
    }
    return ImageOf(image.GetWidth(), image.GetHeight(), out);
}

int RoundedHalfAway(int64_t value, int64_t divisor) {
    if (divisor < 0) value = -value, divisor = -divisor;
    return int(value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor));
}

// A quarter of c rounded half away from zero.
int Quarter(int c) { return RoundedHalfAway(c, 4); }

class CPieceCollector : public CConnectedObjectsDestructor {
public:
    explicit CPieceCollector(std::vector<CUnderlinePiece>& pieces) : m_pieces(pieces) {}
    void ProcessObjects(CConnAreaList& objects) override {
        for (const CSimpleConnArea* a : objects) {
            CUnderlinePiece p;
            p.left = a->left;
            p.top = a->top;
            p.right = a->right;
            p.bottom = a->bottom;
            p.pixels = a->pixels;
            m_pieces.push_back(p);
        }
        CConnectedObjectsDestructor::ProcessObjects(objects);
    }

private:
    std::vector<CUnderlinePiece>& m_pieces;
};

bool Intersects(const CUnderlinePiece& p, int left, int top, int right, int bottom) {
    return std::max(p.left, left) < std::min(p.right, right) && std::max(p.top, top) < std::min(p.bottom, bottom);
}

void SortByLeft(std::vector<CUnderlinePiece>& pieces) {
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
}

}  // namespace

CUnderlineFinder::CUnderlineFinder(const CRLEImage& image, int letterHeight, int baseLine, int word11, int word12,
                                   bool keepMarks)
    : m_image(image),
      m_h(letterHeight),
      m_base(baseLine),
      m_word11(word11),
      m_word12(word12),
      m_minStroke(std::max(1, int32_t(int64_t(letterHeight) * 7 / 100))),
      m_largestGap(keepMarks ? std::max(1, int32_t(int64_t(letterHeight) * 5 / 100))
                             : std::max(2, int32_t(int64_t(letterHeight) * 20 / 100))),
      m_keepMarks(keepMarks) {}

bool CUnderlineFinder::FindUnderlines() {
    if (m_image.IsEmpty() || m_h <= 0) return false;
    m_zones.push_back(CUnderlineZone{Mrw::CRect(0, 0, m_image.GetWidth(), m_image.GetHeight()), {}});
    return SearchZones();
}

bool CUnderlineFinder::ClearNarrow(const std::vector<Mrw::CRect>& rectangles, bool& anyWide) {
    bool cleared = false;
    anyWide = false;
    for (const Mrw::CRect& r : rectangles) {
        if (int64_t(r.Width()) < int64_t(m_h) * 400 / 100)
            cleared |= ClearNarrowZone(r);
        else
            anyWide = true;
    }
    if (cleared) {
        TakeWorkingCopy();
        m_working = CRLEImage();
    }
    return cleared;
}

bool CUnderlineFinder::FindUnderlinesInZones(const std::vector<Mrw::CRect>& rectangles) {
    m_filterMode = true;
    if (rectangles.empty() || m_image.IsEmpty() || m_image.GetWidth() <= 0 || m_image.GetHeight() <= 0 || m_h <= 0)
        return false;
    bool anyWide = false;
    const bool cleared = ClearNarrow(rectangles, anyWide);
    for (const Mrw::CRect& r : rectangles)
        if (int64_t(r.Width()) >= int64_t(m_h) * 400 / 100) m_zones.push_back(CUnderlineZone{r, {}});
    const bool found = SearchZones();
    return cleared || found;
}

bool CUnderlineFinder::ClearNarrowZones(const std::vector<Mrw::CRect>& rectangles) {
    m_filterMode = true;
    if (rectangles.empty() || m_image.IsEmpty() || m_h <= 0) return false;
    bool anyWide = false;
    return ClearNarrow(rectangles, anyWide);
}

void CUnderlineFinder::MakeWorkingCopy() {
    if (!m_working.IsEmpty()) return;
    m_working = m_image.Transpose();
    if (m_working.IsEmpty()) Mrw::GenerateInternalError(kSource, 805);
}

void CUnderlineFinder::TakeWorkingCopy() {
    m_image = m_working.Transpose();
    m_rowCounts.clear();
}

void CUnderlineFinder::MakeRowCounts() {
    if (!m_rowCounts.empty() || m_image.GetHeight() == 0) return;
    m_rowCounts.assign(size_t(m_image.GetHeight()), 0);
    const uint32_t* p = m_image.GetRunData();
    for (int y = 0; y < m_image.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p) m_rowCounts[size_t(y)] += RLEEnd(*p) - RLEStart(*p);
}

bool CUnderlineFinder::SearchZones() {
    bool found = false;
    if (!m_zones.empty()) {
        PreparePieces();
        for (size_t i = 0; i < m_zones.size(); ++i) {
            m_currentZone = int32_t(i);
            std::vector<CUnderlinePiece>& pieces = m_zones[i].pieces;
            SortByLeft(pieces);
            JoinPieces(pieces);
            if (!m_filterMode) DropNonLinePieces(pieces);
            RecoverSidePieces(pieces);
            if (m_filterMode) CoverZone(m_zones[i]);
            found |= RemoveZoneLines(m_zones[i]);
        }
    }
    if (found) {
        TakeWorkingCopy();
        if (m_keepMarks) HealBands(2);
        return true;
    }
    if (!m_keepMarks || int64_t(m_image.GetWidth()) <= int64_t(m_h) * 3) return false;
    if (!RemoveFullWidthLine()) return false;
    TakeWorkingCopy();
    return true;
}

void CUnderlineFinder::PreparePieces() {
    const int width = m_image.GetWidth(), height = m_image.GetHeight();
    CRLEImage prepared = m_image;
    if (m_h > 20) prepared = CloseGapsInRows(prepared, std::clamp(m_base + 1, 0, height), height, std::max(1, m_h / 20));
    // Only runs longer than 2h stay, cut into strips of 8h columns whose last column is cleared.
    const int64_t minRun = int64_t(m_h) * 200 / 100;
    const int64_t strip = int64_t(m_h) * 800 / 100;
    CRuns out;
    const uint32_t* p = prepared.GetRunData();
    for (int y = 0; y < height; ++y, ++p) {
        for (; *p != RLE_LINE_END; ++p) {
            const int s = RLEStart(*p), e = RLEEnd(*p);
            if (e - s <= minRun) continue;
            for (int64_t i = s / strip; i * strip < e; ++i) {
                const int a = int(std::max<int64_t>(s, i * strip)), b = int(std::min<int64_t>(e, i * strip + strip - 1));
                if (a < b) out.push_back(MakeRLERun(a, b));
            }
        }
        out.push_back(RLE_LINE_END);
    }
    prepared = ImageOf(width, height, out);
    std::vector<CUnderlinePiece> areas;
    {
        std::optional<CConnAreaPoolScope> pool;
        if (!CConnAreaPoolScope::IsInstalled()) pool.emplace();
        CPieceCollector collector(areas);
        FindConnectedObjects8(32, prepared, Mrw::CRect(0, 0, width, height), collector);
    }
    for (CUnderlinePiece& a : areas) {
        a.left = std::max(a.left - 1, 0);
        a.right = std::min(a.right + 1, width);
        AssignToZones(a);
    }
}

void CUnderlineFinder::AssignToZones(const CUnderlinePiece& area) {
    bool first = true;
    for (CUnderlineZone& zone : m_zones) {
        const Mrw::CRect& z = zone.rect;
        if (!Intersects(area, z.left, z.top, z.right, z.bottom)) continue;
        CUnderlinePiece piece = area;
        piece.left = std::max(area.left, z.left);
        piece.top = std::max(area.top, z.top);
        piece.right = std::min(area.right, z.right);
        piece.bottom = std::min(area.bottom, z.bottom);
        if (!first) piece.pixels = piece.counter2 = piece.counter3 = 0;
        first = false;
        zone.pieces.push_back(piece);
    }
}

bool CUnderlineFinder::IsJoinable(const CUnderlinePiece& p, const CUnderlinePiece& q) const {
    const int hgap = std::max(q.left - p.right, p.left - q.right);
    const int vgap = std::max(p.top - q.bottom, q.top - p.bottom);
    if (-hgap >= std::min(p.Width(), q.Width()) / 2 && vgap <= m_h / 8) return true;
    const int64_t wide = int64_t(m_h) * 600 / 100;
    if (p.Width() > wide && q.Width() > wide) return false;
    return vgap < 1 && hgap < m_h / 4;
}

void CUnderlineFinder::JoinPieces(std::vector<CUnderlinePiece>& pieces) const {
    std::vector<CUnderlinePiece> joined;
    for (size_t i = 0; i < pieces.size();) {
        CUnderlinePiece p = pieces[i++];
        while (i < pieces.size() && IsJoinable(p, pieces[i])) {
            const CUnderlinePiece& q = pieces[i++];
            p.left = std::min(p.left, q.left);
            p.top = std::min(p.top, q.top);
            p.right = std::max(p.right, q.right);
            p.bottom = std::max(p.bottom, q.bottom);
            p.pixels += q.pixels;
            p.counter2 += q.counter2;
            p.counter3 += q.counter3;
        }
        joined.push_back(p);
    }
    pieces.swap(joined);
}

void CUnderlineFinder::DropNonLinePieces(std::vector<CUnderlinePiece>& pieces) const {
    const int64_t h = m_h, b = m_base;
    std::erase_if(pieces, [&](const CUnderlinePiece& p) {
        const int64_t w = p.Width();
        if (p.Thickness() > h * 50 / 100) return true;
        if (p.top < b && w < h * 300 / 100) return true;
        if (p.top >= b - h * 25 / 100 || p.bottom <= b - h * 125 / 100 || w >= h * 400 / 100) return false;
        return true;
    });
}

void CUnderlineFinder::RecoverSidePieces(std::vector<CUnderlinePiece>& pieces) {
    const int64_t h = m_h, b = m_base;
    const int thin = std::max<int>(3, int(h * 15 / 100));
    std::vector<CUnderlinePiece> kept, side;
    for (const CUnderlinePiece& p : pieces) {
        const bool toSide = p.Width() < h * 600 / 100 && p.bottom > b - h && (p.top < b || p.Thickness() < thin + 1);
        (toSide ? side : kept).push_back(p);
    }
    if (side.empty()) return;
    MakeRowCounts();
    for (const CUnderlinePiece& p : side)
        if (IsSeparatedFromText(p)) kept.push_back(p);
    pieces.swap(kept);
}

bool CUnderlineFinder::IsSeparatedFromText(const CUnderlinePiece& piece) {
    const int height = m_image.GetHeight();
    auto c = [&](int r) { return m_rowCounts[size_t(r)]; };
    for (int r = std::max(m_base, 0); r < std::min(piece.top, height); ++r)
        if (c(r) == 0) return true;
    const int q = std::max(1, m_word12 != 0 ? RoundedHalfAway(m_word11, m_word12) : 1);
    const int d = std::max({q + 1, m_h / 8, piece.Height()});
    const int lo = int(std::max<int64_t>(0, int64_t(piece.top) - d));
    const int hi = int(std::min<int64_t>(height, int64_t(piece.bottom) + d));
    int p = -1;
    for (int r = lo; r < hi; ++r)
        if (p < 0 || c(r) > c(p)) p = r;
    if (p < 0 || c(p) <= 0) Mrw::GenerateInternalError(kSource, 546);
    const int half = int(int64_t(c(p)) * 50 / 100);
    if (lo > 0) {
        if (lo >= p) return false;
        bool allAbove = true;
        for (int r = lo; r < p && allAbove; ++r) allAbove = c(r) > half;
        if (allAbove) return false;
    }
    if (hi == height) return true;
    for (int r = p; r < hi; ++r)
        if (c(r) <= half) return true;
    return false;
}

void CUnderlineFinder::CoverZone(CUnderlineZone& zone) const {
    std::vector<CUnderlinePiece>& pieces = zone.pieces;
    if (pieces.empty()) return;
    SortByLeft(pieces);
    pieces.front().left = std::min(pieces.front().left, zone.rect.left);
    pieces.back().right = std::max(pieces.back().right, zone.rect.right);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        CUnderlinePiece &p = pieces[i], &q = pieces[i + 1];
        if (q.left < p.left) Mrw::GenerateInternalError(kSource, 917);
        if (q.left - p.right > 1) {
            const int m = (p.right + q.left) / 2;
            p.right = m;
            q.left = m + 1;
        }
    }
}

bool CUnderlineFinder::RemoveZoneLines(CUnderlineZone& zone) {
    if (zone.pieces.empty()) return false;
    MakeWorkingCopy();
    std::vector<CUnderlinePiece> lower, upper;
    for (const CUnderlinePiece& p : zone.pieces) (p.bottom >= m_base ? lower : upper).push_back(p);
    bool removed = false;
    if (!lower.empty()) {
        SortByLeft(lower);
        removed |= RemovePieces(lower, true);
        removed |= RemoveBridges(lower);
    }
    if (!upper.empty()) removed |= RemovePieces(upper, false);
    zone.pieces = std::move(upper);
    zone.pieces.insert(zone.pieces.end(), lower.begin(), lower.end());
    return removed;
}

bool CUnderlineFinder::RemovePieces(const std::vector<CUnderlinePiece>& pieces, bool extendEnds) {
    const int height = m_image.GetHeight();
    bool removed = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CUnderlinePiece& p = pieces[i];
        const int top = std::max(p.top - m_minStroke, 0), bottom = std::min(height, p.bottom + m_minStroke);
        const int first = extendEnds && i == 0 ? 0 : p.left;
        const int end = extendEnds && i + 1 == pieces.size() ? m_image.GetWidth() : p.right;
        const int L = int(std::min<int64_t>(int64_t(p.Thickness()) + m_largestGap, bottom - top));
        removed |= CutRuns(top, bottom, first, end, L, ChooseCutMode(p));
    }
    return removed;
}

bool CUnderlineFinder::RemoveBridges(const std::vector<CUnderlinePiece>& lower) {
    const int height = m_image.GetHeight();
    bool removed = false;
    for (size_t i = 0; i + 1 < lower.size(); ++i) {
        const CUnderlinePiece &p = lower[i], &q = lower[i + 1];
        if (q.left <= p.right || std::max(p.top - q.bottom, q.top - p.bottom) > m_h / 8) continue;
        const int top = std::max((p.top + q.top + 1) / 2 - m_minStroke, 0);
        const int bottom = std::min(height, (p.bottom + q.bottom) / 2 + m_minStroke);
        const int L = int(std::min<int64_t>((int64_t(p.Thickness()) + q.Thickness() + 1) / 2 + m_largestGap, bottom - top));
        removed |= CutRuns(top, bottom, p.right, q.left, L, ECutMode::partial);
    }
    return removed;
}

CUnderlineFinder::ECutMode CUnderlineFinder::ChooseCutMode(const CUnderlinePiece& piece) {
    const int b = m_base, h = m_h;
    if (piece.bottom >= b || piece.bottom < b - h) return ECutMode::partial;
    if (piece.top >= b - h) return ECutMode::wholeRuns;
    MakeRowCounts();
    const int height = m_image.GetHeight();
    auto c = [&](int r) { return r >= 0 && r < height ? m_rowCounts[size_t(r)] : 0; };
    int M = 0;
    for (int r = std::max(piece.top, 0); r < std::min(piece.bottom, height); ++r) M = std::max(M, c(r));
    const int start = piece.bottom - 1;
    int hi = start, lo = start;
    for (int r = start + 1; r < b - h / 2; ++r) {
        if (c(r) > c(hi))
            hi = r;
        else if (c(r) < c(lo))
            lo = r;
    }
    if (c(lo) >= M / 10) return ECutMode::wholeRuns;
    if (c(lo) >= c(hi) / 5) return ECutMode::wholeRuns;
    return ECutMode::partial;
}

bool CUnderlineFinder::ClearNarrowZone(const Mrw::CRect& rect) {
    if (m_working.IsEmpty()) {
        m_working = m_image.Transpose();
        if (m_working.IsEmpty()) Mrw::GenerateInternalError(kSource, 231);
    }
    return CutRuns(rect.top, rect.bottom, rect.left, rect.right, rect.Height(), ECutMode::wholeRuns);
}

bool CUnderlineFinder::CutRuns(int bandTop, int bandBottom, int first, int end, int maxLength, ECutMode mode) {
    MakeWorkingCopy();
    m_cuts.push_back(CUnderlineCut{bandTop, first, bandBottom, end, -1, {}});
    CUnderlineCut& cut = m_cuts.back();
    const int columns = m_working.GetHeight();
    const int from = std::clamp(first, 0, columns), to = std::clamp(end, from, columns);
    const uint32_t* p = m_working.GetRunData();
    const uint32_t* rangeStart = SkipRLELines(p, from);
    CRuns out(p, rangeStart);
    out.reserve(size_t(m_working.GetRunDataLength()));
    bool any = false;
    const uint32_t* q = rangeStart;
    for (int x = from; x < to; ++x, ++q) {
        const size_t lineStart = out.size();
        int removedTop = INT32_MAX, removedBottom = INT32_MIN;
        auto removePart = [&](int s, int e) {
            removedTop = std::min(removedTop, s);
            removedBottom = std::max(removedBottom, e);
        };
        for (; *q != RLE_LINE_END; ++q) {
            int s = RLEStart(*q), e = RLEEnd(*q);
            if (mode == ECutMode::wholeRuns) {
                if (s >= bandTop && e <= bandBottom && e - s <= maxLength) {
                    removePart(s, e);
                    continue;
                }
            } else if (!(e <= bandTop || s >= bandBottom)) {
                const int s0 = s, e0 = e;
                if (s >= bandTop && e <= bandBottom) {
                    if (e - s <= maxLength) {
                        removePart(s, e);
                        continue;
                    }
                } else if (s >= bandTop && e > bandBottom) {
                    if (bandBottom - s <= maxLength) s = bandBottom;
                } else if (s < bandTop && e - bandTop <= maxLength) {
                    e = bandTop;
                }
                if (s != s0 || e != e0) {
                    if (e - s <= 1) {
                        removePart(s0, e0);
                        continue;
                    }
                    if (s != s0) removePart(s0, s);
                    if (e != e0) removePart(e, e0);
                }
            }
            PushRun(out, lineStart, s, e);
        }
        out.push_back(RLE_LINE_END);
        if (removedTop < removedBottom) {
            any = true;
            const int extent = removedBottom - removedTop;
            if (!cut.crossings.empty() && cut.crossings.back().end == x) {
                ++cut.crossings.back().end;
                cut.crossings.back().amount += extent;
            } else {
                cut.crossings.push_back(CUnderlineCrossing{x, x + 1, extent});
            }
        }
    }
    const uint32_t* finish = SkipRLELines(q, columns - to);
    out.insert(out.end(), q, finish);
    if (any) m_working = ImageOf(m_working.GetWidth(), columns, out);
    return any;
}

void CUnderlineFinder::HealBands(int k) {
    for (const CUnderlineCut& cut : m_cuts) {
        if (cut.bandBottom > m_image.GetHeight()) Mrw::GenerateInternalError(kSource, 1000);
        m_image = CloseGapsInRows(m_image, cut.bandTop, cut.bandBottom, k);
    }
    m_rowCounts.clear();
}

int CUnderlineFinder::FindRowPeak(int first, int last) {
    auto c = [&](int r) { return m_rowCounts[size_t(r)]; };
    int best = -1;
    for (int r = std::max(first + 1, 1); r < last && r + 1 < m_image.GetHeight(); ++r)
        if (c(r) >= c(r - 1) && c(r) >= c(r + 1) && (best < 0 || c(r) > c(best))) best = r;
    return best;
}

bool CUnderlineFinder::FindFullWidthLine(int& top, int& bottom) {
    MakeRowCounts();
    const int height = m_image.GetHeight();
    if (height == 0) return false;
    auto c = [&](int r) { return m_rowCounts[size_t(r)]; };
    const int p = FindRowPeak(0, height - 1);
    if (p < 0 || int64_t(c(p)) * 5 < int64_t(m_image.GetWidth()) * 3) return false;
    const int quarter = Quarter(c(p));
    auto edge = [&](int from, int step) {
        int previous = 0;
        for (int r = from; r >= 0 && r < height; r += step) {
            const int drop = c(p) - c(r);
            if (drop < 0 || drop < previous) return -1;
            if (drop > quarter) return r;
            previous = drop;
        }
        return -1;
    };
    top = edge(p - 2, -1);
    bottom = edge(p + 2, 1);
    if (top < 0 || bottom < 0) return false;
    const int above = FindRowPeak(0, top), below = FindRowPeak(bottom, height - 1);
    if (above >= 0 && c(p) - c(above) < quarter) return false;
    if (below >= 0 && c(p) - c(below) < quarter) return false;
    return true;
}

bool CUnderlineFinder::RemoveFullWidthLine() {
    if (m_working.IsEmpty()) {
        m_working = m_image.Transpose();
        if (m_working.IsEmpty()) Mrw::GenerateInternalError(kSource, 1124);
    }
    int top = 0, bottom = 0;
    if (!FindFullWidthLine(top, bottom)) return false;
    const int bandTop = std::max(top - m_minStroke, 0), bandBottom = std::min(m_image.GetHeight(), bottom + m_minStroke);
    const int L = std::min(m_largestGap + bottom - top, bandBottom - bandTop);
    return CutRuns(bandTop, bandBottom, 0, m_image.GetWidth(), L, ECutMode::wholeRuns);
}

bool CUnderlineFinder::HasLowUnderline() const {
    for (const CUnderlineZone& z : m_zones)
        for (const CUnderlinePiece& p : z.pieces)
            if (p.bottom >= m_base - m_h / 5) return true;
    return false;
}

bool CUnderlineFinder::HasStrikeLine() const {
    for (const CUnderlineZone& z : m_zones)
        for (const CUnderlinePiece& p : z.pieces)
            if (p.top > m_base - m_h && m_base - 4 * m_h / 5 <= p.bottom && p.bottom <= m_base - m_h / 5) return true;
    return false;
}

int32_t CUnderlineFinder::GetUnderlineLength() const {
    int32_t total = 0;
    for (const CUnderlineZone& z : m_zones) {
        std::vector<CUnderlinePiece> pieces = z.pieces;
        SortByLeft(pieces);
        int reach = INT32_MIN;
        for (const CUnderlinePiece& p : pieces) {
            const int from = std::max(p.left, reach);
            if (p.right > from) total += p.right - from;
            reach = std::max(reach, p.right);
        }
    }
    return total;
}

bool CUnderlineFinder::NoPieceReachesBottom() const {
    for (const CUnderlineZone& z : m_zones)
        for (const CUnderlinePiece& p : z.pieces)
            if (p.bottom >= m_image.GetHeight()) return false;
    return true;
}

int32_t CUnderlineFinder::ClassifyCut(CUnderlineCut& cut) const {
    int last = -1;
    if (!m_image.IsEmpty()) {
        const uint32_t* p = m_image.GetRunData();
        for (int y = 0; y < m_image.GetHeight(); ++y, ++p) {
            if (*p != RLE_LINE_END) last = y;
            while (*p != RLE_LINE_END) ++p;
        }
    }
    int T = 0;
    for (size_t i = cut.crossings.size(); i-- > 0;) {
        const CUnderlineCrossing& x = cut.crossings[i];
        const int64_t length = x.end - x.first;
        bool supported = false;
        for (const CUnderlineZone& z : m_zones)
            for (const CUnderlinePiece& p : z.pieces)
                if (!supported && Intersects(p, x.first, cut.bandTop, x.end, cut.bandBottom) &&
                    2 * int64_t(p.pixels) * length > int64_t(x.amount) * p.Width())
                    supported = true;
        if (!supported) {
            cut.crossings.erase(cut.crossings.begin() + ptrdiff_t(i));
            continue;
        }
        if (length > 0) T = std::max(T, int((x.amount + length - 1) / length));
    }
    const int b = m_base, h = m_h, BT = cut.bandTop, BB = cut.bandBottom;
    int cls = 4;
    if (BT >= b + 2 * h / 7 && BB - T - 1 > last)
        cls = 0;
    else if (BT >= b - h / 5)
        cls = 1;
    else if (BB > b - h && BB >= b - 4 * h / 5)
        cls = 2;
    else if (BT > b - 3 * h / 2)
        cls = 3;
    cut.cutClass = cls;
    return cls;
}

void MergeInsertCrossing(std::vector<CUnderlineCrossing>& list, int32_t first, int32_t end, int32_t amount) {
    CUnderlineCrossing merged{first, end, amount};
    auto overlaps = [&](const CUnderlineCrossing& e) { return e.end >= first && e.first <= end; };
    size_t at = 0;
    while (at < list.size() && list[at].first < first && !overlaps(list[at])) ++at;
    size_t stop = at;
    while (stop < list.size() && overlaps(list[stop])) {
        merged.first = std::min(merged.first, list[stop].first);
        merged.end = std::max(merged.end, list[stop].end);
        merged.amount += list[stop].amount;
        ++stop;
    }
    list.erase(list.begin() + ptrdiff_t(at), list.begin() + ptrdiff_t(stop));
    list.insert(list.begin() + ptrdiff_t(at), merged);
}
