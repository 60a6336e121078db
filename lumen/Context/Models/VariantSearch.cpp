// The search of a processor beyond the word's best path: further paths through the word's
// fragment graph, in up to three stages (steered by the dictionary machine, by the trigram
// checker, by neither), within budgets sized by what the processor has and by how reliable the
// word looks; and the word tests that size and end the search.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "lumen/Context/CutHeuristics.h"
#include "lumen/Context/Models/LanguageProcessor.h"
#include "lumen/Context/Models/WordPathSearch.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/page/Line.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// Text types whose reliable words keep half the stage-0 budget (others keep a quarter).
constexpr uint32_t kSpecialTextTypes = 0x103E460;
// The flag of a recognition variant a substitution put in.
constexpr uint32_t kSubstitutionMark = 0x200;

int UnknownGrapheme()
{
    static const int g = GetGraphemeByName("UNKNOWN");
    return g;
}

}  // namespace

int CLanguageProcessor::MainRecognitionWeight(const LineFrag::SPathItem& item) const
{
    if (item.arc == nullptr || item.arc->GetResult().Count() == 0) return 0;
    return item.arc->GetResult()[0].weight;
}

std::unique_ptr<CContextVariant> CLanguageProcessor::MakePathVariant(const LineFrag::SPathItem* path, int length) const
{
    if (m_translations == nullptr) return nullptr;
    return std::unique_ptr<CContextVariant>(CContextVariant::Create(path, length, 0, *m_translations));
}

SWordStatistics CLanguageProcessor::WordStatistics() const
{
    // Our measures, over the word's best path: the size is the word's height; the spread is half
    // the distance between the highest and the lowest bottom of its letters that read with
    // weight 30 or more and stand at least half the size high (a descender moves it a little, a
    // letter from another line or a misplaced cut a lot); the first count is the number of
    // characters the text before the word has read, so the page's measures rest on something;
    // the second counts the letters read as UNKNOWN or without a variant.
    SWordStatistics s;
    if (m_word == nullptr) return s;
    s.size = m_word->Height();
    int low = INT32_MAX, high = INT32_MIN;
    for (const LineFrag::SPathItem& item : m_bestPath) {
        if (item.arc == nullptr || item.variantIndex < 0 || item.grapheme == UnknownGrapheme()) {
            ++s.countB;
            continue;
        }
        const Mrw::CRect& box = item.arc->GetImage().GetRect();
        if (MainRecognitionWeight(item) < 30 || 2 * box.Height() < s.size) continue;
        low = std::min<int>(low, box.bottom);
        high = std::max<int>(high, box.bottom);
    }
    if (low <= high) s.spread = (high - low) / 2;
    if (m_word->Source != nullptr && m_word->Source->Graph() != nullptr)
        s.countA = m_word->Hypothesis().inputContext.countedCharacters;
    return s;
}

bool CLanguageProcessor::PassesStrongVariantTest(const CContextVariant& v) const
{
    if (v.Length <= 0 || v.Has(CContextVariant::CV_Doubtful) || v.UnknownCount != 0) return false;
    if (v.Has(CContextVariant::CV_LeadingPunctuator) || v.Has(CContextVariant::CV_TrailingPunctuator)) return false;
    // Our table by body length: neither the comparison nor the fourth weight term may count
    // against the reading (no values are known that would ask more of longer words).
    if (v.Weight3 < 0 || (v.Has(CContextVariant::CV_Weight4Valid) && v.Weight4 < 0)) return false;
    // The first and the last letter read their fragments' best recognition variants, neither
    // put in by a substitution nor on an arc the graph was forced through.
    for (const int i : {0, v.Length - 1}) {
        const CContextVariant::SLetter& letter = v.Letters[i];
        if (letter.Arc == nullptr || letter.VariantIndex != 0 || letter.Arc->GetResult().Count() == 0) return false;
        if ((letter.Arc->GetResult()[0].flags & kSubstitutionMark) != 0) return false;
        if ((letter.Arc->GetContextFlags() & CImageRecognizer::CF_Marked) != 0) return false;
    }
    return true;
}

