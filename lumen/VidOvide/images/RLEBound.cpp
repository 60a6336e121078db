// Bounds through run-length images: moves, the clean-split search, erosion, comparisons,
// extraction and shadows.
#include "lumen/VidOvide/images/RLEBound.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using Entry = CRLEBoundBody::Entry;

inline bool IsClosing(const uint32_t* run) { return *run == RLE_LINE_END; }
inline int StartOf(const uint32_t* run) { return RLEStart(*run); }          // 0x7FFF at the close
inline int EndOf(const uint32_t* run) { return RLEEnd(*run); }              // 65535 at the close
// End of the run before; -1 for the first run of a line (the closing word before it).
inline int EndBefore(const uint32_t* run) { return int16_t(run[-1] >> 16); }

// First run of the line at or after run whose start is at least x (the closing word at last).
inline const uint32_t* FirstStartingAt(const uint32_t* run, int x) {
    while (StartOf(run) < x) ++run;
    return run;
}

// First run of the line that holds run (the closing word stands before every line).
inline const uint32_t* LineStartOf(const uint32_t* run) {
    while (run[-1] != RLE_LINE_END) --run;
    return run;
}

// Whether the splits (leftA, rightA) and (leftB, rightB) of two consecutive lines touch.
inline bool SplitsTouch(int leftA, int rightA, int leftB, int rightB) {
    return rightA <= leftB || leftA >= rightB;
}

}  // namespace

CRLEBoundBody* CRLEBoundBody::CreateAtLeft(const CRLEImage& image) {
    MRW_ASSERT(!image.IsEmpty());
    CRLEBoundBody* body = new CRLEBoundBody();
    body->m_image = image;
    body->m_lineCount = image.GetHeight();
    body->m_entries.resize(size_t(std::max(0, body->m_lineCount)));
    const int width = image.GetWidth();
    int rightStart = width;
    const uint32_t* p = image.GetRunData();
    for (Entry& e : body->m_entries) {
        e.run = p;
        e.position = StartOf(p);
        rightStart = std::min(rightStart, e.position);
        p = SkipRLELines(p, 1);
    }
    body->m_leftEnd = 0;
    body->m_rightStart = rightStart;
    body->m_cutsInk = 0;
    return body;
}

CRLEBoundBody* CRLEBoundBody::Duplicate() const {
    CRLEBoundBody* copy = new CRLEBoundBody();
    copy->m_cutsInk = m_cutsInk;
    copy->m_image = m_image;
    copy->m_lineCount = m_lineCount;
    copy->m_leftEnd = m_leftEnd;
    copy->m_rightStart = m_rightStart;
    copy->m_entries = m_entries;
    return copy;
}

bool CRLEBoundBody::LinesTouch() const {
    for (int i = 0; i + 1 < m_lineCount; ++i) {
        const Entry& a = m_entries[size_t(i)];
        const Entry& b = m_entries[size_t(i) + 1];
        if (b.position > a.position && EndBefore(b.run) >= a.position) return true;
        if (b.position < a.position && EndBefore(a.run) >= b.position) return true;
    }
    return false;
}

void CRLEBoundBody::Recompute() {
    bool cut = false;
    int leftEnd = 0, rightStart = Width();
    for (const Entry& e : m_entries) {
        if (e.position > StartOf(e.run)) {
            cut = true;
            leftEnd = std::max(leftEnd, e.position);
        } else {
            leftEnd = std::max(leftEnd, EndBefore(e.run));
        }
        rightStart = std::min(rightStart, e.position);
    }
    m_leftEnd = leftEnd;
    m_rightStart = rightStart;
    if (!cut && m_lineCount >= 2) cut = LinesTouch();
    m_cutsInk = cut;
}

void CRLEBoundBody::MoveTo(int x) {
    MRW_ASSERT(x >= m_rightStart);
    MRW_ASSERT(x <= Width());
    bool cut = false;
    // Our rule for LeftEnd: the value before the move is the starting maximum, and every line
    // raises it, by the cut column where it cuts a run and otherwise by the end of its last
    // left run, also after a cut has been found. A line whose right part already starts right
    // of x (after a crooked SetGap) keeps its left part, which may end right of x; taking x
    // alone on a cut would lose it. After a straight move from the left edge this is the
    // same as taking x on a cut, since no left part then ends right of x.
    int leftEnd = m_leftEnd, rightStart = Width();
    for (Entry& e : m_entries) {
        const uint32_t* r = e.run;
        while (EndOf(r) <= x) ++r;
        e.run = r;
        if (StartOf(r) < x) {
            e.position = x;
            cut = true;
            leftEnd = std::max(leftEnd, x);
        } else {
            e.position = StartOf(r);
            leftEnd = std::max(leftEnd, EndBefore(r));
        }
        rightStart = std::min(rightStart, e.position);
    }
    m_leftEnd = leftEnd;
    m_rightStart = rightStart;
    // A clean straight cut can only touch where a left part ends exactly where the next
    // line's right part starts.
    if (!cut && rightStart == leftEnd && m_lineCount >= 2) cut = LinesTouch();
    m_cutsInk = cut;
}

