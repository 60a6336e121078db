#include "lumen/Context/FragmentAnalyzer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;

std::pair<int, int> IFragmentAnalysisContext::LetterWeights(const CContextVariant::SLetter& letter) const
{
    if (letter.Arc == nullptr || letter.VariantIndex < 0) return {0, 0};
    const CShortRecResult& r = letter.Arc->GetResult();
    if (letter.VariantIndex >= r.Count()) MRW_INTERNAL_ERROR();
    return {r[letter.VariantIndex].weight, letter.Arc->GetQuality()};
}

bool HasWeakLetters(const CContextVariant& v, const IFragmentAnalysisContext& context)
{
    int gaps = 0;
    for (int i = 0; i < v.Length; i = v.ArcGroupEnd(i)) {
        const auto [weight, reference] = context.LetterWeights(v.Letters[i]);
        if (weight < 30) return true;
        if (v.Letters[i].VariantIndex > 0) gaps += reference - weight;
    }
    return gaps >= 15;
}

namespace {

bool TranslationAccepted(const CContextVariant& v, const CTranslation& t)
{
    const uint16_t m = v.Has(CContextVariant::CV_CapitalSelector) ? TF_Capital : TF_Small;
    return (t.Flags() & m) != 0 && (t.Flags() & 0x03) == 0;
}

// Whether an accepted translation of grapheme holds a character for which holds(c).
template <class F>
bool AcceptedHolds(const CContextVariant& v, const CTranslationTable& table, int grapheme, F holds)
{
    const CTranslationTable::CEntry& e = table.Get(grapheme);
    for (int k = 0; k < e.count; ++k) {
        const CTranslation& t = *e.translations[k];
        if (!TranslationAccepted(v, t)) continue;
        for (int i = 0; i < t.Length(); ++i)
            if (holds(t.Text()[i])) return true;
    }
    return false;
}

}  // namespace

bool HasAccentMismatch(const CContextVariant& v, const CTranslationTable& table)
{
    const CLetterAccentTable& ring = GetLetterAccentTable();
    for (int i = 0; i < v.Length; ++i) {
        const char16_t* text = v.Letters[i].Text;
        if (text == nullptr || text[0] == 0 || text[1] != 0) continue;
        const char16_t c = text[0];
        const int g = v.Letters[i].Grapheme;
        if (AcceptedHolds(v, table, g, [c](char16_t x) { return x == c; })) continue;
        for (char16_t r = ring[c].next; r != 0 && r != c; r = ring[r].next)
            if (AcceptedHolds(v, table, g, [r](char16_t x) { return x == r; })) return true;
    }
    return false;
}

CFragmentAnalyzer::CFragmentAnalyzer(std::vector<CContextVariant>& results, const IFragmentAnalysisContext& context,
                                     std::vector<ILanguageProcessor*> processors, int32_t fragmentEstimate,
                                     int fragmentPathLength)
    : m_results(results), m_context(context), m_processors(std::move(processors)), m_estimate(fragmentEstimate),
      m_pathLength(fragmentPathLength)
{
    std::stable_sort(m_processors.begin(), m_processors.end(),
                     [](const ILanguageProcessor* a, const ILanguageProcessor* b) { return a->Level() < b->Level(); });
}

bool CFragmentAnalyzer::RunCascade()
{
    while (!m_processors.empty()) {
        const int level = m_processors.front()->Level();
        auto end = std::find_if(m_processors.begin(), m_processors.end(),
                                [level](const ILanguageProcessor* p) { return p->Level() != level; });
        std::vector<ILanguageProcessor*> group(m_processors.begin(), end);
        m_processors.erase(m_processors.begin(), end);
        if (RunProcessorLevel(std::move(group))) return true;
    }
    return false;
}

bool CFragmentAnalyzer::RunProcessorLevel(std::vector<ILanguageProcessor*> group)
{
    if (group.empty()) return false;
    const int level = group.front()->Level();
    if (!m_results.empty() && m_bestWord && level >= 2) return true;
    if (level == 3 ? !m_results.empty() : m_pathLength == 0) return false;
    size_t attached = 0;
    bool success = false;
    try {
        for (ILanguageProcessor* p : group) {
            p->BeginFragment();
            ++attached;
        }
        // An insertion sort: stable, and sound for an order that need not be transitive.
        for (size_t i = 1; i < group.size(); ++i)
            for (size_t j = i; j > 0 && CompareProcessors(*group[j], *group[j - 1]); --j) std::swap(group[j], group[j - 1]);
        success = RunProcessors(group);
    } catch (...) {
        for (size_t i = 0; i < attached; ++i) group[i]->EndFragment();
        throw;
    }
    for (ILanguageProcessor* p : group) p->EndFragment();
    return success;
}

