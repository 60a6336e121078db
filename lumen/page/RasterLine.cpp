#include "lumen/page/RasterLine.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "lumen/page/BaseLineAdjustment.h"
#include "lumen/page/TopLevelLineImage.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace {

std::atomic<SegmentFragmentCreator> g_fragmentCreator{nullptr};

}  // namespace

void SetSegmentFragmentCreator(SegmentFragmentCreator creator) { g_fragmentCreator.store(creator); }
SegmentFragmentCreator GetSegmentFragmentCreator() { return g_fragmentCreator.load(); }

CRasterLine::CRasterLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context)
    : CLine(image, description, context) {}

CRasterLine::~CRasterLine() = default;

bool CRasterLine::LeadersSwitchedOff() {
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr) return false;
    IRecognizerParams* params = session->GetCurrentParams();
    return params != nullptr && (params->GetFlags() & 0x100) != 0;
}

bool CRasterLine::Prepare() {
    BuildGapList();
    m_bound = std::make_unique<CGraphBound>(*this);
    if (m_desc.reserved1 < 0) m_state &= ~2u;
    EstimateStroke();
    BuildRowCosts(AlphabetHas(u'.') || AlphabetHas(u','));
    if (!ClassifyGaps()) return false;
    FindCutCandidates();
    if (m_leadersFound) MRW_INTERNAL_ERROR();
    m_leadersFound = true;
    if (!LeadersSwitchedOff()) {
        CLeaderFinder finder(GetBaseLineRow(), m_image.GetWidth(), m_image.GetHeight(), GetLetterHeight(),
                             m_colCount, m_colTop, m_colBottom);
        finder.FindLeaders();
        m_leaders = finder.GetLeaders();
    }
    const bool found = EstimateBaseLines(m_firstBase, m_secondBase);
    m_state = found ? (m_state | 1u) : (m_state & ~1u);
    ForcedBreaksToSpaces();
    BuildCells();
    TrimNoiseAndJoin();
    return true;
}

void CRasterLine::ForcedBreaksToSpaces() {
    for (size_t i = 1; i + 1 < m_gaps.size(); ++i) {
        CGap& g = m_gaps[i];
        // A crooked gap holds the columns its passage drifts over.
        const int lo = std::min<int>(g.left, g.right), hi = std::max<int>(std::max<int>(g.left, g.right), lo + 1);
        for (int x : m_forcedBreaks)
            if (x >= lo && x < hi) {
                MarkGap(g, 0);
                break;
            }
    }
}

bool CRasterLine::EstimateBaseLines(int& first, int& second) {
    int limit = INT32_MAX;
    for (const SLeader& l : m_leaders)
        if (l.kind == LK_ON_BASE) {
            limit = l.left;
            break;
        }
    const int h = GetLetterHeight();
    SBaseLineParams p{m_image, &m_gaps, GetTextType(), h, GetBaseLineRow(), limit};
    if (!EstimateBaseLinesOfStretches(p, first, second)) {
        // Without a stretch of text, only a line of narrow characters no wider than its letter
        // height (a lone character) is measured whole; any other keeps the block's base line.
        if ((GetLineFlags() & LF_BASE_FLAG) != 0 && m_image.GetWidth() < h)
            EstimateWholeLine(p, false, first, second);
        else
            first = second = GetBaseLineRow();
    }
    UnifyBaseLines(first, second, h);
    return true;
}

bool CRasterLine::TestCellRange(int x0, int x1, bool narrow) const {
    (void)narrow;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_image.GetWidth());
    for (int x = x0; x < x1; ++x)
        if (m_colCount[size_t(x)] > 0) return false;
    return true;
}

