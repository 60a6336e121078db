// A language processor groups the models that read the words of the text one way (the words of
// one language, numbers, mixed words, identifiers, one expression dictionary, the emergency
// model). For each word it makes readings from the word's best path, offers each to those of its
// models that can still beat the best weight found so far, collects what the models keep and
// hands the best readings back. It is also the filter of its own translation table, so that its
// grapheme sets hold only graphemes some model of it can use.
//
// Made by the analyzer's processor creator and used on the analyzer's thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/Model.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"

#include "lumen/Context/TwinGraphemesTable.h"
#include "modules/Machines.h"

class CContextFragment;
class CImageRecognizer;
namespace Trigramms {
class CTrigrammChecker;
}

namespace Models {

// Kinds and search kinds of the processors.
enum EProcessorKindNumber { PK_Word = 1, PK_RegExp = 2, PK_Number = 3, PK_MixedWords = 4, PK_Identifier = 5, PK_Emergency = 6 };
enum ESearchKind { SK_Ordinary = 0, SK_MixedWords = 1, SK_Identifiers = 2, SK_Emergency = 3 };

constexpr int32_t NoWeight = INT32_MIN;

// The bonus of a path of n elements: 0, 5, 10, 12, then 2 more an element.
int LengthBonus(int n) noexcept;

// The search for further paths through a word's fragment graph, best first within a stage.
// Stage 0 is steered by the processor's dictionary machine, stage 1 by the prefixes its
// trigram checker admits, stage 2 by neither. Lives for one search.
class IVariantPathSearch {
public:
    virtual ~IVariantPathSearch() = default;
    // Starts the enumeration of stage 0, 1 or 2.
    virtual void SetStage(int stage) = 0;
    // False once the search has nothing pending and has finished.
    virtual bool HasMorePaths() const = 0;
    // The next path; empty when the step gave none.
    virtual std::vector<LineFrag::SPathItem> NextPath() = 0;
};

// What the search reads of a word's recognition: its size measure, a spread and two counts.
struct SWordStatistics {
    int32_t size = 0, spread = 0, countA = 0, countB = 0;
};

// The budgets of one search: variants per stage and paths taken per stage.
struct SSearchBudgets {
    int variants[3] = {};
    int steps[3] = {};
};

class CLanguageProcessor : public Context::IContextProcessor, public ITranslationFilter {
public:
    CLanguageProcessor(Context::CContextAnalyzer& analyzer, int searchKind, int secondKindMode,
                       const IRecognitionLanguage* language);
    ~CLanguageProcessor() override;
    CLanguageProcessor(const CLanguageProcessor&) = delete;
    CLanguageProcessor& operator=(const CLanguageProcessor&) = delete;

    // The translation filter of the processor's own table.
    virtual bool IsAllowed(int grapheme, const CTranslation& translation) const;
    bool Keep(int grapheme, const CTranslation& translation) const override { return IsAllowed(grapheme, translation); }
    // Prepares the models (dropping the unusable) and builds the character sets; false when no
    // model is left.
    virtual bool Initialize();
    virtual void BuildGridSets();
    // Runs the processor on the current word when it can beat bestWeight; raises it.
    virtual void EvaluateWord(CVariantList& out, int32_t& bestWeight);
    virtual void AddPath(const LineFrag::SPathItem* path, int length);
    // The budgeted search beyond the best path: up to three stages through the path search,
    // the variants each finds offered to the models.
    virtual void SearchVariants();
    // One stage: at most budget variants from at most maxSteps paths, ended early by the first
    // path that cannot beat the best weight; answers the number of variants made.
    virtual int SearchStage(IVariantPathSearch& search, int stage, int budget, int maxSteps);
    // Readings of the path with one letter read as UNKNOWN where its fragment offers it further
    // down. A null path or a length below 1 is an internal error.
    void AddUnknownSubstitutions(const LineFrag::SPathItem* path, int length, int stage, int rank);
    // Marks the reading with its stage, rank and reference weight and offers it.
    int OfferStageVariant(LineFrag::CContextVariant variant, int stage, int rank);
    // The budgets SearchVariants starts from, before any stage has run.
    SSearchBudgets InitialBudgets();
    // Whether the word looks reliable enough to halve the budgets.
    bool IsReliableWord() const;
    // Whether a best-path reading ends the search; another rank is an internal error.
    bool IsConfidentWord(const LineFrag::CContextVariant& variant) const;
    // The runs of letters read from one fragment that hold a letter not of a standard reading.
    int CountUnsureFragments(const LineFrag::CContextVariant& variant) const;
    bool HasMarkedFragment(const LineFrag::CContextVariant& variant) const;
    // The analyzer's punctuation-correction checks: readings of forbidden forms leave the list
    // for good. An analyzer without its holder is an internal error.
    virtual void CorrectPunctuation(CVariantList& list);
    // A new state of the machine that steers the search's dictionary stage for the current
    // word; null for none (the processors without a dictionary machine).
    virtual Mrw::CPtr<INondeterministicMachineState> CreateMachine() { return nullptr; }

