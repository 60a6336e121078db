#include "lumen/LineFrag/NormalHypothesis.h"

#include <algorithm>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/LineFragmentPath.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/LineFrag/WordSplitter.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Exception.h"

namespace {

// "UseSuperThin"; its default while the start-up has not built the values.
bool UseSuperThin() { return setupUseSuperThin.IsBuilt() ? setupUseSuperThin->Get() : true; }

CWordSplitter& Splitter(CGLDVertex* v) { return *static_cast<CWordSplitter*>(v); }
CContextFragment& Word(CGLDArc& arc) { return static_cast<CContextFragment&>(arc); }

int CutExtent(const CImageSplitter& cut) { return cut.GetAccumulatedExtent() + (cut.GetCutRightX() - cut.GetCutLeftX()); }

// a / b rounded half away from zero; b > 0.
int32_t RoundedQuotient(int64_t a, int64_t b)
{
    const int64_t r = (2 * (a < 0 ? -a : a) + b) / (2 * b);
    return static_cast<int32_t>(a < 0 ? -r : r);
}

// Mean and variance of the histogram over [from, to).
void Statistics(const std::vector<int>& h, int from, int to, double& mean, double& variance)
{
    double f = 0, s1 = 0, s2 = 0;
    for (int i = from; i < to; ++i) {
        f += h[static_cast<size_t>(i)];
        s1 += double(h[static_cast<size_t>(i)]) * i;
        s2 += double(h[static_cast<size_t>(i)]) * i * i;
    }
    if (f <= 1) f = 1;
    mean = s1 / f;
    variance = s2 / f - mean * mean;
}

}  // namespace

namespace LineFrag {

int EstimateGapLimit(const std::vector<SGapCut>& cuts)
{
    int largestSpace = INT32_MIN, smallestSpace = INT32_MAX, largestOther = INT32_MIN;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const SGapCut& c = cuts[i];
        if (c.spaceCandidate && !c.sureSpace) {
            largestSpace = std::max(largestSpace, c.gapWidth);
            // A crooked gap's width is negative; the smallest space is where the histogram
            // and its statistics start, so it never lies below the first bin.
            smallestSpace = std::min(smallestSpace, std::max(0, c.gapWidth));
        } else if (i > 0 && !c.final && !c.sureSpace && c.strength == 1 && c.innerGap) {
            largestOther = std::max(largestOther, c.gapWidth);
        }
    }
    const int g = largestSpace;
    if (g <= 0) return 0;
    std::vector<int> histogram(static_cast<size_t>(g) + 1, 0);
    int total = 0;
    for (const SGapCut& c : cuts) {
        // Sure spaces wider than the widest space candidate, and the negative widths of
        // crooked gaps, lie outside the histogram.
        if (c.gapWidth < 0 || c.gapWidth > g) continue;
        ++histogram[static_cast<size_t>(c.gapWidth)];
        ++total;
    }
    if (largestOther != INT32_MIN && largestSpace - smallestSpace > largestSpace - largestOther) return 0;
    if (total < 10) return 0;
    // Our split: the one between the smallest and the largest space gap that leaves the space
    // gaps on its two sides the least spread (the sum of the side variances weighted by their
    // counts).
    int bestSplit = 0;
    double bestSpread = 0;
    int below = 0;
    for (int i = 0; i < smallestSpace; ++i) below += histogram[static_cast<size_t>(i)];
    for (int s = smallestSpace; s < g; ++s) {
        below += histogram[static_cast<size_t>(s)];
        if (4 * below < total) continue;
        double m1, v1, m2, v2;
        int lower = 0, upper = 0;
        for (int i = smallestSpace; i <= g; ++i) (i <= s ? lower : upper) += histogram[static_cast<size_t>(i)];
        Statistics(histogram, smallestSpace, s + 1, m1, v1);
        Statistics(histogram, s + 1, g + 1, m2, v2);
        const double spread = v1 * lower + v2 * upper;
        if (bestSplit == 0 || spread < bestSpread) {
            bestSplit = s;
            bestSpread = spread;
        }
    }
    return bestSplit;
}

}  // namespace LineFrag

