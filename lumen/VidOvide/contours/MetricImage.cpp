#include "lumen/VidOvide/contours/MetricImage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Rational.h"

// The working values of one operation: the rows of the image as it is, and the two constants
// of the detached-part tests (a part goes when the rest outweighs it heaviness times and its
// ink per row and letter height stays below the density limit, in hundredths).
struct CMetricImage::CWork {
    CMetricRowCounts rows;
    int heaviness = 5;
    int densityLimit = 5;
};

namespace {

// a - b for a frame row limit made an image row, kept in 64 bits so that "no limit" and a
// negative frame top cannot overflow.
int64_t ToImageRow(int limit, int frameTop) { return int64_t(limit) - frameTop; }

// The row records of an outline scan: right margin, left margin, run count, black pixels.
// Most images fit the inline room.
class CRowProfile {
public:
    CRowProfile(const CRLEImage& image, int first, int n) {
        int32_t* out = m_inline.data();
        if (n > kInlineRows) {
            m_heap.resize(size_t(n) * 4);
            out = m_heap.data();
        }
        m_rows = out;
        GetRLELineProfiles(SkipRLELines(image.GetRunData(), first), out, image.GetWidth(), n);
    }
    int RightMargin(int k) const { return m_rows[4 * k]; }
    int LeftMargin(int k) const { return m_rows[4 * k + 1]; }
    int Pixels(int k) const { return m_rows[4 * k + 3]; }
    int Margins(int k) const { return LeftMargin(k) + RightMargin(k); }

private:
    static constexpr int kInlineRows = 200;
    std::array<int32_t, 4 * kInlineRows> m_inline;
    std::vector<int32_t> m_heap;
    const int32_t* m_rows;
};

// How rows k and k + 1 of a profile differ.
struct CRowChange {
    int narrowing;
    int widening;
    int pixels;
    int margins;  // dL + dR
};

CRowChange CompareRows(const CRowProfile& p, int k) {
    const int dL = p.LeftMargin(k + 1) - p.LeftMargin(k);
    const int dR = p.RightMargin(k + 1) - p.RightMargin(k);
    return CRowChange{std::max({dL, dR, dL + dR}), std::max({-dL, -dR, -(dL + dR)}),
                      std::abs(p.Pixels(k + 1) - p.Pixels(k)), dL + dR};
}

}  // namespace

CMetricImage::CMetricImage(const CRLEImage& image, int baseLine, int letterHeight,
                           const Mrw::CRect& frame, int lowerLimit, int countWord, int upperLimit,
                           bool trim)
    : m_image(image), m_baseLine(baseLine), m_letterHeight(letterHeight), m_frame(frame),
      m_countWord(std::max(countWord, 1)) {
    const int64_t upper = ToImageRow(upperLimit, frame.top), lower = ToImageRow(lowerLimit, frame.top);
    // Image rows lie in 0 .. 32766: limits beyond the int range test the same as the nearest
    // int.
    Analyze(int(std::clamp<int64_t>(upper, INT_MIN, INT_MAX)),
            int(std::clamp<int64_t>(lower, INT_MIN, INT_MAX)), trim);
}

CMetricRowCounts& CMetricImage::ComputeRowCounts(CWork& work, bool requireInk) const {
    MRW_ASSERT(!m_image.IsEmpty());
    const int h = m_image.GetHeight();
    CMetricRowCounts& rows = work.rows;
    rows.counts.assign(size_t(h), 0);
    rows.total = 0;
    const uint32_t* p = m_image.GetRunData();
    for (int y = 0; y < h; ++y) {
        int32_t count = 0;
        for (uint32_t w; (w = *p++) != RLE_LINE_END;) count += RLEEnd(w) - RLEStart(w);
        rows.counts[size_t(y)] = count;
        rows.total += count;  // at most 32766 * 32766
    }
    if (requireInk) MRW_ASSERT(rows.total > 0);
    rows.frameHeight = m_frameHeight;
    return rows;
}

CMetricRowCounts CMetricImage::GetRowCounts() const {
    CWork work;
    return std::move(ComputeRowCounts(work, false));
}

CMetricRowCounts CMetricImage::Analyze(int upperLimit, int lowerLimit, bool trim) {
    MRW_ASSERT(!m_image.IsEmpty());
    m_bodyTopStep = m_bodyBottomStep = kNoStep;
    m_copied = m_hasEmptyRow = m_upperSearched = m_lowerSearched = false;
    CWork work;
    m_frameHeight = -1;
    const int h = m_image.GetHeight(), w = m_image.GetWidth();
    work.densityLimit = int64_t(h) <= 4 * int64_t(w) ? 5 : 3;
    ComputeRowCounts(work, true);
    if (!(trim && TrimDetachedParts(work, upperLimit, lowerLimit))) CropRows(work, 0, h, false);
    ComputeBodySteps();
    return std::move(work.rows);
}

