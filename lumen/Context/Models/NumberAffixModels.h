// Numbers glued to a word-like part: a currency or abbreviation prefix followed by a number
// (US$12, pr.5), and a number followed by a suffix of its language (ordinals such as 21st or
// 3er, units such as km or MHz). Each reading the base refinement keeps gives one reading per
// matching prefix or suffix, with the matched letters fixed, in place of the reading.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/Models/Model.h"
#include "lumen/VidOvide/charclasses/WordTables.h"

namespace Models {

class CPrefixPlusNumberModel : public CModel {
public:
    static const SModelKindTag Tag;
    // A language of the second kind is an internal error.
    CPrefixPlusNumberModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);

    // False without a cased language in the text, or when the language's row of the prefix
    // table gives no prefix.
    bool Prepare() override;
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    void RefineVariants(CVariantList& list) override;
    int GetModelWeight(int length) const override { return WordWeight(length); }
    bool IsDigitModel() const override { return true; }

    // The reading with prefix p written and the number narrowed; false when p does not match.
    bool MatchPrefix(const LineFrag::CContextVariant& variant, const Mrw::CUnicodeString& p,
                     LineFrag::CContextVariant& out) const;
    const std::vector<Mrw::CUnicodeString>& Prefixes() const noexcept { return m_prefixes; }

private:
    std::vector<Mrw::CUnicodeString> m_prefixes;
    Mrw::CUnicodeSet m_prefixCharacters;
};

class CNumberPlusSuffixModel : public CModel {
public:
    static const SModelKindTag Tag;
    // A language of the second kind is an internal error.
    CNumberPlusSuffixModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);
    ~CNumberPlusSuffixModel() override;

    // False without a cased language in the text, or when neither the language's row of the
    // suffix table nor (for a language written mainly in Latin letters) the unit list gives an
    // entry.
    bool Prepare() override;
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    void RefineVariants(CVariantList& list) override;
    int GetModelWeight(int length) const override { return WordWeight(length); }
    bool IsDigitModel() const override { return true; }

    // The reading with suffix entry e written and the number narrowed; false when e does not
    // match.
    bool MatchSuffix(const LineFrag::CContextVariant& variant, const Lumen::SNumberSuffix& e,
                     LineFrag::CContextVariant& out) const;
    const std::vector<Lumen::SNumberSuffix>& Entries() const noexcept { return m_entries; }

    // Whether letters written mainly in Latin: of the Latin, Cyrillic, Greek, Armenian and
    // Hebrew letters, the Latin ones share the most characters with letters (ties to the
    // earlier script; no share at all is no script).
    static bool IsMainlyLatin(const Mrw::CUnicodeSet& letters);

protected:
    virtual int ScriptOf(const LineFrag::CContextVariant& variant, int i) const;

private:
    std::vector<Lumen::SNumberSuffix> m_entries;
    Mrw::CUnicodeSet m_suffixCharacters;
};

}  // namespace Models
