// The host's description of the languages of a text: the text language, its recognition
// languages, their dictionary descriptions and the host's external dictionaries.
//
// Interfaces with a virtual base Mrw::IObject, shared through Mrw::CPtr and called on the
// session's thread. Derived descriptions are told apart by a run-time type cast.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

// A read-only list; index runs from 0 to GetCount() - 1, another index is the host's to refuse.
template <class T>
class IRecognizerCollection : public virtual Mrw::IObject {
public:
    virtual int GetCount() const = 0;
    virtual Mrw::CPtr<T> GetItem(int index) const = 0;
};

// A collection over a vector, for hosts and tests; an index outside is an internal error.
template <class T>
class CRecognizerCollection : public IRecognizerCollection<T> {
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    Mrw::CPtr<T> GetItem(int index) const override {
        MRW_ASSERT(index >= 0 && index < GetCount());
        return items[static_cast<std::size_t>(index)];
    }
    std::vector<Mrw::CPtr<T>> items;
};

// Dictionary kinds of IDictionaryDescription::GetType.
enum : int {
    DICTIONARY_STANDARD = 1,
    DICTIONARY_USER = 2,
    DICTIONARY_REGEXP = 3,
    DICTIONARY_EXTERNAL = 4,
};

// One entry of a recognition language's dictionary list.
class IDictionaryDescription : public virtual Mrw::IObject {
public:
    // One of the DICTIONARY_ kinds.
    virtual int GetType() const = 0;
    // A percentage, never negative.
    virtual int GetWeight() const = 0;
};

class IStandardDictionaryDescription : public virtual IDictionaryDescription {
public:
    // The language of the dictionary (a LangInfo id).
    virtual int16_t GetLanguageIdentifier() const = 0;
};

class IUserDictionaryDescription : public virtual IDictionaryDescription {
public:
    virtual void GetFileName(Mrw::CUnicodeString& name) const = 0;
};

// A dictionary of words that a regular expression describes; its type is DICTIONARY_REGEXP.
class IRegExpDictionaryDescription : public virtual IDictionaryDescription {
public:
    virtual void GetExpression(Mrw::CUnicodeString& expression) const = 0;
};

// A word of a dictionary request: each letter a set of alternative characters.
class IFuzzyString : public virtual Mrw::IObject {
public:
    virtual int GetLength() const = 0;
    // The alternatives of letter index, zero-terminated; index must lie in 0..GetLength()-1.
    virtual const char16_t* GetLetter(int index) const = 0;
};

// Receives the words an external dictionary accepts.
class IExternalDictionaryCallback {
public:
    virtual ~IExternalDictionaryCallback() = default;
    // word: the dictionary's spelling; index: the word's position in the request.
    virtual void OnWordFound(const Mrw::CUnicodeString& word, int weight, int index) = 0;
};

// A dictionary the host keeps itself.
class IExternalDictionary : public virtual Mrw::IObject {
public:
    // 1: takes part only in plain checks; 2: offers no prefix machine.
    virtual uint32_t GetFlags() const = 0;
    // Reports every accepted word of request through callback.
    virtual void CheckWords(const IRecognizerCollection<IFuzzyString>& request,
                            IExternalDictionaryCallback& callback) = 0;
    // Whether some word of the dictionary begins with letters that prefix allows.
    virtual bool CanContinue(const IFuzzyString& prefix) = 0;
};

class IExternalDictionaryDescription : public virtual IDictionaryDescription {
public:
    virtual void GetDictionary(Mrw::CPtr<IExternalDictionary>& dictionary) const = 0;
};

// A list of abbreviations; index as IRecognizerCollection.
class IAbbreviationCollection : public virtual Mrw::IObject {
public:
    virtual int GetCount() const = 0;
    virtual Mrw::CUnicodeString GetItem(int index) const = 0;
};

// An abbreviation list over a vector; an index outside is an internal error.
class CAbbreviationList : public IAbbreviationCollection {
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    Mrw::CUnicodeString GetItem(int index) const override {
        MRW_ASSERT(index >= 0 && index < GetCount());
        return items[static_cast<std::size_t>(index)];
    }
    std::vector<Mrw::CUnicodeString> items;
};

// Language flag bits of IRecognitionLanguage::GetFlags.
enum : uint32_t {
    LANGUAGE_HAS_CASE = 0x01,         // writes letters with case
    LANGUAGE_DICTIONARY_ONLY = 0x02,  // words must come from the language's dictionaries
    LANGUAGE_SECOND_KIND = 0x04,
};

// One language of a text.
class IRecognitionLanguage : public virtual Mrw::IObject {
public:
    virtual uint32_t GetFlags() const = 0;
    // A LangInfo id.
    virtual int16_t GetLanguageId() const = 0;
    // kind 0 letters, 1 opening punctuation, 2 closing punctuation, 3 passover characters,
    // 4 subscript characters, 5 superscript characters; another kind gives the empty set.
    virtual Mrw::CUnicodeSet GetCharacterSet(int kind) const = 0;
    virtual Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> GetDictionaryDescriptions() const = 0;
};

// The languages the host asks to recognize, and what the text as a whole allows.
class ITextLanguage : public virtual Mrw::IObject {
public:
    // Bit 0x10: translations that need a special mark (kind 0x11) are not read.
    virtual uint32_t GetFlags() const = 0;
    virtual Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> GetRecognitionLanguages() const = 0;
    // kind 0 the letters, 1 characters to remove, 2 opening punctuation, 3 closing
    // punctuation; another kind gives the empty set.
    virtual Mrw::CUnicodeSet GetCharacterSet(int kind) const = 0;
    // The abbreviations of the text; never null.
    virtual Mrw::CPtr<IAbbreviationCollection> GetAbbreviations() const = 0;
    // The dictionaries of words that must not be output: expression and user dictionaries
    // (descriptions of other kinds are not read). Null: none.
    virtual Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> GetProhibitingDictionaries() const { return nullptr; }
};
