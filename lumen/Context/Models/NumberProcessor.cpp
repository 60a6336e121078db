/*
 * Fixes the order of the processor's two models: the number model is added first, the
 * punctuation-string model second, both on one analyzer.
 */
#include "lumen/Context/Models/NumberProcessor.h"

#include <memory>

#include "lumen/Context/Models/NumberModel.h"
#include "lumen/Context/Models/PunctStringModel.h"

namespace Models {

CNumberProcessor::CNumberProcessor(Context::CContextAnalyzer& analyzer)
    : CLanguageProcessor(analyzer, SK_Ordinary, 0, nullptr)
{
    AddModel(std::make_unique<CNumberModel>(analyzer));
    AddModel(std::make_unique<CPunctStringModel>(analyzer, false));
}

}  // namespace Models
