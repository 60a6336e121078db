#include "lumen/Context/Models/URLModel.h"

#include <algorithm>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

constexpr int kPercents[15] = {0, 0, 0, 0, 20, 30, 40, 40, 50, 60, 70, 70, 80, 80, 100};
constexpr int kSchemeShare = 30;
constexpr int kDomainShare = 20;
constexpr int kHostPrefixShare = 20;
// The longest last label a domain may end with.
constexpr int kLastLabelLength = 4;

// The basic Latin letters, the digits and "- ~ % _".
const Mrw::CUnicodeSet& URLCharacters() { return ConstantCharacters("UrlCharacters"); }
const Mrw::CUnicodeSet& HexDigits() { return ConstantCharacters("URLModelCharacters1"); }

void AppendWithUpper(std::vector<Mrw::CUnicodeString>& out, const Lumen::CWordList& table, int16_t language)
{
    for (const Mrw::CUnicodeString& s : table) {
        if (s.IsEmpty()) break;
        out.push_back(s);
        if (s.Length() <= 3) continue;
        Mrw::CUnicodeString upper = s;
        for (int k = 0; k < upper.Length(); ++k) upper.SetAt(k, UnicodeLangInfo::MakeUpper(upper[k], language, 3));
        out.push_back(upper);
    }
}

}  // namespace

bool NarrowLetterIfAny(CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    std::u16string kept;
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (set.Has(*p)) kept.push_back(*p);
    if (kept.empty()) return false;
    v.SetLetterText(i, kept.c_str());
    return true;
}

bool HasLatinCasedLanguage(const Context::CContextAnalyzer& analyzer, bool secondKind)
{
    for (const Context::SRecognitionLanguage& l : analyzer.TextLanguage().languages)
        if (((l.flags & LF_SecondKind) != 0) == secondKind && (l.flags & LF_LetterCase) != 0 &&
            Lumen::GetLanguageGraphicsType(l.id) == Lumen::GT_Latin)
            return true;
    return false;
}

const SModelKindTag CURLModel::Tag{&typeid(CURLModel)};

CURLModel::CURLModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::URL, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

CURLModel::~CURLModel() = default;

bool CURLModel::OffersString(const CContextVariant& v, int from, int end, const Mrw::CUnicodeString& s)
{
    if (from < 0 || s.Length() > end - from) return false;
    for (int k = 0; k < s.Length(); ++k)
        if (!HasCandidate(v, from + k, s[k])) return false;
    return true;
}

int CURLModel::FirstOffering(const CContextVariant& v, int from, int to, char16_t c)
{
    for (int i = from; i < to; ++i)
        if (HasCandidate(v, i, c)) return i;
    return -1;
}

int CURLModel::CheckLabels(const CContextVariant& v, int from, int to, int lastLabel, bool lenient)
{
    if (from >= to) return 0;
    int count = 1, start = from;
    for (int i = from; i <= to; ++i) {
        const bool split = i < to && HasCandidate(v, i, u'.');
        if (i < to && !split) {
            if (!HasCandidateIn(v, i, URLCharacters())) return 0;
            continue;
        }
        const int length = i - start;
        if (!lenient && length < 2) return 0;
        if (i == to && length > lastLabel) return 0;
        if (split) ++count;
        start = i + 1;
    }
    return count;
}

int16_t CURLModel::ChooseEnglishLanguage()
{
    const int16_t user = LangInfo::GetUserDefaultLanguage();
    for (const char* name : {"EnglishAustralianLanguageId", "EnglishCanadianLanguageId", "EnglishNewZealandLanguageId",
                             "EnglishSouthAfricaLanguageId", "EnglishUnitedKingdomLanguageId"})
        if (Lumen::ModuleConstants().Get<int16_t>(name) == user) return user;
    return Lumen::ModuleConstants().Get<int16_t>("EnglishUnitedStatesLanguageId");
}

int CURLModel::GetDictionaryPercent(int length, bool) const { return kPercents[std::clamp(length, 0, 14)]; }

bool CURLModel::Prepare()
{
    if (!HasLatinCasedLanguage(m_analyzer, m_secondKind)) return false;
    m_languageId = ChooseEnglishLanguage();
    m_nonWord = true;
    CollectPunctuationSets();
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= URLCharacters();
    body.Add(Mrw::CUnicodeString(u":/@#"));
    m_separators.Add(Mrw::CUnicodeString(u".:"));
    m_separatorRequired = true;
    m_separatorsAtEnds = true;
    GetSet(PartLeading, ScriptNormal).Add(u'<');
    GetSet(PartTrailing, ScriptNormal).Add(u'>');
    m_schemes.clear();
    m_hostPrefixes.clear();
    m_domains.clear();
    const Lumen::CConstantRegistry& constants = Lumen::ModuleConstants();
    AppendWithUpper(m_schemes, constants.Get<Lumen::CWordList>("URLModelSchemes"), m_languageId);
    AppendWithUpper(m_hostPrefixes, constants.Get<Lumen::CWordList>("URLModelHostPrefixes"), m_languageId);
    AppendWithUpper(m_domains, constants.Get<Lumen::CWordList>("URLModelDomains"), m_languageId);
    return CModel::Prepare();
}

void CURLModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    m_list = &list;
    for (size_t at = 0; at < list.size();) {
        if (Parse(list, at)) {
            CContextVariant& v = list[at];
            v.DictionaryWeight = int16_t(std::min<int>(v.DictionaryWeight, 100));
            v.ShortestPiece = int16_t(std::min<int>(v.ShortestPiece, 4));
            ++at;
        } else {
            list.erase(list.begin() + std::ptrdiff_t(at));
        }
    }
    m_list = nullptr;
}

