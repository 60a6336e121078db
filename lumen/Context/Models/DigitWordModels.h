// Words made of a letter part, a digit part and a letter part joined by separators (ab-12-cd,
// or Latin and Cyrillic letters around a number): the two-language form, made for every pair
// of languages written in different scripts, and the one-language form, made for every
// language. A reading is kept when its body splits at its separators into leading letters,
// middle digits and trailing letters in one of the two directions; its letters are narrowed to
// what the split allows and each letter takes the language of its side.
#pragma once

#include <cstdint>

#include "lumen/Context/Models/Model.h"

namespace Models {

// Whether the language writes the apostrophe inside its words (its letters or its passover
// characters hold it). Only then do the words-with-digits models split at an apostrophe: a
// separator goes into the model's body set and so into what the whole text is read with, and
// where no language writes the apostrophe it would stand in for every narrow letter ("l", "I").
bool WritesApostrophe(const IRecognitionLanguage* language);

class CMixedWithDigitsModel : public CModel {
public:
    static const SModelKindTag Tag;
    // The base gets language0 when both are the same object, else no language; its second-kind
    // flag is language0's. Languages whose second-kind flags differ, or a null language, are an
    // internal error. The languages must outlive the model.
    CMixedWithDigitsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language0,
                          const IRecognitionLanguage* language1);
    ~CMixedWithDigitsModel() override;

    // Fewer than 5 letters (leading and trailing ones included) are refused; else the base test.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    int GetModelWeight(int length) const override { return DigitWordWeight(length); }
    // True; a language without letter case is an internal error.
    bool IsCaseSensitive() const override;
    // False when no language of the text has letter case or the base preparation fails; fills
    // the alphabets, the digit set and the separators.
    bool Prepare() override;
    // The base refinement, then each reading is split (first language on the left, else the
    // second) and narrowed; a reading that splits in neither direction is dropped.
    void RefineVariants(CVariantList& list) override;

    // Splits and narrows v with alphabet a on the left and b on the right; false leaves v as
    // it was.
    bool SplitVariant(LineFrag::CContextVariant& v, int a, int b) const;

    const Mrw::CUnicodeSet& Alphabet(int i) const { return m_alphabets[i]; }
    const Mrw::CUnicodeSet& DigitSet() const noexcept { return m_digits; }
    int16_t LanguageIdOf(int i) const { return m_languageIds[i]; }

private:
    const IRecognitionLanguage* m_languages[2];
    int16_t m_languageIds[2] = {};
    Mrw::CUnicodeSet m_alphabets[2];
    Mrw::CUnicodeSet m_digits;
};

// The one-language form: the same language on both sides.
class CInnerDigitsModel : public CMixedWithDigitsModel {
public:
    static const SModelKindTag Tag;
    // A language of the second kind is an internal error.
    CInnerDigitsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);
};

}  // namespace Models
