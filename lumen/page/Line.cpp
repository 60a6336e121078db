#include "lumen/page/Line.h"

#include <algorithm>
#include <climits>

#include "lumen/page/BaseLineAdjustment.h"
#include "lumen/page/BoldEstimate.h"
#include "lumen/page/CMC7Line.h"
#include "lumen/page/DraftPrinterLine.h"
#include "lumen/page/E13bLine.h"
#include "lumen/page/IndexLine.h"
#include "lumen/page/LineRasterPreparation.h"
#include "lumen/page/LineRuns.h"
#include "lumen/page/MonospaceLine.h"
#include "lumen/page/OcrALine.h"
#include "lumen/page/TopLevelLineImage.h"
#include "lumen/page/TypesetLine.h"
#include "lumen/page/TypewriterLine.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

int RoundHalfUp(const Mrw::rational& r) {
    // num / den with den > 0, halves up
    const int64_t n = r.numerator(), d = r.denominator();
    int64_t q = (2 * n + d);
    int64_t den = 2 * d;
    return int(q >= 0 ? q / den : -((-q + den - 1) / den));
}

}  // namespace

CLine::CLine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context)
    : m_desc(description), m_image(image), m_private(image), m_context(context) {
    // The private copy is changed by some line steps; the shared image never is.
    m_private.Detach();
    m_firstBase = m_secondBase = m_desc.baseInBand;
    m_minSpace = m_maxCharGap = m_desc.lineHeight;
    m_meanSpace = -1;
    if (m_desc.baseInBand < 1 || m_desc.lineHeight < 1 || m_image.IsEmpty()) MRW_INTERNAL_ERROR();
    // h / 8 rounded half up, at least 3
    m_minCutWidth = std::max(3, (m_desc.lineHeight + 4) / 8);
}

CLine::~CLine() = default;

void CLine::MarkGap(CGap& g, int kind) {
    g.kind = kind;
    // spaces and character gaps are both places to cut: flags 0 and 1 set, 2 and 3 cleared
    g.flags = uint8_t((g.flags & ~0x0Fu) | 0x03u);
}

void CLine::BuildGapList() {
    if (m_hasGapList) MRW_INTERNAL_ERROR();
    const int h = GetLetterHeight();
    CGapFinder finder(m_image, h);
    if (GetTextType() & LT_FIXED_WIDTH_MASK) finder.SetMaxDrift(std::max(3, h / 8));
    finder.FindGaps();
    m_gaps.clear();
    for (int i = 0; i < finder.GetGapCount(); ++i) m_gaps.push_back(finder.GetGap(i));
    if (m_gaps.empty() || m_gaps.front().left != 0) MRW_INTERNAL_ERROR();
    if (m_gaps.back().right != m_image.GetWidth()) MRW_INTERNAL_ERROR();
    m_hasGapList = true;
    for (CGap& g : m_gaps) g.kind = 1;
    MarkGap(m_gaps.front(), 0);
    MarkGap(m_gaps.back(), 0);
    ColumnProfiles(m_image, m_colCount, m_colTop, m_colBottom);
}

void CLine::EstimateStroke() {
    const int h = GetLetterHeight();
    CBoldEstimate bold(*this);
    bold.Evaluate();
    if (!(GetTextType() & LT_UNUSUAL_KIND_MASK)) {
        if (bold.IsBold() && (m_state & 2))
            m_desc.style |= LT_BOLD;
        else
            m_desc.style &= ~uint32_t(LT_BOLD);
    }
    m_stroke = bold.IsStrokeValid() ? bold.GetStrokeWidth() : Mrw::rational(std::max(2, h / 10), 1);
}

const CContextGraphemeSet* CLine::CurrentAlphabet() {
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr || session->GetCurrentParams() == nullptr) return nullptr;
    const CContextGraphemeSet* set =
        session->Pool().GetContext(session->GetCurrentParamsHandle()).GetGraphemeSet();
    // A context that names no grapheme at all (the stand-in one) says nothing about the
    // alphabet: an empty set must not refuse every period and every leader.
    return set != nullptr && !set->IsEmpty() ? set : nullptr;
}

bool CLine::AlphabetHas(char16_t c) {
    const CContextGraphemeSet* alphabet = CurrentAlphabet();
    if (alphabet == nullptr) return true;
    const char16_t text[2] = {c, 0};
    int id = -1;
    return FindGraphemeByText(text, id) && alphabet->Has(id);
}

