// The main text recognizer: lazy line completion, the page text, second-stage offers, progress
// and the text tips.
#include "lumen/FragmRec/MainTextRecognizer.h"

#include "lumen/FragmRec/ComplexHypothesis.h"
#include <cstdlib>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/Line.h"
#include "lumen/public/Tips.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

int32_t LineNumberOf(const CFragmentHypothesis& h) { return h.Pieces()[0].line->GetRequest().lineNumber; }

// A share of at least minimum cases of which more than half say yes.
bool MostOf(int yes, int cases, int minimum) { return cases >= minimum && 2 * yes > cases; }

}  // namespace

CMainTextRecognizer::CMainTextRecognizer(const CPageTextCursor& cursor, int32_t flags,
                                         std::unique_ptr<CSecondStageRecognizer> secondStage)
    : CTextRecognizer(flags | 0x201), m_cursor(cursor), m_secondStage(std::move(secondStage)) {
    if (!m_secondStage) m_secondStage = std::make_unique<CSecondStageRecognizer>(LeftContext(), &m_cursor);
}

CMainTextRecognizer::~CMainTextRecognizer() {
    m_secondStage.reset();
    m_pending.clear();
}

bool CMainTextRecognizer::Recognize(const Mrw::CPtr<CLine>& line, bool lineEnds, bool mayContinuePrevious,
                                    bool mayContinueNext) {
    if (!line) MRW_INTERNAL_ERROR();
    m_lastBlock = line->GetRequest().blockIndex;
    return CTextRecognizer::Recognize(line, lineEnds, mayContinuePrevious, mayContinueNext);
}

int CMainTextRecognizer::AddLine(CLine& line, bool flowEnd, int a, int b) {
    return Recognize(Mrw::CPtr<CLine>(&line), flowEnd, a != 0, b != 0) ? 1 : 0;
}

void CMainTextRecognizer::Flush() {
    CTextRecognizer::Flush();
    while (!m_pending.empty()) CompleteLine();
}

bool CMainTextRecognizer::AcceptHypothesis(SRunHypothesis hypothesis) {
    // A complex reading gives up its normal hypotheses, which go on as if read directly.
    if (auto* complex = dynamic_cast<CComplexHypothesis*>(hypothesis.hypothesis.get())) {
        for (SRunHypothesis& n : complex->TakeCollected()) AcceptNormal(std::move(n));
        return true;
    }
    AcceptNormal(std::move(hypothesis));
    return true;
}

void CMainTextRecognizer::AcceptNormal(SRunHypothesis hypothesis) {
    if (dynamic_cast<CNormalHypothesis*>(hypothesis.hypothesis.get()) == nullptr) MRW_INTERNAL_ERROR();
    const int32_t line = LineNumberOf(*hypothesis.hypothesis);
    while (m_currentLine < line) CompleteLine();
    m_pending.push_back(std::move(hypothesis));
}