    // The model's second-kind flag must be the processor's mode (internal error otherwise).
    void AddModel(std::unique_ptr<CModel> model);
    // Binds the word, whose best path the fragment gives in reading order. A word already bound,
    // or none, is an internal error.
    void BeginWord(const CContextFragment* word, const std::vector<LineFrag::SPathItem>& bestPath);
    void EndWord();
    int OfferVariant(LineFrag::CContextVariant variant);
    int CollectModelVariants();
    void OutputVariants(CVariantList& out);
    void RunBestPath();

    // The analyzer's view.
    bool IsUsable() override { return Initialize(); }
    Mrw::CUnicodeSet GetCharacterSet(int cls, int level) const override { return m_sets[3 * cls + level]; }
    const CGraphemeSet& GetGraphemeSet(int cls, int level) const override { return m_gridSets[3 * cls + level]; }
    void RecomputeSets() override { BuildGridSets(); }
    uint32_t OptionWordA() const override { return 0; }
    uint32_t OptionWordB() const override { return 0; }
    bool IsHeldByModel(const void* p) const override;

    int SearchKind() const noexcept { return m_searchKind; }
    int Mode() const noexcept { return m_mode; }
    const IRecognitionLanguage* Language() const noexcept { return m_language; }
    const std::list<std::unique_ptr<CModel>>& Models() const noexcept { return m_models; }
    const Mrw::CUnicodeSet& Union() const noexcept { return m_union; }
    const CTranslationTable* Translations() const noexcept { return m_translations.get(); }
    int32_t BestWeight() const noexcept { return m_bestWeight; }
    int32_t BestPathWeight() const noexcept { return m_bestPathWeight; }
    bool HasDictionaryModel() const noexcept { return m_dictionary; }
    bool IsWeakPath() const noexcept { return m_weakPath; }
    const CVariantList& Variants() const noexcept { return m_variants; }

    const Trigramms::CTrigrammChecker* TrigramChecker() const noexcept { return m_trigramChecker; }
    bool IsSearched() const noexcept { return m_searched; }
    bool IsDictionaryWordBest() const noexcept { return m_dictionaryWordBest; }
    bool IsConfidentWordFound() const noexcept { return m_confidentWord; }

protected:
    // The path search of the current word over its stretch of the line's graph; null where the
    // word's graph cannot be searched (no search runs then).
    virtual std::unique_ptr<IVariantPathSearch> CreatePathSearch();
    // Whether the processor has a dictionary machine for the current word.
    virtual bool HasMachine() const { return false; }
    virtual SWordStatistics WordStatistics() const;
    // Whether the word's line carries its line option of value bit.
    virtual bool HasLineOption(uint32_t bit) const;
    // The text-type flags of the current word's line; 0 without one.
    virtual uint32_t WordTextType() const;
    // The word's test of a strong reading.
    virtual bool PassesStrongVariantTest(const LineFrag::CContextVariant& variant) const;
    // Whether the fragment carries the analysis mark that keeps a word from being confident.
    virtual bool IsMarkedFragment(const CImageRecognizer&) const { return false; }
    // The reading of a path under the processor's translations; null when none can be made.
    virtual std::unique_ptr<LineFrag::CContextVariant> MakePathVariant(const LineFrag::SPathItem* path,
                                                                       int length) const;
    // The weight of the element's fragment's first recognition variant; 0 without one.
    virtual int MainRecognitionWeight(const LineFrag::SPathItem& item) const;
    // The largest estimate of the models for a body of length letters.
    int BestModelEstimate(int length, bool noDictionary) const;

    // The estimate of a model for a body of length letters.
    static int ModelEstimate(const CModel& model, int length, bool noDictionary);
    void DeleteDoubtfulLosers();

    int m_mode;
    CVariantList m_variants;
    int32_t m_bestWeight = NoWeight;
    Context::CContextAnalyzer& m_analyzer;
    const IRecognitionLanguage* m_language;
    bool m_machineWanted = false;
    const Trigramms::CTrigrammChecker* m_trigramChecker = nullptr;
    std::unique_ptr<CTranslationTable> m_translations;
    std::unique_ptr<Lumen::CTwinGraphemesTable> m_twins;
    Mrw::CUnicodeSet m_union;
    Mrw::CUnicodeSet m_sets[9];  // 3 x script + part
    CGraphemeSet m_gridSets[9];
    std::list<std::unique_ptr<CModel>> m_models;
    int m_searchKind;
    bool m_dictionary = false;
    std::vector<LineFrag::SPathItem> m_bestPath;
    const CContextFragment* m_word = nullptr;
    int32_t m_bestPathWeight = NoWeight;
    int m_bestPathLength = 0;
    bool m_dictionaryWordBest = false, m_confidentWord = false, m_weakPath = false, m_dictionaryApplies = false,
         m_searched = false;
    // The word is searched for dictionary words only (see CreatePathSearch).
    bool m_dictionaryOnlySearch = false;
};

// The analyzer's processor creator: the processors of the kinds built so far, null for the
// others.
std::unique_ptr<Context::IContextProcessor> CreateLanguageProcessor(Context::EProcessorKind kind,
                                                                    Context::CContextAnalyzer& analyzer,
                                                                    const IRecognitionLanguage* language,
                                                                    const IDictionaryDescription* description);
// Orders processors by search kind; those of one kind keep their order.
void SortBySearchKind(std::vector<CLanguageProcessor*>& processors);

}  // namespace Models
