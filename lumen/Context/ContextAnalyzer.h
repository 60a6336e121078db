// The context analyzer of one text language: its recognition languages and main language, its
// language processors and the sets prepared from them, the recognition mode that the current
// parameters set, the questions the rest of the engine asks about its languages, and the
// comparator of word readings it owns. It is the session's context of the parameters: the
// module's start-up installs its creator (ContextStartup.cpp).
//
// Built once per set of parameters and used on the session's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/Context/DiffComparator.h"
#include "lumen/Context/FragmentComparator.h"
#include "lumen/Context/ProhibitingExpressions.h"
#include "lumen/Context/PunctuationSet.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/public/MorphologyHolder.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/TextLanguage.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/UnicodeSet.h"

class CContextFragment;
class IRecognizerParams;

namespace Context {

class CContextAnalyzer;

// What the analyzer reads of the host's text language.
struct SRecognitionLanguage {
    uint32_t flags = 0;  // 0x01 flagged, 0x02 no word processor without dictionaries, 0x04 kind
    int16_t id = 0;
    int dictionaryCount = 0;
    bool onlyExpressions = false;  // every dictionary description is an expression (type 3)
};
struct STextLanguage {
    uint32_t flags = 0;
    std::vector<SRecognitionLanguage> languages;
};
// What the analyzer reads of a host text language (a null one reads as no languages).
STextLanguage ReadTextLanguage(const ITextLanguage* text);

// What the analyzer asks of one of its language processors. Sets are indexed by the class of
// a letter's variant (0 normal, 1 lowered, 2 raised) and its level in a path (0 lead, 1 body,
// 2 tail).
class IContextProcessor {
public:
    virtual ~IContextProcessor() = default;
    // Asked once when the processor is added; an unusable one is dropped at once.
    virtual bool IsUsable() = 0;
    // 6: the emergency processor.
    virtual int GetKind() const = 0;
    virtual Mrw::CUnicodeSet GetCharacterSet(int cls, int level) const = 0;
    virtual const CGraphemeSet& GetGraphemeSet(int cls, int level) const = 0;
    // Rebuilds the grapheme sets after the analyzer's sets changed.
    virtual void RecomputeSets() = 0;
    virtual uint32_t OptionWordA() const = 0;
    virtual uint32_t OptionWordB() const = 0;
    // Whether a model of the processor holds p in one of its two reference words.
    virtual bool IsHeldByModel(const void* p) const = 0;
};

enum class EProcessorKind { Number, MixedWords, RegExp, Word, Identifier, Emergency };
// Makes a processor of the kind for the analyzer: language and description are the
// recognition language and dictionary description it serves (null where the kind has none).
// Null: no processor of that kind. The language models install it at start-up; until then there
// is none.
using CreateContextProcessorFunction = std::unique_ptr<IContextProcessor> (*)(
    EProcessorKind kind, CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
    const IDictionaryDescription* description);
// Null removes it; answers the one it replaces.
CreateContextProcessorFunction SetCreateContextProcessorFunction(CreateContextProcessorFunction create) noexcept;

// What punctuation correction checks a word's readings with: the machine of the forms the text
// must not contain, and the dictionaries of forbidden words the speller asks; either may be
// empty. Released dictionaries first, then the machine.
struct CPunctuationCorrectionHolder {
    Mrw::CPtr<IMachine> prohibitingMachine;
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> spellerDictionaries;