CNormalHypothesis::CNormalHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                     uint32_t modeFlags, const CNormalHypothesis* reference)
    : CFragmentHypothesis(leftContext, pieces, count), m_modeFlags(modeFlags), m_reference(reference)
{
    m_cuts.reserve(30);
    wordFlags &= static_cast<uint8_t>(~(NW_MarkedLanguage | NW_BaseLineCheck));
    resultState |= LineSlant().numerator() != 0 ? 2 : 1;
}

CNormalHypothesis::~CNormalHypothesis()
{
    // The words point into the fragments' arcs: the word graph goes first.
    m_cuts.clear();
    m_cutIndex.clear();
    while (Last() != nullptr) Delete(Last());
    m_fragments.clear();
}

CLineFragment& CNormalHypothesis::Fragment(int index) const
{
    MRW_ASSERT(index >= 0 && index < FragmentCount());
    return *m_fragments[static_cast<size_t>(index)];
}

CImageSplitter& CNormalHypothesis::Cut(int index) const
{
    MRW_ASSERT(index >= 0 && index < CutCount());
    return *m_cuts[static_cast<size_t>(index)].splitter;
}

CLineFragment& CNormalHypothesis::CutFragment(int index) const
{
    MRW_ASSERT(index >= 0 && index < CutCount());
    return *m_cuts[static_cast<size_t>(index)].fragment;
}

int CNormalHypothesis::CutIndexOf(const CGLDVertex* cut) const
{
    auto it = m_cutIndex.find(cut);
    return it == m_cutIndex.end() ? -1 : it->second;
}

CWordSplitter* CNormalHypothesis::FirstSplitter() const { return First() != nullptr ? &Splitter(First()) : nullptr; }

std::vector<CContextFragment*> CNormalHypothesis::ChosenWords() const
{
    std::vector<CContextFragment*> words;
    for (CWordSplitter* s = FirstSplitter(); s != nullptr && s->ChosenWord() != nullptr;) {
        words.push_back(s->ChosenWord());
        s = &s->ChosenWord()->TargetSplitter();
    }
    return words;
}

void CNormalHypothesis::TeachCache() const
{
    if (setupUseCache.IsBuilt() && !setupUseCache->Get()) return;
    for (const CContextFragment* word : ChosenWords()) {
        const LineFrag::CContextVariant* reading = word->BestVariant();
        if (reading == nullptr) continue;
        // One lesson an arc: the letters one arc's variant gives stand together.
        for (int i = 0; i < reading->Length; i = reading->ArcGroupEnd(i)) {
            const LineFrag::CContextVariant::SLetter& c = reading->Letters[i];
            if (c.Arc == nullptr || c.VariantIndex < 0 || c.VariantIndex >= c.Arc->GetResult().Count()) continue;
            const int grapheme = c.Arc->GetResult()[c.VariantIndex].grapheme;
            if (grapheme != 0) c.Arc->Teach(grapheme, 0, 255);
        }
    }
}

void CNormalHypothesis::TeachCacheFromWords() const
{
    if (setupUseCache.IsBuilt() && !setupUseCache->Get()) return;
    for (const CContextFragment* word : ChosenWords()) {
        const LineFrag::CContextVariant* reading = word->BestVariant();
        if (reading == nullptr) continue;
        for (int i = 0; i < reading->Length; i = reading->ArcGroupEnd(i)) {
            const LineFrag::CContextVariant::SLetter& c = reading->Letters[i];
            if (c.Arc == nullptr || c.VariantIndex < 0 || c.VariantIndex >= c.Arc->GetResult().Count()) continue;
            const CRecVariant& v = c.Arc->GetResult()[c.VariantIndex];
            if ((v.flags & RVF_CEstimate) == 0 || v.grapheme == 0 || v.weight > v.CacheEstimate().weight) continue;
            c.Arc->Teach(v.grapheme, 1, 255);
        }
    }
}

namespace {

// Whether every letter of the reading's body offers exactly one character.
bool SpelledOneWay(const LineFrag::CContextVariant& reading)
{
    for (int i = reading.CoreBegin; i < reading.CoreEnd; ++i)
        if (reading.TextLength(i) != 1) return false;
    return true;
}

}  // namespace

