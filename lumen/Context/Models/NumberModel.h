// The number model: a word read as a number, digits (superscript only as a whole marked word)
// with the separators that may stand between groups of digits, and the punctuation that may
// stand in front of or behind a number in the text's languages.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/Context/Models/Model.h"

namespace Models {

// The character set of a start-up constant (its name must be one).
const Mrw::CUnicodeSet& ConstantCharacters(const char* name);
// "0123456789".
const Mrw::CUnicodeSet& DigitCharacters();
// Whether some language of the analyzer's text has letter case.
bool HasCasedTextLanguage(const Context::CContextAnalyzer& analyzer);
// The language itself; null or a language of the second kind is an internal error.
const IRecognitionLanguage* FirstKindLanguage(const IRecognitionLanguage* language);
// Keeps only letter i's alternatives in set; none left is an internal error.
void NarrowLetter(LineFrag::CContextVariant& v, int i, const Mrw::CUnicodeSet& set);
// Letter i reads c alone.
void WriteLetter(LineFrag::CContextVariant& v, int i, char16_t c);

class CNumberModel : public CModel {
public:
    static const SModelKindTag Tag;
    explicit CNumberModel(Context::CContextAnalyzer& analyzer);
    ~CNumberModel() override;

    // False when no language of the text has letter case; else the number sets, then the
    // base preparation, whose answer it gives.
    bool Prepare() override;
    // The base test; a reading with a letter outside the normal script passes only in a word
    // carrying its flag 0x80 with every letter superscript.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    // The base refinement, then the number test; a reading that fails it is dropped.
    void RefineVariants(CVariantList& list) override;
    int GetModelWeight(int length) const override { return NumberWeight(length); }
    bool IsDigitModel() const override { return true; }

    // Whether a refined reading is a number: a digit in the body, superscript only without
    // leading and trailing parts, at most a third of the body "UNKNOWN", and no two separator
    // letters in a row but the allowed pairs on letters cut apart cleanly.
    bool PassesNumberTest(const LineFrag::CContextVariant& variant) const;

    const Context::CPunctuationSet& Prefixes() const noexcept { return *m_prefixes; }
    const Context::CPunctuationSet& Suffixes() const noexcept { return *m_suffixes; }

protected:
    // The script of letter i (its chosen recognition variant's).
    virtual int ScriptOf(const LineFrag::CContextVariant& variant, int i) const;
    // The first flag byte of letter i's fragment (0x08: its left cut goes through ink, 0x10:
    // its right cut does); 0 without a fragment.
    virtual uint32_t FragmentFlags(const LineFrag::CContextVariant& variant, int i) const;
    // The word's flags; 0 without a current word.
    virtual uint32_t WordFlags() const;

private:
    std::unique_ptr<Context::CPunctuationSet> m_prefixes;
    std::unique_ptr<Context::CPunctuationSet> m_suffixes;
};

}  // namespace Models
