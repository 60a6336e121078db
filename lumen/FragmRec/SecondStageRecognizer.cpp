// The second stage: offers, the run over the kept items, the comparison with the first reading
// and the replacement of the words that read better.
#include "lumen/FragmRec/SecondStageRecognizer.h"

#include <algorithm>

#include "lumen/FragmRec/ComplexHypothesis.h"
#include "lumen/FragmRec/FragmentRecognizer.h"
#include "lumen/FragmRec/PieceLines.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/Line.h"
#include "lumen/page/MultiFragmentLine.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

bool IsKnownSegment(const CQueuedPiece& p) {
    const std::vector<SLineSegment>& segments = p.line->GetSegments();
    return p.segment >= 0 && size_t(p.segment) < segments.size() &&
           (segments[size_t(p.segment)].flags & SEG_KNOWN) != 0;
}

bool ValidCoords(const CTextCoords& c) {
    return c.firstLine != -1 && !(c.lines.GetSize() == 1 && c.lines[0]->GetSize() == 0);
}

// The line that holds the piece's own image: the source of nested re-read lines.
const CLine& ImageLine(const CLine& line) {
    const CLine* l = &line;
    while (const auto* m = dynamic_cast<const CMultiFragmentLine*>(l)) l = &m->Reference().Source();
    return *l;
}

}  // namespace

bool SecondReadingWins(int coveredPieces, int comparison) {
    if (coveredPieces > 1) return true;
    return coveredPieces == 1 && comparison > 0;
}

void MergeTextCoords(CTextCoords& a, CTextCoords&& b) {
    if (b.firstLine == -1) return;
    if (a.firstLine == -1) {
        a = std::move(b);
        return;
    }
    // The lines of both, from the earlier first line on; a's words of a line come first.
    const int first = std::min(a.firstLine, b.firstLine);
    const int last = std::max(a.firstLine + a.lines.GetSize(), b.firstLine + b.lines.GetSize());
    CTextCoords merged;
    merged.firstLine = first;
    for (int line = first; line < last; ++line) {
        auto words = std::make_unique<CTextCoords::CLineWords>();
        for (const CTextCoords* c : {&a, &b}) {
            const int k = line - c->firstLine;
            if (k < 0 || k >= c->lines.GetSize()) continue;
            const CTextCoords::CLineWords& from = *c->lines[k];
            for (int w = 0; w < from.GetSize(); ++w) words->Add(from[w]);
        }
        merged.lines.Add(std::move(words));
    }
    a = std::move(merged);
    b = CTextCoords();
}

int CSecondStageRecognizer::SItem::LineNumber() const { return line->GetRequest().lineNumber; }

CSecondStageRecognizer::CSecondStageRecognizer() : CTextRecognizer(2) {}

CSecondStageRecognizer::CSecondStageRecognizer(const CLeftContext& source, CPageTextCursor* writer)
    : CTextRecognizer(source, 2), m_writer(writer), m_source(&source) {}

CSecondStageRecognizer::~CSecondStageRecognizer() {
    m_results.clear();
    m_items.clear();
}

bool CSecondStageRecognizer::HasBase() const {
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr || session->GetCurrentParams() == nullptr) return false;
    return session->Pool().GetCache(session->GetCurrentParamsHandle(), false) != nullptr;
}

bool CSecondStageRecognizer::Offer(SRunHypothesis& hypothesis, CTextCoords& coords, int32_t firstStageFlags) {
    m_current = 0;
    m_end = 0;
    m_currentParams = -1;
    if (!hypothesis.hypothesis || !hypothesis.pieces) MRW_INTERNAL_ERROR();
    const CFragmentHypothesis& h = *hypothesis.hypothesis;
    if (int(m_items.size()) > kItemLimit || h.coveredPieces != 1 || h.PieceCount() < 1) return false;
    const CQueuedPiece& piece = h.Pieces()[0];
    if (!piece.line || IsKnownSegment(piece)) return false;
    // A slanted source would need its image straightened first; such a piece is not read again.
    if (ImageLine(*piece.line).GetSlant().numerator() != 0) return false;
    if (piece.image.IsEmpty() || piece.image.GetBlackPixelCount() == 0) return false;
    Mrw::CPtr<CLine> line(new CMultiFragmentLine(ReferenceOf(piece), piece.image));
    if (!line->Prepare() || PieceCount(*line) == 0) return false;
    // The line parts only at forced breaks, and none are given.
    if (PieceCount(*line) != 1) MRW_INTERNAL_ERROR();
    auto item = std::make_unique<SItem>();
    item->line = std::move(line);
    item->pieceFlags = piece.flags & (QP_LINE_ENDS | QP_CONTINUES_PREVIOUS | QP_CONTINUES_NEXT);
    item->recognitionFlags = (firstStageFlags & ~1) | 2;
    item->first = std::move(hypothesis);
    item->coords = std::move(coords);
    coords = CTextCoords();
    m_items.push_back(std::move(item));
    return true;
}

int CSecondStageRecognizer::RemainingWork() const {
    const int items = int(m_items.size());
    const int64_t W = m_source != nullptr ? m_source->workCount : 0;
    const int64_t base = m_largePage ? W / 10 + 5 : items;
    const int64_t r = std::min<int64_t>(items, base - m_linesDone) - m_linesThisRun;
    return int(std::max<int64_t>(0, r));
}

