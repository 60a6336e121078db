#include "lumen/LineFrag/OpenBoundRecognizer.h"

#include <climits>
#include <cstdlib>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/CandidateGray.h"
#include "lumen/LineFrag/OpenBoundCompareCode.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterImageSplitter.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace OpenBound {

bool IsEnabled() {
    return !setupUseOpenBoundRecognizer.IsBuilt() || setupUseOpenBoundRecognizer->Get();
}

bool KeepsMatch(int distance, int minimumWidth, int maximumWidth, int patternWidth, int extent) {
    if (distance < minimumWidth || distance > maximumWidth) return false;
    return std::abs(patternWidth - extent) <= std::max(2, patternWidth / 3);
}

int SearchReach(int widestPattern, int maximumWidth) {
    return int(int64_t(std::min(widestPattern, maximumWidth)) * 5 / 4);
}

SCropRows CropRows(int top, int bottom, int height, int measure, int width) {
    SCropRows out;
    const int t = measure / 10;
    if (top < -t || bottom > height + t) return out;
    int a = std::max(top, 0), b = std::min(bottom, height);
    if (a >= b) return out;
    if (a <= t) a = 0;
    if (b >= height - t) b = height;
    // Rows left both above and below: the match lies inside another character.
    if (a > 0 && b < height) return out;
    out.partial = a > 0 || b < height;
    if (out.partial && b - a >= 3 * width) return out;
    out.refused = false;
    out.top = a;
    out.bottom = b;
    return out;
}

int RowTolerance(int lineHeight) { return std::max(1, (lineHeight + 5) / 10); }

int CutTolerance(int lineHeight) { return (lineHeight + 19) / 20; }

const CGraphemeSet& NarrowCharactersAndBrackets() {
    return Lumen::ModuleConstants().Get<CGraphemeSet>("NarrowAndBracketGraphemes");
}

}  // namespace OpenBound

