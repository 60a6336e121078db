// Punctuation sets: the admissible short runs of punctuation that may stand in front of a word,
// behind it, beside a number or on their own, kept so that a lookup tries exactly the strings of
// one length; the module-wide sets made from the start-up lists; the filler table that leader
// runs are read by; and the per-language selection that fills the analyzer's own sets.
//
// The module-wide sets are built once, on first use, and never changed afterwards; a set
// filled by its owner is used by one thread at a time.
#pragma once

#include <vector>

#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace Lumen {
class CPunctuationSet;
}
namespace LineFrag {
class CContextVariant;
}

namespace Context {

struct SRecognitionLanguage;

class CPunctuationSet {
public:
    CPunctuationSet() = default;
    // Every entry of a start-up list in list order, each through bullet expansion: an entry
    // holding the bullet character stands for one string per bullet-like character.
    explicit CPunctuationSet(const Lumen::CPunctuationSet& list);

    // Inserts text as the first string of its length unless an equal string is held already.
    void Add(const Mrw::CUnicodeString& text);
    // text through bullet expansion.
    void AddExpanded(const Mrw::CUnicodeString& text);
    // Every string of other, in other's order.
    void AddAll(const CPunctuationSet& other);
    // The characters of all held strings.
    Mrw::CUnicodeSet GetCharacters() const;
    // The first held string that the letters [start, end) of variant can spell: each of its
    // characters one of the alternatives of its letter; with slashForParentheses a "(" or ")"
    // of the string may instead be matched by a "/" alternative. Null when none matches or the
    // span runs past the variant's letters. No variant, or start after end, is an internal
    // error. The string returned is the held one and lives as long as the set.
    const Mrw::CUnicodeString* FindMatch(const LineFrag::CContextVariant* variant, int start, int end,
                                         bool slashForParentheses) const;

    int GetCount() const noexcept { return int(m_strings.size()); }
    // Strings by decreasing length, the last added of a length first. index outside
    // 0..GetCount()-1 is an internal error.
    const Mrw::CUnicodeString& operator[](int index) const;
    bool Has(const Mrw::CUnicodeString& text) const;
    // The greatest length held (0 when empty).
    int GetMaxLength() const noexcept { return m_lengthIndex.empty() ? 0 : int(m_lengthIndex.size()) - 1; }

private:
    // Where the strings of length L begin; they run up to the start of length L-1 (for length
    // 0, up to the end).
    int Begin(int length) const noexcept { return m_lengthIndex[length]; }
    int End(int length) const noexcept { return length == 0 ? GetCount() : m_lengthIndex[length - 1]; }

    std::vector<Mrw::CUnicodeString> m_strings;
    std::vector<int> m_lengthIndex;
};

// The module-wide set made from the start-up list of that name (the punctuation sequences and
// the sets of context analysis); a name the start-up tables lack is an internal error.
const CPunctuationSet& StartupPunctuationSet(const char* name);
// The bullet-like characters: the bullet and the symbols that are read as one.
const Mrw::CUnicodeSet& BulletLikeSet();

// Whether c is the character of a filler row (leader dots, dashes, underscores, asterisks,
// equals signs).
bool IsFillerCharacter(char16_t c);
// Whether c may stand for filler in a run of it: it is in the filler's row of look-alikes, or
// the row holds the bullet and c is bullet-like. False for a character without a row.
bool IsFillerLookAlike(char16_t filler, char16_t c);

// The analyzer's leading and trailing sets for its languages, in their order: a language with
// letter case takes the sets of the first row of the language tables that holds it (the
// defaults when none does); one without case the defaults, unless it is dictionary-only and
// read by expressions alone, which adds nothing.
void FillLanguagePunctuation(const std::vector<SRecognitionLanguage>& languages, CPunctuationSet& leading,
                             CPunctuationSet& trailing);

}  // namespace Context
