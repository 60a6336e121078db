#include "lumen/LineFrag/ContextFragment.h"

#include <algorithm>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/LineFragmentPath.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordSplitter.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/StackManager.h"

namespace LineFrag {
namespace {

// Plain process-wide state: words are analysed on one thread.
Mrw::CStackManager* g_stack = nullptr;
int32_t g_wordSerial = 0;

// The order of the step in the session initializer list.
constexpr int kContextFragmentStep = 9;

}  // namespace

void CreateContextFragmentStackManager()
{
    if (g_stack != nullptr) return;
    // The manager outlives the requests of the session: it lives on the runtime heap.
    Mrw::CMemoryManagerSwitcher heap(nullptr);
    g_stack = new Mrw::CStackManager(65536);
}

void DestroyContextFragmentStackManager() noexcept
{
    Mrw::CMemoryManagerSwitcher heap(nullptr);
    delete g_stack;
    g_stack = nullptr;
}

Mrw::CStackManager* GetContextFragmentStackManager() noexcept { return g_stack; }

void FillContextFragmentStep()
{
    FillSessionInitializerStep(kContextFragmentStep, CreateContextFragmentStackManager,
                               DestroyContextFragmentStackManager);
}

void ClearContextFragmentStep() { ClearSessionInitializerStep(kContextFragmentStep); }

}  // namespace LineFrag

using LineFrag::CContextVariant;

namespace {

int Unknown() { return GetGraphemeByName("UNKNOWN"); }

const CRecVariant* VariantOf(const CContextVariant::SLetter& c)
{
    if (c.Arc == nullptr || c.VariantIndex < 0 || c.VariantIndex >= c.Arc->GetResult().Count()) return nullptr;
    return &c.Arc->GetResult()[c.VariantIndex];
}

}  // namespace

CContextFragment::CContextFragment(CLeftContext* output, const CLeftContext* input, const CContextFragment* enclosing,
                                   int startCut, int endCut)
    : m_output(output), m_input(input), m_startCut(startCut), m_endCut(endCut), m_identifier(++LineFrag::g_wordSerial)
{
    MRW_ASSERT(m_input != nullptr && m_output != nullptr);
    m_height = enclosing != nullptr ? enclosing->Height()
                                    : LineFrag::GetWordContext().HeightStatistics(*m_input).referenceHeight;
}

CContextFragment::~CContextFragment() = default;

CGLDArc* CContextFragment::Clone() const
{
    MRW_INTERNAL_ERROR();
    return nullptr;
}

CNormalHypothesis& CContextFragment::Hypothesis() const
{
    MRW_ASSERT(Source != nullptr && Source->Graph() != nullptr);
    return *static_cast<CNormalHypothesis*>(Source->Graph());
}

CWordSplitter& CContextFragment::SourceSplitter() const
{
    MRW_ASSERT(Source != nullptr);
    return *static_cast<CWordSplitter*>(Source);
}

CWordSplitter& CContextFragment::TargetSplitter() const
{
    MRW_ASSERT(Target != nullptr);
    return *static_cast<CWordSplitter*>(Target);
}

const CContextVariant* CContextFragment::BestVariant() const { return m_variants.empty() ? nullptr : &m_variants.front(); }

int CContextFragment::Width() const
{
    const CContextVariant* v = BestVariant();
    return v != nullptr ? v->ArcGroupCount() : 0;
}

bool CContextFragment::IsPunctuationString() const
{
    const CContextVariant* v = BestVariant();
    return v != nullptr && LineFrag::ModelOf(*v).Kind() == LineFrag::EModelKind::PunctString;
}

bool CContextFragment::EndsAtHyphenatedLineEnd() const
{
    const CWordSplitter& t = TargetSplitter();
    if (!t.IsContinuation()) return false;
    const CNormalHypothesis& h = Hypothesis();
    const int k = h.FindFragmentIndex(t.CutFragment());
    if (k < 1) return false;
    bool hyphen = false, dash = false;
    return h.Fragment(k - 1).HasLineEndHyphen(hyphen, dash) && !dash;
}

int CContextFragment::Class() const
{
    const CWordSplitter& s = SourceSplitter();
    const CWordSplitter& t = TargetSplitter();
    if (t.IsContinuation()) return 0;
    if (s.IsBoundary() && t.IsBoundary()) return 3;
    const int g = Hypothesis().gapLimit;
    if (g <= 0) return 1;
    const CImageSplitter& sc = s.Cut();
    const CImageSplitter& tc = t.Cut();
    const int lastGap = static_cast<int>(t.CutFragment().GetLine().GetGaps().size()) - 1;
    if (sc.GetGapWidth() <= g && sc.GetCut().GetGapIndex() != 0) return 1;
    if (tc.GetGapWidth() <= g && tc.GetCut().GetGapIndex() != lastGap) return 1;
    return 2;
}

bool CContextFragment::IsAfter(const CGLDArc& other) const
{
    const auto& o = static_cast<const CContextFragment&>(other);
    const int a = Class(), b = o.Class();
    if (a != b) return a < b;
    return m_endCut > o.m_endCut;
}

