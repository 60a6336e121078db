// The models of ordinary words of one language: strings of the language's letters looked up in
// its dictionary and weighed by its letter trigrams. Besides taking or refusing readings they
// settle the look-alike letters l, I and i where the context rules some out: the English model
// knows the apostrophe forms of "I", the Romance model the elided article "l'". The
// parenthesis model reads words with a bracketed part inside them ("word(s)", "(re)write").
//
// Made by their processor, prepared once, used on the analyzer's thread.
#pragma once

#include "lumen/Context/Models/Model.h"

namespace Models {

class CWordModel : public CModel {
public:
    static const SModelKindTag Tag;
    CWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
               const Trigramms::CTrigrammChecker* trigramChecker);

    int GetModelWeight(int length) const override { return WordWeight(length); }
    bool IsDigitModel() const override { return m_digitLanguage; }
    // Resolves l, I and i by structural verdicts and by the letters around them; readings that
    // are dictionary words or small-capitals readings are left alone, and so is everything when
    // the model is not case sensitive.
    void AdjustVariants(CVariantList& list) override;
    // The letters, separators, dictionary and punctuation of the language; a language whose
    // alphabet is all digits and number signs takes the punctuation of numbers.
    bool Prepare() override;
    // The base refinement; then, for a language with letter case, readings whose body is a lone
    // apostrophe, starts or ends with a full stop, has two full stops or apostrophes side by
    // side, or reads "&" from a recognition variant other than the first are dropped.
    void RefineVariants(CVariantList& list) override;
    void FilterFinalVariants() override;
    bool NeedsDictionaryCheck(const LineFrag::CContextVariant& variant) const override;

protected:
    CWordModel(LineFrag::EModelKind kind, Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
               const Trigramms::CTrigrammChecker* trigramChecker);
    // The structural verdict of recognition variant index of the letter's fragment (2 confirms
    // the grapheme).
    virtual int StructuralVerdict(const LineFrag::CContextVariant::SLetter& letter, int index) const;
    // Whether the gaps at both ends of the letter's fragment are open.
    virtual bool IsSeparated(const LineFrag::CContextVariant& variant, int letter) const;
    // Whether the reading is one AdjustVariants may change.
    static bool IsAdjustable(const LineFrag::CContextVariant& v);
    // Takes c out of the letter's characters; a letter left without one is an internal error.
    static void RemoveCandidate(LineFrag::CContextVariant& v, int letter, char16_t c);
    static void KeepOnly(LineFrag::CContextVariant& v, int letter, char16_t c);

    bool m_digitLanguage = false;

private:
    void AdjustVariant(LineFrag::CContextVariant& v) const;
};

class CEnglishWordModel : public CWordModel {
public:
    static const SModelKindTag Tag;
    CEnglishWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                      const Trigramms::CTrigrammChecker* trigramChecker);
    // The word model's rules, then "I'm", "I'll", "I've": a body whose second letter may be an
    // apostrophe reads "I" first and "l" third where those may be read.
    void AdjustVariants(CVariantList& list) override;
};

class CRomanicWordModel : public CWordModel {
public:
    static const SModelKindTag Tag;
    CRomanicWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                      const Trigramms::CTrigrammChecker* trigramChecker);
    // The word model's rules, then the article "l'": "l" first, and not "l" third where "I"
    // may be read.
    void AdjustVariants(CVariantList& list) override;
};

class CParWordModel : public CWordModel {
public:
    static const SModelKindTag Tag;
    // A language of the second kind is an internal error. No trigram checker.
    CParWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);

    int GetModelWeight(int length) const override { return WordWeight(length) - 2; }
    // The base test, then a separated "(" with a ")" at least two letters after it, or a
    // separated ")" with a "(" at least two letters before it.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    // Letters, "(" and ")" as separators, punctuation; no dictionary, no raised or lowered
    // letters.
    bool Prepare() override;
    // The word model's refinement; then only readings whose bracket pair spans the body's
    // start or its end stay: "(" before the body closed by one separated ")" inside it, or ")"
    // after the body opened by one separated "(" inside it.
    void RefineVariants(CVariantList& list) override;

private:
    bool OpensBeforeBody(const LineFrag::CContextVariant& v) const;
    bool ClosesAfterBody(const LineFrag::CContextVariant& v) const;
};

}  // namespace Models
