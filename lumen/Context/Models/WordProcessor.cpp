/*
 * Sets a language processor up in two steps: construction picks the trigram checker and the word
 * model, and Initialize asks the model's dictionary for a machine and puts a punctuation machine
 * on either side of it. CreateMachine works from the three stored machines, so it gives null until
 * Initialize has found a dictionary machine.
 */
#include "lumen/Context/Models/WordProcessor.h"

#include <vector>

#include "lumen/Context/CharacterSetMachine.h"
#include "lumen/Context/Trigramms/TrigrammManager.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace Models {

namespace {

// Called within the base class's initializer, because the flags are read there, before the
// constructor's body could test the pointer.
const IRecognitionLanguage* Checked(const IRecognitionLanguage* language)
{
    if (language == nullptr) MRW_INTERNAL_ERROR();
    return language;
}

// The checker of the language's one standard dictionary; none with passover characters.
const Trigramms::CTrigrammChecker* CheckerOf(const IRecognitionLanguage& language)
{
    std::vector<const IDictionaryDescription*> dictionaries;
    const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> list = language.GetDictionaryDescriptions();
    // A null list leaves the vector empty, and the checker is then asked for with no dictionaries.
    for (int i = 0; list && i < list->GetCount(); ++i) dictionaries.push_back(list->GetItem(i).Get());
    const Mrw::CUnicodeSet passover = language.GetCharacterSet(3);
    return Trigramms::CTrigrammManager::Instance().GetChecker(&passover, dictionaries);
}

bool InFamily(const char* names, int16_t id)
{
    CLanguageIdSet set;
    set.SetFromNames(names);
    return set.Has(id);
}

std::unique_ptr<CWordModel> MakeModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage& language,
                                      const Trigramms::CTrigrammChecker* checker)
{
    // The families count only for a language with letter case; English without that flag gets the
    // plain model below.
    if ((language.GetFlags() & LF_LetterCase) != 0) {
        const int16_t id = language.GetLanguageId();
        if (InFamily("@English", id)) return std::make_unique<CEnglishWordModel>(analyzer, &language, checker);
        if (InFamily("@French @Italian @Catalan", id))
            return std::make_unique<CRomanicWordModel>(analyzer, &language, checker);
    }
    return std::make_unique<CWordModel>(analyzer, &language, checker);
}

// The three sets of one part of the processor, by script.
void PartSets(const CLanguageProcessor& processor, int part, Mrw::CUnicodeSet (&sets)[MS_Count])
{
    for (int s = 0; s < MS_Count; ++s) sets[s] = processor.GetCharacterSet(s, part);
}

}  // namespace

CWordProcessor::CWordProcessor(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CLanguageProcessor(analyzer, SK_Ordinary, (Checked(language)->GetFlags() & LF_SecondKind) != 0 ? 1 : 0,
                         language),
      m_heldLanguage(language)
{
    // The checker comes first because the model is made with it.
    m_trigramChecker = CheckerOf(*language);
    AddModel(MakeModel(analyzer, *language, m_trigramChecker));
    // This records a wish only: it is set even when no dictionary machine is found later.
    if ((language->GetFlags() & LF_DictionaryOnly) != 0) m_machineWanted = true;
}

CWordProcessor::~CWordProcessor()
{
    m_trailingMachine = nullptr;
    m_dictionaryMachine = nullptr;
    m_leadingMachine = nullptr;
}

CWordModel& CWordProcessor::Model() const
{
    // The size is tested first because front() of an empty list is undefined. The cast also finds
    // the English and Romance models, which derive from CWordModel.
    if (m_models.size() != 1) MRW_INTERNAL_ERROR();
    auto* model = dynamic_cast<CWordModel*>(m_models.front().get());
    if (model == nullptr) MRW_INTERNAL_ERROR();
    return *model;
}

bool CWordProcessor::Initialize()
{
    if (!CLanguageProcessor::Initialize()) return false;
    CDictionaryRequestProcessor* dictionary = Model().DictionaryProcessor();
    if (dictionary == nullptr) return true;
    m_dictionaryMachine = dictionary->CreateMachine();
    // Neither a missing dictionary nor one without a machine is a failure. The punctuation
    // machines then stay null, and CreateMachine returns before it would use them.
    if (!m_dictionaryMachine) return true;
    Mrw::CUnicodeSet sets[MS_Count];
    PartSets(*this, PartLeading, sets);
    m_leadingMachine = Mrw::CPtr<IMachine>(new Lumen::CCharacterSetMachine(sets));
    PartSets(*this, PartTrailing, sets);
    m_trailingMachine = Mrw::CPtr<IMachine>(new Lumen::CCharacterSetMachine(sets));
    return true;
}

Mrw::CPtr<INondeterministicMachineState> CWordProcessor::CreateMachine()
{
    if (!m_dictionaryMachine) return nullptr;
    Mrw::CPtr<INondeterministicMachineState> driver =
        Mrw::DoCreateObject<INondeterministicMachineState>(u"NondeterministicMachineState");
    // Built from the back, since each state is given the one that follows it. In "(cat," the
    // leading state reads "(", the dictionary "cat" and the trailing state ",".
    const Mrw::CPtr<IMachineState> trailing = m_trailingMachine->CreateState(nullptr);
    const Mrw::CPtr<IMachineState> word = m_dictionaryMachine->CreateState(trailing.Get());
    const Mrw::CPtr<IMachineState> leading = m_leadingMachine->CreateState(word.Get());
    driver->Init(leading.Get());
    return driver;
}

}  // namespace Models