int CLine::CurrentTextStyle() {
    CRecognizerSession* session = CRecognizerSession::Current();
    const IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    return params != nullptr ? params->GetTextTypeCode() : 0;
}

void CLine::BuildRowCosts(bool alphabetHasPunctuation) {
    const int h = GetLetterHeight(), B = GetBaseLineRow(), R = m_image.GetHeight();
    const Mrw::rational s = m_desc.reserved1 < 0 ? Mrw::rational(std::max(2, h / 10), 1) : m_stroke;
    const int64_t n = s.numerator(), d = s.denominator();
    int a = std::max(1, RoundHalfUp(Mrw::rational(n * n, d * d)));
    if (!(GetTextType() & LT_UNUSUAL_KIND_MASK)) a = std::max(1, std::min((2 * a + 1) / 3, (h / 5) * (h / 5)));
    const int c = std::max(1, 3 * a);
    const int b = alphabetHasPunctuation ? std::max(1, (a + 1) / 2) : a;
    m_costs.assign(size_t(std::max(R, 0)), 0);
    const int bound1 = std::max(0, B - 3 * h / 2), bound2 = std::max(0, B - h / 4),
              bound3 = std::max(0, std::min(R, B + h / 4));
    for (int r = 0; r < R; ++r) {
        int k = c;
        if (r >= bound1 && r < bound2) k = a;
        else if (r >= bound2 && r < bound3) k = b;
        if (r < bound1) k = c;
        m_costs[size_t(r)] = (k + 999) / k;
    }
    m_largestThickness = std::max({a, b, c});
}

bool CLine::IsCutAllowed(int top, int n, const int* crossings, int baseLine) const {
    if (m_costs.empty()) MRW_INTERNAL_ERROR();
    const int last = int(m_costs.size()) - 1;
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const int r = std::clamp(GetBaseLineRow() - baseLine + top + i, 0, last);
        sum += int64_t(crossings[i]) * m_costs[size_t(r)];
    }
    return sum <= 1000;
}

void CLine::FindCutCandidates() {
    if (m_cutFinder) MRW_INTERNAL_ERROR();
    // the cut finder's ratio must be positive; a missing scale counts as 1
    const int rn = m_desc.scale.numerator() > 0 ? m_desc.scale.numerator() : 1;
    const int rd = m_desc.scale.denominator() > 0 ? m_desc.scale.denominator() : 1;
    m_cutFinder = std::make_unique<CCutFinder>(m_image, GetLetterHeight(), GetBaseLineRow(), rn, rd);
    m_cutFinder->FindCuts();
    FilterCutCandidates(*m_cutFinder);
}

void CLine::FilterCutCandidates(CCutFinder& finder) const {
    Mrw::CArray<CCut>& cuts = finder.Cuts();
    const int t = m_minCutWidth;
    Mrw::CArray<CCut> kept;
    int k = 0;
    const int n = cuts.GetSize();
    for (const CGap& g : m_gaps) {
        while (k < n && cuts[k].position <= GapStart(g) - t) kept.Add(cuts[k++]);
        while (k < n && cuts[k].position < GapEnd(g) + t) ++k;
    }
    while (k < n) kept.Add(cuts[k++]);
    cuts = std::move(kept);
}

void CLine::SetSpaceStatistics(int minSpace, int maxCharGap, int meanSpace) {
    if (minSpace < maxCharGap || maxCharGap < 0) MRW_INTERNAL_ERROR();
    m_minSpace = minSpace;
    m_maxCharGap = maxCharGap;
    m_meanSpace = meanSpace;
}

void CLine::ClassifyGapsByWidth(int a, int n) {
    const int count = int(m_gaps.size());
    for (int i = 1; i + 1 < count; ++i) {
        const int span = GapSpan(m_gaps[size_t(i)]);
        MarkGap(m_gaps[size_t(i)], span > a ? 0 : span < n ? 2 : 1);
    }
    if (count > 0) {
        MarkGap(m_gaps.front(), 0);
        MarkGap(m_gaps.back(), 0);
    }
}