void CRLEBoundBody::MoveToPath(const int* positions, int count) {
    MRW_ASSERT(count == m_lineCount && count >= 1);
    for (int i = 0; i < count; ++i) {
        const int x = positions[i];
        MRW_ASSERT(x >= 0 && x <= RLE_BOUND_EMPTY);
        Entry& e = m_entries[size_t(i)];
        const uint32_t* r = e.run;
        while (EndOf(r) <= x) ++r;
        e.run = r;
        e.position = !IsClosing(r) && StartOf(r) < x ? x : StartOf(r);
    }
    Recompute();
}

bool CRLEBoundBody::FindSplit(int leftLimit, int rightLimit, std::vector<Entry>& path) const {
    const int n = m_lineCount;
    path.assign(static_cast<size_t>(n), Entry{nullptr, 0});
    if (n == 0) return true;
    const uint32_t* base = m_image.GetRunData();
    // A gap from which the lines below have no split is never tried again: what the lines
    // below may take depends only on this line's gap.
    std::vector<uint8_t> dead(size_t(m_image.GetRunDataLength()), 0);
    std::vector<const uint32_t*> cur(static_cast<size_t>(n));
    int i = 0;
    cur[0] = FirstStartingAt(LineStartOf(m_entries[0].run), rightLimit);
    for (;;) {
        const int prevLeft = i ? EndBefore(path[size_t(i) - 1].run) : -1;
        const int prevRight = i ? path[size_t(i) - 1].position : RLE_BOUND_EMPTY;
        const uint32_t* found = nullptr;
        for (const uint32_t* r = cur[size_t(i)];; ++r) {
            const int left = EndBefore(r);
            if (left > leftLimit) break;
            if (!dead[size_t(r - base)] && !SplitsTouch(prevLeft, prevRight, left, StartOf(r))) {
                found = r;
                break;
            }
            if (IsClosing(r)) break;
        }
        if (found) {
            cur[size_t(i)] = found;
            path[size_t(i)] = Entry{found, StartOf(found)};
            if (++i == n) return true;
            cur[size_t(i)] = FirstStartingAt(LineStartOf(m_entries[size_t(i)].run), rightLimit);
            continue;
        }
        if (i == 0) return false;
        --i;
        dead[size_t(cur[size_t(i)] - base)] = 1;
    }
}

void CRLEBoundBody::SetGap(int leftEnd, int rightStart) {
    const int width = Width();
    MRW_ASSERT(leftEnd >= 0 && leftEnd <= width);
    MRW_ASSERT(rightStart >= 0 && rightStart <= width);
    MRW_ASSERT(rightStart >= m_rightStart);
    MRW_ASSERT(leftEnd >= m_leftEnd);
    if (leftEnd < rightStart) {
        MoveTo(rightStart);
        MRW_ASSERT(m_leftEnd == leftEnd);
        MRW_ASSERT(m_rightStart == rightStart && !m_cutsInk);
        return;
    }
    // The simple split: every line parts at its first run starting at rightStart or later.
    std::vector<Entry> split(m_entries.size());
    bool simple = true;
    int maxLeft = -1, minRight = RLE_BOUND_EMPTY;
    for (int i = 0; i < m_lineCount && simple; ++i) {
        const uint32_t* r = FirstStartingAt(LineStartOf(m_entries[size_t(i)].run), rightStart);
        const int left = EndBefore(r), right = StartOf(r);
        if (left > leftEnd) simple = false;
        if (i && SplitsTouch(EndBefore(split[size_t(i) - 1].run), split[size_t(i) - 1].position,
                             left, right))
            simple = false;
        split[size_t(i)] = Entry{r, right};
        maxLeft = std::max(maxLeft, left);
        minRight = std::min(minRight, right);
    }
    if (!(simple && maxLeft == leftEnd && minRight == rightStart)) {
        const bool found = FindSplit(leftEnd, rightStart, split);
        MRW_ASSERT(found);
    }
    m_entries = std::move(split);
    m_leftEnd = leftEnd;
    m_rightStart = rightStart;
    m_cutsInk = 0;
}

