/*
 * Reads words made of two parts around a separating sign: two languages, or letters and digits. A
 * derived Prepare fills the two alphabets and the separators and only then calls the base Prepare,
 * which merges them into the body set. RefineVariants later walks each reading, and at every
 * letter that could be a separator asks SplitAt for a copy narrowed to the two alphabets, in both
 * directions. The derived models change the outcome by refusing splits, by matching word endings
 * after an apostrophe, or by marking each letter's language.
 */
#include "lumen/Context/Models/MixedWordModels.h"

#include <algorithm>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/DigitWordModels.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// "/ - -- +"
const Mrw::CUnicodeSet& SeparatorSigns() { return ConstantCharacters("MixedWordSeparators"); }

int16_t LanguageConstant(const char* name) { return Lumen::ModuleConstants().Get<int16_t>(name); }

// Gives 1 when both languages are of the second kind and 0 when neither is. A missing language or
// a mixed pair throws, and since this runs in a constructor's initializer, no model is built from
// such a pair.
int SecondKindMode(const IRecognitionLanguage* first, const IRecognitionLanguage* second)
{
    if (first == nullptr || second == nullptr) MRW_INTERNAL_ERROR();
    const bool a = (first->GetFlags() & LF_SecondKind) != 0, b = (second->GetFlags() & LF_SecondKind) != 0;
    if (a != b) MRW_INTERNAL_ERROR();
    return a ? 1 : 0;
}

}  // namespace

// Each class has its own tag, and each constructor adds its own after the base has added one, so a
// derived model can be found under both kinds.
const SModelKindTag CMixedWordModel::Tag{&typeid(CMixedWordModel)};
const SModelKindTag CDualLangWordModel::Tag{&typeid(CDualLangWordModel)};
const SModelKindTag CLangDigitWordModel::Tag{&typeid(CLangDigitWordModel)};

CMixedWordModel::CMixedWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                                 int secondKindMode)
    : CMixedWordModel(LineFrag::EModelKind::MixedWord, analyzer, language, secondKindMode)
{
}

CMixedWordModel::CMixedWordModel(LineFrag::EModelKind kind, Context::CContextAnalyzer& analyzer,
                                 const IRecognitionLanguage* language, int secondKindMode)
    : CModel(kind, analyzer, language, secondKindMode, nullptr)
{
    AddKindTag(&Tag);
}

const Mrw::CUnicodeSet& CMixedWordModel::Alphabet(int i) const
{
    // Shares the index check of the other accessor; nothing is modified through the cast.
    return const_cast<CMixedWordModel*>(this)->AlphabetSet(i);
}

Mrw::CUnicodeSet& CMixedWordModel::AlphabetSet(int i)
{
    if (i != 0 && i != 1) MRW_INTERNAL_ERROR();
    return m_alphabets[i];
}

// The alphabets and separators must be filled before this runs, because the body set is built from
// them.
bool CMixedWordModel::Prepare()
{
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= m_alphabets[0];
    body |= m_alphabets[1];
    body.Add(UnknownCharacter());
    m_separatorRequired = true;
    CollectPunctuationSets();
    if (!CModel::Prepare()) return false;
    // What the body allows beyond both alphabets (neutral characters, UNKNOWN, the
    // separators) may stand in either part.
    const Mrw::CUnicodeSet rest = ((GetSet(PartBody, ScriptNormal) - m_alphabets[0]) - m_alphabets[1]) | m_separators;
    // With body {a, b, 1, 2, -} and alphabets {a, b} and {1, 2}, the rest is {-}, and both
    // alphabets gain it. It is computed before either alphabet grows, since it is defined by what
    // they lack.
    m_alphabets[0] |= rest;
    m_alphabets[1] |= rest;
    return true;
}

// Asks for at least one candidate per letter, alphabet a before k and alphabet b after it. Letter
// k itself is not tested; the caller has already found a separator there.
bool CMixedWordModel::Fits(const CContextVariant& v, int k, int a, int b) const
{
    for (int i = v.CoreBegin; i < k; ++i)
        if (!HasCandidateIn(v, i, Alphabet(a))) return false;
    for (int i = k + 1; i < v.CoreEnd; ++i)
        if (!HasCandidateIn(v, i, Alphabet(b))) return false;
    return true;
}

