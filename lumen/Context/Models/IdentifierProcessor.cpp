/*
 * Sets up the identifier processor by giving it its models, the unmodelled-word one first and the
 * bracketed-word one only in mode 0.
 */
#include "lumen/Context/Models/IdentifierProcessor.h"

#include "lumen/Context/Models/UnmodelWord.h"
#include "lumen/Context/Models/WordModel.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Exception.h"

namespace Models {

namespace {

const IRecognitionLanguage* Checked(const IRecognitionLanguage* language)
{
    if (language == nullptr) MRW_INTERNAL_ERROR();
    return language;
}

}  // namespace

// Checked stands in the base initialiser because the language's flags are read there, before the
// body could test for null.
CIdentifierProcessor::CIdentifierProcessor(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CLanguageProcessor(analyzer, SK_Identifiers, (Checked(language)->GetFlags() & LF_SecondKind) != 0 ? 1 : 0,
                         language),
      m_heldLanguage(language)
{
    AddModel(std::make_unique<CUnmodelWord>(analyzer, language));
    if (m_mode == 0) AddModel(std::make_unique<CParWordModel>(analyzer, language));
}

}  // namespace Models
