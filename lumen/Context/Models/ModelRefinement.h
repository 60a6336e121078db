// The refinement every language model runs on the readings it is offered: where the leading
// punctuation, the body and the trailing punctuation of a reading lie (with a twin reading where
// a boundary letter could belong to either side), the narrowing of every letter's characters to
// what its part allows, and the rules on superscript commas, line-end hyphens, separator runs,
// the Catalan middle dot, leading bullets, capital-required letters, vertical bars and the
// OCR-A and OCR-B readings of graphemes.
//
// The refinement knows nothing of the model class: a model hands it what it reads of the model
// and of the current word (SRefinementModel) and answers its few questions about single
// readings (IRefinementModel). Readings are narrowed in place and never lengthened; a reading
// that cannot be a word of the model is erased from the list; a twin is inserted just before the
// reading it was made from, and a step that walks the list does not walk the twins it inserted.
//
// One thread at a time; the sets and the host must outlive the refinement object.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Models {

using CVariantList = std::vector<LineFrag::CContextVariant>;

// Text-type flags of the current word that the refinement reads.
enum : uint32_t {
    TT_VerticalBarsA = 0x1,
    TT_VerticalBarsB = 0x40,
    TT_VerticalBarsC = 0x400,
    TT_OcrA = 0x2000,
    TT_OcrB = 0x4000,
};
// The current word's flag under which leading bullets stand unchallenged.
constexpr uint32_t WordBulletsAllowed = 0x80;

// What the refinement reads of the model and of its current word. The set pointers are not
// owned and must not be null while the refinement runs (an internal error otherwise).
//
// Parts of a reading: letters before CoreBegin lead (part 0), CoreBegin..CoreEnd-1 are the
// body (part 1), the rest trail (part 2). Scripts of a letter: 0 normal, 1 subscript,
// 2 superscript.
struct SRefinementModel {
    // The model's sets by part and script, index 3 * part + script (leading normal, leading
    // subscript, leading superscript, body normal, ...).
    const Mrw::CUnicodeSet* sets[9] = {};
    const Mrw::CUnicodeSet* neutral = nullptr;
    const Mrw::CUnicodeSet* separators = nullptr;
    const Mrw::CUnicodeSet* bullets = nullptr;
    bool adjacentSeparators = false;  // two separator-only body letters may follow each other
    bool separatorsAtEnds = false;    // the body may begin and end with a separator
    bool secondKind = false;
    bool nonWord = false;             // words of the model are no words of a natural language
    bool hasDictionary = false;
    bool caseSensitive = false;       // the model's IsCaseSensitive
    // The model's language writes mostly Greek letters (its graphics type is Greek); false
    // without a language.
    bool greekLetters = false;
    int16_t languageId = 0;           // 0 without a language
    uint32_t textTypeFlags = 0;       // the current word's recognition parameters (TT_...)
    uint32_t wordFlags = 0;           // the current word's flags (WordBulletsAllowed)
};

// The model's answers about single readings and their letters. The letter facts have defaults
// that read the letter's arc: the script from the chosen recognition variant's flags (bits 14
// and 15; normal for a letter without arc or variant, and for the unused value 3), the width
// from the arc's description (right minus left; 0 without arc). No arc carries a
// capital-required mark yet, so the default answers false.
class IRefinementModel {
public:
    virtual ~IRefinementModel() = default;
    // The model's NeedsDictionaryCheck: whether the reading still goes to the dictionary.
    virtual bool NeedsDictionaryCheck(const LineFrag::CContextVariant& variant) const = 0;
    // Sets the reading's must-be-in-dictionary mark.
    virtual void MarkMustBeInDictionary(LineFrag::CContextVariant& variant) const = 0;
    // Marks the reading doubtful; the default sets CV_Doubtful.
    virtual void MarkDoubtful(LineFrag::CContextVariant& variant) const;
    // 0, 1 or 2; any other value puts the letter in no set.
    virtual int LetterScript(const LineFrag::CContextVariant& variant, int letter) const;
    virtual int LetterWidth(const LineFrag::CContextVariant& variant, int letter) const;
    virtual bool IsCapitalRequired(const LineFrag::CContextVariant& variant, int letter) const;
};