namespace {

// Whether the path reads at least one digit and at least one letter: a word of letters with
// digit look-alikes in it, or a word with digits that a dictionary may still read.
bool ReadsDigitsAmongLetters(const std::vector<LineFrag::SPathItem>& path)
{
    bool digit = false, letter = false;
    for (const LineFrag::SPathItem& item : path) {
        char16_t c = 0;
        if (!GetGraphemeCharacter(item.grapheme, c)) continue;
        if (c >= u'0' && c <= u'9') digit = true;
        else if (UnicodeLangInfo::Letters.Has(c)) letter = true;
    }
    return digit && letter;
}

}  // namespace

std::unique_ptr<IVariantPathSearch> CLanguageProcessor::CreatePathSearch()
{
    if (m_word == nullptr || m_translations == nullptr) return nullptr;
    // Our rule: a word none of whose models kept the best path's reading is not searched, but
    // for one whose best path reads digits among letters ("o1d", "mi1l"), and then only for
    // dictionary words. No number or mixed-words processor reads what the word models cannot
    // yet, and the emergency model answers only for a word no processor read, so look-alike
    // readings found for any other such word would stand where the emergency model reads it as
    // printed.
    m_dictionaryOnlySearch = false;
    if (m_variants.empty()) {
        if (!m_dictionaryApplies || !HasMachine() || !ReadsDigitsAmongLetters(m_bestPath)) return nullptr;
        m_dictionaryOnlySearch = true;
    }
    std::optional<Context::SGeneratorStretch> stretch = BuildWordStretch(*m_word, m_bestPath);
    if (!stretch) return nullptr;
    const CGraphemeSet* sets[9];
    for (int i = 0; i < 9; ++i) sets[i] = &m_gridSets[i];
    const Trigramms::CTrigrammChecker* checker = (m_analyzer.ModeFlags() & 0x2000) == 0 ? m_trigramChecker : nullptr;
    Mrw::CPtr<INondeterministicMachineState> machine = HasMachine() ? CreateMachine() : nullptr;
    return std::make_unique<CWordPathSearch>(std::move(*stretch), sets, *m_translations, m_twins.get(), checker,
                                             std::move(machine));
}

bool CLanguageProcessor::HasLineOption(uint32_t) const
{
    // Lines carry no options for the processors yet.
    return false;
}

uint32_t CLanguageProcessor::WordTextType() const
{
    for (const LineFrag::SPathItem& item : m_bestPath)
        if (item.arc != nullptr) return item.arc->GetLine().GetTextType();
    return 0;
}

int CLanguageProcessor::BestModelEstimate(int length, bool noDictionary) const
{
    int e = -32768;
    for (const std::unique_ptr<CModel>& m : m_models) e = std::max(e, ModelEstimate(*m, length, noDictionary));
    return e;
}

SSearchBudgets CLanguageProcessor::InitialBudgets()
{
    const uint32_t options = m_analyzer.ModeFlags();
    const bool trigrams = m_trigramChecker != nullptr && (options & 0x2000) == 0;
    const bool machine = HasMachine();
    const int kind = m_searchKind;
    int d = 0, e = 0, f = 0;
    if ((options & 0x400) != 0) {
        if (kind == SK_Ordinary) {
            if (trigrams) e = 15;
            f = 5;
        }
    } else if (m_dictionaryApplies && (!m_weakPath || HasLineOption(0x10))) {
        if (kind == SK_Ordinary) {
            f = 10;
            if (machine) {
                d = 40;
                e = 10;
            } else {
                e = 30;
            }
        } else {
            f = 15;
        }
        if (IsReliableWord()) {
            d = (WordTextType() & kSpecialTextTypes) != 0 ? d / 2 : d / 4;
            e /= 2;
            f /= 2;
        }
    } else if (machine) {
        d = e = f = 10;
    } else if (trigrams) {
        e = f = 10;
    } else {
        f = kind > 0 ? 10 : 15;
    }
    if (m_trigramChecker == nullptr || (options & 0x2000) != 0) {
        f += e;
        e = 0;
    }
    SSearchBudgets b;
    b.variants[0] = d;
    b.variants[1] = e;
    b.variants[2] = f;
    b.steps[0] = 15 * d;
    b.steps[1] = 5 * e;
    b.steps[2] = f;
    return b;
}

