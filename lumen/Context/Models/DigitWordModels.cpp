/*
 * Splits the body of a reading at its separators into letters, digits and letters, and narrows
 * each letter to what its part admits. Prepare fills the alphabets, digits and separators that
 * SplitVariant reads, so a model has to be prepared before it refines. RefineVariants tries both
 * directions and erases what fits neither. SplitVariant settles the whole split before it writes,
 * so a failed first direction hands the second an unchanged reading.
 */
#include "lumen/Context/Models/DigitWordModels.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CMixedWithDigitsModel::Tag{&typeid(CMixedWithDigitsModel)};
const SModelKindTag CInnerDigitsModel::Tag{&typeid(CInnerDigitsModel)};

bool WritesApostrophe(const IRecognitionLanguage* language)
{
    return language != nullptr && (language->GetCharacterSet(0).Has(u'\'') || language->GetCharacterSet(3).Has(u'\''));
}

namespace {

const IRecognitionLanguage* Checked(const IRecognitionLanguage* language)
{
    // Gives its argument back so that the constructor's initializers can check a pointer before it
    // is dereferenced.
    if (language == nullptr) MRW_INTERNAL_ERROR();
    return language;
}

// The flag is reduced to 0 or 1, so the values of two languages can be compared directly.
int SecondKindOf(const IRecognitionLanguage* language) { return (Checked(language)->GetFlags() & LF_SecondKind) != 0; }

// The signs that join the parts: slash, hyphen, dash and plus, by their character names.
const Mrw::CUnicodeSet& SeparatorSigns()
{
    static const Mrw::CUnicodeSet set = [] {
        Mrw::CUnicodeSet s;
        for (const char* name : {"/", "-", "--", "+"}) {
            const char16_t c = UnicodeLangInfo::GetCharacter(name);
            // A name that yields 0 adds nothing; 0 ends a letter's text and could not be a
            // candidate.
            if (c != 0) s.Add(c);
        }
        return s;
    }();
    return set;
}

// Whether every letter of [from, to) offers a character of set.
bool AllOffer(const CContextVariant& v, int from, int to, const Mrw::CUnicodeSet& set)
{
    // An empty range passes, so the caller has to rule out empty parts itself; a letter without
    // text fails.
    for (int i = from; i < to; ++i) {
        bool found = false;
        for (const char16_t* c = v.Letters[i].Text; c != nullptr && *c != 0 && !found; ++c) found = set.Has(*c);
        if (!found) return false;
    }
    return true;
}

// Keeps only letter i's characters in set; a letter left empty is an internal error (the
// split checked beforehand that something stays).
void Narrow(CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    std::u16string kept;
    for (const char16_t* c = v.Letters[i].Text; c != nullptr && *c != 0; ++c)
        if (set.Has(*c)) kept.push_back(*c);
    if (kept.empty()) MRW_INTERNAL_ERROR();
    v.SetLetterText(i, kept.c_str());
}

}  // namespace

CMixedWithDigitsModel::CMixedWithDigitsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language0,
                                             const IRecognitionLanguage* language1)
    : CModel(LineFrag::EModelKind::MixedWithDigits, analyzer, language0 == language1 ? Checked(language0) : nullptr,
             SecondKindOf(language0), nullptr),
      m_languages{language0, Checked(language1)}
{
    if (SecondKindOf(language1) != SecondKindOf(language0)) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

CMixedWithDigitsModel::~CMixedWithDigitsModel() = default;

bool CMixedWithDigitsModel::CanAccept(const CContextVariant& variant) const
{
    // The shortest word that can split is a-1-b: one letter, a separator, one digit, a separator,
    // one letter.
    return variant.Length >= 5 && CModel::CanAccept(variant);
}

bool CMixedWithDigitsModel::IsCaseSensitive() const
{
    for (const IRecognitionLanguage* l : m_languages)
        if ((l->GetFlags() & LF_LetterCase) == 0) MRW_INTERNAL_ERROR();
    return true;
}

bool CMixedWithDigitsModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    for (int k = 0; k < 2; ++k) {
        m_languageIds[k] = m_languages[k]->GetLanguageId();
        m_alphabets[k] |= m_languages[k]->GetCharacterSet(0);
        m_alphabets[k].Add(CarryCharacter());
        body |= m_alphabets[k];
    }
    m_digits |= DigitCharacters();
    m_separators |= SeparatorSigns();
    if (WritesApostrophe(m_languages[0]) || WritesApostrophe(m_languages[1])) m_separators.Add(u'\'');
    m_separatorRequired = true;
    body.Add(UnknownCharacter());
    body |= m_digits;
    CollectPunctuationSets();
    if (m_languages[0] == m_languages[1]) {
        if (m_languages[0] != m_language) MRW_INTERNAL_ERROR();
        m_leftContext = true;
    } else {
        // A pair goes by its second language when the first is written in Latin letters, else by
        // its first. English and Russian thus give Russian in either order.
        const bool latin0 = Lumen::GetLanguageGraphicsType(m_languageIds[0]) == Lumen::GT_Latin;
        m_languageId = latin0 ? m_languageIds[1] : m_languageIds[0];
    }
    if (!CModel::Prepare()) return false;
    // What the base added to the body beyond the two alphabets goes to the digit part, but
    // UNKNOWN, which the letter parts take together with the separators.
    Mrw::CUnicodeSet rest = GetSet(PartBody, ScriptNormal) - m_alphabets[0] - m_alphabets[1];
    // The digits take all of rest and then lose UNKNOWN, so the subtraction leaves rest with
    // UNKNOWN at most. The separators join it because a letter side may span several parts: in
    // ab-cd-12-ef the first hyphen is narrowed with the left alphabet and has to survive.
    m_digits |= rest;
    m_digits.Remove(UnknownCharacter());
    rest -= m_digits;
    rest |= m_separators;
    m_alphabets[0] |= rest;
    m_alphabets[1] |= rest;
    return true;
}