bool CMixedWordModel::SplitAt(const CContextVariant& variant, int k, int a, int b, CVariantList& copies)
{
    // Checked before copying, so that the narrowing below leaves every letter of both parts a
    // candidate.
    if (!Fits(variant, k, a, b)) return false;
    CContextVariant copy(variant);
    for (int i = copy.CoreBegin; i < k; ++i) NarrowLetter(copy, i, Alphabet(a));
    NarrowLetter(copy, k, m_separators);
    for (int i = k + 1; i < copy.CoreEnd; ++i) NarrowLetter(copy, i, Alphabet(b));
    OnSplit(copy, k, a, b);
    copies.push_back(std::move(copy));
    return true;
}

// Replaces the list by the split copies: a reading that splits nowhere disappears, and the unsplit
// original is not kept either.
void CMixedWordModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    CVariantList out;
    for (const CContextVariant& v : list) {
        // Counts positions, not copies: a position that splits in both directions counts once, so
        // four positions can give eight copies. With a body from 0 to 5, k runs from 1 to 3.
        int split = 0;
        // Our rule: both parts hold a letter. A separator at either end of the body would
        // leave one part empty and read a letter that looks like a separator (an "l" as an
        // apostrophe) as one.
        for (int k = v.CoreBegin + 1; k + 1 < v.CoreEnd && split < 4; ++k) {
            if (!HasCandidateIn(v, k, m_separators)) continue;
            // Both directions are always tried.
            const bool forward = SplitAt(v, k, 0, 1, out);
            // A statement of its own: written inside the || below, it would be skipped whenever
            // the forward split succeeded.
            const bool backward = SplitAt(v, k, 1, 0, out);
            if (forward || backward) ++split;
        }
    }
    list = std::move(out);
}

// The base gets a null language because the word belongs to two; LanguageOf picks the right one
// for each part.
CDualLangWordModel::CDualLangWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* first,
                                       const IRecognitionLanguage* second)
    : CMixedWordModel(LineFrag::EModelKind::DualLangWord, analyzer, nullptr, SecondKindMode(first, second)),
      m_first(first),
      m_second(second)
{
    AddKindTag(&Tag);
}

const std::vector<Mrw::CUnicodeString>& CDualLangWordModel::Endings(int i) const
{
    if (i != 0 && i != 1) MRW_INTERNAL_ERROR();
    return m_endings[i];
}

bool CDualLangWordModel::Prepare()
{
    GetSet(PartBody, ScriptNormal).Add(CarryCharacter());
    m_separators |= SeparatorSigns();
    const int16_t russian = LanguageConstant("RussianLanguageId");
    const int16_t upperFor = m_second->GetLanguageId();
    for (int i = 0; i < 2; ++i) {
        const IRecognitionLanguage* language = LanguageOf(i);
        AlphabetSet(i) |= language->GetCharacterSet(0);
        m_neutral |= language->GetCharacterSet(3);
        std::vector<Mrw::CUnicodeString>& endings = m_endings[i];
        endings.clear();
        // Only a Russian part with letter case gets endings; for any other language the list stays
        // empty.
        if ((language->GetFlags() & LF_LetterCase) == 0 || language->GetLanguageId() != russian) continue;
        for (const Mrw::CUnicodeString& e : Lumen::ModuleConstants().Get<Lumen::CWordList>("RussianCaseEndings")) {
            // An empty entry ends the word list.
            if (e.IsEmpty()) break;
            endings.push_back(e);
            std::u16string upper(e.View());
            for (char16_t& c : upper) c = UnicodeLangInfo::MakeUpper(c, upperFor, 2);
            endings.push_back(Mrw::CUnicodeString(upper));
        }
        // Sorting brings equal entries together, as unique removes only neighbours. A duplicate
        // ending would make SplitAt produce the same copy twice.
        std::sort(endings.begin(), endings.end());
        endings.erase(std::unique(endings.begin(), endings.end()), endings.end());
    }
    // Our rule: an ending follows an apostrophe, which the split walk must see as a separator
    // for the endings to be read at all.
    if (!m_endings[0].empty() || !m_endings[1].empty()) m_separators.Add(u'\'');
    const bool firstLatin = Lumen::GetLanguageGraphicsType(m_first->GetLanguageId()) == Lumen::GT_Latin;
    const bool secondLatin = Lumen::GetLanguageGraphicsType(m_second->GetLanguageId()) == Lumen::GT_Latin;
    // In a pair with one Latin language the other one gives the model its id, whichever comes
    // first. If both or neither are Latin, the second does.
    m_languageId = !firstLatin && secondLatin ? m_first->GetLanguageId() : m_second->GetLanguageId();
    const IRecognitionLanguage* const both[2] = {m_first, m_second};
    AttachDictionary(2, both, 0);
    return CMixedWordModel::Prepare();
}