bool CFragmentAnalyzer::RunProcessors(const std::vector<ILanguageProcessor*>& group)
{
    for (size_t i = 0; i < group.size(); ++i) {
        const ILanguageProcessor* rival = i + 1 < group.size() ? group[i + 1] : nullptr;
        std::vector<CContextVariant> list;
        group[i]->Generate(list, m_bound);
        const bool accepted = AcceptProcessorVariants(list, group[i], rival);
        for (CContextVariant& v : list) m_results.push_back(std::move(v));
        if (accepted) return true;
    }
    return false;
}

bool CFragmentAnalyzer::SharePrimaryLanguage(const ILanguageProcessor* rival, const ILanguageProcessor& processor) const
{
    if (rival == nullptr || rival->Kind() != 1 || processor.Kind() != 1) return false;
    return m_context.PrimaryLanguage(rival->Language()) == m_context.PrimaryLanguage(processor.Language());
}

bool CFragmentAnalyzer::AcceptProcessorVariants(const std::vector<CContextVariant>& list,
                                                const ILanguageProcessor* processor, const ILanguageProcessor* rival)
{
    if (processor == nullptr) MRW_INTERNAL_ERROR();
    const int64_t rivalEstimate = rival != nullptr ? rival->BestEstimate() : INT32_MIN;
    const uint16_t requested = m_context.RequestedLanguage();
    for (const CContextVariant& v : list) {
        if (!m_context.IsPlausible(v)) continue;
        const uint16_t modelLanguage = m_context.ModelLanguage(v.Model);
        const bool languageMatch = requested == 0 || modelLanguage == 0 || modelLanguage == requested;
        const LineFrag::EModelKind kind = LineFrag::ModelOf(v).Kind();
        if (v.Weight1 == m_estimate)
            m_bestWord = (languageMatch && kind == LineFrag::EModelKind::Word) || kind == LineFrag::EModelKind::Number;
        if (HasWeakLetters(v, m_context)) continue;
        if (SharePrimaryLanguage(rival, *processor) && (v.Weight3 < 0 || v.Weight1 < rivalEstimate)) continue;
        const bool plain = v.ModelWords[0] == 0 || v.Has(CContextVariant::CV_FirstVariants);
        const int n = v.TailEnd;
        auto allSpelled = [&] {
            for (int i = 0; i < v.Length; ++i)
                if (!v.IsSpelledByGrapheme(i, m_context.Translations())) return false;
            return true;
        };
        if (v.Has(CContextVariant::CV_Spelled)) {
            if (n >= 6 && !HasAccentMismatch(v, m_context.Translations())) {
                if (plain || rivalEstimate < v.Weight1) return true;
                if ((rival == nullptr || rival->Level() != 0) && rivalEstimate - v.Weight1 < 10) return true;
            }
            if (!v.Has(CContextVariant::CV_MarkedPlace) && languageMatch && allSpelled()) {
                if (plain && n >= 5) return true;
                if (v.Weight1 > rivalEstimate && ((plain && n >= 4) || (v.ModelWords[0] == 0 && n >= 3))) return true;
            }
        }
        if (v.Weight1 == m_estimate && n >= 3 && m_context.HasWordProperty(v.Model) && allSpelled())
            for (int i = v.CoreBegin; i < v.CoreEnd && i < v.Length; ++i)
                for (const char16_t* c = v.Letters[i].Text; c != nullptr && *c != 0; ++c)
                    if (m_context.InSecondLanguageSet(*c)) return true;
    }
    return false;
}

bool CFragmentAnalyzer::CompareProcessors(const ILanguageProcessor& a, const ILanguageProcessor& b) const
{
    const int64_t ea = a.BestEstimate(), eb = b.BestEstimate();
    const bool ha = ea != ILanguageProcessor::NoEstimate, hb = eb != ILanguageProcessor::NoEstimate;
    if (ha != hb) return ha;
    if (ea == eb && (a.Kind() == 3) != (b.Kind() == 3)) return a.Kind() == 3;
    if (std::llabs(ea - eb) < 6 && a.Kind() == 1 && b.Kind() == 1) {
        const uint16_t requested = m_context.RequestedLanguage();
        const bool ra = requested != 0 && a.Language() == requested, rb = requested != 0 && b.Language() == requested;
        if (ra != rb) return ra;
        if (ea == eb) {
            const std::vector<uint16_t> list = m_context.LanguageList();
            const auto ia = std::find(list.begin(), list.end(), a.Language()) - list.begin();
            const auto ib = std::find(list.begin(), list.end(), b.Language()) - list.begin();
            if (ia != ib) return ia < ib;
        }
    }
    return ea > eb;
}

}  // namespace Context
