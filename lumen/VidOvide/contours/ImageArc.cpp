#include "lumen/VidOvide/contours/ImageArc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/ImageArc";

int64_t SquaredDistance(CShortPair a, CShortPair b) {
    int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return dx * dx + dy * dy;
}

const CShortPair& PointOf(const CContourPixel& p) { return p.contour->GetPixels()[p.index]; }

// Direction of the chord from the pixel step/2 to the pixel step away from pixel `from`
// (forwards for a positive step, backwards for a negative one); coinciding ends halve the
// step.
int ChordDirection(const CContour& c, int from, int step) {
    int n = c.GetPixelCount();
    auto at = [&](int k) { return c.GetPixels()[((from + k) % n + n) % n]; };
    for (;;) {
        CShortPair a = at(step / 2), b = at(step);
        if (!(a == b)) return GetVectorAngle(b.x - a.x, b.y - a.y);
        if (std::abs(step) <= 1) Mrw::GenerateInternalError(kSource, 106);
        step /= 2;
    }
}

// The squared distances from the pixels of X to the opposite outline, and the band test.
class CDistanceContext {
public:
    CDistanceContext(const CSingleContourPart& x, const CMultipleContourParts& opposite);
    // false when some pixel of X found no opposite pixel (an empty opposite set).
    bool IsComplete() const { return m_complete; }
    int64_t Sum() const { return m_sum; }
    int64_t Max() const { return m_max; }
    int PixelCount() const { return int(m_nearest.size()); }
    bool Retains(CImagePoint q);

private:
    void Measure(const CSingleContourPart& part, bool first);

    const CSingleContourPart& m_x;
    std::vector<CContourPixel> m_nearest;
    std::vector<int64_t> m_distance;
    int64_t m_sum = 0, m_max = 0;
    bool m_complete = true;
    CImageRect m_band{32767, 32767, -32768, -32768};
    CArcPixelIndex m_own;
};

CDistanceContext::CDistanceContext(const CSingleContourPart& x, const CMultipleContourParts& opposite)
    : m_x(x), m_nearest(size_t(x.GetPixelCount())), m_distance(size_t(x.GetPixelCount()), INT64_MAX) {
    bool first = true;
    for (int i = 0; i < opposite.GetPartCount(); ++i, first = false) Measure(opposite.GetPart(i), first);
    for (int i = 0; i < opposite.GetContourCount(); ++i, first = false)
        Measure(CSingleContourPart(opposite.GetWholeContour(i).GetContour()), first);
    for (int64_t d : m_distance) {
        if (d == INT64_MAX) {
            m_complete = false;
            return;
        }
        m_sum += d;
        m_max = std::max(m_max, d);
    }
}

void CDistanceContext::Measure(const CSingleContourPart& part, bool first) {
    InterpreterCheck(part.GetContour() != nullptr);
    CArcPixelIndex index;
    index.Add(part);
    index.Finish();
    CContourPixel previous;
    for (int k = 0, n = m_x.GetPixelCount(); k < n; ++k) {
        CShortPair p = m_x.PixelAt(k);
        int radius = 32767;
        if (previous.IsDefined()) {
            CShortPair o = PointOf(previous);
            int dx = std::abs(p.x - o.x), dy = std::abs(p.y - o.y);
            int larger = std::max(dx, dy);
            radius = larger >= 64 ? larger : GetVectorLength(dx, dy);
        }
        CContourPixel found = index.FindNearest(p, radius);
        previous = found;
        if (!found.IsDefined()) continue;
        int64_t d = SquaredDistance(p, PointOf(found));
        if (first || d < m_distance[size_t(k)]) {
            m_nearest[size_t(k)] = found;
            m_distance[size_t(k)] = d;
        }
    }
}