class CModelRefinement {
public:
    // Keeps references to both. The special characters and the OCR reading tables are resolved
    // on first use (they need the character tables and the start-up constants).
    CModelRefinement(const SRefinementModel& model, const IRefinementModel& host);

    // The whole refinement, in this order: SplitLeadingPart, SplitTrailingPart, FilterBody,
    // CheckSuperscriptCommas, CheckLineBreaks, CheckSeparatorRuns (unless adjacent separators
    // are allowed), TrimSeparatorsAtBodyEnds (unless separators may end the body),
    // CheckSpecialCharacters, CheckCapitalStart, RemoveVerticalBars (text type TT_VerticalBars*
    // and a case-sensitive model), ApplyOcrAGraphemeRules (TT_OcrA), ApplyOcrBGraphemeRules
    // (TT_OcrB).
    void RefineVariants(CVariantList& list) const;

    // The steps one by one. Each works on every reading of the list; internal errors where the
    // sets guarantee a remaining character and none remains.
    // Leading letters run from the first while a letter has a leading character, leaving the
    // body at least one letter; the last of them becomes a twin's first body letter when it is
    // also a body letter and either not purely leading or the reading goes to the dictionary.
    void SplitLeadingPart(CVariantList& list) const;
    // The same from the end with the trailing sets; a letter with a NewLine character makes no
    // twin.
    void SplitTrailingPart(CVariantList& list) const;
    void FilterBody(CVariantList& list) const;
    void CheckSuperscriptCommas(CVariantList& list) const;
    void CheckLineBreaks(CVariantList& list) const;
    void CheckSeparatorRuns(CVariantList& list) const;
    void TrimSeparatorsAtBodyEnds(CVariantList& list) const;
    // Both rules need a case-sensitive model: the Catalan middle dot and leading bullets.
    void CheckSpecialCharacters(CVariantList& list) const;
    void CheckCapitalStart(CVariantList& list) const;
    void RemoveVerticalBars(CVariantList& list) const;
    void ApplyOcrAGraphemeRules(CVariantList& list) const;
    void ApplyOcrBGraphemeRules(CVariantList& list) const;

    // One reading: its leading (trailing) letters keep only their leading (trailing) characters.
    void FilterLeadingPart(LineFrag::CContextVariant& variant) const;
    void FilterTrailingPart(LineFrag::CContextVariant& variant) const;
    // Whether the reading's line breaks are sound; removes the CARRY characters that no break
    // follows and the separators beside a break. The reading is changed even when it fails.
    bool CheckLineBreak(LineFrag::CContextVariant& variant) const;

private:
    const Mrw::CUnicodeSet& Set(int part, const LineFrag::CContextVariant& v, int letter) const;
    bool HasIn(int part, const LineFrag::CContextVariant& v, int letter) const;
    bool AllIn(int part, const LineFrag::CContextVariant& v, int letter) const;
    void KeepPart(int part, LineFrag::CContextVariant& v, int letter) const;
    void SplitPart(CVariantList& list, bool leading) const;
    void FilterPart(LineFrag::CContextVariant& v, bool leading) const;
    bool CheckSuperscriptCommas(LineFrag::CContextVariant& v) const;
    bool CheckSeparatorRun(const LineFrag::CContextVariant& v) const;
    bool TrimSeparators(LineFrag::CContextVariant& v) const;
    void CheckMiddleDots(LineFrag::CContextVariant& v) const;
    void CheckLeadingBullets(LineFrag::CContextVariant& v) const;
    bool CheckCapitalStart(LineFrag::CContextVariant& v) const;
    bool ApplyGraphemeRules(LineFrag::CContextVariant& v, bool ocrA) const;
    bool IsCatalanModel() const;

    const SRefinementModel& m_model;
    const IRefinementModel& m_host;
};

}  // namespace Models
