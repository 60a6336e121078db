// The "Morphology" companion's interfaces: the engine ("Morphology.Engine"), its languages and
// user dictionaries, the morphology object that checks words whose letters have several
// alternatives, and the records and callbacks of those checks. The module's own side
// implements the context language and the callbacks.
//
// Default visibility keeps one type record per interface in the process, so that casts work
// across the companion's boundary. Calls run on the caller's thread; callbacks arrive inside
// the call that triggers them.
#pragma once

#include <cstdint>

#include "modules/Machines.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace Morphology {

class IContextLanguage;

#define LUMEN_MORPHOLOGY_API __attribute__((visibility("default")))

// A dictionary the engine checks against: a language's standard dictionary or a user's.
class LUMEN_MORPHOLOGY_API IDictionary : public virtual Mrw::IObject {
public:
    ~IDictionary() override = default;
};

// A standard dictionary of one language.
class LUMEN_MORPHOLOGY_API ILanguage : public virtual IDictionary {
public:
    ~ILanguage() override = default;
    // The dictionary file that serves the language (empty when the language has none).
    virtual void GetFilePath(Mrw::CUnicodeString& path) const = 0;
    virtual int16_t GetLanguageId() const = 0;
    // The letters of the language.
    virtual void GetAlphabet(Mrw::CUnicodeSet& alphabet) const = 0;
};

// A word list of the user's, opened by OpenUserDictionary.
class LUMEN_MORPHOLOGY_API IUserDictionary : public virtual IDictionary {
public:
    ~IUserDictionary() override = default;
};

// The alternatives of each letter of one word: count letters, each a zero-terminated UTF-16
// string of its alternative characters. The record points at strings it does not own.
class CComplexLetterWord {
public:
    int32_t m_count = 0;
    const char16_t* const* m_letters = nullptr;
};

// One part of an accepted word: its type (kPart*), start and length in letters.
struct CMatchPart {
    int32_t type = 0;
    int32_t start = 0;
    int32_t length = 0;
};

// Part types.
constexpr int32_t kPartWord = 0;      // a word that is not a compound
constexpr int32_t kPartCompound = 1;  // one member of a compound

// Kinds of a match.
enum TMatchKind : int32_t {
    MK_Word = 0,            // the whole body
    MK_HyphenBefore = 1,    // the body after a hyphen
    MK_HyphenAfter = 2,     // the body before a line-end hyphen
    MK_FullStopAfter = 3,   // a word stored with its final full stop
};

// Bits of the first flag byte of a match.
constexpr uint8_t kMatchFromContext = 1;  // the word came from the query's context object
constexpr uint8_t kMatchFromUser = 2;     // the word came from a user dictionary
constexpr uint8_t kMatchCompound = 4;     // the word is a compound of several forms

// The weight of a match: the share (0 to 100) of the dictionary weight a reading of the form
// earns, by how the dictionary holds the form: a stem as listed 100, a form made by an affix
// rule 90, a form of the word list only 80. A word of the context weighs 10 more.
constexpr int32_t MatchWeightOfTier(uint8_t tier) noexcept { return 70 + 10 * int32_t(tier); }

// An accepted word. word points at storage of the engine valid during OnMatch only.
struct CMatch {
    int32_t kind = MK_Word;
    const char16_t* word = nullptr;  // one character per letter, zero-terminated
    int32_t wordIndex = 0;           // index into the query's words
    int32_t weight = 0;  // MatchWeightOfTier, see above
    uint8_t flagA = 0;  // kMatch* bits
    uint8_t flagB = 0;  // the weight tier of the form
    int32_t partCount = 0;
    const CMatchPart* parts = nullptr;
};

class LUMEN_MORPHOLOGY_API IContext : public virtual Mrw::IObject {
public:
    ~IContext() override = default;
    // Adds a word of the text around the query (UTF-16, not null); flags is 15; language the
    // language identifier the word was read in.
    virtual void AddWord(const char16_t* text, int flags, int16_t language) = 0;
    // Forgets the words whose flags meet mask (15 or 2147483647: all of them).
    virtual void Clear(int mask) = 0;
};

// What a check asks: the dictionaries to check in, the words, flags, and a context or null.
struct CQuery {
    Mrw::CFastArray<IContextLanguage*, 3> languages;
    int32_t wordCount = 0;
    const CComplexLetterWord* words = nullptr;
    int32_t flags = 0;  // 0, 1 or 2
    IContext* context = nullptr;
};

class LUMEN_MORPHOLOGY_API ICheckContextPatternCallback {
public:
    virtual ~ICheckContextPatternCallback() = default;
    virtual void OnMatch(const CMatch& match) = 0;
};

// Receives the trigrams of a language: three letters and the kind (0 inside a word, 1 at its
// start, 2 at its end).
class LUMEN_MORPHOLOGY_API ITrigrammGeneratorCallback {
public:
    virtual ~ITrigrammGeneratorCallback() = default;
    virtual void OnTrigramm(const char16_t trigram[3], int kind) = 0;
};

class LUMEN_MORPHOLOGY_API IMorphology : public virtual Mrw::IObject {
public:
    ~IMorphology() override = default;
    // Calls callback.OnMatch for every accepted spelling of every word of the query, possibly
    // several times a word. The Ex form also accepts compounds of up to three forms.
    virtual void CheckContextPattern(const CQuery& query, ICheckContextPatternCallback& callback) = 0;
    virtual void CheckContextPatternEx(const CQuery& query, ICheckContextPatternCallback& callback) = 0;
    // A machine accepting the prefixes of the language's words; a and b are 0 and 2. Null for a
    // language without words (no dictionary file), which the checks skip too.
    virtual Mrw::CPtr<IMachine> CreateMachine(IContextLanguage& language, int a, int b) = 0;
    virtual Mrw::CPtr<IContext> CreateContext() = 0;
    virtual void GenerateTrigramms(ILanguage& language, ITrigrammGeneratorCallback& callback) = 0;
};

class LUMEN_MORPHOLOGY_API IEngine : public virtual Mrw::IObject {
public:
    ~IEngine() override = default;
    // Never null; a language without a dictionary file answers an empty path.
    virtual Mrw::CPtr<ILanguage> GetLanguage(int16_t language) = 0;
    // A file that cannot be read raises the system's error.
    virtual Mrw::CPtr<IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString& fileName) = 0;
    // Never null.
    virtual Mrw::CPtr<IMorphology> CreateMorphology() = 0;
    // The language whose dictionary serves language, 0 when none.
    virtual int16_t GetDictionaryLanguage(int16_t language) = 0;
    // 0 no dictionary, 1 a word list, 2 a full dictionary.
    virtual int GetLanguageSupport(int16_t language) = 0;
};

// A dictionary as the module hands it to the engine.
class LUMEN_MORPHOLOGY_API IContextLanguage : public virtual Mrw::IObject {
public:
    ~IContextLanguage() override = default;
    // Not counted: lives as long as this object.
    virtual IDictionary* GetDictionary() const = 0;
    virtual const Mrw::CUnicodeSet* GetPassoverCharacters() const = 0;
    virtual Mrw::CUnicodeString GetName() const = 0;
    // Reserved; answered with null.
    virtual void* GetReserved() const = 0;
};

#undef LUMEN_MORPHOLOGY_API

}  // namespace Morphology
