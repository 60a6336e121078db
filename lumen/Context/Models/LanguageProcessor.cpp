/*
 * Runs a group of models over one word at a time and keeps the readings worth returning.
 * Initialize has to precede BuildGridSets, whose translation filter reads the character union
 * gathered there, and BeginWord needs the resulting translations to weigh the best path.
 * EvaluateWord then offers that path to the models, collects what they keep, may search further
 * and outputs the result. The steps share m_bestWeight, which rises as better readings are
 * collected and, outside the emergency kind, shuts out models that cannot reach it. EndWord must
 * close a word before the next BeginWord.
 */
#include "lumen/Context/Models/LanguageProcessor.h"

#include "lumen/Context/Models/EmergencyModel.h"
#include "lumen/Context/Models/IdentifierProcessor.h"
#include "lumen/Context/Models/PunctuationCorrection.h"
#include "lumen/Context/Models/RegExpProcessor.h"

#include <algorithm>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

// Both branches meet at 12 for n = 3, so the bonus never falls as a path grows: 5 elements give 16
// and 10 give 26. A negative n counts as 0.
int LengthBonus(int n) noexcept
{
    static constexpr int table[] = {0, 5, 10, 12};
    if (n <= 3) return table[std::max(n, 0)];
    return 12 + 2 * (n - 3);
}

CLanguageProcessor::CLanguageProcessor(Context::CContextAnalyzer& analyzer, int searchKind, int secondKindMode,
                                       const IRecognitionLanguage* language)
    : m_mode(secondKindMode), m_analyzer(analyzer), m_language(language), m_searchKind(searchKind)
{
    MRW_ASSERT(searchKind >= SK_Ordinary && searchKind <= SK_Emergency);
    MRW_ASSERT(secondKindMode == 0 || secondKindMode == 1);
    for (CGraphemeSet& set : m_gridSets) set.Clear();
}

CLanguageProcessor::~CLanguageProcessor() = default;

void CLanguageProcessor::AddModel(std::unique_ptr<CModel> model)
{
    // The models share one translation table, which IsAllowed filters by m_mode, so the two kinds
    // cannot be mixed in one processor.
    if (model == nullptr || model->IsSecondKind() != (m_mode == 1)) MRW_INTERNAL_ERROR();
    m_models.push_back(std::move(model));
}

bool CLanguageProcessor::IsHeldByModel(const void* p) const
{
    // Models without a language are passed over, so a null p never matches.
    return std::any_of(m_models.begin(), m_models.end(),
                       [p](const std::unique_ptr<CModel>& m) { return m->Language() != nullptr && m->Language() == p; });
}

bool CLanguageProcessor::Initialize()
{
    for (auto it = m_models.begin(); it != m_models.end();) {
        if (!(*it)->CheckAndPrepare()) {
            it = m_models.erase(it);
            continue;
        }
        if ((*it)->HasDictionary()) m_dictionary = true;
        ++it;
    }
    if (m_models.empty()) return false;
    m_union.Empty();
    for (int s = 0; s < 3; ++s)
        for (int p = 0; p < 3; ++p) {
            // The index is 3 times the script plus the part, so script 1 with part 2 is set 5;
            // m_gridSets follows the same layout. Emptying first keeps a repeated call from
            // carrying over characters of models dropped since.
            Mrw::CUnicodeSet& set = m_sets[3 * s + p];
            set.Empty();
            for (const std::unique_ptr<CModel>& m : m_models) set |= m->GetSet(p, s);
            m_union |= set;
        }
    return true;
}

bool CLanguageProcessor::IsAllowed(int, const CTranslation& translation) const
{
    // One character outside the union rejects the whole translation. An empty translation passes
    // this loop and is judged by its flags alone.
    for (int i = 0; i < translation.Length(); ++i)
        if (!m_union.Has(translation.Text()[i])) return false;
    const uint16_t flags = translation.Flags();
    // Each mode asks for its own flag, so a translation that carries both serves processors of
    // either mode.
    if (m_mode == 0 && (flags & 0x100) == 0) return false;
    if (m_mode == 1 && (flags & 0x200) == 0) return false;
    return true;
}

