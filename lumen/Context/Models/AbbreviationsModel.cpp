/*
 * Composes the set of characters a capital-letter abbreviation may hold and adjusts the readings
 * that the base model has refined. Prepare builds the set before the base preparation runs on it.
 * RefineVariants lets the base work first, because the two rules read CoreBegin and CoreEnd. The
 * rules change readings in place and drop none.
 */
#include "lumen/Context/Models/AbbreviationsModel.h"

#include <string>

#include "lumen/Context/Models/NumberModel.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// Whether letter i may be a full stop.
bool HasFullStop(const CContextVariant& v, int i)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (*p == u'.') return true;
    return false;
}

// A body of single capitals alternating with full stops, of odd length, followed by a full
// stop: positions at odd distance from the body start, and the first trailing one, may be full
// stops; the others may not.
bool IsDottedBeforeFullStop(const CContextVariant& v)
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    const int length = end - begin;
    // The loop below also reads the letter at end, so a body that reaches the last letter is
    // refused first. Length 1 is refused too: a lone capital before a full stop keeps its bounds.
    if (length < 3 || length % 2 == 0 || end >= v.Length) return false;
    for (int i = begin; i <= end; ++i)
        if (HasFullStop(v, i) != ((i - begin) % 2 == 1)) return false;
    return true;
}

}  // namespace

const SModelKindTag CAbbreviationsModel::Tag{&typeid(CAbbreviationsModel)};

CAbbreviationsModel::CAbbreviationsModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::Abbreviations, analyzer, language, 2, nullptr)
{
    AddKindTag(&Tag);
}

bool CAbbreviationsModel::IsCaseSensitive() const
{
    if ((LanguageFlags() & LF_LetterCase) == 0) MRW_INTERNAL_ERROR();
    return true;
}

bool CAbbreviationsModel::Prepare()
{
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    if (m_language != nullptr) body |= m_language->GetCharacterSet(0);
    // The cut to capitals has to come before the additions below; after them it would take the
    // digits and signs out again.
    body &= UnicodeLangInfo::UppercaseLetters;
    body |= DigitCharacters();
    body.Add(u'&');
    body |= ConstantCharacters("SlashDashPlusCharacters");
    body.Add(u'.');
    body -= ConstantCharacters("AbbrevCharacters1");
    CollectPunctuationSets();
    return CModel::Prepare();
}

bool CAbbreviationsModel::CanAccept(const CContextVariant& variant) const
{
    if (!CModel::CanAccept(variant)) return false;
    for (int i = variant.CoreBegin; i < variant.CoreEnd && i < variant.Length; ++i)
        if (HasCandidateIn(variant, i, UnicodeLangInfo::UppercaseLetters)) return true;
    return false;
}

// With this answer the digit rule reaches every body letter; an override exempts single positions.
bool CAbbreviationsModel::KeepsDigits(const CContextVariant&, int) const { return false; }

void CAbbreviationsModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    ApplyAbbreviationRules(list);
}

void CAbbreviationsModel::ApplyAbbreviationRules(CVariantList& list) const
{
    const Mrw::CUnicodeSet& digits = DigitCharacters();
    for (CContextVariant& v : list) {
        // The body grows before the loop, so the loop also covers the closing full stop.
        if (IsDottedBeforeFullStop(v)) ++v.CoreEnd;
        for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
            if (KeepsDigits(v, i)) continue;
            std::u16string others;
            for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
                if (!digits.Has(*p)) others.push_back(*p);
            // A letter offering only digits, or no digit at all, stays as it is. "O0" leaves "O",
            // one character of two, and is rewritten; "0" leaves nothing and is kept.
            if (others.empty() || others.size() == size_t(v.TextLength(i))) continue;
            v.SetLetterText(i, others.c_str());
        }
    }
}

}  // namespace Models