void CRLEBoundBody::Erode(int t) {
    MRW_ASSERT(t >= 1);
    if (!m_cutsInk) return;
    const int n = m_lineCount;
    const int firstLeftEnd = m_leftEnd, firstRightStart = m_rightStart;
    auto cutAt = [&](int i) { return m_entries[size_t(i)].position > StartOf(m_entries[size_t(i)].run); };
    auto rightPiece = [&](int i) { return EndOf(m_entries[size_t(i)].run) - m_entries[size_t(i)].position; };
    auto leftPiece = [&](int i) { return m_entries[size_t(i)].position - StartOf(m_entries[size_t(i)].run); };

    // Thin right pieces of cut runs go to the left part.
    int oldLeftEnd = m_leftEnd;
    for (int i = 0; i < n; ++i) {
        if (!cutAt(i) || rightPiece(i) > t) continue;
        if (i + 1 < n && cutAt(i + 1) && rightPiece(i + 1) > t) continue;
        Entry& e = m_entries[size_t(i)];
        ++e.run;
        e.position = StartOf(e.run);
    }
    Recompute();
    MRW_ASSERT(m_leftEnd <= oldLeftEnd + t);

    // Thin left pieces go to the right part.
    int oldRightStart = m_rightStart;
    for (int i = 0; i < n; ++i) {
        if (!cutAt(i) || leftPiece(i) > t) continue;
        if (i + 1 < n && cutAt(i + 1) && leftPiece(i + 1) > t) continue;
        m_entries[size_t(i)].position = StartOf(m_entries[size_t(i)].run);
    }
    Recompute();
    MRW_ASSERT(m_rightStart >= oldRightStart - t);

    // Short runs that stick out of one line alone change sides.
    const int lo = m_rightStart - t, hi = m_leftEnd + t;
    for (int i = 1; i + 1 < n; ++i) {
        if (cutAt(i)) continue;
        Entry& e = m_entries[size_t(i)];
        const int above = m_entries[size_t(i) - 1].position, below = m_entries[size_t(i) + 1].position;
        if (e.position < above && e.position < below) {
            if (!IsClosing(e.run) && EndOf(e.run) - StartOf(e.run) <= t && EndOf(e.run) <= hi) {
                ++e.run;
                e.position = StartOf(e.run);
            }
        } else if (e.position > above && e.position > below) {
            const uint32_t* prev = e.run - 1;
            if (*prev != RLE_LINE_END && EndOf(prev) - StartOf(prev) <= t && StartOf(prev) >= lo) {
                e.run = prev;
                e.position = StartOf(prev);
            }
        }
    }
    Recompute();
    MRW_ASSERT(m_rightStart >= lo && m_leftEnd <= hi);
    MRW_ASSERT(m_leftEnd <= firstLeftEnd + 2 * t && m_rightStart >= firstRightStart - 2 * t);
}

bool CRLEBoundBody::ExistsPathRightOf(int a, int b) const {
    // Both limits left of the bound: in every line the right part starts at RightStart or
    // later, so a cut whose left ink ends by a < RightStart never passes right of it.
    if (std::max(a, b) < std::min(m_leftEnd, m_rightStart)) return false;
    // Our rules: a question about a cut that may not exist answers false when there is none
    // (the caller cannot know beforehand without this very search), and there is no quick
    // yes for limits right of the whole bound: the cut must be found first (there may be
    // none), and the one found may be the bound itself (when every right part is empty).
    // The line-by-line comparison costs less than the search.
    std::vector<Entry> path;
    if (!FindSplit(a, b, path)) return false;
    MRW_ASSERT(int(path.size()) == m_lineCount);
    bool less = false;
    for (int i = 0; i < m_lineCount; ++i) {
        const int p = m_entries[size_t(i)].position, q = path[size_t(i)].position;
        if (p > q) return false;
        if (p < q) less = true;
    }
    return less;
}

bool CRLEBoundBody::EqualWithin(const CRLEBoundBody& other, int t) const {
    MRW_ASSERT(t >= 0);
    MRW_ASSERT(SameImage(other));
    if (std::abs(m_rightStart - other.m_rightStart) > t) return false;
    if (std::abs(m_leftEnd - other.m_leftEnd) > t) return false;
    const int width = Width();
    for (int i = 0; i < m_lineCount; ++i) {
        const int p = std::min(Position(i), width), q = std::min(other.Position(i), width);
        if (std::abs(p - q) > t) return false;
    }
    return true;
}

void CRLEBoundBody::TakeRightmost(const CRLEBoundBody& other) {
    MRW_ASSERT(SameImage(other));
    for (int i = 0; i < m_lineCount; ++i)
        if (other.Position(i) > Position(i)) m_entries[size_t(i)] = other.m_entries[size_t(i)];
    Recompute();
}

