#include "lumen/LineFrag/FragmentHypothesis.h"

#include <algorithm>

#include "lumen/LineFrag/WordContext.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

// The horizontal proportion a line was read at; 1 when it was not stretched.
Mrw::rational LineScale(const CLine& line)
{
    const Mrw::rational& unit = line.GetRequest().unit;
    return unit.numerator() > 0 ? unit : Mrw::rational(1, 1);
}

}  // namespace

CFragmentHypothesis::CFragmentHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count)
    : inputContext(leftContext), outputContext(leftContext), m_pieces(pieces), m_count(count)
{
    readingDirection = (LineFrag::GetWordContext().LanguageFlags() & 0x08) != 0 ? 1 : 0;
    if (count < 1 || pieces == nullptr) MRW_INTERNAL_ERROR();
    const CLine* line = pieces[0].line.Get();
    MRW_ASSERT(line != nullptr);
    m_lineSlant = line->GetSlant();
    m_lineScale = LineScale(*line);
    stats.meanQualityClass = -1;
    for (int i = 0; i < count; ++i)
        if (pieces[i].Continuation() != 0) m_continued = true;
}

CFragmentHypothesis::~CFragmentHypothesis() = default;

void CFragmentHypothesis::Recognize()
{
    const CLine* line = m_pieces[0].line.Get();
    MRW_ASSERT(line != nullptr);
    if (inputContext.histogramLineId != line->GetRequest().lineNumber) inputContext.StartNewLine(*line);
}

void CFragmentHypothesis::CountCharacter(int counted, uint32_t variantFlags)
{
    CLeftContext& lc = inputContext;
    if (counted != 0) ++lc.countedCharacters;
    if (variantFlags & (1u << 4)) {
        if (Kind() == EHypothesisKind::SuperThin) ++lc.thinCount, lc.flags |= 0x08;
        else ++lc.plainCount, lc.flags &= ~0x08;
    }
    if (variantFlags & (1u << 15)) {
        if (Kind() == EHypothesisKind::ExtendedContrast) ++lc.contrastCount, lc.flags |= 0x10;
        else ++lc.plainContrastCount, lc.flags &= ~0x10;
    }
    if (variantFlags & (1u << 16)) {
        if (Kind() == EHypothesisKind::Normal && (FragmentModeFlags() & (1u << 13)) != 0) ++lc.faxCount1;
        else ++lc.faxCount2;
    }
    if ((variantFlags & (1u << 2)) && (lc.Head().textType & 1u) == 0) ++lc.plainStrokeCharacters;
}

int CompareRecognitionMark(const CFragmentHypothesis& a, const CFragmentHypothesis& b)
{
    return ((a.stateBytes[1] & 1) == 0 ? 1 : 0) - ((b.stateBytes[1] & 1) == 0 ? 1 : 0);
}

int CompareContextMark(const CFragmentHypothesis& a, const CFragmentHypothesis& b)
{
    if (((a.resultState ^ b.resultState) & 1) != 0) return 0;
    return ((a.stateBytes[1] & 2) == 0 ? 1 : 0) - ((b.stateBytes[1] & 2) == 0 ? 1 : 0);
}

int CompareQualityTotal(const CFragmentHypothesis& a, const CFragmentHypothesis& b)
{
    return a.stats.modelScoreTotal - b.stats.modelScoreTotal;
}

int CompareDoubtfulCount(const CFragmentHypothesis& a, const CFragmentHypothesis& b)
{
    if (a.IsContinued() == b.IsContinued() || a.stats.meanQualityClass != b.stats.meanQualityClass ||
        ((a.resultState ^ b.resultState) & 3) != 0)
        return 0;
    return 3 * (b.stats.doubtfulCharacters - a.stats.doubtfulCharacters);
}

int ClassifyAgreement(int agreeing, int disagreeing, int neutral)
{
    const int t = std::max(2, (neutral + agreeing + disagreeing + 3) / 4);
    if (2 * (agreeing - t) >= 3 * disagreeing) return 0;
    if (3 * agreeing > 2 * (disagreeing - t)) return 2;
    return 1;
}

int ClassifyAgreement(const CFragmentHypothesis& h)
{
    return ClassifyAgreement(h.stats.agreeing, h.stats.disagreeing, h.stats.neutral);
}

int ResultStatePenalty(const CFragmentHypothesis& h, const CLeftContext* enclosing)
{
    const int s = h.resultState & 3;
    const bool flag = (h.outputContext.flags & 0x04) != 0;
    if (s == 2 && !flag && (enclosing == nullptr || (enclosing->flags & 0x04) == 0)) return -3;
    if (s == 1 && flag && (enclosing == nullptr || (enclosing->flags & 0x08) == 0)) return -1;
    return 0;
}

bool IsSpecialHypothesis(const CFragmentHypothesis& h)
{
    return h.Kind() != EHypothesisKind::Italic && h.Kind() != EHypothesisKind::Normal;
}