void CNormalHypothesis::AddWordsToSpellerCache() const
{
    if (setupUseSpellerCache.IsBuilt() && !setupUseSpellerCache->Get()) return;
    if (stats.minimumCharacterWeight <= 44 || stats.meanCharacterWeight <= 49) return;
    for (const CContextFragment* word : ChosenWords()) {
        const LineFrag::CContextVariant* reading = word->BestVariant();
        if (reading == nullptr) continue;
        const LineFrag::CModel& model = LineFrag::ModelOf(*reading);
        if (model.Kind() == LineFrag::EModelKind::Emergency || model.Kind() == LineFrag::EModelKind::PunctString) continue;
        if (reading->Has(LineFrag::CContextVariant::CV_Spelled) && !reading->Has(LineFrag::CContextVariant::CV_Excluded))
            continue;
        if ((word->wordFlags & CContextFragment::WF_EdgeWord) != 0 || model.AcceptsByItself(*reading)) continue;
        if (!SpelledOneWay(*reading)) continue;
        LineFrag::GetWordContext().AddWordToSpellerCache(*reading);
    }
}

int CNormalHypothesis::FindFragmentIndex(const CLineFragment& fragment) const
{
    for (int i = 0; i < FragmentCount(); ++i)
        if (m_fragments[static_cast<size_t>(i)].Get() == &fragment) return i;
    MRW_INTERNAL_ERROR();
    return -1;
}

int CNormalHypothesis::CountFragmentsOnLine(const CLineFragment& fragment) const
{
    const int k = FindFragmentIndex(fragment);
    int n = 1;
    for (int i = 0; i < k; ++i)
        if (&m_fragments[static_cast<size_t>(i)]->GetLine() == &fragment.GetLine()) ++n;
    return n;
}

void CNormalHypothesis::Recognize()
{
    CFragmentHypothesis::Recognize();
    for (int i = 0; RecognizePiece(i); ++i) {
    }
    const bool remembered = (inputContext.flags & 0x2) != 0;
    if (CutCount() < 2) inputContext.flags |= 0x3;
    EstimateSpaces();
    // Pieces whose graphs are all empty give no cut and so no word: the reading is empty.
    if (CutCount() > 0) {
        Start(new CWordSplitter(0));
        if (First() == nullptr || coveredPieces <= 0) MRW_INTERNAL_ERROR();
        SelectWords();
    }
    if (readingDirection == 0) {
        PassLeftContext(true, remembered);
        Evaluate();
    }
    PassLeftContext(false, remembered);
    Evaluate();
}

bool CNormalHypothesis::RecognizePiece(int i)
{
    if (i < 0 || i >= PieceCount()) MRW_INTERNAL_ERROR();
    const CQueuedPiece& piece = Pieces()[i];
    auto* line = dynamic_cast<CRasterLine*>(piece.line.Get());
    if (line == nullptr) MRW_INTERNAL_ERROR();
    CLineFragment* reference = nullptr;
    if (m_reference != nullptr && i < m_reference->FragmentCount()) reference = &m_reference->Fragment(i);
    Mrw::CPtr<CLineFragment> fragment = LineFrag::CreateFragment(*line, &inputContext, piece, m_modeFlags, reference);
    m_fragments.push_back(fragment);
    coveredPieces = FragmentCount();
    fragment->Recognize();

    bool hyphen = false, dash = false;
    const bool h = fragment->HasLineEndHyphen(hyphen, dash);
    const bool marked = LineFrag::GetWordContext().IsMarkedLanguage();
    if (h && marked && i == PieceCount() - 1 && (piece.flags & 0x3) == 0 && (piece.flags & 0x30) != 0) {
        const bool bit = !hyphen || dash;
        inputContext.flags = static_cast<uint8_t>(bit ? (inputContext.flags | 0x2) : (inputContext.flags & ~0x2));
    }
    AppendFragment(*fragment);
    return !fragment->IsEmpty() && !fragment->First()->IsFinal() && CutCount() < 100 && marked && h &&
           i + 1 < PieceCount();
}

void CNormalHypothesis::AddCuts(CLineFragment& fragment)
{
    for (CGLDVertex* v = fragment.First(); v != nullptr; v = v->Next()) {
        m_cutIndex[v] = CutCount();
        m_cuts.push_back({static_cast<CImageSplitter*>(v), &fragment});
    }
}

