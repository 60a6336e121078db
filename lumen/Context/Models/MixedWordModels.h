// Words that belong to no single language: two parts, each from its own alphabet, joined by a
// separator. The base model splits every reading at each separator it offers into copies whose
// parts are narrowed to their alphabets; the two-language word joins letters of two languages
// of different scripts (and, for Russian, a case ending after an apostrophe: NATO'м); the
// language-and-digits word joins a language's letters and a number (F-16, 3-D).
//
// Made by the mixed-words processor, prepared once, used on the analyzer's thread.
#pragma once

#include <vector>

#include "lumen/Context/Models/Model.h"
#include "platform/Marrow/UnicodeString.h"

namespace Models {

class CMixedWordModel : public CModel {
public:
    static const SModelKindTag Tag;
    // language may be null; secondKindMode as CModel's. No trigram checker.
    CMixedWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language, int secondKindMode);

    int GetModelWeight(int length) const override { return WordWeight(length); }
    bool IsCaseSensitive() const override { return true; }
    // Both alphabets and UNKNOWN into the body, a separator required; then the base
    // preparation; then both alphabets take what else the body allows and the separators.
    bool Prepare() override;
    // The base refinement; then every reading is replaced by its split copies: at most four
    // separator positions of its body are split, each in both directions.
    void RefineVariants(CVariantList& list) override;

    // Appends to copies the reading split at body position k, the part before k narrowed to
    // alphabet a, k to the separators, the part after k to alphabet b; false (nothing
    // appended) when the reading does not fit. Each copy is handed to OnSplit first.
    virtual bool SplitAt(const LineFrag::CContextVariant& variant, int k, int a, int b, CVariantList& copies);
    virtual void OnSplit(LineFrag::CContextVariant& /*copy*/, int /*k*/, int /*a*/, int /*b*/) {}

    // 0 or 1; another number is an internal error.
    const Mrw::CUnicodeSet& Alphabet(int i) const;
    const Mrw::CUnicodeSet& Separators() const noexcept { return m_separators; }

protected:
    CMixedWordModel(LineFrag::EModelKind kind, Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                    int secondKindMode);
    Mrw::CUnicodeSet& AlphabetSet(int i);
    // Every body position before k offers a character of alphabet a, every one after k one
    // of alphabet b.
    bool Fits(const LineFrag::CContextVariant& variant, int k, int a, int b) const;

private:
    Mrw::CUnicodeSet m_alphabets[2];
};

class CDualLangWordModel : public CMixedWordModel {
public:
    static const SModelKindTag Tag;
    // Alphabet 0 is the first language's, alphabet 1 the second's. Languages whose second-kind
    // flags differ are an internal error.
    CDualLangWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* first,
                       const IRecognitionLanguage* second);

    // The alphabets and neutral characters of both languages, the Russian endings, the
    // language id of the non-Latin language when the other is Latin, the dictionaries of both.
    bool Prepare() override;
    // Marks the dotted readings beside spaces doubtful, then the base filter.
    void FilterFinalVariants() override;
    // At an apostrophe the part after it must be one of the endings of alphabet b's language:
    // one copy an ending. Elsewhere the base split.
    bool SplitAt(const LineFrag::CContextVariant& variant, int k, int a, int b, CVariantList& copies) override;
    // The letters before k take alphabet a's language id, the rest alphabet b's.
    void OnSplit(LineFrag::CContextVariant& copy, int k, int a, int b) override;

    // 0: the first language's, 1: the second's; sorted, without repeats.
    const std::vector<Mrw::CUnicodeString>& Endings(int i) const;
    const IRecognitionLanguage* LanguageOf(int i) const { return i == 0 ? m_first : m_second; }

private:
    const IRecognitionLanguage* m_first;
    const IRecognitionLanguage* m_second;
    std::vector<Mrw::CUnicodeString> m_endings[2];
};

class CLangDigitWordModel : public CMixedWordModel {
public:
    static const SModelKindTag Tag;
    // A language of the second kind is an internal error.
    CLangDigitWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);

    // The base test, and some letter offers a letter and no digit.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    int GetModelWeight(int length) const override { return WordWeight(length) + 1; }
    // Alphabet 0 the language's letters, alphabet 1 digits and ". , %"; separators the
    // separator signs, the apostrophe and "."; the language's dictionary.
    bool Prepare() override;
    // A digit part followed by "." is not split there but in Latvian (ordinals: 1.a).
    bool SplitAt(const LineFrag::CContextVariant& variant, int k, int a, int b, CVariantList& copies) override;
};

}  // namespace Models