bool CURLModel::Parse(CVariantList& list, size_t at)
{
    m_list = &list;
    m_at = at;
    CContextVariant& v = list[at];
    const int begin = v.CoreBegin, end = v.CoreEnd;
    v.DictionaryWeight = 0;
    // "%" and two hexadecimal digits.
    for (int i = begin; i < end; ++i) {
        if (!HasCandidate(v, i, u'%')) continue;
        WriteLetter(v, i, u'%');
        if (end - i < 3) return false;
        if (!NarrowLetterIfAny(v, i + 1, HexDigits()) || !NarrowLetterIfAny(v, i + 2, HexDigits())) return false;
        i += 2;
    }
    int rest = begin;
    bool scheme = false;
    for (const Mrw::CUnicodeString& s : m_schemes) {
        if (!OffersString(v, begin, end, s)) continue;
        for (int k = 0; k < s.Length(); ++k) WriteLetter(v, begin + k, s[k]);
        v.DictionaryWeight = int16_t(v.DictionaryWeight + kSchemeShare);
        rest = begin + s.Length();
        scheme = true;
        break;
    }
    return ParseMail(rest, end, scheme) || ParseHost(rest, end, scheme);
}

bool CURLModel::ParseMail(int from, int to, bool scheme)
{
    const CContextVariant& v = Current();
    const int at = FirstOffering(v, from, to, u'@');
    if (at < 0) return false;
    if (CheckLabels(v, from, at, v.Length, true) == 0) return false;
    return CheckDomain(at + 1, to, 1 + (scheme ? 1 : 0));
}

bool CURLModel::ParseHost(int from, int to, bool scheme)
{
    const CContextVariant& v = Current();
    const int slash = FirstOffering(v, from, to, u'/');
    if (!CheckHost(from, slash < 0 ? to : slash, scheme)) return false;
    if (slash < 0) return true;
    // The path: segments between "/" of at least one letter each, each a strict label run.
    const CContextVariant& w = Current();
    for (int s = slash; s < to;) {
        if (s == to - 1) return true;
        const int next = FirstOffering(w, s + 1, to, u'/');
        if (next < 0) return CheckLabels(w, s + 1, to, w.Length, false) != 0;
        if (next - s < 2) return false;
        if (CheckLabels(w, s + 1, next, w.Length, false) == 0) return false;
        s = next;
    }
    return true;
}

bool CURLModel::CheckHost(int from, int to, bool scheme)
{
    const CContextVariant& v = Current();
    if (from >= to) return false;
    const int colon = FirstOffering(v, from, to, u':');
    if (colon >= 0) {
        if (colon == to - 1) return false;
        for (int i = colon + 1; i < to; ++i)
            if (!HasCandidateIn(v, i, DigitCharacters())) return false;
        to = colon;
    }
    return CheckDomain(from, to, scheme ? 1 : 0);
}

bool CURLModel::CheckDomain(int from, int to, int k)
{
    const int m = CheckLabels(Current(), from, to, kLastLabelLength, false);
    if (m == 0 || m + k < 2) return false;
    if (FirstOffering(Current(), from, to, u'.') < 0) return false;
    for (size_t d = 0; d < m_domains.size(); ++d) {
        const Mrw::CUnicodeString& s = m_domains[d];
        const int start = to - s.Length();
        if (start < from || !OffersString(Current(), start, to, s)) continue;
        NarrowToDomain(d, start, to);
        Current().DictionaryWeight = int16_t(Current().DictionaryWeight + kDomainShare);
        break;
    }
    if (Current().DictionaryWeight == 0 && m + k < 3) return false;
    for (const Mrw::CUnicodeString& p : m_hostPrefixes)
        if (OffersString(Current(), from, to, p)) {
            Current().DictionaryWeight = int16_t(Current().DictionaryWeight + kHostPrefixShare);
            break;
        }
    return true;
}

void CURLModel::NarrowToDomain(size_t matched, int start, int to)
{
    std::vector<const Mrw::CUnicodeString*> offered;
    int shortest = INT32_MAX;
    for (size_t d = matched; d < m_domains.size(); ++d)
        if (OffersString(Current(), start, to, m_domains[d])) {
            offered.push_back(&m_domains[d]);
            shortest = std::min(shortest, m_domains[d].Length());
        }
    for (int p = 0; p < shortest; ++p) {
        std::u16string kept;
        for (const Mrw::CUnicodeString* s : offered)
            if (kept.find((*s)[p]) == std::u16string::npos) kept.push_back((*s)[p]);
        const int i = start + p;
        const CContextVariant& v = Current();
        std::u16string others;
        int candidates = 0;
        for (const char16_t* c = v.Letters[i].Text; c != nullptr && *c != 0; ++c, ++candidates)
            if (kept.find(*c) == std::u16string::npos) others.push_back(*c);
        if (candidates < int(kept.size())) MRW_INTERNAL_ERROR();
        if (others.empty()) continue;
        if (candidates - int(others.size()) != int(kept.size())) MRW_INTERNAL_ERROR();
        // The other readings of the letter go on in a copy right after the reading.
        CContextVariant copy(v);
        copy.SetLetterText(i, others.c_str());
        m_list->insert(m_list->begin() + std::ptrdiff_t(m_at + 1), std::move(copy));
        Current().SetLetterText(i, kept.c_str());
    }
}

}  // namespace Models
