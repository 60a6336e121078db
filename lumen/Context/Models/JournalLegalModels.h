// Reference numbers read by a fixed pattern of digits and signs rather than as words: journal
// citations (year, ";" or ",", volume, ":", first page, "-", last page, as in 1998;12:345-350)
// and numbered rules of English texts with one to three bracketed one-character items (12(a),
// 12.3(b)(4), 3(c)(2)(D)).
#pragma once

#include "lumen/Context/Models/Model.h"

namespace Models {

// One model serves the whole text; it has no language of its own.
class CJournalIndexModel : public CModel {
public:
    static const SModelKindTag Tag;
    explicit CJournalIndexModel(Context::CContextAnalyzer& analyzer);

    // Fewer than 10 letters, or no letter offering ";" or ",", ":", "-" or a digit, is refused.
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    int GetModelWeight(int length) const override { return WordWeight(length); }
    bool IsDigitModel() const override { return true; }
    // False when no language of the text has letter case; else the citation characters, then
    // the base preparation.
    bool Prepare() override;
    // The base refinement, then the readings whose body is no citation are dropped; nothing is
    // narrowed.
    void RefineVariants(CVariantList& list) override;

    // Whether the body of a reading has the citation's shape.
    static bool MatchesPattern(const LineFrag::CContextVariant& v);
};

// One model per language of the text; usable only for English.
class CLegalRuleModel : public CModel {
public:
    static const SModelKindTag Tag;
    // The language must outlive the model; without one (null) the model is refused at
    // preparation.
    CLegalRuleModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language);
    ~CLegalRuleModel() override;

    // Refused below 4 letters or without a ")" two letters after a "(".
    bool CanAccept(const LineFrag::CContextVariant& variant) const override;
    int GetModelWeight(int length) const override { return WordWeight(length); }
    bool IsDigitModel() const override { return true; }
    // False when no language of the text has letter case or the language is not English.
    bool Prepare() override;
    // The base refinement, then each reading is matched and narrowed to the rule's pattern; a
    // reading that does not match is dropped.
    void RefineVariants(CVariantList& list) override;
    bool NeedsDictionaryCheck(const LineFrag::CContextVariant&) const override { return true; }

    // Narrows v to the rule's pattern; false when it does not match (v may then be changed).
    bool MatchRule(LineFrag::CContextVariant& v) const;

private:
    Mrw::CUnicodeSet m_itemLetters;
    Mrw::CUnicodeSet m_numberCharacters;
};

}  // namespace Models
