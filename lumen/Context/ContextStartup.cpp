// Context analysis in the module's start-up: step 1 of the module initializer list builds the
// case-class sets, step 2 creates the character pair sets and deletes them at termination, step
// 10 fills the look-alike pairs of word binding, step 11 builds the fragment comparators' tables
// (the raster comparator's division rules live on until exit) and frees them again; the
// analyzer becomes the context of every set of parameters, and the language settings that the
// line fragments ask are answered from the current parameters' analyzer.
#include <algorithm>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/CharacterPairSet.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/FragmentComparator.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/Context/WordBinding.h"
#include "lumen/LineFrag/DiacriticsTable.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/ObjectBlob.h"
#include "lumen/public/RecognizerInterfaces.h"

namespace Lumen {
namespace {

constexpr int kCaseClassSetsStep = 1;
constexpr int kCharacterPairSetsStep = 2;
constexpr int kBindingPairsStep = 10;
constexpr int kFragmentComparisonStep = 11;

// The fragment comparators' tables, the division rules of the raster comparator among them.
// The comparator's rules read the diacritics table (a structural substitution is approved
// only between readings that differ by a mark it knows).
void CreateComparisonTables() {
    Context::CreateFragmentComparisonTables();
    Context::PrepareMergeRules();
    Lumen::EnsureDiacriticsTable();
}

void DestroyComparisonTables() {
    Context::DestroyFragmentComparisonTables();
    Lumen::DestroyDiacriticsTable();
}

void FillContextSteps() {
    FillModuleInitializerStep(kCaseClassSetsStep, InitCaseClassSets, nullptr);
    FillModuleInitializerStep(kCharacterPairSetsStep, CreateCharacterPairSets, DestroyCharacterPairSets);
    FillModuleInitializerStep(kBindingPairsStep, Context::FillBindingPairs, Context::ClearBindingPairs);
    FillModuleInitializerStep(kFragmentComparisonStep, CreateComparisonTables, DestroyComparisonTables);
}

void ClearContextSteps() {
    ClearModuleInitializerStep(kFragmentComparisonStep);
    ClearModuleInitializerStep(kBindingPairsStep);
    ClearModuleInitializerStep(kCharacterPairSetsStep);
    ClearModuleInitializerStep(kCaseClassSetsStep);
}

LUMEN_STARTUP_STEP(kContextStepsStep, EStartupRank::InitializerSteps, 1,
                   "case-class and character pair set steps", FillContextSteps, ClearContextSteps);

std::unique_ptr<IRecognizerContext> CreateAnalyzer(const CBlob& contextParams, int /*textType*/, int languageIndex) {
    const Mrw::CPtr<IRecognizerContextParams> params = BlobToObject<IRecognizerContextParams>(contextParams);
    auto analyzer = std::make_unique<Context::CContextAnalyzer>(params->GetTextLanguage(), languageIndex);
    analyzer->Initialize();
    return analyzer;
}

// The language settings of the current analyzer; the stand-in's answers without one.
class CAnalyzerWordContext : public LineFrag::CWordContextStandIn {
public:
    bool IsMarkedLanguage() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->IsMarkedLanguage() : CWordContextStandIn::IsMarkedLanguage();
    }
    uint8_t LanguageOptionByte() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->LanguageOptionByte() : CWordContextStandIn::LanguageOptionByte();
    }
    bool UsesNarrowAspect() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->UsesNarrowAspect() : CWordContextStandIn::UsesNarrowAspect();
    }
    bool QueryLanguage(int bit) const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->HasLanguageProperty(bit) : CWordContextStandIn::QueryLanguage(bit);
    }
    uint32_t LanguageFlags() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->GetLanguageFlags() : CWordContextStandIn::LanguageFlags();
    }
    bool LanguageEntryPredicateA() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->LanguageEntryPredicateA() : CWordContextStandIn::LanguageEntryPredicateA();
    }
    bool LanguageEntryPredicateB() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->LanguageEntryPredicateB() : CWordContextStandIn::LanguageEntryPredicateB();
    }
};

// The current analyzer's alias list; none without one.
int CurrentAliases(int grapheme, int& alias) {
    const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
    if (a == nullptr) return 0;
    const std::vector<Context::SGraphemeAlias>& list = a->Aliases();
    auto first = std::lower_bound(list.begin(), list.end(), grapheme,
                                  [](const Context::SGraphemeAlias& e, int g) { return e.grapheme < g; });
    auto last = std::find_if(first, list.end(), [grapheme](const Context::SGraphemeAlias& e) { return e.grapheme != grapheme; });
    if (first != last) alias = first->alias;
    return int(last - first);
}

CAnalyzerWordContext g_wordContext;
CreateRecognizerContextFunction g_previousCreate = nullptr;
LineFrag::IWordContext* g_previousWordContext = nullptr;
GraphemeAliasFunction g_previousAliases = nullptr;

void InstallAnalyzer() {
    g_previousCreate = SetCreateRecognizerContextFunction(&CreateAnalyzer);
    g_previousWordContext = LineFrag::SetWordContext(&g_wordContext);
    g_previousAliases = SetGraphemeAliasFunction(&CurrentAliases);
}

void RemoveAnalyzer() {
    SetGraphemeAliasFunction(g_previousAliases);
    SetCreateRecognizerContextFunction(g_previousCreate);
    LineFrag::SetWordContext(g_previousWordContext);
}

LUMEN_STARTUP_STEP(kAnalyzerStep, EStartupRank::CreatableClasses, 6, "context analyzer", InstallAnalyzer,
                   RemoveAnalyzer);

}  // namespace
}  // namespace Lumen
