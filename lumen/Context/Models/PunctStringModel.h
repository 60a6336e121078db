// The model of words made of punctuation alone: runs that stand on their own in a text (a
// dash, an ellipsis, a bracketed exclamation, currency and other signs), leader runs of one
// filler character, and the numero sign with its full stops.
#pragma once

#include <memory>

#include "lumen/Context/Models/Model.h"

namespace Models {

class CPunctStringModel : public CModel {
public:
    static const SModelKindTag Tag;
    CPunctStringModel(Context::CContextAnalyzer& analyzer, bool secondKind);
    ~CPunctStringModel() override;

    // The stand-alone strings (with those of French and Italian text when the text has either
    // language), the text language's letters in the body, the text language's id; then the
    // base preparation, whose answer it gives.
    bool Prepare() override;
    // Each reading whose body is a stand-alone string, a marked single letter, a filler run or
    // a numero run is written as that string and weighed by its length; one that may be read
    // as "N" or a degree sign otherwise is dropped; the rest stay unweighed.
    void RefineVariants(CVariantList& list) override;
    // The weight table at the length (3 and above count as 3): 0, 30, 50, 100.
    int GetDictionaryPercent(int length, bool noDictionary) const override;
    int GetModelWeight(int length) const override;

    const Context::CPunctuationSet& StandaloneStrings() const noexcept { return *m_standalone; }

private:
    // Whether the reading is accepted; its letters are written when it is.
    bool Accept(LineFrag::CContextVariant& v) const;

    std::unique_ptr<Context::CPunctuationSet> m_standalone;
};

}  // namespace Models
