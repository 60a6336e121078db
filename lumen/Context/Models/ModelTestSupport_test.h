// What the model and processor tests share: host text languages, a model of fixed sets and
// readings built letter by letter. Test code only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/Model.h"
#include "lumen/LineFrag/LetterReading_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/page/TestHost.h"
#include "platform/LangInfo/LangInfo.h"

namespace modeltest {

struct SGlobalTable {
    SGlobalTable() { CreateGlobalTranslationTable(); }
    ~SGlobalTable() { DestroyGlobalTranslationTable(); }
};

// An analyzer whose option flags are given.
class CFlaggedAnalyzer : public Context::CContextAnalyzer {
public:
    CFlaggedAnalyzer(Mrw::CPtr<ITextLanguage> text, uint32_t flags) : CContextAnalyzer(text, 0), m_flags(flags) {}
    uint32_t ModeFlags() const override { return m_flags; }

private:
    uint32_t m_flags;
};

inline int16_t English() { return LangInfo::GetLanguageId("EnglishUnitedStates"); }

// A text language of one language with flags and letters.
inline Mrw::CPtr<testhost::CTextLanguage> OneLanguage(uint32_t flags, const char16_t* letters = u"abcdefghijklmnopqrstuvwxyz")
{
    Mrw::CPtr<testhost::CTextLanguage> text(new testhost::CTextLanguage);
    text->Add(English(), flags, Mrw::CUnicodeSet(Mrw::CUnicodeString(letters)));
    return text;
}

inline const IRecognitionLanguage* FirstLanguage(const testhost::CTextLanguage& text)
{
    return text.languages->items.front().Get();
}

// A dictionary that finds no word and offers no machine.
class CSilentDictionary final : public CDictionaryRequestProcessor {
public:
    void CheckRequest(const CDictionaryRequest*, bool, CDictionaryResults&) override {}
    Mrw::CPtr<IMachine> CreateMachine() override { return nullptr; }
};

// A model whose body normal set is given; the tag is its own.
class CFixedModel : public Models::CModel {
public:
    static const Models::SModelKindTag Tag;
    CFixedModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language, const char16_t* body,
                bool tag = true)
        : CModel(LineFrag::EModelKind::Word, analyzer, language, 2, nullptr)
    {
        if (tag) AddKindTag(&Tag);
        GetSet(Models::PartBody, Models::ScriptNormal).Add(Mrw::CUnicodeString(body));
    }
    int GetModelWeight(int length) const override { return Models::WordWeight(length); }
    // A dictionary that answers nothing: enough for the rules that ask whether there is one.
    void GiveDictionary() { m_dictionary = std::make_unique<CSilentDictionary>(); }
    void GiveDictionary(std::unique_ptr<CDictionaryRequestProcessor> dictionary) { m_dictionary = std::move(dictionary); }
    bool Prepare() override
    {
        if (!m_collected) CollectPunctuationSets();
        m_collected = true;
        return CModel::Prepare();
    }
    using CModel::m_neutral;
    using CModel::m_separatorRequired;
    using CModel::m_separators;
    using CModel::m_variants;

private:
    bool m_collected = false;
};
inline const Models::SModelKindTag CFixedModel::Tag{&typeid(CFixedModel)};

// A reading whose letter i offers letters[i]; the body is the whole reading.
inline LineFrag::CContextVariant Reading(const std::vector<std::u16string>& letters)
{
    return readingtest::LetterReading(letters);
}

// One letter a character of text; "|" between characters makes the next ones one letter
// ("0|O" is a letter offering 0 and O).
inline std::vector<std::u16string> Letters(const std::u16string& text)
{
    std::vector<std::u16string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'|' && !out.empty() && i + 1 < text.size()) {
            out.back() += text[++i];
            continue;
        }
        out.push_back(std::u16string(1, text[i]));
    }
    return out;
}

inline std::string Utf8(char16_t c) { return Mrw::CUnicodeString(std::u16string(1, c)).ToUtf8(); }
inline std::string Utf8(const std::u16string& s) { return Mrw::CUnicodeString(s).ToUtf8(); }

// The letters of a reading, each its whole text, a space between each two.
inline std::u16string Written(const LineFrag::CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) {
        if (i > 0) s += u' ';
        s += v.Letters[i].Text;
    }
    return s;
}

// A reading whose letter i offers letters[i] and reads the grapheme named by its first
// character (UNKNOWN for the UNKNOWN character, "-" for CARRY, "||" for the double bar; a line
// end, which no grapheme spells, reads none).
inline LineFrag::CContextVariant Word(const std::vector<std::u16string>& letters)
{
    LineFrag::CContextVariant v = Reading(letters);
    for (int i = 0; i < v.Length; ++i) {
        const char16_t c = letters[size_t(i)].at(0);
        const std::string name = c == Models::UnknownCharacter() ? "UNKNOWN" : c == Models::CarryCharacter() ? "-" : c == u'\u2016' ? "||" : Utf8(c);
        v.Letters[i].Grapheme = c == Models::NewLineCharacter() ? 0 : GetGraphemeByName(name.c_str());
    }
    v.ShortestPiece = v.Length;  // as a reading made from a path
    return v;
}

}  // namespace modeltest