void CLanguageProcessor::SearchVariants()
{
    SSearchBudgets b = InitialBudgets();
    int& d = b.variants[0];
    int& e = b.variants[1];
    int& f = b.variants[2];
    if (d == 0 && e == 0 && f == 0) return;
    const std::unique_ptr<IVariantPathSearch> search = CreatePathSearch();
    if (search == nullptr) return;
    const bool trigrams = m_trigramChecker != nullptr && (m_analyzer.ModeFlags() & 0x2000) == 0;
    if (HasMachine() && d > 0) {
        const int r = SearchStage(*search, 0, d, b.steps[0]);
        if (r > 0) {
            CollectModelVariants();
            if (m_dictionaryWordBest) return;
        }
        m_searched = true;
        if (trigrams) {
            const int left = d - r;
            const int toLast = f == 0 ? 0 : left * f / (f + e);
            f += toLast;
            e += left - toLast;
            b.steps[1] += left - toLast;
            b.steps[2] = f;
        }
    }
    if (trigrams && e > 0) {
        const int r = SearchStage(*search, 1, e, b.steps[1]);
        f += e - r;
        b.steps[2] += e - r;
        m_searched = true;
    }
    if (f > 0) SearchStage(*search, 2, std::min(f, 15), b.steps[2]);
    CollectModelVariants();
}

int CLanguageProcessor::SearchStage(IVariantPathSearch& search, int stage, int budget, int maxSteps)
{
    if (budget <= 0 || maxSteps <= 0) return 0;
    search.SetStage(stage);
    int count = 0;
    for (int steps = 0; steps < maxSteps; ++steps) {
        if (!search.HasMorePaths() || count >= budget) break;
        const std::vector<LineFrag::SPathItem> path = search.NextPath();
        if (path.empty()) continue;
        std::unique_ptr<CContextVariant> v = MakePathVariant(path.data(), int(path.size()));
        if (v == nullptr) continue;
        const int length = std::max<int>(v->Length, m_bestPathLength);
        const int estimate =
            m_searched || !m_dictionaryApplies ? BestModelEstimate(length, m_searched) : DictionaryWeight(length);
        const int64_t reach = int64_t(LengthBonus(length)) + v->Weight1;
        if (reach + estimate < m_bestWeight) break;
        if (!m_searched && reach + BestModelEstimate(length, true) < m_bestWeight) v->Flags |= VF_MustBeInDictionary;
        ++count;
        if (count == 1 || v->Has(CContextVariant::CV_FirstVariants))
            AddUnknownSubstitutions(path.data(), int(path.size()), stage, count);
        OfferStageVariant(std::move(*v), stage, count);
    }
    return count;
}

void CLanguageProcessor::AddUnknownSubstitutions(const LineFrag::SPathItem* path, int length, int stage, int rank)
{
    if (path == nullptr || length < 1) MRW_INTERNAL_ERROR();
    const int unknown = UnknownGrapheme();
    if (!m_dictionaryApplies || m_translations == nullptr || !m_translations->Has(unknown)) return;
    const bool machineInUse = m_machineWanted && (m_analyzer.ModeFlags() & 0x20) == 0;
    // Paths of up to 64 elements are copied in place.
    std::array<LineFrag::SPathItem, 64> small;
    std::vector<LineFrag::SPathItem> large;
    LineFrag::SPathItem* copy = small.data();
    if (length > int(small.size())) {
        large.resize(size_t(length));
        copy = large.data();
    }
    for (int i = 0; i < length; ++i) {
        const CImageRecognizer* arc = path[i].arc;
        if (arc == nullptr) continue;
        const CShortRecResult& result = arc->GetResult();
        int j = -1;
        for (int k = 0; k < result.Count() && j < 0; ++k)
            if (result[k].grapheme == unknown) j = k;
        if (j < 0 || j <= path[i].variantIndex) continue;
        if (!machineInUse && result[0].weight >= 40) continue;
        std::copy(path, path + length, copy);
        copy[i].variantIndex = j;
        copy[i].grapheme = unknown;
        std::unique_ptr<CContextVariant> v = MakePathVariant(copy, length);
        if (v == nullptr) continue;
        v->Flags |= VF_MustBeInDictionary;
        OfferStageVariant(std::move(*v), stage, rank);
    }
}