void CLanguageProcessor::BuildGridSets()
{
    // The twins table is built from the translations table, so it is released before it.
    m_twins.reset();
    m_translations.reset();
    const CTranslationTable* source = m_analyzer.Translations();
    if (source == nullptr) MRW_INTERNAL_ERROR();
    // The processor passes itself as the filter, which leads to IsAllowed. With m_union still
    // empty, each translation that has text would be refused.
    m_translations = std::make_unique<CTranslationTable>(*source, *this);
    m_twins = std::make_unique<Lumen::CTwinGraphemesTable>(*m_translations);
    for (int k = 0; k < 9; ++k) CollectGraphemesWithCharacters(*m_translations, m_gridSets[k], m_sets[k]);
}

void CLanguageProcessor::BeginWord(const CContextFragment* word, const std::vector<LineFrag::SPathItem>& bestPath)
{
    if (m_word != nullptr || word == nullptr) MRW_INTERNAL_ERROR();
    m_word = word;
    m_dictionaryWordBest = m_confidentWord = m_searched = m_dictionaryApplies = m_dictionaryOnlySearch = false;
    m_bestWeight = NoWeight;
    // A single model with a dictionary is enough to make EvaluateWord estimate the word by
    // DictionaryWeight.
    for (const std::unique_ptr<CModel>& m : m_models) {
        m->StartWord(*word);
        // No word carries the no-dictionary mark yet.
        if (m->HasDictionary()) m_dictionaryApplies = true;
    }
    // The best path is the one the fragment found; its weight is the recognition weight of
    // the reading it gives under the processor's translations.
    m_bestPath = bestPath;
    m_bestPathLength = int(bestPath.size());
    m_bestPathWeight = NoWeight;
    if (m_translations != nullptr && !bestPath.empty()) {
        std::unique_ptr<CContextVariant> v(CContextVariant::Create(bestPath.data(), m_bestPathLength, 0, *m_translations));
        if (v != nullptr) m_bestPathWeight = v->Weight1;
    }
    // The weight is still NoWeight if there are no translations, the path is empty or no reading
    // can be made from it. EvaluateWord then returns at once, but the models have been started, so
    // EndWord is still due.
    if (m_bestPathWeight == NoWeight) m_bestPath.clear();
}

void CLanguageProcessor::EndWord()
{
    m_bestPath.clear();
    m_bestPathWeight = NoWeight;
    m_bestPathLength = 0;
    m_variants.clear();
    for (const std::unique_ptr<CModel>& m : m_models) m->FinishWord();
    // BeginWord accepts the next word only once this is null.
    m_word = nullptr;
}

int CLanguageProcessor::ModelEstimate(const CModel& model, int length, bool noDictionary)
{
    return EstimateWeight(model.GetModelWeight(length), DictionaryWeight(length),
                          model.GetDictionaryPercent(length, noDictionary));
}

void CLanguageProcessor::EvaluateWord(CVariantList& out, int32_t& bestWeight)
{
    // The weight comes in from the caller, so a reading has to compete with what was found before
    // this call. On the early returns below the caller's value stays untouched.
    m_bestWeight = bestWeight;
    if (m_bestPathWeight == NoWeight || m_bestPath.empty()) return;
    if (m_searchKind != SK_Emergency) {
        const int n = m_bestPathLength;
        int e = -32768;
        if (m_dictionaryApplies) e = DictionaryWeight(n);
        else
            for (const std::unique_ptr<CModel>& m : m_models) e = std::max(e, ModelEstimate(*m, n, false));
        // The most the word is expected to reach, summed in 64 bits so that it cannot overflow.
        // With an estimate of 60, a path weight of 40 and 5 elements it is 60 + 40 + 16 = 116: a
        // best weight of 117 skips the word, while 116 still runs it.
        const int64_t bound = int64_t(e) + m_bestPathWeight + LengthBonus(n);
        if (bound < m_bestWeight) return;
    }
    RunBestPath();
    OutputVariants(out);
    bestWeight = m_bestWeight;
}

void CLanguageProcessor::RunBestPath()
{
    AddPath(m_bestPath.data(), m_bestPathLength);
    // The search is skipped for the emergency kind, when mode flag 0x2 is set, or when the best
    // path has already left a confident word among the kept readings.
    if (m_searchKind != SK_Emergency && (m_analyzer.ModeFlags() & 0x2) == 0 && !(!m_variants.empty() && m_confidentWord)) {
        SearchVariants();
        m_searched = true;
    }
    // Comes last, because a reading found by the search may be the one that makes a doubtful
    // reading lose.
    DeleteDoubtfulLosers();
}

