#include "lumen/LineFrag/WordSplitter.h"

#include <algorithm>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace {

int CutExtent(const CImageSplitter& cut) { return cut.GetAccumulatedExtent() + (cut.GetCutRightX() - cut.GetCutLeftX()); }

CContextFragment& Word(CGLDArc& arc) { return static_cast<CContextFragment&>(arc); }
CWordSplitter& Splitter(CGLDVertex* v) { return *static_cast<CWordSplitter*>(v); }

}  // namespace

CWordSplitter::CWordSplitter(int cutIndex) : m_cutIndex(cutIndex)
{
    if (cutIndex == 0) m_flags |= WS_GoodEnd;
}

CWordSplitter::~CWordSplitter() = default;

CNormalHypothesis& CWordSplitter::Hypothesis() const
{
    MRW_ASSERT(Graph() != nullptr);
    return *static_cast<CNormalHypothesis*>(Graph());
}

CImageSplitter& CWordSplitter::Cut() const { return Hypothesis().Cut(m_cutIndex); }
CLineFragment& CWordSplitter::CutFragment() const { return Hypothesis().CutFragment(m_cutIndex); }

void CWordSplitter::OnStart()
{
    const CImageSplitter& cut = Cut();
    CLineFragment& fragment = CutFragment();
    if (m_cutIndex > 0 && fragment.First() == &cut) {
        SetState(WS_Continuation);
        return;
    }
    if (m_cutIndex == 0 || cut.IsFinal() || (cut.GetFlags() & CImageSplitter::SF_SureSpace) != 0) {
        SetState(WS_Boundary);
        if (CutExtent(cut) > fragment.GetLine().GetMinSpace()) SetState(WS_WideBoundary);
    }
}

bool CWordSplitter::EndsWords() const
{
    return HasFinalState() || Cut().IsFinal() || (IsContinuation() && Hypothesis().readingDirection == 0);
}

bool CWordSplitter::IsWordBoundary(int i, bool& sure) const
{
    sure = false;
    const CNormalHypothesis& h = Hypothesis();
    if (i == h.CutCount() - 1) return true;
    const CImageSplitter& cut = h.Cut(i);
    const CLineFragment& fragment = h.CutFragment(i);
    if (fragment.First() == &cut) return true;
    if ((LineFrag::GetWordContext().LanguageOptionByte() & 0x10) != 0 || fragment.Last() == &cut) return false;
    sure = (cut.GetFlags() & CImageSplitter::SF_WordBreak) != 0;
    if (fragment.GetSureSpaceThreshold() != fragment.GetSpaceThreshold())
        return (cut.GetFlags() & CImageSplitter::SF_SureSpace) != 0;
    return (cut.GetFlags() & (CImageSplitter::SF_SpaceCandidate | CImageSplitter::SF_SureSpace)) != 0;
}

void CWordSplitter::BecomeFinal()
{
    if (ArcCount() != 0) MRW_INTERNAL_ERROR();
    SetFinal();
    m_reach = 0;
    m_flags = (m_flags | WS_FinalA) & ~WS_FinalB;
}

void CWordSplitter::PrepareCandidates()
{
    CNormalHypothesis& h = Hypothesis();
    if (Cut().IsFinal() || (IsContinuation() && h.readingDirection == 0)) {
        BecomeFinal();
        return;
    }
    for (int j = h.CutCount() - 1; j > m_cutIndex; --j) {
        bool sure = false;
        if (!IsWordBoundary(j, sure)) continue;
        auto* word = new CContextFragment(&h.outputContext, &h.inputContext, nullptr, m_cutIndex, j);
        if (sure) word->wordFlags |= CContextFragment::WF_SureEnd;
        InsertSplitterSorted(word, new CWordSplitter(j));
    }
}

void CWordSplitter::InsertSplitterSorted(CContextFragment* word, CWordSplitter* splitter)
{
    MRW_ASSERT(word != nullptr && splitter != nullptr);
    if (splitter->m_cutIndex <= m_cutIndex) {
        delete word;
        delete splitter;
        MRW_INTERNAL_ERROR();
    }
    CGLDVertex* v = Next();
    while (v != nullptr && Splitter(v).m_cutIndex < splitter->m_cutIndex) v = v->Next();
    if (v != nullptr && Splitter(v).m_cutIndex == splitter->m_cutIndex) {
        delete splitter;
        AddArc(word, v);
        return;
    }
    if (v != nullptr) Graph()->InsertBefore(v, splitter); else Graph()->Append(splitter);
    AddArc(word, splitter);
    splitter->OnStart();
}

bool CWordSplitter::IsChain() const
{
    const CGLDVertex* v = this;
    while (!v->IsFinal()) {
        const CGLDArc* only = nullptr;
        for (int i = 0; i < v->ArcCount(); ++i) {
            if (v->Arc(i).IsDecided()) continue;
            if (only != nullptr) return false;
            only = &v->Arc(i);
        }
        if (only == nullptr || only->Target != v->Next()) return false;
        v = only->Target;
    }
    return true;
}

