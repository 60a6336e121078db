#include "lumen/Context/Models/WordModel.h"

#include <algorithm>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// The reading of small capitals, which the word models leave as it is.
constexpr uint32_t kSmallCapitals = 0x40;

// Letters of both cases: the sets are written with capitals.
Mrw::CUnicodeSet BothCases(const char* names)
{
    const Mrw::CUnicodeSet capitals = UnicodeLangInfo::MakeSetFromNames(names);
    Mrw::CUnicodeSet set = capitals;
    for (int c = capitals.Next(0); c >= 0; c = capitals.Next(c + 1)) {
        set.Add(UnicodeLangInfo::MakeLower(char16_t(c), -1, 0));
        // Ends the walk before c + 1 becomes 0x10000, which no longer fits in char16_t.
        if (c == 0xFFFF) break;
    }
    return set;
}

const Mrw::CUnicodeSet& SeparatorSigns()
{
    static const Mrw::CUnicodeSet set = UnicodeLangInfo::MakeSetFromNames("/ - -- +");
    return set;
}

const Mrw::CUnicodeSet& NumberSigns()
{
    // The set is built once, on the first call. It includes x and X, so an alphabet of digits with
    // a multiplication sign still counts as numeric in Prepare.
    static const Mrw::CUnicodeSet set = [] {
        Mrw::CUnicodeSet s = UnicodeLangInfo::MakeSetFromNames("- -- . , / : + * ( ) = x X");
        s.AddRange(u'0', u'9');
        return s;
    }();
    return set;
}

const Mrw::CUnicodeSet& Vowels()
{
    static const Mrw::CUnicodeSet set =
        BothCases("A E I O U Y OE A` A/ A^ A~ A: Ao AE E` E/ E^ E: I` I/ I^ I: O` O/ O^ O~ O: O1 U` U/ U^ U: Y/ Y: _");
    return set;
}

const Mrw::CUnicodeSet& Consonants()
{
    static const Mrw::CUnicodeSet set = BothCases("B C D F G H J K L M N P Q R S T V W X Z C, N~ D- _");
    return set;
}

// Combinations of the case classes: undefined 1, lower 2, upper 4, title 8.
const Mrw::CUnicodeSet& CaseClasses(int mask)
{
    // Initialising here spares callers from doing it before their first lookup. Masks combine by
    // OR: 2 | 8 = 10 asks for lower or title.
    Lumen::InitCaseClassSets();
    return Lumen::GetCaseClassSet(mask);
}

// True if c is among the candidates, even when the letter has others too. Callers that need
// certainty have to use OffersOnly.
bool Offers(const CContextVariant& v, int letter, char16_t c)
{
    for (const char16_t* p = v.Letters[letter].Text; *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

bool OffersAnyOf(const CContextVariant& v, int letter, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* p = v.Letters[letter].Text; *p != 0; ++p)
        if (set.Has(*p)) return true;
    return false;
}

// An empty candidate string gives true, since no candidate falls outside the set.
bool OffersOnly(const CContextVariant& v, int letter, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* p = v.Letters[letter].Text; *p != 0; ++p)
        if (!set.Has(*p)) return false;
    return true;
}

}  // namespace

const SModelKindTag CWordModel::Tag{&typeid(CWordModel)};
const SModelKindTag CEnglishWordModel::Tag{&typeid(CEnglishWordModel)};
const SModelKindTag CRomanicWordModel::Tag{&typeid(CRomanicWordModel)};
const SModelKindTag CParWordModel::Tag{&typeid(CParWordModel)};

CWordModel::CWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                       const Trigramms::CTrigrammChecker* trigramChecker)
    : CWordModel(LineFrag::EModelKind::Word, analyzer, language, trigramChecker)
{
}