void CNormalHypothesis::RefreshCuts(CLineFragment& fragment)
{
    // Joining replaces the final vertices of a fragment with open ones at the same places.
    int k = -1;
    for (int i = 0; i < CutCount(); ++i)
        if (m_cuts[static_cast<size_t>(i)].fragment == &fragment) {
            k = i;
            break;
        }
    if (k < 0) return;
    for (CGLDVertex* v = fragment.First(); v != nullptr && k < CutCount(); v = v->Next(), ++k) {
        SCut& c = m_cuts[static_cast<size_t>(k)];
        if (c.fragment != &fragment) break;
        if (c.splitter == v) continue;
        m_cutIndex.erase(c.splitter);
        c.splitter = static_cast<CImageSplitter*>(v);
        m_cutIndex[v] = k;
    }
}

void CNormalHypothesis::AppendFragment(CLineFragment& fragment)
{
    const SLeftContextHead head = fragment.GetHead();
    inputContext.Head() = head;
    if ((fragment.GetFlagByte(0) & 0x3) != 0) wordFlags |= NW_BaseLineCheck;

    CLineFragment* previous = FragmentCount() > 1 ? m_fragments[m_fragments.size() - 2].Get() : nullptr;
    if (previous != nullptr && !fragment.IsEmpty() && !previous->IsEmpty()) {
        if (readingDirection == 0) {
            previous->ConnectToNext(fragment);
            RefreshCuts(*previous);
        } else {
            fragment.ConnectToNext(*previous);
        }
    }
    if (readingDirection != 0 && previous != nullptr && CutCount() > 0 &&
        previous->GetHead().lineId > fragment.GetHead().lineId) {
        m_cuts.clear();
        m_cutIndex.clear();
    }
    AddCuts(fragment);

    const uint32_t t = fragment.GetSettings().textType;
    if ((t & 0x10u) != 0 || ((t & 0x20000u) == 0 && (t & 0x103E460u) != 0)) return;
    LineFrag::IWordContext& context = LineFrag::GetWordContext();
    const LineFrag::SHeightStatistics hs = context.HeightStatistics(inputContext);
    const LineFrag::SSpaceEstimate e =
        context.CorrectSpaces(fragment, hs.flag == 0 && hs.count >= 1400 ? hs.value : 0);
    const int o = hs.offset;
    const bool gothic = (t & 0x20000u) != 0;
    // The lines built so far carry no explicit space value.
    const int explicitSpace = 0;
    if (e.gapsFound) {
        fragment.SetSpaceThresholds(std::max(fragment.GetSureSpaceThreshold(), e.sureSpace + o),
                                    std::max(fragment.GetSpaceThreshold(), e.space + o), gothic ? e.sureSpace + o : 0);
    } else if (e.state != 0 && explicitSpace != 0) {
        fragment.SetSpaceThresholds(fragment.GetSureSpaceThreshold(), std::max(fragment.GetSpaceThreshold(), e.space + o),
                                    gothic ? e.space + o : 0);
    } else if (e.state != 0 && gothic) {
        fragment.SetSpaceThresholds(fragment.GetSureSpaceThreshold(), fragment.GetSpaceThreshold(), e.space + o);
    }
}

void CNormalHypothesis::EstimateSpaces()
{
    std::vector<LineFrag::SGapCut> cuts;
    for (int i = 0; i < CutCount(); ++i) {
        const CImageSplitter& s = Cut(i);
        const int gaps = static_cast<int>(CutFragment(i).GetLine().GetGaps().size());
        const int gi = s.GetCut().GetGapIndex();
        LineFrag::SGapCut c;
        c.gapWidth = s.GetGapWidth();
        c.spaceCandidate = (s.GetFlags() & CImageSplitter::SF_SpaceCandidate) != 0;
        c.sureSpace = (s.GetFlags() & CImageSplitter::SF_SureSpace) != 0;
        c.final = s.IsFinal();
        c.strength = s.GetCutStrength();
        c.innerGap = gi > 0 && gi < gaps - 1;
        cuts.push_back(c);
    }
    gapLimit = LineFrag::EstimateGapLimit(cuts);
}

bool CNormalHypothesis::IsAcceptableTarget(const CWordSplitter& t) const
{
    if (t.EndsWords() || t.IsContinuation()) return true;
    const CImageSplitter& cut = t.Cut();
    if ((cut.GetFlags() & CImageSplitter::SF_SureSpace) == 0) return false;
    const CLineFragment& f = t.CutFragment();
    return cut.GetCurrentExtent() > f.GetSureSpaceThreshold() || (f.GetSettings().textType & 1u) == 0 ||
           CutExtent(cut) > f.GetLine().GetMinSpace();
}

