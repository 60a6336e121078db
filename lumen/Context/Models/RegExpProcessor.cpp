/*
 * Steers the search of a word by three chained machines: leading punctuation, the model's
 * expression, trailing punctuation. Initialize builds the two outer machines once, after the base
 * has prepared the model, and CreateMachine chains fresh states of all three for each search.
 * SearchVariants gives that driver to the path search and then collects what the model received.
 */
#include "lumen/Context/Models/RegExpProcessor.h"

#include <optional>

#include "lumen/Context/CharacterSetMachine.h"
#include "lumen/Context/Models/WordPathSearch.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace Models {

namespace {

// Needed inside the base class's initializer, where the language's flags are read before the
// constructor body could test the pointer.
const IRecognitionLanguage* Checked(const IRecognitionLanguage* language)
{
    if (language == nullptr) MRW_INTERNAL_ERROR();
    return language;
}

}  // namespace

CRegExpProcessor::CRegExpProcessor(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                                   const IRegExpDictionaryDescription* description)
    : CLanguageProcessor(analyzer, SK_Ordinary, (Checked(language)->GetFlags() & LF_SecondKind) != 0 ? 1 : 0,
                         language),
      m_heldLanguage(language)
{
    if (description == nullptr) MRW_INTERNAL_ERROR();
    AddModel(std::make_unique<CRegExpModel>(analyzer, language, description));
}

CRegExpProcessor::~CRegExpProcessor()
{
    m_trailingMachine = nullptr;
    m_leadingMachine = nullptr;
}

CRegExpModel& CRegExpProcessor::Model() const
{
    if (m_models.size() != 1) MRW_INTERNAL_ERROR();
    auto* model = dynamic_cast<CRegExpModel*>(m_models.front().get());
    if (model == nullptr) MRW_INTERNAL_ERROR();
    return *model;
}

bool CRegExpProcessor::Initialize()
{
    // The base goes first and fails if the expression shares no character with the language. The
    // outer machines are then not built, and CreateMachine gives null.
    if (!CLanguageProcessor::Initialize()) return false;
    Mrw::CUnicodeSet sets[MS_Count];
    for (int s = 0; s < MS_Count; ++s) sets[s] = GetCharacterSet(s, PartLeading);
    m_leadingMachine = Mrw::CPtr<IMachine>(new Lumen::CCharacterSetMachine(sets));
    for (int s = 0; s < MS_Count; ++s) sets[s] = GetCharacterSet(s, PartTrailing);
    m_trailingMachine = Mrw::CPtr<IMachine>(new Lumen::CCharacterSetMachine(sets));
    return true;
}

Mrw::CPtr<INondeterministicMachineState> CRegExpProcessor::CreateMachine()
{
    IMachine* expression = Model().Machine();
    if (expression == nullptr || !m_leadingMachine || !m_trailingMachine) return nullptr;
    Mrw::CPtr<INondeterministicMachineState> driver =
        Mrw::DoCreateObject<INondeterministicMachineState>(u"NondeterministicMachineState");
    if (!driver) MRW_INTERNAL_ERROR();
    // Built from back to front, because each state is created with the one that follows it. In a
    // quotation mark, A, 1, full stop, the leading machine takes the mark, the expression A1 and
    // the trailing machine the stop.
    const Mrw::CPtr<IMachineState> trailing = m_trailingMachine->CreateState(nullptr);
    const Mrw::CPtr<IMachineState> body = expression->CreateState(trailing.Get());
    const Mrw::CPtr<IMachineState> leading = m_leadingMachine->CreateState(body.Get());
    driver->Init(leading.Get());
    return driver;
}

void CRegExpProcessor::SearchVariants()
{
    // Called for its check alone: a wrong model list raises even when there is no word to search.
    Model();
    if (m_word == nullptr || m_translations == nullptr) return;
    Mrw::CPtr<INondeterministicMachineState> machine = CreateMachine();
    if (!machine) return;
    std::optional<Context::SGeneratorStretch> stretch = BuildWordStretch(*m_word, m_bestPath);
    if (!stretch) return;
    const CGraphemeSet* sets[9];
    // The search gets pointers into the processor's own grid sets, not copies.
    for (int i = 0; i < 9; ++i) sets[i] = &m_gridSets[i];
    // The path search reads the machine's characters itself; the expression's own flag (whether
    // it reports them) needs no passing.
    CWordPathSearch search(std::move(*stretch), sets, *m_translations, m_twins.get(), nullptr, std::move(machine));
    SearchStage(search, 0, SearchBudget, SearchBudget);
    CollectModelVariants();
}

}  // namespace Models