// The derived models pass their own kind through this constructor. Its tag is added before theirs,
// so a derived object carries both the word tag and its own.
CWordModel::CWordModel(LineFrag::EModelKind kind, Context::CContextAnalyzer& analyzer,
                       const IRecognitionLanguage* language, const Trigramms::CTrigrammChecker* trigramChecker)
    : CModel(kind, analyzer, language, 2, trigramChecker)
{
    if (language == nullptr) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

bool CWordModel::Prepare()
{
    m_leftContext = true;
    m_fragmentComparison = true;
    if ((LanguageFlags() & LF_LetterCase) != 0) {
        m_separators |= SeparatorSigns();
        m_separators.Add(u'&');
    }
    // GetSet yields a reference, so the additions below go straight into the model's own set.
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    const Mrw::CUnicodeSet letters = m_language->GetCharacterSet(0);
    body |= letters;
    body.Add(UnknownCharacter());
    GetSet(PartBody, ScriptSuperscript) |= m_language->GetCharacterSet(5);
    GetSet(PartBody, ScriptSubscript) |= m_language->GetCharacterSet(4);
    const IRecognitionLanguage* languages[1] = {m_language};
    AttachDictionary(1, languages, 0);
    // HasDictionary is meaningful only after AttachDictionary above, so this test cannot move up.
    if (HasDictionary()) body.Add(CarryCharacter());
    CollectPunctuationSets();
    m_neutral |= m_language->GetCharacterSet(3);
    // An empty alphabet is no digit alphabet: its words are read by nothing but the emergency
    // model anyway.
    m_digitLanguage = !letters.IsEmpty() && NumberSigns().Contains(letters);
    // Example: an alphabet of 0 to 9 and a hyphen lies wholly inside NumberSigns and is numeric; a
    // single added letter B makes it an ordinary one. The model stores pointers to the analyzer's
    // strings, not copies.
    if (m_digitLanguage) {
        m_leadingStrings = &m_analyzer.NumberPrefixes();
        m_trailingStrings = &m_analyzer.NumberSuffixes();
    }
    // Comes last so that the base preparation sees the completed sets and string pointers.
    return CModel::Prepare();
}

void CWordModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    if ((LanguageFlags() & LF_LetterCase) == 0) return;
    // A single offered candidate is enough to refuse the variant, even if the letter has other
    // readings. With plain candidates, "a.b" stays, while ".ab", "ab." and "a..b" go. An empty
    // core is kept.
    auto refused = [](const CContextVariant& v) {
        const int begin = v.CoreBegin, end = v.CoreEnd;
        if (end <= begin) return false;
        if (end - begin == 1 && Offers(v, begin, u'\'')) return true;
        if (Offers(v, begin, u'.') || Offers(v, end - 1, u'.')) return true;
        for (int i = begin; i + 1 < end; ++i)
            if ((Offers(v, i, u'.') && Offers(v, i + 1, u'.')) || (Offers(v, i, u'\'') && Offers(v, i + 1, u'\'')))
                return true;
        for (int i = begin; i < end; ++i)
            if (Offers(v, i, u'&') && v.Letters[i].VariantIndex > 0) return true;
        return false;
    };
    list.erase(std::remove_if(list.begin(), list.end(), refused), list.end());
}

void CWordModel::FilterFinalVariants()
{
    // Dots are marked before the base filter runs, so that it works on marked variants. Digit
    // models skip the marking.
    if (!IsDigitModel()) MarkDotsNextToSpaces(m_variants);
    CModel::FilterFinalVariants();
}

bool CWordModel::NeedsDictionaryCheck(const CContextVariant& variant) const
{
    // False only when a dictionary is attached and the variant is flagged as not applicable to it;
    // without a dictionary the answer is true.
    return !(HasDictionary() && variant.Has(VF_DictionaryNotApplicable));
}

int CWordModel::StructuralVerdict(const CContextVariant::SLetter& letter, int index) const
{
    return letter.Arc->GetVariantDecision(index);
}

// Requires a positive gap on both sides of the letter's arc. A missing arc or missing end point
// counts as not separated.
bool CWordModel::IsSeparated(const CContextVariant& variant, int letter) const
{
    const CImageRecognizer* arc = variant.Letters[letter].Arc;
    if (arc == nullptr) return false;
    const CImageSplitter* source = arc->GetSource();
    const CImageSplitter* target = arc->GetTarget();
    return source != nullptr && target != nullptr && source->GetGapWidth() > 0 && target->GetGapWidth() > 0;
}

bool CWordModel::IsAdjustable(const CContextVariant& v)
{
    return !v.Has(CContextVariant::CV_Spelled) && (v.Flags & kSmallCapitals) == 0;
}

void CWordModel::RemoveCandidate(CContextVariant& v, int letter, char16_t c)
{
    char16_t* text = v.Letters[letter].Text;
    char16_t* at = text;
    while (*at != 0 && *at != c) ++at;
    if (*at == 0) return;
    if (at == text && at[1] == 0) MRW_INTERNAL_ERROR();
    for (; *at != 0; ++at) at[0] = at[1];
}

void CWordModel::KeepOnly(CContextVariant& v, int letter, char16_t c)
{
    const char16_t text[2] = {c, 0};
    v.SetLetterText(letter, text);
}

