// The last resort of context analysis: a model that accepts any string of characters and its
// processor, made after every other one, so that every word of a line gets at least one reading.
// The processor reads every character the analyzer's other processors admit, and its
// translation table reads every grapheme that lacks translations of some kind as "UNKNOWN".
#pragma once

#include "lumen/Context/Models/LanguageProcessor.h"
#include "lumen/Context/Models/Model.h"

namespace Models {

class CEmergencyModel : public CModel {
public:
    static const SModelKindTag Tag;
    CEmergencyModel(Context::CContextAnalyzer& analyzer, bool secondKind);
    // The readings enter unrefined; a trailing run of line ends leaves the body.
    int AddVariant(LineFrag::CContextVariant variant) override;
    void FlushVariants(CVariantList& out) override;
    int GetModelWeight(int) const override { return 0; }
    // Every character in every body set but the line ends and 0; the base preparation is not run.
    bool Prepare() override;
};

class CEmergencyProcessor : public CLanguageProcessor {
public:
    CEmergencyProcessor(Context::CContextAnalyzer& analyzer, int secondKindMode);
    bool IsAllowed(int grapheme, const CTranslation& translation) const override;
    bool Initialize() override;
    void BuildGridSets() override;
    int GetKind() const override { return PK_Emergency; }
    void CorrectPunctuation(CVariantList&) override {}
};

}  // namespace Models
