// A dictionary check's question and its answers. A request holds one word a reading (context
// variant): the body's letters, each its string of alternative characters, without the letters
// that offer "NewLine" (a word hyphenated across a line end reads as one word), in logical
// order. It is asked of the morphology engine as complex-letter words and of the host's
// external dictionaries as fuzzy strings. A result is one accepted spelling written back onto
// its reading's body, one character a body letter, "NewLine" where the reading had it.
//
// A request points at the alternatives its readings hold: it must not outlive them. Used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "modules/Morphology.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/UnicodeString.h"

class CDictionaryRequest : public IArray<IFuzzyString> {
public:
    class CWord : public IFuzzyString, public Morphology::CComplexLetterWord {
    public:
        // The body letters of variant (see above); a body left without letters is an internal
        // error.
        explicit CWord(const LineFrag::CContextVariant& variant);
        int GetLength() const override { return m_count; }
        // Host dictionaries ask this: an index outside the word is logged and answers the empty
        // text.
        const char16_t* GetLetter(int index) const override;

    private:
        std::vector<const char16_t*> m_pointers;
    };

    // Appends the word of variant (not owned; must outlive the request).
    void AddWord(const LineFrag::CContextVariant& variant);
    // Clears words and appends the record of every word in order.
    void GetComplexWords(Mrw::CArray<Morphology::CComplexLetterWord>& words) const;
    // An index outside [0, size) is an internal error.
    const LineFrag::CContextVariant& GetVariant(int index) const;

    int GetSize() const override { return m_words.GetSize(); }
    CWord* GetAt(int index) const override;

private:
    Mrw::CArray<Mrw::CPtr<CWord>> m_words;
    Mrw::CFastArray<const LineFrag::CContextVariant*, 64> m_variants;
};

// (weight * percentage) / 100 rounded half away from zero.
int32_t ScaleDictionaryWeight(int32_t weight, int32_t percentage) noexcept;

// One accepted spelling of a reading.
struct CDictionaryResult {
    // From a match of the morphology engine on variant's word: kind, flags and parts copied,
    // the weight scaled by percentage.
    CDictionaryResult(const LineFrag::CContextVariant& variant, const Morphology::CMatch& match, int32_t percentage);
    // From a word an external dictionary found: kind 0, no flags or parts.
    CDictionaryResult(const LineFrag::CContextVariant& variant, const char16_t* word, int32_t weight,
                      int32_t percentage);

    const LineFrag::CContextVariant* variant = nullptr;
    // One character a body letter of variant.
    Mrw::CUnicodeString text;
    int32_t kind = Morphology::MK_Word;
    int32_t weight = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    // In letters of text.
    Mrw::CFastArray<Morphology::CMatchPart, 2> parts;

private:
    // Writes word (logical order) onto the body; longer than the reading, or not filling its
    // body exactly, is an internal error.
    void Align(const char16_t* word);
};