bool CNormalHypothesis::ChooseChain(CWordSplitter& from)
{
    CWordSplitter* s = &from;
    while (!s->EndsWords()) {
        CContextFragment* best = nullptr;
        for (int i = 0; i < s->ArcCount(); ++i) {
            CContextFragment& w = Word(s->Arc(i));
            w.Reject();
            const CWordSplitter& t = w.TargetSplitter();
            if (w.BestVariant() == nullptr || t.Reach() == -1 || !IsAcceptableTarget(t)) continue;
            if (best == nullptr || t.CutIndex() < best->TargetSplitter().CutIndex()) best = &w;
        }
        if (best == nullptr) return false;
        best->Undecide();
        s->SetChosenWord(best);
        s = &best->TargetSplitter();
    }
    if (readingDirection != 0 && !s->IsFinal()) CloseChain(*s);
    return true;
}

void CNormalHypothesis::CloseChain(CWordSplitter& end)
{
    for (CGLDVertex* v = end.Next(); v != nullptr; v = v->Next()) v->SetDead(true);
    end.DeleteAllArcs();
    end.BecomeFinal();
    if (LineFrag::GetWordContext().IsMarkedLanguage()) wordFlags |= NW_MarkedLanguage;
}

void CNormalHypothesis::SelectWords()
{
    if (IsEmpty()) MRW_INTERNAL_ERROR();
    inputContext.flags |= 0x3;
    CWordSplitter& first = *FirstSplitter();
    if (first.IsChain()) {
        for (CWordSplitter* s = &first; !s->IsFinal();) {
            CContextFragment* chosen = nullptr;
            for (int i = 0; i < s->ArcCount(); ++i) {
                CContextFragment& w = Word(s->Arc(i));
                if (!w.IsDecided()) chosen = &w;
                w.Reject();
            }
            MRW_ASSERT(chosen != nullptr);
            chosen->Undecide();
            s->SetChosenWord(chosen);
            s = &chosen->TargetSplitter();
            if (s->IsContinuation()) break;
        }
        for (CContextFragment* w : ChosenWords())
            if (w->TargetSplitter().ChosenWord() != nullptr) CheckWordGap(*w);
    } else if (!first.IsContinuation() && !first.IsFinal()) {
        if (!ChooseChain(first)) {
            for (int i = 0; i < first.ArcCount(); ++i) first.Arc(i).Undecide();
            first.SetChosenWord(nullptr);
            for (CGLDVertex* v = first.Next(); v != nullptr && !Splitter(v).IsContinuation(); v = v->Next())
                if (!v->IsFinal()) v->SetDead(true);
            // The words left lead from the first splitter to what is still alive: the first of
            // them in arc order stands for the whole.
            CContextFragment* keep = nullptr;
            for (int i = 0; i < first.ArcCount(); ++i) {
                CContextFragment& w = Word(first.Arc(i));
                if (keep == nullptr && !w.Target->IsDead()) keep = &w; else w.Reject();
            }
            first.SetChosenWord(keep);
        }
    }
    MarkWordGaps();
    Prune();
    if (IsEmpty()) MRW_INTERNAL_ERROR();
    // A chosen word that pruning took away is chosen no more.
    for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) {
        CWordSplitter& s = Splitter(v);
        bool kept = false;
        for (int i = 0; i < v->ArcCount() && !kept; ++i) kept = &v->Arc(i) == s.ChosenWord();
        if (!kept) s.SetChosenWord(nullptr);
    }
    // A chain that stops at the start of a later piece covers the pieces before it.
    const std::vector<CContextFragment*> chosen = ChosenWords();
    if (!chosen.empty()) {
        const CWordSplitter& end = chosen.back()->TargetSplitter();
        if (end.IsContinuation()) coveredPieces = FindFragmentIndex(end.CutFragment());
    }
}

