// The text recognizer's queue: immediate and deferred modes, draining, runs and flushing.
#include "lumen/FragmRec/TextRecognizer.h"

#include "lumen/FragmRec/ComplexHypothesis.h"
#include "lumen/FragmRec/FragmentRecognizer.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

ITextContext* g_context = nullptr;

const CRasterLine& RasterLineOf(const CLine& line) {
    const auto* raster = dynamic_cast<const CRasterLine*>(&line);
    if (raster == nullptr) MRW_INTERNAL_ERROR();
    return *raster;
}

}  // namespace

bool CTextContextStandIn::AllowsCrossLineJoin() const { return LineFrag::GetWordContext().IsMarkedLanguage(); }

ITextContext& GetTextContext() {
    static CTextContextStandIn standIn;
    return g_context != nullptr ? *g_context : standIn;
}

ITextContext* SetTextContext(ITextContext* context) noexcept {
    ITextContext* old = g_context;
    g_context = context;
    return old;
}

void AnalyzeFinishedLine(const std::vector<CNormalHypothesis*>& line, CLeftContext& context) {
    try {
        GetTextContext().AnalyzeLine(line, context);
    } catch (const Mrw::CInternalError& e) {
        Mrw::Warning(e);
    }
}

int PieceCount(const CLine& line) { return int(RasterLineOf(line).GetSegments().size()); }

uint32_t PieceFlags(int i, int n, bool lineEnds, bool mayContinuePrevious, bool mayContinueNext) {
    const bool last = i == n - 1, first = i == 0;
    uint32_t f = 0;
    if (lineEnds && last) f |= QP_LINE_ENDS;
    if (mayContinuePrevious && first) f |= QP_CONTINUES_PREVIOUS;
    if (mayContinueNext && last) f |= QP_CONTINUES_NEXT;
    if (first) f |= QP_FIRST_PIECE;
    return f;
}

CQueuedPiece MakeQueuedPiece(const Mrw::CPtr<CLine>& line, int i, uint32_t flags) {
    CQueuedPiece p;
    p.line = line;
    p.segment = i;
    p.flags = flags;
    int dx = 0;
    p.image = RasterLineOf(*line).GetSegmentImage(i, i, dx);
    p.originX = dx;
    p.originY = 0;
    return p;
}

int32_t PredecessorNumber(const CLine& line) { return line.GetRequest().lineNumber - 1; }

CTextRecognizer::CTextRecognizer(int32_t flags) : m_flags(flags) {}

CTextRecognizer::CTextRecognizer(const CLeftContext& context, int32_t flags) : m_leftContext(context), m_flags(flags) {}

CTextRecognizer::~CTextRecognizer() = default;

bool CTextRecognizer::Recognize(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                                bool mayContinueNext) {
    if (!line) MRW_INTERNAL_ERROR();
    if (setupDontPerformFragmentsRecognition->Get()) return true;
    if (GetTextContext().DefersLines()) return RecognizeDeferred(line, lineEnds, mayContinuePrevious, mayContinueNext);
    return RecognizeImmediately(line, lineEnds, mayContinuePrevious, mayContinueNext);
}

bool CTextRecognizer::RecognizeImmediately(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                                           bool mayContinueNext) {
    const int n = PieceCount(*line);
    for (int i = 0; i < n; ++i) {
        const bool first = mayContinuePrevious && i == 0;
        while (MustDrainQueue(*line, first))
            if (!ProcessQueue()) return false;
        m_queue.push_back(MakeQueuedPiece(line, i, PieceFlags(i, n, lineEnds, mayContinuePrevious, mayContinueNext)));
    }
    if (lineEnds && !DrainQueue()) return false;
    return true;
}