void CWordModel::AdjustVariants(CVariantList& list)
{
    if (!IsCaseSensitive()) return;
    for (CContextVariant& v : list)
        if (IsAdjustable(v)) AdjustVariant(v);
}

void CWordModel::AdjustVariant(CContextVariant& v) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd, length = end - begin;
    if (length <= 0) return;
    // The first letter by the structural verdicts of its fragment's first "I", "l" and "i".
    if (Offers(v, begin, u'l') && (Offers(v, begin, u'I') || Offers(v, begin, u'i'))) {
        const CContextVariant::SLetter& letter = v.Letters[begin];
        bool confirmed[3] = {};  // I, l, i
        if (letter.Arc != nullptr) {
            static const int graphemes[3] = {GetGraphemeByName("I"), GetGraphemeByName("l"), GetGraphemeByName("i")};
            const auto& records = letter.Arc->GetResult();
            for (int g = 0; g < 3; ++g)
                for (int k = 0; k < records.Count(); ++k)
                    if (records[k].grapheme == graphemes[g]) {
                        // Only the first record of a grapheme counts, and verdict 2 is taken as
                        // confirmation. The break keeps later records from overriding it.
                        confirmed[g] = StructuralVerdict(letter, k) == 2;
                        break;
                    }
        }
        const bool capital = confirmed[0], ell = confirmed[1], small = confirmed[2];
        if ((capital || small) && !ell) {
            RemoveCandidate(v, begin, u'l');
        } else if (ell) {
            if (!capital) RemoveCandidate(v, begin, u'I');
            if (!small) RemoveCandidate(v, begin, u'i');
        }
    }
    // The first letter by the second: "la" against "In".
    if (length > 1 && Offers(v, begin, u'l') && Offers(v, begin, u'I')) {
        const bool vowel = OffersAnyOf(v, begin + 1, Vowels());
        const bool consonant = OffersAnyOf(v, begin + 1, Consonants());
        // A second letter that offers both kinds, or neither, decides nothing. The vowel case also
        // discards a candidate i, whereas the consonant case removes just the l.
        if (vowel && !consonant) KeepOnly(v, begin, u'l');
        else if (!vowel && consonant) RemoveCandidate(v, begin, u'l');
    }
    // Inside the word a capital I stands only where the letters around allow a capital.
    const Mrw::CUnicodeSet& lowerOrTitle = CaseClasses(2 | 8);
    const Mrw::CUnicodeSet& lower = CaseClasses(2);
    const Mrw::CUnicodeSet& undefinedOrLower = CaseClasses(1 | 2);
    const Mrw::CUnicodeSet& undefinedOrUpper = CaseClasses(1 | 4);
    for (int k = begin + 1; k < end; ++k) {
        if (!Offers(v, k, u'l') || !Offers(v, k, u'I')) continue;
        bool ruledOut = OffersOnly(v, k - 1, lowerOrTitle);
        // The second letter can also be judged by what follows, as a capital first letter says
        // nothing about it. In U, l/I, m the lower-case m settles it.
        if (!ruledOut && k == begin + 1 && length >= 3) {
            if (k + 1 < end && OffersOnly(v, k + 1, lower)) {
                ruledOut = true;
            } else {
                bool allLower = true, someNotUpper = false;
                for (int i = k; i < end; ++i) {
                    allLower = allLower && OffersAnyOf(v, i, undefinedOrLower);
                    someNotUpper = someNotUpper || !OffersAnyOf(v, i, undefinedOrUpper);
                }
                ruledOut = allLower && someNotUpper;
            }
        }
        if (ruledOut) RemoveCandidate(v, k, u'I');
    }
}

CEnglishWordModel::CEnglishWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                                     const Trigramms::CTrigrammChecker* trigramChecker)
    : CWordModel(LineFrag::EModelKind::EnglishWord, analyzer, language, trigramChecker)
{
    AddKindTag(&Tag);
}

void CEnglishWordModel::AdjustVariants(CVariantList& list)
{
    // The general rules run first. An l/I before a plain apostrophe passes the vowel and consonant
    // test undecided, and is settled here.
    CWordModel::AdjustVariants(list);
    if (!IsCaseSensitive()) return;
    for (CContextVariant& v : list) {
        if (!IsAdjustable(v) || v.CoreEnd - v.CoreBegin < 3 || !Offers(v, v.CoreBegin + 1, u'\'')) continue;
        if (Offers(v, v.CoreBegin, u'I')) KeepOnly(v, v.CoreBegin, u'I');
        if (Offers(v, v.CoreBegin + 2, u'l')) KeepOnly(v, v.CoreBegin + 2, u'l');
    }
}

