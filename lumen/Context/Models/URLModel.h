// The model of Internet and e-mail addresses written in the text: an optional scheme
// ("http://", "mailto:" ...), then a mailbox and a domain joined by "@", or a host with an
// optional port and path. A reading stays when its body parses in one of these forms; the parse
// fixes what it decides (scheme letters, "%" escapes, the top-level domain) and gives the
// reading a dictionary share that grows with the evidence found (a known scheme, top-level
// domain or host prefix). It has no dictionary and no language of its own.
#pragma once

#include <vector>

#include "lumen/Context/Models/Model.h"
#include "lumen/Context/Models/NumberModel.h"
#include "platform/Marrow/UnicodeString.h"

namespace Models {

// Whether the text has a cased language written in Latin letters whose kind is secondKind.
bool HasLatinCasedLanguage(const Context::CContextAnalyzer& analyzer, bool secondKind);

// Keeps letter i's characters in set; whether any was left (none leaves the letter as it was).
bool NarrowLetterIfAny(LineFrag::CContextVariant& variant, int i, const Mrw::CUnicodeSet& set);

class CURLModel : public CModel {
public:
    static const SModelKindTag Tag;
    explicit CURLModel(Context::CContextAnalyzer& analyzer);
    ~CURLModel() override;

    int GetModelWeight(int length) const override { return WordWeight(length) - 1; }
    // 0, 0, 0, 0, 20, 30, 40, 40, 50, 60, 70, 70, 80, 80, 100 at min(length, 14); the flag is
    // not read.
    int GetDictionaryPercent(int length, bool noDictionary) const override;
    // False without a cased Latin-script language of the model's kind in the text. The
    // language is the user's default one when it is an English of the Commonwealth, else
    // United States English; fills the scheme, host prefix and domain lists.
    bool Prepare() override;
    // The base refinement; then every reading whose body parses keeps its share (at most 100)
    // and a shortest piece of at most 4, the others are dropped. A domain narrowed to its
    // known endings may add copies right after the reading, which are examined in turn.
    void RefineVariants(CVariantList& list) override;

    // Whether the reading at list[at] parses; narrows its letters and sets its share. Copies
    // made by the domain narrowing go in right after it.
    bool Parse(CVariantList& list, size_t at);

    const std::vector<Mrw::CUnicodeString>& Schemes() const noexcept { return m_schemes; }
    const std::vector<Mrw::CUnicodeString>& HostPrefixes() const noexcept { return m_hostPrefixes; }
    const std::vector<Mrw::CUnicodeString>& Domains() const noexcept { return m_domains; }

    // The model's language from the user's default language: that language when it is
    // Australian, Canadian, New Zealand, South African or British English, else United States
    // English. The file path model chooses by the same rule.
    static int16_t ChooseEnglishLanguage();

private:
    // The forms after the scheme, on the letters [from, to) of the current reading.
    bool ParseMail(int from, int to, bool scheme);
    bool ParseHost(int from, int to, bool scheme);
    bool CheckHost(int from, int to, bool scheme);
    // k counts the labels the form vouches for beyond the domain's own.
    bool CheckDomain(int from, int to, int k);
    // Keeps at the letters from start those of the known domains from matched on that are
    // offered there; the other readings of each letter go on in a copy after the reading.
    void NarrowToDomain(size_t matched, int start, int to);
    LineFrag::CContextVariant& Current() { return (*m_list)[m_at]; }
    // Whether the letters from on offer the characters of s, all before end.
    static bool OffersString(const LineFrag::CContextVariant& v, int from, int end, const Mrw::CUnicodeString& s);
    // The first of the letters [from, to) that offers c, or -1.
    static int FirstOffering(const LineFrag::CContextVariant& v, int from, int to, char16_t c);
    // The label check of [from, to): the label count, or 0 when a label is too short (unless
    // lenient), the last one longer than lastLabel, or a letter offers no address character.
    static int CheckLabels(const LineFrag::CContextVariant& v, int from, int to, int lastLabel, bool lenient);

    std::vector<Mrw::CUnicodeString> m_schemes;
    std::vector<Mrw::CUnicodeString> m_hostPrefixes;
    std::vector<Mrw::CUnicodeString> m_domains;
    // The reading under examination and its list, during RefineVariants only.
    CVariantList* m_list = nullptr;
    size_t m_at = 0;
};

}  // namespace Models
