// What the session, the parameters pool and the info object need of a context of context
// analysis, the hook through which context analysis supplies it, and the stand-in context
// used until context analysis is built.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/public/ObjectBlob.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class IRecognizerParams;

// A set of grapheme identifiers 0..131071. Value semantics.
class CContextGraphemeSet {
public:
    static constexpr int kLimit = 131072;
    // An identifier outside 0..131071 is an internal error.
    void Add(int grapheme);
    bool Has(int grapheme) const noexcept;
    bool IsEmpty() const noexcept;
    // Equal when they hold the same identifiers.
    friend bool operator==(const CContextGraphemeSet& a, const CContextGraphemeSet& b) noexcept;
    CContextGraphemeSet& operator|=(const CContextGraphemeSet& other);
    // The members as 64-bit words: id i is bit i mod 64 of word i / 64; ids past the last word
    // are absent.
    const std::vector<uint64_t>& Words() const noexcept { return m_words; }

private:
    std::vector<uint64_t> m_words;
};

// The word store of a context.
class IContextWordStore {
public:
    virtual ~IContextWordStore() = default;
    virtual void AddWord(const Mrw::CUnicodeString& word, uint16_t language) = 0;
    // Forgets words; 2147483647 forgets them all (the stand-in removes up to limit words, the
    // module's context the words whose flags meet limit as a mask).
    virtual void Clear(int limit) = 0;
};

// A context of context analysis, built from serialized context parameters and a text type.
// Used by one thread at a time.
class IRecognizerContext {
public:
    virtual ~IRecognizerContext() = default;
    // The grapheme set of the context; null while it has not been built.
    virtual const CContextGraphemeSet* GetGraphemeSet() const = 0;
    virtual bool IsWordStoreOn() const = 0;
    // Null when the context has no word store.
    virtual IContextWordStore* GetWordStore() = 0;
    virtual uint16_t GetLanguage() const = 0;
    // Called before each request under params: kind is the request's language count.
    virtual void SetRecognitionMode(const IRecognizerParams& params, int kind) = 0;
    // The language count of the request in progress.
    virtual void SetRequestCount(int count) = 0;
    // Adds to each of the three sets the union of the context's corresponding sets over its
    // three parts.
    virtual void AddCharacterSets(Mrw::CUnicodeSet (&sets)[3]) const = 0;
};

// Builds a context; context analysis installs its own at the module's start-up, the default
// (what lumen/public's own tests get) builds a CRecognizerContextStandIn. languageIndex: the
// parameters pool's entry index, 0 for the recognizer info. Errors of the build pass to the
// caller.
using CreateRecognizerContextFunction = std::unique_ptr<IRecognizerContext> (*)(
    const CBlob& contextParams, int textType, int languageIndex);
// Null restores the default; answers the function it replaces.
CreateRecognizerContextFunction SetCreateRecognizerContextFunction(CreateRecognizerContextFunction create) noexcept;
std::unique_ptr<IRecognizerContext> CreateRecognizerContext(const CBlob& contextParams, int textType,
                                                            int languageIndex);

// A context with a built grapheme set (empty as constructed; the module's default context holds
// every defined grapheme) and a word store that keeps its words.
class CRecognizerContextStandIn : public IRecognizerContext, public IContextWordStore {
public:
    struct Word {
        Mrw::CUnicodeString text;
        uint16_t language;
    };
    const CContextGraphemeSet* GetGraphemeSet() const override { return &m_graphemes; }
    bool IsWordStoreOn() const override { return true; }
    IContextWordStore* GetWordStore() override { return this; }
    uint16_t GetLanguage() const override { return m_language; }
    void SetRecognitionMode(const IRecognizerParams&, int) override {}
    void SetRequestCount(int count) override { m_requestCount = count; }
    void AddCharacterSets(Mrw::CUnicodeSet (&)[3]) const override {}
    void AddWord(const Mrw::CUnicodeString& word, uint16_t language) override {
        m_words.push_back({word, language});
    }
    void Clear(int limit) override;

    const std::vector<Word>& Words() const noexcept { return m_words; }
    int RequestCount() const noexcept { return m_requestCount; }
    CContextGraphemeSet& Graphemes() noexcept { return m_graphemes; }

private:
    CContextGraphemeSet m_graphemes;
    std::vector<Word> m_words;
    uint16_t m_language = 0x0409;
    int m_requestCount = 0;
};
