/*
 * Recognizes journal citations and numbered English rules by the place of each letter in the body.
 * Each Prepare first widens the body character set and then runs the base preparation. CanAccept
 * is a rough test over the whole reading; the exact one comes in RefineVariants, after the base
 * refinement, and works from CoreBegin up to but not including CoreEnd. A citation is only tested
 * and stays as read, whereas MatchRule also cuts letters down to the alternatives that fit their
 * place.
 */
#include "lumen/Context/Models/JournalLegalModels.h"

#include <algorithm>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/LetterOffers.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/Context/Models/URLModel.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CJournalIndexModel::Tag{&typeid(CJournalIndexModel)};
const SModelKindTag CLegalRuleModel::Tag{&typeid(CLegalRuleModel)};

namespace {

// An empty range gives true, so callers must make sure that a field has at least one letter before
// asking.
bool AllOffer(const CContextVariant& v, int from, int to, const Mrw::CUnicodeSet& set)
{
    for (int i = from; i < to; ++i)
        if (!LetterOffersAny(v, i, set)) return false;
    return true;
}

// Writes letter i as c alone; false when the letter does not offer it.
bool Fix(CContextVariant& v, int i, char16_t c)
{
    if (!LetterOffers(v, i, c)) return false;
    const char16_t text[2] = {c, 0};
    v.SetLetterText(i, text);
    return true;
}

}  // namespace

CJournalIndexModel::CJournalIndexModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::JournalIndex, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

bool CJournalIndexModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    // The constructor passes no language, so the model takes the analyzer's main one before the
    // base preparation runs.
    m_languageId = m_analyzer.MainLanguage();
    m_nonWord = true;
    CollectPunctuationSets();
    // The processor merges this set into its union of usable characters. Without the additions it
    // would refuse a translation such as ":" unless another of its models brought it.
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= DigitCharacters();
    body.Add(Mrw::CUnicodeString(u";,:-"));
    return CModel::Prepare();
}

bool CJournalIndexModel::CanAccept(const CContextVariant& variant) const
{
    if (variant.Length < 10 || !CModel::CanAccept(variant)) return false;
    bool stop = false, colon = false, hyphen = false, digit = false;
    for (int i = 0; i < variant.Length; ++i) {
        // One letter may count for several kinds of sign at once, and order is not looked at, so
        // passing here does not prove a citation.
        stop = stop || LetterOffers(variant, i, u';') || LetterOffers(variant, i, u',');
        colon = colon || LetterOffers(variant, i, u':');
        hyphen = hyphen || LetterOffers(variant, i, u'-');
        digit = digit || LetterOffersAny(variant, i, DigitCharacters());
    }
    return stop && colon && hyphen && digit;
}

// In 1998;12:345-350, with s = 0 and e = 15, the stop is at 4, the colon is found at 7 and the
// hyphen at 11.
bool CJournalIndexModel::MatchesPattern(const CContextVariant& v)
{
    const Mrw::CUnicodeSet& digits = DigitCharacters();
    const int s = v.CoreBegin, e = v.CoreEnd;
    if (e - s < 10) return false;
    if (!LetterOffers(v, s + 4, u';') && !LetterOffers(v, s + 4, u',')) return false;
    // The year: four digits beginning with 1 or 2.
    if (!LetterOffers(v, s, u'1') && !LetterOffers(v, s, u'2')) return false;
    if (!AllOffer(v, s, s + 4, digits)) return false;
    // Starting at s + 6 gives the volume at least one digit; ending at e - 4 leaves room for a
    // page digit, the hyphen and a last digit. The first letter that offers ":" is final, with no
    // retry at a later one.
    int c = s + 6;
    while (c <= e - 4 && !LetterOffers(v, c, u':')) ++c;
    if (c > e - 4 || !AllOffer(v, s + 5, c, digits)) return false;
    // The same idea keeps both pages from being empty. In the shortest citation, 1998;1:2-3, c is
    // 6 and d is 8, each at its limit.
    int d = c + 2;
    while (d <= e - 2 && !LetterOffers(v, d, u'-')) ++d;
    if (d > e - 2 || !AllOffer(v, c + 1, d, digits)) return false;
    return AllOffer(v, d + 1, e, digits);
}

void CJournalIndexModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    std::erase_if(list, [](const CContextVariant& v) { return !MatchesPattern(v); });
}

CLegalRuleModel::CLegalRuleModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::LegalRule, analyzer, language, 0, nullptr)
{
    AddKindTag(&Tag);
}

CLegalRuleModel::~CLegalRuleModel()
{
    m_itemLetters.Empty();
    m_numberCharacters.Empty();
}

bool CLegalRuleModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    CLanguageIdSet english;
    english.SetFromNames("@English");
    if (!english.Has(m_languageId)) return false;
    m_nonWord = true;
    CollectPunctuationSets();
    // Only a to h in either case, so an item such as (i) does not match.
    m_itemLetters = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdefghABCDEFGH"));
    // For the inside of the rule number; MatchRule keeps the period away from its two ends.
    m_numberCharacters = DigitCharacters();
    m_numberCharacters.Add(u'.');
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= DigitCharacters() | m_itemLetters;
    body.Add(Mrw::CUnicodeString(u"()."));
    return CModel::Prepare();
}

bool CLegalRuleModel::CanAccept(const CContextVariant& variant) const
{
    const int n = variant.Length;
    if (n < 4) return false;
    // Scans back from the end. Stopping at k = 3 puts the "(" at index 1 or later, so something
    // must stand before the last bracketed item.
    int k = n - 1;
    while (k >= 3 && !(LetterOffers(variant, k, u')') && LetterOffers(variant, k - 2, u'('))) --k;
    return k >= 3 && CModel::CanAccept(variant);
}

// The first letter that can be "(" splits the body into number and items. For 12(a)(4)(D), p is 2
// and rest is 9, so the items start at 2, 5 and 8.
bool CLegalRuleModel::MatchRule(CContextVariant& v) const
{
    const Mrw::CUnicodeSet& digits = DigitCharacters();
    const int s = v.CoreBegin, e = v.CoreEnd;
    int p = s;
    while (p < e && !LetterOffers(v, p, u'(')) ++p;
    if (p >= e) return false;
    const int rest = e - p;
    // One, two or three bracketed items; one alone needs something before it.
    if (rest != 3 && rest != 6 && rest != 9) return false;
    // p counts from the start of the reading, not of the body, so a leading quotation mark is
    // enough to let a lone (a) through.
    if (rest == 3 && p == 0) return false;
    // A letter, then a digit, then a letter again.
    const Mrw::CUnicodeSet* items[3] = {&m_itemLetters, &digits, &m_itemLetters};
    for (int g = 0; g < rest / 3; ++g) {
        const int at = p + 3 * g;
        if (!LetterOffers(v, at, u'(') || !LetterOffers(v, at + 2, u')')) return false;
        Fix(v, at, u'(');
        Fix(v, at + 2, u')');
        if (!NarrowLetterIfAny(v, at + 1, *items[g])) return false;
    }
    // Both ends must be digits; for a one-digit number the two calls meet the same letter. From
    // three letters on, periods may stand between: 12.3 passes, 1. does not.
    if (p > s) {
        if (!NarrowLetterIfAny(v, s, digits) || !NarrowLetterIfAny(v, p - 1, digits)) return false;
        if (p - s >= 3)
            for (int k = s; k <= p - 2; ++k)
                if (!NarrowLetterIfAny(v, k, m_numberCharacters)) return false;
    }
    return true;
}

void CLegalRuleModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    std::erase_if(list, [this](CContextVariant& v) { return !MatchRule(v); });
}

}  // namespace Models