void CLine::ComputeMeanSpaceWidth() {
    // The narrowest white width of a space, not its span: a crooked space has a negative span.
    // A space wider than 18/10 of the letter height counts as that much, so that one wide
    // stretch of white (a tab, a column gap) does not make every space of the line look narrow.
    const int cap = 18 * GetLetterHeight() / 10;
    int64_t sum = 0;
    int64_t count = 0;
    for (size_t i = 1; i + 1 < m_gaps.size(); ++i)
        if (m_gaps[i].kind == 0) sum += std::min<int>(m_gaps[i].narrow, cap), ++count;
    if (count == 0) {
        m_meanSpace = -1;
        return;
    }
    // rounded half away from zero
    const int64_t r = (2 * (sum < 0 ? -sum : sum) + count) / (2 * count);
    m_meanSpace = int(sum < 0 ? -r : r);
}

bool CLine::ClassifyGaps() {
    for (size_t i = 1; i + 1 < m_gaps.size(); ++i) MarkGap(m_gaps[i], 1);
    if (!m_gaps.empty()) {
        MarkGap(m_gaps.front(), 0);
        MarkGap(m_gaps.back(), 0);
    }
    ComputeMeanSpaceWidth();
    return true;
}

bool CLine::IsNoiseRun(int first, int last, bool isolated, bool close) const {
    const int h = GetLetterHeight();
    Mrw::CRect ink;
    bool any = false;
    for (int i = first; i <= last; ++i) {
        const SLineSegment& s = m_segments[size_t(i)];
        const Mrw::CRect box = m_image.CropToRect(Mrw::CRect(s.left, 0, s.right, m_image.GetHeight())).GetBlackBox();
        if (box.IsRectEmpty()) continue;
        Mrw::CRect b(box.left + s.left, box.top, box.right + s.left, box.bottom);
        ink = any ? Mrw::CRect(std::min(ink.left, b.left), std::min(ink.top, b.top), std::max(ink.right, b.right),
                               std::max(ink.bottom, b.bottom))
                  : b;
        any = true;
    }
    if (!any) return true;
    if (isolated) return 3 * ink.Height() < h && 3 * ink.Width() < h;
    if (close) return 10 * ink.Height() <= h;
    return false;
}

void CLine::TrimNoiseAndJoin() {
    const int h = GetLetterHeight(), W = 5 * h / 2;
    auto& s = m_segments;
    // from the right
    // A line keeps its last segment: the trimming only removes noise beside other segments.
    while (s.size() >= 2) {
        const int L = int(s.size()) - 1;
        const int dist = s[size_t(L)].left - s[size_t(L - 1)].right;
        const bool isolated = dist > W && s[size_t(L)].Width() < W;
        const bool close = dist < h;
        if (IsNoiseRun(L, L, isolated, close)) {
            s.pop_back();
            continue;
        }
        int first = L;
        while (first > 0 && s[size_t(first)].left - s[size_t(first - 1)].right < h && s[size_t(first - 1)].Width() < W)
            --first;
        if (first == L) break;
        const bool runIsolated = first == 0 || s[size_t(first)].left - s[size_t(first - 1)].right > W;
        if (first > 0 && runIsolated && IsNoiseRun(first, L, true, false)) {
            s.erase(s.begin() + first, s.end());
            continue;
        }
        break;
    }
    // from the left
    while (s.size() >= 2) {
        const int last = int(s.size()) - 1;
        const int dist = s[1].left - s[0].right;
        const bool isolated = dist > W && s[0].Width() < W;
        const bool close = dist < h;
        if (IsNoiseRun(0, 0, isolated, close)) {
            s.erase(s.begin());
            continue;
        }
        int end = 0;
        while (end < last && s[size_t(end + 1)].left - s[size_t(end)].right < h && s[size_t(end + 1)].Width() < W) ++end;
        if (end == 0) break;
        const bool runIsolated = end == last || s[size_t(end + 1)].left - s[size_t(end)].right > W;
        if (end < last && runIsolated && IsNoiseRun(0, end, true, false)) {
            s.erase(s.begin(), s.begin() + end + 1);
            continue;
        }
        break;
    }
    if ((GetLineFlags() & LF_JOIN_SEGMENTS) && !s.empty()) {
        SLineSegment one = s.front();
        one.right = s.back().right;
        one.gapAfter = s.back().gapAfter;
        bool allContinue = true, sameKnown = true;
        for (const SLineSegment& x : s) {
            one.widest = std::max(one.widest, x.widest);
            allContinue = allContinue && (x.flags & SEG_KNOWN);
            sameKnown = sameKnown && x.known == s.front().known;
        }
        one.flags &= ~uint32_t(SEG_CUT_AFTER);
        if (!(allContinue && sameKnown)) one.flags &= ~uint32_t(SEG_KNOWN), one.known = 0;
        s.assign(1, one);
    }
}

