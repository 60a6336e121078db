// The speller turns dictionary answers into readings. Given the readings (context variants) of
// one word, it asks the dictionaries which of them are words and, for every accepted spelling,
// makes a dictionary twin: a copy of the reading whose letters are fixed to the dictionary's
// spelling, marked and weighted as a dictionary word, put at the front of the list. A model
// asks through its dictionary request processor; punctuation correction asks one context
// language with no model, and then accepted readings without a choice left are moved to its
// list instead of being copied.
//
// A chosen word can also be added to the analyzer's morphology context, so that later checks
// of the document accept the words already read in it.
//
// A speller lives on the stack for one check, on the analyzer's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/DictionaryRequestProcessor.h"
#include "lumen/Context/Models/Model.h"
#include "modules/Morphology.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/UnicodeSet.h"

class CContextFragment;

namespace Models {

// The marks a dictionary check leaves on readings, in the variant's flag word (with
// CV_Spelled for a dictionary word and CV_TrigramChecked).
enum : uint32_t {
    VF_HasDictionaryTwin = 0x10000000,
    VF_SpelledByParts = 0x20000000,
    // The reading never becomes the best weight (the comparator's mark of the same bit).
    VF_SeveralAlternatives = 0x00080000,
    VF_PartBoundaryOnCut = LineFrag::CContextVariant::CV_Model20,
    VF_FollowedByFullStop = LineFrag::CContextVariant::CV_Model40,
    VF_MatchFlagA = LineFrag::CContextVariant::CV_Model80,
    VF_MatchFlagB = LineFrag::CContextVariant::CV_HasCore,
};

// Letter flags a spelling sets.
enum : uint16_t { LF_OffersCarry = 0x01, LF_PartBoundary = 0x08 };

// The weight of a dictionary twin: the result's low 16 bits, a fifth of it (truncated) for a
// word whose line is set without spacing (text type 0x800).
int16_t DictionaryTwinWeight(int32_t resultWeight, bool noSpacing) noexcept;

class CSpeller : public Morphology::ICheckContextPatternCallback {
public:
    // model may be null; with a model, word must be the model's current word (internal error
    // otherwise). variants is not owned and must outlive the speller.
    CSpeller(CModel* model, const CContextFragment* word, CVariantList& variants);
    ~CSpeller() override = default;
    CSpeller(const CSpeller&) = delete;
    CSpeller& operator=(const CSpeller&) = delete;

    // Checks the readings that admit a dictionary through the model's dictionary request
    // processor (none is an internal error when some reading is asked); each accepted spelling
    // puts a twin at the front of the list, the later twin before the earlier.
    void CheckByModel(bool secondCheck);
    // Only for a speller without a model, and with a language (internal errors otherwise):
    // checks the readings whose body offers no "UNKNOWN" against language alone with the
    // extended check; an accepted reading with a single character at every letter moves to the
    // end of destination, one with a choice left stays and is marked VF_SeveralAlternatives.
    void CheckByContextLanguage(CVariantList& destination, Morphology::IContextLanguage* language);
    // The engine's answer; a word index outside the request is an internal error.
    void OnMatch(const Morphology::CMatch& match) override;

    // The answers of the last check; their readings are not to be read once it has returned
    // (twins and moves rearrange the lists).
    const CDictionaryResults& Results() const noexcept { return m_results; }

private:
    void ProcessResults();
    void ProcessResult(const CDictionaryResult& result);
    // The other case of letter k of result's text when another match of the same reading and
    // kind differs from it only there; 0 otherwise.
    char16_t OtherCaseMatched(const CDictionaryResult& result, int k) const;
    bool PassesLetterTests(const LineFrag::CContextVariant& variant, const CDictionaryResult& result) const;
    void ApplySpelling(LineFrag::CContextVariant& copy, const CDictionaryResult& result,
                       std::vector<int>& letterMap);
    void ApplyParts(LineFrag::CContextVariant& copy, const CDictionaryResult& result,
                    const std::vector<int>& letterMap) const;
    const Mrw::CUnicodeSet& PassoverSet();
    int IndexOf(const LineFrag::CContextVariant* variant) const;

    Mrw::IMemoryManager* m_manager;
    CModel* m_model;
    const CContextFragment* m_word;
    CVariantList& m_variants;
    CVariantList m_output;
    CDictionaryRequest m_request;
    CDictionaryResults m_results;
    // While results are processed: the twins in the order made, and the readings moved out.
    std::vector<LineFrag::CContextVariant> m_twins;
    std::vector<bool> m_moved;
    Mrw::CUnicodeSet m_passover;
    bool m_passoverReady = false;
};

// Adds the chosen word of variant to the morphology context of its model's analyzer (the
// current analyzer when the reading has no language model): every body letter must offer one
// character (internal error otherwise); "NewLine" and the model's neutral characters are left
// out; a word of one character or none is not added; a capitalized word (the first letter
// upper or title case, every later one lower case or without case) goes in with its first
// letter lowered.
void AddChosenWordToContext(const LineFrag::CContextVariant& variant);

}  // namespace Models