void CLanguageProcessor::DeleteDoubtfulLosers()
{
    int smallest = INT32_MAX;
    for (const CContextVariant& v : m_variants)
        if (!v.Has(CContextVariant::CV_Doubtful)) {
            smallest = std::min<int>(smallest, v.UnknownCount);
            if (smallest == 0) break;
        }
    // With nothing but doubtful readings there is nothing to lose to, so they all stay.
    if (smallest == INT32_MAX) return;
    std::erase_if(m_variants, [&](const CContextVariant& v) {
        if (!v.Has(CContextVariant::CV_Doubtful)) return false;
        // A doubtful reading survives only in a word processor and only with fewer unknown letters
        // than the best firm reading. If firm readings have 2 and 1 unknowns, a doubtful one with
        // 0 stays and one with 1 goes.
        return !(GetKind() == PK_Word && v.UnknownCount < smallest);
    });
}

void CLanguageProcessor::AddPath(const LineFrag::SPathItem* path, int length)
{
    if (path == nullptr || length <= 0 || m_translations == nullptr) MRW_INTERNAL_ERROR();
    std::unique_ptr<CContextVariant> v(CContextVariant::Create(path, length, 0, *m_translations));
    if (v == nullptr) return;
    // Counts the path's elements whose chosen recognition variant weighs less than 35; two of them
    // make the path weak. Elements without a fragment or with an index out of range are not
    // counted.
    int weak = 0;
    for (int i = 0; i < length; ++i) {
        const CImageRecognizer* arc = path[i].arc;
        const int index = path[i].variantIndex;
        if (arc != nullptr && index >= 0 && index < arc->GetResult().Count() && arc->GetResult()[index].weight < 35)
            ++weak;
    }
    m_weakPath = weak >= 2;
    // Models hold on to accepted readings until they are flushed, so collecting is needed only if
    // at least one was kept.
    if (OfferVariant(std::move(*v)) > 0) CollectModelVariants();
}

int CLanguageProcessor::OfferVariant(CContextVariant variant)
{
    // Must be set before the estimates below, which depend on this flag.
    if ((m_analyzer.ModeFlags() & 0x1) != 0) variant.Flags |= VF_DictionaryNotApplicable;
    std::vector<CModel*> accepting;
    const int length = variant.CoreEnd - variant.CoreBegin;
    for (const std::unique_ptr<CModel>& m : m_models) {
        // The emergency kind offers the reading to each of its models, with neither the weight
        // test nor CanAccept.
        if (m_searchKind == SK_Emergency) {
            accepting.push_back(m.get());
            continue;
        }
        // The length here is that of the body, without the letters around it. A model whose
        // estimate just equals the best weight still gets the reading.
        const int64_t reach = int64_t(ModelEstimate(*m, length, variant.Has(VF_DictionaryNotApplicable))) +
                              variant.Weight1 + LengthBonus(length);
        if (reach >= m_bestWeight && m->CanAccept(variant)) accepting.push_back(m.get());
    }
    if (accepting.empty()) return 0;
    int kept = 0;
    // All takers but the last receive a copy and the last takes the original, so the move has to
    // come after the copies.
    for (size_t k = 0; k + 1 < accepting.size(); ++k) kept += accepting[k]->AddVariant(CContextVariant(variant));
    kept += accepting.back()->AddVariant(std::move(variant));
    return kept;
}

void CLanguageProcessor::CorrectPunctuation(CVariantList& list)
{
    const Context::CPunctuationCorrectionHolder* holder = m_analyzer.PunctuationCorrection();
    if (holder == nullptr) MRW_INTERNAL_ERROR();
    // Lives only for this call: readings still in it after the second check never reach
    // m_variants.
    CVariantList rejected;
    FilterByProhibitingMachine(*holder, list, rejected);
    RunSpellerMachine(*holder, m_word, list, rejected);
}

namespace {

void SortByTotalWeight(CVariantList& list)
{
    // Heaviest first; readings of equal weight keep the order in which the models delivered them.
    std::stable_sort(list.begin(), list.end(),
                     [](const CContextVariant& a, const CContextVariant& b) { return a.TotalWeight() > b.TotalWeight(); });
}

}  // namespace