bool CTextRecognizer::RecognizeDeferred(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                                        bool mayContinueNext) {
    const int n = PieceCount(*line);
    if (n == 0) return true;
    if (m_heldBack.empty()) {
        for (int i = 0; i < n; ++i)
            m_heldBack.push_back(
                MakeQueuedPiece(line, i, PieceFlags(i, n, lineEnds, mayContinuePrevious, mayContinueNext)));
        return true;
    }
    // The first held-back piece may be read with the new line's last piece.
    uint32_t flags = 0;
    if (lineEnds) flags |= QP_LINE_ENDS;
    if (mayContinuePrevious && n == 1) flags |= QP_CONTINUES_PREVIOUS;
    if (mayContinueNext) flags |= QP_CONTINUES_NEXT;
    if (n == 1) flags |= QP_FIRST_PIECE;
    if (!m_queue.empty()) MRW_INTERNAL_ERROR();
    m_queue.push_back(m_heldBack.front());
    m_queue.push_back(MakeQueuedPiece(line, n - 1, flags));
    if (!ProcessQueue()) return false;
    int remaining = n;
    if (m_queue.empty()) {
        remaining = n - 1;
    } else {
        m_queue.clear();
    }
    for (size_t k = 1; k < m_heldBack.size(); ++k) {
        m_queue.push_back(m_heldBack[k]);
        if (!DrainQueue()) return false;
    }
    m_heldBack.clear();
    for (int i = 0; i < remaining; ++i)
        m_heldBack.push_back(MakeQueuedPiece(line, i, PieceFlags(i, n, lineEnds, mayContinuePrevious, mayContinueNext)));
    return true;
}

bool CTextRecognizer::DrainQueue() {
    while (!m_queue.empty())
        if (!ProcessQueue()) return false;
    return true;
}

bool CTextRecognizer::MustDrainQueue(const CLine& newLine, bool first) const {
    if (m_queue.empty()) return false;
    const CQueuedPiece& last = m_queue.back();
    const bool joins = GetTextContext().AllowsCrossLineJoin() && m_queue.size() < 3 && first &&
                       (last.flags & QP_CONTINUES_NEXT) != 0 && (last.flags & QP_LINE_ENDS) == 0 &&
                       last.line->GetRequest().lineNumber == PredecessorNumber(newLine) &&
                       ((last.line->GetTextType() ^ newLine.GetTextType()) & kJoinTextTypeMask) == 0;
    return !joins;
}

bool CTextRecognizer::ProcessQueue() {
    if (m_queue.empty()) MRW_INTERNAL_ERROR();
    const CLeftContext* enclosing = GetEnclosingHypothesis();
    SFragmentRun run;
    StartRun(run, m_leftContext, enclosing, m_queue.data(), int(m_queue.size()), m_flags);
    SRunHypothesis result = RecognizeRun(run);
    CFragmentHypothesis& h = *result.hypothesis;
    // The run's reading carries the context on: the context after its words, with the counters
    // its CountCharacter added to the context it started from.
    CLeftContext after = h.outputContext;
    CopyCountedFields(after, h.inputContext);
    // Our work count for progress: one for every run read.
    after.workCount = m_leftContext.workCount + 1;
    after.passCounter = m_leftContext.passCounter + (run.passes > 0 ? run.passes - 1 : -1);
    m_leftContext = after;
    const int covered = std::min<int>(h.coveredPieces, int(m_queue.size()));
    m_queue.erase(m_queue.begin(), m_queue.begin() + covered);
    const bool accepted = AcceptHypothesis(std::move(result));
    if (!accepted) m_queue.clear();
    return accepted;
}

void CTextRecognizer::Flush() {
    if (m_queue.empty() && m_heldBack.empty()) return;
    bool go = true;
    for (const CQueuedPiece& p : m_heldBack) {
        m_queue.push_back(p);
        while (go && !m_queue.empty()) go = ProcessQueue();
    }
    m_heldBack.clear();
    while (go && !m_queue.empty()) go = ProcessQueue();
    // Held-back pieces appended after a refused run are not read either.
    m_queue.clear();
}

}  // namespace FragmRec