void CMainTextRecognizer::CompleteLine() {
    // The hypotheses of the current line lead the pending list; later lines wait.
    size_t count = 0;
    while (count < m_pending.size() && LineNumberOf(*m_pending[count].hypothesis) <= m_currentLine) ++count;
    std::vector<CNormalHypothesis*> line;
    for (size_t i = 0; i < count; ++i) line.push_back(static_cast<CNormalHypothesis*>(m_pending[i].hypothesis.get()));
    AnalyzeFinishedLine(line, LeftContext());
    for (size_t i = 0; i < count; ++i) {
        SRunHypothesis& h = m_pending[i];
        if (LineNumberOf(*h.hypothesis) != m_currentLine) MRW_INTERNAL_ERROR();
        const auto& normal = static_cast<const CNormalHypothesis&>(*h.hypothesis);
        normal.TeachCache();
        normal.TeachCacheFromWords();
        normal.AddWordsToSpellerCache();
        CTextCoords coords = WriteHypothesis(normal);
        m_characterTotal += normal.stats.characterCount;
        m_pageTotal += normal.stats.characterCount;
        m_statistics.characters += normal.stats.characterCount;
        m_statistics.confidentCharacters += normal.stats.goodCharacters;
        for (const CContextFragment* w : normal.ChosenWords()) {
            ++m_statistics.words;
            if (w->wordFlags & CContextFragment::WF_Good) ++m_statistics.goodWords;
        }
        if (MayOffer(h, coords) && m_secondStage->Offer(h, coords, Flags())) continue;
        h.hypothesis.reset();
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
    ++m_pageCount;
    ++m_currentLine;
}

CTextCoords CMainTextRecognizer::WriteHypothesis(const CNormalHypothesis& hypothesis) {
    return AppendFragmentWords(m_cursor, hypothesis);
}

bool CMainTextRecognizer::MayOffer(const SRunHypothesis& h, const CTextCoords& coords) const {
    if (setupDisableSecondStage->Get() || (Flags() & 0x20) != 0) return false;
    // Our second-stage mark: a hypothesis that read characters, some of them doubtful, may be
    // read again; a reading without doubt gains nothing from a second look, which would only
    // cost its time (about as much as the first reading). Lines keep no counters of their own
    // for this test yet (they always agree). While training writes its pattern files the page
    // is read once.
    const SHypothesisStatistics& stats = h.hypothesis->stats;
    if (stats.characterCount <= 0 || stats.doubtfulCharacters <= 0) return false;
    if (!m_secondStage->HasBase() || SessionRecognitionMode() == 2) return false;
    if (coords.firstLine == -1) return false;
    if (coords.lines.GetSize() == 1 && coords.lines[0]->GetSize() == 0) return false;
    return true;
}

int CMainTextRecognizer::Progress(int lines) const {
    const int64_t n = std::max(lines, 0);
    const int64_t a = std::min<int64_t>(m_currentLine, n);
    const int64_t W = LeftContext().workCount;
    const int64_t S = m_secondStage->LinesDone(), r = m_secondStage->RemainingWork();
    const int64_t num = 100 * a * (S + W);
    const int64_t den = std::max<int64_t>(1, a * (S + r) + n * W);
    return int(num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den)));
}

void CMainTextRecognizer::RunSecondStage(bool largePage) {
    m_secondStage->Run(largePage);
}

std::vector<int> TextTips(const CLeftContext& lc, const STextStatistics& s) {
    std::vector<int> codes;
    if (MostOf(lc.thinCount, lc.thinCount + lc.plainCount, 31)) codes.push_back(TIP_THIN_PRINT);
    if (MostOf(lc.contrastCount, lc.contrastCount + lc.plainContrastCount, 31)) codes.push_back(TIP_CONTRAST_PRINT);
    if (MostOf(lc.faxCount1, lc.faxCount1 + lc.faxCount2, 31)) codes.push_back(TIP_FAX_PRINT);
    if ((s.characters >= 31 && 2 * s.confidentCharacters < s.characters) || (s.words >= 21 && 2 * s.goodWords < s.words))
        codes.push_back(TIP_UNCONFIRMED_TEXT);
    return codes;
}

// Each tip goes to the block of the last line.
void CMainTextRecognizer::SendTips(CTipSender& sender, const CBlockLayoutOptimizer& layout) {
    if (m_lastBlock < 0 || m_lastBlock >= layout.GetBlockCount()) return;
    const int block = layout.GetHostIndex(m_lastBlock);
    for (int code : TextTips(LeftContext(), m_statistics)) sender.Send(code, block);
}

std::unique_ptr<ITextRecognizer> MakeMainTextRecognizer(CBlockLayoutOptimizer& layout,
                                                         Mrw::IMemoryManager* hostManager) {
    CPageTextCursor cursor;
    cursor.memoryManager = hostManager;
    cursor.pageText = &layout;
    // Before the first word: no line number in use, and not -1.
    cursor.currentLine = 0;
    return std::make_unique<CMainTextRecognizer>(cursor, 0);
}

}  // namespace FragmRec