void CDualLangWordModel::FilterFinalVariants()
{
    // Marked first, so that the base filter works on readings that already carry the marks.
    MarkDotsNextToSpaces(m_variants);
    CModel::FilterFinalVariants();
}

bool CDualLangWordModel::SplitAt(const CContextVariant& variant, int k, int a, int b, CVariantList& copies)
{
    // A letter that offers an apostrophe splits only before a known ending. If part b has no
    // endings there is no split here, even when the letter offers another separator as well.
    if (!HasCandidate(variant, k, u'\'')) return CMixedWordModel::SplitAt(variant, k, a, b, copies);
    if (!Fits(variant, k, a, b)) return false;
    bool made = false;
    // The ending must fill the rest of the body exactly: with CoreEnd 7 and k = 4, only endings of
    // two characters are tried.
    const int tail = variant.CoreEnd - k - 1;
    for (const Mrw::CUnicodeString& e : m_endings[b]) {
        if (e.Length() != tail) continue;
        bool offered = true;
        for (int j = 0; j < tail && offered; ++j) offered = HasCandidate(variant, k + 1 + j, e[j]);
        if (!offered) continue;
        CContextVariant copy(variant);
        // The ending and the apostrophe are written as definite characters, while the stem is only
        // narrowed and may keep several candidates. Each ending that matches gives its own copy.
        for (int j = 0; j < tail; ++j) WriteLetter(copy, k + 1 + j, e[j]);
        WriteLetter(copy, k, u'\'');
        for (int i = copy.CoreBegin; i < k; ++i) NarrowLetter(copy, i, Alphabet(a));
        OnSplit(copy, k, a, b);
        copies.push_back(std::move(copy));
        made = true;
    }
    return made;
}

// Covers the whole reading, not just the body, and the separator goes with the right part: for
// length 7 and k = 3, letters 0 to 2 get the left language and 3 to 6 the right.
void CDualLangWordModel::OnSplit(CContextVariant& copy, int k, int a, int b)
{
    const int16_t left = LanguageOf(a)->GetLanguageId(), right = LanguageOf(b)->GetLanguageId();
    for (int i = 0; i < copy.Length; ++i) copy.Letters[i].Language = i < k ? left : right;
}

CLangDigitWordModel::CLangDigitWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CMixedWordModel(LineFrag::EModelKind::LangDigitWord, analyzer, FirstKindLanguage(language), 2)
{
    AddKindTag(&Tag);
}

// Alphabet 0 holds the letters and alphabet 1 the digits; SplitAt relies on this numbering.
bool CLangDigitWordModel::Prepare()
{
    Mrw::CUnicodeSet& letters = AlphabetSet(0);
    letters.Add(CarryCharacter());
    letters |= m_language->GetCharacterSet(0);
    Mrw::CUnicodeSet& digits = AlphabetSet(1);
    digits.Add(Mrw::CUnicodeString(u".,%"));
    digits |= DigitCharacters();
    m_separators |= SeparatorSigns();
    // The full stop is also in the digit alphabet, so it may stand inside the digits or divide the
    // two parts.
    m_separators.Add(u'.');
    if (WritesApostrophe(m_language)) m_separators.Add(u'\'');
    m_leftContext = true;
    m_fragmentComparison = true;
    const IRecognitionLanguage* const one[1] = {m_language};
    AttachDictionary(1, one, 1);
    return CMixedWordModel::Prepare();
}

// Wants one letter that can be read as a letter and not as a digit. "A1" passes by its A; a
// reading whose every letter also offers a digit is refused, since nothing in it demands a letter.
bool CLangDigitWordModel::CanAccept(const CContextVariant& variant) const
{
    if (!CModel::CanAccept(variant)) return false;
    for (int i = 0; i < variant.Length; ++i)
        if (HasCandidateIn(variant, i, UnicodeLangInfo::Letters) && !HasCandidateIn(variant, i, DigitCharacters()))
            return true;
    return false;
}

bool CLangDigitWordModel::SplitAt(const CContextVariant& variant, int k, int a, int b, CVariantList& copies)
{
    // a == 1 means the digits come first. A full stop may then divide the word only for Latvian:
    // "5.a" is refused elsewhere, while "a.5" is open to every language.
    if (a == 1 && HasCandidate(variant, k, u'.') && m_languageId != LanguageConstant("LatvianLanguageId")) return false;
    return CMixedWordModel::SplitAt(variant, k, a, b, copies);
}

}  // namespace Models
