// The processor that reads words as numbers: the number model and the model of words made of
// punctuation alone. The analyzer makes one when it is set up.
#pragma once

#include "lumen/Context/Models/LanguageProcessor.h"

namespace Models {

class CNumberProcessor : public CLanguageProcessor {
public:
    explicit CNumberProcessor(Context::CContextAnalyzer& analyzer);
    int GetKind() const override { return PK_Number; }
};

}  // namespace Models