bool CContextFragment::IsEdgeWord() const
{
    const CWordSplitter& s = SourceSplitter();
    const CWordSplitter& t = TargetSplitter();
    int boundaries = 0;
    for (const CGLDVertex* v = s.Next(); v != nullptr && v != &t; v = v->Next())
        if (static_cast<const CWordSplitter*>(v)->IsBoundary()) ++boundaries;
    if (boundaries >= 4) return false;
    if ((m_input->flags & 0x1) == 0 && s.Prev() == nullptr) return true;
    if ((m_input->flags & 0x2) == 0 && t.Next() == nullptr) return true;
    if (s.IsContinuation()) return true;
    return EndsAtHyphenatedLineEnd();
}

void CContextFragment::Analyze()
{
    CNormalHypothesis& h = Hypothesis();
    wordFlags |= WF_Analysed;
    CLineFragment& first = h.CutFragment(m_startCut);
    if (&h.Cut(m_startCut) == first.First() && h.CountFragmentsOnLine(first) == 1) wordFlags |= WF_StartsLine;

    m_analysisHeight = m_height;
    if (m_analysisHeight == 0) {
        m_analysisHeight = h.Fragment(0).GetLine().GetLetterHeight();
        if (m_analysisHeight < 1) MRW_INTERNAL_ERROR();
    }
    if (IsEdgeWord()) wordFlags |= WF_EdgeWord;

    // The characters of the fragments' best paths between the two cuts, in reading order. The
    // arcs across word spaces are no characters.
    std::vector<LineFrag::SPathItem> characters;
    const int space = GetGraphemeByName("SPACE");
    const CContextGraphemeSet* alphabet = LineFrag::CurrentAlphabet();
    for (int k = 0; k < h.FragmentCount(); ++k) {
        for (CImageRecognizer* arc : h.Fragment(k).GetPath()) {
            const int from = h.CutIndexOf(arc->Source), to = h.CutIndexOf(arc->Target);
            if (from < m_startCut || to > m_endCut || from < 0 || to < 0 || from >= to) continue;
            const CShortRecResult& r = arc->GetResult();
            int chosen = r.IsEmpty() ? -1 : 0;
            for (int i = 0; i < r.Count(); ++i)
                if (LineFrag::InAlphabet(alphabet, r[i].grapheme)) {
                    chosen = i;
                    break;
                }
            if (chosen >= 0 && r[chosen].grapheme == space) continue;
            characters.push_back({arc, chosen, chosen >= 0 ? r[chosen].grapheme : Unknown()});
        }
    }

    Mrw::CStackManager* stack = LineFrag::GetContextFragmentStackManager();
    if (stack == nullptr) MRW_INTERNAL_ERROR();
    if (!m_variants.empty()) MRW_INTERNAL_ERROR();
    std::vector<CContextVariant> generated;
    LineFrag::IWordContext& context = LineFrag::GetWordContext();
    {
        stack->FreeAll();
        Mrw::CMemoryManagerSwitcher scratch(stack);
        context.GenerateWordVariants(*this, characters, generated);
        // A reading set aside goes when it is better than every reading kept, unless the word
        // model made it.
        int32_t smallest = INT32_MAX;
        for (const CContextVariant& v : generated)
            if (!v.Has(CContextVariant::CV_SetAside)) smallest = std::min(smallest, v.Penalty());
        std::erase_if(generated, [&](const CContextVariant& v) {
            return v.Has(CContextVariant::CV_SetAside) && v.Penalty() < smallest &&
                   LineFrag::ModelOf(v).Kind() != LineFrag::EModelKind::Word;
        });
        modelScore = context.ScoreVariants(*this, generated);
    }
    for (CContextVariant& v : generated)
        (v.Has(CContextVariant::CV_SetAside) ? m_setAside : m_variants).push_back(std::move(v));
    std::stable_sort(m_variants.begin(), m_variants.end(),
                     [](const CContextVariant& a, const CContextVariant& b) { return a.Penalty() < b.Penalty(); });
    ComputeStatistics();
}