CRomanicWordModel::CRomanicWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                                     const Trigramms::CTrigrammChecker* trigramChecker)
    : CWordModel(LineFrag::EModelKind::RomanicWord, analyzer, language, trigramChecker)
{
    AddKindTag(&Tag);
}

void CRomanicWordModel::AdjustVariants(CVariantList& list)
{
    CWordModel::AdjustVariants(list);
    if (!IsCaseSensitive()) return;
    for (CContextVariant& v : list) {
        if (!IsAdjustable(v) || v.CoreEnd - v.CoreBegin < 3 || !Offers(v, v.CoreBegin + 1, u'\'')) continue;
        if (Offers(v, v.CoreBegin, u'l')) KeepOnly(v, v.CoreBegin, u'l');
        const int third = v.CoreBegin + 2;
        if (Offers(v, third, u'I') && Offers(v, third, u'l')) RemoveCandidate(v, third, u'l');
    }
}

CParWordModel::CParWordModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CWordModel(LineFrag::EModelKind::ParWord, analyzer, language, nullptr)
{
    // The pointer can be used directly, because the CWordModel constructor has already checked it
    // for null.
    if ((language->GetFlags() & LF_SecondKind) != 0) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

// Bypasses CWordModel::Prepare and goes straight to CModel::Prepare, so no dictionary or number
// strings are attached here. Changes to the word version have to be repeated here if they should
// apply.
bool CParWordModel::Prepare()
{
    m_leftContext = true;
    m_fragmentComparison = true;
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= m_language->GetCharacterSet(0);
    body.Add(UnknownCharacter());
    m_separators.Add(u'(');
    m_separators.Add(u')');
    CollectPunctuationSets();
    m_neutral |= m_language->GetCharacterSet(3);
    return CModel::Prepare();
}

// Looks at the whole variant, not just its core. Accepts forms such as "a(b)" and "(a)b", so at
// least four letters are needed: a pair, something inside it and something outside.
bool CParWordModel::CanAccept(const CContextVariant& variant) const
{
    if (!CModel::CanAccept(variant)) return false;
    const int n = variant.Length;
    for (int k = 1; k < n - 2; ++k) {
        if (!Offers(variant, k, u'(') || !IsSeparated(variant, k)) continue;
        for (int i = k + 2; i < n; ++i)
            if (Offers(variant, i, u')')) return true;
        // Only the first separated opening parenthesis is tried; if nothing closes it, the search
        // from the right below still gets its turn.
        break;
    }
    for (int j = n - 2; j >= 2; --j) {
        if (!Offers(variant, j, u')') || !IsSeparated(variant, j)) continue;
        for (int i = j - 2; i >= 0; --i)
            if (Offers(variant, i, u'(')) return true;
        break;
    }
    return false;
}

// Handles "(a)b", where the opening parenthesis lies just before the core. In that example the
// core is 1 to 4 and the closing one is at 2: neither first nor last in the core, separated by
// gaps, and the only one there.
bool CParWordModel::OpensBeforeBody(const CContextVariant& v) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    if (begin <= 0 || !Offers(v, begin - 1, u'(')) return false;
    int j = begin;
    while (j < end && !Offers(v, j, u')')) ++j;
    if (j >= end || j == begin || j >= end - 1 || !IsSeparated(v, j)) return false;
    for (int i = j + 1; i < end; ++i)
        if (Offers(v, i, u')')) return false;
    return true;
}

// Mirror case, "a(b)": the core is 0 to 3, the closing parenthesis is at 3 and the opening one at
// 1. Checking end against Length first keeps the lookup inside the variant.
bool CParWordModel::ClosesAfterBody(const CContextVariant& v) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    if (end >= v.Length || !Offers(v, end, u')')) return false;
    int j = begin;
    while (j < end && !Offers(v, j, u'(')) ++j;
    if (j >= end || j == begin || j >= end - 1 || !IsSeparated(v, j)) return false;
    for (int i = j + 1; i < end; ++i)
        if (Offers(v, i, u'(')) return false;
    return true;
}

void CParWordModel::RefineVariants(CVariantList& list)
{
    CWordModel::RefineVariants(list);
    // A variant stays if either parenthesis layout fits; the general word rules have already
    // thinned the list.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const CContextVariant& v) { return !OpensBeforeBody(v) && !ClosesAfterBody(v); }),
               list.end());
}

}  // namespace Models
