// The processor of identifiers in a language: strings of its letters mixed with other letters,
// digits and signs, read by the language's unmodelled-word model and, in a language of the first
// kind, by its bracketed-word model.
//
// Made by the analyzer's processor creator for every language with letter case, used on the
// analyzer's thread only.
#pragma once

#include "lumen/Context/Models/LanguageProcessor.h"

namespace Models {

class CIdentifierProcessor : public CLanguageProcessor {
public:
    // language must not be null (internal error).
    CIdentifierProcessor(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);
    int GetKind() const override { return PK_Identifier; }

private:
    Mrw::CPtr<const IRecognitionLanguage> m_heldLanguage;
};

}  // namespace Models