void CContextFragment::ComputeStatistics()
{
    m_characters.clear();
    const CContextVariant* best = BestVariant();
    if (best == nullptr) return;
    const int unknown = Unknown();
    const CImageRecognizer* previous = nullptr;
    // One character for the letters one arc variant gives (a ligature's letters are one).
    for (int i = 0; i < best->Length; i = best->ArcGroupEnd(i)) {
        const CContextVariant::SLetter& c = best->Letters[i];
        const CRecVariant* v = VariantOf(c);
        const int grapheme = c.Grapheme;
        const int weight = v != nullptr ? v->weight : 0;
        const int reserve = c.Arc != nullptr ? c.Arc->GetReserve().weight : 0;
        const bool isUnknown = grapheme == unknown;

        SCharacter out;
        out.grapheme = grapheme;
        out.text = std::u16string(GetGraphemeText(grapheme).View());
        out.variantFlags = v != nullptr ? v->flags : 0;
        if (c.Arc != nullptr) {
            out.box = c.Arc->GetImage().GetRect();
            out.width = out.box.Width();
        }
        out.weight1 = weight;
        out.weight2 = reserve;
        m_characters.push_back(out);

        if (isUnknown || weight < 10) wordFlags |= WF_Unknown;
        if (isUnknown) ++failedCharacters;
        if (weight < 45 || (weight < 51 && reserve < 45)) allGood = 0;
        minimumWeight = std::min(minimumWeight, weight);
        if (c.Arc == previous) continue;  // one arc counts once
        previous = c.Arc;
        ++countedCharacters;
        weightSum += isUnknown ? 10 : std::max(weight, 20);
        if (reserve > 29) ++goodCount;
        if (v != nullptr && (v->flags & (1u << 1)) != 0) {
            omnifontSum += v->o[0];
            ++omnifontCount;
        }
    }
    counters[2] = countedCharacters;
    counters[8] = best->ArcGroupCount();
    // Our rule for a good word: a reading without penalty whose characters are all good.
    if (best->Penalty() == 0 && allGood != 0 && best->Length > 0) wordFlags |= WF_Good;
}

bool CContextFragment::IsWeak() const
{
    const CContextVariant* v = BestVariant();
    if (v == nullptr) return false;
    if (v->Penalty() > 0 && v->ArcGroupCount() < 4) return true;
    if ((wordFlags & WF_Unknown) != 0) return true;
    if (!v->Has(CContextVariant::CV_Spelled) && !LineFrag::ModelOf(*v).AcceptsByItself(*v)) {
        if (allGood == 0) return true;
        if (v->Has(CContextVariant::CV_Doubtful) && (m_input->Head().textType & 0x10000u) == 0) return true;
    }
    return false;
}

bool CContextFragment::IsRecognitionSure() const
{
    const CContextVariant* v = BestVariant();
    return v != nullptr && v->Length > 0 && allGood != 0 && (wordFlags & WF_Unknown) == 0;
}

bool CContextFragment::IsLanguageConfirmed() const
{
    const CContextVariant* v = BestVariant();
    return v != nullptr && v->Has(CContextVariant::CV_Spelled);
}

bool CContextFragment::IsModelConfirmed() const
{
    const CContextVariant* v = BestVariant();
    if (v == nullptr) return false;
    if (v->Penalty() > 0) return true;
    if (LineFrag::ModelOf(*v).ReportsDictionary() && !v->Has(CContextVariant::CV_Spelled)) return true;
    if (LineFrag::ModelOf(*v).Kind() == LineFrag::EModelKind::Emergency || LineFrag::ModelOf(*v).Kind() == LineFrag::EModelKind::Unmodel)
        return true;
    return (wordFlags & WF_ModelDoubt) == 0;
}

bool CContextFragment::IsSpacingSure() const
{
    return BestVariant() != nullptr && (wordFlags & WF_SureEnd) != 0 && (wordFlags & WF_DoubtfulSpace) == 0;
}

int CContextFragment::GetQualityClass() const
{
    const CContextVariant* v = BestVariant();
    if (v == nullptr) return 2;
    // A reading that neither a dictionary nor its model stands for is judged no further unless
    // it is confirmed from its first position on.
    if (!v->Has(CContextVariant::CV_Spelled) && !LineFrag::ModelOf(*v).AcceptsByItself(*v) &&
        !(v->Has(CContextVariant::CV_HasCore) && v->ModelWords[1] == 0))
        return 0;
    const int span = v->ModelWords[2] - v->ModelWords[1];
    if (v->Penalty() > 0) return span > 9 ? 2 : 1;
    if (span > 4) {
        if (LineFrag::ModelOf(*v).Kind() != LineFrag::EModelKind::Word) return 2;
        if (v->Has(CContextVariant::CV_Path))
            for (const SCharacter& c : m_characters)
                if (c.text.find(u'/') != std::u16string::npos) return 1;
    }
    return 0;
}

int CContextFragment::CountDoubtful() const
{
    int n = 0;
    for (const SCharacter& c : m_characters)
        if ((c.variantFlags & (1u << 15)) != 0 && (c.variantFlags & (1u << 14)) == 0) ++n;
    return n;
}

const ILeftContextFragment::SCharacter& CContextFragment::Character(int index) const
{
    MRW_ASSERT(index >= 0 && index < CharacterCount());
    return m_characters[static_cast<size_t>(index)];
}

int16_t CContextFragment::LanguageEntry(int index) const { return index == 0 ? LineFrag::CurrentLanguage() : 0; }

bool CContextFragment::ContinuesWord(const CLeftContext& context) const
{
    return (wordFlags & WF_StartsLine) != 0 && (context.flags & 0x1) != 0 && !context.LastWords().empty();
}

bool CContextFragment::GetHistogramLine(SHistogramLine& line) const
{
    if (Source == nullptr) return false;
    line = HistogramLineOf(SourceSplitter().CutFragment().GetLine(), line.graphicsType);
    return true;
}

void CContextFragment::UpdateBookkeeping(CLeftContext& context) const
{
    context.RememberWord({m_identifier, CharacterCount(), wordFlags});
}
