// The processor of one regular-expression dictionary of a recognition language: it owns the
// dictionary's expression model and searches a word's graph for readings the expression accepts,
// framed by any run of leading punctuation before and of trailing punctuation after.
//
// Made by the analyzer's processor creator, one for every expression dictionary of the
// recognition, and used on the analyzer's thread only.
#pragma once

#include "lumen/Context/Models/LanguageProcessor.h"
#include "lumen/Context/Models/RegExpModel.h"
#include "modules/Machines.h"

namespace Models {

class CRegExpProcessor : public CLanguageProcessor {
public:
    // language and description must be given (internal error otherwise); the processor is of
    // the second kind when the language is.
    CRegExpProcessor(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                     const IRegExpDictionaryDescription* description);
    ~CRegExpProcessor() override;

    int GetKind() const override { return PK_RegExp; }
    // The base initialization; then the machines of the leading and trailing parts.
    bool Initialize() override;
    // One steered stage over the word's graph: leading punctuation, the expression, trailing
    // punctuation.
    void SearchVariants() override;
    // A new driver at the start of the chained machines; null before Initialize.
    Mrw::CPtr<INondeterministicMachineState> CreateMachine() override;

    // The one expression model; a model list of another size or kind is an internal error.
    CRegExpModel& Model() const;

    static constexpr int SearchBudget = 40;

private:
    Mrw::CPtr<const IRecognitionLanguage> m_heldLanguage;
    Mrw::CPtr<IMachine> m_leadingMachine;
    Mrw::CPtr<IMachine> m_trailingMachine;
};

}  // namespace Models
