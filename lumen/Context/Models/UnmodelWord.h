// The models of strings no specific model describes. The unmodelled word of a language takes
// strings of what a text may hold beyond the language's letters (other letters, digits, signs),
// leaves the language's plain words to its word model and marks readings whose raised or lowered
// runs hold only characters easily taken for one another. The mixed unmodelled word reads the
// letters of every language of the text and keeps only what their dictionaries confirm.
//
// Made by their processors, prepared once, used on the analyzer's thread.
#pragma once

#include "lumen/Context/Models/Model.h"

namespace Models {

class CUnmodelWord : public CModel {
public:
    static const SModelKindTag Tag;
    // language must not be null; its flag 4 gives the second-kind flag. No trigram checker.
    CUnmodelWord(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);

    // 0 for three letters and more, else -1.
    int GetModelWeight(int length) const override { return length >= 3 ? 0 : -1; }
    // The characters beyond the language's letters, the alphabet itself, digits and (for Latin
    // languages) the basic Latin letters.
    bool Prepare() override;
    // The base refinement; then the plain words of the alphabet go; then the look-alike marking.
    void RefineVariants(CVariantList& list) override;

    // Deletes the readings that are words of normal-script letters of the language's alphabet.
    void RejectAlphabetWords(CVariantList& list) const;
    // Marks doubtful the readings with a raised or lowered run of look-alikes only.
    void MarkLookAlikeRuns(CVariantList& list) const;
};

class CMixedUnmodelWord : public CModel {
public:
    static const SModelKindTag Tag;
    CMixedUnmodelWord(Context::CContextAnalyzer& analyzer, bool secondKind);

    // False under the analyzer's option 0x1000; else the base test.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    int GetModelWeight(int length) const override { return WordWeight(length) - 1; }
    // The alphabets of the text's languages of the model's kind and the dictionaries of all of
    // them; false without either.
    bool Prepare() override;
    // Keeps only dictionary words the match did not mark; then the base filter.
    void FilterFinalVariants() override;
};

}  // namespace Models