int CLanguageProcessor::OfferStageVariant(CContextVariant variant, int stage, int rank)
{
    if (m_dictionaryOnlySearch) variant.Flags |= VF_MustBeInDictionary;
    variant.Flags = stage == 0 ? variant.Flags | VF_FoundInStage0 : variant.Flags & ~uint32_t(VF_FoundInStage0);
    variant.Flags = stage == 1 ? variant.Flags | VF_FoundInStage1 : variant.Flags & ~uint32_t(VF_FoundInStage1);
    variant.PathRank = int16_t(rank);
    variant.ReferenceWeight = m_bestPathWeight;
    return OfferVariant(std::move(variant));
}

bool CLanguageProcessor::IsReliableWord() const
{
    if (HasLineOption(0x10) || m_weakPath || m_bestPathLength <= 0) return false;
    int strong = 0;
    for (int i = 0; i < m_bestPathLength && i < int(m_bestPath.size()); ++i)
        if (MainRecognitionWeight(m_bestPath[size_t(i)]) >= 30) ++strong;
    if (100 * strong / m_bestPathLength <= 30) return false;
    const SWordStatistics s = WordStatistics();
    return s.size >= 16 && 2 * s.spread < s.size && s.countB < 5 && s.countA >= 21;
}

namespace {

const CTranslationTable* StandardTable(const CTranslationTable* own, const Context::CContextAnalyzer& analyzer)
{
    return own != nullptr ? own : analyzer.Translations();
}

}  // namespace

int CLanguageProcessor::CountUnsureFragments(const CContextVariant& v) const
{
    const CTranslationTable* table = StandardTable(m_translations.get(), m_analyzer);
    if (table == nullptr) MRW_INTERNAL_ERROR();
    int count = 0;
    for (int i = 0; i < v.Length;) {
        int end = i + 1;
        while (end < v.Length && v.Letters[end].Arc == v.Letters[i].Arc) ++end;
        bool unsure = false;
        for (int k = i; k < end && !unsure; ++k) unsure = !v.IsSpelledByGrapheme(k, *table);
        if (unsure) ++count;
        i = end;
    }
    return count;
}

bool CLanguageProcessor::HasMarkedFragment(const CContextVariant& v) const
{
    for (int i = 0; i < v.Length; ++i)
        if (v.Letters[i].Arc != nullptr && IsMarkedFragment(*v.Letters[i].Arc)) return true;
    return false;
}

bool CLanguageProcessor::IsConfidentWord(const CContextVariant& v) const
{
    if (v.PathRank != 0) MRW_INTERNAL_ERROR();
    if (!v.Has(CContextVariant::CV_Spelled) || !PassesStrongVariantTest(v)) return false;
    if (CountUnsureFragments(v) >= 2 || HasMarkedFragment(v)) return false;
    const char16_t newLine = NewLineCharacter();
    bool lineEnd = false;
    for (int i = 0; i < v.Length && !lineEnd; ++i)
        for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
            if (*p == newLine) lineEnd = true;
    if (v.ShortestPiece >= 6 && !lineEnd) return true;
    if (v.Has(CContextVariant::CV_MarkedPlace)) return false;
    const CTranslationTable* table = StandardTable(m_translations.get(), m_analyzer);
    if (table == nullptr) MRW_INTERNAL_ERROR();
    for (int i = 0; i < v.Length; ++i)
        if (!v.IsSpelledByGrapheme(i, *table)) return false;
    return Context::GetVariantCutPenalty(v, Context::GetCutRuleTable()) < 5;
}

}  // namespace Models
