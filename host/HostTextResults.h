// The host's result objects: lines, words, word variants with their characters, and the
// readings of a character. The recognizer makes them by name and fills them; the host reads
// them back. Everything is kept on the ordinary heap, whatever memory manager is current.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/HostList.h"
#include "lumen/page/HostTextResults.h"

class CHostTextLine : public IRecognizerTextLine {
public:
    CHostTextLine() : m_words(new CHostList<IRecognizerTextWord>) {}
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> GetWords() override { return m_words; }

private:
    Mrw::CPtr<CHostList<IRecognizerTextWord>> m_words;
};

class CHostTextWord : public IRecognizerTextWord {
public:
    CHostTextWord() : m_variants(new CHostList<IRecognizerTextWordVariant>) {}
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWordVariant>> GetVariants() override { return m_variants; }

private:
    Mrw::CPtr<CHostList<IRecognizerTextWordVariant>> m_variants;
};

// The characters of a variant. Indexes must follow one another from 0 (a record may be set
// again); a gap is an internal error.
class CHostCharacterList : public IRecognizerCharacterList {
public:
    void SetCharacter(int index, const CRecognizerCharacter& record) override;
    const std::vector<CRecognizerCharacter>& Characters() const noexcept { return m_characters; }

private:
    std::vector<CRecognizerCharacter> m_characters;
};

class CHostTextWordVariant : public IRecognizerTextWordVariant {
public:
    CHostTextWordVariant() : m_characters(new CHostCharacterList) {}

    uint32_t GetFlags() const override { return m_flags; }
    void SetFlags(uint32_t, uint32_t flags) override { m_flags = flags; }
    Mrw::CPtr<IRecognizerCharacterList> GetCharacters() override { return m_characters; }
    void SetMeasures(int32_t measureNum, int32_t measureDen, int32_t strokeNum, int32_t strokeDen) override;
    void SetBaseLine(int32_t baseLine) override { m_baseLine = baseLine; }
    void SetHeight(int32_t height, bool hasSource) override;
    void SetPosition(int32_t a, int32_t b, int32_t c) override;
    void SetLanguage(const Mrw::CUnicodeString& name) override { m_language = std::u16string(name.View()); }
    void SetCoreLength(int32_t length) override { m_coreLength = length; }
    void SetName(const Mrw::CUnicodeString& name) override { m_name = std::u16string(name.View()); }
    void SetScriptCode(int32_t code) override { m_scriptCode = code; }

    const std::vector<CRecognizerCharacter>& Characters() const noexcept { return m_characters->Characters(); }
    // The text of the characters.
    std::u16string Text() const;
    // The union of the characters' rectangles; empty when none has one.
    Mrw::CRect Box() const;
    int32_t BaseLine() const noexcept { return m_baseLine; }
    const std::u16string& Name() const noexcept { return m_name; }
    const std::u16string& Language() const noexcept { return m_language; }

private:
    uint32_t m_flags = 0;
    Mrw::CPtr<CHostCharacterList> m_characters;
    int32_t m_measure[4] = {0, 1, 0, 1};
    int32_t m_baseLine = 0;
    int32_t m_height = 0;
    bool m_heightMeasured = false;
    int32_t m_position[3] = {0, 0, 0};
    std::u16string m_language;
    int32_t m_coreLength = 0;
    std::u16string m_name;
    int32_t m_scriptCode = 0;
};

// The readings of one character, highest weight first as the recognizer inserts them.
class CHostCharacterVariants : public ICharacterRecognitionVariants {
public:
    Mrw::CArray<CCharacterVariant>& GetVariants() override { return m_variants; }
    int GetCount() const override { return int(m_entries.size()); }
    // Index outside the list: internal error.
    const CRecognitionVariantEntry* GetAt(int index) const override;
    void InsertAt(const CRecognitionVariantEntry& entry, int index) override;
    void RemoveAt(int index) override;

private:
    Mrw::CArray<CCharacterVariant> m_variants;
    // Each entry on its own, so a pointer handed out stays put while the list grows.
    std::vector<std::unique_ptr<CRecognitionVariantEntry>> m_entries;
};