void CNormalHypothesis::CheckWordGap(CContextFragment& word)
{
    const CContextFragment* next = word.TargetSplitter().ChosenWord();
    const LineFrag::CContextVariant* a = word.BestVariant();
    const LineFrag::CContextVariant* b = next != nullptr ? next->BestVariant() : nullptr;
    if (a == nullptr || b == nullptr || a->Length == 0 || b->Length == 0) return;
    const LineFrag::CContextVariant::SLetter& l = a->Letters[a->Length - 1];
    const LineFrag::CContextVariant::SLetter& r = b->Letters[0];
    if (l.Arc == nullptr || r.Arc == nullptr) return;
    const CImageSplitter& cut = Cut(word.EndCut());
    const CLineFragment& fragment = CutFragment(word.EndCut());
    auto side = [](const CImageRecognizer& arc, int variant) {
        LineFrag::SSpaceArc s;
        const Mrw::CRect& box = arc.GetImage().GetRect();
        s.hasImage = arc.HasPicture();
        s.imageLeft = box.left;
        s.imageRight = box.right;
        s.size = box.Width();
        s.widthMeasure = box.Width();
        s.grapheme = variant >= 0 && variant < arc.GetResult().Count() ? arc.GetResult()[variant].grapheme : 0;
        return s;
    };
    const int g = LineFrag::CorrectedGap(side(*l.Arc, l.VariantIndex), side(*r.Arc, r.VariantIndex), fragment.SpaceSettings());
    if (g < CutExtent(cut) && g <= fragment.GetSpaceThreshold()) {
        word.wordFlags |= CContextFragment::WF_SureEnd;
        word.wordFlags &= static_cast<uint16_t>(~CContextFragment::WF_Joinable);
    }
}

void CNormalHypothesis::MarkWordGaps()
{
    for (CContextFragment* w : ChosenWords()) {
        const CWordSplitter& t = w->TargetSplitter();
        const CContextFragment* next = t.ChosenWord();
        if (next == nullptr || w->IsDecided() || t.IsContinuation() || t.IsBoundary()) continue;
        const CImageSplitter& cut = Cut(w->EndCut());
        const CLineFragment& f = CutFragment(w->EndCut());
        const bool marked = cut.IsMarked();
        const int extent = CutExtent(cut);
        if (!marked && extent <= f.GetSureSpaceThreshold()) continue;
        if (extent < f.GetSpaceThreshold() || marked || (w->wordFlags & CContextFragment::WF_Good) == 0 ||
            (next->wordFlags & CContextFragment::WF_Good) == 0 || (w->Width() < 5 && next->Width() < 5))
            w->wordFlags |= CContextFragment::WF_DoubtfulSpace;
    }
    // Our rule for the chain's first word: it is marked by the walk like every other word and
    // gets no further adjustment.
}

void CNormalHypothesis::PassLeftContext(bool trial, bool rememberedBit)
{
    CLeftContext context = inputContext;
    if (!trial) context.flags = static_cast<uint8_t>(rememberedBit ? (context.flags | 0x2) : (context.flags & ~0x2));
    if (CutCount() > 0) context.Head() = m_cuts.back().fragment->GetHead();
    const CLine* line = nullptr;
    for (CGLDVertex* v = First(); v != nullptr && v->Next() != nullptr; v = v->Next()) {
        if (v->ArcCount() != 1 || v->Arc(0).Target != v->Next()) MRW_INTERNAL_ERROR();
        CContextFragment& w = Word(v->Arc(0));
        const CWordSplitter& t = w.TargetSplitter();
        // The fragment the word ends with, when it ends where a fragment does.
        const CLineFragment* ended = nullptr;
        const CLineFragment& tf = t.CutFragment();
        const int k = FindFragmentIndex(tf);
        if (t.IsContinuation() && k > 0) ended = &Fragment(k - 1);
        else if (&t.Cut() == tf.Last()) ended = &tf;
        if (ended != nullptr) {
            bool hyphen = false, dash = false;
            bool bit = ended->HasLineEndHyphen(hyphen, dash);
            if (bit && !trial && !dash) bit = false;
            if (w.IsPunctuationString()) bit = true;
            context.flags = static_cast<uint8_t>(bit ? (context.flags | 0x1) : (context.flags & ~0x1));
        }
        const CLine* wordLine = &w.SourceSplitter().CutFragment().GetLine();
        if (!trial && line != nullptr && wordLine != line) ++context.Head().fragmentCount;
        line = wordLine;
        context.Update(w);
    }
    if (!trial) outputContext = context;
}

