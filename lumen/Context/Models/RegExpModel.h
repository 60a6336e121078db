// The model of one regular-expression dictionary: it reads the words the host's expression
// describes (a code, a form field, a numbering pattern). The expression is compiled once over the
// characters the language may read at each script position; each reading the processor found is
// then walked through the expression letter by letter, narrowed to the characters the expression
// allows there, and split where different characters lead to different states of it.
//
// Made by its processor, prepared once, used on the analyzer's thread.
#pragma once

#include "lumen/Context/Models/Model.h"
#include "modules/Machines.h"

class IRegExpDictionaryDescription;

namespace Models {

class CRegExpModel : public CModel {
public:
    static const SModelKindTag Tag;
    // The limits of one final filtering, over all readings of the list.
    static constexpr int MaxAccepted = 64;
    static constexpr int MaxCopies = 8192;

    // description is not owned and must be given (internal error otherwise); the model keeps
    // the language's second-kind flag.
    CRegExpModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                 const IRegExpDictionaryDescription* description);
    ~CRegExpModel() override;

    // Compiles the expression over the body sets and keeps of them only what it reads; false
    // when nothing is left. An expression that does not compile raises the compiler's error.
    bool Prepare() override;
    // Keeps the readings the expression accepts, each letter narrowed to what it allows there,
    // a reading split by the states its letters lead to; then the base filter.
    void FilterFinalVariants() override;
    bool IsCaseSensitive() const override { return false; }
    bool NeedsDictionaryCheck(const LineFrag::CContextVariant&) const override { return true; }
    bool IsDigitModel() const override { return true; }
    int GetModelWeight(int length) const override { return NumberWeight(length); }

    // Null before Prepare.
    IMachine* Machine() const noexcept { return m_machine.Get(); }
    const IRegExpDictionaryDescription& Description() const noexcept { return *m_description; }

private:
    struct SFilterState;
    // Whether the reading stays; copies of it go into state.copies.
    bool Explore(LineFrag::CContextVariant& variant, int letter, INondeterministicMachineState& at,
                 SFilterState& state);

    const IRegExpDictionaryDescription* m_description;
    Mrw::CPtr<IMachine> m_machine;
};

}  // namespace Models