bool CDistanceContext::Retains(CImagePoint q) {
    if (m_band.IsEmpty()) {
        CImageRect r = m_x.GetRect();
        int grow = int(std::ceil(std::sqrt(double(m_max))));
        m_band = CImageRect(r.left - grow, r.top - grow, r.right + grow, r.bottom + grow);
        m_own.Add(m_x);
        m_own.Finish();
    }
    if (!m_band.Contains(q.x, q.y)) return false;
    CContourPixel near = m_own.FindNearest(q, 32767);
    if (!near.IsDefined()) return false;
    int n = near.contour->GetPixelCount();
    size_t i = size_t(((near.index - m_x.GetStart()) % n + n) % n);
    InterpreterCheck(i < m_distance.size());
    int64_t d = SquaredDistance(q, PointOf(near));
    int64_t s = m_distance[i];
    if (s >= d) return true;
    int64_t e = d - s;
    if (m_nearest[i].contour->GetArea() > 0) return 8 * s >= (e - 2) * (e - 2);
    return 4 * s >= (e - 1) * (e - 1);
}

}  // namespace

// ---- the pixel index ----

void CArcPixelIndex::Add(const CSingleContourPart& part) {
    for (int k = 0, n = part.GetPixelCount(); k < n; ++k)
        m_pixels.push_back(SEntry{part.PixelAt(k), part.IndexAt(k), part.GetContour()});
}

void CArcPixelIndex::BuildLines(SLines& lines, bool byRow) {
    auto line = [&](int32_t e) { return byRow ? m_pixels[size_t(e)].point.y : m_pixels[size_t(e)].point.x; };
    lines.order.resize(m_pixels.size());
    for (size_t i = 0; i < m_pixels.size(); ++i) lines.order[i] = int32_t(i);
    std::stable_sort(lines.order.begin(), lines.order.end(), [&](int32_t a, int32_t b) { return line(a) < line(b); });
    lines.start.clear();
    if (m_pixels.empty()) return;
    lines.first = line(lines.order.front());
    int last = line(lines.order.back());
    lines.start.assign(size_t(last - lines.first + 2), 0);
    for (int32_t e : lines.order) ++lines.start[size_t(line(e) - lines.first + 1)];
    for (size_t k = 1; k < lines.start.size(); ++k) lines.start[k] += lines.start[k - 1];
}

void CArcPixelIndex::Finish() {
    BuildLines(m_rows, true);
    BuildLines(m_columns, false);
}

int CArcPixelIndex::SLines::Count(int from, int to) const {
    if (start.empty() || from > to) return 0;
    auto at = [&](int line) {
        int64_t k = int64_t(line) - first;
        k = std::clamp<int64_t>(k, 0, int64_t(start.size()) - 1);
        return start[size_t(k)];
    };
    return at(to + 1) - at(from);
}

CContourPixel CArcPixelIndex::FindNearest(CImagePoint q, int radius) const {
    int64_t r = radius;
    int y0 = q.y, y1 = q.y, x0 = q.x, x1 = q.x;
    int64_t best = INT64_MAX;
    const SEntry* found = nullptr;
    for (;;) {
        int64_t rowsLeft = m_rows.Count(int(std::max<int64_t>(q.y - r, INT_MIN)), y0 - 1) +
                           m_rows.Count(y1, int(std::min<int64_t>(q.y + r, INT_MAX - 1)));
        int64_t columnsLeft = m_columns.Count(int(std::max<int64_t>(q.x - r, INT_MIN)), x0 - 1) +
                              m_columns.Count(x1, int(std::min<int64_t>(q.x + r, INT_MAX - 1)));
        if (rowsLeft == 0 || columnsLeft == 0) break;
        bool byRow = rowsLeft < columnsLeft;
        const SLines& lines = byRow ? m_rows : m_columns;
        int& lo = byRow ? y0 : x0;
        int& hi = byRow ? y1 : x1;
        int line = (hi - lo) % 2 == 0 ? hi++ : --lo;
        int k = line - lines.first;
        if (k < 0 || k + 1 >= int(lines.start.size())) continue;
        for (int j = lines.start[size_t(k)]; j < lines.start[size_t(k) + 1]; ++j) {
            const SEntry& e = m_pixels[size_t(lines.order[size_t(j)])];
            int dx = e.point.x - q.x, dy = e.point.y - q.y;
            int64_t d = int64_t(dx) * dx + int64_t(dy) * dy;
            if (d < best) {
                best = d;
                found = &e;
            }
            if (!byRow && r >= 46340) {
                // r * r would not fit the 32 bits the radius is compared in.
                r = std::min<int64_t>(r, GetVectorLength(dx, dy));
            } else if (d < r * r) {
                r = GetVectorLength(dx, dy);
            }
        }
    }
    return found ? CContourPixel(found->contour, found->index) : CContourPixel();
}