void CNormalHypothesis::Evaluate()
{
    wordFlags = static_cast<uint8_t>((wordFlags & ~NW_Marked) | ((wordFlags & NW_MarkedLanguage) ? NW_Marked : 0));
    const bool marked = (wordFlags & NW_Marked) != 0;
    uint8_t& s0 = stateBytes[0];
    uint8_t& s1 = stateBytes[1];
    uint8_t& s2 = stateBytes[2];
    for (int bit : {0, 2, 3, 4}) s0 = static_cast<uint8_t>(marked ? (s0 | (1u << bit)) : (s0 & ~(1u << bit)));
    s0 = static_cast<uint8_t>((s0 | 0xC0) & ~0x22);
    s1 &= static_cast<uint8_t>(~0x0E);
    s2 &= static_cast<uint8_t>(~0x02);
    if ((m_modeFlags & 0x10u) != 0) s1 |= 0x80; else s2 |= 0x01;

    SHypothesisStatistics& st = stats;
    st.modelScoreTotal = st.characterCount = st.countedCharacters = st.omnifontCount = 0;
    st.goodCharacters = st.doubtfulCharacters = 0;
    st.minimumCharacterWeight = 55;
    int64_t qualitySum = 0, weightSum = 0, omnifontSum = 0;
    bool firstAgreement = false, secondAgreement = false;
    const std::vector<CContextFragment*> words = ChosenWords();
    for (size_t k = 0; k < words.size(); ++k) {
        const CContextFragment& w = *words[k];
        const LineFrag::CContextVariant* v = w.BestVariant();
        if (w.IsWeak()) wordFlags |= NW_Marked;
        if (w.IsRecognitionSure()) s0 |= 0x05;
        if (w.IsLanguageConfirmed()) s0 |= 0x02;
        if (w.IsModelConfirmed()) s0 |= 0x10;
        if (w.IsSpacingSure()) s0 |= 0x20;
        if (v != nullptr) {
            if (!v->Has(LineFrag::CContextVariant::CV_Spelled)) s0 &= static_cast<uint8_t>(~0x40);
            if (!LineFrag::ModelOf(*v).AcceptsByItself(*v)) s0 &= static_cast<uint8_t>(~0x80);
            const LineFrag::EModelKind kind = LineFrag::ModelOf(*v).Kind();
            if (kind == LineFrag::EModelKind::Emergency) s1 |= 0x02;
            if (kind == LineFrag::EModelKind::Unmodel ||
                (kind == LineFrag::EModelKind::PunctString && !v->Has(LineFrag::CContextVariant::CV_Spelled)))
                s1 |= 0x04;
        }
        if ((w.wordFlags & CContextFragment::WF_StateMarkA) != 0) s1 |= 0x08;
        if ((w.wordFlags & CContextFragment::WF_StateMarkB) != 0) s1 |= 0x10;
        if (w.StartCut() > 0 && Cut(w.StartCut()).IsMarked()) s1 |= 0x20;
        if ((w.wordFlags & CContextFragment::WF_Joinable) != 0 && k + 1 < words.size()) s1 |= 0x40;
        // The lines built so far carry no style byte that the third state byte would read.

        const int n = w.Width();
        st.characterCount += n;
        qualitySum += int64_t{w.GetQualityClass()} * n;
        if (w.modelScore != INT32_MIN) st.modelScoreTotal += w.modelScore;
        weightSum += w.weightSum;
        st.countedCharacters += w.countedCharacters;
        omnifontSum += w.omnifontSum;
        st.omnifontCount += w.omnifontCount;
        st.minimumCharacterWeight = std::min(st.minimumCharacterWeight, w.minimumWeight);
        st.goodCharacters += w.goodCount;
        st.doubtfulCharacters += w.CountDoubtful();
        for (int i = 0; i < 6; ++i) st.wordSums[i] += w.counters[i];
        st.agreeing += w.counters[6];
        st.disagreeing += w.counters[7];
        st.neutral += w.counters[8];

        const int a = w.counters[6], d = w.counters[7], u = w.counters[8];
        const int t = std::max(2, (a + d + u + 3) / 4);
        if (3 * d <= 2 * (a - t)) firstAgreement = true;
        else if (3 * a <= 2 * (d - t)) secondAgreement = true;
    }
    if (firstAgreement && secondAgreement) s0 |= 0x02;
    if (words.size() < 2) s0 &= static_cast<uint8_t>(~0x02);
    if ((inputContext.flags & 0x2) == 0) s0 &= static_cast<uint8_t>(~0x04);
    CheckSuperThin();
    st.meanQualityClass = st.characterCount > 0 ? RoundedQuotient(qualitySum, st.characterCount) : 2;
    st.meanCharacterWeight = st.countedCharacters > 0 ? RoundedQuotient(weightSum, st.countedCharacters) : 0;
    st.score = st.omnifontCount > 0 ? RoundedQuotient(omnifontSum, st.omnifontCount) : 0;
    for (const Mrw::CPtr<CLineFragment>& f : m_fragments)
        if ((f->GetFlagByte(0) & 0xC0) != 0) s1 |= 0x01;
}