// Takes the readings out of the models, corrects them and adds them to m_variants. The answer
// counts those left after the correction, including readings below the best weight, which
// OutputVariants sorts out later.
int CLanguageProcessor::CollectModelVariants()
{
    CVariantList list;
    for (const std::unique_ptr<CModel>& m : m_models) m->FlushVariants(list);
    SortByTotalWeight(list);
    CorrectPunctuation(list);
    // The raster comparison of readings joins with the raster comparator; until then a reading's
    // comparison weight stays what it has and its fourth weight term is 0.
    for (const CContextVariant& v : list) {
        // Doubtful readings and those with unknown letters are kept but never raise the best
        // weight, so they cannot shut out later readings. On a tie the earlier reading remains the
        // best.
        if (v.Has(CContextVariant::CV_Doubtful)) continue;
        const int32_t total = v.TotalWeight();
        if (total <= m_bestWeight || v.UnknownCount > 0) continue;
        if (((v.Flags >> 16) & 0x08) == 0) {
            m_bestWeight = total;
            m_dictionaryWordBest = v.Has(CContextVariant::CV_Spelled);
        }
    }
    // The rank is tested first because IsConfidentWord treats a rank other than 0 as an internal
    // error.
    for (const CContextVariant& v : list)
        if (v.PathRank == 0 && !m_confidentWord && IsConfidentWord(v)) m_confidentWord = true;
    const int count = int(list.size());
    for (CContextVariant& v : list) m_variants.push_back(std::move(v));
    return count;
}

void CLanguageProcessor::OutputVariants(CVariantList& out)
{
    SortByTotalWeight(m_variants);
    // Computed in 64 bits because the best weight may still be NoWeight, the smallest 32-bit
    // value. With a best weight of 100 and a path of 4 elements the threshold is 100 - 14 = 86.
    const int64_t threshold = int64_t(m_bestWeight) - LengthBonus(m_bestPathLength);
    bool firstOther = true;
    for (CContextVariant& v : m_variants) {
        // Spelled readings always go out, and so does the heaviest of the others, even below the
        // threshold. The rest need the CV_FirstVariants mark or enough weight: at a threshold of
        // 86, a reading of 86 goes and one of 85 is dropped.
        bool move = v.Has(CContextVariant::CV_Spelled);
        if (!move) {
            move = firstOther || v.Has(CContextVariant::CV_FirstVariants) || v.TotalWeight() >= threshold;
            firstOther = false;
        }
        if (move) out.push_back(std::move(v));
    }
    m_variants.clear();
}

std::unique_ptr<Context::IContextProcessor> CreateLanguageProcessor(Context::EProcessorKind kind,
                                                                    Context::CContextAnalyzer& analyzer,
                                                                    const IRecognitionLanguage* language,
                                                                    const IDictionaryDescription* description)
{
    // The other kinds join as they are built.
    switch (kind) {
    case Context::EProcessorKind::RegExp:
        // The cast gives null both for a missing description and for one of another type, so
        // either case ends in a null processor.
        if (const auto* expression = dynamic_cast<const IRegExpDictionaryDescription*>(description);
            expression != nullptr && language != nullptr)
            return std::make_unique<CRegExpProcessor>(analyzer, language, expression);
        return nullptr;
    case Context::EProcessorKind::Identifier:
        if (language == nullptr) return nullptr;
        return std::make_unique<CIdentifierProcessor>(analyzer, language);
    // Needs neither a language nor a description, so this kind is created even when both are null.
    case Context::EProcessorKind::Emergency:
        return std::make_unique<CEmergencyProcessor>(analyzer, 0);
    default:
        return nullptr;
    }
}

// Sorts upwards by ESearchKind, which puts ordinary processors first and emergency ones last.
void SortBySearchKind(std::vector<CLanguageProcessor*>& processors)
{
    // Stable: the order of processors of one kind no longer changes from build to build.
    std::stable_sort(processors.begin(), processors.end(), [](const CLanguageProcessor* a, const CLanguageProcessor* b) {
        return a->SearchKind() < b->SearchKind();
    });
}

}  // namespace Models
