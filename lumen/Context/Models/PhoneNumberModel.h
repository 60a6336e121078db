// Telephone and fax numbers: an international number after "+", a number after an area code in
// parentheses, or a run of digits after an introducing word of the model's language ("Tel.",
// "Fax:"). Each reading the base refinement keeps gives one reading per form it can be read as,
// with the introducer's letters written and the digit run narrowed to digits, "-" and ".".
#pragma once

#include <vector>

#include "lumen/Context/Models/Model.h"

namespace Models {

class CPhoneNumberModel : public CModel {
public:
    static const SModelKindTag Tag;
    // A language of the second kind is an internal error.
    CPhoneNumberModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);
    ~CPhoneNumberModel() override;

    // False without a cased language in the text.
    bool Prepare() override;
    void RefineVariants(CVariantList& list) override;
    int GetModelWeight(int length) const override;
    bool IsDigitModel() const override { return true; }

    // The introducing words of the model's language, in table order; empty when its language
    // has no row.
    const std::vector<Mrw::CUnicodeString>& Introducers() const noexcept { return m_introducers; }
    // Digits, "-" and ".".
    const Mrw::CUnicodeSet& PhoneDigits() const noexcept { return m_phoneDigits; }

    // The readings of v as a number starting offset letters into the body (international, after
    // an area code, or, past an introducer, a plain run of digits), appended to out.
    void AddNumberForms(const LineFrag::CContextVariant& v, int offset, CVariantList& out) const;

private:
    // A copy of v with letters [from, to) narrowed to phone digits, appended to out; false when
    // the letters cannot be a run of digits.
    bool AddDigitRun(const LineFrag::CContextVariant& v, int from, int to, CVariantList& out) const;

    Mrw::CUnicodeSet m_phoneDigits;
    std::vector<Mrw::CUnicodeString> m_introducers;
};

}  // namespace Models