bool CMetricImage::FindBody(const CWork& work, int64_t upperLimit, int64_t lowerLimit, int& first,
                            int& end) const {
    const std::vector<int32_t>& counts = work.rows.counts;
    const int h = m_image.GetHeight();
    MRW_ASSERT(int(counts.size()) == h && work.rows.total > 0);
    const int64_t total = work.rows.total, removed = m_removedInk, k = work.heaviness;
    const int64_t a = m_baseLine, b = m_letterHeight;
    first = 0;
    end = h;
    int64_t above = 0, kept = 0;
    int y = 0;
    while (y < h && counts[size_t(y)] == 0) ++y;
    if (y == h) return false;
    // The ink of a gap's rows measured per row and letter height, in hundredths.
    auto density = [&](int64_t ink, int g, int e) {
        const int64_t divisor = int64_t(e - g) * b;
        if (divisor == 0) Mrw::GenerateCheck(Mrw::ERR_DIVIDE_ZERO);
        return ink * 100 / divisor;
    };
    for (;;) {
        while (y < h && counts[size_t(y)] != 0) above += counts[size_t(y++)];
        const int g = y;
        while (y < h && counts[size_t(y)] == 0) ++y;
        const int e = y;
        if (e == h) break;
        // May everything above the gap go?
        bool dropAbove;
        if (m_frameHeight > 0 && m_frame.top == 0)
            dropAbove = g < a / 2;
        else
            dropAbove = (removed + above) * k <= total - above && density(above, g, e) < work.densityLimit;
        if (dropAbove && e < upperLimit) {
            first = e;
            kept = above;
            continue;
        }
        // May everything below it go?
        const int64_t rest = total - above;
        bool dropBelow;
        if (m_frame.bottom == m_frameHeight)
            dropBelow = e >= 3 * a / 4;
        else
            dropBelow = (removed + rest) * k <= above - kept && density(rest, g, e) < work.densityLimit;
        if (dropBelow && g > lowerLimit) end = std::min(end, e);
    }
    return (first > 0 || end < h) && first < end;
}

bool CMetricImage::TrimDetachedParts(CWork& work, int64_t upperLimit, int64_t lowerLimit) {
    int first, end;
    if (!FindBody(work, upperLimit, lowerLimit, first, end)) return false;
    // At the frame's edge a part beyond the gap may be cut off however narrow the body.
    const bool skipCheck = m_frameHeight > 0 && ((m_frame.top == 0 && first > 0) ||
                                                 (m_frame.bottom == m_frameHeight && end < m_frameHeight));
    const bool result = CropRows(work, first, end, !skipCheck);
    MRW_ASSERT(!m_image.IsEmpty());
    return result;
}

CMetricResult CMetricImage::CropToRows(int first, int end, bool check) {
    MRW_ASSERT(!m_image.IsEmpty());
    MRW_ASSERT(0 <= first && first <= end && end <= m_image.GetHeight());
    CWork work;
    ComputeRowCounts(work, false);
    CMetricResult result;
    result.changed = CropRows(work, first, end, check);
    if (m_image.IsEmpty()) work.rows = CMetricRowCounts{{}, 0, m_frameHeight};
    result.rows = std::move(work.rows);
    return result;
}

bool CMetricImage::CropRows(CWork& work, int first, int end, bool check) {
    const int h = m_image.GetHeight(), w = m_image.GetWidth();
    std::vector<int32_t>& counts = work.rows.counts;
    MRW_ASSERT(int(counts.size()) == h);
    int emptyTop, emptyBottom, left, right;
    GetRLELinesBounds(SkipRLELines(m_image.GetRunData(), first), emptyTop, emptyBottom, left, right,
                      end - first);
    if (emptyTop == end - first) {
        m_image = CRLEImage();
        return true;
    }
    const int top = first + emptyTop, bottom = end - emptyBottom;
    if (top == 0 && bottom == h && left == 0 && right == w) return false;
    if (check && !CheckColumns(left, right)) return false;
    m_image = m_image.CropToRect(Mrw::CRect(left, top, right, bottom));
    int64_t removed = m_removedInk;
    for (int y = 0; y < top; ++y) removed += counts[size_t(y)];
    for (int y = bottom; y < h; ++y) removed += counts[size_t(y)];
    m_removedInk = int32_t(std::min<int64_t>(removed, INT32_MAX));
    m_baseLine -= top;
    m_frame.left += left;
    m_frame.top += top;
    m_frame.right = m_frame.left + m_image.GetWidth();
    m_frame.bottom = m_frame.top + m_image.GetHeight();
    counts.erase(counts.begin() + bottom, counts.end());
    counts.erase(counts.begin(), counts.begin() + top);
    work.rows.total = 0;
    for (int32_t c : counts) work.rows.total += c;
    MRW_ASSERT(work.rows.total > 0);
    return true;
}

