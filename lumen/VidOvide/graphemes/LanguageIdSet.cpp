// Language-id sets on the language table of LangInfo.
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"

#include <cstring>
#include <string>

#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"

namespace {

// Fills and prints a bit set of language ids, using the LangInfo table for names, validity and
// primary languages. SetFromNames and ParseNames read the same token forms: a name for one
// language, "@" and a name for its family, "@ALL" for every valid id below the limit. They part on
// an unknown name: the first raises an internal error, the second returns false.
int LanguageLimit() { return LangInfo::languagesCount < CLanguageIdSet::Capacity ? LangInfo::languagesCount : CLanguageIdSet::Capacity; }

// Expects the text after the "@". The length is tested first, so the loop never reads past the
// end.
template <class Char>
bool IsAllName(std::basic_string_view<Char> rest) {
    if (rest.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        Char c = rest[i];
        if (c >= 'a' && c <= 'z') c = static_cast<Char>(c - 'a' + 'A');
        if (c != "ALL"[i]) return false;
    }
    return true;
}

}  // namespace

void CLanguageIdSet::Add(int language) {
    MRW_ASSERT(language >= 0 && language < Capacity);
    // Language 37 is bit 5 of word 1.
    m_words[language >> 5] |= 1u << (language & 31);
}

bool CLanguageIdSet::IsEmpty() const noexcept {
    for (uint32_t w : m_words)
        if (w) return false;
    return true;
}

bool operator==(const CLanguageIdSet& a, const CLanguageIdSet& b) noexcept {
    return std::memcmp(a.m_words, b.m_words, sizeof a.m_words) == 0;
}

void CLanguageIdSet::AddAll() {
    for (int id = 0; id < LanguageLimit(); ++id)
        if (LangInfo::IsValidLanguageId(id)) Add(id);
}

// Any member can stand for its family: both sides are reduced to their primary language before
// they are compared.
void CLanguageIdSet::AddFamily(int language) {
    MRW_ASSERT(language >= 0 && language < LangInfo::languagesCount && LangInfo::IsValidLanguageId(language));
    int16_t primary = LangInfo::GetPrimaryLanguage(static_cast<int16_t>(language));
    for (int id = 0; id < LanguageLimit(); ++id)
        if (LangInfo::IsValidLanguageId(id) && LangInfo::GetPrimaryLanguage(static_cast<int16_t>(id)) == primary)
            Add(id);
}

bool CLanguageIdSet::IsAll() const {
    for (int id = 0; id < LangInfo::languagesCount; ++id)
        if (LangInfo::IsValidLanguageId(id) && !Has(id)) return false;
    return true;
}

void CLanguageIdSet::SetFromNames(const char* names) {
    MRW_ASSERT(names != nullptr);
    // Starts from an empty set, so old members do not survive. If a later name is unknown, the
    // languages read before it stay in.
    std::memset(m_words, 0, sizeof m_words);
    std::string token;
    for (const char* p = names; *p;) {
        while (*p && Mrw::IsSpace(*p)) ++p;
        token.clear();
        while (*p && !Mrw::IsSpace(*p)) token += *p++;
        if (token.empty()) continue;
        bool family = token[0] == '@';
        if (family && IsAllName(std::string_view(token).substr(1))) {
            AddAll();
            continue;
        }
        int id = LangInfo::GetLanguageId((family ? token.substr(1) : token).c_str());
        // The range is tested before the id is used for the validity lookup.
        if (id < 0 || id >= Capacity || !LangInfo::IsValidLanguageId(id))
            Mrw::GenerateInternalError(0, u"unknown language name", Mrw::CUnicodeString::FromUtf8(token),
                                       __FILE__, __LINE__);
        if (family)
            AddFamily(id);
        else
            Add(id);
    }
}

// Does not clear the set: the languages are added to those already there, and the ones read before
// an unknown name remain when it returns false.
bool CLanguageIdSet::ParseNames(const char16_t* names) {
    MRW_ASSERT(names != nullptr);
    std::u16string token;
    for (const char16_t* p = names; *p;) {
        while (*p && Mrw::IsSpace(*p)) ++p;
        token.clear();
        while (*p && !Mrw::IsSpace(*p)) token += *p++;
        if (token.empty()) continue;
        bool family = token[0] == u'@';
        std::u16string_view rest = std::u16string_view(token).substr(family ? 1 : 0);
        if (family && IsAllName(rest)) {
            AddAll();
            continue;
        }
        Mrw::CUnicodeString name(rest);
        // Asked before the id is looked up, so that a wrong name ends in false and not in an
        // error.
        if (!LangInfo::IsValidLanguageName(name)) return false;
        int id = LangInfo::GetLanguageId(name);
        MRW_ASSERT(id >= 0 && id < Capacity);
        if (family)
            AddFamily(id);
        else
            Add(id);
    }
    return true;
}

Mrw::CUnicodeString CLanguageIdSet::ToString() const {
    if (IsAll()) return u"@ALL";
    Mrw::CUnicodeString text;
    for (int id = 0; id < Capacity; ++id) {
        if (!Has(id)) continue;
        text += LangInfo::GetLanguageName(static_cast<int16_t>(id));
        text += u' ';
    }
    // Removes the space left after the last name; an empty set gives empty text.
    text.TrimRight();
    return text;
}