bool CMixedWithDigitsModel::SplitVariant(CContextVariant& v, int a, int b) const
{
    const int s = v.CoreBegin, e = v.CoreEnd;
    std::vector<int> cuts;  // the body letters offering a separator
    for (int k = s; k < e; ++k)
        if (HasCandidateIn(v, k, m_separators)) cuts.push_back(k);
    const int n = int(cuts.size());
    // Two separators at least, none at either edge of the body and no two adjacent: every part
    // then holds at least one letter.
    if (n < 2 || cuts.front() == s || cuts.back() == e - 1) return false;
    for (int t = 0; t + 1 < n; ++t)
        if (cuts[t + 1] == cuts[t] + 1) return false;
    const Mrw::CUnicodeSet& left = m_alphabets[a];
    const Mrw::CUnicodeSet& right = m_alphabets[b];
    // How many parts from the left are letters of a (the part before the first separator must
    // be), and from which separator on the parts to the right are letters of b.
    if (!AllOffer(v, s, cuts.front(), left)) return false;
    // i becomes the furthest separator at which the left letters can end, j the earliest after
    // which the right letters can begin. The bounds keep i at n - 2 or less and j at 1 or more. In
    // ab-cd-12-ef the separators stand at 2, 5 and 8, which gives i = 1 and j = 2.
    int i = 0;
    while (i < n - 2 && AllOffer(v, cuts[i] + 1, cuts[i + 1], left)) ++i;
    if (!AllOffer(v, cuts.back() + 1, e, right)) return false;
    int j = n - 1;
    while (j >= 2 && AllOffer(v, cuts[j - 1] + 1, cuts[j], right)) --j;
    auto digitsBetween = [&](int p, int q) { return AllOffer(v, cuts[p] + 1, cuts[q], m_digits); };
    int p = -1, q = -1;
    // The two sides do not overlap, so what lies between them has to be digits. Any other split
    // would span at least these parts, so a failure here is final. Separators inside the span are
    // tested against the digit set too, as in ab-12-34-ef.
    if (j > i) {
        if (!digitsBetween(i, j)) return false;
        p = i;
        q = j;
    } else {
        // The sides meet or overlap because some parts can be read both ways. The search takes the
        // fewest parts on the left, then the nearest separator on the right. In ab-xx-cd-ef, where
        // xx may be letters or digits, i and j are both 1 and the pair 0, 1 is chosen.
        for (int pp = 0; pp <= std::min(i, n - 2) && p < 0; ++pp)
            for (int qq = std::max(pp + 1, j); qq <= n - 1; ++qq)
                if (digitsBetween(pp, qq)) {
                    p = pp;
                    q = qq;
                    break;
                }
        if (p < 0) return false;
    }
    // Nothing returns false from here on. Each range has passed its test against the same set, so
    // Narrow finds a character to keep in every letter.
    for (int k = s; k < cuts[p]; ++k) Narrow(v, k, left);
    Narrow(v, cuts[p], m_separators);
    for (int k = cuts[p] + 1; k < cuts[q]; ++k) Narrow(v, k, m_digits);
    Narrow(v, cuts[q], m_separators);
    for (int k = cuts[q] + 1; k < e; ++k) Narrow(v, k, right);
    // This covers the whole reading, punctuation outside the body included. The separator after
    // the digits already belongs to the right side: in ab-12-cd positions 0 to 4 take language a,
    // 5 to 7 language b.
    for (int k = 0; k < v.Length; ++k) v.Letters[k].Language = k < cuts[q] ? m_languageIds[a] : m_languageIds[b];
    return true;
}

void CMixedWithDigitsModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    // A reading that splits both ways keeps the first direction, since the second is tried only
    // after a failure.
    std::erase_if(list, [this](CContextVariant& v) { return !SplitVariant(v, 0, 1) && !SplitVariant(v, 1, 0); });
}

CInnerDigitsModel::CInnerDigitsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CMixedWithDigitsModel(analyzer, language, language)
{
    // The base constructor has run by now: a null language is already refused and the base's tag
    // added, so the object carries both tags.
    if (SecondKindOf(language) != 0) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

}  // namespace Models
