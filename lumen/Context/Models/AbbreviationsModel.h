// The model of abbreviations in capital letters of one language: acronyms (NATO), capitals
// mixed with digits and the signs "&", "/", "-", "+", and dotted forms in which single capitals
// alternate with full stops (U.S.A.), whose closing full stop it takes into the body. It has no
// dictionary.
#pragma once

#include "lumen/Context/Models/Model.h"

namespace Models {

class CAbbreviationsModel : public CModel {
public:
    static const SModelKindTag Tag;
    CAbbreviationsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);

    // The base test, and some body letter may be a capital.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    int GetModelWeight(int length) const override { return WordWeight(length) - 1; }
    // A language without letter case is an internal error.
    bool IsCaseSensitive() const override;
    // The language's capitals (but the Cyrillic hard and soft signs), the digits, "&", "/",
    // the dashes, "+" and "." in the body; then the base preparation, whose answer it gives.
    bool Prepare() override;
    // The base refinement; then a dotted body of odd length takes the full stop after it, and
    // letters that may be digits or letters keep only the letters.
    void RefineVariants(CVariantList& list) override;
    // The two steps after the base refinement, on readings whose parts are set.
    void ApplyAbbreviationRules(CVariantList& list) const;

protected:
    // Whether letter i's fragment is marked to keep its digit readings among letters (its flag
    // 0x200). No stage of the analysis marks fragments so yet.
    virtual bool KeepsDigits(const LineFrag::CContextVariant& variant, int i) const;
};

}  // namespace Models