    CPunctuationCorrectionHolder() = default;
    CPunctuationCorrectionHolder(const CPunctuationCorrectionHolder&) = delete;
    CPunctuationCorrectionHolder& operator=(const CPunctuationCorrectionHolder&) = delete;
    ~CPunctuationCorrectionHolder() { Release(); }
    void Release() noexcept
    {
        spellerDictionaries.clear();
        prohibitingMachine = nullptr;
    }
};

// The punctuation correction of a line's chosen words, which the language models install at
// start-up (nothing is corrected until then). Null removes it; answers the one it replaces.
using CorrectLinePunctuationFunction = void (*)(const std::vector<CContextFragment*>& words, uint32_t modeFlags);
CorrectLinePunctuationFunction SetCorrectLinePunctuationFunction(CorrectLinePunctuationFunction correct) noexcept;
void CorrectLinePunctuation(const std::vector<CContextFragment*>& words, uint32_t modeFlags);

// The alias of a grapheme that inexact accent searches start from (see FillAliases).
struct SGraphemeAlias {
    int32_t grapheme;
    int32_t alias;
};

class CContextAnalyzer : public IComparatorOwner,
                         public ITranslationFilter,
                         public IRecognizerContext,
                         public IContextWordStore {
public:
    static constexpr int LanguageSetSize = 320;

    // languageIndex: the parameters pool's entry index, 0 for the recognizer info. Call
    // Initialize before use. The global translation table must exist while the analyzer does.
    CContextAnalyzer(STextLanguage textLanguage, int languageIndex);
    // The same over the host's text language, which the analyzer keeps.
    CContextAnalyzer(Mrw::CPtr<ITextLanguage> textLanguage, int languageIndex);
    ~CContextAnalyzer() override;

    // Adds the processors (through the installed creator), prepares the character sets and
    // then the grapheme sets, and from then on follows the user graphemes. Once, after
    // construction, with the global translation table built. A regular-expression description
    // whose type is not 3 is an internal error.
    void Initialize();
    // Reruns PrepareSets under the memory manager current at construction.
    void OnUserGraphemesChanged();
    CContextAnalyzer(const CContextAnalyzer&) = delete;
    CContextAnalyzer& operator=(const CContextAnalyzer&) = delete;

    // Sets the mode flags from the parameters' flag word, their option bits, the request kind
    // and the parameters' kind index.
    void SetRecognitionMode(const IRecognizerParams& params, int kind, int kindIndex);
    uint32_t ModeFlags() const override { return m_modeFlags; }
    // The first processor whose option word is not 0 decides: true unless the mode flags have
    // 0x20 (A) or 0x01 (B); false when no processor has one.
    bool HasProcessorOptionA() const;
    bool HasProcessorOptionB() const override;
    bool IsHeldByModel(const void* p) const;
    // Empties list and fills it with the processors in order.
    void CopyProcessors(std::vector<IContextProcessor*>& list) const;
    int ProcessorCount() const noexcept { return int(m_processors.size()); }

    // The session's context.
    const CContextGraphemeSet* GetGraphemeSet() const override { return &m_contextGraphemes; }
    bool IsWordStoreOn() const override { return true; }
    IContextWordStore* GetWordStore() override { return this; }
    uint16_t GetLanguage() const override { return uint16_t(m_mainLanguage); }
    void SetRecognitionMode(const IRecognizerParams& params, int kind) override;
    void SetRequestCount(int count) override { m_requestCount = count; }
    int RequestCount() const noexcept { return m_requestCount; }
    // Adds to sets[c] the character sets of class c over the three levels.
    void AddCharacterSets(Mrw::CUnicodeSet (&sets)[3]) const override;
    // The session's word store is the context morphology: a word the host teaches is added
    // with flags 15, so later checks accept it; Clear forgets the words whose flags meet mask
    // (2147483647: all).
    void AddWord(const Mrw::CUnicodeString& word, uint16_t language) override;
    void Clear(int mask) override;

    int16_t MainLanguage() const noexcept { return m_mainLanguage; }
    int LanguageIndex() const noexcept { return m_languageIndex; }
    const STextLanguage& TextLanguage() const noexcept { return m_textLanguage; }
    bool InLanguageSet(int id) const noexcept;

    bool HasFlaggedLanguage() const;
    // Our rule while the processors of numbers and mixed words are not built: with neither
    // registered, the analyzer's alphabet keeps the characters they would read (digits, signs,
    // punctuation), and the emergency processor reads them.
    bool ReadsOtherCharacters() const;
    // A flagged language is id, or has id as its primary language.
    bool HasFlaggedLanguage(int16_t id) const;
    // Some language whose kind bit (0x04) is set exactly when b.
    bool HasLanguageOfKind(bool b) const;
    bool HasLanguageOfGraphicsType(int type);

    // What the lower folders ask of the language settings. Our rules, from the languages'
    // flags where the engine leaves the entry undefined: an entry is marked when its language
    // is dictionary-only (0x02: a word broken at a line end must be joined before it is
    // looked up); an entry carries its optional components when its language is of the
    // second kind (0x04). Option bits are the mode flags'.
    // A marked entry while mode bit 0x01 is clear.
    bool IsMarkedLanguage() const;
    bool UsesNarrowAspect() const { return IsMarkedLanguage(); }
    // Some recognition language whose flags have bit number bit.
    bool HasLanguageProperty(int bit) const;
    // The low byte of the union of the recognition languages' flags.
    uint8_t LanguageOptionByte() const;
    // The text language's flags.
    uint32_t GetLanguageFlags() const noexcept { return m_textLanguage.flags; }
    // An entry with its first optional component while mode bit 0x20 is clear.
    bool LanguageEntryPredicateA() const;
    // An entry with its second optional component while mode bit 0x01 is clear.
    bool LanguageEntryPredicateB() const;
    // A language model is at work (some processor) while mode bit 0x01 is clear.
    bool AllowsCrossLineJoin() const;
    // Cached per language once computed (even when 0). Internal error outside 0..count-1.
    int GetGraphicsType(int index);
    // Whether slant a/b and slant c/d can be read as one (64-bit products throughout).
    bool IsSlantCompatible(int32_t a, int32_t b, int32_t c, int32_t d);

    CFragmentComparator& Comparator() noexcept { return *m_comparator; }
    // The morphology engine's context object: made on the first request (the engine is held
    // from then on) and kept for the analyzer's life. A null one is an internal error; the
    // engine's own errors pass on.
    Morphology::IContext& GetContextMorphology();

    // Builds the grapheme sets from the alphabet (every character the processors may produce),
    // the global translation table filtered by this analyzer, and the processors' sets.
    void PrepareSets();
    // Takes alphabet as the alphabet, then PrepareSets.
    void PrepareSets(const Mrw::CUnicodeSet& alphabet);
    // The character sets from the processors' (index 3 x level + class), the safe digits, the
    // language set and the alphabet.
    void PrepareCharacterSets();
    // Whether t, a translation of grapheme g, stays in the analyzer's table.
    bool IsTranslationAllowed(int g, const CTranslation& t) const;
    bool Keep(int grapheme, const CTranslation& translation) const override
    {
        return IsTranslationAllowed(grapheme, translation);
    }
    // The punctuation that may stand before and after a word of the languages, and before and
    // after a number.
    const CPunctuationSet& LeadingPunctuation() const noexcept { return m_leading; }
    const CPunctuationSet& TrailingPunctuation() const noexcept { return m_trailing; }
    const CPunctuationSet& NumberPrefixes() const noexcept { return m_numberPrefixes; }
    const CPunctuationSet& NumberSuffixes() const noexcept { return m_numberSuffixes; }
    const CGraphemeSet& AllowedGraphemes() const noexcept { return m_allowed; }
    const CGraphemeSet& ExtendedGraphemes() const noexcept { return m_extended; }
    const CGraphemeSet& UniformRingGraphemes() const noexcept { return m_uniformRing; }
    const CGraphemeSet& PlainGeometryGraphemes() const noexcept { return m_plainGeometry; }
    // 0: AccentMarks1, 1: AccentMarks2, 2: AccentBases1, 3: AccentBases2.
    const CGraphemeSet& AccentSet(int i) const { return m_accentSets[i]; }
    // Index 3 x level + class.
    const CGraphemeSet& ClassLevelGraphemes(int i) const { return m_classLevel[i]; }
    const Mrw::CUnicodeSet& CharacterSet(int i) const { return m_characterSets[i]; }
    const Mrw::CUnicodeSet& AllCharacters() const noexcept { return m_allCharacters; }
    const Mrw::CUnicodeSet& Alphabet() const noexcept { return m_alphabet; }
    const Mrw::CUnicodeSet& SafeDigits() const noexcept { return m_safeDigits; }
    bool HasClass1Characters() const noexcept { return m_hasClass1; }
    bool HasClass2Characters() const noexcept { return m_hasClass2; }
    // The look-alike graphemes step 2 of PrepareSets added for exactly one allowed grapheme,
    // each with that grapheme, by grapheme.
    const std::vector<SGraphemeAlias>& Aliases() const noexcept { return m_aliases; }
    // The host's text language; null when built from a plain description.
    const ITextLanguage* HostTextLanguage() const noexcept { return m_host.Get(); }
    // Null before PrepareSets.
    const CTranslationTable* Translations() const noexcept { return m_translations.get(); }
    // The host's prohibiting dictionaries, built at the end of Initialize.
    const CProhibitingExpressions& ProhibitingExpressions() const noexcept { return m_prohibiting; }
    // What punctuation correction checks readings with: empty until the end of Initialize
    // fills it from the prohibiting dictionaries.
    const CPunctuationCorrectionHolder* PunctuationCorrection() const noexcept { return m_punctuationCorrection.get(); }

    // The analyzer of the current session's current parameters; null without a session or
    // parameters, or when their context is no analyzer.
    static CContextAnalyzer* Current();

    // The digits that no letter of characters resembles: 2 to 9, without 3 when the Cyrillic
    // ze is among them, with the Thai digits when thai.
    static Mrw::CUnicodeSet ComputeSafeDigits(const Mrw::CUnicodeSet& characters, bool thai);

private:
    Mrw::CPtr<ITextLanguage> m_host;
    Mrw::IMemoryManager* m_manager;
    STextLanguage m_textLanguage;
    int16_t m_mainLanguage = -1;
    int m_languageIndex;
    uint32_t m_modeFlags = 0;
    uint32_t m_languageSet[LanguageSetSize / 32] = {};
    std::vector<int> m_graphicsTypes;  // 5: not computed yet
    std::unique_ptr<CFragmentComparator> m_comparator;
    CPunctuationSet m_leading, m_trailing, m_numberPrefixes, m_numberSuffixes;
    Mrw::CUnicodeSet m_alphabet;
    Mrw::CUnicodeSet m_characterSets[9];
    Mrw::CUnicodeSet m_allCharacters;
    Mrw::CUnicodeSet m_safeDigits;
    bool m_hasClass1 = false, m_hasClass2 = false;
    CGraphemeSet m_allowed;
    CGraphemeSet m_extended;
    CGraphemeSet m_uniformRing;
    CGraphemeSet m_plainGeometry;
    CGraphemeSet m_accentSets[4];
    CGraphemeSet m_classLevel[9];
    std::vector<SGraphemeAlias> m_aliases;
    std::unique_ptr<CTranslationTable> m_translations;
    std::vector<std::unique_ptr<IContextProcessor>> m_processors;
    CContextGraphemeSet m_contextGraphemes;
    int m_requestCount = 0;
    std::unique_ptr<CUserGraphemesCallback> m_userGraphemes;  // registered by Initialize
    std::unique_ptr<CMorphologyHolder> m_morphology;          // from the first request on
    Mrw::CPtr<Morphology::IContext> m_contextMorphology;      // released before the engine
    CProhibitingExpressions m_prohibiting;
    std::unique_ptr<CPunctuationCorrectionHolder> m_punctuationCorrection;

    void FillPunctuation();
    void AddProcessor(EProcessorKind kind, const IRecognitionLanguage* language,
                      const IDictionaryDescription* description);
    void ComputeLanguageSet();
    void WidenLookAlikes();
    void PrepareUniformRings();
    void PrepareAccentSets();
    void PreparePlainGeometry();

    bool AllIn(const CTranslation& t) const;
    bool MeetsLanguages(const CTranslation& t) const;
    bool IsAllowedForAlphabet(const CTranslation& t) const;
};

}  // namespace Context