int CRLEBoundBody::Compare(const CRLEBoundBody& other) const {
    if (this == &other) return 0;
    MRW_ASSERT(SameImage(other));
    if (std::max(m_leftEnd, m_rightStart) < std::min(other.m_leftEnd, other.m_rightStart)) return -1;
    if (std::min(m_leftEnd, m_rightStart) > std::max(other.m_leftEnd, other.m_rightStart)) return 1;
    bool pos = false, neg = false;
    for (int i = 0; i < m_lineCount; ++i) {
        const int d = Position(i) - other.Position(i);
        if (d > 0) pos = true;
        if (d < 0) neg = true;
        if (pos && neg) return 2;
    }
    return pos ? 1 : neg ? -1 : 0;
}

CRLEImage CRLEBoundBody::ExtractBetween(const CRLEBoundBody& left, const CRLEBoundBody& right,
                                        bool trim) {
    MRW_ASSERT(left.SameImage(right));
    const int width = left.Width();
    int first = 0, last = left.m_lineCount;
    if (trim) {
        auto differs = [&](int i) {
            return std::min(left.Position(i), width) != std::min(right.Position(i), width);
        };
        while (first < last && !differs(first)) ++first;
        while (last > first && !differs(last - 1)) --last;
    }
    if (first >= last) return CRLEImage();
    const bool clip = left.m_cutsInk || right.m_cutsInk;
    size_t words = 0;
    for (int i = first; i < last; ++i) {
        const ptrdiff_t runs = right.Line(i).run - left.Line(i).run + (clip ? 1 : 0);
        words += size_t(std::max<ptrdiff_t>(0, runs)) + 1;
    }
    MRW_ASSERT(words <= size_t(INT32_MAX));
    CRLEImageData* data = CRLEImageData::Create(int(words));
    const int dx = -left.m_rightStart;
    uint32_t* out = data->Words();
    for (int i = first; i < last; ++i) {
        const Entry& l = left.Line(i);
        const Entry& r = right.Line(i);
        if (clip) {
            const int x0 = std::min(l.position, width), x1 = std::min(r.position, width);
            out = ClipRLELines(l.run, x0, std::max(x0, x1), out, dx, 1);
        } else {
            for (const uint32_t* p = l.run; p < r.run; ++p)
                *out++ = MakeRLERun(StartOf(p) + dx, EndOf(p) + dx);
            *out++ = RLE_LINE_END;
        }
    }
    data->SetSize(std::max(0, right.m_leftEnd + dx), last - first);
    return CRLEImage(data);
}

void CRLEBoundBody::Shadow(int16_t* out, bool fromTop) const {
    const int width = Width();
    std::fill(out, out + width + 1, int16_t(0));
    const size_t lineWords = size_t(width) / 2 + 2;
    std::vector<uint32_t> unionLine(lineWords, RLE_LINE_END), part(lineWords), merged(lineWords);
    std::vector<int32_t> diff(size_t(width) + 2, 0);
    for (int k = 0; k < m_lineCount; ++k) {
        const Entry& e = m_entries[size_t(fromTop ? k : m_lineCount - 1 - k)];
        if (e.position < width)
            ClipRLELines(e.run, e.position, width, part.data(), 0, 1);
        else
            part[0] = RLE_LINE_END;
        UniteRLELines(unionLine.data(), part.data(), merged.data());
        unionLine.swap(merged);
        for (const uint32_t* p = unionLine.data(); !IsClosing(p); ++p) {
            ++diff[size_t(StartOf(p))];
            --diff[size_t(EndOf(p))];
        }
    }
    int32_t sum = 0;
    for (int x = 0; x <= width; ++x) out[x] = int16_t(sum += diff[size_t(x)]);
}

void CRLEBoundBody::TopShadow(int16_t* out) const { Shadow(out, true); }
void CRLEBoundBody::BottomShadow(int16_t* out) const { Shadow(out, false); }

const uint32_t* CRLEBoundBody::AddColumnCounts(const uint32_t* lines, int n, int16_t* counts,
                                               int endOffset) {
    return AddRLERunMarks(lines, counts, n, endOffset);
}

CRLEBoundBody& CRLEBound::Private() {
    CRLEBoundBody* body = m_body.operator->();
    if (body->RefCount() > 1) m_body = body->Duplicate();
    return *m_body.Get();
}

Mrw::CPtr<CRLEBoundBody> DetachRLEBoundBody(Mrw::CPtr<CRLEBoundBody> body) {
    if (body && body->RefCount() > 1) return Mrw::CPtr<CRLEBoundBody>(body->Duplicate());
    return body;
}
