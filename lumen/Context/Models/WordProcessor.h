// The processor of the ordinary words of one recognition language: it owns the language's word
// model (the English one for the English family, the Romance one for French, Italian and
// Catalan, the plain one otherwise), hands it the language's trigram checker and, when the
// model has a dictionary, chains leading punctuation, the dictionary's machine and trailing
// punctuation into the machine that steers the search of further readings.
//
// Made by the analyzer's processor creator and used on the analyzer's thread only.
#pragma once

#include "lumen/Context/Models/LanguageProcessor.h"
#include "lumen/Context/Models/WordModel.h"
#include "modules/Machines.h"

namespace Models {

class CWordProcessor : public CLanguageProcessor {
public:
    // language must not be null (internal error).
    CWordProcessor(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);
    ~CWordProcessor() override;

    // The base initialization; then, when the model has a dictionary that offers a machine,
    // the character-set machines of the leading and trailing parts around it. True unless
    // the base fails.
    bool Initialize() override;
    int GetKind() const override { return PK_Word; }
    // A new driver started at the leading machine's initial state, whose continuation is the
    // dictionary's and then the trailing machine's; null without a dictionary machine. Each
    // call gives a new object. The driver comes from the object factory; its errors pass on.
    Mrw::CPtr<INondeterministicMachineState> CreateMachine() override;

    // The one word model; a model list of another size or kind is an internal error.
    CWordModel& Model() const;
    const Trigramms::CTrigrammChecker* Checker() const noexcept { return m_trigramChecker; }
    bool WantsMachine() const noexcept { return m_machineWanted; }
    bool HasDictionaryMachine() const noexcept { return static_cast<bool>(m_dictionaryMachine); }

protected:
    bool HasMachine() const override { return HasDictionaryMachine(); }

private:
    // The host may hand out its languages afresh on every request: the processor and its model
    // keep theirs alive.
    Mrw::CPtr<const IRecognitionLanguage> m_heldLanguage;
    Mrw::CPtr<IMachine> m_leadingMachine;
    Mrw::CPtr<IMachine> m_dictionaryMachine;
    Mrw::CPtr<IMachine> m_trailingMachine;
};

}  // namespace Models
