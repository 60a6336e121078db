// The host's recognition parameters: a text type and the text's languages. The parameter
// classes are registered by name, because the session keeps its copies of parameters by
// serializing them; the text language is serialized with the context parameters, since the
// session pools one context for equal ones.
#pragma once

#include <vector>

#include "lumen/public/RecognizerInterfaces.h"

// The host's dictionary of a language: its standard dictionary at weight 100.
class CHostStandardDictionary : public IStandardDictionaryDescription {
public:
    explicit CHostStandardDictionary(int16_t language) : m_language(language) {}
    int GetType() const override { return DICTIONARY_STANDARD; }
    int GetWeight() const override { return 100; }
    int16_t GetLanguageIdentifier() const override { return m_language; }

private:
    int16_t m_language;
};

// One -l language. Our rule: each language the host is given has exactly one dictionary
// description, the language's standard dictionary at weight 100; its flags say only whether
// its alphabet has letter case; its letters are the language's alphabet (LangInfo) and it
// names no punctuation, passover, subscript or superscript characters of its own.
class CHostRecognitionLanguage : public IRecognitionLanguage {
public:
    explicit CHostRecognitionLanguage(int16_t language);
    uint32_t GetFlags() const override { return m_flags; }
    int16_t GetLanguageId() const override { return m_language; }
    Mrw::CUnicodeSet GetCharacterSet(int kind) const override;
    Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> GetDictionaryDescriptions() const override;

private:
    int16_t m_language;
    uint32_t m_flags;
};

// The languages of the text, in the order given; no flags, no sets and no abbreviations of
// the text as a whole.
class CHostTextLanguage : public ITextLanguage {
public:
    uint32_t GetFlags() const override { return 0; }
    Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> GetRecognitionLanguages() const override;
    Mrw::CUnicodeSet GetCharacterSet(int) const override { return {}; }
    Mrw::CPtr<IAbbreviationCollection> GetAbbreviations() const override;
    // Reads or writes the language ids; a count that the archive cannot hold is a bad archive.
    void Serialize(Mrw::CArchive& archive) override;

    std::vector<int16_t> languages;
};

class CHostContextParams : public IRecognizerContextParams {
public:
    CHostContextParams() : m_text(new CHostTextLanguage) {}
    int GetLanguageCount() const override { return 1; }
    Mrw::CPtr<ITextLanguage> GetTextLanguage() const override { return m_text; }
    void Serialize(Mrw::CArchive& archive) override { m_text->Serialize(archive); }
    CHostTextLanguage& Text() noexcept { return *m_text; }
    const CHostTextLanguage& Text() const noexcept { return *m_text; }

private:
    Mrw::CPtr<CHostTextLanguage> m_text;
};

class CHostParams : public IRecognizerParams {
public:
    // language: a LangInfo id; userPatterns: the user patterns file, empty for none.
    CHostParams(int textType = TEXT_TYPE_NORMAL, int16_t language = 0, Mrw::CUnicodeString userPatterns = {});

    // Asks for training: the flag, the text the teach dialog shows and the font of pattern
    // names there. Part of the parameters' bytes.
    void SetTraining(Mrw::CUnicodeString text, Mrw::CUnicodeString fontFace, int fontSize);
    // Sets flags of the parameters' flag word (kParamsFlag...); part of the parameters' bytes.
    void AddFlags(uint32_t flags) noexcept { m_flags |= flags; }

    uint32_t GetFlags() const override { return m_flags; }
    uint32_t GetStyleFlags() const override { return 0; }
    int GetTextTypeCode() const override { return m_textType; }
    Mrw::CUnicodeString GetName() const override;
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CArray<uint16_t> GetLanguages() const override;
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override { return m_context; }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return m_userPatterns; }
    Mrw::CUnicodeString GetUserPatternText() const override { return m_patternText; }
    Mrw::CUnicodeString GetNameFontFace() const override { return m_fontFace; }
    int GetNameFontSize() const override { return m_fontSize; }
    void Prepare() override {}
    void Serialize(Mrw::CArchive& archive) override;

private:
    int m_textType;
    Mrw::CUnicodeString m_userPatterns;
    uint32_t m_flags = 0;
    Mrw::CUnicodeString m_patternText;
    Mrw::CUnicodeString m_fontFace;
    int m_fontSize = 0;
    Mrw::CPtr<CHostContextParams> m_context;
};

// Registers the parameter classes and the result classes (HostTextResults.h) with the object
// factory, once for the process however many threads call it; they stay registered, so that
// no page loses them under another.
void RegisterHostClasses();
