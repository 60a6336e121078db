// The host's text result objects: result lines, words, word variants and their characters,
// and the recognition variants of a character.
//
// The module creates each of them by name through the object factory, with the memory
// manager that was current when the host called the session switched in, and fills them
// through the operations below; the host reads them back after the page request. The host
// registers these classes (see HostPageObjects.h for the whole road of a page):
//   "RecognizerTextLine"           an IRecognizerTextLine with an empty word list
//   "RecognizerTextWord"           an IRecognizerTextWord with an empty variant list
//   "RecognizerTextWordVariant"    an IRecognizerTextWordVariant with no characters
//   "CharacterRecognitionVariants" an ICharacterRecognitionVariants with no entries
// Word order in a line is reading order; the module inserts words at given places of the
// list (InsertAt) and may remove words it wrote before (RemoveAt) when it re-recognizes them.
#pragma once

#include <cstdint>

#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

class IRecognizerTextWord;
class IRecognizerTextWordVariant;

// One result line.
class IRecognizerTextLine : public virtual Mrw::IObject {
public:
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> GetWords() = 0;
};

// One result word: its variants, best first.
class IRecognizerTextWord : public virtual Mrw::IObject {
public:
    // A new variant is inserted at index GetCount().
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWordVariant>> GetVariants() = 0;
};

// Character flags of CRecognizerCharacter::flags.
enum : uint32_t {
    RCF_STYLE = 0x1,
    RCF_FIRST_RANGE = 0x2,
    RCF_SECOND_RANGE = 0x4,
    RCF_CLASS_1 = 0x8,
    RCF_CLASS_2 = 0x10,
    RCF_WORD_FLAG = 0x20,
    RCF_RESULT_FLAG = 0x40,
    RCF_MODE_SWITCH = 0x80,
    RCF_VARIANT_BIT_0 = 0x100,
    RCF_VARIANT_BIT_1 = 0x200,
    RCF_DOUBTFUL = 0x2000,
    RCF_HYPHEN = 0x4000,
};

// The record the module hands over for every character of a word variant, in this field
// order. The host keeps a copy.
struct CRecognizerCharacter {
    char16_t character = 0;       // one UTF-16 code unit
    uint16_t language = 0;        // 16-bit language identifier
    uint16_t weight = 0;          // weight of the chosen recognition variant
    uint8_t secondCode = 0xFF;    // 0xFF when none
    uint32_t flags = 0;           // RCF_ flags
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // page coordinates
    int32_t alternativePosition = -1;
    int16_t readingWeight = 0;    // weight of the reading in its recognition variants
    int16_t alternativeValue = 0;
    int16_t letterWeight1 = 0, letterWeight2 = 0;  // -100, -100 for the undefined grapheme
    int16_t size = 1;             // 10 x size, 1..32767
    int16_t width = 1;            // 1..32767
    int32_t readingIndex = -1;    // index of the reading in variants, -1 when none
    Mrw::CPtr<ICharacterRecognitionVariants> variants;  // may be null
};

// The characters of a word variant.
class IRecognizerCharacterList : public virtual Mrw::IObject {
public:
    // Stores a copy of record at index; the module sets indexes 0, 1, 2 ... in order.
    virtual void SetCharacter(int index, const CRecognizerCharacter& record) = 0;
};

// Word variant flags of SetFlags.
enum : uint32_t {
    RWF_SPACE_FOLLOWS = 0x1,
    RWF_FRAGMENT_END = 0x2,
    RWF_POSSIBLE_FRAGMENT_END = 0x4,
    RWF_STYLE = 0x8,
    RWF_WORD_FLAG = 0x10,
    RWF_RIGHT_TO_LEFT = 0x20,
    RWF_LAST_1 = 0x40,
    RWF_LAST_2 = 0x80,
    RWF_FIRST = 0x800,
    RWF_FRAGMENT_FLAG = 0x1000,
    // Ours: the work limit stopped the growth of the graph of the segment the word was read
    // in before the graph was whole, so the reading of that segment may be incomplete.
    RWF_CUT_SHORT = 0x10000,
};

// One reading of a word.
class IRecognizerTextWordVariant : public virtual Mrw::IObject {
public:
    virtual uint32_t GetFlags() const = 0;
    // The module passes 0 as the first argument.
    virtual void SetFlags(uint32_t reserved, uint32_t flags) = 0;
    virtual Mrw::CPtr<IRecognizerCharacterList> GetCharacters() = 0;
    // Two rationals, each as numerator and denominator (denominators positive).
    virtual void SetMeasures(int32_t measureNum, int32_t measureDen, int32_t strokeNum,
                             int32_t strokeDen) = 0;
    virtual void SetBaseLine(int32_t baseLine) = 0;
    // height at least 1; hasSource tells whether the height was measured.
    virtual void SetHeight(int32_t height, bool hasSource) = 0;
    virtual void SetPosition(int32_t a, int32_t b, int32_t c) = 0;
    virtual void SetLanguage(const Mrw::CUnicodeString& name) = 0;
    virtual void SetCoreLength(int32_t length) = 0;
    virtual void SetName(const Mrw::CUnicodeString& name) = 0;
    virtual void SetScriptCode(int32_t code) = 0;
};
