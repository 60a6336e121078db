#include "lumen/Context/ContextAnalyzer.h"

#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

namespace Context {

CContextAnalyzer::CContextAnalyzer(STextLanguage textLanguage, int languageIndex)
    : m_textLanguage(std::move(textLanguage)), m_languageIndex(languageIndex),
      m_graphicsTypes(m_textLanguage.languages.size(), Lumen::GT_None),
      m_comparator(std::make_unique<CDiffComparator>(this))
{
    bool any = false;
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if (l.id >= 0 && l.id < LanguageSetSize) {
            m_languageSet[l.id / 32] |= 1u << (l.id % 32);
            any = true;
        }
    const int16_t user = LangInfo::GetUserDefaultLanguage();
    if (!any || InLanguageSet(user)) {
        m_mainLanguage = user;
        return;
    }
    for (int id = LanguageSetSize - 1; id >= 0; --id)
        if (InLanguageSet(id)) {
            m_mainLanguage = int16_t(id);
            return;
        }
}

bool CContextAnalyzer::InLanguageSet(int id) const noexcept
{
    return id >= 0 && id < LanguageSetSize && (m_languageSet[id / 32] & (1u << (id % 32))) != 0;
}

void CContextAnalyzer::SetRecognitionMode(const IRecognizerParams& params, int kind, int kindIndex)
{
    const uint32_t f = params.GetFlags();
    uint32_t m = 0;
    if (f & 0x8000000) m |= 0x4400;
    if (f & (0x80 | 0x40000)) m |= 0x06E8;
    if (f & 0x40000) m |= 0x3006;
    if (f & 0x100) m |= 0x0100;
    if (kind == 4) m |= 0x0010;
    if (f & 0x10) m |= 0x0040;
    if (f & 0x08) m |= 0x0080;
    static constexpr struct {
        uint32_t option, bits;
    } kOptions[] = {{0x1, 0x0008},      {0x2, 0x0020},      {0x4, 0x0200},      {0x8, 0x0400},
                    {0x40000, 0x1000},  {0x80000, 0x2000},  {0x100000, 0x0004}, {0x200000, 0x0002},
                    {0x1000000, 0x4000}};
    for (const auto& o : kOptions)
        if (params.HasOption(o.option)) m |= o.bits;
    if (kindIndex == 10) m |= 0x0200;
    m_modeFlags = m;
}

bool CContextAnalyzer::HasFlaggedLanguage() const
{
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if (l.flags & 0x01) return true;
    return false;
}

bool CContextAnalyzer::HasFlaggedLanguage(int16_t id) const
{
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if ((l.flags & 0x01) && (l.id == id || LangInfo::GetPrimaryLanguage(l.id) == id)) return true;
    return false;
}

bool CContextAnalyzer::HasLanguageOfKind(bool b) const
{
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if (((l.flags & 0x04) == 0x04) == b) return true;
    return false;
}

int CContextAnalyzer::GetGraphicsType(int index)
{
    if (index < 0 || index >= int(m_graphicsTypes.size())) MRW_INTERNAL_ERROR();
    int& t = m_graphicsTypes[size_t(index)];
    // Our rule: "not computed" is the value 5 as stored, and a language whose alphabet shares
    // no letter set answers 5 each time, computed anew; every other answer is kept.
    if (t == Lumen::GT_None) t = Lumen::GetLanguageGraphicsType(m_textLanguage.languages[size_t(index)].id);
    return t;
}

bool CContextAnalyzer::HasLanguageOfGraphicsType(int type)
{
    for (int i = 0; i < int(m_graphicsTypes.size()); ++i)
        if (GetGraphicsType(i) == type) return true;
    return false;
}

bool CContextAnalyzer::IsSlantCompatible(int32_t a, int32_t b, int32_t c, int32_t d)
{
    using I = __int128;  // exact: a·d - b·c and its five-fold need more than 64 bits
    if (a < 0 || 5 * I(a) > 2 * I(b)) return false;
    const I numerator = I(a) * d - I(b) * c;
    const I denominator = I(b) * d;
    const I absNumerator = numerator < 0 ? -numerator : numerator;
    const I absDenominator = denominator < 0 ? -denominator : denominator;
    if (5 * absNumerator <= absDenominator) return true;
    if (c <= 0 && a == 0) return true;
    if (5 * I(c) >= 2 * I(d) && 5 * I(a) == 2 * I(b)) return true;
    if (c <= 0 && 5 * I(c) >= -I(d) && 5 * I(a) <= I(b) && HasLanguageOfGraphicsType(Lumen::GT_Latin)) return true;
    return false;
}

bool CContextAnalyzer::AllIn(const CTranslation& t) const
{
    for (int i = 0; i < t.Length(); ++i)
        if (!m_alphabet.Has(t.Text()[i])) return false;
    return true;
}

bool CContextAnalyzer::MeetsLanguages(const CTranslation& t) const
{
    if (t.Languages() == nullptr) return true;
    const uint32_t* words = t.Languages()->Words();
    for (int w = 0; w < LanguageSetSize / 32; ++w)
        if (words[w] & m_languageSet[w]) return true;
    return false;
}

bool CContextAnalyzer::IsAllowedForAlphabet(const CTranslation& t) const
{
    const uint16_t k = t.Flags();
    if (!AllIn(t) || !MeetsLanguages(t) || (k & 0x02) != 0) return false;
    return (k & 0x01) == 0 || ((k & 0x11) == 0x11 && (m_textLanguage.flags & 0x10) == 0);
}

bool CContextAnalyzer::IsTranslationAllowed(int g, const CTranslation& t) const
{
    const uint16_t k = t.Flags();
    return m_allowed.Has(g) && AllIn(t) && ((k & 0x100) != 0 || HasLanguageOfKind(true)) &&
           ((k & 0x200) != 0 || HasLanguageOfKind(false)) && MeetsLanguages(t) && (k & 0x02) == 0;
}

void CContextAnalyzer::PrepareSets(const Mrw::CUnicodeSet& alphabet)
{
    m_alphabet = alphabet;
    const CTranslationTable& global = GetGlobalTranslationTable();
    m_allowed.Clear();
    for (int g = global.Has(0) ? 0 : global.Next(0); g >= 0; g = global.Next(g)) {
        const CTranslationTable::CEntry& e = global.Get(g);
        for (int i = 0; i < e.count; ++i)
            if (IsAllowedForAlphabet(*e.translations[i])) {
                m_allowed.Add(g);
                break;
            }
    }
    m_translations = std::make_unique<CTranslationTable>(global, *this);
}

Mrw::CUnicodeSet CContextAnalyzer::ComputeSafeDigits(const Mrw::CUnicodeSet& characters, bool thai)
{
    Mrw::CUnicodeSet digits(Mrw::CUnicodeString(u"23456789"));
    if (characters.Has(u'\u0417') || characters.Has(u'\u0437')) digits.Remove(u'3');
    if (thai)
        for (char16_t c = u'\u0E50'; c <= u'\u0E59'; ++c) digits.Add(c);
    return digits;
}

}  // namespace Context