bool CMetricImage::CheckColumns(int left, int right) const {
    MRW_ASSERT(!m_image.IsEmpty());
    const int64_t width = int64_t(right) - left;
    MRW_ASSERT(width >= 0);
    const int64_t w = m_image.GetWidth(), b = m_letterHeight;
    // Too little of the image's width left, or the kept columns too narrow for the body.
    if (Mrw::rational(w - width, b) > Mrw::rational(4, 10)) return false;
    return Mrw::rational(std::max<int64_t>(right, w - left), std::max<int64_t>(b / 4, width)) <=
           Mrw::rational(3, 2);
}

void CMetricImage::ComputeBodySteps() {
    const int h = m_image.GetHeight(), w = m_image.GetWidth();
    // Left plus right margin of every row; an empty row counts the whole width.
    std::vector<int> m(static_cast<size_t>(h));
    m_hasEmptyRow = false;
    const uint32_t* p = m_image.GetRunData();
    for (int y = 0; y < h; ++y) {
        if (*p == RLE_LINE_END) {
            m[size_t(y)] = w;
            m_hasEmptyRow = true;
            ++p;
            continue;
        }
        const int start = RLEStart(*p);
        int lastEnd = 0;
        for (uint32_t word; (word = *p++) != RLE_LINE_END;) lastEnd = RLEEnd(word);
        m[size_t(y)] = start + w - lastEnd;
    }
    const int64_t a = m_baseLine, b = m_letterHeight;
    const int64_t s = std::max<int64_t>(2, b / 10);
    auto margins = [&](int64_t y) { return m[size_t(y)]; };
    {
        const int64_t half = s / 2;
        const int64_t y1 = std::min(a - 3 * b / 4, 2 * int64_t(h) / 3);
        const int64_t y2 = std::min(int64_t(h) - 2, y1 + s);
        if (half < y2) {
            int threshold = std::max(3, w / 4);
            for (int64_t y = half; y <= y2 - s; ++y) {
                const int d = margins(y) - margins(y + s);
                if (d > threshold) {
                    m_bodyTopStep = int32_t(a - half - y);
                    threshold = d;
                }
            }
        }
    }
    {
        const int64_t y0 = std::max<int64_t>(1, a - std::max(a, b) / 4);
        const int64_t y2 = int64_t(h) - s;
        if (y0 < y2) {
            int threshold = std::max(3, w / 4);
            for (int64_t y = y0; y <= y2 - s; ++y) {
                const int d = margins(y + s) - margins(y);
                if (d > threshold) {
                    m_bodyBottomStep = int32_t(s / 2 - a + y);
                    threshold = d;
                }
            }
        }
    }
}

CMetricResult CMetricImage::Refine(int frameHeight, bool cutTouching, int upperLimit, int lowerLimit) {
    MRW_ASSERT(!m_image.IsEmpty());
    CWork work;
    const int h = m_image.GetHeight(), w = m_image.GetWidth();
    work.densityLimit = int64_t(h) <= 4 * int64_t(w) ? 5 : 3;
    m_frameHeight = frameHeight;
    ComputeRowCounts(work, true);
    bool result = false;
    if (m_hasEmptyRow) {
        work.heaviness = 2;
        work.densityLimit = 500;
        result = TrimDetachedParts(work, ToImageRow(upperLimit, m_frame.top),
                                   ToImageRow(lowerLimit, m_frame.top));
    }
    if (!result && cutTouching) result = CutTouchingParts(work);
    if (result) ComputeBodySteps();
    work.rows.frameHeight = m_frameHeight;
    return CMetricResult{result, std::move(work.rows)};
}

bool CMetricImage::CutTouchingParts(CWork& work) {
    const int h = m_image.GetHeight();
    int y = UpperCutCandidate(-1);
    if (y >= 0 && CropRows(work, y + 1, h, false)) {
        MRW_ASSERT(!m_image.IsEmpty());
        return true;
    }
    y = LowerCutCandidate(-1);
    if (y >= 0 && CropRows(work, 0, y + 1, false)) {
        MRW_ASSERT(!m_image.IsEmpty());
        return true;
    }
    return false;
}