bool CSecondStageRecognizer::Continues(int i) const {
    if (i <= 0 || i >= int(m_items.size())) return false;
    const SItem& a = *m_items[size_t(i - 1)];
    const SItem& b = *m_items[size_t(i)];
    return (a.pieceFlags & QP_CONTINUES_NEXT) && !(a.pieceFlags & QP_LINE_ENDS) &&
           (b.pieceFlags & QP_CONTINUES_PREVIOUS) && b.LineNumber() == a.LineNumber() + 1;
}

void CSecondStageRecognizer::LoadContext(int item) {
    LeftContext() = m_items[size_t(item)]->first.hypothesis->inputContext;
}

void CSecondStageRecognizer::Run(bool largePage) {
    if (m_items.empty()) return;
    m_largePage = largePage;
    // The named caches need no preparation of their own before a run: they learned the page
    // as its words were written.
    const int n = RemainingWork();
    if (n > 0) {
        m_current = 0;
        m_end = 0;
        LoadContext(0);
        bool go = true;
        for (int i = 0; i < n && go; ++i) {
            if (i > 0 && !Continues(i)) Flush();
            RecognizeItem(i, go);
        }
        Flush();
        if (m_writer != nullptr && m_writer->pageText != nullptr) {
            for (size_t k = m_items.size(); k-- > 0;) {
                SItem& item = *m_items[k];
                if (item.results.empty() || !ValidCoords(item.coords)) continue;
                std::vector<const CNormalHypothesis*> fragments;
                for (const SRunHypothesis& r : item.results)
                    fragments.push_back(static_cast<const CNormalHypothesis*>(r.hypothesis.get()));
                ReplaceFragmentWords(*m_writer, fragments, item.coords);
            }
        }
    }
    m_items.clear();
    m_linesDone += m_linesThisRun;
    m_linesThisRun = 0;
}

void CSecondStageRecognizer::RecognizeItem(int i, bool& go) {
    SItem& item = *m_items[size_t(i)];
    SelectParameterSet(*item.line);
    if (item.recognitionFlags != Flags()) {
        Flush();
        SetFlags(item.recognitionFlags);
    }
    Recognize(item.line, (item.pieceFlags & QP_LINE_ENDS) != 0, (item.pieceFlags & QP_CONTINUES_PREVIOUS) != 0,
              (item.pieceFlags & QP_CONTINUES_NEXT) != 0);
    ++m_linesThisRun;
    go = ReportProgress(*item.line);
}

bool CSecondStageRecognizer::ReportProgress(const CLine& line) {
    CPageRecognizer* driver = CPageRecognizer::Current();
    return driver == nullptr || driver->ReportSecondStageProgress(line);
}

void CSecondStageRecognizer::SelectParameterSet(const CLine& line) {
    if (m_writer == nullptr || m_writer->pageText == nullptr) return;
    const CBlockLayoutOptimizer& layout = *m_writer->pageText;
    const int block = line.GetRequest().blockIndex;
    if (block < 0 || block >= layout.GetBlockCount()) return;
    const uint32_t handle = layout.GetBlock(block).GetParamsHandle();
    if (int64_t(handle) == m_currentParams) return;
    layout.GetPageParams().SelectBlock(handle);
    m_currentParams = handle;
}

const CLeftContext* CSecondStageRecognizer::GetEnclosingHypothesis() const {
    if (m_current < 0 || m_current >= int(m_items.size())) return nullptr;
    return &m_items[size_t(m_current)]->first.hypothesis->outputContext;
}

bool CSecondStageRecognizer::AcceptHypothesis(SRunHypothesis hypothesis) {
    if (!hypothesis.hypothesis || m_current >= int(m_items.size())) MRW_INTERNAL_ERROR();
    const int covered = hypothesis.hypothesis->coveredPieces;
    m_end = std::min<int>(m_current + std::max(covered, 0), int(m_items.size()));
    const CFragmentHypothesis& first = *m_items[size_t(m_current)]->first.hypothesis;
    const int comparison =
        covered == 1 ? CompareHypotheses(*hypothesis.hypothesis, first, GetEnclosingHypothesis()) : 0;
    if (SecondReadingWins(covered, comparison)) {
        if (auto* complex = dynamic_cast<CComplexHypothesis*>(hypothesis.hypothesis.get())) {
            for (SRunHypothesis& n : complex->TakeCollected()) m_results.push_back(std::move(n));
        } else if (dynamic_cast<CNormalHypothesis*>(hypothesis.hypothesis.get()) != nullptr) {
            m_results.push_back(std::move(hypothesis));
        }
        if (!m_results.empty()) Emit();
    }
    m_current = std::max(m_end, m_current + 1);
    if (m_current < int(m_items.size())) LoadContext(m_current);
    return true;
}

void CSecondStageRecognizer::Emit() {
    std::vector<CNormalHypothesis*> line;
    for (SRunHypothesis& r : m_results) line.push_back(static_cast<CNormalHypothesis*>(r.hypothesis.get()));
    AnalyzeFinishedLine(line, LeftContext());
    for (CNormalHypothesis* h : line) {
        h->TeachCache();
        h->TeachCacheFromWords();
        h->AddWordsToSpellerCache();
    }
    SItem& item = *m_items[size_t(m_current)];
    for (int k = m_current + 1; k < m_end; ++k) MergeTextCoords(item.coords, std::move(m_items[size_t(k)]->coords));
    item.results = std::move(m_results);
    m_results.clear();
}

}  // namespace FragmRec