void CNormalHypothesis::CheckSuperThin()
{
    uint8_t& s0 = stateBytes[0];
    bool known = PieceCount() > 0;
    for (int i = 0; i < PieceCount(); ++i) {
        const CQueuedPiece& p = Pieces()[i];
        const auto& segments = p.line->GetSegments();
        const bool k = p.segment >= 0 && p.segment < static_cast<int>(segments.size()) &&
                       (segments[static_cast<size_t>(p.segment)].flags & 0x4u) != 0;
        known = known && k;
    }
    if (!UseSuperThin() || (inputContext.flags & 0x2) != 0 || known) {
        s0 &= static_cast<uint8_t>(~0x08);
        return;
    }
    // Our frequency rule: at least half of the characters that tell a thin reading apart are
    // read thin.
    const CGraphemeSet& a = Lumen::ModuleConstants().Get<CGraphemeSet>("NormhypGraphemes1");
    const CGraphemeSet& b = Lumen::ModuleConstants().Get<CGraphemeSet>("FragmhypGraphemes1");
    int counted = 0, thin = 0;
    for (const CContextFragment* w : ChosenWords()) {
        const LineFrag::CContextVariant* v = w->BestVariant();
        if (v == nullptr) continue;
        for (int i = 0; i < v->Length; i = v->ArcGroupEnd(i)) {
            const LineFrag::CContextVariant::SLetter& c = v->Letters[i];
            const int grapheme = c.Grapheme;
            if (a.Has(grapheme) || b.Has(grapheme)) continue;
            ++counted;
            if (c.Arc != nullptr && c.VariantIndex >= 0 && (c.Arc->GetResult()[c.VariantIndex].flags & (1u << 4)) != 0) ++thin;
        }
    }
    if (counted == 0 || 2 * thin < counted) s0 &= static_cast<uint8_t>(~0x08);
}

void CNormalHypothesis::CountCharacter(int counted, uint32_t variantFlags)
{
    CFragmentHypothesis::CountCharacter(counted, variantFlags);
    CLeftContext& lc = inputContext;
    const bool slant = LineSlant().numerator() != 0;
    if (stats.countedCharacters > 0 && stats.goodCharacters * 100 / stats.countedCharacters >= 40 &&
        slant == lc.slanted) {
        lc.slantRunCount += stats.characterCount;
    } else {
        lc.slantRunCount = 0;
        lc.slantRunPartner = 0;
    }
    lc.slanted = slant;
    if (!slant) {
        ++lc.uprightCount;
    } else {
        lc.uprightCount = 0;
        lc.slant = LineSlant();
    }
}

bool CNormalHypothesis::HasMarkedWord() const
{
    // A character read from the cache or trained, whose confidence carries bit 2, marks its
    // word.
    for (const CContextFragment* w : ChosenWords()) {
        const LineFrag::CContextVariant* v = w->BestVariant();
        if (v == nullptr) continue;
        for (int i = 0; i < v->Length; ++i) {
            const LineFrag::CContextVariant::SLetter& c = v->Letters[i];
            if (c.Arc == nullptr || c.VariantIndex < 0) continue;
            const CRecVariant& r = c.Arc->GetResult()[c.VariantIndex];
            if ((r.flags & 0x81u) != 0 && (r.packed & 0x4u) != 0) return true;
        }
    }
    return false;
}