namespace {

int LeftX(const CGraphBound& cut) { return std::min(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }
int RightX(const CGraphBound& cut) { return std::max(cut.Bound()->LeftEnd(), cut.Bound()->RightStart()); }

}  // namespace

COpenBoundRecognizer::COpenBoundRecognizer(CRasterImageSplitter& splitter, int minimumWidth, int maximumWidth)
    : m_splitter(splitter),
      m_minimumWidth(minimumWidth),
      m_maximumWidth(maximumWidth),
      m_regionEnd(splitter.GetCut()) {
    m_rowOffsets.reserve(128);
}

bool COpenBoundRecognizer::PrepareRegion(const CCache& cache) {
    const CGraphBound& cut = m_splitter.GetCut();
    const CLine& line = m_splitter.GetFragment().GetLine();
    const int reach = OpenBound::SearchReach(cache.WidestFullPattern(), std::max(0, m_maximumWidth));
    const int64_t end = std::min<int64_t>(int64_t(RightX(cut)) + reach, cut.Bound()->Width());
    if (LeftX(cut) > end) return false;
    m_regionEnd = cut;
    if (end > RightX(cut)) m_regionEnd.SetVertical(int(end));
    const SExtractedPiece piece = CGraphBound::ExtractImage(cut, m_regionEnd, true);
    if (piece.image.IsEmpty()) return false;
    m_region = CMetricImage(piece.rect, piece.image, m_splitter.GetBaseLine() - piece.rect.top, line.GetLetterHeight());
    return true;
}

void COpenBoundRecognizer::Run() {
    if (!OpenBound::IsEnabled()) return;
    LineFrag::IGraphFragment& fragment = m_splitter.GetFragment();
    CCache* cache = LineFrag::CurrentCache((fragment.GetSettings().modeWord & 1u) != 0);
    if (cache == nullptr || cache->PatternCount() == 0) return;
    if (!PrepareRegion(*cache)) return;

    const CLine& line = fragment.GetLine();
    m_left = m_region.GetRect().left;
    m_top = m_region.GetRect().top;
    const int rows = line.GetRaster().GetHeight();
    const int f = m_top, e = m_region.GetRect().bottom;
    if (f < 0 || f >= e || e > rows) MRW_INTERNAL_ERROR();
    m_rowOffsets.assign(size_t(rows), 0);
    // Without a gray source the candidate keeps its rows as they are: the offsets stay 0.
    PrepareCandidateGray(m_region, nullptr, m_rowOffsets.data() + f, nullptr);
    if (m_region.GetRect().top != f || m_region.GetRect().bottom != e) MRW_INTERNAL_ERROR();
    std::fill(m_rowOffsets.begin(), m_rowOffsets.begin() + f, m_rowOffsets[size_t(f)]);
    std::fill(m_rowOffsets.begin() + e, m_rowOffsets.end(), m_rowOffsets[size_t(e - 1)]);
    m_smoothing = std::max(1, line.GetStrokeWidth().round_half_away() / 2);

    const COpenBoundCompareCode code = BuildOpenBoundCode(m_region);
    std::vector<CRecVariant> matches;
    cache->PromoteOpenBoundMatch(code, matches, cache->Graphemes(), 0, &OpenBound::NarrowCharactersAndBrackets());
    for (const CRecVariant& match : matches) {
        if (match.weight < OpenBound::kMinimumMatchWeight) continue;
        const CCachePattern* pattern = cache->FindPatternById(CacheMatchInfoOf(match).patternId);
        if (pattern == nullptr || pattern->rightProfile.empty()) MRW_INTERNAL_ERROR();
        PlaceMatch(match, *pattern);
    }
    OpenBound::MergeCandidates(
        m_candidates, line.GetLetterHeight(),
        [](const CGraphBound& a, const CGraphBound& b, int t) { return a.Bound()->EqualWithin(*b.Bound(), t); },
        [](CGraphBound& a, const CGraphBound& b) { a.Combine(b); });
}

int COpenBoundRecognizer::Extent(const CGraphBound& cut) const {
    const CGraphBound& from = m_splitter.GetCut();
    if (cut.Bound()->LineCount() != from.Bound()->LineCount() ||
        int(m_rowOffsets.size()) != cut.Bound()->LineCount())
        MRW_INTERNAL_ERROR();
    // The ink between the two cuts, each row moved by its offset.
    const CRLEImage ink = CRLEBoundBody::ExtractBetween(*from.Bound(), *cut.Bound(), false);
    if (ink.IsEmpty()) return 0;
    int low = INT_MAX, high = INT_MIN;
    const uint32_t* p = ink.GetRunData();
    for (int r = 0; r < ink.GetHeight(); ++r, ++p) {
        int first = -1, last = -1;
        for (; *p != RLE_LINE_END; ++p) {
            if (RLEEnd(*p) <= RLEStart(*p)) continue;
            if (first < 0) first = RLEStart(*p);
            last = RLEEnd(*p);
        }
        if (first < 0) continue;
        low = std::min(low, first + m_rowOffsets[size_t(r)]);
        high = std::max(high, last + m_rowOffsets[size_t(r)]);
    }
    return low > high ? 0 : high - low;
}

void COpenBoundRecognizer::PlaceMatch(const CRecVariant& match, const CCachePattern& pattern) {
    const CCacheMatchInfo info = CacheMatchInfoOf(match);
    const int top = m_top - info.offsetY;
    const int bottom = top + pattern.mapHeight;
    // The profile's map columns in line columns: the region's left edge lies at map column
    // offsetX. Map row 0 lies yMargin rows above the glyph's top.
    std::vector<int> profile(pattern.rightProfile.size());
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = m_left + pattern.rightProfile[i] - info.offsetX;
    const CGraphBound& from = m_splitter.GetCut();
    CGraphBound cut = from;
    cut.SetFromProfile(profile.data(), int(profile.size()), top - pattern.yMargin, m_rowOffsets.data());
    if (from.Bound()->Compare(*cut.Bound()) != -1) return;
    const int toEnd = cut.Bound()->Compare(*m_regionEnd.Bound());
    if (toEnd != 0 && toEnd != -1) return;

    const int distance = LeftX(cut) - RightX(from);
    if (!OpenBound::KeepsMatch(distance, m_minimumWidth, m_maximumWidth, pattern.mapWidth, Extent(cut))) return;
    const CLine& line = m_splitter.GetFragment().GetLine();
    const auto& gaps = line.GetGaps();
    if (cut.Bound()->CutsInk() && cut.GetGapIndex() >= 0 && cut.GetGapIndex() < int(gaps.size())) {
        const CGap& gap = gaps[size_t(cut.GetGapIndex())];
        // A cut just past a gap that reaches far into the ink after it stops inside a letter.
        if (LeftX(cut) - CLine::GapEnd(gap) <= m_smoothing &&
            RightX(cut) - CLine::GapStart(gap) > line.GetLetterHeight() / 6)
            return;
    }
    m_candidates.push_back(COpenBoundCandidate{match, cut, top, bottom});
}

CRasterImageRecognizer* COpenBoundRecognizer::CreateRecognizer(int index, bool& partial) {
    partial = false;
    if (index < 0 || index >= int(m_candidates.size())) MRW_INTERNAL_ERROR();
    const COpenBoundCandidate& c = m_candidates[size_t(index)];
    const CGraphBound& from = m_splitter.GetCut();
    LineFrag::IGraphFragment& fragment = m_splitter.GetFragment();
    const SExtractedPiece piece = CGraphBound::ExtractImage(from, c.cut, true);
    if (piece.image.IsEmpty()) return nullptr;
    const int measure = fragment.GetLine().GetLetterHeight();
    CMetricImage image(piece.rect, piece.image, m_splitter.GetBaseLine() - piece.rect.top, measure);
    const int h = piece.image.GetHeight();
    const OpenBound::SCropRows rows =
        OpenBound::CropRows(c.top - piece.rect.top, c.bottom - piece.rect.top, h, measure, INT_MAX / 4);
    if (rows.refused) return nullptr;
    partial = rows.partial;
    uint8_t state = CImageRecognizer::RS_Forced;
    if (partial) {
        const int total = image.GetRowCounts().total;
        image.CropToRows(rows.top, rows.bottom, false);
        if (image.GetImage().IsEmpty()) return nullptr;
        const int kept = image.GetRowCounts().total;
        const Mrw::CRect& r = image.GetRect();
        if (r.Height() >= 3 * r.Width()) return nullptr;
        state |= CImageRecognizer::RS_Doubtful;
        if (5 * (total - kept) > total) state |= CImageRecognizer::RS_Optional;
    }
    auto* recognizer = new CRasterImageRecognizer(image, fragment.GetLine(), fragment, &from);
    recognizer->SetState(uint8_t(recognizer->GetState() | state));
    return recognizer;
}

void COpenBoundRecognizer::RemoveCandidates(int first, int count) {
    if (first < 0 || count < 0 || first + count > int(m_candidates.size())) MRW_INTERNAL_ERROR();
    m_candidates.erase(m_candidates.begin() + first, m_candidates.begin() + first + count);
}