bool CWordSplitter::IsAdmissible(const CContextFragment& word) const
{
    const CNormalHypothesis& h = Hypothesis();
    const CWordSplitter& t = word.TargetSplitter();
    // A rule that names the admissible case decides only that case; the others go on.
    if (m_reach == -1) return true;
    if (m_cutIndex == 0 && (t.Cut().IsFinal() || (t.IsContinuation() && !HasFinalState()))) return true;
    if (h.readingDirection != 0 && ((IsContinuation() && t.Cut().IsFinal()) || t.IsContinuation())) return true;
    if (std::find(m_recheck.begin(), m_recheck.end(), t.m_cutIndex) != m_recheck.end()) return true;
    if (m_checked >= 5) return false;
    // Punctuation strings chosen from here that lead to the target.
    for (const CContextFragment* w = m_chosen; w != nullptr && w->IsPunctuationString() && w->EndCut() <= t.m_cutIndex;
         w = w->TargetSplitter().m_chosen)
        if (&w->TargetSplitter() == &t) return true;
    if ((m_flags & (WS_FinalA | WS_FinalB | WS_LongWord)) != 0) return false;
    for (const CGLDVertex* v = Next(); v != nullptr && v != &t; v = v->Next())
        if (static_cast<const CWordSplitter*>(v)->IsWideBoundary()) return false;
    if (t.EndsWords()) return true;
    const int r = Splitter(h.First()).m_reach;
    if (r != -1 && h.analysedWords > std::max(2, r)) return false;
    if (m_checked < 3) {
        if (((m_flags & WS_SpacedChain) == 0 || m_chainWidth == 0) && (t.m_chainWidth > 0 || t.EndsWords()))
            return true;
        if (m_chainWidth == 0 && (m_chosen == nullptr || m_chosen->EndCut() > t.m_cutIndex)) return true;
    }
    if (m_chainWidth >= 5) return false;
    if (t.m_reach != -1 && m_reach - t.m_reach > 15) return false;
    if (r == -1) return true;
    if (h.analysedWords >= std::max(3, r / 2)) return false;
    if (m_checked > 1) return false;
    return Prev() == nullptr || m_checked == 0;
}

bool CWordSplitter::CheckArc(CGLDArc& arc)
{
    CContextFragment& word = Word(arc);
    if (!IsAdmissible(word)) return false;
    word.Analyze();
    ++m_checked;
    ++Hypothesis().analysedWords;
    if (word.BestVariant() != nullptr && (word.wordFlags & CContextFragment::WF_Good) != 0) {
        CWordSplitter& t = word.TargetSplitter();
        t.m_flags = (t.m_flags & ~WS_OpenEnd) | WS_GoodEnd;
    }
    return true;
}

void CWordSplitter::OnArcAccepted(CGLDArc& arc)
{
    CContextFragment& word = Word(arc);
    CWordSplitter& t = word.TargetSplitter();
    if ((m_flags & WS_SpacedChain) != 0 || t.m_chainWidth > 0) SetState(WS_SpacedChain);
    if ((word.wordFlags & CContextFragment::WF_Good) != 0) {
        m_chainWidth = std::max(m_chainWidth, word.Width() + t.m_chainWidth);
        if ((m_flags & WS_LongWord) != 0 || (t.IsBoundary() && word.Width() >= 2)) SetState(WS_LongWord);
    }
    // Our rule for a space inside the word: its spacing is doubtful, the reading stays.
    const LineFrag::CContextVariant* best = word.BestVariant();
    if (best != nullptr && !t.HasFinalState() && !t.IsFinal()) {
        for (int i = 0; i + 1 < best->Length; ++i) {
            const LineFrag::CContextVariant::SLetter& a = best->Letters[i];
            const LineFrag::CContextVariant::SLetter& b = best->Letters[i + 1];
            if (a.Arc == nullptr || b.Arc == nullptr || a.Arc == b.Arc || a.Arc->Target != b.Arc->Source) continue;
            auto* fragment = dynamic_cast<const CLineFragment*>(&a.Arc->GetFragment());
            if (fragment == nullptr || &b.Arc->GetFragment() != &a.Arc->GetFragment()) continue;
            if (fragment->IsSpaceBetween(*a.Arc, std::max(0, a.VariantIndex), *b.Arc, std::max(0, b.VariantIndex)))
                word.wordFlags |= CContextFragment::WF_DoubtfulSpace;
        }
    }
    // Our rule for the reach: the fewest words to a final splitter.
    if (t.m_reach != -1 && (m_reach == -1 || t.m_reach + 1 < m_reach)) m_reach = t.m_reach + 1;
}

int CWordSplitter::ProcessArcs()
{
    int accepted = 0;
    for (int i = 0; i < ArcCount(); ++i) {
        CGLDArc& arc = Arc(i);
        if (arc.IsDecided()) continue;
        if (!CheckArc(arc)) {
            arc.Reject();
            continue;
        }
        arc.Target->EnsurePreparationLevel(3);
        OnArcAccepted(arc);
        ++accepted;
    }
    for (int i = 0; i < ArcCount(); ++i) {
        CContextFragment& word = Word(Arc(i));
        if ((word.wordFlags & CContextFragment::WF_Analysed) != 0) continue;
        if (std::find(m_recheck.begin(), m_recheck.end(), word.EndCut()) == m_recheck.end()) continue;
        word.Undecide();
        if (!CheckArc(word)) {
            word.Reject();
            continue;
        }
        word.Target->EnsurePreparationLevel(3);
        OnArcAccepted(word);
        ++accepted;
    }
    return accepted;
}