bool CLine::EstimateBaseLines(int& first, int& second) {
    SBaseLineParams p{m_image, &m_gaps, GetTextType(), GetLetterHeight(), GetBaseLineRow(), INT32_MAX};
    AdjustBaseLines(p, first, second, (GetLineFlags() & LF_BASE_FLAG) != 0);
    return true;
}

namespace {

// The kinds in the order they are tried; monospace: the kind's line carries the monospace bit.
struct SKindRow {
    uint32_t flag;
    bool monospace;
    enum { kNext, kTypeset, kMustSucceed } onFailure;
};
const SKindRow kKinds[] = {
    {LT_GRID_MARKUP, true, SKindRow::kNext}, {LT_INDEX, false, SKindRow::kMustSucceed},
    {LT_DRAFT_PRINTER, true, SKindRow::kTypeset}, {LT_TYPEWRITER, true, SKindRow::kTypeset},
    {LT_OCR_A, true, SKindRow::kTypeset}, {LT_E13B, false, SKindRow::kMustSucceed},
    {LT_CMC7, true, SKindRow::kTypeset},
};

}  // namespace

Mrw::CPtr<CLine> CreateLineByKind(const CLineRequest& request, const CRLEImage& raster, CTopLevelLineImage* context,
                                  const LineCreator& create) {
    const uint32_t type = request.style;
    for (const SKindRow& row : kKinds) {
        if (!(type & row.flag)) continue;
        CLineRequest r = request;
        if (row.monospace) r.style |= LT_MONOSPACE;
        Mrw::CPtr<CLine> line = create(row.flag, r, raster, context);
        if (!line) break;  // no class of this kind: a typeset line stands in
        if (line->Prepare()) return line;
        if (row.onFailure == SKindRow::kMustSucceed) MRW_INTERNAL_ERROR();
        if (row.onFailure == SKindRow::kTypeset) break;
        // a grid-markup line that fails goes on to the kinds after it
    }
    CLineRequest r = request;
    r.style &= ~uint32_t(LT_MONOSPACE);
    Mrw::CPtr<CLine> line = create(0, r, raster, context);
    if (!line || !line->Prepare()) MRW_INTERNAL_ERROR();
    return line;
}

int CLineFactory::PrepareRaster(CLineRequest& request, CRLEImage& raster) {
    return PrepareImageByFlags(request, raster);
}

Mrw::CPtr<CLine> CreateLineOfKind(uint32_t kind, const CLineRequest& r, const CRLEImage& image,
                                  CTopLevelLineImage* c, SMonospacePageState* state) {
    switch (kind) {
    case 0: return Mrw::CPtr<CLine>(new CTypesetLine(image, r, c));
    case LT_GRID_MARKUP: return Mrw::CPtr<CLine>(new CMonospaceMarkupLine(image, r, c, state));
    case LT_INDEX: return Mrw::CPtr<CLine>(new CIndexLine(image, r, c));
    case LT_DRAFT_PRINTER: return Mrw::CPtr<CLine>(new CDraftPrinterLine(image, r, c, state));
    case LT_TYPEWRITER: return Mrw::CPtr<CLine>(new CTypewriterLine(image, r, c, state));
    case LT_OCR_A: return Mrw::CPtr<CLine>(new COcrALine(image, r, c, state));
    case LT_E13B: return Mrw::CPtr<CLine>(new CE13bLine(image, r, c));
    case LT_CMC7: return Mrw::CPtr<CLine>(new CCMC7Line(image, r, c));
    default: return nullptr;
    }
}

Mrw::CPtr<CLine> CLineFactory::CreateLine(const CLineRequest& request, const CRLEImage& raster,
                                          CTopLevelLineImage* context) {
    SMonospacePageState* state = &m_monospace;
    return CreateLineByKind(request, raster, context,
                            [state](uint32_t kind, const CLineRequest& r, const CRLEImage& image,
                                    CTopLevelLineImage* c) { return CreateLineOfKind(kind, r, image, c, state); });
}