// ---- the arc ----

bool MeasureArcSide(SArcSide& side) {
    InterpreterCheck(side.part && side.part->GetContour() != nullptr);
    const CSingleContourPart& p = *side.part;
    side.length = double(p.GetLength());
    if (side.length < 8) return false;
    const CContour& c = *p.GetContour();
    side.startDirection = ChordDirection(c, p.GetStart(), int(side.length * 0.25));
    side.endDirection = ReverseAngle(ChordDirection(c, p.GetEnd(), int(side.length * -0.25)));
    side.turn = side.endDirection - side.startDirection;
    side.radius = side.turn == 0 ? -1.0 : side.length * 180 / (std::abs(side.turn) * std::numbers::pi);
    return true;
}

int MeanArcDirection(int a, int b) { return a + (((b - a + 270) % 180 + 180) % 180 - 90) / 2; }

CImageArc::CImageArc(CRecognizerImage* image, const CSingleContourPart& side, const CMultipleContourParts& opposite) {
    Build(image, side, opposite);
}

CImageArc::CImageArc(CRecognizerImage* image, const CSingleContourPart& side) {
    InterpreterCheck(side.GetContour() != nullptr);
    Mrw::CPtr<CMultipleContourParts> opposite = CMultipleContourParts::CreateFromList(side);
    opposite->AddPart(CSingleContourPart(side.GetContour(), side.GetEnd(), side.GetStart()));
    Build(image, side, *opposite);
}

void CImageArc::Build(CRecognizerImage* image, const CSingleContourPart& side, const CMultipleContourParts& opposite) {
    if (!image) Mrw::GenerateInternalError(kSource, 179);
    InterpreterCheck(side.GetContour() != nullptr);
    valid = true;
    CDistanceContext context(side, opposite);
    // Without opposite distances the band is undefined: the arc stays empty.
    if (!context.IsComplete()) {
        Reset();
        return;
    }
    Mrw::CPtr<CRecognizerImage> copy(image->Clone());
    copy->KeepPixelsOnArc([&](CImagePoint q) { return context.Retains(q); });
    if (copy->IsEmpty()) {
        Reset();
        return;
    }
    strokeImage = copy;
    Mrw::CPtr<CMultipleContourParts> outline = copy->GetContours();
    startPixel = outline->GetNearestPixel(side.PixelAt(0));
    endPixel = outline->GetNearestPixel(side.PixelAt(side.GetPixelCount() - 1));
    MeasureSides();
    int n = std::max(context.PixelCount(), 1);
    meanDistance = std::sqrt(double(context.Sum()) / n);
    maxDistance = std::sqrt(double(context.Max()));
}

void CImageArc::MeasureSides() {
    SArcSide first, second;
    first.part = Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(startPixel, endPixel));
    second.part = Mrw::CPtr<CSingleContourPart>(new CSingleContourPart(endPixel, startPixel));
    bool firstMeasured = MeasureArcSide(first);
    bool secondMeasured = MeasureArcSide(second);
    valid = firstMeasured && secondMeasured;
    if (valid) {
        second.startDirection = ReverseAngle(second.startDirection);
        second.endDirection = ReverseAngle(second.endDirection);
        second.turn = -second.turn;
    }
    if (first.length > second.length) std::swap(first, second);
    firstLength = first.length;
    secondLength = second.length;
    firstSide = first.part;
    secondSide = second.part;
    // A side too short to measure keeps only its length; the other keeps its own values.
    firstRadius = first.radius;
    secondRadius = second.radius;
    firstStartDirection = first.startDirection;
    secondStartDirection = second.startDirection;
    firstEndDirection = first.endDirection;
    secondEndDirection = second.endDirection;
    firstTurn = first.turn;
    secondTurn = second.turn;
    if (valid) {
        meanTurn = (first.turn + second.turn) / 2;
        meanRadius = (first.radius + second.radius) / 2;
        meanStartDirection = MeanArcDirection(first.startDirection, second.startDirection);
        meanEndDirection = MeanArcDirection(first.endDirection, second.endDirection);
    }
    meanLength = (first.length + second.length) / 2;
}