int CMetricImage::UpperCutCandidate(int start) {
    MRW_ASSERT(!m_image.IsEmpty());
    if (m_frame.top != 0) return -1;
    m_upperSearched = true;
    const int64_t a = m_baseLine, b = m_letterHeight, h = m_image.GetHeight();
    if (start == -1) start = int(std::max<int64_t>(2, b / 20));
    if (a <= b) return -1;
    const int64_t end = std::min(h, a - 9 * b / 10);
    if (end - start < 2) return -1;
    return FindOutlineChangeDown(start, int(end));
}

int CMetricImage::LowerCutCandidate(int start) {
    MRW_ASSERT(!m_image.IsEmpty());
    MRW_ASSERT(m_frameHeight != -1);
    if (m_frame.bottom != m_frameHeight) return -1;
    m_lowerSearched = true;
    const int64_t a = m_baseLine, b = m_letterHeight, h = m_image.GetHeight();
    if (start == -1) start = int(h + 1 - std::max<int64_t>(2, b / 20));
    if (h < a) return -1;
    const int first = int(std::max<int64_t>(0, a - b / 10));
    return FindOutlineChangeUp(first, start, int(std::max<int64_t>(0, a)));
}

int CMetricImage::OutlineThreshold() const {
    const int w = m_image.GetWidth(), b = m_letterHeight;
    return std::max({2, b / 6, w > 0 ? (w + 5) / 10 : (w - 5) / 10});
}

int CMetricImage::FindOutlineChangeDown(int first, int end) const {
    if (int64_t(end) - first < 2 || end > m_image.GetHeight()) return -1;
    MRW_ASSERT(first >= 0);
    const int n = end - first, t = OutlineThreshold();
    const CRowProfile profile(m_image, first, n);
    int neck = -1;
    int narrowest = 0, narrowK = -1, widest = 0, wideK = -1;
    for (int k = 0; k + 1 < n; ++k) {
        const CRowChange c = CompareRows(profile, k);
        if (neck < 0 && c.margins > 0) neck = k;
        // The narrowest row of a neck: the outline closes in and opens again.
        if (neck >= 0 && c.margins < 0 && profile.Margins(k) - profile.Margins(neck) >= t) return first + k;
        if (c.narrowing >= t || c.widening >= t || c.pixels >= t) return first + k;
        if (c.narrowing > narrowest) {
            narrowest = c.narrowing;
            narrowK = k;
        }
        if (c.widening > widest) {
            widest = c.widening;
            wideK = k;
        }
    }
    if (narrowK >= 0 && wideK >= 0 && wideK < narrowK) return first + wideK;
    return narrowest > 0 ? first + narrowK : -1;
}

int CMetricImage::FindOutlineChangeUp(int first, int end, int fallback) {
    if (int64_t(end) - first < 2 || end > m_image.GetHeight()) return -1;
    const int n = end - first, t = OutlineThreshold();
    const CRowProfile profile(m_image, first, n);
    for (int k = n - 2; k >= 0; --k) {
        const CRowChange c = CompareRows(profile, k);
        if (c.narrowing >= t || c.widening >= t || c.pixels >= t) return first + k;
    }
    if (first <= fallback && fallback < end) {
        m_lowerSearched = false;
        return fallback;
    }
    return -1;
}

CMetricRowCounts CMetricImage::SetFrameHeight(int frameHeight) {
    CWork work;
    ComputeRowCounts(work, true);
    m_frameHeight = frameHeight;
    work.rows.frameHeight = frameHeight;
    return std::move(work.rows);
}

CMetricImage CMetricImage::CloneWithPrivateImage() const {
    CMetricImage copy(*this);
    // The copy shares the body with this image, so detaching always gives it its own.
    if (!copy.m_image.IsEmpty()) copy.m_image.Detach();
    return copy;
}

CMetricImage CMetricImage::ShearedCopy(int shear, int parameter, int* shifts) const {
    if (shear == 0) {
        if (shifts && !m_image.IsEmpty()) std::fill_n(shifts, m_image.GetHeight(), 0);
        return *this;
    }
    MRW_ASSERT(!m_image.IsEmpty());
    CRLEImage sheared = m_image;
    int offset = 0;
    sheared.Shear(shear, parameter, offset, shifts, std::max(0, m_frame.top));
    const Mrw::CRect frame(m_frame.left + offset, m_frame.top, m_frame.left + offset + sheared.GetWidth(),
                           m_frame.top + sheared.GetHeight());
    return CMetricImage(sheared, m_baseLine, m_letterHeight, frame, kNoLowerLimit, 1, kNoUpperLimit, false);
}
