// Word lists, suffix tables, punctuation lists and small character tables.
#include "lumen/VidOvide/charclasses/WordTables.h"

#include <string>

#include "platform/Marrow/Exception.h"

namespace Lumen {

const Mrw::CUnicodeString& CPunctuationSet::operator[](int index) const {
    MRW_ASSERT(index >= 0 && index < GetCount());
    return m_sequences[static_cast<size_t>(index)];
}

bool CPunctuationSet::Has(const Mrw::CUnicodeString& sequence) const {
    for (const auto& s : m_sequences)
        if (s == sequence) return true;
    return false;
}

const CPunctuationNeighbours::SRow* CPunctuationNeighbours::FindRow(char16_t c) const {
    for (const SRow& row : m_rows)
        if (row.character == c) return &row;
    return nullptr;
}

bool CPunctuationNeighbours::Accepts(char16_t c, char16_t d) const {
    const SRow* row = FindRow(c);
    if (!row) return false;
    if (row->neighbours.Has(d)) return true;
    return row->neighbours.Has(m_bullet) && m_bullets && m_bullets->Has(d);
}

COneLetterWords::COneLetterWords(int languages)
    : m_words(static_cast<size_t>(languages > 0 ? languages : 0)),
      m_hasRow(static_cast<size_t>(languages > 0 ? languages : 0), false) {}

void COneLetterWords::AddRow(const CLanguageIdSet& languages, const Mrw::CUnicodeString& words) {
    ++m_rows;
    for (int language = 0; language < GetLanguageCount(); ++language) {
        if (!languages.Has(language)) continue;
        if (m_hasRow[static_cast<size_t>(language)])
            Mrw::GenerateInternalError(0, u"COneLetterWords: a language is named by two rows:",
                                       Mrw::CUnicodeString::FromUtf8(std::to_string(language)),
                                       __FILE__, __LINE__);
        m_hasRow[static_cast<size_t>(language)] = true;
        Mrw::CUnicodeString& own = m_words[static_cast<size_t>(language)];
        for (char16_t c : words.View())
            if (!IsWord(language, c)) own += c;
    }
}

const Mrw::CUnicodeString* COneLetterWords::Lookup(int language) const {
    if (language < 0 || language >= GetLanguageCount() || !m_hasRow[static_cast<size_t>(language)])
        return nullptr;
    return &m_words[static_cast<size_t>(language)];
}

const Mrw::CUnicodeString& COneLetterWords::WordsOf(int language) const {
    static const Mrw::CUnicodeString none;
    const Mrw::CUnicodeString* words = Lookup(language);
    return words ? *words : none;
}

bool COneLetterWords::IsWord(int language, char16_t c) const {
    return WordsOf(language).View().find(c) != std::u16string_view::npos;
}

const CLanguageTable::SRow* CLanguageTable::FindRow(int language) const {
    for (const SRow& row : m_rows)
        if (row.languages.Has(language)) return &row;
    return nullptr;
}

const void* CLanguageTable::Checked(const SList& list, const std::type_info& type) {
    if (*list.type != type)
        Mrw::GenerateInternalError(0, u"a language table's list read as another type", u"",
                                   __FILE__, __LINE__);
    return list.value;
}

}  // namespace Lumen