void CRasterLine::BuildCells() {
    m_segments.clear();
    const int n = int(m_gaps.size());
    if (n < 1) MRW_INTERNAL_ERROR();
    // A gap list of one record is white from margin to margin: the line has no segment.
    if (n < 2) return;
    // Gaps inside a leader do not part it.
    for (int i = 1; i + 1 < n; ++i)
        for (const SLeader& l : m_leaders)
            if (m_gaps[size_t(i)].left >= l.left && m_gaps[size_t(i)].right <= l.right) m_gaps[size_t(i)].kind = 2;
    auto addPiece = [&](int left, int right, int gapBefore, int gapAfter, char16_t known, bool isLeader) {
        if (right <= left || TestCellRange(left, right, false)) return;
        // tighten to the inked columns
        while (m_colCount[size_t(left)] == 0) ++left;
        while (m_colCount[size_t(right - 1)] == 0) --right;
        SLineSegment s;
        s.left = left;
        s.right = right;
        s.gapBefore = gapBefore;
        s.gapAfter = gapAfter;
        // A leader's character is given only when the recognition may give it; otherwise the
        // segment is recognized like any other.
        if (isLeader && known != 0 && AlphabetHas(known)) s.flags |= SEG_KNOWN, s.known = known;
        m_segments.push_back(s);
    };
    auto addRange = [&](int left, int right, int gapBefore, int gapAfter) {
        // cut out the leaders inside the range
        for (const SLeader& l : m_leaders) {
            if (l.right <= left || l.left >= right) continue;
            addPiece(left, std::max(left, l.left), gapBefore, gapAfter, 0, false);
            addPiece(std::max(left, l.left), std::min(right, l.right), gapBefore, gapAfter,
                     l.character, true);
            left = std::min(right, l.right);
        }
        addPiece(left, right, gapBefore, gapAfter, 0, false);
    };
    if (!SplitsAtSpaces() && m_forcedBreaks.empty()) {
        addRange(0, m_image.GetWidth(), 0, n - 1);
    } else {
        int prev = 0;
        for (int i = 1; i < n; ++i) {
            if (m_gaps[size_t(i)].kind != 0) continue;
            const CGap& a = m_gaps[size_t(prev)];
            const CGap& b = m_gaps[size_t(i)];
            addRange(std::max(a.left, a.right), std::min(b.left, b.right), prev, i);
            prev = i;
        }
    }
    // cut flags and widest pieces
    for (size_t k = 0; k < m_segments.size(); ++k) {
        SLineSegment& s = m_segments[k];
        if (k + 1 == m_segments.size())
            s.flags = (GetLineFlags() & LF_CONTINUES) ? (s.flags | SEG_CUT_AFTER) : (s.flags & ~uint32_t(SEG_CUT_AFTER));
        else
            s.flags = CutAfterAllowed(s, m_segments[k + 1]) ? (s.flags | SEG_CUT_AFTER) : (s.flags & ~uint32_t(SEG_CUT_AFTER));
        int widest = 0, run = 0;
        for (int x = s.left; x < s.right; ++x) {
            bool white = m_colCount[size_t(x)] == 0;
            run = white ? 0 : run + 1;
            widest = std::max(widest, run);
        }
        if (widest < 1) MRW_INTERNAL_ERROR();
        s.widest = widest;
    }
}

bool CRasterLine::CutAfterAllowed(const SLineSegment& segment, const SLineSegment& next) const {
    // A known character that may not be split goes with the segment before it.
    if ((next.flags & SEG_KNOWN) != 0 && next.value == 0) return false;
    // A real gap inside the segment (a space, or a gap as wide as a cut) already parts it.
    for (const CGap& g : m_gaps) {
        const int span = GapSpan(g);
        if (span <= 0 || g.left < segment.left || g.right > segment.right) continue;
        if (g.kind == 0 || span >= GetMinimalCutWidth()) return false;
    }
    return true;
}

CRLEImage CRasterLine::GetSegmentImage(int first, int last, int& dx) const {
    if (first < 0 || last < first || last >= int(m_segments.size())) MRW_INTERNAL_ERROR();
    const int left = m_segments[size_t(first)].left, right = m_segments[size_t(last)].right;
    if (first == 0 && last + 1 == int(m_segments.size()) && left <= m_gaps.front().right &&
        right >= m_gaps.back().left) {
        dx = 0;
        return m_image;
    }
    dx = left;
    return m_image.CropToRect(Mrw::CRect(left, 0, right, m_image.GetHeight()));
}

Mrw::CPtr<Mrw::IObject> CRasterLine::CreateSegmentFragment(int segment) {
    if (segment < 0 || segment >= int(m_segments.size())) MRW_INTERNAL_ERROR();
    SegmentFragmentCreator create = GetSegmentFragmentCreator();
    if (create == nullptr) MRW_INTERNAL_ERROR();
    return create(*this, segment);
}

int CRasterLine::EstimateMeanIntervalLength(const CLine& line, int limit) {
    const auto& g = line.GetGaps();
    int64_t sum = 0, count = 0;
    for (size_t i = 1; i + 1 < g.size(); ++i) {
        const int len = GapSpan(g[i]);
        if (len >= 0 && len < limit) sum += len, ++count;
    }
    int mean = count == 0 ? 1 : int((2 * sum + count) / (2 * count));
    const int h = line.GetLetterHeight();
    mean = std::min(mean, h < 1 ? (h - 3) / 6 : (h + 3) / 6);
    return std::max({mean, h / 15, 2});
}
