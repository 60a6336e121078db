// The context analyzer of one text language: its recognition languages and main language, the
// recognition mode that the current parameters set, the questions the rest of the engine asks
// about its languages, and the comparator of word readings it owns.
//
// Built once per set of parameters and used on the session's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/Context/DiffComparator.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/UnicodeSet.h"

class IRecognizerParams;

namespace Context {

// What the analyzer reads of the host's text language.
struct SRecognitionLanguage {
    uint32_t flags = 0;  // 0x01 flagged, 0x02 no word processor without dictionaries, 0x04 kind
    int16_t id = 0;
    int dictionaryCount = 0;
};
struct STextLanguage {
    uint32_t flags = 0;
    std::vector<SRecognitionLanguage> languages;
};

class CContextAnalyzer : public IComparatorOwner, public ITranslationFilter {
public:
    static constexpr int LanguageSetSize = 320;

    // languageIndex: the parameters pool's entry index, 0 for the recognizer info.
    CContextAnalyzer(STextLanguage textLanguage, int languageIndex);
    CContextAnalyzer(const CContextAnalyzer&) = delete;
    CContextAnalyzer& operator=(const CContextAnalyzer&) = delete;

    // Sets the mode flags from the parameters' flag word, their option bits, the request kind
    // and the parameters' kind index.
    void SetRecognitionMode(const IRecognizerParams& params, int kind, int kindIndex = 0);
    uint32_t ModeFlags() const override { return m_modeFlags; }
    // No processor carries option words until the language models install theirs.
    bool HasProcessorOptionA() const { return false; }
    bool HasProcessorOptionB() const override { return false; }

    int16_t MainLanguage() const noexcept { return m_mainLanguage; }
    int LanguageIndex() const noexcept { return m_languageIndex; }
    const STextLanguage& TextLanguage() const noexcept { return m_textLanguage; }
    bool InLanguageSet(int id) const noexcept;

    bool HasFlaggedLanguage() const;
    // A flagged language is id, or has id as its primary language.
    bool HasFlaggedLanguage(int16_t id) const;
    // Some language whose kind bit (0x04) is set exactly when b.
    bool HasLanguageOfKind(bool b) const;
    bool HasLanguageOfGraphicsType(int type);
    // Cached per language once computed (even when 0). Internal error outside 0..count-1.
    int GetGraphicsType(int index);
    // Whether slant a/b and slant c/d can be read as one (64-bit products throughout).
    bool IsSlantCompatible(int32_t a, int32_t b, int32_t c, int32_t d);

    CDiffComparator& Comparator() noexcept { return *m_comparator; }

    // Builds the graphemes that have a translation within alphabet (every character the
    // processors may produce) and the global translation table filtered by this analyzer.
    void PrepareSets(const Mrw::CUnicodeSet& alphabet);
    // Whether t, a translation of grapheme g, stays in the analyzer's table.
    bool IsTranslationAllowed(int g, const CTranslation& t) const;
    bool Keep(int grapheme, const CTranslation& translation) const override
    {
        return IsTranslationAllowed(grapheme, translation);
    }
    const CGraphemeSet& AllowedGraphemes() const noexcept { return m_allowed; }
    // Null before PrepareSets.
    const CTranslationTable* Translations() const noexcept { return m_translations.get(); }

    // The digits that no letter of characters resembles: 2 to 9, without 3 when the Cyrillic
    // ze is among them, with the Thai digits when thai.
    static Mrw::CUnicodeSet ComputeSafeDigits(const Mrw::CUnicodeSet& characters, bool thai);

private:
    STextLanguage m_textLanguage;
    int16_t m_mainLanguage = -1;
    int m_languageIndex;
    uint32_t m_modeFlags = 0;
    uint32_t m_languageSet[LanguageSetSize / 32] = {};
    std::vector<int> m_graphicsTypes;  // 5: not computed yet
    std::unique_ptr<CDiffComparator> m_comparator;
    Mrw::CUnicodeSet m_alphabet;
    CGraphemeSet m_allowed;
    std::unique_ptr<CTranslationTable> m_translations;

    bool AllIn(const CTranslation& t) const;
    bool MeetsLanguages(const CTranslation& t) const;
    bool IsAllowedForAlphabet(const CTranslation& t) const;
};

}  // namespace Context
